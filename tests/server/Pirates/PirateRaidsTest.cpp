// The raids of computer-controlled convoys: the travel estimate, the sea-point test and the choice
// of a sea point, the prey search of each kind of raider, and the raid's steps: the checks that
// come first, planning, travelling and plundering, watching and the attack on a port, roaming,
// chasing, turning away, and the way home with what becomes of the convoy there. Every step that
// changes the world leaves the client with the server's world.
#include "database/Battles/SeaBattle.h"
#include "database/DatabaseTypes.h"
#include "database/Events/EventHideoutRaid.h"
#include "database/Fleet/Captain.h"
#include "database/Fleet/Convoy.h"
#include "database/Fleet/Ship.h"
#include "database/SeaMap/HideoutData.h"
#include "database/SeaMap/Mover.h"
#include "database/SeaMap/PirateInfo.h"
#include "database/SeaMap/Route.h"
#include "database/Towns/Town.h"
#include "database/Trade/GoodsContainer.h"
#include "database/Traders/ReputationEntry.h"
#include "database/Traders/Trader.h"
#include "database/World/World.h"
#include "server/Engine/ServerActionDbUpdate.h"
#include "server/Engine/ServerData.h"
#include "server/Engine/Simulation.h"
#include "server/Fleet/ConvoySendActions.h"
#include "server/Pirates/PirateRaids.h"
#include "server/Pirates/PirateRules.h"
#include "server/World/EventRules.h"
#include "shared/DbAction/Convoy/ConvoyChanges.h"
#include "shared/DbAction/Sv2ClActionType.h"
#include "shared/DbAction/Town/DbActionTownCreateTown.h"
#include "shared/Map/NavMapCreator.h"
#include "support/RecordedReports.h"
#include "support/RuleWorld.h"
#include "support/SeaMapWorld.h"
#include "support/Singletons.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using Database::Convoy;
using Database::EventHideoutRaid;
using Database::SeaMapCell;
using Database::Town;
using Database::Trader;
using Server::DbAccess::RaidPrey;
using TestSupport::RuleWorld;
using Type = Shared::Sv2ClActionType;

// makeWorld gives this speed to every ship it builds and the travel test sets it on its lone
// convoy, so the waiting times expected below can be worked out by hand from a distance in cells.
constexpr float kSpeed = 4.0f;
// The bundled rules' "SpeedFactor": a convoy of speed 4 covers 0.4 cells a step.
constexpr float kSpeedFactor = 0.1f;
// Serves as both the maximum and the current hit points of an added ship, so the convoys start
// undamaged and the differences in strength between them come from their guns.
constexpr std::uint32_t kHull = 400000;
// The cargo limits are tested against this hold. A one-ship convoy with 80 units is 80 percent
// full and one with 51 is just over half full, which is where the planning cases change their
// outcome.
constexpr std::uint16_t kShipHold = 100;
constexpr std::uint32_t kGood = 2;

// The convoy's activity under a raid.
constexpr std::uint32_t kReleased = 7;
// The mode in which a raid's states are run. stepIn puts the convoy into it first, because the
// checks at the start of a step treat the other modes differently.
constexpr std::uint32_t kActing = 8;
constexpr std::uint32_t kWaiting = 9;
constexpr std::uint32_t kInBattle = 10;

// The raid's states.
constexpr std::uint32_t kPlan = 0;
constexpr std::uint32_t kTravel = 1;
constexpr std::uint32_t kWatch = 2;
constexpr std::uint32_t kRoam = 3;
constexpr std::uint32_t kChase = 4;
constexpr std::uint32_t kTurnAway = 5;
constexpr std::uint32_t kGoHome = 6;
constexpr std::uint32_t kArrive = 7;
// The state of a kind 3 raider that has reached its home port. It waits there for 512 steps and
// then sets out again for the raid's cell.
constexpr std::uint32_t kLaidUp = 8;
constexpr std::uint32_t kPortAttack = 9;

// A bit of the town's status word. A pirate's arrival sets it, and a watching raider clears it on
// its target when it goes home unfit or attacks the port.
constexpr std::uint32_t kPlundered = 0x20000;
// The raid keeps its cell as signed 16-bit values, so a test that wants the raid to have no cell
// has to cast this constant before storing it.
constexpr std::uint16_t kNoCell = SeaMapCell::kNone;

// The rule world's towns stand at their harbours of the data set.
constexpr SeaMapCell kTown0{86, 150};
constexpr SeaMapCell kTown1{125, 255};
constexpr SeaMapCell kTown2{118, 340};

// An open sea of 1024 by 512 cells with the sea points a test gives it.
class OpenSea {
public:
    // The whole map is drawn as open water, so no coast bends a route. The sea points are not part
    // of the drawing and are set later through nav().
    OpenSea() { TestSupport::SeaMapWorld::draw(*m_nav, TestSupport::SeaMapWorld::openSea(1024, 512)); }
    Shared::NavMapCreator& nav() { return *m_nav; }

private:
    // The world works on this very map and not on a copy, which is why a test can exchange the sea
    // points between two steps of a running world.
    Core::RefPtr<Shared::NavMapCreator> m_nav = Core::makeRef<Shared::NavMapCreator>();
};

// ---- Pure rules ----

TEST(PirateRaidsTravelTest, TheEstimateIsNineTenthsOfTheWayAtTheConvoysSpeedAndAtLeastOneStep)
{
    // The database types are registered in the fresh library before the first record is made,
    // since this test runs without a world that would set them up.
    TestSupport::FreshSingletons singletons;
    Database::registerDatabaseTypes(singletons.library());
    // The expected steps are nine tenths of distance / (speed * factor), rounded down. For 10
    // cells that is 10 / 0.4 = 25 steps, of which nine tenths are 22.5, giving 22.
    struct Case {
        const char* what;
        SeaMapCell target;
        float speedFactor;
        std::uint32_t steps;
    };
    // The answer for a map on which the convoy makes no headway: the largest signed 32-bit number,
    // 2147483647, held in an unsigned one.
    const std::uint32_t never = std::numeric_limits<std::int32_t>::max();
    // The diagonal target is 30 cells across and 40 down, so 50 cells away: 50 / 0.4 = 125 steps,
    // nine tenths of which are 112.5, cut to 112. A target on the convoy's own cell would give 0
    // and is raised to 1.
    const Case cases[] = {
        {"where it stands", {100, 100}, kSpeedFactor, 1},
        {"a cell away: 2.25 steps", {101, 100}, kSpeedFactor, 2},
        {"10 cells: 22.5 steps", {110, 100}, kSpeedFactor, 22},
        {"50 cells on the diagonal: 112.5 steps", {130, 140}, kSpeedFactor, 112},
        {"a map without speed", {110, 100}, 0.0f, never},
        {"a map whose speed runs backwards", {110, 100}, -0.1f, never},
    };
    auto convoy = Core::makeRef<Convoy>();
    convoy->mover().setSpeed(kSpeed);
    convoy->mover().setPosition(100, 100, {100, 100});
    // Collects the reports made while the cases run, so that the loop's complaints can be counted
    // afterwards.
    const TestSupport::RecordedReports reports;
    for (const Case& c : cases) {
        EXPECT_EQ(Server::DbAccess::raidTravelSteps(c.target, *convoy, c.speedFactor), c.steps) << c.what;
    }
    // The cases with a factor of 0 and of -0.1 make one report each. The case of zero distance
    // makes none, as its speed is valid.
    EXPECT_EQ(TestSupport::RecordedReports::lines().size(), 2u) << "the rules without speed are reported";
    // The target is about 985 cells off, which at this speed takes far less than a step. The
    // quotient is cut to 0 and the lower limit of one step applies again.
    convoy->mover().setSpeed(1.0e9f);
    EXPECT_EQ(Server::DbAccess::raidTravelSteps({1000, 500}, *convoy, kSpeedFactor), 1u) << "a fast convoy";
}

TEST(PirateRaidsSeaPointTest, ARaidNeedsASeaPointWithoutATownAndPointOrForARiverHarbourItCannotReach)
{
    TestSupport::FreshSingletons singletons;
    Database::registerDatabaseTypes(singletons.library());
    constexpr std::uint32_t kRiver = Database::Town::kRiverTown;
    constexpr std::uint32_t kNoHarbour = Database::Town::kNoHarbour;
    // A hideout is tried as well as a town because the raid's third record can hold either, and
    // the rule accepts a target only if it is a town.
    enum class Target { None, Hideout, Town };
    struct Case {
        const char* what;
        bool convoy;
        Target target;
        // Flags given to the target town. They matter only when the target is a town; the cases
        // without one pass 0.
        std::uint32_t townFlags;
        std::int16_t seaPoint;
        bool barred;
        bool needed;
    };
    // The first four cases each lack one thing a raid must have. The others have a convoy, a town
    // and a sea point, and vary the river flags: a new point is needed only when the convoy is
    // barred, the town lies on a river and it has a harbour.
    const Case cases[] = {
        {"no convoy", false, Target::Town, 0, 3, false, true},
        {"no target", true, Target::None, 0, 3, false, true},
        {"a hideout as target", true, Target::Hideout, 0, 3, false, true},
        {"no sea point yet", true, Target::Town, 0, -1, false, true},
        {"a town with a sea point", true, Target::Town, 0, 3, false, false},
        {"a town, the convoy barred from rivers", true, Target::Town, 0, 3, true, false},
        {"a river harbour, the convoy barred", true, Target::Town, kRiver, 3, true, true},
        {"a river harbour, the convoy free", true, Target::Town, kRiver, 3, false, false},
        {"a river town without harbour, the convoy barred", true, Target::Town, kRiver | kNoHarbour, 3, true, false},
    };
    for (const Case& c : cases) {
        auto raid = Core::makeRef<EventHideoutRaid>();
        if (c.convoy) {
            raid->convoy = Core::makeRef<Convoy>();
            // The flag is set on the convoy itself. There are no ships here to derive it from, and
            // the rule under test reads the convoy.
            raid->convoy->setFlags(Convoy::kShipLacksFlagBit, c.barred);
        }
        if (c.target == Target::Town) {
            auto town = Core::makeRef<Town>();
            town->setStickyFlags(c.townFlags);
            // The local reference to the town ends with this block, so from here on the raid's own
            // reference keeps the town alive for the check below.
            raid->thirdRecord = town.get();
        } else if (c.target == Target::Hideout) {
            raid->thirdRecord = Core::makeRef<Database::Hideout>().get();
        }
        // The sea point is held as an index into the map's list of points. A negative value means
        // none, so index 0 is a valid choice.
        raid->lastValue = c.seaPoint;
        EXPECT_EQ(Server::DbAccess::needsNewSeaPoint(*raid), c.needed) << c.what;
        // The raid lets go of the convoy and the target it was given before the next case builds
        // its own records.
        raid->releaseHeldRecords();
    }
}

// ---- On the rule world ----

// The traders of the plan: the rule world's four, then a raider of kind 3, a roaming pirate
// (kind 4) and a second player, of rank 4.
constexpr std::size_t kTownTrader = 0;
// These numbers serve both as the owner index in the world's plan and as the index into the convoy
// counts of makeWorld, so their order must follow the order in which the traders are planned.
constexpr std::size_t kMerchant = 1;
constexpr std::size_t kPirate = 2;
constexpr std::size_t kPlayer = 3;
constexpr std::size_t kRaider3 = 4;
constexpr std::size_t kRoamer = 5;
constexpr std::size_t kSeasonedPlayer = 6;
// traderOf recognises the second player by this rank, so it must differ from the rank of the first
// player.
constexpr std::uint8_t kSeasonedRank = 4;

