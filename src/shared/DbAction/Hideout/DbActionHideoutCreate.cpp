/*
 * Creates a hideout with its data, then on execute ties it to the world, the sea map and the
 * world's hideout list.
 */
#include "shared/DbAction/Hideout/DbActionHideoutCreate.h"

#include "shared/DbAction/ActionContext.h"
#include "shared/Map/SeaMap.h"

namespace Shared {

void DbActionHideoutCreate::set(Database::World* world, std::uint8_t index, Database::SeaMapCell position)
{
    // Once a world is set, a second call changes nothing, so hideout() keeps returning the same
    // object.
    if (m_world) {
        return;
    }
    m_world = world;
    m_index = index;
    m_hideout = Core::makeRef<Database::Hideout>();
    m_data = Core::makeRef<Database::HideoutData>();
    m_position = position;
}

void DbActionHideoutCreate::execute(ActionContext& context)
{
    if (!m_hideout || !m_world) {
        return;
    }
    m_hideout->attachData(m_world.get(), m_index, m_data.get());
    // Without a sea map, or with the node already linked, the hideout still joins the list below.
    if (SeaMap* seaMap = context.seaMap(); seaMap != nullptr && !m_hideout->mapNode.isLinked()) {
        seaMap->insertNode(m_hideout->mapNode, m_position);
    }
    m_world->pirates().hideouts.push_back(m_hideout);
}

} // namespace Shared
