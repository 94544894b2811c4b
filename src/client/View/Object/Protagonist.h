#pragma once
#include "client/View/Object/CitizenBase.h"
#include "core/RefPtr.h"
#include "database/Geometry/Vector2.h"

#include <cstdint>
#include <vector>

namespace Client {

// A walker that walks a route of road points from its last point to its first: a townsman,
// child, special walker or beggar.
class Protagonist : public CitizenBase {
public:
    using Route = std::vector<Database::Vector2>;
    // Shorter steps than this keep the previous walking direction.
    static constexpr float kShortStep = 1.1920929e-7f;

    bool destination(std::array<float, 2>& point) const override;

    // Takes the route, its inner points shifted sideways by (u - 0.5) x 1.5 street widths, and
    // stands at its last point facing the next one.
    void setRoute(float u, const Route& route);
    // One tick along the route; true (kind turns kFinished) past its first point.
    bool step();

    // The route points reversed from the last one down to the point being approached: the walker
    // goes back to where it started.
    void turnBack();

    const Route& route() const { return m_route; }
    std::int32_t target() const { return m_target; }
    float remaining() const { return m_remaining; }
    Database::Vector2 stepDir() const { return m_stepDir; }

protected:
    // The route taken as it is; the walker at its last point.
    void takeRoute(const Route& route);
    // Moves on while the distance still to go is below 0; false at the first point.
    bool walkOn();
    void placeOnRoute();

    Route m_route;
    Database::Vector2 m_stepDir; // unit, from the point reached to the point approached
    float m_remaining = 0.0f;    // to the point approached
    std::int32_t m_target = 0;   // index of the point approached
};

// A market visitor: from its house to the market, from stall to stall, then home.
class Customer : public Protagonist {
public:
    static constexpr std::uint16_t kNoStall = 0xFFFF;
    static constexpr std::uint8_t kNoSlot = 0xFF;
    // Ticks a customer stands at a stall before it reports its arrival.
    static constexpr std::uint16_t kStallPause = 60;
    enum State : std::uint8_t { kNew = 0, kVisiting = 1, kGoingHome = 2 };

    // A leg to place `slot` of stall `stall`; one visit used up.
    void setLeg(std::uint16_t stall, std::uint8_t slot, const Route& route);
    void setHomeRoute(const Route& route);
    // One tick; true when the customer has arrived (at a stall after its pause, or home).
    bool step();

    std::uint16_t stall = kNoStall;
    std::uint8_t slot = kNoSlot;
    std::uint8_t state = kNew;
    std::uint8_t visits = 0;
};

// A dog trotting behind a walker.
class Follower : public CitizenBase {
public:
    static constexpr float kKeepDistance = 2.0f;

    explicit Follower(Protagonist* leader);
    // One tick; true when only the dog still holds its leader.
    bool step();

    Protagonist* leader() const { return m_leader.get(); }

private:
    Core::RefPtr<Protagonist> m_leader;
    float m_keepDistance = kKeepDistance;
};

// The width of the town's streets, shared by every walker: set at each town entry.
float streetWidth();
void setStreetWidth(float width);

} // namespace Client