// A convoy the test adds: at sea at the cell (or lying in a town), of armed ships of the given
// guns each, with cargo of one good in holds of 100 each, and its flags.
struct ConvoySetup {
    // Most added convoys are pirates, hence the default. An entry that leaves the owner out joins
    // the pirate trader's convoys.
    std::size_t owner = kPirate;
    SeaMapCell cell{};
    // When set, the convoy lies in this town's port, and the entries that do so leave the cell
    // out.
    std::optional<std::size_t> town{};
    // Strength grows with the guns: the default of 5 on one ship is the strength of 10 the prey
    // cases reckon with. Zero guns leave the ship's armed flag unset.
    std::uint8_t guns = 5;
    std::uint32_t ships = 1;
    // Units of the one good, counted for the whole convoy and not per ship. The default of 0 makes
    // a convoy that is of no interest to a kind 3 raider.
    std::uint32_t cargo = 0;
    bool raider = false; // under a raid's order
    bool barred = false; // a ship that cannot sail rivers
    bool piracy = false;
    bool captain = false;
    std::optional<std::uint32_t> attackedAgo{}; // steps since it was last attacked
    // Handed over for both values that setValuesOP takes. With 1 here a computer trader's raid
    // finds no quarry and turns for home when it plans.
    std::uint16_t victories = 0;
};

// Finds in the running world the trader that an owner index of the plan stands for. The first four
// have a role to look up, the raider and the roaming pirate are first in the lists of their kinds,
// and the second player is searched for.
Trader& traderOf(Database::World& w, std::size_t owner)
{
    switch (owner) {
    case kTownTrader:
        return RuleWorld::trader(w, RuleWorld::Role::TownTrader);
    case kMerchant:
        return RuleWorld::trader(w, RuleWorld::Role::Merchant);
    case kPirate:
        return RuleWorld::trader(w, RuleWorld::Role::Pirate);
    case kPlayer:
        return RuleWorld::trader(w, RuleWorld::Role::Player);
    case kRaider3:
        return *w.pirates().traders[1].at(0);
    case kRoamer:
        // The list of roaming pirates becomes empty once such a raider has been dissolved at home,
        // and at() then throws instead of returning a stray reference.
        return *w.pirates().traders[2].at(0);
    default:
        // Two human players exist in this world, so the kind alone would not tell them apart. The
        // rank settles it.
        for (const auto& trader : w.traders()) {
            if (trader->kind == Trader::kHumanPlayer && trader->rank() == kSeasonedRank) {
                return *trader;
            }
        }
    }
    throw std::logic_error("no such trader");
}

// A raid is an event kept in its home town, so the events of all towns are searched for the one
// that holds this convoy. It throws once the raid has ended and left its town, so a reference is
// fetched again for each run.
EventHideoutRaid& raidOf(Database::World& w, const Convoy& convoy)
{
    for (const auto& town : w.towns()) {
        for (const auto& event : town->dataPart->events) {
            // An entry of the event list may be empty, and events of other kinds share the list.
            // Both are ruled out before the cast to a raid.
            if (event && event->kind() == EventHideoutRaid::kKind &&
                static_cast<EventHideoutRaid&>(*event).convoy.get() == &convoy) {
                return static_cast<EventHideoutRaid&>(*event);
            }
        }
    }
    throw std::logic_error("the convoy has no raid");
}

std::uint32_t now(Server::ServerData& server) { return server.simulation().currentStep(); }

// Tells where a convoy is heading: the last point of its route, or its own cell when it has none.
// An order that never took effect therefore shows up as the starting cell in a failed check.
SeaMapCell routeEnd(const Convoy& convoy)
{
    const Database::Route* route = convoy.mover().route();
    return route != nullptr && !route->points().empty() ? route->points().back() : convoy.mover().cell();
}

// The last output the generator gave on its way from one state to the other (within 64 draws).
std::optional<std::uint32_t> lastDraw(const Core::MT19937& before, const Core::MT19937& after)
{
    // Two generators are taken to be in the same state when their next four outputs agree. The
    // generator comes in by value, so looking ahead does not move the caller's.
    const auto nextOf = [](Core::MT19937 generator) {
        std::vector<std::uint32_t> next;
        for (int i = 0; i < 4; ++i) {
            next.push_back(generator.nextUInt32());
        }
        return next;
    };
    const std::vector<std::uint32_t> target = nextOf(after);
    // The walk runs forward from the earlier state, remembering the latest output. If three
    // numbers were drawn, the states match on the fourth comparison and the third output is
    // returned.
    Core::MT19937 walk = before;
    std::optional<std::uint32_t> last;
    // The comparison comes before the draw, so a generator that has not moved matches at once and
    // gives no value. Running out of the 64 draws gives no value either, and callers must check
    // for that.
    for (int draws = 0; draws <= 64; ++draws) {
        if (nextOf(walk) == target) {
            return last;
        }
        last = walk.nextUInt32();
    }
    return std::nullopt;
}

// Expected waiting times are built on the estimate, which has its own test with fixed numbers
// above. Here only the use the raid makes of it is checked.
std::uint32_t travel(const Convoy& convoy, SeaMapCell to)
{
    return Server::DbAccess::raidTravelSteps(to, convoy, kSpeedFactor);
}

class PirateRaidsTest : public ::testing::Test {
protected:
    // The sea points of the world, set before it is made.
    void seaPoints(std::vector<Shared::MapPoint> points)
    {
        // A raid refers to a sea point by its place in this list, so the order given here decides
        // the indices the tests expect.
        m_sea.nav().lanePoints = std::move(points);
        // The marks belong to the list as it stands and must be worked out again whenever the
        // points are replaced.
        m_sea.nav().markBlockedLanePoints();
    }

    // Builds a world with the given convoys behind the four the rule world already has. Entry n of
    // the setups is convoy 4 + n of the plan, and the callback runs last, so it can reach the
    // added convoys by that number, for example entry 8 as convoyAt(12).
    void makeWorld(std::vector<ConvoySetup> setups, std::function<void(TestSupport::TestWorld&)> more = {})
    {
        // Each owner's convoys: the rule world's own come first.
        std::vector<std::size_t> counts = {0, 1, 1, 2, 0, 0, 0};
        for (const ConvoySetup& entry : setups) {
            // Notes where the convoy will stand in its owner's list. The pirate starts with one
            // convoy of its own, so the first pirate entry becomes index 1 and the next index 2;
            // the merchant counts separately.
            m_places.push_back({entry.owner, counts.at(entry.owner)++});
        }
        m_world = std::make_unique<RuleWorld>(
            [setups, more](TestSupport::TestWorld& plan) {
                // The order of these three makes them owners 4, 5 and 6 of the plan, as the
                // constants above expect.
                plan.trader({.kind = 3}).trader({.kind = 4}).trader(
                    {.home = 0, .player = true, .money = 1000, .rank = kSeasonedRank});
                const std::uint32_t step = plan.world().worldTime();
                // The rule world's own convoys are 1 of the merchant, 1 of the pirate and 2 of the
                // player, so the first added one has index 4. This must agree with the counts
                // above.
                std::size_t index = 4;
                for (const ConvoySetup& s : setups) {
                    plan.convoy({.owner = s.owner,
                                 .town = s.town,
                                 .cell = s.cell,
                                 .cargo = true,
                                 .ships = s.ships,
                                 .captain = s.captain});
                    Convoy& convoy = plan.convoyAt(index++);
                    for (const auto& ship : convoy.ships()) {
                        ship->setSpeed(kSpeed);
                        ship->setMaximumHitPoints(kHull);
                        ship->setHitPoints(kHull);
                        ship->setValueByte(s.guns);
                        ship->setFlag(s.guns > 0);
                        // A barred convoy is made through its ships: without this bit a ship
                        // cannot sail rivers. The convoy's own flag follows when it is
                        // recalculated.
                        ship->setFlagByte(s.barred ? 0 : Database::Ship::kFlagByteBit);
                        ship->setCapacity(kShipHold);
                    }
                    // The convoy's totals are derived from its ships, so this has to follow the
                    // loop that arms and loads them with hit points, speed and capacity.
                    convoy.recalculate();
                    convoy.updateCondition();
                    convoy.cargo()->setGoods(kGood, s.cargo, 10.0f);
                    convoy.setFlags(Convoy::kStateFlag, s.piracy);
                    if (s.raider) {
                        // The raider's order is what the start of a raid step looks for. A convoy
                        // that has a raid but not this order is one that has been let go.
                        convoy.setState(Shared::kOrderRaider);
                    }
                    if (s.attackedAgo) {
                        // Stored as an absolute step and not as an age: with 255 given, the convoy
                        // counts as attacked 255 steps before the time at which the world was
                        // made.
                        convoy.setValueK(step - *s.attackedAgo);
                    }
                    convoy.setValuesOP(s.victories, s.victories);
                }
                if (more) {
                    more(plan);
                }
            },
            RuleWorld::kNoRunAhead, TestSupport::HarnessMaps{.navMap = &m_sea.nav()});
        // Held here, so that a test still finds a convoy once others have left their owners' lists.
        m_world->run([this](Server::ServerData&, Database::World& w) {
            // Done before any rule has run, while the owners' lists still have the order in which
            // the convoys were planned. Later the indices would shift as convoys are destroyed.
            for (const auto& [owner, index] : m_places) {
                m_pinned.emplace_back(traderOf(w, owner).convoys.at(index));
            }
        });
    }

    // Looks a convoy up by its place in the setups, whoever owns it. The held reference stays
    // usable after the convoy has been destroyed in the world, which the tests of ended raids
    // need.
    Convoy& convoy(Database::World&, std::size_t entry) { return *m_pinned.at(entry); }

    // The raids begin: each convoy's from its home town against its target town (none: no target).
    struct Start {
        std::size_t entry;
        // The town that keeps the raid event and to which the raider returns. In most tests it is
        // another town than the target.
        std::size_t home;
        std::optional<std::size_t> target{};
    };
    // Starts the raids through the server's own action and then discards what the client read
    // meanwhile, so a test's list of actions begins with its first step. The assertion only leaves
    // this helper; the test itself would go on after a failure.
    void startRaids(const std::vector<Start>& starts)
    {
        run([&](Server::ServerData& server, Database::World& w) {
            for (const Start& s : starts) {
                Town* target = s.target ? &RuleWorld::town(w, *s.target) : nullptr;
                Server::queueAction(server, new Server::ServerActionConvoyPirateAi(server, &convoy(w, s.entry),
                                                                                   &RuleWorld::town(w, s.home), target));
            }
        });
        ASSERT_TRUE(m_world->clientAgrees());
        actionsRead();
    }

    // The convoy's raid event runs a step in the state, its convoy acting under the raid.
    EventHideoutRaid& stepIn(Server::ServerData& server, Database::World& w, std::size_t entry, std::uint32_t state)
    {
        Convoy& raider = convoy(w, entry);
        EventHideoutRaid& raid = raidOf(w, raider);
        // The mode is changed only when needed, so running several steps of one raid in a row does
        // not touch the convoy again.
        if (raider.mode() != kActing) {
            raider.setMode(kActing);
        }
        // The state is forced, so a test can begin in the middle of a raid. The other fields of
        // the raid stay as they are and have to be set by the test where the state relies on them.
        raid.raidState = state;
        // The raid's second record is its home, the town whose event list holds it. Running the
        // stored event, and not the bare step, also covers the removal of a raid that ends.
        Server::runStoredEvent<Database::Hideout, EventHideoutRaid>(
            server, *dynamic_cast<Database::Hideout*>(raid.secondRecord.get()), raid);
        return raid;
    }

