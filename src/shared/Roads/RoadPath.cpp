#include "shared/Roads/RoadPath.h"

#include "shared/DbAction/ActionReader.h"
#include "shared/DbAction/ActionWriter.h"

#include <algorithm>

namespace Shared {

namespace {

constexpr std::uint64_t kPointBytes = 8;

} // namespace

void RoadPath::clearPoints()
{
    points.clear();
    points.shrink_to_fit();
}

void RoadPath::reset()
{
    startRoad = kNone;
    startEdge = kNone;
    endRoad = kNone;
    endEdge = kNone;
    committedId = kNone;
    state = New;
    points.clear();
}

void RoadPath::setStart(std::uint16_t road, std::uint16_t edge)
{
    if (state == Gate) {
        return;
    }
    startRoad = road;
    startEdge = edge;
}

void RoadPath::setEnd(std::uint16_t road, std::uint16_t edge)
{
    if (state == Gate) {
        return;
    }
    endRoad = road;
    endEdge = edge;
    state = Planned;
}

void RoadPath::setGateRoad(std::span<const Database::Vector2> gatePoints, std::uint16_t gateIndex)
{
    reset();
    if (points.capacity() < gatePoints.size()) {
        points.reserve(gatePoints.size());
    }
    points.assign(gatePoints.begin(), gatePoints.end());
    state = Gate;
    startRoad = gateIndex;
}

void RoadPath::write(ActionWriter& out) const
{
    out.u16(startRoad);
    if (startRoad == kNone) {
        return;
    }
    out.u8(static_cast<std::uint8_t>(state));
    out.u16(startEdge);
    out.u16(endRoad);
    out.u16(endEdge);
    out.u16(committedId);
    out.s32(static_cast<std::int32_t>(points.size()));
    for (const Database::Vector2 p : points) {
        out.f32(p.x);
        out.f32(p.y);
    }
}

void RoadPath::read(ActionReader& in)
{
    const std::uint16_t start = in.u16();
    if (start == kNone || in.failed()) {
        reset();
        return;
    }
    startRoad = start;
    const std::uint8_t stateByte = in.u8();
    if (stateByte > Gate && in.checked()) {
        in.refuse(ActionStreamError::Malformed);
    }
    state = stateByte;
    startEdge = in.u16();
    endRoad = in.u16();
    endEdge = in.u16();
    committedId = in.u16();
    const std::int32_t count = in.s32();
    if (in.failed()) {
        return;
    }
    if (count < 0 || static_cast<std::uint64_t>(count) * kPointBytes > in.remaining()) {
        if (in.checked()) {
            in.refuse(ActionStreamError::CountTooLarge);
            return;
        }
    }
    points.clear();
    if (count <= 0) {
        return;
    }
    points.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(static_cast<std::uint64_t>(count),
                                                                    in.remaining() / kPointBytes)));
    for (std::int32_t i = 0; i < count && !in.failed(); ++i) {
        const float x = in.f32();
        const float y = in.f32();
        points.push_back({x, y});
    }
}

} // namespace Shared
