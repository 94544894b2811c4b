#pragma once
#include <cstdarg>
#include <string>

namespace Core {

// printf-style formatting into UTF-16. In a wide format %s (and %ls) takes a wide text
// (const char16_t*), %S (and %hs) a narrow UTF-8 text; %c takes a wide unit, %C a narrow
// character. Numbers follow the C library's conversions, including the I64/I32 size prefixes.
// %n is accepted and ignored.
std::u16string wideFormatV(const char16_t* format, va_list args);
std::u16string wideFormat(const char16_t* format, ...);

} // namespace Core
