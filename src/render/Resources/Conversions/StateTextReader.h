#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace Render {

// Reads the assignments of a state-block or render-target source, one per line, written
// "key = value;" as in an effect file. Lines are read whole, whatever their length; an empty
// line is passed over, a line starting with "#" or holding no "=" is skipped. The key is the
// text before the first "=", lower-cased and cut at its first blank, tab or carriage return
// (so a key must begin its line); the value is the text up to the next "=", lower-cased, cut
// at its first ";" and stripped of blanks (tabs stay).
class StateTextReader {
public:
    // The report channel of the renderer's source converters.
    static constexpr std::uint32_t kReportChannel = 600087;

    struct Assignment {
        std::string key;
        std::string value;
    };

    // With `stripComments`, every "//" is deleted from keys and values as well (depth-stencil
    // and raster texts), so that a commented-out assignment still counts.
    StateTextReader(std::string_view text, bool stripComments);

    // The next line's assignment; false once the text is done.
    bool next(Assignment& assignment);

    // The value as an unsigned 32-bit number, the base taken from its prefix ("0x" hexadecimal,
    // a leading zero octal, else decimal), read like the C library's strtoul with a 32-bit
    // long: leading white space and a sign are taken, a number too large for 32 bits reads as
    // 0xFFFFFFFF, text without digits as 0.
    static std::uint32_t toUnsigned(const std::string& value);
    // The value as a decimal floating-point number, rounded to 32 bits (0 without a number).
    static float toFloat(const std::string& value);

private:
    std::string_view m_text;
    std::size_t m_at = 0;
    bool m_stripComments;
};

} // namespace Render
