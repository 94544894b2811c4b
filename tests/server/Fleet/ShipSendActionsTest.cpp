// The server's ship actions: piracy given up with the last fighting ship, the work of a ship
// moved out of or into a convoy, the messages the missions hear, and the client following.
#include "server/ServerFixture.h"

#include "database/DatabaseTypes.h"
#include "database/Fleet/Convoy.h"
#include "database/Fleet/Ship.h"
#include "database/Fleet/ShipYard.h"
#include "database/Towns/Town.h"
#include "database/World/World.h"
#include "server/Engine/LogicEvent.h"
#include "server/Engine/ServerMessages.h"
#include "server/Engine/Simulation.h"
#include "server/Fleet/ShipSendActions.h"
#include "server/World/EventRules.h"
#include "support/RuleWorld.h"
#include "support/Singletons.h"
#include "support/TestWorld.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using Database::Convoy;
using Database::Ship;

constexpr std::uint32_t kNow = 100000;

// Collects what the ship messages say, in the order they are delivered. The two vectors grow
// together, so entry n of each belongs to the same message.
struct Heard {
    void onShip(const Core::Message& message)
    {
        // The cast is unchecked. It holds only while each code connected to this handler carries
        // an ObjectMessage about a Ship, so a code with another record type needs a handler of its
        // own.
        const auto& about = static_cast<const Server::ObjectMessage<Ship>&>(message);
        codes.push_back(static_cast<int>(about.code()));
        ships.push_back(about.record());
    }
    std::vector<int> codes;
    // Plain pointers that keep no ship alive. The tests compare them as addresses and never read
    // through them.
    std::vector<Ship*> ships;
};

class ShipSendActionsTest : public ServerTest::ServerFixture {
protected:
    ShipSendActionsTest()
    {
        Database::registerDatabaseTypes(m_singletons.library());
        for (const auto code : {Server::MessageCode::ShipTransferred, Server::MessageCode::ShipTraded,
                                Server::MessageCode::ShipCreated}) {
            m_links.push_back(m_server.messages().connect(Server::serverMessageId(code), &m_heard, &Heard::onShip));
        }
    }
    // The body runs before any member is destroyed, so the queues are emptied and the world
    // dropped while the plan and the singletons still exist.
    ~ShipSendActionsTest() override
    {
        m_server.eventQueue().clear();
        m_server.sendQueue().clear();
        m_server.translation().clear();
        m_server.simulation().dropWorld();
    }

    // A town with a yard; a player's convoy (0) and a town merchant's (1) there, and a player's
    // convoy at sea (2), each of two ships.
    void start()
    {
        m_plan.time(kNow);
        m_plan.town({.market = true});
        // The sale in ANewShipAndATradedShipAreTold is made to this yard, so the town needs one
        // before the world is built.
        m_plan.townAt(0).shipYard = Core::makeRef<Database::ShipYard>();
        // The order of these calls fixes the indices: the player is trader 0 and the merchant
        // trader 1, which is what the convoys' .owner and the convoy() helper count by.
        m_plan.trader({.kind = Database::Trader::kHumanPlayer, .home = 0, .player = true})
            .trader({.kind = Database::Trader::kComputerMerchant, .home = 0});
        m_plan.convoy({.owner = 0, .town = 0, .ships = 2})
            .convoy({.owner = 1, .town = 0, .ships = 2})
            .convoy({.owner = 0, .ships = 2});
        // The creator ignores its arguments and builds whatever m_plan holds when createWorld()
        // calls it, so the whole plan has to be set up above this point.
        m_server.simulation().setWorldCreator(
            [this](Server::ServerData&, std::uint32_t, const Shared::NewGameSettings&) { return m_plan.build(); });
        m_server.simulation().createWorld(kNow, {});
        // Drops whatever creating the world has queued, so that workEvents() counts only events
        // that came from the actions a test sends.
        m_server.eventQueue().clear();
    }
    Database::World& world() { return *m_server.simulation().world(); }
    Database::Town& town() { return *world().towns().at(0); }
    // Picks by position in the trader's own list. The player's convoys were planned town first,
    // sea second, hence 0 and 1. The merchant has a single convoy, so asking for his at sea makes
    // at() throw.
    Convoy& convoy(std::size_t owner, bool atSea = false)
    {
        Database::Trader& trader = *world().traders().at(owner);
        return *trader.convoys.at(atSea ? 1 : 0);
    }
    // Queues the action, flushes the server and then delivers the waiting messages, so both the
    // world and m_heard can be checked as soon as this returns. The caller hands over a fresh
    // action and does not delete it.
    void send(Shared::Sv2ClAction* action)
    {
        Server::queueAction(m_server, action);
        flush();
        m_server.messages().dispatchAll();
    }
    // Gives the due steps of the queued ship construction events. The dynamic_cast matches on the
    // exact event type, so events of other kinds in the queue are passed over.
    std::vector<std::uint32_t> workEvents()
    {
        std::vector<std::uint32_t> due;
        m_server.eventQueue().forEach([&](const Server::Event& event) {
            if (dynamic_cast<const Server::LogicEvent<Ship, Server::kShipConstruction>*>(&event) != nullptr) {
                due.push_back(event.dueStep());
            }
        });
        return due;
    }

