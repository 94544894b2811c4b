/*
 * Starts a game on a server with a client double, then lets a test run rules on the server's world
 * and compare the two worlds. The constructor reads the rules, makes the harness, has build supply
 * the world and runs passes until the client holds one. After that the server stays paused; run
 * changes its world through the harness, and clientAgrees syncs the records and compares.
 */
#include "support/RuleWorld.h"

#include <stdexcept>

namespace TestSupport {

RuleWorld::RuleWorld(Extend extend, std::uint32_t runAhead, HarnessMaps maps)
{
    Database::registerDatabaseTypes(m_singletons.library());
    readDataSetRules(*m_rules);
    // A short run ahead of the start: the authored world is what the game starts with.
    m_rules->gameRules.preSteps = runAhead;
    m_harness = std::make_unique<ServerThreadHarness>(*m_rules, 1, maps);
    m_harness->onServer([extend = std::move(extend)](Server::ServerData& server) {
        // The creator must be set before startNewGame for the game to open with the world from
        // build. It keeps its own copy of extend, so it does not depend on the outer lambda
        // staying alive.
        server.simulation().setWorldCreator(
            [extend](Server::ServerData& s, std::uint32_t step, const Shared::NewGameSettings&) {
                return build(s.rules(), step, extend);
            });
        server.startNewGame({});
    });
    // Stops at the first pass that gives the client a world; the limit of 100 turns a missing
    // world into a failed expectation instead of a hang.
    for (int pass = 0; pass < 100 && m_harness->client().world() == nullptr; ++pass) {
        m_harness->runPasses(1);
    }
    EXPECT_NE(m_harness->client().world(), nullptr) << "the client never took the world over";
    // The clock stands: the system's own pause, which no client and no bookkeeping lifts.
    m_harness->onServer([](Server::ServerData& server) {
        // The OR keeps the pause reasons already set.
        server.setPauseReasons(server.pauseReasons() | Server::ServerData::kSystemPause);
    });
    // What the records held before anyone looked goes once.
    m_harness->forceSyncAll();
    m_harness->runPasses(1);
}

void RuleWorld::run(Rule rule)
{
    m_harness->onServer([&rule](Server::ServerData& server) {
        Database::World* world = server.simulation().world();
        // A failed assertion leaves only this lambda: the rule is skipped, and look then returns
        // its value-initialized result.
        ASSERT_NE(world, nullptr);
        rule(server, *world);
    });
}

::testing::AssertionResult RuleWorld::clientAgrees()
{
    m_harness->runPasses(1);
    m_harness->forceSyncAll();
    m_harness->runPasses(1);
    return m_harness->compareWorlds();
}

Database::Trader& RuleWorld::trader(Database::World& world, Role role)
{
    if (role == Role::Pirate) {
        // Pirates are taken from the first list of world.pirates(), not from world.traders().
        return *world.pirates().traders[0].at(0);
    }
    for (const auto& trader : world.traders()) {
        if (trader->kind == static_cast<std::uint32_t>(role)) {
            return *trader;
        }
    }
    throw std::logic_error("the rule world has a trader of every role");
}

Database::WorldOwner RuleWorld::build(const Shared::DataMgr& rules, std::uint32_t step, const Extend& extend)
{
    TestWorld plan;
    plan.time(step);
    Database::World& world = plan.world();
    Database::RowTable production;
    for (const Shared::TownData& data : rules.towns) {
        Database::RowTable::Row row;
        // Stops at the shorter of the two lists; keys beyond the town's goods keep the row's
        // defaults.
        for (std::size_t k = 0; k < row.keys.size() && k < data.productionGoods.size(); ++k) {
            row.keys[k] = data.productionGoods[k];
        }
        production.rows.push_back(row);
    }
    world.initializeSettings(production, {}, 1, 0, 0, false);
    world.setCampaignStage(Server::Simulation::kNoHistoryStage);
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
        for (std::uint32_t good = 0; good < Database::kGoodCount; ++good) {
            // Good 3 in town 2, for example, gets 50 + 30 + 200 = 280 at 13.0.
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
            // Good 2 gets 40 + 10 = 50 and good 17 gets 40 + 85 = 125.
            office.storage->setGoods(good, 40 + 5 * good, 12.0f);
        }
    }
    // The office number counts the offices made above, so it has to fit the town: offices 0 and 2
    // stand in town 0, offices 1 and 3 in town 1.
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

    // The owner is a trader index, so the traders must keep their order: 3 is the player, 1 the
    // merchant and 2 the pirate.
    plan.convoy({.owner = 3, .town = 0, .cargo = true, .ships = 2, .captain = true})
        .convoy({.owner = 3, .cell = {20, 20}, .cargo = true, .ships = 1, .captain = true})
        .convoy({.owner = 1, .town = 1, .cargo = true, .ships = 1})
        .convoy({.owner = 2, .cell = {30, 24}, .cargo = true, .ships = 1});
    for (std::size_t c = 0; c < 4; ++c) {
        for (std::uint32_t good : {2u, 12u, 14u, 17u}) {
            plan.convoyAt(c).cargo()->setGoods(good, 30 + good, 11.0f);
        }
    }
    // Runs last, so a test can reach what is authored above by its index. The check is needed
    // because calling an empty std::function throws.
    if (extend) {
        extend(plan);
    }
    return plan.build();
}

} // namespace TestSupport
