/*
 * Moves a node along its route by keeping its offset from the point being approached and adding a
 * step vector until the offset is used up. setRoute, nextPoint and reverseRoute choose another
 * target and restate the offset against it, so the node does not jump; aimAt then derives step and
 * heading. advance applies one step, places the node and turns to the next point on arrival. The
 * speed factor is shared by all movers and enters a step only in aimAt.
 */
#include "database/SeaMap/Mover.h"

#include "database/Geometry/Geometry.h"

#include <atomic>
#include <cmath>

namespace Database {

namespace {

std::atomic<float> s_speedFactor{Mover::kDefaultSpeedFactor};

// a - b in map units.
Vector2 difference(SeaMapCell a, SeaMapCell b)
{
    return {static_cast<float>(static_cast<int>(a.x) - b.x), static_cast<float>(static_cast<int>(a.y) - b.y)};
}

// The cell of a coordinate: truncated, and kept on the map.
std::uint16_t cellOf(float coordinate)
{
    // The negated test sends NaN to 0 too. Both limits are handled first because converting an
    // out-of-range float is undefined.
    if (!(coordinate > 0.0f)) {
        return 0;
    }
    if (coordinate >= 65535.0f) {
        return 0xFFFF;
    }
    return static_cast<std::uint16_t>(coordinate);
}

} // namespace

float Mover::speedFactor() { return s_speedFactor.load(std::memory_order_relaxed); }

void Mover::setSpeedFactor(float g) { s_speedFactor.store(g, std::memory_order_relaxed); }

Mover::Mover() = default;
Mover::~Mover() = default;

const SeaMapCell* Mover::target() const
{
    if (!m_route || m_routeIndex >= m_route->points().size()) {
        return nullptr;
    }
    return &m_route->points()[m_routeIndex];
}

void Mover::setOffset(Vector2 offset) { m_offset = {offset.x, offset.y}; }

void Mover::aimAt(Vector2 offset)
{
    const float length = std::sqrt(offset.x * offset.x + offset.y * offset.y);
    if (!(length > 0.0f)) {
        m_step = {0.0f, 0.0f};
        return;
    }
    // The offset points away from the target, so a negative g makes the step approach it: speed 4,
    // g -0.025 and offset (30, 40) of length 50 give -0.002 and the step (-0.06, -0.08).
    const auto factor =
        static_cast<float>(static_cast<double>(m_speed) * static_cast<double>(speedFactor()) / static_cast<double>(length));
    m_step = {offset.x * factor, offset.y * factor};
    setHeading(-std::atan2(-offset.x, -offset.y));
}

void Mover::setRoute(Route* route, bool loop)
{
    m_step = {0.0f, 0.0f};
    // Needs the old route and index, so it runs before they are replaced: the offset becomes
    // relative to the mover's own cell.
    if (const SeaMapCell* point = target()) {
        setOffset(offset() + difference(*point, cell()));
    } else {
        setOffset({0.0f, 0.0f});
    }
    m_route = route;
    m_flags = static_cast<std::uint16_t>(m_flags & ~kLoop);
    m_routeIndex = 0;
    if (!m_route || m_route->points().empty()) {
        stop();
        return;
    }
    const SeaMapCell first = m_route->points().front();
    if (first == cell()) {
        // The loop flag is still off here, so a route of one point ends instead of starting over.
        if (nextPoint()) {
            setLoop(loop);
            return;
        }
        // A tiny positive step on a zero offset makes the next advance count both axes as arrived.
        m_step = {kStandStep, kStandStep};
        setOffset({0.0f, 0.0f});
        return;
    }
    const Vector2 offsetToFirst = offset() + difference(cell(), first);
    setOffset(offsetToFirst);
    aimAt(offsetToFirst);
}

bool Mover::nextPoint()
{
    const SeaMapCell* from = target();
    if (from == nullptr) {
        return false;
    }
    const SeaMapCell old = *from;
    if (m_routeIndex + 1u < m_route->points().size()) {
        ++m_routeIndex;
    } else if ((m_flags & kLoop) != 0) {
        m_routeIndex = 0;
    } else {
        return false;
    }
    const Vector2 moved = offset() + difference(old, m_route->points()[m_routeIndex]);
    setOffset(moved);
    if (!(std::sqrt(moved.x * moved.x + moved.y * moved.y) > 0.0f)) {
        return false;
    }
    aimAt(moved);
    return true;
}

bool Mover::advance()
{
    const SeaMapCell* point = target();
    if (point == nullptr) {
        return false;
    }
    bool arrived = true;
    for (int axis = 0; axis < 2; ++axis) {
        m_offset[axis] += m_step[axis];
        // An axis has arrived once its offset takes the sign of its step: 0.05 with step -0.06
        // becomes -0.01 and is set to 0. The axes finish separately, and the point is reached when
        // both have.
        if ((m_offset[axis] > 0.0f) == (m_step[axis] > 0.0f)) {
            m_offset[axis] = 0.0f;
            m_step[axis] = 0.0f;
        } else {
            arrived = false;
        }
    }
    const float x = static_cast<float>(point->x) + m_offset[0];
    const float y = static_cast<float>(point->y) + m_offset[1];
    setPosition(x, y, SeaMapCell{cellOf(x), cellOf(y)});
    resort();
    if (arrived) {
        return !nextPoint();
    }
    return false;
}

void Mover::stop()
{
    m_flags = static_cast<std::uint16_t>(m_flags & ~kLoop);
    m_step = {0.0f, 0.0f};
    m_offset = {0.0f, 0.0f};
    m_routeIndex = kStopped;
    m_route.reset();
}

bool Mover::reverseRoute(Route* route)
{
    if (route == nullptr || !m_route) {
        return false;
    }
    const auto& current = m_route->points();
    const auto& reversed = route->points();
    const std::size_t count = current.size();
    const std::size_t b = m_routeIndex;
    if (reversed.size() != count || b < 1 || b >= count) {
        return false;
    }
    const std::size_t c = count - b - 1;
    // With 5 points and b = 1 the mover is between points 0 and 1, which must be points 4 and 3 of
    // the reverse; just this pair is compared.
    if (!(reversed[count - b] == current[b - 1]) || !(reversed[c] == current[b])) {
        return false;
    }
    // The position stays where it is: the offset is taken over to the new target.
    const Vector2 moved = offset() - difference(current[b - 1], current[b]);
    m_routeIndex = static_cast<std::uint16_t>(count - b);
    // Replaced only after moved is computed, as current refers to the old route's points.
    m_route = route;
    setOffset(moved);
    aimAt(moved);
    return true;
}

void Mover::setLoop(bool loop)
{
    m_flags = static_cast<std::uint16_t>(loop ? (m_flags | kLoop) : (m_flags & ~kLoop));
}

void Mover::setSpeed(float speed)
{
    const float updated = speed > 0.001f ? speed : kMinimumSpeed;
    // A step of 0.1 at speed 4 becomes 0.05 at speed 2. Speed 0 cannot be divided by, so the step
    // is then zero until the next aimAt.
    if (m_speed != 0.0f) {
        m_step = {m_step[0] / m_speed * updated, m_step[1] / m_speed * updated};
    } else {
        m_step = {0.0f, 0.0f};
    }
    m_speed = updated;
}

SeaMapCell Mover::currentTarget() const
{
    const SeaMapCell* point = target();
    return point != nullptr ? *point : cell();
}

Mover::Progress Mover::progress() const
{
    const float total = m_route ? m_route->getLength() : 0.0f;
    if (!(total > 0.0f)) {
        return {};
    }
    // Measured from the mover's cell through the points ahead. Before the first point this can
    // exceed the route's length, which makes the fraction negative.
    float remaining = 0.0f;
    SeaMapCell from = cell();
    const auto& points = m_route->points();
    for (std::size_t k = m_routeIndex; k < points.size(); ++k) {
        remaining += cellDistance(from, points[k]);
        from = points[k];
    }
    return {(total - remaining) / total, remaining};
}

} // namespace Database
