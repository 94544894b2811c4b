/*
 * Turns names into percent-coded link text, and request paths back into plain bytes. Decoding
 * checks and rewrites the path in one pass over a single buffer, so a caller has to look at the
 * result before using the path.
 */
#include "core/Vfs/httpd/HttpdUrl.h"

#include <cstddef>

namespace Core {

namespace {

int hexValue(char c)
{
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

bool isUnreserved(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
           c == '_' || c == '~';
}

bool isDotStep(std::string_view step) { return step == "." || step == ".."; }

} // namespace

std::string HttpdUrl::encode(std::string_view name)
{
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(name.size() + name.size() / 2);
    for (const char c : name) {
        if (isUnreserved(c)) {
            out += c;
        } else {
            // Unsigned, so that bytes from 0x80 up index the digit table correctly: 0xC3 gives 12
            // and 3, written "%C3".
            const auto byte = static_cast<unsigned char>(c);
            out += '%';
            out += kDigits[byte >> 4];
            out += kDigits[byte & 0xF];
        }
    }
    return out;
}

HttpdUrl::PathCheck HttpdUrl::decodePath(char* path)
{
    std::size_t out = 0;
    std::size_t stepStart = 0;
    // The write position never passes the read position, since three bytes read become one
    // written. After a refusal the buffer may be partly rewritten.
    for (std::size_t in = 0;; ++out) {
        char c = path[in];
        if (c == '\0' || c == '/') {
            // Tests the decoded bytes, so "%2e%2e" is caught like "..". The terminator ends a step
            // too, which covers the last one.
            if (isDotStep(std::string_view(path + stepStart, out - stepStart))) {
                return PathCheck::DotStep;
            }
            stepStart = out + 1;
        }
        if (c == '\0') {
            break;
        }
        if (c == '%') {
            const int high = hexValue(path[in + 1]);
            // The second digit is read after the first proved valid, so a "%" at the end of the
            // text does not read past the terminator.
            const int low = high < 0 ? -1 : hexValue(path[in + 2]);
            if (low < 0) {
                return PathCheck::BadEscape;
            }
            c = static_cast<char>(high * 16 + low);
            if (c == '/') {
                return PathCheck::EncodedSlash;
            }
            in += 3;
        } else {
            ++in;
        }
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
            return PathCheck::ControlByte;
        }
        path[out] = c;
    }
    path[out] = '\0';
    return PathCheck::Ok;
}

} // namespace Core
