/*
 * Builds ini text by appending to one string, and holds the number, list and character set
 * conversions that go with it. The key variants turn their value into text and end in the string
 * overload of key, which alone decides how a key line looks. Each writing method returns the
 * object, so calls can be chained.
 */
#include "IniText.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>

namespace Worldgen {

IniText& IniText::comment(const std::string& text)
{
    m_text += "; " + text + "\n";
    return *this;
}

IniText& IniText::blank()
{
    m_text += "\n";
    return *this;
}

IniText& IniText::section(const std::string& name)
{
    // The blank line separates sections, so a section that opens the text gets none.
    if (!m_text.empty()) {
        m_text += "\n";
    }
    m_text += "[" + name + "]\n";
    return *this;
}

IniText& IniText::key(const std::string& name, const std::string& value)
{
    // An empty value leaves no blank at the line's end.
    m_text += value.empty() ? name + " =\n" : name + " = " + value + "\n";
    return *this;
}

IniText& IniText::key(const std::string& name, std::int64_t value) { return key(name, std::to_string(value)); }

IniText& IniText::keyReal(const std::string& name, double value) { return key(name, real(value)); }

IniText& IniText::keyInts(const std::string& name, const std::vector<std::int64_t>& values)
{
    return key(name, joinInts(values));
}

IniText& IniText::keyReals(const std::string& name, const std::vector<double>& values)
{
    std::string text;
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (i != 0) {
            text += ',';
        }
        text += real(values[i]);
    }
    return key(name, text);
}

// Rounds to hundredths first and then works in integers, so no trailing zeros appear: 1.5 gives
// "1.5", 2.0 gives "2" and -0.05 gives "-0.05". Values that round to zero return early, which
// keeps "-0" out of the text.
std::string real(double value)
{
    const long long hundredths = std::llround(value * 100.0);
    if (hundredths == 0) {
        return "0";
    }
    const unsigned long long magnitude = static_cast<unsigned long long>(hundredths < 0 ? -hundredths : hundredths);
    std::string text = hundredths < 0 ? "-" : "";
    text += std::to_string(magnitude / 100);
    const unsigned long long fraction = magnitude % 100;
    if (fraction != 0) {
        // A fraction of 50 is cut to ".5", while 5 needs the padding to become ".05".
        text += fraction % 10 == 0 ? format(".%llu", fraction / 10) : format(".%02llu", fraction);
    }
    return text;
}

std::string format(const char* pattern, ...)
{
    char buffer[256];
    va_list arguments;
    va_start(arguments, pattern);
    const int length = std::vsnprintf(buffer, sizeof(buffer), pattern, arguments);
    va_end(arguments);
    return std::string(buffer, length < 0 ? 0 : static_cast<std::size_t>(length));
}

std::string joinInts(const std::vector<std::int64_t>& values)
{
    std::string text;
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (i != 0) {
            text += ',';
        }
        text += std::to_string(values[i]);
    }
    return text;
}

// Folds the two-byte UTF-8 sequences led by C2 or C3 into one byte: "ü" is C3 BC, and C0 | 3C
// gives FC. Other bytes pass through unchanged.
std::string windows1252(const std::string& utf8)
{
    std::string out;
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        const auto c = static_cast<unsigned char>(utf8[i]);
        if ((c == 0xC2 || c == 0xC3) && i + 1 < utf8.size()) {
            out += static_cast<char>((c == 0xC3 ? 0xC0 : 0x80) | (static_cast<unsigned char>(utf8[++i]) & 0x3F));
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

} // namespace Worldgen