    // The order is only queued here. The tests therefore sail in one run and look at the course or
    // search for prey in a later one, after the client has caught up.
    void sail(Server::ServerData& server, Convoy& convoy, SeaMapCell cell, Town* town = nullptr)
    {
        Server::queueAction(server, new Server::ServerActionConvoyMove(server, &convoy, town, cell));
    }

    void run(const RuleWorld::Rule& rule) { m_world->run(rule); }

    // Returns what the client has read since the last call and moves the mark on, so an action is
    // reported once. Calling it without using the result clears the slate before a step.
    std::vector<Type> actionsRead()
    {
        std::vector<Type> types;
        const auto& read = m_world->harness().client().actionsRead();
        for (std::size_t i = m_seen; i < read.size(); ++i) {
            types.push_back(static_cast<Type>(read[i].type));
        }
        m_seen = read.size();
        return types;
    }
    // The client agrees with the server; the actions it read meanwhile, but for the
    // synchronisation of changed records.
    std::vector<Type> agreedActions()
    {
        // The comparison comes first because the actions are looked at only after it. It is an
        // expectation and not an assertion since a function that returns a value cannot use the
        // latter.
        EXPECT_TRUE(m_world->clientAgrees());
        std::vector<Type> types = actionsRead();
        // Synchronisations of changed records are dropped, so the lists in the tests name just the
        // actions of the raid itself.
        std::erase_if(types, [](Type type) { return type == Type::Sync; });
        return types;
    }

    // Declared before the world, so it is destroyed after it: the world holds a plain pointer to
    // this map.
    OpenSea m_sea;
    std::unique_ptr<RuleWorld> m_world;
    std::vector<std::pair<std::size_t, std::size_t>> m_places;
    std::vector<Core::RefPtr<Convoy>> m_pinned; // let go before the world
    std::size_t m_seen = 0;
};

// ---- A raid run by the event queue ----

TEST_F(PirateRaidsTest, APirateRaidSetsOutForASeaPointNearItsTargetAndPlundersItWhileTheWorldRuns)
{
    // The first point lies about 11 cells from the raider and 29 from town 0, close enough to both
    // to be taken without a draw. The second is far from everything, so the index expected below
    // is 0.
    seaPoints({{100, 175}, {600, 300}});
    makeWorld({{.cell = {110, 170}, .raider = true}});
    startRaids({{0, 1, 0}});
    // With no reason left to pause, the world's time runs and the event queue calls the raid by
    // itself. No state is forced in this test.
    m_world->harness().onServer([](Server::ServerData& server) { server.setPauseReasons(0); });
    bool plundered = false;
    // Stops at the first pass after which the town bears the mark. The limit keeps a raid that
    // never arrives from hanging the test; the check below then fails.
    for (int pass = 0; pass < 200 && !plundered; ++pass) {
        m_world->harness().runPasses(1);
        plundered = m_world->look([](Server::ServerData&, Database::World& w) {
            return (RuleWorld::town(w, 0).status.flagWord & kPlundered) != 0;
        });
    }
    m_world->harness().onServer([](Server::ServerData& server) {
        // Time is stopped again before the raid is examined, so its state and due time cannot move
        // on between the look and the checks.
        server.setPauseReasons(server.pauseReasons() | Server::ServerData::kSystemPause);
    });
    EXPECT_TRUE(plundered) << "the pirates reached town 0's waters";
    run([&](Server::ServerData& server, Database::World& w) {
        const Convoy& pirate = convoy(w, 0);
        const EventHideoutRaid& raid = raidOf(w, pirate);
        EXPECT_EQ(pirate.mover().cell(), (SeaMapCell{100, 175})) << "at the sea point";
        EXPECT_NE(pirate.flagWord() & Convoy::kStateFlag, 0);
        EXPECT_EQ(pirate.mode(), kActing);
        EXPECT_EQ(raid.raidState, kWatch);
        EXPECT_EQ(raid.lastValue, 0);
        // The plunder mark is spent: a pirate's raid starts with 1 here and the arrival sets it to
        // 0.
        EXPECT_EQ(raid.byteA, 0);
        // The raid is to run again later. A due time of 0 would mean that it had ended.
        EXPECT_GT(raid.dueTime(), now(server));
    });
    EXPECT_TRUE(m_world->clientAgrees());
}

// ---- The choice of a sea point ----

