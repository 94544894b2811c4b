// The convoy send actions on the server: the goods on their way to each town follow every change
// of a convoy's target, a convoy entering port pays its toll and delivers its castaway, a new
// convoy is set to its order, and the mission logics hear of what happened.
#include "server/ServerFixture.h"

#include "core/Messaging/Message.h"
#include "database/DatabaseTypes.h"
#include "database/Fleet/Captain.h"
#include "database/Fleet/Convoy.h"
#include "database/Fleet/Ship.h"
#include "database/SeaMap/Route.h"
#include "database/Towns/Town.h"
#include "database/Trade/GoodsContainer.h"
#include "database/Traders/PlayerData.h"
#include "server/Engine/ServerMessages.h"
#include "server/Fleet/ConvoyOrders.h"
#include "server/Fleet/ConvoySendActions.h"
#include "server/Players/MessageActions.h"
#include "server/World/AiEvents.h"
#include "server/World/EventRules.h"
#include "server/World/ServerSeaMap.h"
#include "server/Engine/ServerActionDbUpdate.h"
#include "shared/DbAccess/ShipCosts.h"
#include "shared/DbAction/Captain/DbActionCreateCaptain.h"
#include "shared/DbAction/Captain/DbActionDeleteCaptain.h"
#include "shared/DbAction/Convoy/DbActionConvoySwapCaptains.h"
#include "support/RuleWorld.h"
#include "support/Singletons.h"
#include "support/TestWorld.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <utility>
#include <vector>

namespace {

using Database::SeaMapCell;
using Server::MessageCode;

// What the server queue delivered, by code and record.
struct Heard {
    // Pairs stand in the order the queue delivered them. heard() moves the list out, so a check
    // sees what came since the last call and nothing older.
    std::vector<std::pair<MessageCode, Database::Data*>> messages;
    // The cast is unchecked. It holds because the fixture connects this method to four codes whose
    // messages carry a record; a message connected here without one would be read as the wrong
    // type.
    void on(const Core::Message& message)
    {
        const auto& object = static_cast<const Server::ObjectMessageBase&>(message);
        messages.emplace_back(object.code(), object.recordData());
    }
};

// The tests name records by the order in which the constructor adds them: town 0 and 1, trader 0
// the player and 1 the pirate, convoy 0 the player's at sea, 1 the pirate's, 2 the player's
// without cargo or ships, 3 the player's lying in town 0. Add new records behind these, or the
// indexes in the tests shift.
class ConvoySendActionsTest : public ServerTest::ServerFixture {
protected:
    ConvoySendActionsTest()
    {
        Database::registerDatabaseTypes(m_singletons.library());
        // The two rewards differ by a factor of ten, so the money afterwards shows which one was
        // paid. The castaway test overwrites the first per case and leaves the second at 1000.
        m_rules->seaMapMovement.castawayReward = 100;
        m_rules->seaMapMovement.castawayRewardHome = 1000;
        m_world.town({.cell = SeaMapCell{10, 10}})
            .town({.cell = SeaMapCell{40, 12}})
            .trader({.home = 0, .player = true, .money = 5000})
            .trader({.kind = Database::Trader::kFirstPirateKind})
            .convoy({.owner = 0, .cell = {20, 20}, .cargo = true, .ships = 1})
            .convoy({.owner = 1, .cell = {25, 20}, .cargo = true, .ships = 1})
            .convoy({.owner = 0, .cell = {30, 20}})
            .convoy({.owner = 0, .town = 0, .cargo = true, .ships = 1});
        // Only these four codes reach m_heard. A test that compares the whole list from heard()
        // therefore also proves that none of the other three was posted, but says nothing about
        // further codes.
        for (const MessageCode code : {MessageCode::TownBlockaded, MessageCode::ConvoyCreated,
                                       MessageCode::ConvoyDestroyed, MessageCode::ConvoyIntoPort}) {
            m_connections.push_back(m_server.messages().connect(Server::serverMessageId(code), &m_heard, &Heard::on));
        }
    }
    // Runs before the members and the base are destroyed, so the handler still exists when the
    // last messages go out. Messages, actions and events can point at records of the world; that
    // is why the queues are emptied before its contents are destroyed.
    ~ConvoySendActionsTest() override
    {
        m_server.messages().dispatchAll();
        m_server.sendQueue().clear();
        m_server.eventQueue().clear();
        m_world.world().destroyContents();
    }

    Database::Town& town(std::size_t i) { return m_world.townAt(i); }
    Database::Trader& player() { return m_world.traderAt(0); }
    Database::Convoy& playerConvoy() { return m_world.convoyAt(0); }
    Database::Convoy& pirateConvoy() { return m_world.convoyAt(1); }

