#include "shared/DbAction/Event/DbActionEventExpeditionPosition.h"

#include "database/Port.h"
#include "shared/DbAction/ActionReader.h"
#include "shared/DbAction/ActionWriter.h"

namespace Shared {

DbActionEventExpeditionPosition::DbActionEventExpeditionPosition() : Sv2ClAction(kType) {}

DbActionEventExpeditionPosition::DbActionEventExpeditionPosition(Database::World* world, Database::SeaMapCell cell,
                                                                 std::uint8_t portKey)
    : Sv2ClAction(kType), m_world(world), m_cell(cell), m_portKey(portKey)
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

void DbActionEventExpeditionPosition::write(Translation&, ActionWriter& out) const
{
    out.id(m_world.get());
    out.u16(m_cell.x);
    out.u16(m_cell.y);
    out.u8(m_portKey);
}

void DbActionEventExpeditionPosition::read(Translation& translation, ActionReader& in)
{
    in.id(translation, m_world);
    m_cell.x = in.u16();
    m_cell.y = in.u16();
    m_portKey = in.u8();
}

} // namespace Shared