TEST_F(PirateRaidsTest, TheNearestOpenSeaPointCloseByWinsElseOneIsDrawnFromTheNearestSetThatHasOne)
{
    // The raider stands 17 cells off town 0, which has no harbour; town 1 is the nearest harbour.
    constexpr SeaMapCell kRaider{100, 160};
    // The area spans x from 104 to 108 and y from 164 to 168 and so contains the sea point (106,
    // 166). This is what lets the barred raider pass over that point while the free one takes it.
    m_sea.nav().redirectAreas.push_back({104, 108, 164, 168, 104, 108, 164, 168, 90, 90});
    makeWorld({{.cell = kRaider, .raider = true},
               {.cell = kRaider, .raider = true, .barred = true},
               {.cell = {600, 400}, .raider = true},
               {.cell = {650, 400}, .raider = true}},
              [](TestSupport::TestWorld& plan) {
                  // Without a harbour town 0 cannot become the target, though it is the town
                  // nearest the raider. Sea points near it still count as near a town.
                  plan.townAt(0).addFlags(Database::Town::kNoHarbour);
              });
    startRaids({{0, 1}, {1, 1}, {2, 1}, {3, 1}});

    using Points = std::vector<Shared::MapPoint>;
    // A block of 16 by 16 points from (400, 300) to (415, 315), far from the raider and from all
    // three towns. They are open but never near, so they fill up the list without being preferred.
    Points far;
    for (std::uint16_t i = 0; i < 256; ++i) {
        far.push_back({static_cast<std::uint16_t>(400 + i % 16), static_cast<std::uint16_t>(300 + i / 16)});
    }
    Points lateOpen = far;
    // Puts a point close to both the raider and town 0 at index 250, the 251st place. It would win
    // outright further up the list, but here the choice is drawn from all 251.
    lateOpen.resize(250);
    lateOpen.push_back({94, 154});
    // The close point now has index 256. Only the indices 0 to 254 take part in the draw, so it
    // cannot be chosen at all.
    Points pastTheLast = far;
    pastTheLast.push_back({94, 154});

    struct Case {
        const char* what;
        Points points;
        std::vector<std::int16_t> heldByOthers; // the sea points of the two other raids
        bool barred;
        // The sea point chosen, or without one the set of those one is drawn from.
        std::optional<std::int16_t> nearest;
        std::vector<std::int16_t> drawnFrom;
    };
    // The cases go down the order of preference: the nearest close point, then a draw among those
    // near the raider, near a town, held by no other raid, and at last among all. On the tie both
    // points are 6 cells off in x and in y, 72 squared, and the later one wins.
    const Case cases[] = {
        // (94, 154) and (106, 166) lie sqrt 72 cells off, within 30 cells of town 0; (100, 185) 25.
        {"the nearest, the higher index on a tie", {{94, 154}, {106, 166}, {100, 185}}, {}, false, 1, {}},
        {"one another raid holds is passed over", {{94, 154}, {106, 166}, {100, 185}}, {1}, false, 0, {}},
        {"one in a river is passed over by a barred raider", {{94, 154}, {106, 166}}, {}, true, 0, {}},
        // Between 25 and 50 cells off and near a town: near; 55 cells off near town 1: open only.
        {"drawn from those near the raider", {{60, 150}, {70, 130}, {125, 230}, {500, 300}}, {}, false, {}, {0, 1}},
        {"drawn from those near a town", {{125, 230}, {118, 320}, {500, 300}}, {}, false, {}, {0, 1}},
        {"drawn from those no raid holds", {{500, 300}, {600, 300}, {700, 300}}, {1}, false, {}, {0, 2}},
        {"drawn from all when every one is held", {{500, 300}, {600, 300}}, {0, 1}, false, {}, {0, 1}},
        {"from the 251st on none is near a town", lateOpen, {}, false, {}, {}},
        {"past the 255th none counts", pastTheLast, {}, false, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        run([&](Server::ServerData& server, Database::World& w) {
            // The world uses this same map, so each case can bring its own points without a new
            // world. The blocked marks are worked out again for them right after.
            m_sea.nav().lanePoints = c.points;
            m_sea.nav().markBlockedLanePoints();
            // Both raiders under test give up the point of the previous case. Otherwise the one
            // not being tested would hold a point that the case means to be free.
            raidOf(w, convoy(w, 0)).lastValue = EventHideoutRaid::kNoValue;
            raidOf(w, convoy(w, 1)).lastValue = EventHideoutRaid::kNoValue;
            for (std::size_t other = 0; other < 2; ++other) {
                raidOf(w, convoy(w, 2 + other)).lastValue =
                    other < c.heldByOthers.size() ? c.heldByOthers[other] : EventHideoutRaid::kNoValue;
            }
            EventHideoutRaid& raid = raidOf(w, convoy(w, c.barred ? 1 : 0));
            // Copied before the choice, so the test can repeat the draw the rule is expected to
            // make and see whether the rule drew more or less than that.
            Core::MT19937 copy = server.random();
            Server::DbAccess::chooseRaidSeaPoint(server, raid);

            std::int16_t expected = 0;
            if (c.nearest) {
                expected = *c.nearest;
                // If the rule took nothing from the generator, both give the same next number.
                // Comparing one output shows it without looking into the generator.
                EXPECT_EQ(server.random().nextUInt32(), copy.nextUInt32()) << "nothing drawn";
            } else {
                const std::uint32_t r = copy.nextUInt32();
                std::vector<std::int16_t> from = c.drawnFrom;
                // An empty set stands for a draw from the whole list, up to its first 255 points:
                // 251 points give the indices 0 to 250, and 257 points give 0 to 254.
                if (from.empty()) {
                    // Every sea point, or the first 255.
                    for (std::int16_t i = 0; i < static_cast<std::int16_t>(std::min<std::size_t>(c.points.size(), 255));
                         ++i) {
                        from.push_back(i);
                    }
                }
                // The number drawn is reduced by the size of the set. With the set {0, 2} an even
                // number gives sea point 0 and an odd one gives 2.
                expected = from[r % from.size()];
                EXPECT_EQ(server.random().nextUInt32(), copy.nextUInt32()) << "one draw";
            }
            EXPECT_EQ(raid.lastValue, expected);
            const Shared::MapPoint point = c.points.at(static_cast<std::size_t>(expected));
            // Besides the index the raid keeps the point's coordinates, which is where it sails
            // and what it measures its distance from later on.
            EXPECT_EQ(raid.valueA, point.x);
            EXPECT_EQ(raid.valueB, point.y);
            const Town* target = dynamic_cast<Town*>(raid.thirdRecord.get());
            ASSERT_NE(target, nullptr);
            // Worked out again by plain comparison among towns 1 and 2, since town 0 has no
            // harbour. For (118, 320) town 1 is 4274 off and town 2 only 400, both squared, so
            // town 2 becomes the target.
            Town* nearest = &RuleWorld::town(w, 1);
            for (std::size_t t : {1, 2}) {
                const SeaMapCell cell = RuleWorld::town(w, t).mapNode.cell();
                const auto d = [](SeaMapCell a, Shared::MapPoint b) {
                    return (a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y);
                };
                if (d(cell, point) < d(nearest->mapNode.cell(), point)) {
                    nearest = &RuleWorld::town(w, t);
                }
            }
            EXPECT_EQ(target, nearest) << "the nearest harbour becomes the target";
        });
    }

    run([&](Server::ServerData& server, Database::World& w) {
        // With the list empty there is nothing to choose or draw. The raid must lose its old index
        // and target instead of keeping those of the last case.
        m_sea.nav().lanePoints.clear();
        EventHideoutRaid& raid = raidOf(w, convoy(w, 0));
        Core::MT19937 copy = server.random();
        Server::DbAccess::chooseRaidSeaPoint(server, raid);
        EXPECT_EQ(server.random().nextUInt32(), copy.nextUInt32()) << "nothing drawn";
        EXPECT_EQ(raid.lastValue, EventHideoutRaid::kNoValue);
        EXPECT_EQ(raid.valueA, kTown1.x) << "without sea points the raid's cell is its home's";
        EXPECT_EQ(raid.valueB, kTown1.y);
        EXPECT_EQ(raid.thirdRecord.get(), nullptr);
    });
    EXPECT_TRUE(m_world->clientAgrees());
}

// ---- The prey search ----

TEST_F(PirateRaidsTest, APirateFallsUponARichWeakerMerchantHeadingItsWayAndFleesAMuchStrongerFollower)
{
    // One pirate (strength 10) per column, 40 cells apart, each with one convoy 4 cells east of it
    // (within its sight of 8 cells) that sails west past it, but where the case says otherwise.
    struct Case {
        const char* what;
        ConvoySetup other;
        // Sends the other convoy 30 cells east, away from the pirate, where the usual order takes
        // it 30 cells west and past the pirate.
        bool headsAway = false;
        // The other convoy pursues the pirate and gets no course of its own. This opens the
        // question of fleeing, and a follower is not attacked even if it is weak and rich.
        bool follows = false;
        RaidPrey expected;
    };
    // Each refusal sits right at its limit. A cargo of 200 is not enough, equal guns are too
    // strong, and 255 steps since the last attack are too few while 256 suffice. A follower with
    // 11 guns against 5 is more than twice as strong and one with 10 is not.
    const std::vector<Case> cases = {
        {"a merchant", {.owner = kMerchant, .guns = 2, .cargo = 250}, false, false, RaidPrey::Attack},
        {"a town trader", {.owner = kTownTrader, .guns = 2, .cargo = 250}, false, false, RaidPrey::Attack},
        {"a merchant sailing away", {.owner = kMerchant, .guns = 2, .cargo = 250}, true, false, RaidPrey::None},
        {"a merchant of 200 units", {.owner = kMerchant, .guns = 2, .cargo = 200}, false, false, RaidPrey::None},
        {"a merchant as strong", {.owner = kMerchant, .guns = 5, .cargo = 250}, false, false, RaidPrey::None},
        {"a merchant attacked 255 steps ago",
         {.owner = kMerchant, .guns = 2, .cargo = 250, .attackedAgo = 255}, false, false, RaidPrey::None},
        {"a merchant attacked 256 steps ago",
         {.owner = kMerchant, .guns = 2, .cargo = 250, .attackedAgo = 256}, false, false, RaidPrey::Attack},
        {"a player of rank 1", {.owner = kPlayer, .guns = 2, .cargo = 250}, false, false, RaidPrey::None},
        {"a player of rank 4", {.owner = kSeasonedPlayer, .guns = 2, .cargo = 250}, false, false, RaidPrey::Attack},
        {"another pirate's", {.owner = kRoamer, .guns = 2, .cargo = 250}, false, false, RaidPrey::None},
        {"a follower more than twice as strong", {.owner = kMerchant, .guns = 11}, false, true, RaidPrey::Flee},
        {"a follower twice as strong", {.owner = kMerchant, .guns = 10}, false, true, RaidPrey::None},
        {"a weak rich follower is not attacked", {.owner = kMerchant, .guns = 2, .cargo = 250}, false, true,
         RaidPrey::None},
    };
    std::vector<ConvoySetup> setups;
    for (std::size_t i = 0; i < cases.size(); ++i) {
        // Columns of 40 cells keep the pairs far out of each other's sight, so the 13 cases share
        // one world without disturbing one another.
        const auto x = static_cast<std::uint16_t>(200 + 40 * i);
        // The setups alternate: entry 2 * i is the pirate of case i and entry 2 * i + 1 the convoy
        // it meets. All the loops below rely on this.
        setups.push_back({.cell = {x, 450}, .cargo = 10, .raider = true});
        ConvoySetup other = cases[i].other;
        other.cell = {static_cast<std::uint16_t>(x + 4), 450};
        setups.push_back(other);
    }
    // A player's follower half again as strong is fled from when both convoys' ids have bit 3.
    setups.push_back({.cell = {800, 450}, .raider = true});
    // With 8 guns against 5 this follower is 1.6 times as strong: more than half again, but short
    // of the double that would make any pirate flee.
    setups.push_back({.owner = kSeasonedPlayer, .cell = {804, 450}, .guns = 8});
    makeWorld(setups);
    std::vector<Start> starts;
    // The loop runs one past the cases to take in the extra pair with the player's follower, which
    // has no entry in the table.
    for (std::size_t i = 0; i <= cases.size(); ++i) {
        starts.push_back({2 * i, 1, 1});
    }
    startRaids(starts);
    run([&](Server::ServerData& server, Database::World& w) {
        for (std::size_t i = 0; i <= cases.size(); ++i) {
            Convoy& other = convoy(w, 2 * i + 1);
            const bool follows = i == cases.size() || cases[i].follows;
            if (follows) {
                // The pursuit goes through the server's action, so the follower's own record names
                // the pirate before the search runs in the next run.
                Server::queueAction(server, new Server::ServerActionConvoyFollow(server, &other, &convoy(w, 2 * i)));
            } else {
                const std::uint16_t x = other.mover().cell().x;
                sail(server, other, {static_cast<std::uint16_t>(i < cases.size() && cases[i].headsAway ? x + 30 : x - 30),
                                     450});
            }
        }
    });
    ASSERT_TRUE(m_world->clientAgrees());

    run([&](Server::ServerData& server, Database::World& w) {
        for (std::size_t i = 0; i < cases.size(); ++i) {
            Convoy& pirate = convoy(w, 2 * i);
            EXPECT_EQ(Server::DbAccess::findRaidPrey(server, raidOf(w, pirate)), cases[i].expected) << cases[i].what;
            // The search also sets whom the raider follows, for an attack and for a flight alike:
            // chasing and turning away both start from this convoy. Without a find it stays empty.
            EXPECT_EQ(pirate.followTarget(), cases[i].expected == RaidPrey::None ? nullptr : &convoy(w, 2 * i + 1))
                << cases[i].what;
        }
        Convoy& pirate = convoy(w, 2 * cases.size());
        Convoy& player = convoy(w, 2 * cases.size() + 1);
        // The ids are given out by the world, so the outcome is worked out from them and not
        // fixed. Bit 3 is set in 12 and in 24, for example, and that pair would make the pirate
        // flee; 12 and 16 would not.
        const bool bits = (pirate.id() & 8) != 0 && (player.id() & 8) != 0;
        EXPECT_EQ(Server::DbAccess::findRaidPrey(server, raidOf(w, pirate)), bits ? RaidPrey::Flee : RaidPrey::None)
            << "ids " << pirate.id() << " and " << player.id();
    });
    EXPECT_TRUE(m_world->clientAgrees());
}

// The scan takes convoys in the order of the map's x and not by distance. The one at (394, 103) is
// about 6.7 cells off and is met first, so it wins over the one 2 cells off on the other side,
// which a search for the nearest would choose.
TEST_F(PirateRaidsTest, ThePreySearchRunsInTheMapsXOrderForwardFirstWithinTheSightRadius)
{
    // Forward along the map the columns fall. West of the pirate: a merchant in the right column
    // but 9 cells off, one sailing away, then prey 6 cells west; east of it, prey 2 cells off.
    makeWorld({{.cell = {400, 100}, .cargo = 10, .raider = true},
               {.owner = kMerchant, .cell = {399, 109}, .guns = 2, .cargo = 250},
               {.owner = kMerchant, .cell = {397, 100}, .guns = 2, .cargo = 250},
               {.owner = kMerchant, .cell = {394, 103}, .guns = 2, .cargo = 250},
               {.owner = kMerchant, .cell = {402, 100}, .guns = 2, .cargo = 250},
               // Beyond the sight along x: the scan west ends before it.
               {.owner = kMerchant, .cell = {391, 100}, .guns = 2, .cargo = 250},
               {.cell = {600, 100}, .cargo = 10, .raider = true},
               {.owner = kMerchant, .cell = {609, 100}, .guns = 2, .cargo = 250}});
    startRaids({{0, 1, 1}, {6, 1, 1}});
    run([&](Server::ServerData& server, Database::World& w) {
        // All but convoy 2 are sent towards their pirate's side, so the heading rules out only
        // that one. For the others it is the distance or the order of the scan that decides.
        sail(server, convoy(w, 1), {420, 109});
        sail(server, convoy(w, 2), {370, 100});
        sail(server, convoy(w, 3), {420, 103});
        sail(server, convoy(w, 4), {380, 100});
        sail(server, convoy(w, 5), {420, 100});
        sail(server, convoy(w, 7), {580, 100});
    });
    ASSERT_TRUE(m_world->clientAgrees());
    run([&](Server::ServerData& server, Database::World& w) {
        EXPECT_EQ(Server::DbAccess::findRaidPrey(server, raidOf(w, convoy(w, 0))), RaidPrey::Attack);
        EXPECT_EQ(convoy(w, 0).followTarget(), &convoy(w, 3)) << "the first prey forward, though one lies nearer back";
        EXPECT_EQ(Server::DbAccess::findRaidPrey(server, raidOf(w, convoy(w, 6))), RaidPrey::None)
            << "9 cells off is out of sight";
    });
    EXPECT_TRUE(m_world->clientAgrees());
}

// A kind 3 raider takes loaded, weaker convoys bound for its own target but spares players, while
// kind 4 takes players too. A computer trader goes for a player under piracy or for the prey its
// raid names, and does not weigh its strength: 9 guns do not deter one with 5.
TEST_F(PirateRaidsTest, OtherRaidersWantWeakerConvoysBoundForTheirTargetAndComputerHuntersPlayersUnderPiracy)
{
    // Raiders 40 cells apart on town 1's row; the other convoy 6 cells east of each, bound for
    // town 1 (west, past the raider) unless the case sends it elsewhere.
    struct Case {
        const char* what;
        std::size_t raider;
        ConvoySetup other;
        // Whether the other convoy sails for town 1, the raid's target. Kinds 3 and 4 compare the
        // two destinations.
        bool boundForTarget = true;
        // Names the other convoy as the raid's fourth record, the prey it was sent out for, which
        // is hunted without being under piracy.
        bool designated = false;
        // Whether the raid has a target at all. Without one no convoy can be bound for it, so kind
        // 4 finds nothing.
        bool target = true;
        RaidPrey expected;
    };
    const std::vector<Case> cases = {
        {"kind 3, a merchant", kRaider3, {.owner = kMerchant, .guns = 2, .cargo = 5}, true, false, true, RaidPrey::Attack},
        {"kind 3, a merchant bound elsewhere", kRaider3, {.owner = kMerchant, .guns = 2, .cargo = 5}, false, false, true,
         RaidPrey::None},
        {"kind 3, an empty merchant", kRaider3, {.owner = kMerchant, .guns = 2}, true, false, true, RaidPrey::None},
        {"kind 3, a stronger merchant", kRaider3, {.owner = kMerchant, .guns = 6, .cargo = 5}, true, false, true,
         RaidPrey::None},
        {"kind 3, a player", kRaider3, {.owner = kPlayer, .guns = 2, .cargo = 5}, true, false, true, RaidPrey::None},
        {"kind 4, a player", kRoamer, {.owner = kPlayer, .guns = 2, .cargo = 5}, true, false, true, RaidPrey::Attack},
        {"kind 4 without a target", kRoamer, {.owner = kMerchant, .guns = 2, .cargo = 5}, true, false, false,
         RaidPrey::None},
        {"a merchant, a player under piracy", kMerchant, {.owner = kPlayer, .guns = 9, .piracy = true}, false, false,
         true, RaidPrey::Attack},
        {"a merchant, a player", kMerchant, {.owner = kPlayer, .guns = 2, .cargo = 500}, false, false, true,
         RaidPrey::None},
        {"a town trader, its designated prey", kTownTrader, {.owner = kMerchant, .guns = 9}, false, true, true,
         RaidPrey::Attack},
    };
    std::vector<ConvoySetup> setups;
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const auto x = static_cast<std::uint16_t>(300 + 40 * i);
        setups.push_back({.owner = cases[i].raider, .cell = {x, kTown1.y}, .raider = true});
        ConvoySetup other = cases[i].other;
        // Six cells east on the same row: within sight, and on the way to town 1 the convoy has to
        // pass the raider.
        other.cell = {static_cast<std::uint16_t>(x + 6), kTown1.y};
        setups.push_back(other);
    }
    // A convoy of the player's own raid, for the search that a raider of no raiding kind gives up.
    setups.push_back({.owner = kPlayer, .cell = {800, 60}, .raider = true});
    makeWorld(setups);
    std::vector<Start> starts;
    for (std::size_t i = 0; i < cases.size(); ++i) {
        starts.push_back({2 * i, 0, cases[i].target ? std::optional<std::size_t>{1} : std::nullopt});
    }
    starts.push_back({2 * cases.size(), 0, 1});
    startRaids(starts);
    run([&](Server::ServerData& server, Database::World& w) {
        for (std::size_t i = 0; i < cases.size(); ++i) {
            Convoy& other = convoy(w, 2 * i + 1);
            if (cases[i].boundForTarget) {
                // The town is passed along with its cell, so the convoy's destination is the town
                // itself and not merely a cell at its harbour.
                sail(server, other, kTown1, &RuleWorld::town(w, 1));
            } else {
                // Still westwards and past the raider, but to a cell without a town. The heading
                // stays alike and just the destination differs.
                sail(server, other, {static_cast<std::uint16_t>(other.mover().cell().x - 40), 300});
            }
        }
    });
    ASSERT_TRUE(m_world->clientAgrees());
    run([&](Server::ServerData& server, Database::World& w) {
        for (std::size_t i = 0; i < cases.size(); ++i) {
            EventHideoutRaid& raid = raidOf(w, convoy(w, 2 * i));
            if (cases[i].designated) {
                // Set directly, as the starting action used here takes a home and a target but no
                // prey.
                raid.fourthRecord = &convoy(w, 2 * i + 1);
            }
            EXPECT_EQ(Server::DbAccess::findRaidPrey(server, raid), cases[i].expected) << cases[i].what;
        }
        Convoy& own = convoy(w, 2 * cases.size());
        // Finding nothing is not all that happens here: the search also takes the raider's order
        // from the convoy and releases it, so it changes the world even when it returns no prey.
        EXPECT_EQ(Server::DbAccess::findRaidPrey(server, raidOf(w, own)), RaidPrey::None);
        EXPECT_EQ(own.state(), Shared::kOrderNone) << "a player's convoy is let go";
        EXPECT_EQ(own.mode(), kReleased);
    });
    EXPECT_TRUE(m_world->clientAgrees());
}

