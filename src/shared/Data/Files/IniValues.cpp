/*
 * Turns typed look-ups with defaults into calls on the wrapped ini document. Single values go
 * through the document's array readers with a count of one, and signed integers go through the
 * unsigned reader. The methods are const, yet has() and text() select a section in the shared
 * document, so its current section changes under anyone else using it.
 */
#include "shared/Data/Files/IniValues.h"

#include "core/IniDocument.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>

namespace Shared {

std::string IniValues::name(const char* format, ...)
{
    char buffer[128];
    va_list arguments;
    va_start(arguments, format);
    const int length = std::vsnprintf(buffer, sizeof(buffer), format, arguments);
    va_end(arguments);
    // vsnprintf returns the length the whole text would have had, so it is capped at what the
    // buffer holds: a 200-character name comes back as its first 127. A negative result, an
    // encoding error, gives an empty name.
    return std::string(buffer, length < 0 ? 0 : std::min<std::size_t>(static_cast<std::size_t>(length), sizeof(buffer) - 1));
}

bool IniValues::has(const char* section, const char* key) const
{
    // The section must be selected first, because currentSection() is only meaningful after that
    // succeeds.
    return m_document.selectSection(section) && m_document.currentSection()->getValue(key) != nullptr;
}

std::uint32_t IniValues::uintValue(const char* section, const char* key, std::uint32_t fallback) const
{
    std::uint32_t value = fallback;
    m_document.getUIntArray(section, key, &value, 1, fallback);
    return value;
}

std::int32_t IniValues::intValue(const char* section, const char* key, std::int32_t fallback) const
{
    // The casts carry negative numbers through unchanged: a fallback of -1 travels as 4294967295
    // and comes back as -1.
    return static_cast<std::int32_t>(uintValue(section, key, static_cast<std::uint32_t>(fallback)));
}

float IniValues::realValue(const char* section, const char* key, float fallback) const
{
    float value = fallback;
    m_document.getFloatArray(section, key, &value, 1, fallback);
    return value;
}

bool IniValues::uints(const char* section, const char* key, std::span<std::uint32_t> out, std::uint32_t fallback) const
{
    // Presence is asked separately, since a filled-in fallback looks the same as a value from the
    // file.
    const bool present = has(section, key);
    m_document.getUIntArray(section, key, out.data(), static_cast<int>(out.size()), fallback);
    return present;
}

bool IniValues::ints(const char* section, const char* key, std::span<std::int32_t> out, std::int32_t fallback) const
{
    std::vector<std::uint32_t> values(out.size());
    const bool present = uints(section, key, values, static_cast<std::uint32_t>(fallback));
    for (std::size_t i = 0; i < out.size(); ++i) {
        out[i] = static_cast<std::int32_t>(values[i]);
    }
    return present;
}

bool IniValues::reals(const char* section, const char* key, std::span<float> out, float fallback) const
{
    const bool present = has(section, key);
    m_document.getFloatArray(section, key, out.data(), static_cast<int>(out.size()), fallback);
    return present;
}

std::vector<std::string> IniValues::texts(const char* section, const char* key, int count) const
{
    // The count sizes the vector, so it must not be negative.
    std::vector<std::string> out(static_cast<std::size_t>(count));
    m_document.getStringArray(section, key, out.data(), count);
    return out;
}

std::string IniValues::text(const char* section, const char* key, const char* fallback) const
{
    if (!m_document.selectSection(section)) {
        return fallback;
    }
    const char* value = m_document.currentSection()->getValue(key);
    return value != nullptr ? value : fallback;
}

} // namespace Shared
