/*
 * Carries a new storm with its speed, radius and path, and sets it moving on the sea map. The
 * sender constructs the action with a world and adds the path points before it is written or
 * executed. The reader rebuilds the path from the stream, and execute attaches the storm to the
 * world before giving it a route.
 */
#include "shared/DbAction/Game/DbActionGameStormCreate.h"

#include "shared/DbAction/ActionContext.h"
#include "shared/Map/MapPoint.h"
#include "shared/Map/NavMap.h"
#include "shared/Map/SeaMap.h"

namespace Shared {

DbActionGameStormCreate::DbActionGameStormCreate(Database::World* world, float speed, std::uint16_t radius)
    : m_world(world), m_speed(speed), m_radius(radius)
{
    if (world != nullptr) {
        m_storm = Core::makeRef<Database::Storm>();
        m_path = createRoute();
    }
}

void DbActionGameStormCreate::addPathPoint(std::uint32_t packed)
{
    // An action made without a world has no path, so the point is dropped.
    if (m_path) {
        m_path->points().push_back(MapPoint::fromPacked(packed));
    }
}

void DbActionGameStormCreate::writePath(const DbActionGameStormCreate& self, Translation&, ActionWriter& out)
{
    // A path without length is written as count 0, whatever points it holds.
    if (self.m_path && self.m_path->getLength() > 0.0f) {
        out.u32(static_cast<std::uint32_t>(self.m_path->points().size()));
        for (const Database::SeaMapCell& point : self.m_path->points()) {
            out.u16(point.x);
            out.u16(point.y);
        }
    } else {
        out.u32(0);
    }
}

void DbActionGameStormCreate::readPath(DbActionGameStormCreate& self, Translation&, ActionReader& in)
{
    if (self.m_storm) {
        self.m_path = createRoute();
    }
    // The points are read even when there is no path to keep them, because the speed and radius
    // follow them in the stream.
    const std::uint32_t count = in.u32();
    // Dividing the remaining bytes avoids an overflow in count times 4. With 10 bytes left, 2
    // points pass and 3 are refused.
    if (in.checked() && count > in.remaining() / kPointBytes) {
        in.refuse(ActionStreamError::CountTooLarge);
        return;
    }
    for (std::uint32_t i = 0; i < count && !in.failed(); ++i) {
        const std::uint16_t x = in.u16();
        const std::uint16_t y = in.u16();
        if (self.m_path) {
            self.m_path->points().push_back({x, y});
        }
    }
}

void DbActionGameStormCreate::execute(ActionContext& context)
{
    if (!m_world || !m_storm) {
        return;
    }
    Database::Storm& storm = *m_storm;
    storm.attach(m_world.get(), m_speed, m_radius);
    // Only a path with a length travels, so only such a path puts the storm on the map: both
    // sides then agree.
    SeaMap* seaMap = context.seaMap();
    if (seaMap != nullptr && m_path && m_path->getLength() > 0.0f) {
        storm.mover().setBytes(0, 0);
        seaMap->insertNode(storm.mover(), m_path->points().front());
        storm.mover().setRoute(m_path.get(), false);
    }
}

} // namespace Shared
