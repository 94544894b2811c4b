/*
 * Creates a piece of flotsam in two steps: set makes the record and keeps its data, execute
 * initialises it and puts it on the sea map if there is one.
 */
#include "shared/DbAction/Game/DbActionGameFlotsamCreate.h"

#include "shared/DbAction/ActionContext.h"
#include "shared/Map/SeaMap.h"

namespace Shared {

void DbActionGameFlotsamCreate::set(Database::World* world, Database::SeaMapCell cell, std::int32_t expiry,
                                    std::uint8_t kind)
{
    m_world = world;
    // Each call makes a new record, so a reused action does not touch the earlier one.
    m_flotsam = Core::makeRef<Database::Flotsam>();
    m_cell = cell;
    m_expiry = expiry;
    m_kind = kind;
}

void DbActionGameFlotsamCreate::execute(ActionContext& context)
{
    if (!m_world || !m_flotsam) {
        return;
    }
    Database::Flotsam& flotsam = *m_flotsam;
    flotsam.initialize(m_kind, static_cast<std::uint32_t>(m_expiry), m_world.get());
    if (SeaMap* seaMap = context.seaMap()) {
        flotsam.node().setRemoveFlag(0);
        seaMap->insertNode(flotsam.node(), m_cell);
    }
}

} // namespace Shared
