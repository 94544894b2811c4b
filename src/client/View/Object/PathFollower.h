#pragma once
#include "platform/animation/Transform.h"
#include "platform/animation/Vector4.h"

#include <optional>

namespace Client {

class ClientData;

// An angle brought into [-pi, pi] by whole turns.
float wrapAngle(float angle);

// Smooth motion of a mover that the simulation moves in steps: each step gives a sample (a map
// position and a heading), and between two samples the follower blends from the earlier to the
// later one over the step's duration.
class PathFollower {
public:
    struct Sample {
        anim::Transform transform;
        float heading = 0.0f;
    };

    // A new sample at the time (seconds), the map position taken to the world by the current
    // view; it is reached step duration seconds later. The first sample is both ends, so the
    // mover stands still until the second.
    void push(ClientData* client, float heading, float time, const anim::Vector4& mapPosition, float stepDuration);
    // The blend at the time: turned by the heading about the vertical axis, scaled, at the
    // position. Nothing before the first sample.
    std::optional<Sample> sample(float time, float scale);

    float previousHeading() const { return m_previousHeading; }
    float nextHeading() const { return m_nextHeading; }
    const anim::Vector4& previousPosition() const { return m_previousPosition; }
    const anim::Vector4& nextPosition() const { return m_nextPosition; }
    float startTime() const { return m_startTime; }
    float endTime() const { return m_endTime; }

private:
    float m_previousHeading = 0.0f; // radians
    float m_nextHeading = 0.0f;
    anim::Vector4 m_previousPosition;
    anim::Vector4 m_nextPosition;
    float m_startTime = -1.0f; // seconds; -1 until the first sample
    float m_endTime = 0.0f;
};

// The transform that turns by the heading about (0, 1, 0), scales and moves to the position.
anim::Transform headingTransform(float heading, float scale, const anim::Vector4& position);

} // namespace Client
