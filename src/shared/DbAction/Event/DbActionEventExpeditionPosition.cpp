#include "shared/DbAction/Event/DbActionEventExpeditionPosition.h"

#include "database/SeaMap/Port.h"

namespace Shared {

DbActionEventExpeditionPosition::DbActionEventExpeditionPosition(Database::World* world, Database::SeaMapCell cell,
                                                                 std::uint8_t portKey)
    : m_world(world), m_cell(cell), m_portKey(portKey)
{
}

// The world's cell list is the expedition track; a port's key is its definition index and its
// visit the time it was first sighted.
void DbActionEventExpeditionPosition::execute(ActionContext&)
{
    if (!m_world) {
        return;
    }
    m_world->cells().push_back(m_cell);
    if (m_portKey == kNoPort) {
        return;
    }
    for (const auto& port : m_world->ports()) {
        if (port && port->definitionIndex() == m_portKey) {
            if (port->visit() == 0) {
                port->setVisit(m_world->worldTime());
            }
            return;
        }
    }
}

} // namespace Shared
