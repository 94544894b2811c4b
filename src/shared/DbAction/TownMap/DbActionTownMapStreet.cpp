/*
 * Moves road splines through the action stream and gives an added gate spline its place on the
 * town map. The stream holds a count and, only when that is not 0, the slot, the kind and one row
 * of point and tangent per count. writeSpline and readSpline must therefore change together.
 */
#include "shared/DbAction/TownMap/DbActionTownMapStreet.h"

#include "shared/Data/Files/TownMapData.h"

#include <algorithm>

namespace Shared {

void DbActionTownMapStreet::writeSpline(const Core::RefPtr<Database::RoadSpline>& spline, Translation&,
                                        ActionWriter& out)
{
    // The longer list sets the count and the shorter is filled up: 3 points and 2 tangents give 3
    // rows, the last with a default tangent.
    const std::size_t count = spline ? std::max(spline->points().size(), spline->tangents().size()) : 0;
    out.u32(static_cast<std::uint32_t>(count));
    if (count == 0) {
        return;
    }
    out.u16(spline->slot());
    out.u8(static_cast<std::uint8_t>(spline->kind()));
    const auto& points = spline->points();
    const auto& tangents = spline->tangents();
    for (std::size_t i = 0; i < count; ++i) {
        const Database::Vector2 point = i < points.size() ? points[i] : Database::Vector2{};
        const Database::Vector2 tangent = i < tangents.size() ? tangents[i] : Database::Vector2{};
        out.f32(point.x);
        out.f32(point.y);
        out.f32(tangent.x);
        out.f32(tangent.y);
    }
}

void DbActionTownMapStreet::readSpline(Core::RefPtr<Database::RoadSpline>& spline, Translation&, ActionReader& in)
{
    const std::uint32_t count = in.u32();
    // After a count of 0 neither slot nor kind follows, so reading on would eat the next field.
    if (count < 1 || in.failed()) {
        return;
    }
    const std::uint16_t number = in.u16();
    const std::uint8_t kind = in.u8();
    // Multiplied in 64 bits, because 0x10000000 points of 16 bytes would wrap to 0 in 32 bits and
    // pass the test.
    if (in.checked() && std::uint64_t{count} * kPointBytes > in.remaining()) {
        in.refuse(ActionStreamError::CountTooLarge);
        return;
    }
    spline = TownMapData::newSpline();
    // The number given to reset is held to the rows the remaining bytes can fill: a count of 1000
    // with 160 bytes left gives 10.
    spline->reset(static_cast<std::uint32_t>(std::min<std::uint64_t>(count, in.remaining() / kPointBytes)), kind);
    spline->setSlot(number);
    for (std::uint32_t i = 0; i < count && !in.failed(); ++i) {
        const float x = in.f32();
        const float y = in.f32();
        const float tx = in.f32();
        const float ty = in.f32();
        spline->appendPoint({x, y}, {tx, ty});
    }
}

DbActionTownMapStreetAdd::DbActionTownMapStreetAdd(Database::Town* town, Database::RoadSpline* spline)
{
    m_town = town;
    // A spline without points travels as none and the clients make none: the server keeps none.
    if (spline != nullptr && !spline->points().empty()) {
        m_spline = spline;
    }
}

void DbActionTownMapStreetAdd::execute(ActionContext&)
{
    // Splines of other kinds leave the map unchanged here.
    if (m_town && m_spline && m_spline->kind() == Database::RoadSpline::kGate) {
        m_town->map.attachGateSpline(m_spline.get());
    }
}

} // namespace Shared
