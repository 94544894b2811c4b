/*
 * Keeps UTF-16 text in one vector whose last unit is normally the terminating zero. Replacing the
 * content restores that terminator, while raw appends and access through units() leave it to the
 * caller. Conversions to and from UTF-8 work on the text without it.
 */
#include "core/WideString.h"

#include "core/WideFormat.h"
#include "platform/os/Utf.h"

#include <cstring>

namespace Core {

WideString::WideString() : m_units(1, u'\0') {}

WideString::WideString(std::u16string_view text) : WideString()
{
    assignChars(text.data(), static_cast<int>(text.size()));
}

void WideString::makeEmpty()
{
    m_units.assign(1, u'\0');
}

void WideString::assignChars(const char16_t* units, int count)
{
    if (units == nullptr || count <= 0) {
        makeEmpty();
        return;
    }
    m_units.assign(units, units + count);
    // Both forms give the same result: "ab" with count 2 and "ab" plus zero with count 3 end at
    // size 3.
    if (m_units.back() != u'\0') {
        m_units.push_back(u'\0');
    }
}

void WideString::appendChars(const char16_t* units, int count)
{
    if (units == nullptr || count <= 0) {
        return;
    }
    // Goes in behind an existing terminator, so a caller that extends the text has to remove that
    // one first and add a new one afterwards.
    m_units.insert(m_units.end(), units, units + count);
}

void WideString::assign(const WideString& other)
{
    if (this != &other) {
        m_units = other.m_units;
    }
}

void WideString::assignUtf8(const char* utf8)
{
    makeEmpty();
    if (utf8 == nullptr || *utf8 == '\0') {
        return;
    }
    const auto wide = os::utf8ToUtf16(std::string_view(utf8, std::strlen(utf8)));
    if (!wide || wide->empty()) {
        return;
    }
    m_units.assign(wide->begin(), wide->end());
    m_units.push_back(u'\0');
}

void WideString::format(const char16_t* fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    formatV(fmt, args);
    va_end(args);
}

void WideString::formatV(const char16_t* fmt, va_list args)
{
    // The result is complete before the old units are replaced, so arguments may point into this
    // text.
    const std::u16string text = wideFormatV(fmt, args);
    m_units.assign(text.begin(), text.end());
    m_units.push_back(u'\0');
}

int WideString::findChar(int start, char16_t unit) const
{
    // Leaves out the terminator, so a search for zero does not report it.
    const int end = size() - 1;
    if (end <= 0) {
        return -1;
    }
    for (int i = start < 0 ? 0 : start; i < end; ++i) {
        if (m_units[static_cast<std::size_t>(i)] == unit) {
            return i;
        }
    }
    return -1;
}

std::u16string_view WideString::view() const
{
    // The vector can be emptied through units(); without the test the size would wrap around.
    return std::u16string_view(m_units.data(), m_units.empty() ? 0 : m_units.size() - 1);
}

std::string WideString::toUtf8Buffer() const
{
    return os::utf16ToUtf8(view());
}

void WideString::toUtf8(std::string& out) const
{
    out = toUtf8Buffer();
}

} // namespace Core
