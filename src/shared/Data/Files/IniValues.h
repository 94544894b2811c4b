#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace Core {
class IniDocument;
}

namespace Shared {

// The rule-table readers' view of one parsed ini file: every value has a default, and missing
// sections and keys never fail. Integers are read with automatic base ("0x" hexadecimal, a
// leading 0 octal, a minus sign negates) and cut to the caller's width; reals as decimal reals.
// List values are comma-separated; entries missing at the end take the default.
class IniValues {
public:
    explicit IniValues(Core::IniDocument& document) : m_document(document) {}

    // "%u"-style key and section names.
    static std::string name(const char* format, ...) __attribute__((format(printf, 1, 2)));

    bool has(const char* section, const char* key) const;
    std::uint32_t uintValue(const char* section, const char* key, std::uint32_t fallback) const;
    std::int32_t intValue(const char* section, const char* key, std::int32_t fallback) const;
    float realValue(const char* section, const char* key, float fallback) const;

    // Fill every element; true when the key exists.
    bool uints(const char* section, const char* key, std::span<std::uint32_t> out, std::uint32_t fallback) const;
    bool ints(const char* section, const char* key, std::span<std::int32_t> out, std::int32_t fallback) const;
    bool reals(const char* section, const char* key, std::span<float> out, float fallback) const;
    // Up to count texts split at commas (blanks after a comma skipped), the rest empty.
    std::vector<std::string> texts(const char* section, const char* key, int count) const;
    // The whole value; the fallback when the key is absent.
    std::string text(const char* section, const char* key, const char* fallback) const;

    std::uint32_t uintValue(const std::string& section, const std::string& key, std::uint32_t fallback) const
    {
        return uintValue(section.c_str(), key.c_str(), fallback);
    }

private:
    Core::IniDocument& m_document;
};

} // namespace Shared
