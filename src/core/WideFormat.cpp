/*
 * Expands a printf-style UTF-16 format by parsing each conversion into a specifier and then
 * reading the matching argument. Numbers are handed to the C library through a rebuilt narrow
 * format, and its output is widened unit by unit. Texts and characters are padded and cut here, in
 * UTF-16 units. The arguments are read strictly in format order, so each branch has to take
 * exactly the type the caller passed, or the ones after it are misread.
 */
#include "core/WideFormat.h"

#include "platform/os/Utf.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string_view>

namespace Core {

namespace {

enum class Length { None, Char, Short, Long, LongLong, Size, Max, PtrDiff, LongDouble };

// One parsed conversion. A width or precision of -1 means that none was given, which differs from
// 0: "%.0f" prints no decimals, "%f" prints the default six.
struct ConversionSpecifier {
    std::string flags;
    int width = -1;
    int precision = -1;
    Length length = Length::None;
    char conversion = 0;
};

std::u16string narrowToWide(std::string_view narrow)
{
    if (auto wide = os::utf8ToUtf16(narrow)) {
        return *wide;
    }
    // Not UTF-8: take the bytes as Latin-1.
    std::u16string out;
    out.reserve(narrow.size());
    for (char c : narrow) {
        // Goes through unsigned char so that byte 0xE9 becomes U+00E9; a signed char would be
        // sign-extended to U+FFE9.
        out.push_back(static_cast<char16_t>(static_cast<unsigned char>(c)));
    }
    return out;
}

// Cuts the text to the precision first and pads afterwards, so the width applies to what is left:
// "abcd" with "%5.2s" becomes three blanks and "ab". Padding is done with blanks whatever other
// flags are set; "-" moves it behind the text.
void appendPadded(std::u16string& out, std::u16string_view text, const ConversionSpecifier& specifier)
{
    if (specifier.precision >= 0 && text.size() > static_cast<std::size_t>(specifier.precision)) {
        text = text.substr(0, static_cast<std::size_t>(specifier.precision));
    }
    const bool left = specifier.flags.find('-') != std::string::npos;
    const std::size_t pad =
        specifier.width > 0 && static_cast<std::size_t>(specifier.width) > text.size() ? specifier.width - text.size() : 0;
    if (!left) {
        out.append(pad, u' ');
    }
    out.append(text);
    if (left) {
        out.append(pad, u' ');
    }
}

// Rebuilds the conversion as a narrow format with the given length prefix in place of the one in
// the wide format: "%-8.3I64d" becomes "%-8.3lld". Negative width and precision are left out.
std::string narrowConversion(const ConversionSpecifier& specifier, const char* lengthText)
{
    std::string s(1, '%');
    s.append(specifier.flags);
    if (specifier.width >= 0) {
        s.append(std::to_string(specifier.width));
    }
    if (specifier.precision >= 0) {
        s.push_back('.');
        s.append(std::to_string(specifier.precision));
    }
    s.append(lengthText);
    s.push_back(specifier.conversion);
    return s;
}

// The type of value has to match lengthText and the conversion letter, because snprintf trusts the
// format. The value is taken from the argument list once by the caller, so it can be printed a
// second time when the small buffer is too short.
template <class T>
void appendNumber(std::u16string& out, const ConversionSpecifier& specifier, const char* lengthText, T value)
{
    const std::string fmt = narrowConversion(specifier, lengthText);
    char small[128];
    const int n = std::snprintf(small, sizeof small, fmt.c_str(), value);
    if (n < 0) {
        return;
    }
    // snprintf returns the full length without the terminator, so 127 characters still fit and 128
    // need the larger buffer.
    if (static_cast<std::size_t>(n) < sizeof small) {
        for (int i = 0; i < n; ++i) {
            out.push_back(static_cast<char16_t>(static_cast<unsigned char>(small[i])));
        }
        return;
    }
    std::string big(static_cast<std::size_t>(n) + 1, '\0');
    std::snprintf(big.data(), big.size(), fmt.c_str(), value);
    for (int i = 0; i < n; ++i) {
        out.push_back(static_cast<char16_t>(static_cast<unsigned char>(big[static_cast<std::size_t>(i)])));
    }
}

// Takes the argument list by reference, so that the caller's position moves on with each argument
// read here.
void formatInteger(std::u16string& out, const ConversionSpecifier& specifier, va_list& args)
{
    const bool isSigned = specifier.conversion == 'd' || specifier.conversion == 'i';
    switch (specifier.length) {
    case Length::LongLong:
        if (isSigned) {
            appendNumber(out, specifier, "ll", va_arg(args, long long));
        } else {
            appendNumber(out, specifier, "ll", va_arg(args, unsigned long long));
        }
        break;
    case Length::Long:
        if (isSigned) {
            appendNumber(out, specifier, "l", va_arg(args, long));
        } else {
            appendNumber(out, specifier, "l", va_arg(args, unsigned long));
        }
        break;
    case Length::Size:
        appendNumber(out, specifier, "z", va_arg(args, std::size_t));
        break;
    case Length::Max:
        if (isSigned) {
            appendNumber(out, specifier, "j", va_arg(args, std::intmax_t));
        } else {
            appendNumber(out, specifier, "j", va_arg(args, std::uintmax_t));
        }
        break;
    case Length::PtrDiff:
        appendNumber(out, specifier, "t", va_arg(args, std::ptrdiff_t));
        break;
    case Length::Short:
        if (isSigned) {
            // Variadic arguments arrive promoted to int, so the value is cut down here and no "h"
            // prefix is needed: 70000 with "%hd" prints 4464.
            appendNumber(out, specifier, "", static_cast<int>(static_cast<short>(va_arg(args, int))));
        } else {
            appendNumber(out, specifier, "", static_cast<unsigned>(static_cast<unsigned short>(va_arg(args, unsigned))));
        }
        break;
    case Length::Char:
        if (isSigned) {
            appendNumber(out, specifier, "", static_cast<int>(static_cast<signed char>(va_arg(args, int))));
        } else {
            // Cut to one byte in the same way: 300 with "%hhu" prints 44.
            appendNumber(out, specifier, "", static_cast<unsigned>(static_cast<unsigned char>(va_arg(args, unsigned))));
        }
        break;
    // Plain conversions and those with the I32 prefix end up here, as that prefix leaves the
    // length at None.
    default:
        if (isSigned) {
            appendNumber(out, specifier, "", va_arg(args, int));
        } else {
            appendNumber(out, specifier, "", va_arg(args, unsigned));
        }
        break;
    }
}

} // namespace

std::u16string wideFormatV(const char16_t* format, va_list argsIn)
{
    std::u16string out;
    if (format == nullptr) {
        return out;
    }
    va_list args;
    // Reads from a copy, so the caller's list keeps its position and is still the caller's to end.
    va_copy(args, argsIn);
    const char16_t* p = format;
    while (*p != 0) {
        if (*p != u'%') {
            out.push_back(*p++);
            continue;
        }
        // Remembers the "%" so that an incomplete or unknown conversion can be copied out as it
        // was written.
        const char16_t* start = p++;
        if (*p == u'%') {
            out.push_back(u'%');
            ++p;
            continue;
        }
        ConversionSpecifier specifier;
        // Zeros in front are taken as flags before the width is read: "%05d" gives the flag "0"
        // and width 5.
        while (*p == u'-' || *p == u'+' || *p == u' ' || *p == u'#' || *p == u'0') {
            specifier.flags.push_back(static_cast<char>(*p++));
        }
        if (*p == u'*') {
            specifier.width = va_arg(args, int);
            // As in C, a negative width argument means left alignment: -6 acts like "%-6".
            if (specifier.width < 0) {
                specifier.flags.push_back('-');
                specifier.width = -specifier.width;
            }
            ++p;
        } else if (*p >= u'0' && *p <= u'9') {
            // Replaces the -1 for "not given" before digits are added: "12" runs through 0, 1 and
            // 12.
            specifier.width = 0;
            while (*p >= u'0' && *p <= u'9') {
                specifier.width = specifier.width * 10 + (*p++ - u'0');
            }
        }
        if (*p == u'.') {
            ++p;
            // A point without digits means precision 0.
            specifier.precision = 0;
            if (*p == u'*') {
                // A negative argument counts as no precision, because the code that uses it tests
                // for 0 or more.
                specifier.precision = va_arg(args, int);
                ++p;
            } else {
                while (*p >= u'0' && *p <= u'9') {
                    specifier.precision = specifier.precision * 10 + (*p++ - u'0');
                }
            }
        }
        if (*p == u'h') {
            ++p;
            specifier.length = Length::Short;
            if (*p == u'h') {
                ++p;
                specifier.length = Length::Char;
            }
        } else if (*p == u'l') {
            ++p;
            specifier.length = Length::Long;
            if (*p == u'l') {
                ++p;
                specifier.length = Length::LongLong;
            }
        } else if (*p == u'I' && p[1] == u'6' && p[2] == u'4') {
            p += 3;
            specifier.length = Length::LongLong;
        } else if (*p == u'I' && p[1] == u'3' && p[2] == u'2') {
            p += 3;
        } else if (*p == u'z' || *p == u'I') {
            ++p;
            specifier.length = Length::Size;
        } else if (*p == u'j') {
            ++p;
            specifier.length = Length::Max;
        } else if (*p == u't') {
            ++p;
            specifier.length = Length::PtrDiff;
        } else if (*p == u'L') {
            ++p;
            specifier.length = Length::LongDouble;
        }
        const char16_t conv = *p;
        // The format ended inside a conversion: "abc%-5" comes out unchanged.
        if (conv == 0) {
            out.append(start, p);
            break;
        }
        ++p;
        specifier.conversion = static_cast<char>(conv);
        // Chosen by the whole 16-bit unit; the narrowed copy would take U+0164 for "d".
        switch (conv) {
        case u'd': case u'i': case u'u': case u'o': case u'x': case u'X':
            formatInteger(out, specifier, args);
            break;
        case u'f': case u'F': case u'e': case u'E': case u'g': case u'G': case u'a': case u'A':
            if (specifier.length == Length::LongDouble) {
                appendNumber(out, specifier, "L", va_arg(args, long double));
            } else {
                appendNumber(out, specifier, "", va_arg(args, double));
            }
            break;
        case u'p':
            appendNumber(out, specifier, "", va_arg(args, void*));
            break;
        case u'c':
        case u'C': {
            // The default is wide for "c" and narrow for "C"; the prefixes "h" and "l" override
            // it.
            const bool narrow = conv == u'C' ? specifier.length != Length::Long : specifier.length == Length::Short;
            const int value = va_arg(args, int);
            const char16_t unit = narrow ? static_cast<char16_t>(static_cast<unsigned char>(value))
                                         : static_cast<char16_t>(value);
            // A precision has no meaning for a single character; left in place, "%.0c" would cut
            // it away.
            specifier.precision = -1;
            appendPadded(out, std::u16string_view(&unit, 1), specifier);
            break;
        }
        case u's':
        case u'S': {
            const bool narrow = conv == u'S' ? specifier.length != Length::Long : specifier.length == Length::Short;
            if (narrow) {
                const char* text = va_arg(args, const char*);
                // Converted before it is cut and padded, so precision and width count UTF-16 units
                // here, not UTF-8 bytes.
                appendPadded(out, narrowToWide(text ? std::string_view(text) : std::string_view("(null)")), specifier);
            } else {
                const char16_t* text = va_arg(args, const char16_t*);
                appendPadded(out, text ? std::u16string_view(text) : std::u16string_view(u"(null)"), specifier);
            }
            break;
        }
        case u'n':
            (void)va_arg(args, void*);
            break;
        default:
            // Unknown conversion: keep the text as written.
            out.append(start, p);
            break;
        }
    }
    va_end(args);
    return out;
}

std::u16string wideFormat(const char16_t* format, ...)
{
    va_list args;
    va_start(args, format);
    std::u16string out = wideFormatV(format, args);
    va_end(args);
    return out;
}

} // namespace Core
