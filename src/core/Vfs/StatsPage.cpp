/*
 * Hands out the manager's status XML as the page's buffer; a page made without a manager gives a
 * null buffer.
 */
#include "core/Vfs/StatsPage.h"

#include "core/Vfs/ResourceManagerBase.h"

namespace Core {

StatsPage::StatsPage(ResourceManagerBase* manager) : m_manager(manager) {}

StatsPage::~StatsPage() = default;

RefPtr<Buffer> StatsPage::generate()
{
    if (!m_manager) {
        return {};
    }
    return RefPtr<Buffer>(m_manager->statusXml().get());
}

} // namespace Core
