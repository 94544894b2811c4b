/*
 * Stores typed values under key pointers; a new value replaces one of any type, and an integer
 * read accepts only integers.
 */
#include "core/RegistryPage.h"

namespace Core {

RegistryPage::RegistryPage(std::string name) : m_name(std::move(name)) {}

void RegistryPage::setInt(const char* key, std::int32_t value)
{
    // emplace() leaves an existing entry unchanged, so the old value must go first.
    removeValue(key);
    m_values.emplace(key, Value(std::in_place_index<0>, value));
}

bool RegistryPage::removeValue(const char* key)
{
    return m_values.erase(key) != 0;
}

std::int32_t RegistryPage::getInt(const char* key, std::int32_t defaultValue) const
{
    const auto it = m_values.find(key);
    if (it == m_values.end()) {
        return defaultValue;
    }
    const auto* value = std::get_if<std::int32_t>(&it->second);
    return value ? *value : defaultValue;
}

std::uint32_t RegistryPage::valueType(const char* key) const
{
    const auto it = m_values.find(key);
    // Variant indexes start at 0, types at 1: a string has index 2 and gives TypeString, 3.
    return it == m_values.end() ? 0u : static_cast<std::uint32_t>(it->second.index() + 1);
}

} // namespace Core
