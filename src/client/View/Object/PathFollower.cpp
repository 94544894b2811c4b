/*
 * Blends a mover's stepwise positions and headings into continuous motion. A push shifts the later
 * sample into the earlier slot and sets the time span; sampling then interpolates inside that span
 * and builds a transform. Both work on the same stored pair, and sampling may rewrite the earlier
 * heading, so it is not a pure read.
 */
#include "client/View/Object/PathFollower.h"

#include "client/ClientData.h"
#include "client/View/ViewMgr.h"
#include "platform/animation/Quaternion.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace Client {

namespace {

constexpr float kPi = std::numbers::pi_v<float>;
constexpr float kTurn = 2.0f * kPi;
constexpr float kFarAngle = 1.0e4f;

// The world point of a map point through the current view; the map point itself without one.
anim::Vector4 mapToWorld(ClientData* client, const anim::Vector4& map)
{
    Render::Vector4 world{map.x, map.y, map.z, map.w};
    ViewMgr* views = client != nullptr ? client->getViewMgr() : nullptr;
    if (views != nullptr) {
        views->mapToWorld({map.x, map.y, map.z, map.w}, world);
    }
    return {world.x, world.y, world.z, world.w};
}

} // namespace

float wrapAngle(float angle)
{
    // Far out of range a turn is lost in the float's rounding: the loop would never end.
    if (!std::isfinite(angle)) {
        return angle;
    }
    // Done in one step and in double precision. Below the limit the loops need at most about 1600
    // rounds; 7.0 becomes about 0.717 after one.
    if (std::fabs(angle) > kFarAngle) {
        return static_cast<float>(std::remainder(static_cast<double>(angle), 2.0 * std::numbers::pi));
    }
    while (angle > kPi) {
        angle -= kTurn;
    }
    while (angle < -kPi) {
        angle += kTurn;
    }
    return angle;
}

anim::Transform headingTransform(float heading, float scale, const anim::Vector4& position)
{
    anim::Vector4 rows[3];
    anim::Quaternion::fromAxisAngle({0.0f, 1.0f, 0.0f, 0.0f}, heading).toRows(rows[0], rows[1], rows[2]);
    return {rows[0] * scale, rows[1] * scale, rows[2] * scale, {position.x, position.y, position.z, 1.0f}};
}

void PathFollower::push(ClientData* client, float heading, float time, const anim::Vector4& mapPosition,
                        float stepDuration)
{
    m_previousHeading = m_nextHeading;
    m_previousPosition = m_nextPosition;
    m_nextHeading = heading;
    m_nextPosition = mapToWorld(client, mapPosition);
    if (m_startTime < 0.0f) {
        m_previousPosition = m_nextPosition;
        m_previousHeading = m_nextHeading;
        m_startTime = time;
    } else {
        // Starting where the last span ended keeps the spans joined: pushes at 10.0 and 10.2 with
        // a duration of 0.2 give 10.0 to 10.2, then 10.2 to 10.4.
        m_startTime = m_endTime;
    }
    m_endTime = time + stepDuration;
}

std::optional<PathFollower::Sample> PathFollower::sample(float time, float scale)
{
    if (m_startTime <= 0.0f) {
        return std::nullopt;
    }
    // The share of the span still left: 1 is the earlier sample, 0 the later. An empty span stays
    // on the earlier one, and the clamp holds the mover at an end outside the span.
    float g = m_startTime < m_endTime ? (m_endTime - time) / (m_endTime - m_startTime) : 1.0f;
    g = std::clamp(g, 0.0f, 1.0f);
    // The shorter way round: the earlier heading within half a turn of the later one.
    if (m_previousHeading - m_nextHeading > kPi) {
        // From 3.0 to -3.0 the earlier heading becomes about -3.28, a turn of 0.28 instead of 6
        // radians. The returned heading can therefore lie outside [-pi, pi].
        m_previousHeading -= kTurn;
    } else if (m_nextHeading - m_previousHeading > kPi) {
        m_previousHeading += kTurn;
    }
    const float heading = m_previousHeading + (m_nextHeading - m_previousHeading) * (1.0f - g);
    const anim::Vector4 position = m_nextPosition * (1.0f - g) + m_previousPosition * g;
    return Sample{headingTransform(heading, scale, position), heading};
}

} // namespace Client
