#pragma once
#include <functional>

namespace Database {
class Building;
class Convoy;
class Data;
class Hideout;
class Office;
class ShipYard;
class Town;
class Trader;
class Trek;
class World;
} // namespace Database

namespace Shared {

// The fixed order in which a world's records are met when a new world is numbered; server and
// clients keep to it exactly. The world, its location data parts, then per town of the town list
// the location walk and the town's own parts, then the traders, sea battles, sovereigns, ports,
// flotsam, storms, missions (finished before running), hideouts, pirates by kind, the world
// events and last the stored events of the location data parts. A record reached twice is visited twice; its first visit decides its id. A building
// missing from its town's building chain is linked into it on the way.
class WorldWalk {
public:
    using Visitor = std::function<void(Database::Data&)>;

    static void visit(Database::World& world, const Visitor& visitor);

private:
    explicit WorldWalk(const Visitor& visitor) : m_visitor(visitor) {}

    // Visits a record that is there.
    void record(Database::Data* data) const;
    template <class List>
    void each(const List& list) const;

    void town(Database::Town& town) const;
    // The location, then through its data part its captains, laid-up ships and treks.
    void location(Database::Hideout& location) const;
    void shipYard(Database::ShipYard* yard) const;
    void building(Database::Building* building) const;
    void trader(Database::Trader& trader) const;
    void convoy(Database::Convoy* convoy) const;
    void office(Database::Office* office) const;
    void trek(Database::Trek* trek) const;

    const Visitor& m_visitor;
};

} // namespace Shared
