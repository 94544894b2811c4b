/*
 * Stores each distinct text once under a mutex and returns the stored copy, so equal texts yield
 * equal pointers.
 */
#include "core/StringDatabase.h"

namespace Core {

const char* StringDatabase::intern(const char* text)
{
    if (text == nullptr) {
        return nullptr;
    }
    std::lock_guard lock(m_mutex);
    return m_texts.emplace(text).first->c_str();
}

std::size_t StringDatabase::size() const
{
    std::lock_guard lock(m_mutex);
    return m_texts.size();
}

} // namespace Core
