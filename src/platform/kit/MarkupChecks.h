#pragma once
// Checks the readers of our XML data files make before and while they read a file, so that a
// damaged file is refused with a reason instead of overrunning the markup reader.
#include <algorithm>
#include <cstddef>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

namespace kit {

// Whether the markup nests deeper than the limit, roughly counted: opening tags up, closing and
// empty tags down. The markup reader recurses per level, so a deep file is refused before it
// reads it.
inline bool markupNestsTooDeep(std::string_view text, int limit)
{
    int depth = 0;
    for (std::size_t i = 0; i + 1 < text.size(); ++i) {
        if (text[i] == '<') {
            const char next = text[i + 1];
            if (next == '/') {
                --depth;
            } else if (next != '?' && next != '!') {
                if (++depth > limit) {
                    return true;
                }
            }
        } else if (text[i] == '/' && text[i + 1] == '>') {
            --depth;
        }
    }
    return false;
}

// The first attribute of the markup element whose name is not among the known ones, or none.
template <class Element>
std::optional<std::string> unknownAttribute(const Element& element, std::initializer_list<std::string_view> known)
{
    for (auto* a = element.FirstAttribute(); a != nullptr; a = a->Next()) {
        if (std::find(known.begin(), known.end(), std::string_view(a->Name())) == known.end()) {
            return std::string(a->Name());
        }
    }
    return std::nullopt;
}

} // namespace kit
