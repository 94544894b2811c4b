#include "shared/DbAction/TownMap/DbActionTownMapStreet.h"

#include "shared/Data/Files/TownMapData.h"
#include "shared/DbAction/ActionReader.h"
#include "shared/DbAction/ActionWriter.h"

#include <algorithm>

namespace Shared {

DbActionTownMapStreet::DbActionTownMapStreet(Sv2ClActionType type) : Sv2ClAction(type) {}

DbActionTownMapStreet::DbActionTownMapStreet(Sv2ClActionType type, Database::Town* town,
                                             Database::RoadSpline* spline)
    : Sv2ClAction(type), m_town(town), m_spline(spline)
{
}

void DbActionTownMapStreet::write(Translation& translation, ActionWriter& out) const
{
    out.ref(translation, m_town.get());
    const std::size_t count = m_spline ? std::max(m_spline->points().size(), m_spline->tangents().size()) : 0;
    out.u32(static_cast<std::uint32_t>(count));
    if (count == 0) {
        return;
    }
    out.u16(m_spline->slot());
    out.u8(static_cast<std::uint8_t>(m_spline->kind()));
    const auto& points = m_spline->points();
    const auto& tangents = m_spline->tangents();
    for (std::size_t i = 0; i < count; ++i) {
        const Database::Vector2 point = i < points.size() ? points[i] : Database::Vector2{};
        const Database::Vector2 tangent = i < tangents.size() ? tangents[i] : Database::Vector2{};
        out.f32(point.x);
        out.f32(point.y);
        out.f32(tangent.x);
        out.f32(tangent.y);
    }
}

void DbActionTownMapStreet::read(Translation& translation, ActionReader& in)
{
    in.ref(translation, m_town);
    const std::uint32_t count = in.u32();
    if (count < 1 || in.failed()) {
        return;
    }
    const std::uint16_t number = in.u16();
    const std::uint8_t kind = in.u8();
    if (in.checked() && std::uint64_t{count} * kPointBytes > in.remaining()) {
        in.refuse(ActionStreamError::CountTooLarge);
        return;
    }
    m_spline = TownMapData::newSpline();
    m_spline->reset(static_cast<std::uint32_t>(std::min<std::uint64_t>(count, in.remaining() / kPointBytes)), kind);
    m_spline->setSlot(number);
    for (std::uint32_t i = 0; i < count && !in.failed(); ++i) {
        const float x = in.f32();
        const float y = in.f32();
        const float tx = in.f32();
        const float ty = in.f32();
        m_spline->appendPoint({x, y}, {tx, ty});
    }
}

DbActionTownMapStreetAdd::DbActionTownMapStreetAdd() : DbActionTownMapStreet(kType) {}

DbActionTownMapStreetAdd::DbActionTownMapStreetAdd(Database::Town* town, Database::RoadSpline* spline)
    : DbActionTownMapStreet(kType, town, spline)
{
}

void DbActionTownMapStreetAdd::execute(ActionContext&)
{
    if (m_town && m_spline && m_spline->kind() == Database::RoadSpline::kGate) {
        m_town->map.attachGateSpline(m_spline.get());
    }
}

} // namespace Shared
