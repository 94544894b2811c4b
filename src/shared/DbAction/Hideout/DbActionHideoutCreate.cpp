#include "shared/DbAction/Hideout/DbActionHideoutCreate.h"

#include "shared/DbAction/ActionReader.h"
#include "shared/DbAction/ActionWriter.h"
#include "shared/Map/NavMap.h"
#include "shared/Map/SeaMap.h"

namespace Shared {

DbActionHideoutCreate::DbActionHideoutCreate(SeaMap* seaMap) : Sv2ClAction(kType), m_seaMap(seaMap) {}

void DbActionHideoutCreate::set(Database::World* world, std::uint8_t index, Database::SeaMapCell position)
{
    if (m_world) {
        return;
    }
    m_world = world;
    m_index = index;
    m_hideout = Core::makeRef<Database::Hideout>();
    m_data = Core::makeRef<Database::HideoutData>();
    MapPoint point{position.x, position.y};
    if (const NavMap* map = NavMap::instance(); map != nullptr && !map->isWater(point)) {
        map->findNearestWater(point);
    }
    m_position = {point.x, point.y};
}

void DbActionHideoutCreate::execute(ActionContext&)
{
    if (!m_hideout || !m_world) {
        return;
    }
    m_hideout->attachData(m_world.get(), m_index, m_data.get());
    if (m_seaMap != nullptr && !m_hideout->mapNode.isLinked()) {
        m_seaMap->insertNode(m_hideout->mapNode, m_position);
    }
    m_world->pirates().hideouts.push_back(m_hideout);
}

void DbActionHideoutCreate::write(Translation& translation, ActionWriter& out) const
{
    out.id(m_world.get());
    if (m_hideout && m_data) {
        out.created(translation, *m_hideout);
        out.created(translation, *m_data);
    } else {
        out.u32(0);
        out.u32(0);
    }
    out.u8(m_index);
    out.u16(m_position.x);
    out.u16(m_position.y);
}

void DbActionHideoutCreate::read(Translation& translation, ActionReader& in)
{
    in.id(translation, m_world);
    in.created(translation, m_hideout);
    in.created(translation, m_data);
    m_index = in.u8();
    m_position.x = in.u16();
    m_position.y = in.u16();
}

} // namespace Shared