// ---- The step ----

TEST_F(PirateRaidsTest, TheStepEndsPausesOrTakesOverTheConvoyBeforeItsStateRuns)
{
    // One convoy for each way the step can go before any state is run. Entries 1 and 4 lack the
    // raider's order although they get a raid, which is how a convoy that has been let go looks to
    // its raid.
    makeWorld({{.cell = {300, 100}, .raider = true},    // 0 destroyed
               {.town = 2},                             // 1 in port, no longer raiding
               {.town = 2, .raider = true},             // 2 in port, in a battle
               {.town = 2, .raider = true},             // 3 in port in another state
               {.cell = {340, 100}},                    // 4 at sea, let go while acting
               {.cell = {380, 100}, .raider = true},    // 5 waiting
               {.cell = {420, 100}, .raider = true},    // 6 taken over
               {.cell = {460, 100}, .raider = true}},   // 7 a pirate sent against its own home
              [](TestSupport::TestWorld& plan) { plan.traderAt(kPirate).homeTown = &plan.townAt(2); });
    // All raids have town 1 as home, so the count of its events at the end covers them all. The
    // last is aimed at town 2, which the plan made the pirate's own home.
    startRaids({{0, 1, 0}, {1, 1, 0}, {2, 1, 0}, {3, 1, 0}, {4, 1, 0}, {5, 1, 0}, {6, 1, 0}, {7, 1, 2}});
    run([&](Server::ServerData& server, Database::World& w) {
        Server::queueAction(server, new Server::ServerActionConvoyDestroy(server, &convoy(w, 0)));
        convoy(w, 2).setMode(kInBattle);
        convoy(w, 3).setMode(kActing);
        convoy(w, 4).setMode(kActing);
        convoy(w, 5).setMode(kWaiting);
    });
    ASSERT_TRUE(m_world->clientAgrees());
    actionsRead();

    run([&](Server::ServerData& server, Database::World& w) {
        // The raid event runs the step; a raid that ends lets its record go.
        EventHideoutRaid& destroyed = raidOf(w, convoy(w, 0));
        // This raid goes through the event, since its removal from the town is part of what is
        // tested. The returned due time of 0 means that it does not run again.
        EXPECT_EQ((Server::runStoredEvent<Database::Hideout, EventHideoutRaid>(server, RuleWorld::town(w, 1), destroyed)),
                  0u);
        const std::uint32_t t = now(server);
        struct Case {
            std::size_t entry;
            std::uint32_t due;
        };
        // An ended raid has 0. A battle is looked at again after 5 steps and a waiting convoy
        // after 8, while a convoy just taken over runs its first state on the next step.
        for (const Case& c : {Case{1, 0}, Case{2, t + 5}, Case{3, 0}, Case{4, 0}, Case{5, t + 8}, Case{6, t + 1},
                              Case{7, t + 1}}) {
            EventHideoutRaid& raid = raidOf(w, convoy(w, c.entry));
            raid.setDueTime(t);
            // The bare step is called, so a raid that ends here gets the due time 0 but stays in
            // its town's list. The count below depends on this.
            Server::DbAccess::runRaidStep(raid, server);
            EXPECT_EQ(raid.dueTime(), c.due) << "convoy " << c.entry;
        }
        EXPECT_EQ(convoy(w, 4).mode(), kReleased) << "a convoy let go while acting stops acting";
        EXPECT_EQ(convoy(w, 6).mode(), kActing);
        EXPECT_EQ(raidOf(w, convoy(w, 6)).raidState, kPlan);
        EXPECT_EQ(convoy(w, 7).mode(), kActing);
        // A raid against the pirate's own home is not planned but sent straight back, where the
        // ordinary one starts with planning.
        EXPECT_EQ(raidOf(w, convoy(w, 7)).raidState, kGoHome);
    });
    EXPECT_EQ(agreedActions(), std::vector<Type>{Type::ConvoyReleaseAi}) << "the destroyed convoy's raid lets go, no more";
    run([&](Server::ServerData&, Database::World& w) {
        std::size_t raids = 0;
        for (const auto& event : RuleWorld::town(w, 1).dataPart->events) {
            raids += event && event->kind() == EventHideoutRaid::kKind ? 1 : 0;
        }
        // Eight raids were started and one was removed by its event. The ended raids of convoys 1,
        // 3 and 4 still count, as only their step was run.
        EXPECT_EQ(raids, 7u) << "the destroyed convoy's raid left its town";
    });
}

// ---- Planning ----

