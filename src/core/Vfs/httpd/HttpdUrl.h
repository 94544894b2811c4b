#pragma once
#include <string>
#include <string_view>

namespace Core {

// Percent coding of the paths in request lines and listing links.
class HttpdUrl {
public:
    enum class PathCheck { Ok, BadEscape, EncodedSlash, ControlByte, DotStep };

    // Every byte other than letters, digits and "-._~" as "%XX", so that any name (a blank,
    // "?", "#", "%", quotes) makes a link that comes back as that name.
    static std::string encode(std::string_view name);
    // Decodes the zero-terminated path in place (it only shrinks). Refused: a malformed
    // escape, an escaped "/" (which would name another node than the one asked for), a NUL
    // or other control character (a line end would reach the reports) and a "." or ".."
    // step, decoded or not.
    static PathCheck decodePath(char* path);
};

} // namespace Core
