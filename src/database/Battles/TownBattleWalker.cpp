/*
 * Moves a walker along timed points at constant speed between each pair. The points still ahead
 * are stored in reverse, with the next at the back, so a reached point is removed cheaply. Setting
 * a path fixes position and step first and then the velocity, which is computed from them;
 * advanceTo then carries the walker forward.
 */
#include "database/Battles/TownBattleWalker.h"

#include <cmath>

namespace Database {

namespace {

// The movement per step from a point at one step to a point at another; none when both steps
// are one.
Vector2 velocityBetween(Vector2 from, std::uint32_t fromStep, Vector2 to, std::uint32_t toStep)
{
    if (toStep == fromStep) {
        return {};
    }
    // The signed cast turns a target step before the start into a negative count: 5 - 8 gives -3,
    // not a huge unsigned number.
    const auto steps = static_cast<float>(static_cast<std::int32_t>(toStep - fromStep));
    const Vector2 distance = to - from;
    return {distance.x / steps, distance.y / steps};
}

bool nearUnit(Vector2 v) { return v.x > -2.0f && v.x < 2.0f && v.y > -2.0f && v.y < 2.0f; }

} // namespace

void TownBattleWalker::setPath(std::span<const PathPoint> points)
{
    if (points.empty()) {
        return;
    }
    // The first point becomes the position and is left out. Steps 10, 20, 30 are stored as 30, 20.
    m_pendingPoints.assign(points.rbegin(), points.rend() - 1);
    m_position = points.front().position;
    m_step = points.front().step;
    if (!m_pendingPoints.empty()) {
        headForNextPoint();
    }
}

// Takes the points last first, which is already the stored order. An empty path changes nothing.
void TownBattleWalker::setPathReversed(std::span<const PathPoint> points)
{
    if (points.empty()) {
        return;
    }
    m_pendingPoints.assign(points.begin(), points.end() - 1);
    m_position = points.back().position;
    m_step = points.back().step;
    if (!m_pendingPoints.empty()) {
        headForNextPoint();
    }
}

void TownBattleWalker::advanceTo(std::uint32_t t)
{
    // Time does not run backwards; an earlier or equal step is ignored.
    if (t <= m_step) {
        return;
    }
    if (m_pendingPoints.empty()) {
        m_step = t;
        return;
    }
    if (t >= m_pendingPoints.back().step) {
        popReachedPoints(t);
        // Either the path has ended or t falls exactly on a point; no movement remains and the
        // direction stays.
        if (m_step == t) {
            return;
        }
    }
    // From x 0 at step 10 to x 5 at step 20 the velocity is 0.5, so step 14 gives x 2.
    m_position = m_position + m_velocity * static_cast<float>(t - m_step);
    m_step = t;
    // Standing still keeps the direction it faces.
    const float length = std::sqrt(m_velocity.x * m_velocity.x + m_velocity.y * m_velocity.y);
    if (length > 0.0f) {
        m_direction = {m_velocity.x / length, m_velocity.y / length};
    }
}

void TownBattleWalker::copyPathShifted(const TownBattleWalker& source, Vector2 offset)
{
    m_pendingPoints = source.m_pendingPoints;
    for (PathPoint& point : m_pendingPoints) {
        point.position = point.position + offset;
    }
    m_position = source.m_position + offset;
    // Both ends of each stretch shift equally, so the velocity still fits.
    m_velocity = source.m_velocity;
    m_direction = source.m_direction;
    m_secondDirection = source.m_secondDirection;
    m_step = source.m_step;
}

void TownBattleWalker::setDirections(Vector2 direction, Vector2 secondDirection)
{
    m_direction = direction;
    m_secondDirection = secondDirection;
}

void TownBattleWalker::headForNextPoint()
{
    const PathPoint& next = m_pendingPoints.back();
    m_velocity = velocityBetween(m_position, m_step, next.position, next.step);
}

// The next point must exist and be reached by t. With points at 20 and 30 and t 25, it stops at
// step 20 and leaves 5 steps to advanceTo.
void TownBattleWalker::popReachedPoints(std::uint32_t t)
{
    do {
        m_position = m_pendingPoints.back().position;
        m_step = m_pendingPoints.back().step;
        m_pendingPoints.pop_back();
        if (m_pendingPoints.empty()) {
            m_step = t;
            return;
        }
    } while (m_pendingPoints.back().step <= t);
    headForNextPoint();
}

void TownBattleWalker::repairDirections()
{
    // A NaN fails the range test too and is replaced; vectors within range are not normalised.
    if (!nearUnit(m_direction)) {
        m_direction = {1.0f, 0.0f};
    }
    if (!nearUnit(m_secondDirection)) {
        m_secondDirection = {1.0f, 0.0f};
    }
}

} // namespace Database