TEST_F(PirateRaidsTest, ARaidPlansByItsOwnersKind)
{
    // The first point is near town 0, the second about 16 cells from town 1, and the third near no
    // town. The indices expected below are the places in this list.
    seaPoints({{100, 175}, {130, 240}, {600, 300}});
    // The loads sit on both sides of the limits: a pirate still raids with 80 of 100 and not with
    // 81, kind 3 with 50 and not with 51, and kind 4 with its hold full at 100.
    makeWorld({{.cell = {110, 170}, .cargo = 80, .raider = true},                      // 0 a fit pirate
               {.cell = {110, 180}, .cargo = 81, .raider = true},                      // 1 a pirate too full
               {.owner = kRaider3, .cell = {300, 200}, .cargo = 50, .raider = true},   // 2 kind 3 with target
               {.owner = kRaider3, .cell = {300, 220}, .cargo = 51, .raider = true},   // 3 kind 3 too full
               {.owner = kRoamer, .cell = {580, 300}, .cargo = 100, .raider = true},   // 4 kind 4, no target
               {.owner = kMerchant, .cell = {400, 60}, .raider = true, .victories = 1}, // 5 a victor
               {.owner = kTownTrader, .cell = {440, 60}, .raider = true},              // 6 a hunter
               {.owner = kPlayer, .cell = {480, 60}, .raider = true},                  // 7 a player's
               {.owner = kPlayer, .cell = {700, 60}},                                  // 8 the blockader
               {.owner = kPlayer, .cell = {520, 60}, .piracy = true},                  // 9 under piracy
               {.owner = kMerchant, .cell = {750, 60}}},                               // 10 a marked blockader
              [](TestSupport::TestWorld& plan) {
                  // Convoys 12 and 14 of the plan are the tests's 8 and 10.
                  plan.townAt(2).dataPart->blockade = &plan.convoyAt(12);
                  plan.townAt(1).dataPart->blockade = &plan.convoyAt(14);
                  // The flag marks this blockader as one the hunter leaves alone. Town 1 comes
                  // before town 2, so without the mark it would be found first.
                  plan.convoyAt(14).setFlags(0x2, true);
              });
    startRaids({{0, 1, 0}, {1, 1, 0}, {2, 0, 1}, {3, 0, 1}, {4, 0}, {5, 1}, {6, 1}, {7, 1}});
    run([&](Server::ServerData& server, Database::World& w) {
        const std::uint32_t t = now(server);
        for (std::size_t entry = 0; entry <= 7; ++entry) {
            // All raids start from the same due time, so the expected times can be written from t,
            // and a step that leaves its time alone can be told by it.
            raidOf(w, convoy(w, entry)).setDueTime(t);
        }
        EventHideoutRaid& fit = stepIn(server, w, 0, kPlan);
        EXPECT_NE(convoy(w, 0).flagWord() & Convoy::kStateFlag, 0) << "under the piracy flag";
        EXPECT_EQ(fit.lastValue, 0) << "the nearest open sea point";
        EXPECT_EQ(fit.raidState, kTravel);
        // From (110, 170) to (100, 175) it is about 11.2 cells, at 2.25 steps a cell 25.2, so the
        // raid is due 25 steps on.
        EXPECT_EQ(fit.dueTime(), t + travel(convoy(w, 0), {100, 175}));

        EventHideoutRaid& full = stepIn(server, w, 1, kPlan);
        EXPECT_EQ(full.raidState, kArrive) << "home";
        // The way home from (110, 180) to (125, 255) is about 76.5 cells, which gives 172 steps.
        // The raid wakes when the convoy should be there.
        EXPECT_EQ(full.dueTime(), t + travel(convoy(w, 1), kTown1));

        EventHideoutRaid& third = stepIn(server, w, 2, kPlan);
        EXPECT_EQ(third.lastValue, 1) << "the sea point nearest its target";
        EXPECT_EQ(third.valueA, 130);
        EXPECT_EQ(third.raidState, kTravel);
        EXPECT_EQ(stepIn(server, w, 3, kPlan).raidState, kArrive) << "over half full";

        EventHideoutRaid& roamer = stepIn(server, w, 4, kPlan);
        EXPECT_EQ(roamer.raidState, kTravel) << "not over its capacity";
        // This rests on the order of the steps. The raids of convoys 0 and 2 already hold points 0
        // and 1, so the draw has point 2 as its one candidate and the result is certain.
        EXPECT_EQ(roamer.lastValue, 2) << "near no town: drawn from those no raid holds";
        EXPECT_EQ(roamer.thirdRecord.get(), &RuleWorld::town(w, 1)) << "the nearest harbour";

        EXPECT_EQ(stepIn(server, w, 5, kPlan).raidState, kArrive) << "a victor has no quarry";

        EventHideoutRaid& hunter = stepIn(server, w, 6, kPlan);
        EXPECT_EQ(hunter.raidState, kRoam);
        // The hunter changes its state but gives itself no waiting time, and no course is set yet.
        // The first leg follows when the event runs again.
        EXPECT_EQ(hunter.dueTime(), t) << "it roams when run again";
        EXPECT_EQ(convoy(w, 6).targetTown(), &RuleWorld::town(w, 2)) << "the first blockade without the mark";

        EventHideoutRaid& own = stepIn(server, w, 7, kPlan);
        EXPECT_EQ(own.dueTime(), 0u);
        EXPECT_EQ(convoy(w, 7).state(), Shared::kOrderNone);
        EXPECT_EQ(convoy(w, 7).mode(), kReleased);
    });
    // The moves are those of convoys 0 to 5, to a sea point or home. The hunter adds none, and the
    // player's convoy is released without sailing.
    std::vector<Type> expected(6, Type::ConvoyMove);
    expected.push_back(Type::ConvoyReleaseAi);
    EXPECT_EQ(agreedActions(), expected) << "the player's convoy's raid is over";
    run([&](Server::ServerData&, Database::World& w) {
        EXPECT_EQ(routeEnd(convoy(w, 0)), (SeaMapCell{100, 175}));
        EXPECT_EQ(convoy(w, 1).targetTown(), &RuleWorld::town(w, 1));
        EXPECT_EQ(routeEnd(convoy(w, 2)), (SeaMapCell{130, 240}));
        EXPECT_EQ(routeEnd(convoy(w, 4)), (SeaMapCell{600, 300}));
    });

    // Without a blockade to break the hunter follows the first player's convoy under piracy.
    run([&](Server::ServerData& server, Database::World& w) {
        // Only the marked blockade of town 1 remains, which the hunter passes over, so it turns to
        // convoy 9, the player's convoy under piracy.
        RuleWorld::town(w, 2).dataPart->blockade = nullptr;
        EXPECT_EQ(stepIn(server, w, 6, kPlan).raidState, kRoam);
        EXPECT_EQ(convoy(w, 6).followTarget(), &convoy(w, 9));
        // Put back within the same run. The field was changed directly and not by an action, so
        // the comparison with the client below must find it as it was.
        RuleWorld::town(w, 2).dataPart->blockade = &convoy(w, 8);
    });
    EXPECT_TRUE(m_world->clientAgrees());
}

// ---- Travelling and plundering ----

TEST_F(PirateRaidsTest, APirateArrivingWithItsPlunderMarkPlundersAHarbourButNotATownWithoutOne)
{
    seaPoints({{300, 300}});
    // The convoys that get no order to sail lie still, and a raider at rest counts as having
    // arrived. Convoy 2 is sent off below to be the one under way.
    makeWorld({{.cell = {200, 100}, .raider = true},                 // 0 at a harbour
               {.cell = {240, 100}, .raider = true},                 // 1 at a town without harbour
               {.cell = {280, 100}, .raider = true},                 // 2 still under way
               {.owner = kMerchant, .cell = {320, 100}, .raider = true}, // 3 a computer trader
               {.owner = kRaider3, .cell = {360, 100}, .raider = true}},  // 4 kind 3
              [](TestSupport::TestWorld& plan) {
                  plan.townAt(2).addFlags(Database::Town::kNoHarbour);
              });
    startRaids({{0, 0, 1}, {1, 0, 2}, {2, 0, 1}, {3, 0, 1}, {4, 0, 1}});
    run([&](Server::ServerData& server, Database::World& w) { sail(server, convoy(w, 2), {280, 300}); });
    ASSERT_TRUE(m_world->clientAgrees());
    actionsRead();

    run([&](Server::ServerData& server, Database::World& w) {
        const std::uint32_t t = now(server);
        Town& harbour = RuleWorld::town(w, 1);
        // The mark is what permits the plundering, and the arrival takes it away, so a raid does
        // not plunder its target again each time it runs.
        EXPECT_EQ(raidOf(w, convoy(w, 0)).byteA, 1) << "a pirate's raid starts with the mark";
        EventHideoutRaid& plunder = stepIn(server, w, 0, kTravel);
        EXPECT_NE(harbour.status.flagWord & kPlundered, 0u);
        EXPECT_EQ(plunder.byteA, 0);
        EXPECT_EQ(plunder.raidState, kWatch);
        EXPECT_EQ(plunder.dueTime(), t + 4);

        Town& noHarbour = RuleWorld::town(w, 2);
        EventHideoutRaid& passing = stepIn(server, w, 1, kTravel);
        EXPECT_EQ(noHarbour.status.flagWord & kPlundered, 0u);
        // The mark is spent even though there was nothing to plunder here.
        EXPECT_EQ(passing.byteA, 0);
        EXPECT_EQ(passing.raidState, kWatch);
        EXPECT_EQ(passing.lastValue, 0) << "a new sea point";
        // The new point is about 208.8 cells away, 469 steps by the estimate, and the watch adds
        // its usual 4. The raid thus looks around only after it should have arrived.
        EXPECT_EQ(passing.dueTime(), t + travel(convoy(w, 1), {300, 300}) + 4);

        EventHideoutRaid& underWay = stepIn(server, w, 2, kTravel);
        EXPECT_EQ(underWay.raidState, kTravel);
        EXPECT_EQ(underWay.dueTime(), t + travel(convoy(w, 2), {280, 300}));

        EventHideoutRaid& trader = stepIn(server, w, 3, kTravel);
        EXPECT_EQ(trader.raidState, kWatch);
        // A computer trader's raid watches again on the next step; the raiders of the pirate kinds
        // wait for 4.
        EXPECT_EQ(trader.dueTime(), t + 1);
        EXPECT_EQ(stepIn(server, w, 4, kTravel).dueTime(), t + 4);
    });
    // The chronicle entry tells of the one plundered town and the move is that of the raider with
    // a new sea point. The other three steps leave no action behind.
    EXPECT_EQ(agreedActions(), (std::vector<Type>{Type::WorldChronicle, Type::ConvoyMove}));
    run([&](Server::ServerData&, Database::World& w) {
        const auto& entries = w.chronicle().entries;
        ASSERT_FALSE(entries.empty());
        EXPECT_EQ(entries.back().kind, 22);
        EXPECT_EQ(entries.back().extra, 1) << "the plundered town";
    });
}

// ---- Watching ----

TEST_F(PirateRaidsTest, AWatchingPirateGoesHomeWhenUnfitAndAttacksAPortOnlyWhenItNeedsANewSeaPoint)
{
    // The single point is enough, as these raids either have a sea point already or must give up
    // on one. What is tested is what they do about their target.
    seaPoints({{300, 300}});
    // Town 1 is a river harbour, its defence convoy in port; town 0 a plain harbour with one.
    makeWorld({{.cell = {200, 100}, .raider = true, .barred = true},       // 0 barred: attacks town 1's port
               {.cell = {240, 100}, .raider = true},                       // 1 free: drops its target
               {.cell = {280, 100}, .cargo = 90, .raider = true},          // 2 unfit
               {.owner = kRoamer, .cell = {320, 100}, .raider = true},     // 3 far from its raid cell
               {.owner = kMerchant, .town = 1},                            // 4 town 1's defence
               {.owner = kMerchant, .town = 0}},                           // 5 town 0's defence
              [](TestSupport::TestWorld& plan) {
                  plan.townAt(1).addFlags(Database::Town::kRiverTown);
                  plan.townAt(1).status.flagWord |= kPlundered;
                  plan.townAt(0).status.flagWord |= kPlundered;
                  plan.townAt(1).defenceConvoy = &plan.convoyAt(8);
                  plan.townAt(0).defenceConvoy = &plan.convoyAt(9);
                  // The defence convoys get the mode in which they can be attacked. The attack
                  // changes it to 4, so it tells whether the defence was taken hold of.
                  plan.convoyAt(8).setMode(3);
                  plan.convoyAt(9).setMode(3);
              });
    startRaids({{0, 2, 1}, {1, 2, 1}, {2, 2, 0}, {3, 2, 1}});
    run([&](Server::ServerData& server, Database::World& w) {
        const std::uint32_t t = now(server);
        for (std::size_t entry : {0, 1}) {
            // Both raids already have a sea point, so the one reason left to need another is a
            // river harbour that the convoy cannot reach. That holds for the barred raider and not
            // for the free one.
            raidOf(w, convoy(w, entry)).lastValue = 0;
        }
        EventHideoutRaid& attack = stepIn(server, w, 0, kWatch);
        EXPECT_EQ(attack.raidState, kPortAttack);
        EXPECT_EQ(attack.dueTime(), t + 4);
        EXPECT_EQ(convoy(w, 4).mode(), 4u) << "the defence is held";
        EXPECT_EQ(RuleWorld::town(w, 1).status.flagWord & kPlundered, 0u);

        // The first raider's attack left the defence held. It is reset so that the second raider
        // meets the same port and declines because it can reach the harbour.
        convoy(w, 4).setMode(3);
        EventHideoutRaid& drop = stepIn(server, w, 1, kWatch);
        EXPECT_EQ(drop.raidState, kWatch);
        EXPECT_EQ(drop.thirdRecord.get(), nullptr) << "a reachable harbour's port is not attacked";
        EXPECT_EQ(drop.dueTime(), t + 4);

        // At 90 of 100 units the pirate is above the 80 it may carry, so it goes home whatever its
        // target looks like.
        EventHideoutRaid& unfit = stepIn(server, w, 2, kWatch);
        EXPECT_EQ(unfit.raidState, kArrive);
        EXPECT_EQ(RuleWorld::town(w, 0).status.flagWord & kPlundered, 0u) << "its target's mark is cleared";

        EventHideoutRaid& roamer = raidOf(w, convoy(w, 3));
        roamer.lastValue = 0;
        roamer.valueA = 317;
        roamer.valueB = 98;
        // The raid's cell (317, 98) is 3 and 2 cells from the convoy, 13 squared, which is too
        // far. Moving it to x = 318 gives 2 and 2, 8 squared, and the raider stays on watch.
        EXPECT_EQ(stepIn(server, w, 3, kWatch).raidState, kPlan) << "sqrt 13 cells from its place";
        EXPECT_EQ(roamer.dueTime(), t + 1);
        roamer.valueA = 318;
        EXPECT_EQ(stepIn(server, w, 3, kWatch).raidState, kWatch) << "sqrt 8 cells off is close enough";
        EXPECT_EQ(roamer.dueTime(), t + 4);
    });
    // The moves are the attacker's way into the port and the unfit pirate's way home. Dropping a
    // target and planning again send nobody anywhere yet.
    EXPECT_EQ(agreedActions(), (std::vector<Type>{Type::ConvoyMove, Type::ConvoyMove}));
    run([&](Server::ServerData&, Database::World& w) {
        EXPECT_EQ(routeEnd(convoy(w, 0)), kTown1) << "the raider sails into the port";
    });
}

