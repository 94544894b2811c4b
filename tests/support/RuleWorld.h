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
#include "server/ServerData.h"
#include "server/Simulation.h"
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

    explicit RuleWorld(Extend extend = {}, std::uint32_t runAhead = kShortRunAhead)
    {
        Database::registerDatabaseTypes(m_singletons.library());
        readDataSetRules(*m_rules);
        // A short run ahead of the start: the authored world is what the game starts with.
        m_rules->gameRules.preSteps = runAhead;
        m_harness = std::make_unique<ServerThreadHarness>(*m_rules);
        m_harness->onServer([extend = std::move(extend)](Server::ServerData& server) {
            server.simulation().setWorldCreator(
                [extend](Server::ServerData& s, std::uint32_t step, const Shared::NewGameSettings&) {
                    return build(s.rules(), step, extend);
                });
            server.startNewGame({});
        });
        for (int pass = 0; pass < 100 && m_harness->client().world() == nullptr; ++pass) {
            m_harness->runPasses(1);
        }
        EXPECT_NE(m_harness->client().world(), nullptr) << "the client never took the world over";
        // The clock stands: the system's own pause, which no client and no bookkeeping lifts.
        m_harness->onServer([](Server::ServerData& server) {
            server.setPauseReasons(server.pauseReasons() | Server::ServerData::kSystemPause);
        });
        // What the records held before anyone looked goes once.
        m_harness->forceSyncAll();
        m_harness->runPasses(1);
    }
    RuleWorld(const RuleWorld&) = delete;
    RuleWorld& operator=(const RuleWorld&) = delete;

    // Runs the rule on the server thread and waits for it.
    void run(Rule rule)
    {
        m_harness->onServer([&rule](Server::ServerData& server) {
            Database::World* world = server.simulation().world();
            ASSERT_NE(world, nullptr);
            rule(server, *world);
        });
    }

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
    ::testing::AssertionResult clientAgrees()
    {
        m_harness->runPasses(1);
        m_harness->forceSyncAll();
        m_harness->runPasses(1);
        return m_harness->compareWorlds();
    }

    ServerThreadHarness& harness() { return *m_harness; }
    const Shared::DataMgr& rules() const { return *m_rules; }

    static Database::Town& town(Database::World& world, std::size_t i) { return *world.towns().at(i); }
    // The first trader of the role's kind.
    static Database::Trader& trader(Database::World& world, Role role)
    {
        if (role == Role::Pirate) {
            return *world.pirates().traders[0].at(0);
        }
        for (const auto& trader : world.traders()) {
            if (trader->kind == static_cast<std::uint32_t>(role)) {
                return *trader;
            }
        }
        throw std::logic_error("the rule world has a trader of every role");
    }

    // The world the game starts with; traders are made in the order TownTrader, Merchant, Pirate,
    // Player (trader indices 0 to 3 of the plan), offices in the order player in town 0, player
    // in town 1, merchant in town 0, town trader in town 1 (office indices 0 to 3).
    static Database::WorldOwner build(const Shared::DataMgr& rules, std::uint32_t step, const Extend& extend)
    {
        TestWorld plan;
        plan.time(step);
        Database::World& world = plan.world();
        Database::RowTable production;
        for (const Shared::TownData& data : rules.towns) {
            Database::RowTable::Row row;
            for (std::size_t k = 0; k < row.keys.size() && k < data.productionGoods.size(); ++k) {
                row.keys[k] = data.productionGoods[k];
            }
            production.rows.push_back(row);
        }
        world.initializeSettings(production, {}, 1, 0, 0, false);
        world.setSettingB(Server::Simulation::kNoHistoryStage);
        for (std::size_t t = 0; t < kTowns; ++t) {
            const Shared::TownData& data = rules.towns.at(t);
            plan.town({.index = static_cast<std::uint8_t>(t),
                       .region = static_cast<std::uint8_t>(data.region),
                       .market = true,
                       .cell = Database::SeaMapCell{static_cast<std::uint16_t>(data.approachX),
                                                    static_cast<std::uint16_t>(data.approachY)}});
            Database::Town& town = plan.townAt(t);
            Database::TradeContainer& market = *town.market();
            market.setCountValue(kCitizens[t]);
            for (std::uint32_t good = 0; good < Database::GoodsContainer::kGoodCount; ++good) {
                market.setGoods(good, 50 + 10 * good + 100 * static_cast<std::uint32_t>(t), 10.0f + good);
            }
        }
        plan.townAt(0).shipYard = Core::makeRef<Database::ShipYard>();
        plan.townAt(0).shipYard->initialize(&plan.townAt(0));

        plan.trader({.kind = Database::Trader::kTownTrader, .home = 1})
            .trader({.kind = Database::Trader::kComputerMerchant, .home = 0, .money = 20000})
            .trader({.kind = Database::Trader::kFirstPirateKind})
            .trader({.home = 0, .player = true, .money = kPlayerMoney, .rank = 1});
        plan.office(3, 0).office(3, 1).office(1, 0).office(0, 1);
        for (std::size_t o = 0; o < 4; ++o) {
            Database::Office& office = plan.officeAt(o);
            office.storage = Core::makeRef<Database::LimitedContainer>();
            office.balance = Database::OfficeBalance::create();
            office.balance->initialize(&office, 0);
            for (std::uint32_t good : {2u, 8u, 12u, 14u, 17u}) {
                office.storage->setGoods(good, 40 + 5 * good, 12.0f);
            }
        }
        plan.building({.town = 0, .office = 0, .type = kTraderOffice})
            .building({.town = 0, .office = 0, .type = kTraderHousing})
            .building({.town = 0, .office = 0, .type = kMetalWorks})
            .building({.town = 1, .office = 1, .type = kTraderOffice})
            .building({.town = 0, .office = 2, .type = kTraderOffice})
            .building({.town = 0, .office = 2, .type = kGrainFarm})
            .building({.town = 1, .office = 3, .type = kGrainFarm})
            .building({.town = 0, .type = kChurch})
            .building({.town = 0, .type = kFountainBig})
            .building({.town = 1, .type = kFountainSmall});

        plan.convoy({.owner = 3, .town = 0, .cargo = true, .ships = 2, .captain = true})
            .convoy({.owner = 3, .cell = {20, 20}, .cargo = true, .ships = 1, .captain = true})
            .convoy({.owner = 1, .town = 1, .cargo = true, .ships = 1})
            .convoy({.owner = 2, .cell = {30, 24}, .cargo = true, .ships = 1});
        for (std::size_t c = 0; c < 4; ++c) {
            for (std::uint32_t good : {2u, 12u, 14u, 17u}) {
                plan.convoyAt(c).cargo()->setGoods(good, 30 + good, 11.0f);
            }
        }
        if (extend) {
            extend(plan);
        }
        return plan.build();
    }

private:
    FreshSingletons m_singletons;
    Core::RefPtr<Shared::DataMgr> m_rules = Core::makeRef<Shared::DataMgr>();
    std::unique_ptr<ServerThreadHarness> m_harness;
};

} // namespace TestSupport
