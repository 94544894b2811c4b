#include "shared/DbAction/Game/DbActionGameStormCreate.h"

#include "shared/DbAction/ActionReader.h"
#include "shared/DbAction/ActionWriter.h"
#include "shared/Map/MapPoint.h"
#include "shared/Map/NavMap.h"
#include "shared/Map/SeaMap.h"

namespace Shared {

DbActionGameStormCreate::DbActionGameStormCreate(SeaMap* seaMap) : Sv2ClAction(kType), m_seaMap(seaMap) {}

DbActionGameStormCreate::DbActionGameStormCreate(Database::World* world, SeaMap* seaMap, float speed,
                                                 std::uint16_t radius)
    : Sv2ClAction(kType), m_seaMap(seaMap), m_world(world), m_speed(speed), m_radius(radius)
{
    if (world != nullptr) {
        m_storm = Core::makeRef<Database::Storm>();
        m_path = createRoute();
    }
}

void DbActionGameStormCreate::addPathPoint(std::uint32_t packed)
{
    if (m_path) {
        const MapPoint point = MapPoint::fromPacked(packed);
        m_path->points().push_back({point.x, point.y});
    }
}

// ref World; new Storm; count u32 (0 for a path without length); count times x u16, y u16;
// speed f32; radius u16
void DbActionGameStormCreate::write(Translation& translation, ActionWriter& out) const
{
    out.ref(translation, m_world.get());
    if (m_storm) {
        out.created(translation, *m_storm);
    } else {
        out.u32(0);
    }
    if (m_path && m_path->getLength() > 0.0f) {
        out.u32(static_cast<std::uint32_t>(m_path->points().size()));
        for (const Database::SeaMapCell& point : m_path->points()) {
            out.u16(point.x);
            out.u16(point.y);
        }
    } else {
        out.u32(0);
    }
    out.f32(m_speed);
    out.u16(m_radius);
}

void DbActionGameStormCreate::read(Translation& translation, ActionReader& in)
{
    in.ref(translation, m_world);
    in.createdUnder(translation, in.u32(), m_storm);
    if (m_storm) {
        m_path = createRoute();
    }
    const std::uint32_t count = in.u32();
    if (in.checked() && count > in.remaining() / kPointBytes) {
        in.refuse(ActionStreamError::CountTooLarge);
        return;
    }
    for (std::uint32_t i = 0; i < count && !in.failed(); ++i) {
        const std::uint16_t x = in.u16();
        const std::uint16_t y = in.u16();
        if (m_path) {
            m_path->points().push_back({x, y});
        }
    }
    m_speed = in.f32();
    m_radius = in.u16();
}

void DbActionGameStormCreate::execute(ActionContext&)
{
    if (!m_world || !m_storm) {
        return;
    }
    Database::Storm& storm = *m_storm;
    storm.attach(m_world.get(), m_speed, m_radius);
    // Only a path with a length travels, so only such a path puts the storm on the map: both
    // sides then agree.
    if (m_seaMap != nullptr && m_path && m_path->getLength() > 0.0f) {
        storm.mover().setBytes(0, 0);
        m_seaMap->insertNode(storm.mover(), m_path->points().front());
        storm.mover().setRoute(m_path.get(), false);
    }
}

} // namespace Shared