// ---- Roaming ----

TEST_F(PirateRaidsTest, AComputerHunterRoamsOutADaysSailingThenToAndFroUntilItGoesHome)
{
    // A day's sailing at speed 4 is 102 cells. From (300, 100): (420, 100) is the nearest sea point
    // at least that far, (300, 240) the nearest of those beyond 144 cells from it.
    seaPoints({{350, 100}, {420, 100}, {480, 100}, {300, 240}, {300, 400}});
    // The first convoy is 50 cells from (350, 100), too near for a leg, and 120 from (420, 100),
    // which it takes. From there (480, 100) is again too near, and (300, 240) at about 184 cells
    // is the closest of the rest.
    makeWorld({{.owner = kMerchant, .cell = {300, 100}, .raider = true},   // 0 its first leg
               {.owner = kMerchant, .cell = {500, 400}, .raider = true},   // 1 a later leg
               {.owner = kMerchant, .cell = {600, 400}, .raider = true},   // 2 after four legs
               {.owner = kMerchant, .cell = {700, 400}, .raider = true},   // 3 with no place to go back to
               {.owner = kRaider3, .cell = {800, 400}, .raider = true}});  // 4 no hunter
    startRaids({{0, 1}, {1, 1}, {2, 1}, {3, 1}, {4, 1}});
    run([&](Server::ServerData& server, Database::World& w) {
        const std::uint32_t t = now(server);
        EventHideoutRaid& first = stepIn(server, w, 0, kRoam);
        // Counts the legs begun. The first leg picks two places at once: the one it sails to and
        // the one kept in the raid's cell for the next leg.
        EXPECT_EQ(first.valueC, 1u);
        EXPECT_EQ(first.valueA, 300) << "the place to come back to";
        EXPECT_EQ(first.valueB, 240);
        EXPECT_EQ(first.dueTime(), t + 8);

        EventHideoutRaid& later = raidOf(w, convoy(w, 1));
        // Set as if three legs were behind it. The raid sails to the cell it has stored and stores
        // its own position in exchange, which makes it go to and fro between two places.
        later.valueC = 3;
        later.valueA = 300;
        later.valueB = 240;
        stepIn(server, w, 1, kRoam);
        EXPECT_EQ(later.valueC, 4u);
        EXPECT_EQ(later.valueA, 500) << "the place it leaves is the next leg's end";
        EXPECT_EQ(later.valueB, 400);
        EXPECT_EQ(later.dueTime(), t + 5);

        // The limit is on the legs begun, so a raid that finds 4 here starts no fifth but heads
        // home.
        raidOf(w, convoy(w, 2)).valueC = 4;
        EXPECT_EQ(stepIn(server, w, 2, kRoam).raidState, kArrive) << "after four legs it goes home";
        EventHideoutRaid& nowhere = raidOf(w, convoy(w, 3));
        nowhere.valueC = 1;
        // Overwrites the stored place with the mark for no cell. The count of 1 is below the
        // limit, so only the missing place can send this raid home.
        nowhere.valueA = static_cast<std::int16_t>(kNoCell);
        nowhere.valueB = static_cast<std::int16_t>(kNoCell);
        EXPECT_EQ(stepIn(server, w, 3, kRoam).raidState, kArrive) << "no place to sail to";

        // Roaming is for computer traders. A kind 3 raider that finds itself in this state goes
        // over to watching and does not sail.
        EventHideoutRaid& watcher = stepIn(server, w, 4, kRoam);
        EXPECT_EQ(watcher.raidState, kWatch);
        EXPECT_EQ(watcher.dueTime(), t + 4);
    });
    EXPECT_EQ(agreedActions(), std::vector<Type>(4, Type::ConvoyMove));
    run([&](Server::ServerData& server, Database::World& w) {
        EXPECT_EQ(routeEnd(convoy(w, 0)), (SeaMapCell{420, 100}));
        EXPECT_EQ(routeEnd(convoy(w, 1)), (SeaMapCell{300, 240}));
        EXPECT_EQ(convoy(w, 2).targetTown(), &RuleWorld::town(w, 1));
        EXPECT_EQ(convoy(w, 3).targetTown(), &RuleWorld::town(w, 1));
        const std::uint32_t t = now(server);
        EventHideoutRaid& underWay = stepIn(server, w, 0, kRoam);
        EXPECT_EQ(underWay.dueTime(), t + 4) << "under way it looks again later";
        // A raid still sailing must not count a new leg. Otherwise its four legs would be used up
        // by looking while under way.
        EXPECT_EQ(underWay.valueC, 1u);
    });
    EXPECT_TRUE(m_world->clientAgrees());
}

// ---- Chasing ----

TEST_F(PirateRaidsTest, AChaserAlongsideAttacksNotesItAndMayDropItsSeaPointButSparesARecentVictim)
{
    seaPoints({{300, 300}});
    // Hunters and prey alternate, so the convoy an even entry chases is the next one. The first
    // three pairs lie side by side and the last pair 10 cells apart.
    makeWorld({{.cell = {300, 100}, .cargo = 10, .raider = true},                         // 0 pirate
               {.owner = kMerchant, .cell = {301, 101}, .guns = 2, .cargo = 250},        // 1 its prey
               {.cell = {400, 100}, .cargo = 10, .raider = true},                         // 2 pirate
               {.owner = kMerchant, .cell = {401, 100}, .guns = 2, .attackedAgo = 100},   // 3 a recent victim
               {.owner = kTownTrader, .cell = {500, 100}, .raider = true},               // 4 hunter
               {.owner = kPlayer, .cell = {500, 101}, .guns = 2, .piracy = true},         // 5 its prey
               {.cell = {600, 100}, .raider = true},                                      // 6 pirate
               {.owner = kMerchant, .cell = {610, 100}, .guns = 2}},                      // 7 at rest, afar
              [](TestSupport::TestWorld& plan) { plan.traderAt(kPirate).setPirateInfo(Core::makeRef<Database::PirateInfo>().get()); });
    startRaids({{0, 1}, {2, 1}, {4, 1}, {6, 1}});
    run([&](Server::ServerData& server, Database::World& w) {
        const std::uint32_t t = now(server);
        for (std::size_t entry : {0, 2, 4, 6}) {
            convoy(w, entry).setFollowTarget(&convoy(w, entry + 1));
            // A valid sea point to begin with, so that giving it up shows as a change from 0 to
            // -1.
            raidOf(w, convoy(w, entry)).lastValue = 0;
        }
        // Kept because the attack may take several numbers from the generator. Only the last one
        // decides about the sea point, and it is recovered from the states before and after.
        const Core::MT19937 before = server.random();
        EventHideoutRaid& attack = stepIn(server, w, 0, kChase);
        ASSERT_EQ(w.seaBattles().size(), 1u);
        EXPECT_EQ(w.seaBattles().front()->firstParty(), &convoy(w, 0));
        EXPECT_EQ(attack.raidState, kPlan);
        EXPECT_EQ(attack.dueTime(), t + 3);
        const Database::PirateInfo& info = *traderOf(w, kPirate).pirateInfo();
        EXPECT_EQ(info.fourthValue(), t) << "the step of the pirate's last attack";
        EXPECT_EQ(info.cell(), (SeaMapCell{300, 100}));
        const std::optional<std::uint32_t> drawn = lastDraw(before, server.random());
        ASSERT_TRUE(drawn.has_value());
        // The factor brings the number into the range from 0 to 1. A draw of 0x40000000 becomes
        // 0.25 and the sea point is dropped; 0x80000000 becomes 0.5 and it is kept.
        EXPECT_EQ(attack.lastValue, static_cast<float>(*drawn) * 0x1p-32f < 0.3f ? -1 : 0)
            << "its last draw below 0.3 drops its sea point";

        EventHideoutRaid& spared = stepIn(server, w, 2, kChase);
        EXPECT_EQ(w.seaBattles().size(), 1u) << "no second battle";
        EXPECT_EQ(spared.raidState, kPlan);
        // The prey was attacked 100 steps ago, too recently to be attacked again. The raider lets
        // go of it and plans anew, so it does not stay alongside waiting for the time to run out.
        EXPECT_EQ(spared.dueTime(), t + 4);
        EXPECT_EQ(convoy(w, 2).followTarget(), nullptr);
    });
    EXPECT_EQ(agreedActions(), std::vector<Type>{Type::SeaBattleCreate});

    run([&](Server::ServerData& server, Database::World& w) {
        const std::uint32_t t = now(server);
        Trader& victim = traderOf(w, kPlayer);
        // The player may have no entry for this town before the attack, which counts as a standing
        // of 0. The attack must then have created one.
        const std::int32_t before = victim.findReputationEntry(&RuleWorld::town(w, 2)) != nullptr
                                        ? victim.findReputationEntry(&RuleWorld::town(w, 2))->value
                                        : 0;
        stepIn(server, w, 4, kChase);
        EXPECT_EQ(w.seaBattles().size(), 2u);
        ASSERT_NE(victim.findReputationEntry(&RuleWorld::town(w, 2)), nullptr);
        // Town 2 takes no part in this raid, whose home is town 1, so the loss found here shows
        // that it is not limited to the towns concerned.
        EXPECT_EQ(victim.findReputationEntry(&RuleWorld::town(w, 2))->value, before - 100)
            << "a town trader's victim loses standing everywhere";

        EventHideoutRaid& afar = stepIn(server, w, 6, kChase);
        EXPECT_EQ(afar.dueTime(), t + 5);
        EXPECT_EQ(afar.raidState, kChase);
    });
    const std::vector<Type> actions = agreedActions();
    // Counted and not compared as a whole list, because the attack and the loss of standing may
    // bring other actions as well.
    EXPECT_EQ(std::count(actions.begin(), actions.end(), Type::MessageUserMessage), 1);
    EXPECT_EQ(std::count(actions.begin(), actions.end(), Type::ConvoyMove), 1);
    run([&](Server::ServerData& server, Database::World& w) {
        EXPECT_EQ(routeEnd(convoy(w, 6)), (SeaMapCell{610, 100}));
        const std::uint32_t t = now(server);
        // The prey has not moved, so the chaser's course still ends at its cell. The raid waits
        // again but gives no second order, as the empty list of actions below confirms.
        EXPECT_EQ(stepIn(server, w, 6, kChase).dueTime(), t + 5) << "already heading there";
    });
    EXPECT_EQ(agreedActions(), std::vector<Type>{});

    // A prey that has left the sea leaves the chaser planning anew.
    run([&](Server::ServerData& server, Database::World& w) {
        // Taking the prey into port is the way here to make a chase pointless while the prey still
        // exists.
        Server::queueAction(server, new Server::ServerActionConvoyIntoPort(server, &convoy(w, 7), &RuleWorld::town(w, 2)));
    });
    ASSERT_TRUE(m_world->clientAgrees());
    actionsRead();
    run([&](Server::ServerData& server, Database::World& w) {
        EventHideoutRaid& lost = stepIn(server, w, 6, kChase);
        EXPECT_EQ(convoy(w, 6).followTarget(), nullptr);
        // Only the end of the chase is fixed. Which state the new plan leads to depends on what
        // the raider finds and is left open.
        EXPECT_NE(lost.raidState, kChase);
    });
    EXPECT_TRUE(m_world->clientAgrees());
}