    // Queues the action and applies everything queued.
    void apply(Shared::Sv2ClAction* action)
    {
        // Takes a raw pointer from new that the callers do not delete. A test that wants to ask
        // the action something afterwards has to hold a reference of its own.
        Server::queueAction(m_server, action);
        // Creating an action may already change the world, as the castaway test shows. The rest
        // follows when the queue is applied here, so checks behind apply() see both parts
        // together.
        m_server.sendQueue().applyAndDiscard();
    }
    std::vector<std::pair<MessageCode, Database::Data*>> heard()
    {
        // Messages wait in the queue until they are dispatched; without this call the list would
        // miss whatever the last action posted.
        m_server.messages().dispatchAll();
        // Leaves an empty list behind, so a bare call to heard() serves to drop messages a test
        // does not look at.
        return std::exchange(m_heard.messages, {});
    }
    // The kinds and due steps of the queued events.
    std::vector<std::pair<std::uint32_t, std::uint32_t>> events()
    {
        // Reads the queue without taking anything out. Events of earlier steps show up again until
        // a test clears the queue itself.
        std::vector<std::pair<std::uint32_t, std::uint32_t>> out;
        m_server.eventQueue().forEach([&](const Server::Event& event) { out.emplace_back(event.kind(), event.dueStep()); });
        return out;
    }
    // Puts the convoy under way by giving its mover a route of one point directly. No action is
    // involved, so the table of incoming goods is not told and keeps what the last action counted.
    static void sail(Database::Convoy& convoy, SeaMapCell to)
    {
        auto route = Core::makeRef<Database::Route>();
        route->points().push_back(to);
        convoy.mover().setRoute(route.get(), false);
    }

