#include "core/WideFormat.h"

#include "platform/os/Utf.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string_view>

namespace Core {

namespace {

enum class Length { None, Char, Short, Long, LongLong, Size, Max, PtrDiff, LongDouble };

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
        out.push_back(static_cast<char16_t>(static_cast<unsigned char>(c)));
    }
    return out;
}

void appendPadded(std::u16string& out, std::u16string_view text, const ConversionSpecifier& conv)
{
    if (conv.precision >= 0 && text.size() > static_cast<std::size_t>(conv.precision)) {
        text = text.substr(0, static_cast<std::size_t>(conv.precision));
    }
    const bool left = conv.flags.find('-') != std::string::npos;
    const std::size_t pad =
        conv.width > 0 && static_cast<std::size_t>(conv.width) > text.size() ? conv.width - text.size() : 0;
    if (!left) {
        out.append(pad, u' ');
    }
    out.append(text);
    if (left) {
        out.append(pad, u' ');
    }
}

std::string narrowConversion(const ConversionSpecifier& conv, const char* lengthText)
{
    std::string s(1, '%');
    s.append(conv.flags);
    if (conv.width >= 0) {
        s.append(std::to_string(conv.width));
    }
    if (conv.precision >= 0) {
        s.push_back('.');
        s.append(std::to_string(conv.precision));
    }
    s.append(lengthText);
    s.push_back(conv.conversion);
    return s;
}

template <class T>
void appendNumber(std::u16string& out, const ConversionSpecifier& conv, const char* lengthText, T value)
{
    const std::string fmt = narrowConversion(conv, lengthText);
    char small[128];
    const int n = std::snprintf(small, sizeof small, fmt.c_str(), value);
    if (n < 0) {
        return;
    }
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

void formatInteger(std::u16string& out, const ConversionSpecifier& conv, va_list& args)
{
    const bool isSigned = conv.conversion == 'd' || conv.conversion == 'i';
    switch (conv.length) {
    case Length::LongLong:
        if (isSigned) {
            appendNumber(out, conv, "ll", va_arg(args, long long));
        } else {
            appendNumber(out, conv, "ll", va_arg(args, unsigned long long));
        }
        break;
    case Length::Long:
        if (isSigned) {
            appendNumber(out, conv, "l", va_arg(args, long));
        } else {
            appendNumber(out, conv, "l", va_arg(args, unsigned long));
        }
        break;
    case Length::Size:
        appendNumber(out, conv, "z", va_arg(args, std::size_t));
        break;
    case Length::Max:
        if (isSigned) {
            appendNumber(out, conv, "j", va_arg(args, std::intmax_t));
        } else {
            appendNumber(out, conv, "j", va_arg(args, std::uintmax_t));
        }
        break;
    case Length::PtrDiff:
        appendNumber(out, conv, "t", va_arg(args, std::ptrdiff_t));
        break;
    case Length::Short:
        if (isSigned) {
            appendNumber(out, conv, "", static_cast<int>(static_cast<short>(va_arg(args, int))));
        } else {
            appendNumber(out, conv, "", static_cast<unsigned>(static_cast<unsigned short>(va_arg(args, unsigned))));
        }
        break;
    case Length::Char:
        if (isSigned) {
            appendNumber(out, conv, "", static_cast<int>(static_cast<signed char>(va_arg(args, int))));
        } else {
            appendNumber(out, conv, "", static_cast<unsigned>(static_cast<unsigned char>(va_arg(args, unsigned))));
        }
        break;
    default:
        if (isSigned) {
            appendNumber(out, conv, "", va_arg(args, int));
        } else {
            appendNumber(out, conv, "", va_arg(args, unsigned));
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
    va_copy(args, argsIn);
    const char16_t* p = format;
    while (*p != 0) {
        if (*p != u'%') {
            out.push_back(*p++);
            continue;
        }
        const char16_t* start = p++;
        if (*p == u'%') {
            out.push_back(u'%');
            ++p;
            continue;
        }
        ConversionSpecifier conv;
        while (*p == u'-' || *p == u'+' || *p == u' ' || *p == u'#' || *p == u'0') {
            conv.flags.push_back(static_cast<char>(*p++));
        }
        if (*p == u'*') {
            conv.width = va_arg(args, int);
            if (conv.width < 0) {
                conv.flags.push_back('-');
                conv.width = -conv.width;
            }
            ++p;
        } else if (*p >= u'0' && *p <= u'9') {
            conv.width = 0;
            while (*p >= u'0' && *p <= u'9') {
                conv.width = conv.width * 10 + (*p++ - u'0');
            }
        }
        if (*p == u'.') {
            ++p;
            conv.precision = 0;
            if (*p == u'*') {
                conv.precision = va_arg(args, int);
                ++p;
            } else {
                while (*p >= u'0' && *p <= u'9') {
                    conv.precision = conv.precision * 10 + (*p++ - u'0');
                }
            }
        }
        if (*p == u'h') {
            ++p;
            conv.length = Length::Short;
            if (*p == u'h') {
                ++p;
                conv.length = Length::Char;
            }
        } else if (*p == u'l') {
            ++p;
            conv.length = Length::Long;
            if (*p == u'l') {
                ++p;
                conv.length = Length::LongLong;
            }
        } else if (*p == u'I' && p[1] == u'6' && p[2] == u'4') {
            p += 3;
            conv.length = Length::LongLong;
        } else if (*p == u'I' && p[1] == u'3' && p[2] == u'2') {
            p += 3;
        } else if (*p == u'z' || *p == u'I') {
            ++p;
            conv.length = Length::Size;
        } else if (*p == u'j') {
            ++p;
            conv.length = Length::Max;
        } else if (*p == u't') {
            ++p;
            conv.length = Length::PtrDiff;
        } else if (*p == u'L') {
            ++p;
            conv.length = Length::LongDouble;
        }
        const char16_t conv = *p;
        if (conv == 0) {
            out.append(start, p);
            break;
        }
        ++p;
        conv.conversion = static_cast<char>(conv);
        switch (conv) {
        case u'd': case u'i': case u'u': case u'o': case u'x': case u'X':
            formatInteger(out, conv, args);
            break;
        case u'f': case u'F': case u'e': case u'E': case u'g': case u'G': case u'a': case u'A':
            if (conv.length == Length::LongDouble) {
                appendNumber(out, conv, "L", va_arg(args, long double));
            } else {
                appendNumber(out, conv, "", va_arg(args, double));
            }
            break;
        case u'p':
            appendNumber(out, conv, "", va_arg(args, void*));
            break;
        case u'c':
        case u'C': {
            const bool narrow = conv == u'C' ? conv.length != Length::Long : conv.length == Length::Short;
            const int value = va_arg(args, int);
            const char16_t unit = narrow ? static_cast<char16_t>(static_cast<unsigned char>(value))
                                         : static_cast<char16_t>(value);
            conv.precision = -1;
            appendPadded(out, std::u16string_view(&unit, 1), conv);
            break;
        }
        case u's':
        case u'S': {
            const bool narrow = conv == u'S' ? conv.length != Length::Long : conv.length == Length::Short;
            if (narrow) {
                const char* text = va_arg(args, const char*);
                appendPadded(out, narrowToWide(text ? std::string_view(text) : std::string_view("(null)")), conv);
            } else {
                const char16_t* text = va_arg(args, const char16_t*);
                appendPadded(out, text ? std::u16string_view(text) : std::u16string_view(u"(null)"), conv);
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