    TestSupport::FreshSingletons m_singletons;
    TestSupport::TestWorld m_plan;
    Heard m_heard;
    // Declared after m_heard and therefore destroyed before it, so the links go while the object
    // they call still exists.
    std::vector<Core::DelegateBase::ConnectionRef> m_links;
};

TEST_F(ShipSendActionsTest, APlayersConvoyGivesUpPiracyWithItsLastFightingShip)
{
    struct Case {
        const char* what;
        std::size_t owner;
        bool firstFights;
        bool secondFights;
        bool piracyAfter;
    };
    const Case cases[] = {
        {"the last fighter gone", 0, true, false, false},
        {"another fighter stays", 0, true, true, true},
        {"a trader ship gone, a fighter stays", 0, false, true, true},
    };
    start();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Convoy& pirate = convoy(c.owner);
        // Each case destroys one ship of the same convoy, so from the second case on it starts
        // with one and is filled up to two again. Ship and convoy are linked by hand in both
        // directions.
        while (pirate.ships().size() < 2) {
            auto ship = Core::makeRef<Ship>();
            ship->setOwner(pirate.owner());
            ship->setConvoy(&pirate);
            pirate.addShip(ship.get());
        }
        pirate.ships()[0]->setFlag(c.firstFights);
        pirate.ships()[1]->setFlag(c.secondFights);
        pirate.setStateFlag(true);
        // The first ship is the one destroyed, so secondFights alone describes what remains. In
        // the first case it is false and piracy ends; in the other two it is true and piracy
        // stays.
        send(new Server::ServerActionSendShipDestroy(m_server, pirate.ships()[0].get()));
        EXPECT_EQ(pirate.ships().size(), 1u);
        EXPECT_EQ((pirate.flagWord() & Convoy::kStateFlag) != 0, c.piracyAfter);
    }
}

TEST_F(ShipSendActionsTest, AMovedShipKeepsItsPortWorkOnlyInTownOrWithARepairingConvoy)
{
    start();
    Convoy& home = convoy(0);
    Convoy& atSea = convoy(0, true);
    // Both ships are bound before anything moves. Once laidUp has left, joining is no longer at
    // index 1 of the convoy.
    Ship& laidUp = *home.ships()[0];
    Ship& joining = *home.ships()[1];
    laidUp.setValueQ(kNow + 500);
    joining.setValueQ(kNow + 500);
    laidUp.setFlag(true);
    home.setStateFlag(true);

    send(new Server::ServerActionSendShipTransfer(m_server, &laidUp, &town()));
    EXPECT_EQ(laidUp.layUpLocation(), &town());
    EXPECT_EQ(laidUp.valueQ(), kNow + 500);
    EXPECT_EQ(workEvents(), std::vector<std::uint32_t>{kNow}) << "its work goes on in town, due now";
    EXPECT_EQ(home.flagWord() & Convoy::kStateFlag, 0) << "the convoy's only fighter left it";

    atSea.setMode(1);
    send(new Server::ServerActionSendShipTransfer(m_server, &joining, &atSea));
    EXPECT_EQ(joining.valueQ(), kNow + 500) << "a convoy having its ships repaired keeps the work";
    atSea.setMode(7);
    send(new Server::ServerActionSendShipTransfer(m_server, &laidUp, &atSea));
    EXPECT_EQ(laidUp.valueQ(), 0u) << "a convoy at other work ends it";
    // Still the single event from the move into town: neither move into a convoy has raised the
    // count.
    EXPECT_EQ(workEvents().size(), 1u);

    // One message for each of the three transfers, whether the ship went to a town or to a convoy.
    EXPECT_EQ(m_heard.codes, (std::vector<int>{15, 15, 15}));
}