    // Declared first and so destroyed last: the world, the listener and the connections go while
    // the singletons are still in place.
    TestSupport::FreshSingletons m_singletons;
    TestSupport::TestWorld m_world;
    Heard m_heard;
    // Declared behind m_heard, so the connections are released before the object they call.
    std::vector<Core::MessageQueue::ConnectionRef> m_connections;
};

// The move, stop and blockade actions and the map's own placing and removing of a convoy all
// report to the table: a convoy is still counted once, and taking it off leaves the others.
TEST_F(ConvoySendActionsTest, EachConvoyIsCountedOnceForOneTown)
{
    Server::ServerSeaMap& seaMap = m_server.seaMap();
    Database::Convoy& other = playerConvoy();
    // Ten units of good 2 here and thirty in the second convoy give the 40 checked below. Both use
    // the same good, so a mistake with one cargo shows in the shared sum.
    other.cargo()->setGoods(2, 10, 1.0f);
    apply(new Server::ServerActionConvoyMove(m_server, &other, &town(1), SeaMapCell{}));
    sail(other, SeaMapCell{40, 12});

    // This convoy lies in town 0, so its move order also takes it out of port. If both the order
    // and the departure counted it, the count would be 3 and the amount 70 instead of 2 and 40.
    Database::Convoy& leaving = m_world.convoyAt(3);
    leaving.cargo()->setGoods(2, 30, 1.0f);
    apply(new Server::ServerActionConvoyMove(m_server, &leaving, &town(1), SeaMapCell{}));
    EXPECT_TRUE(seaMap.countsIncoming(leaving));
    EXPECT_EQ(seaMap.incomingFor(1).count, 2u) << "leaving port counts it once";
    EXPECT_EQ(seaMap.incomingFor(1).amounts[2], 40u);
    EXPECT_EQ(seaMap.incomingFor(0).count, 0u);
    EXPECT_EQ(seaMap.incoming().convoyCount, 2u);

    // Goods taken aboard under way were never counted, so they are not taken off either.
    sail(leaving, SeaMapCell{40, 12});
    // 30 units were counted at departure and 90 are aboard now. Taking off the present hold would
    // turn 40 into less than nothing; taking off what was counted leaves 40 - 30 = 10, the other
    // convoy's cargo.
    leaving.cargo()->setGoods(2, 90, 1.0f);
    apply(new Server::ServerActionConvoyBlockade(m_server, &leaving, &town(1), 3, false));
    EXPECT_FALSE(seaMap.countsIncoming(leaving));
    EXPECT_EQ(seaMap.incomingFor(1).count, 1u) << "taken off once, not twice";
    EXPECT_EQ(seaMap.incomingFor(1).amounts[2], 10u) << "the other convoy's cargo stays";
    EXPECT_EQ(seaMap.incoming().convoyCount, 1u);

    // Destroying the last counted convoy has to bring the town's count, its amounts and the
    // overall count back to zero together, without a stop order before it.
    apply(new Server::ServerActionConvoyDestroy(m_server, &other));
    EXPECT_EQ(seaMap.incomingFor(1).count, 0u);
    EXPECT_EQ(seaMap.incomingFor(1).amounts[2], 0u);
    EXPECT_EQ(seaMap.incoming().convoyCount, 0u);
    // Drops the messages of the blockade and the destruction; this test looks at the table alone.
    heard();
}

// Leads one convoy through a chain of targets: town 1, town 0, a stop, a sea position and a
// blockade of town 1. Each stage starts from the table the one before left, so the order of the
// blocks matters.
TEST_F(ConvoySendActionsTest, TheIncomingGoodsFollowEveryChangeOfTarget)
{
    Server::ServerSeaMap& seaMap = m_server.seaMap();
    Database::Convoy& convoy = playerConvoy();
    // Two different goods, so that the table is seen to keep its amounts apart by good and not
    // just as one total.
    convoy.cargo()->setGoods(3, 40, 1.0f);
    convoy.cargo()->setGoods(5, 10, 1.0f);

    apply(new Server::ServerActionConvoyMove(m_server, &convoy, &town(1), SeaMapCell{}));
    EXPECT_EQ(seaMap.incomingFor(1).count, 1u);
    EXPECT_EQ(seaMap.incomingFor(1).amounts[3], 40u);
    EXPECT_EQ(seaMap.incomingFor(1).amounts[5], 10u);
    EXPECT_EQ(seaMap.incoming().convoyCount, 1u);

    // Under way with more aboard than was counted, it turns for the other town.
    sail(convoy, SeaMapCell{30, 12});
    // 40 units were counted for town 1, and 60 are aboard when the convoy turns. Town 1 must give
    // back its 40 and end at 0, while town 0 receives the 60 of the present hold.
    convoy.cargo()->setGoods(3, 60, 1.0f);
    apply(new Server::ServerActionConvoyMove(m_server, &convoy, &town(0), SeaMapCell{}));
    EXPECT_EQ(seaMap.incomingFor(1).count, 0u);
    EXPECT_EQ(seaMap.incomingFor(1).amounts[3], 0u) << "what was counted goes, nothing more";
    EXPECT_EQ(seaMap.incomingFor(0).amounts[3], 60u);
    EXPECT_EQ(seaMap.incoming().convoyCount, 1u);

    // A new route puts the convoy under way again before the stop, which must remove the 60 units
    // counted for town 0.
    sail(convoy, SeaMapCell{15, 12});
    apply(new Server::ServerActionConvoyStop(m_server, &convoy));
    EXPECT_EQ(seaMap.incomingFor(0).count, 0u);
    EXPECT_EQ(seaMap.incomingFor(0).amounts[3], 0u);
    EXPECT_EQ(seaMap.incoming().convoyCount, 0u);

    // Neither a sea position nor a convoy without a hold is counted.
    apply(new Server::ServerActionConvoyMove(m_server, &convoy, nullptr, SeaMapCell{5, 5}));
    // Convoy 2 is given a real town as target, unlike the line before. What keeps it out of the
    // table is the missing hold alone.
    apply(new Server::ServerActionConvoyMove(m_server, &m_world.convoyAt(2), &town(1), SeaMapCell{}));
    EXPECT_EQ(seaMap.incoming().convoyCount, 0u);
    EXPECT_EQ(seaMap.incomingFor(1).count, 0u);

    // A convoy that starts a blockade leaves the count of the town it was heading for.
    apply(new Server::ServerActionConvoyMove(m_server, &convoy, &town(1), SeaMapCell{}));
    sail(convoy, SeaMapCell{40, 12});
    apply(new Server::ServerActionConvoyBlockade(m_server, &convoy, &town(1), 3, false));
    EXPECT_EQ(seaMap.incoming().convoyCount, 0u);
    // The comparison covers the whole test, since heard() was not called before: the moves and the
    // stop posted none of the four codes, and the blockade posted exactly one message, naming the
    // town and not the convoy.
    EXPECT_EQ(heard(), (std::vector<std::pair<MessageCode, Database::Data*>>{{MessageCode::TownBlockaded, &town(1)}}));
}

// The actions here are made but not queued. The reward, the message and the removal of the
// castaway happen while the action is created, so the checks follow directly on the constructor.
TEST_F(ConvoySendActionsTest, ACastawayIsDeliveredOnEntryAndOnlyAPlayerIsRewarded)
{
    constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
    struct Case {
        const char* what;
        bool playerOwned;
        // The castaway's home, as a town index. The convoy enters town 1 in each case, so 1 means
        // delivered at home, with the fixture's 1000, and 0 means elsewhere, with the case's own
        // reward.
        std::uint8_t home;
        std::uint32_t reward; // the rules' reward away from home
        std::int32_t before;
        std::int32_t after;
    };
    // The home case gives 5000 + 1000 = 6000 although its reward field says 100. In the saturating
    // case, 100 added to a balance 50 below the largest 32-bit value would overflow, so the
    // balance stops at that largest value. The pirate is at the castaway's home and still gets
    // nothing.
    const Case cases[] = {
        {"delivered home", true, 1, 100, 5000, 6000},
        {"delivered elsewhere", true, 0, 100, 5000, 5100},
        {"a reward of 0 is still told", true, 0, 0, 5000, 5000},
        {"the reward saturates", true, 0, 100, kMax - 50, kMax},
        {"a pirate only lets him go", false, 1, 100, 0, 0},
    };
    for (const Case& c : cases) {
        m_rules->seaMapMovement.castawayReward = c.reward;
        Database::Convoy& convoy = c.playerOwned ? playerConvoy() : pirateConvoy();
        // Sets the balance that money() reads back, so the cases do not build on each other's
        // results.
        convoy.owner()->setPointsWord(c.before);
        // The named town is how a convoy carries a castaway. After delivery both the town and its
        // valid flag must be gone, or the next port would pay again.
        convoy.setNamedTown(c.home);
        // Taken before the action, to show that the reward changes the balance but none of the
        // day's booked figures. The toll test below is the opposite case.
        const auto day = player().playerData->statistics().dayValues.words;

        // The action was not handed to the queue, so the test takes over the reference from new
        // and releases it at the end of the case.
        const auto action = Core::RefPtr<Server::ServerActionConvoyIntoPort>::adopt(
            new Server::ServerActionConvoyIntoPort(m_server, &convoy, &town(1)));
        EXPECT_EQ(convoy.owner()->money(), c.after) << c.what;
        // As the action itself was not queued, whatever is pending is what its constructor sent:
        // one message for the player, even with a reward of 0, and none for the pirate.
        EXPECT_EQ(m_server.sendQueue().pendingCount(), c.playerOwned ? 1u : 0u) << c.what << ": the message";
        EXPECT_EQ(convoy.flagWord() & Database::Convoy::kNamedTownValid, 0) << c.what;
        EXPECT_EQ(convoy.namedTown(), Database::Convoy::kNoTown) << c.what;
        EXPECT_EQ(player().playerData->statistics().dayValues.words, day) << c.what << ": a gift books nothing";
        // Discards the message unapplied, so that the next case counts from zero.
        m_server.sendQueue().clear();
    }

    // The player's convoy gave up its castaway in the last case it took part in. Entering once
    // more must neither pay nor send a message.
    const std::int32_t before = player().money();
    const auto again = Core::RefPtr<Server::ServerActionConvoyIntoPort>::adopt(
        new Server::ServerActionConvoyIntoPort(m_server, &playerConvoy(), &town(1)));
    EXPECT_EQ(player().money(), before) << "no castaway, no reward";
    EXPECT_EQ(m_server.sendQueue().pendingCount(), 0u);
}

// Checks the choice of the activity state by itself; stateInPort is static and works without an
// action. The numbers it returns are activity states, where 3 is idle, and are not the order
// numbers given to setState.
TEST_F(ConvoySendActionsTest, APortGivesAPlayersIdleConvoyNoTradingTurn)
{
    Database::Convoy& convoy = playerConvoy();
    EXPECT_EQ(Server::ServerActionConvoyIntoPort::stateInPort(&convoy, &town(0)), 3u) << "a player's, without order";
    // Here 3 is an order, the trade route. It makes the result change from 3, idle, to 0, although
    // the owner and the town stay the same.
    convoy.setState(3);
    EXPECT_EQ(Server::ServerActionConvoyIntoPort::stateInPort(&convoy, &town(0)), 0u) << "on a trade route";
    EXPECT_EQ(Server::ServerActionConvoyIntoPort::stateInPort(&pirateConvoy(), &town(0)), 0u) << "a computer's";
    // The same pirate convoy got 0 with a town, so this call shows that the town is part of the
    // decision.
    EXPECT_EQ(Server::ServerActionConvoyIntoPort::stateInPort(&pirateConvoy(), nullptr), 3u) << "no town";
}

// The toll is the town's rate times the units in the hold. With 70 units of one good and 50 of
// another at a rate of 2 that is 120 * 2 = 240, which leaves 4760 of 5000.
TEST_F(ConvoySendActionsTest, APlayersConvoyPaysTheHarbourTollByItsCargo)
{
    struct Case {
        const char* what;
        bool playerOwned;
        std::uint32_t tollRate;
        std::uint32_t order;
        std::int32_t paid;
        bool told; // the mission logics hear of the arrival
    };
    // Order 4, the escort, pays like the others but is not reported, while order 9 is. Payment and
    // report are separate decisions, which is why a case states both.
    const Case cases[] = {
        {"a toll of 2 on 120 units", true, 2, 0, 240, true},
        {"no toll", true, 0, 3, 0, true},
        {"an escort is not reported", true, 2, 4, 240, false},
        {"an expedition is reported", true, 2, 9, 240, true},
        {"a pirate pays nothing and is not reported", false, 2, 0, 0, false},
    };
    for (const Case& c : cases) {
        Database::Convoy& convoy = c.playerOwned ? playerConvoy() : pirateConvoy();
        // Each case loads the hold afresh. The capacity is set to 500 to leave room for the 120
        // units, and the owner starts again at 5000.
        convoy.cargo()->clear();
        convoy.cargo()->setCapacity(500);
        convoy.cargo()->setGoods(2, 70, 1.0f);
        convoy.cargo()->setGoods(9, 50, 1.0f);
        convoy.setState(c.order);
        convoy.owner()->setPointsWord(5000);
        // This status value is the rate of the toll. It is set for town 0, the town the convoy
        // enters below.
        town(0).status.tripleValue = c.tollRate;
        // Figure 7 of the day adds up over the cases, so each case compares with its own starting
        // value.
        const std::uint32_t payments = player().playerData->statistics().dayValues.words[7];

        apply(new Server::ServerActionConvoyIntoPort(m_server, &convoy, &town(0)));
        EXPECT_EQ(convoy.location(), &town(0)) << c.what;
        EXPECT_EQ(convoy.owner()->money(), 5000 - c.paid) << c.what;
        if (c.playerOwned) {
            // A payment lowers this unsigned figure. Starting at 0, a toll of 240 gives
            // 4294967056, and the expected value wraps round in the same way, so the comparison
            // holds.
            EXPECT_EQ(player().playerData->statistics().dayValues.words[7], payments - static_cast<std::uint32_t>(c.paid))
                << c.what << ": booked as a payment";
        }
        const auto told = heard();
        EXPECT_EQ(told.size(), c.told ? 1u : 0u) << c.what;
        // The size check above does not stop the test, so the list is tested again before its
        // first entry is read.
        if (c.told && !told.empty()) {
            EXPECT_EQ(told[0], (std::pair<MessageCode, Database::Data*>{MessageCode::ConvoyIntoPort, &convoy}));
        }
        // Back to sea for the next case.
        convoy.setLocation(nullptr);
    }
}

// The convoy is complete as soon as its action is queued. The queue is not applied here but
// cleared at the end of each case, so the checks show what creating and queueing do by themselves.
TEST_F(ConvoySendActionsTest, ANewConvoyIsSetToItsOrder)
{
    struct Case {
        const char* what;
        // Passed to the action as the kind of convoy and expected back from state(), so it is the
        // order number as well.
        std::uint8_t kind;
        bool inTown;
        std::uint32_t mode;         // its activity state afterwards
        bool tradeAi;               // a trade AI event due 5 steps on
        // Crew is counted in thousandths of a sailor: 2000 is the two the ship comes with, 12000
        // the twelve it has room for.
        std::uint32_t crew;         // its ship's crew afterwards
        bool fighting;              // its armed ship chosen to fight
    };
    // Kinds 1 and 2 fill the crew and choose fighters. The trade AI starts for 1 and 3, which lie
    // in town, and not for 2 at sea. Kind 6 changes nothing beyond the order.
    const Case cases[] = {
        {"no order, in town: idle", 0, true, 3, false, 2000, false},
        {"a trade route in town: its AI starts", 3, true, 3, true, 2000, false},
        {"a trading convoy in town: AI, a full crew and its fighters", 1, true, 0, true, 12000, true},
        {"a trading convoy at sea: a full crew and its fighters", 2, false, 7, false, 12000, true},
        {"a pirate raider: nothing more", 6, true, 3, false, 2000, false},
    };
    for (const Case& c : cases) {
        auto ship = Core::makeRef<Database::Ship>();
        ship->setValueS(12);
        ship->setValueR(2000);
        ship->setMaximumHitPoints(100);
        // Half of the hit points, which the convoy must show as a condition of 50.
        ship->setHitPoints(50);
        // Four guns make the ship armed. The choice of fighters needs an armed ship to pick, so
        // the flag can tell the trading kinds from the rest.
        ship->setValueByte(4);
        auto* action = new Server::ServerActionConvoyCreate(m_server, &player(), ship.get(), nullptr,
                                                            c.inTown ? &town(0) : nullptr, SeaMapCell{7, 7}, c.kind,
                                                            Server::ServerActionConvoyCreate::kNoSelectingPlayer, 0xFFFF);
        // A reference of the test's own, so that the action can still be asked for its convoy
        // after it went to the queue.
        const Core::RefPtr<Server::ServerActionConvoyCreate> hold(action);
        Server::queueAction(m_server, action);
        Database::Convoy* convoy = hold->convoy();
        ASSERT_NE(convoy, nullptr) << c.what;
        EXPECT_EQ(convoy->state(), c.kind) << c.what << ": the kind is its order";
        EXPECT_EQ(convoy->mode(), c.mode) << c.what;
        EXPECT_EQ(convoy->condition(), 50u) << c.what;
        EXPECT_EQ(ship->valueR(), c.crew) << c.what;
        EXPECT_EQ(ship->flag(), c.fighting) << c.what;
        // At most one event, with its due step. The raider and the convoy without order must leave
        // the queue empty, so a stray event fails the case as well.
        const auto expected = c.tradeAi ? std::vector<std::pair<std::uint32_t, std::uint32_t>>{{
                                              Server::EventConvoyTradeAi::kKind, 5}}
                                        : std::vector<std::pair<std::uint32_t, std::uint32_t>>{};
        EXPECT_EQ(events(), expected) << c.what;
        EXPECT_EQ(heard(), (std::vector<std::pair<MessageCode, Database::Data*>>{{MessageCode::ConvoyCreated, convoy}}))
            << c.what;
        // events() does not remove what it reads; without this the next case would find the event
        // of this one.
        m_server.eventQueue().clear();
        m_server.sendQueue().clear();
    }
}

// However a captain comes aboard (with the new convoy, swapped from another, made on board) or
// leaves, the convoy sails from that moment at its ships' speed raised by his sailing level, 2 in
// a hundred a level: the recalculation a load makes finds nothing left to change.
TEST_F(ConvoySendActionsTest, AConvoysSpeedFollowsItsCaptainFromTheMomentHeIsAboard)
{
    // One level is worth 2 percent of 32, which is 0.64. Levels 1, 2 and 3 give 32.64, 33.28 and
    // 33.92, the numbers expected below.
    constexpr float kShipSpeed = 32.0f;
    // The fraction of the skill does not count: 1.4 works as level 1 and 2.3 as level 2. The other
    // skill of 4 would raise the speed to 34.56 if it were used by mistake.
    const auto captainOfSkill = [](float sailing) {
        auto captain = Core::makeRef<Database::Captain>();
        captain->setSkill(Database::Captain::kSailingSkill, sailing);
        captain->setSkill(0, 4.0f); // only sailing counts
        return captain;
    };
    // Without a location the convoy starts at sea at the given cell. The convoy is returned in a
    // reference of its own, as the action that made it is released at the end.
    const auto create = [&](Database::Captain* captain, Database::Hideout* location) {
        auto ship = Core::makeRef<Database::Ship>();
        ship->setSpeed(kShipSpeed);
        ship->setMaximumHitPoints(100);
        ship->setHitPoints(100);
        const Core::RefPtr<Server::ServerActionConvoyCreate> action(new Server::ServerActionConvoyCreate(
            m_server, &player(), ship.get(), captain, location, SeaMapCell{7, 7}, 0,
            Server::ServerActionConvoyCreate::kNoSelectingPlayer, 0xFFFF));
        apply(action.get());
        return Core::RefPtr<Database::Convoy>(action->convoy());
    };
    // The speed now, and what a load's recalculation would make of it.
    const auto speeds = [](Database::Convoy& convoy) {
        // Has to be read before recalculate(), which sets the speed anew. The two halves of the
        // pair differ if an action forgot to update the speed itself.
        const float now = convoy.mover().speed();
        convoy.recalculate();
        return std::make_pair(now, convoy.mover().speed());
    };
    // Both halves must match the expected number exactly; the pairs are compared without a
    // tolerance.
    const auto at = [](float speed) { return std::make_pair(speed, speed); };

    const Core::RefPtr<Database::Captain> first = captainOfSkill(1.4f);
    const Core::RefPtr<Database::Captain> second = captainOfSkill(2.3f);
    const Core::RefPtr<Database::Convoy> inTown = create(first.get(), &town(0));
    const Core::RefPtr<Database::Convoy> atSea = create(second.get(), nullptr);
    ASSERT_TRUE(inTown && atSea);
    ASSERT_EQ(inTown->captain(), first.get());
    EXPECT_EQ(speeds(*inTown), at(32.64f)) << "created in town under a captain of level 1";
    EXPECT_EQ(speeds(*atSea), at(33.28f)) << "created at sea under a captain of level 2";

    // Both convoys change in one action, so both speeds must be right at once: the raised 33.28
    // moves to the convoy in town and 32.64 to the one at sea.
    apply(new Server::ServerActionDbUpdate<Shared::DbActionConvoySwapCaptains>(m_server, inTown.get(), atSea.get()));
    ASSERT_EQ(inTown->captain(), second.get());
    EXPECT_EQ(speeds(*inTown), at(33.28f)) << "the captains swapped";
    EXPECT_EQ(speeds(*atSea), at(32.64f)) << "the captains swapped";

    // After the swap the second captain commands the convoy in town, so that is the one that must
    // fall back to the plain 32.
    apply(new Server::ServerActionDbUpdate<Shared::DbActionDeleteCaptain>(m_server, second.get()));
    ASSERT_EQ(inTown->captain(), nullptr);
    EXPECT_EQ(speeds(*inTown), at(kShipSpeed)) << "its captain gone";

    // The second entry is the sailing skill; the speed of 33.92 below follows from its 3.
    const Shared::DbActionCreateCaptain::Skills skills = {0, 3, 0, 0};
    // Held by the test so that the new captain can be read from the action after it was applied.
    const Core::RefPtr<Server::ServerActionDbUpdate<Shared::DbActionCreateCaptain>> made(
        new Server::ServerActionDbUpdate<Shared::DbActionCreateCaptain>(m_server, nullptr, Database::ByteTriple{},
                                                                         skills, inTown.get()));
    apply(made.get());
    ASSERT_NE(made->captain(), nullptr);
    ASSERT_EQ(inTown->captain(), made->captain());
    EXPECT_EQ(speeds(*inTown), at(33.92f)) << "a captain of level 3 made on board";
}

// Follows share one event: the first order queues a pursuit due at step 1, the second finds it
// queued and adds none. The events are not cleared in between, so the later size checks count from
// the start of the test.
TEST_F(ConvoySendActionsTest, AFollowerIsPutOnPursuitOnceAndAGoneConvoyIsReported)
{
    Database::Convoy& follower = playerConvoy();
    apply(new Server::ServerActionConvoyFollow(m_server, &follower, &pirateConvoy()));
    EXPECT_EQ(follower.followTarget(), &pirateConvoy());
    EXPECT_EQ(follower.state(), 7u);
    EXPECT_EQ(events(), (std::vector<std::pair<std::uint32_t, std::uint32_t>>{{Server::kConvoyPursuit, 1}}));

    apply(new Server::ServerActionConvoyFollow(m_server, &follower, &m_world.convoyAt(2)));
    EXPECT_EQ(events().size(), 1u) << "already in pursuit";
    Database::Convoy& idle = m_world.convoyAt(2);
    // Following nobody is a valid request. It must leave the convoy without order and must not
    // start a pursuit.
    apply(new Server::ServerActionConvoyFollow(m_server, &idle, nullptr));
    EXPECT_EQ(idle.state(), 0u) << "following nobody";
    EXPECT_EQ(events().size(), 1u);

    Database::Convoy& gone = pirateConvoy();
    apply(new Server::ServerActionConvoyDestroy(m_server, &gone));
    EXPECT_EQ(gone.owner(), nullptr);
    // The whole list is compared, so the follow orders before it posted none of the listened
    // codes.
    EXPECT_EQ(heard(), (std::vector<std::pair<MessageCode, Database::Data*>>{{MessageCode::ConvoyDestroyed, &gone}}));
}

// The same raid is ordered twice, first with a base and then without. The target is town 1 both
// times, so the difference comes from the base alone.
TEST_F(ConvoySendActionsTest, ARaidIsRunFromItsBase)
{
    apply(new Server::ServerActionConvoyPirateAi(m_server, &pirateConvoy(), &town(0), &town(1)));
    const auto queued = events();
    // Stops the test here if nothing was queued, because the next line reads the first entry.
    ASSERT_EQ(queued.size(), 1u);
    EXPECT_EQ(queued[0].first, 7u) << "the raid's event";
    // Needed for the second half: the empty queue below then proves that an order without a base
    // adds no event.
    m_server.eventQueue().clear();

    apply(new Server::ServerActionConvoyPirateAi(m_server, &pirateConvoy(), nullptr, &town(1)));
    EXPECT_TRUE(events().empty()) << "no base, no raid";
}

// ---- On a running server ----

using TestSupport::RuleWorld;

// Combines the castaway and the toll in one arrival on a server with a client attached, and checks
// that the client's world still equals the server's.
TEST(ConvoySendActionsWorldTest, EnteringPortWithATollAndACastawayLeavesTheClientWithTheServersWorld)
{
    RuleWorld world;
    // The client may have been told messages before the test starts, so their number is taken
    // first and the check looks for two more.
    const std::size_t toldBefore = world.harness().client().fieldsOf(Server::ServerActionMessageUserMessage::kType).size();
    // The player's money when the convoy arrives: the start money less the first day's wages.
    std::int32_t before = 0;
    world.run([&before](Server::ServerData& server, Database::World& w) {
        before = RuleWorld::trader(w, RuleWorld::Role::Player).money();
        Database::Convoy& convoy = *RuleWorld::trader(w, RuleWorld::Role::Player).convoys.at(1);
        // Sets a toll rate of 3 in the town the convoy enters; the castaway's home is the other
        // town, so the reward is 100 and not the one for home.
        RuleWorld::town(w, 1).setStatusValues(3);
        convoy.setNamedTown(0);
        Server::queueAction(server, new Server::ServerActionConvoyIntoPort(server, &convoy, &RuleWorld::town(w, 1)));
    });
    EXPECT_TRUE(world.clientAgrees());
    EXPECT_EQ(world.harness().client().fieldsOf(Server::ServerActionMessageUserMessage::kType).size(), toldBefore + 2)
        << "the castaway's reward and the toll";
    world.run([&before](Server::ServerData&, Database::World& w) {
        const Database::Convoy& convoy = *RuleWorld::trader(w, RuleWorld::Role::Player).convoys.at(1);
        EXPECT_EQ(convoy.location(), &RuleWorld::town(w, 1));
        // The cargo of goods 2, 12, 14 and 17 (30 + the good each) at 3 a unit, and the reward away
        // from the castaway's home.
        EXPECT_EQ(RuleWorld::trader(w, RuleWorld::Role::Player).money(), before + 100 - 165 * 3);
    });
}

// The same ship list is given to a pirate and to the player, to show that the order of the new
// convoy follows from its owner.
TEST(ConvoySendActionsWorldTest, CreatingAndDestroyingConvoysLeavesTheClientWithTheServersWorld)
{
    RuleWorld world;
    world.run([](Server::ServerData& server, Database::World& w) {
        // Types and counts belong together by position: two ships of type 0 and one of type 1,
        // which makes the three ships checked below.
        const std::uint8_t types[] = {0, 1};
        const std::uint32_t counts[] = {2, 1};
        Database::Trader& pirate = RuleWorld::trader(w, RuleWorld::Role::Pirate);
        Database::Convoy* raiders =
            Server::DbAccess::createConvoyWithShips(server, &pirate, &RuleWorld::town(w, 0), 0, types, counts, false);
        // Inside this lambda a failed ASSERT leaves the lambda and not the test, so the lines
        // after run() are still carried out.
        ASSERT_NE(raiders, nullptr);
        EXPECT_EQ(raiders->state(), 6u) << "a pirate's convoy sails as a raider";
        EXPECT_EQ(raiders->ships().size(), 3u);
        EXPECT_EQ(raiders->location(), &RuleWorld::town(w, 0));

        Database::Trader& player = RuleWorld::trader(w, RuleWorld::Role::Player);
        Database::Convoy* own =
            Server::DbAccess::createConvoyWithShips(server, &player, &RuleWorld::town(w, 0), 0, types, counts, true);
        ASSERT_NE(own, nullptr);
        EXPECT_EQ(own->state(), 0u);
        EXPECT_EQ(own->ships().size(), 3u);
    });
    // The new records are numbered when their actions are written; then they can be synchronised.
    world.harness().runPasses(1);
    EXPECT_TRUE(world.clientAgrees()) << "made";

    // A run of its own, after the client was found equal, so that a difference found now comes
    // from the destruction.
    world.run([](Server::ServerData& server, Database::World& w) {
        Database::Trader& player = RuleWorld::trader(w, RuleWorld::Role::Player);
        Server::queueAction(server, new Server::ServerActionConvoyDestroy(server, player.convoys.at(0).get()));
    });
    EXPECT_TRUE(world.clientAgrees()) << "destroyed";
}

TEST(ConvoySendActionsWorldTest, ArmingAConvoyWithoutGunsUpgradesItsShips)
{
    RuleWorld world;
    world.run([](Server::ServerData& server, Database::World& w) {
        Database::Convoy& convoy = *RuleWorld::trader(w, RuleWorld::Role::Player).convoys.at(0);
        // The precondition of the test: a ship that already had guns would not show whether
        // armConvoy upgrades it.
        for (const auto& ship : convoy.ships()) {
            ASSERT_EQ(ship->valueByte(), 0u) << "the world's ships carry no guns";
        }
        Server::DbAccess::armConvoy(server, convoy);
    });
    EXPECT_TRUE(world.clientAgrees());
    world.run([&world](Server::ServerData&, Database::World& w) {
        const Database::Convoy& convoy = *RuleWorld::trader(w, RuleWorld::Role::Player).convoys.at(0);
        for (const auto& ship : convoy.ships()) {
            // A bare ship of the same type stands in for the state before arming. Asking the real
            // ship would start from its new level.
            const auto base = Core::makeRef<Database::Ship>();
            base->setType(ship->type());
            const bool upgradable = Shared::DbAccess::shipUpgradeStats(world.rules(), *base, 1).has_value();
            // A type without a first upgrade must stay at level 0; arming may not force a level
            // the rules do not have.
            EXPECT_EQ(ship->byteT(), upgradable ? 1u : 0u);
        }
    });
}

} // namespace
