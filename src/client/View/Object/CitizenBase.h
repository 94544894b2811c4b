#pragma once
#include "core/ReferencedObject.h"
#include "platform/animation/Vector4.h"

#include <array>
#include <cstdint>

namespace Client {

// A walker of town life: pure logic on the town's roads, shown by an object of the view's
// registry whose id stands for the walker.
class CitizenBase : public Core::ReferencedObjectUnchecked {
public:
    // The kinds of walker; a walker that has reached the end of its route turns kFinished.
    enum Kind : std::int32_t {
        kRich = 0,
        kWealthy = 1,
        kPoor = 2,
        kChild = 3,
        kRatCatcher = 4,
        kSpecial = 5,
        kRat = 6,
        kDog = 7,
        kPig = 8,
        kFinished = 9
    };

    CitizenBase() : speed(s_speedFactor) {}

    // The point the walker is heading for; false when it has none.
    virtual bool destination(std::array<float, 2>& point) const
    {
        (void)point;
        return false;
    }

    // The factor every walker's speed is scaled by (the configuration's citizen speed, set at
    // every town entry).
    static float speedFactor() { return s_speedFactor; }
    static void setSpeedFactor(float factor) { s_speedFactor = factor; }

    anim::Vector4 position{}; // x and z; y and w stay 0
    float heading = 0.0f;     // radians
    std::uint16_t pause = 0;  // ticks still to stand
    std::uint8_t moved = 0;   // position or heading changed since the component last looked
    std::uint8_t variant = 0; // index into the configuration's list of the kind
    std::int32_t kind = kRich;
    float speed;              // distance per tick

private:
    static inline float s_speedFactor = 1.0f;
};

} // namespace Client
