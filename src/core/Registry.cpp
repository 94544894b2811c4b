/*
 * Keeps settings pages in a map keyed by name hash; creation and lookup must use the same seed, 0.
 */
#include "core/Registry.h"

#include "core/Hash.h"

namespace Core {

bool Registry::createApplicationPage()
{
    const std::uint32_t key = hashString(0, kApplicationPage);
    if (m_pages.count(key) != 0) {
        return false;
    }
    m_pages.emplace(key, makeRef<RegistryPage>(kApplicationPage));
    return true;
}

RegistryPage* Registry::findPage(const char* name) const
{
    const auto it = m_pages.find(hashString(0, name));
    // The caller gets no reference of its own; the map holds it.
    return it == m_pages.end() ? nullptr : it->second.get();
}

} // namespace Core
