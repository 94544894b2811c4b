#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace os {

// Strict UTF-8 to UTF-16: overlong forms, surrogates encoded in UTF-8, code points above
// U+10FFFF and truncated sequences make the whole text unconvertible (no value).
std::optional<std::u16string> utf8ToUtf16(std::string_view utf8);

// UTF-16 to UTF-8; an unpaired surrogate becomes U+FFFD.
std::string utf16ToUtf8(std::u16string_view utf16);

} // namespace os
