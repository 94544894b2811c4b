/*
 * Copies the text in runs between markup characters and puts a reference in place of each such
 * character, so written references are not scanned again.
 */
#include "core/MarkupEscape.h"

namespace Core {

namespace {

std::string_view reference(char c)
{
    switch (c) {
    case '&': return "&amp;";
    case '<': return "&lt;";
    case '>': return "&gt;";
    case '"': return "&quot;";
    // Reached only for the apostrophe, since the caller passes characters of kMarkup; one added
    // there needs its own case here.
    default: return "&#39;";
    }
}

} // namespace

std::string escapeMarkup(std::string_view text)
{
    static constexpr std::string_view kMarkup = "&<>\"'";
    std::string out;
    out.reserve(text.size());
    std::size_t start = 0;
    for (std::size_t at = text.find_first_of(kMarkup); at != std::string_view::npos;
         at = text.find_first_of(kMarkup, start)) {
        out.append(text.substr(start, at - start)).append(reference(text[at]));
        start = at + 1;
    }
    out.append(text.substr(start));
    return out;
}

} // namespace Core
