#pragma once
// A small authored world on the server thread, for the simulation rules: the data set's rule
// tables, its first three towns (each with a market of citizens and goods, the first with a
// shipyard), a town trader (kind 0), a town merchant (kind 1), a pirate (kind 2) and a player
// (kind 5, player data, at home in town 0), their offices with buildings, and convoys lying in
// towns and at sea. A client double took the world over when the game started.
//
// A rule runs on the server thread; then every record goes into the sync set, one pass writes
// the changes, and the client's world must be the server's, save form for save form:
//
//     TestSupport::RuleWorld world;
//     world.run([](Server::ServerData& server, Database::World& w) {
//         Server::DbAccess::startTownPlague(server, TestSupport::RuleWorld::town(w, 0));
//     });
//     EXPECT_TRUE(world.clientAgrees());
//
// A test that needs more adds to the plan before the game starts:
//
//     TestSupport::RuleWorld world([](TestSupport::TestWorld& plan) { plan.building({.town = 1, .type = 33}); });
//
// The game is held by the system's pause, so the world clock stands between rules; the world keeps
// no history.
#include "database/DatabaseTypes.h"
#include "database/Fleet/ShipYard.h"
#include "database/Trade/LimitedContainer.h"
#include "database/Traders/OfficeBalance.h"
#include "server/Engine/ServerData.h"
#include "server/Engine/Simulation.h"
#include "shared/Data/Files/DataMgr.h"
#include "support/DataSetTownMaps.h"
#include "support/ServerThreadHarness.h"
#include "support/Singletons.h"
#include "support/TestWorld.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <utility>

namespace TestSupport {

class RuleWorld {
public:
    // The traders by their kinds.
    enum class Role : std::uint32_t {
        TownTrader = Database::Trader::kTownTrader,
        Merchant = Database::Trader::kComputerMerchant,
        Pirate = Database::Trader::kFirstPirateKind,
        Player = Database::Trader::kHumanPlayer,
    };
    static constexpr std::size_t kTowns = 3;
    static constexpr std::uint32_t kCitizens[kTowns] = {1000, 2400, 600};
    static constexpr std::int32_t kPlayerMoney = 50000;
    // Building types the world holds (the rule tables' numbering).
    static constexpr std::uint8_t kMetalWorks = 8;
    static constexpr std::uint8_t kGrainFarm = 2;
    static constexpr std::uint8_t kChurch = 24;
    static constexpr std::uint8_t kFountainSmall = 35;
    static constexpr std::uint8_t kFountainBig = 36;
    static constexpr std::uint8_t kTraderOffice = 47;
    static constexpr std::uint8_t kTraderHousing = 49;

    using Extend = std::function<void(TestWorld& plan)>;
    using Rule = std::function<void(Server::ServerData& server, Database::World& world)>;

    // The steps the server runs the world ahead before a client takes it over.
    static constexpr std::uint32_t kShortRunAhead = 256;
    // A world with battles under way is taken over as authored: a run ahead would fight them (or,
    // for a battle fought in real time, stand still for good, since the clock stands during one).
    static constexpr std::uint32_t kNoRunAhead = 0;

    // The server and the client double apply their rules with the maps given (blank ones for
    // what the test names none of).
    explicit RuleWorld(Extend extend = {}, std::uint32_t runAhead = kShortRunAhead, HarnessMaps maps = {});
    RuleWorld(const RuleWorld&) = delete;
    RuleWorld& operator=(const RuleWorld&) = delete;

    // Runs the rule on the server thread and waits for it.
    void run(Rule rule);

    // Runs the reader on the server thread and answers what it read.
    template <class F>
    auto look(F&& read)
    {
        decltype(read(std::declval<Server::ServerData&>(), std::declval<Database::World&>())) value{};
        run([&](Server::ServerData& server, Database::World& w) { value = read(server, w); });
        return value;
    }

    // One pass for the actions still queued (records they create get their ids as they are
    // written), then every record into the sync set, one pass, and the client must have the
    // server's world.
    ::testing::AssertionResult clientAgrees();

    ServerThreadHarness& harness() { return *m_harness; }
    const Shared::DataMgr& rules() const { return *m_rules; }

    static Database::Town& town(Database::World& world, std::size_t i) { return *world.towns().at(i); }
    // The first trader of the role's kind.
    static Database::Trader& trader(Database::World& world, Role role);

    // The world the game starts with; traders are made in the order TownTrader, Merchant, Pirate,
    // Player (trader indices 0 to 3 of the plan), offices in the order player in town 0, player
    // in town 1, merchant in town 0, town trader in town 1 (office indices 0 to 3).
    static Database::WorldOwner build(const Shared::DataMgr& rules, std::uint32_t step, const Extend& extend);

private:
    FreshSingletons m_singletons;
    Core::RefPtr<Shared::DataMgr> m_rules = Core::makeRef<Shared::DataMgr>();
    std::unique_ptr<ServerThreadHarness> m_harness;
};

} // namespace TestSupport