TEST_F(ShipSendActionsTest, AConvoyThatLostAFightingShipMansItsOtherFightersAgain)
{
    start();
    Convoy& home = convoy(0);
    while (home.ships().size() < 3) {
        auto ship = Core::makeRef<Ship>();
        ship->setOwner(home.owner());
        ship->setConvoy(&home);
        home.addShip(ship.get());
    }
    // Holds a reference, so the ship stays valid while it changes convoys and does not depend on
    // its place in the list.
    const Core::RefPtr<Ship> leaving = home.ships()[0];
    Ship& fighter = *home.ships()[1];
    Ship& trader = *home.ships()[2];
    leaving->setFlag(true);
    leaving->setValueS(5);
    leaving->setValueR(5000);
    fighter.setFlag(true);
    fighter.setValueS(10);
    fighter.setValueR(2000);
    trader.setFlag(false);
    trader.setValueS(5);
    trader.setValueR(6000);

    send(new Server::ServerActionSendShipTransfer(m_server, leaving.get(), &convoy(0, true)));
    // The fighter's own 2000 and the trader's 6000 make 8000. The 5000 aboard the leaving ship are
    // not shared out.
    EXPECT_EQ(fighter.valueR(), 8000u) << "every sailor left goes to the fighting ship";
    EXPECT_EQ(trader.valueR(), 0u);
}

TEST_F(ShipSendActionsTest, ANewShipAndATradedShipAreTold)
{
    // Has to come before set() below, which is handed these rules together with the new ship.
    m_rules->shipTypes.resize(1);
    start();
    auto* create = new Server::ServerActionCreateShip(m_server);
    // The temporary reference ends with this statement, so from here on the ship lives only
    // through a reference the action keeps.
    create->set(*m_rules, Core::makeRef<Ship>().get(), world().traders().at(0).get(), &town(), 0, false);
    // Read before sending, because the action is not touched again once it has been queued.
    Ship* made = create->ship();
    send(create);

    Ship& sold = *convoy(0).ships()[0];
    auto* trade = new Server::ServerActionShipTrade(m_server);
    trade->setSale(town().shipYard.get(), &sold);
    send(trade);

    EXPECT_EQ(m_heard.codes, (std::vector<int>{17, 16}));
    EXPECT_EQ(m_heard.ships, (std::vector<Ship*>{made, &sold}));
}

TEST(ShipSendActionsWorldTest, TheClientFollowsEveryShipAction)
{
    TestSupport::RuleWorld world;
    // Each run() changes the server's world, and clientAgrees() afterwards compares the client
    // with it. The steps build on one another: the convoy that loses its front ship here loses its
    // last one in the next step.
    world.run([](Server::ServerData& server, Database::World& w) {
        Database::Trader& player = TestSupport::RuleWorld::trader(w, TestSupport::RuleWorld::Role::Player);
        Convoy& convoy = *player.convoys.front();
        convoy.ships().front()->setFlag(true);
        convoy.setStateFlag(true);
        Server::queueAction(server, new Server::ServerActionSendShipTransfer(server, convoy.ships().front().get(),
                                                                             &TestSupport::RuleWorld::town(w, 0)));
    });
    EXPECT_TRUE(world.clientAgrees()) << "transferred";
    world.run([](Server::ServerData& server, Database::World& w) {
        Database::Trader& player = TestSupport::RuleWorld::trader(w, TestSupport::RuleWorld::Role::Player);
        Server::queueAction(server, new Server::ServerActionSendShipDestroy(
                                        server, player.convoys.front()->ships().back().get()));
    });
    EXPECT_TRUE(world.clientAgrees()) << "destroyed";
    world.run([](Server::ServerData& server, Database::World& w) {
        Database::Town& town = TestSupport::RuleWorld::town(w, 1);
        // A failed ASSERT leaves only this lambda, not the test. No action would be queued then,
        // and the ASSERT in the later lambda would fail as well.
        ASSERT_FALSE(town.shipYard);
        auto* action = new Server::ServerActionTownCreateShipYard(server);
        action->set(&town);
        Server::queueAction(server, action);
    });
    world.clientAgrees(); // the pass applies the step's actions
    world.run([](Server::ServerData&, Database::World& w) {
        Database::Town& town = TestSupport::RuleWorld::town(w, 1);
        ASSERT_TRUE(town.shipYard);
        EXPECT_EQ(town.shipYard->buildClock(), 0u);
    });
    // The result is dropped on purpose: one more pass goes by before the agreement is checked.
    world.clientAgrees();
    EXPECT_TRUE(world.clientAgrees()) << "a town's new shipyard";
}

} // namespace