// ---- Turning away ----

TEST_F(PirateRaidsTest, ARaiderTurnsAwayFromItsFollowerAndGoesHomeWhenItCannotGetFurther)
{
    // The map has 1024 by 512 cells, so (1023, 511) is its last one and any way further out leaves
    // it.
    makeWorld({{.owner = kRaider3, .cell = {300, 100}, .raider = true},    // 0 flees its follower
               {.owner = kMerchant, .cell = {302, 101}, .guns = 9},        // 1 the follower
               {.owner = kRaider3, .cell = {1023, 511}, .raider = true},   // 2 in the corner, alone
               {.owner = kRaider3, .cell = {500, 100}, .raider = true}});  // 3 follows one that lets it be
    startRaids({{0, 1}, {2, 1}, {3, 1}});
    run([&](Server::ServerData& server, Database::World& w) {
        Server::queueAction(server, new Server::ServerActionConvoyFollow(server, &convoy(w, 1), &convoy(w, 0)));
    });
    ASSERT_TRUE(m_world->clientAgrees());
    actionsRead();
    run([&](Server::ServerData& server, Database::World& w) {
        const std::uint32_t t = now(server);
        convoy(w, 0).setFollowTarget(&convoy(w, 1));
        // This raider looks at the same convoy, but that one pursues convoy 0. Nobody is after it,
        // so there is no reason to turn away.
        convoy(w, 3).setFollowTarget(&convoy(w, 1));
        EventHideoutRaid& flee = stepIn(server, w, 0, kTurnAway);
        EXPECT_EQ(flee.raidState, kTurnAway);
        EXPECT_EQ(flee.dueTime(), t + 1);
        EventHideoutRaid& stuck = stepIn(server, w, 2, kTurnAway);
        EXPECT_EQ(stuck.raidState, kArrive) << "10 cells on lies off the map";
        // It has been sent home and yet looks again after 4 steps, without waiting for the whole
        // journey.
        EXPECT_EQ(stuck.dueTime(), t + 4);
        EXPECT_NE(stepIn(server, w, 3, kTurnAway).raidState, kTurnAway) << "it plans anew";
    });
    const std::vector<Type> actions = agreedActions();
    // The third raider's new plan may add actions of its own, so just the first two are fixed: the
    // flight and the way home.
    ASSERT_GE(actions.size(), 2u);
    EXPECT_EQ(actions[0], Type::ConvoyMove);
    EXPECT_EQ(actions[1], Type::ConvoyMove);
    run([&](Server::ServerData& server, Database::World& w) {
        // The raider is 2 cells west and 1 north of its follower. Twenty times that is 40 and 20,
        // and from (300, 100) this leads to (260, 80).
        EXPECT_EQ(routeEnd(convoy(w, 0)), (SeaMapCell{260, 80})) << "20 times its distance from the follower";
        EXPECT_EQ(routeEnd(convoy(w, 2)), kTown1);
        const std::uint32_t t = now(server);
        EXPECT_EQ(stepIn(server, w, 0, kTurnAway).dueTime(), t + travel(convoy(w, 0), {260, 80}))
            << "under way it waits until it is there";
    });
    EXPECT_TRUE(m_world->clientAgrees());
}

// ---- Home ----

TEST_F(PirateRaidsTest, AtHomeAComputerRaiderIsDissolvedAPirateLaidUpAHideoutRaiderWaitsAndARoamerIsGone)
{
    // The first four stand on town 1's cell, so they are home as soon as the step runs. The
    // captains on the first two show what becomes of a captain when the convoy is dissolved.
    makeWorld({{.owner = kMerchant, .cell = kTown1, .ships = 2, .raider = true, .captain = true},  // 0
               {.cell = kTown1, .ships = 2, .cargo = 30, .raider = true, .captain = true},          // 1
               {.owner = kRaider3, .cell = kTown1, .raider = true},                                 // 2
               {.owner = kRoamer, .cell = kTown1, .raider = true},                                  // 3
               {.cell = {200, 200}, .raider = true},                                                // 4 not home
               {.owner = kMerchant, .cell = {250, 250}, .raider = true, .barred = true}},            // 5 river home
              [](TestSupport::TestWorld& plan) {
                  // A pirate known to all is never sighted.
                  plan.traderAt(kPirate).setStanding(1.0f);
                  // Makes the home of convoy 5 a town that it cannot reach, since its ship cannot
                  // sail rivers.
                  plan.townAt(2).addFlags(Database::Town::kRiverTown);
              });
    startRaids({{0, 1}, {1, 1}, {2, 1}, {3, 1}, {4, 1}, {5, 2}});
    std::vector<Core::RefPtr<Database::Ship>> pirateShips;
    run([&](Server::ServerData& server, Database::World& w) {
        const std::uint32_t t = now(server);
        for (std::size_t entry = 0; entry <= 3; ++entry) {
            // Three of the four raids end here and have the due time 0. Only the kind 3 raider
            // stays in business and comes back after 512 steps.
            EXPECT_EQ(stepIn(server, w, entry, kArrive).dueTime(), entry == 2 ? t + 512 : 0u) << "convoy " << entry;
        }
        EXPECT_EQ(raidOf(w, convoy(w, 2)).raidState, kLaidUp);
        // The ships are held by reference because their convoy is destroyed before the next run,
        // where they are looked for among the ships laid up at home.
        for (const auto& ship : convoy(w, 1).ships()) {
            pirateShips.push_back(ship);
        }
        EventHideoutRaid& away = stepIn(server, w, 4, kArrive);
        EXPECT_EQ(away.raidState, kArrive);
        // From (200, 200) to town 1 it is about 93 cells, so 209 steps. A raider that is not home
        // yet keeps the state and gets a new course.
        EXPECT_EQ(away.dueTime(), t + travel(convoy(w, 4), kTown1)) << "sent home again";
        stepIn(server, w, 5, kGoHome);
        EXPECT_EQ(raidOf(w, convoy(w, 5)).raidState, kArrive);
    });
    const std::vector<Type> actions = agreedActions();
    // The pirate's ships are handed over the moment it arrives; the rest goes when the step is over.
    const std::vector<Type> expected = {
        Type::ShipTransfer,   Type::ShipTransfer,                                            // the pirate's
        Type::ShipDestroy,    Type::DeleteCaptain, Type::ConvoyDestroy, Type::ConvoyReleaseAi, // the merchant
        Type::ConvoyIntoPort, Type::DeleteCaptain, Type::ConvoyDestroy, Type::ConvoyReleaseAi, // the pirate
        Type::ConvoyIntoPort,                                                                 // kind 3
        Type::ShipDestroy,    Type::ConvoyDestroy, Type::PirateDestroy, Type::ConvoyReleaseAi, // kind 4
        Type::ConvoyMove,     Type::ConvoyMove};
    // The whole order matters. A convoy is emptied before it is destroyed, and the raid lets go
    // after that, so the client never meets a reference to something already gone.
    EXPECT_EQ(actions, expected);
    run([&](Server::ServerData&, Database::World& w) {
        const Town& home = RuleWorld::town(w, 1);
        for (const auto& ship : pirateShips) {
            EXPECT_EQ(ship->layUpLocation(), &home) << "the pirate's ships are laid up at home";
            EXPECT_NE(std::find(home.dataPart->laidUpShips.begin(), home.dataPart->laidUpShips.end(), ship),
                      home.dataPart->laidUpShips.end());
        }
        EXPECT_TRUE(w.pirates().traders[2].empty()) << "the roaming pirate is gone";
        EXPECT_EQ(convoy(w, 2).getTown(), &home) << "kind 3 lies in its home port";
        // With no way into its home harbour the raider gets a bare cell as its goal and no town.
        // Its state still becomes the arrival.
        EXPECT_EQ(routeEnd(convoy(w, 5)), (SeaMapCell{0, 0})) << "a barred raider of a river town sails off";
        EXPECT_EQ(convoy(w, 5).targetTown(), nullptr);
    });

    // The hideout raider sets out again from port for its raid's place.
    run([&](Server::ServerData& server, Database::World& w) {
        // The raider is laid up in port, and the cell set here is the place it should sail for
        // when its wait is over.
        EventHideoutRaid& raid = raidOf(w, convoy(w, 2));
        raid.valueA = 300;
        raid.valueB = 300;
        const std::uint32_t t = now(server);
        // Called directly because stepIn would set the convoy acting and overwrite the laid-up
        // state, which is the very thing this step has to start from.
        Server::DbAccess::runRaidStep(raid, server);
        EXPECT_EQ(raid.raidState, kTravel);
        EXPECT_EQ(raid.dueTime(), t + 10);
    });
    EXPECT_EQ(agreedActions(), std::vector<Type>{Type::ConvoyMove});
    run([&](Server::ServerData&, Database::World& w) { EXPECT_EQ(routeEnd(convoy(w, 2)), (SeaMapCell{300, 300})); });
}

// ---- The port attack ----

TEST_F(PirateRaidsTest, ARaiderAtATownsDoorFallsUponItsDefenceAndPlansAgainWhenItCannot)
{
    // Town 0 is at (86, 150). The first raider is sqrt 2 cells off and so within the limit of 2,
    // the second sqrt 8, about 2.8, and beyond it. The third is 1 cell off, so it is its kind that
    // keeps it from attacking.
    makeWorld({{.cell = {87, 151}, .raider = true},                        // 0 within 2 cells of town 0
               {.cell = {88, 152}, .raider = true},                        // 1 just beyond
               {.owner = kRaider3, .cell = {86, 151}, .raider = true},     // 2 a kind that does not
               {.owner = kMerchant, .town = 0}},                           // 3 town 0's defence
              [](TestSupport::TestWorld& plan) {
                  // Entry 3 is convoy 7 of the plan. Without a defence convoy there would be
                  // nobody for the first raider to fight.
                  plan.townAt(0).defenceConvoy = &plan.convoyAt(7);
              });
    startRaids({{0, 1, 0}, {1, 1, 0}, {2, 1, 0}});
    run([&](Server::ServerData& server, Database::World& w) {
        const std::uint32_t t = now(server);
        // The two raiders that must not attack run first, while there is no battle in the world.
        // An empty list then proves that neither of them began one.
        EventHideoutRaid& beyond = stepIn(server, w, 1, kPortAttack);
        EXPECT_NE(beyond.raidState, kPortAttack) << "it plans again";
        EXPECT_TRUE(w.seaBattles().empty());
        EventHideoutRaid& other = stepIn(server, w, 2, kPortAttack);
        EXPECT_NE(other.raidState, kPortAttack);
        EXPECT_TRUE(w.seaBattles().empty());

        EventHideoutRaid& attack = stepIn(server, w, 0, kPortAttack);
        ASSERT_EQ(w.seaBattles().size(), 1u);
        EXPECT_EQ(attack.raidState, kPlan);
        // The raid returns to planning but waits 10 steps, longer than the 3 after an attack at
        // sea.
        EXPECT_EQ(attack.dueTime(), t + 10);
    });
    EXPECT_TRUE(m_world->clientAgrees());
}

} // namespace
