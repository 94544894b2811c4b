#pragma once
#include "core/RefPtr.h"
#include "database/Geometry/Vector2.h"
#include "database/SeaMap/Route.h"
#include "database/SeaMap/SeaMapCell.h"
#include "database/SeaMap/SeaMapNode.h"
#include "services/serialization/Fields.h"

#include <array>
#include <cstdint>

namespace Database {

// A sea-map node that follows a route point by point, one simulation step at a time: the node
// stands at the route point being approached plus an offset, and each step adds the step
// vector to the offset. Steps scale with the sea-map speed factor g.
class Mover : public SeaMapNode {
public:
    static constexpr std::uint16_t kStopped = 0xFFFF; // route index of a mover without a target
    static constexpr std::uint16_t kLoop = 0x1;       // flags: start again at the first point
    // What setSpeed stores for a speed of 0.001 or less.
    static constexpr float kMinimumSpeed = 0.01f;
    // The step a mover takes when its new route starts and ends at its own cell.
    static constexpr float kStandStep = 1.1920929e-7f;
    static constexpr float kDefaultSpeedFactor = 0.025f;

    // The sea-map speed factor g, process-wide: the sea map sets it (to its negated speed rule)
    // when it attaches a world; kDefaultSpeedFactor until then.
    static float speedFactor();
    static void setSpeedFactor(float g);

    struct Progress {
        float fraction = 0.0f;  // of the route's length already behind the mover
        float remaining = 0.0f; // distance still to go, through the remaining points
    };

    Mover();
    ~Mover();

    // Starts on a route (null or without points stops the mover). The loop flag is taken only
    // when the route starts at the mover's own cell.
    void setRoute(Route* route, bool loop);
    // One step; true when the last point of a route that does not loop has been reached.
    bool advance();
    // Turns to the next route point (the first again on a looping route); false at the end.
    bool nextPoint();
    void stop();
    // Drops the offset from the point being approached (the remainder of earlier steps).
    void clearOffset() { m_offset = {}; }
    // Lets the route go and leaves everything else as it is.
    void releaseRoute() { m_route.reset(); }
    // Continues on the reverse of the current route, turning back to the former previous
    // point; false (nothing changed) unless route is the current route reversed and the mover
    // is between two of its points.
    bool reverseRoute(Route* route);
    void setLoop(bool loop);
    // Rescales the step to the new speed; a speed of 0.001 or less becomes kMinimumSpeed.
    void setSpeed(float speed);
    // The route point being approached; the mover's own cell without one.
    SeaMapCell currentTarget() const;
    Progress progress() const;

    float speed() const { return m_speed; }
    Vector2 step() const { return {m_step[0], m_step[1]}; }
    Vector2 offset() const { return {m_offset[0], m_offset[1]}; }
    std::uint16_t routeIndex() const { return m_routeIndex; }
    std::uint16_t flags() const { return m_flags; }
    Route* route() const { return m_route.get(); }

    template <class Self, class V>
    static void fields(Self& self, V& v, std::uint32_t)
    {
        v.field(Serialization::part<SeaMapNode>(self));
        v.field(self.m_speed, self.m_step, self.m_offset, self.m_routeIndex, self.m_flags, self.m_route);
    }

private:
    // Step vector and heading from the offset; a zero offset gives no step.
    void aimAt(Vector2 offset);
    void setOffset(Vector2 offset);
    const SeaMapCell* target() const;

    float m_speed = 0.0f;
    std::array<float, 2> m_step = {};
    std::array<float, 2> m_offset = {}; // position minus the point being approached
    std::uint16_t m_routeIndex = kStopped;
    std::uint16_t m_flags = 0;
    Core::RefPtr<Route> m_route;
};

} // namespace Database
