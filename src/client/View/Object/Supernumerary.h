#pragma once
#include "client/View/Object/CitizenBase.h"
#include "database/Geometry/Vector2.h"

#include <cstdint>

namespace Core {
class MT19937;
}

namespace Database {
class Building;
class Town;
class TownMap;
} // namespace Database

namespace Client {

class JunctionWeights;

// What an animal's or the rat catcher's step reads and writes besides itself.
struct StreetContext {
    Database::Town* town = nullptr;
    JunctionWeights* weights = nullptr;
    Core::MT19937* random = nullptr;
    std::uint32_t clockTicks = 0; // low 32 bits of the clock's tick count
};

// A walker of the road network that heads for one point after another: rats, pigs and the rat
// catcher.
class Supernumerary : public CitizenBase {
public:
    // Closer than this the walker counts as there.
    static constexpr float kNear = 0.01f;

    // Heads for the point; at placement (placing) a point closer than kNear gives no motion.
    void headFor(Database::Vector2 point, bool placing = false);
    // One tick: the pause counts down, else the walker moves on; true when it reached its target
    // (the caller then runs its waypoint rule).
    bool advance();

    Database::Vector2 velocity;
    Database::Vector2 target;
    float lateral = 0.0f;
    float remaining = 0.0f;
    std::uint16_t segment = 0;
    std::uint16_t point = 0;
    std::uint16_t stopPoint = 0;
    std::uint8_t forward = 0;
};

class Rat : public Supernumerary {
public:
    Rat() { kind = kRat; }
    // Beside the building, heading for its road point.
    void place(const Database::Building& building);
    // The rule at a waypoint; true when the rat is done.
    bool waypoint(StreetContext& context);

    std::uint8_t onStreet = 0;
    std::uint8_t hopToggle = 0;

private:
    bool streetStep(StreetContext& context);
    bool chooseExit(StreetContext& context, std::uint16_t junction, Database::Vector2& next, Database::Vector2& d);
    void relocate(const Database::TownMap& roads);
};

class Pig : public Supernumerary {
public:
    Pig() { kind = kPig; }
    // At piece b of segment s in fill round c.
    void place(const Database::TownMap& roads, std::uint16_t s, std::uint16_t b, std::uint32_t c);
    void waypoint(StreetContext& context);

    std::uint8_t resting = 0;

private:
    bool continueAt(const Database::TownMap& roads, std::uint16_t junction);
};

class RatCatcher : public Supernumerary {
public:
    RatCatcher() { kind = kRatCatcher; }
    void place(const Database::Building& house, std::uint32_t random);
    // The street step at a waypoint; true when he is done.
    bool waypoint(StreetContext& context);

    // The trail-choosing priority of a segment type.
    static std::int32_t priority(std::uint32_t type);

private:
    bool chooseExit(StreetContext& context, std::uint16_t junction);
};

} // namespace Client
