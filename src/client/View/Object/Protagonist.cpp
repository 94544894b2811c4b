/*
 * Moves street walkers along routes of points, one step per call, and lets a follower trail behind
 * a leader. A route is stored backwards: the destination is at index 0 and the start is last, so
 * the target index counts down. The walker's place is derived from the target point, the unit
 * direction and the distance remaining, which must therefore change together. A step returns true
 * when the mover has nothing left to do on its own.
 */
#include "client/View/Object/Protagonist.h"

#include <cmath>

namespace Client {

namespace {

float s_streetWidth = 3.0f;

float lengthOf(Database::Vector2 v) { return std::sqrt(v.x * v.x + v.y * v.y); }

// Half a turn is added to the angle of the direction, so (0, 1) gives pi and (1, 0) gives 1.5 pi.
float headingOf(Database::Vector2 direction) { return std::atan2(direction.x, direction.y) + 3.14159265358979f; }

} // namespace

float streetWidth() { return s_streetWidth; }
void setStreetWidth(float width) { s_streetWidth = width; }

bool Protagonist::destination(std::array<float, 2>& point) const
{
    if (m_route.empty()) {
        return false;
    }
    point = {m_route.front().x, m_route.front().y};
    return true;
}

// Puts the walker at the start of the stored route. For (0,0), (0,3), (4,3) the target is index 1,
// the direction (-1,0) and the remaining distance 4, which works out to the position (4,3). An
// empty route leaves position and heading as they were.
void Protagonist::placeOnRoute()
{
    const std::size_t n = m_route.size();
    if (n == 0) {
        m_target = -1;
        m_remaining = 0.0f;
        return;
    }
    if (n == 1) {
        // A route of one point: the walker stands on it and is through at its first step.
        m_target = 0;
        m_stepDir = {};
        m_remaining = 0.0f;
    } else {
        m_target = static_cast<std::int32_t>(n) - 2;
        m_stepDir = m_route[n - 2] - m_route[n - 1];
        m_remaining = lengthOf(m_stepDir);
        if (m_remaining > kShortStep) {
            m_stepDir = m_stepDir * (1.0f / m_remaining);
        }
    }
    const Database::Vector2 at = m_route[static_cast<std::size_t>(m_target)] - m_stepDir * m_remaining;
    position = {at.x, 0.0f, at.y, 0.0f};
    heading = headingOf(m_stepDir);
    moved = 1;
}

void Protagonist::takeRoute(const Route& route)
{
    m_route = route;
    placeOnRoute();
}

void Protagonist::setRoute(float u, const Route& route)
{
    m_route = route;
    // A u of 0.5 keeps the middle; with a street width of 3, a u of 1 gives an offset of 2.25.
    const float offset = (u - 0.5f) * streetWidth() * 1.5f;
    for (std::size_t j = 1; j + 1 < m_route.size(); ++j) {
        // The neighbours come from the unshifted argument, so shifts already made don't bend the
        // direction. Both end points stay unshifted. Neighbours (0,0) and (0,10) with offset 2.25
        // move the point by (2.25, 0).
        const Database::Vector2 d = route[j + 1] - route[j - 1];
        const float length = lengthOf(d);
        // Two equal neighbours give no side to shift to.
        if (length > kShortStep) {
            m_route[j] = m_route[j] + Database::Vector2{d.y, -d.x} * (offset / length);
        }
    }
    placeOnRoute();
}

// Carries an overshoot into the following legs, so one step can pass several short ones: 2 too far
// into a leg of 5 leaves 3. A leg too short to have a direction keeps the old heading. False means
// the destination was passed.
bool Protagonist::walkOn()
{
    while (m_remaining < 0.0f) {
        if (m_target <= 0) {
            return false;
        }
        const Database::Vector2 d =
            m_route[static_cast<std::size_t>(m_target) - 1] - m_route[static_cast<std::size_t>(m_target)];
        --m_target;
        const float length = lengthOf(d);
        m_remaining += length;
        if (length > kShortStep) {
            m_stepDir = d * (1.0f / length);
            heading = headingOf(m_stepDir);
        }
    }
    return true;
}

bool Protagonist::step()
{
    if (m_route.empty()) {
        kind = kFinished;
        return true;
    }
    m_remaining -= speed;
    // A remaining distance of exactly 0 is not yet the end; the walker stands on the destination
    // and finishes when a later step goes below 0.
    if (!walkOn()) {
        kind = kFinished;
        return true;
    }
    const Database::Vector2 at = m_route[static_cast<std::size_t>(m_target)] - m_stepDir * m_remaining;
    position = {at.x, 0.0f, at.y, 0.0f};
    moved = 1;
    return false;
}

void Protagonist::turnBack()
{
    if (m_target < 0 || static_cast<std::size_t>(m_target) >= m_route.size()) {
        return;
    }
    // The points from the start down to the one approached, walked the other way; the walker
    // goes on from where it stands.
    Route back(m_route.rbegin(), m_route.rend() - m_target);
    back.back() = {position.x, position.z};
    takeRoute(back);
}

void Customer::setLeg(std::uint16_t newStall, std::uint8_t newSlot, const Route& route)
{
    takeRoute(route);
    stall = newStall;
    slot = newSlot;
    state = kVisiting;
    if (visits > 0) {
        --visits;
    }
}

void Customer::setHomeRoute(const Route& route)
{
    takeRoute(route);
    stall = kNoStall;
    slot = kNoSlot;
    state = kGoingHome;
}

// Reaching a stall starts a pause and clears the target. The pause is counted down one per call
// with false returned, and the call after it returns true. On the way home there is no stall, so
// the end of the route returns true at once.
bool Customer::step()
{
    if (pause > 0) {
        --pause;
        return false;
    }
    if (m_target < 0) {
        return true;
    }
    if (m_route.empty()) {
        return true;
    }
    m_remaining -= speed;
    // The same carry-over as in walkOn, with the stall case added at the end of the route; the two
    // loops have to stay in step.
    while (m_remaining < 0.0f) {
        if (m_target <= 0) {
            if (stall != kNoStall) {
                m_target = -1;
                pause = kStallPause;
                return false;
            }
            return true;
        }
        const Database::Vector2 d =
            m_route[static_cast<std::size_t>(m_target) - 1] - m_route[static_cast<std::size_t>(m_target)];
        --m_target;
        const float length = lengthOf(d);
        m_remaining += length;
        if (length > kShortStep) {
            m_stepDir = d * (1.0f / length);
            heading = headingOf(m_stepDir);
        }
    }
    const Database::Vector2 at = m_route[static_cast<std::size_t>(m_target)] - m_stepDir * m_remaining;
    position = {at.x, 0.0f, at.y, 0.0f};
    moved = 1;
    return false;
}

Follower::Follower(Protagonist* leader) : m_leader(leader)
{
    kind = kDog;
    if (leader != nullptr) {
        position = leader->position;
        heading = leader->heading;
    }
}

bool Follower::step()
{
    // The follower also ends once a single reference to its leader is left.
    if (!m_leader || m_leader->referenceCount() == 1) {
        return true;
    }
    const float dx = m_leader->position.x - position.x;
    const float dz = m_leader->position.z - position.z;
    const float distance = std::sqrt(dx * dx + dz * dz);
    float mx = dx;
    float mz = dz;
    if (distance > m_keepDistance) {
        // Equals speed divided by distance: at distance 5 and speed 0.5 the share is 0.1, so the
        // follower moves 0.5 towards the leader. Within the keep distance it stays put but still
        // turns to face the leader.
        const float share = 1.0f - (distance - speed) / distance;
        mx = dx * share;
        mz = dz * share;
        position.x += mx;
        position.z += mz;
    }
    // With no offset the heading is kept, as atan2(0, 0) would snap it to a fixed angle.
    if (mx != 0.0f || mz != 0.0f) {
        heading = std::atan2(mx, mz) + 3.14159265358979f;
    }
    moved = 1;
    return false;
}

} // namespace Client
