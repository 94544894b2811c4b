#pragma once
#include <functional>

namespace Database {
class Data;
class Hideout;
class World;
} // namespace Database

namespace Shared {

// The fixed order in which a world's records are met when a new world is numbered; server and
// clients keep to it exactly. The world, then per town of the town list the location walk (the
// town, then through its data part its captains, laid-up ships, buildings and land treks) and
// the town's own parts, then the traders, sea battles, sovereigns, ports, flotsam, storms,
// missions (finished before running), hideouts, pirates by kind and the world events.
// A record reached twice is visited twice; its first visit decides its id.
class WorldWalk {
public:
    using Visitor = std::function<void(Database::Data&)>;

    static void visit(Database::World& world, const Visitor& visitor);

private:
    static void location(Database::Hideout& location, const Visitor& visitor);
};

} // namespace Shared
