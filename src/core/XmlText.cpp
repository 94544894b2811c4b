#include "core/XmlText.h"

#include <tinyxml.h>

#include <algorithm>
#include <string>

namespace Core {

namespace {

// Longer than the longest UTF-8 sequence.
constexpr std::size_t kTerminatorPadding = 8;

// How deeply the elements of the text nest at most, counted generously: every "<" that opens a
// tag counts one level down, every "</" and "/>" one up (text in comments counts as well).
std::size_t nestingDepth(std::string_view text)
{
    std::size_t depth = 0;
    std::size_t deepest = 0;
    for (std::size_t at = 0; at + 1 < text.size(); ++at) {
        const char c = text[at];
        const char next = text[at + 1];
        if (c == '<' && next != '/' && next != '!' && next != '?') {
            deepest = std::max(deepest, ++depth);
        } else if ((c == '<' && next == '/') || (c == '/' && next == '>')) {
            depth = depth > 0 ? depth - 1 : 0;
        }
    }
    return deepest;
}

} // namespace

bool parseXmlText(TiXmlDocument& document, std::string_view text)
{
    if (nestingDepth(text) > kMaxXmlDepth) {
        return false;
    }
    // The reader steps over a whole UTF-8 sequence at once, also over the terminating zero when a
    // sequence is cut off at the end: zeros behind the text keep it inside the copy.
    std::string copy(text);
    copy.append(kTerminatorPadding, '\0');
    document.Parse(copy.c_str(), nullptr, TIXML_ENCODING_UNKNOWN);
    return !document.Error();
}

} // namespace Core
