// The land treks' send actions: a trek is made with its carts' cargo or a convoy's cargo, is
// routed and sent along the land routes, arrives at the route's end and goes on or does what its
// mode asks, turns round for a new target and ends; the client ends with the server's world.
#include "database/Fleet/Convoy.h"
#include "database/Fleet/Trek.h"
#include "database/TownMap/TownSiteSet.h"
#include "database/Towns/Town.h"
#include "database/Trade/GoodsContainer.h"
#include "database/Traders/Trader.h"
#include "server/Fleet/ConvoyMovement.h"
#include "server/Fleet/TrekSendActions.h"
#include "server/World/AiEvents.h"
#include "server/World/ServerSeaMap.h"
#include "shared/DbAction/Sv2ClActionType.h"
#include "support/RuleWorld.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>

namespace {

using Database::Trek;
using Server::ServerActionSv2ClTrekArrive;
using Server::ServerActionSv2ClTrekCreate;
using TestSupport::RuleWorld;

// Runs a land trek through its actions: created in a town, sent along a land route, brought to its
// end, and there stopped, sent on or dissolved. createTrek or a convoy's creation action comes
// first, and send must succeed before arrive has a route to end. The AI itself is not run here;
// the tests look for its events in the server's queue. After each step clientAgrees brings the
// client up to date, and only then are its received messages counted.
class TrekSendActionsTest : public ::testing::Test {
protected:
    // The ways have to be open before a trek can be routed: over an empty network setTrekRoute
    // refuses even two different towns.
    TrekSendActionsTest() { openCountryways(); }
    ~TrekSendActionsTest() override { m_trek.reset(); }

    // The world's land routes over every countryway of the rules.
    void openCountryways()
    {
        m_world.run([](Server::ServerData& server, Database::World& w) {
            Database::TownSiteSet ways;
            for (std::size_t k = 0; k < server.rules().landRoutes.countryways.size(); ++k) {
                // Bit k stands for the k-th countryway of the rules, so the set must be filled
                // from the same list the land routes are built over.
                ways.set(static_cast<std::uint32_t>(k));
            }
            server.seaMap().landRoutes().attach(&w);
            server.seaMap().landRoutes().rebuild(ways);
        });
    }

    // A trek of the role's trader in town 0, with the carts given.
    void createTrek(RuleWorld::Role role, std::uint16_t carts)
    {
        m_world.run([&](Server::ServerData& server, Database::World& w) {
            auto* create = new ServerActionSv2ClTrekCreate(server, &RuleWorld::town(w, 0), &RuleWorld::trader(w, role),
                                                           carts);
            // Taken before the action is queued, as the raw pointer is given up on the next line.
            m_trek = create->trek();
            Server::queueAction(server, create);
        });
    }

    // The due step of the trek AI event of the trek, if there is one.
    std::optional<std::uint32_t> trekAiDue()
    {
        std::optional<std::uint32_t> due;
        m_world.run([&](Server::ServerData& server, Database::World&) {
            server.eventQueue().forEach([&](const Server::Event& event) {
                const auto* ai = dynamic_cast<const Server::EventTrekAi*>(&event);
                // Comparing the trek matters because the queue can hold AI events of other treks,
                // such as those from earlier cases of a test.
                if (ai != nullptr && ai->trek() == m_trek.get()) {
                    due = ai->dueStep();
                }
            });
        });
        return due;
    }

    std::uint32_t now()
    {
        std::uint32_t step = 0;
        m_world.run(
            [&](Server::ServerData& server, Database::World&) { step = Server::stepsFromNow(server.context(), 0); });
        return step;
    }

    // The trek sent from its town toward the town; whether it went. The send applies with the
    // next flush: the client is brought up to date with it.
    bool send(std::size_t to)
    {
        bool sent = false;
        m_world.run([&](Server::ServerData& server, Database::World& w) {
            sent = Server::DbAccess::sendTrekTo(*m_trek, server, &RuleWorld::town(w, to));
        });
        EXPECT_TRUE(m_world.clientAgrees());
        return sent;
    }

    // The trek reaches the end of the land route it is on, as the map's movement finds it there;
    // the arrival applies with the next flush, and the client is brought up to date with it.
    void arrive()
    {
        m_world.run([&](Server::ServerData& server, Database::World&) {
            Server::DbAccess::arriveTrek(*m_trek, server.seaMap());
        });
        EXPECT_TRUE(m_world.clientAgrees());
    }

    // Counts the destroy messages the client has received since the test began, so it is current
    // only after clientAgrees.
    std::size_t destroysRead()
    {
        return m_world.harness().client().fieldsOf(Shared::Sv2ClActionType::TrekDestroy).size();
    }

    // Declared before the trek, so the world is there when the constructor opens the ways and is
    // destroyed after the reference.
    RuleWorld m_world;
    Core::RefPtr<Trek> m_trek;
};

TEST_F(TrekSendActionsTest, ATrekTakesItsCartsCapacityAndAComputerTraderTheAi)
{
    struct Case {
        RuleWorld::Role role;
        std::uint16_t carts;
        std::uint16_t expectedCarts;
        std::uint32_t mode;
        bool ai;
    };
    // Zero carts asked for still gives one, and other numbers are kept. The mode follows the
    // trader: a player's trek gets the route mode and no AI, a merchant's the computer mode and an
    // AI event.
    const Case cases[] = {
        {RuleWorld::Role::Player, 0, 1, ServerActionSv2ClTrekCreate::kRouteMode, false},
        {RuleWorld::Role::Player, 3, 3, ServerActionSv2ClTrekCreate::kRouteMode, false},
        {RuleWorld::Role::Merchant, 5, 5, ServerActionSv2ClTrekCreate::kComputerMode, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.carts);
        createTrek(c.role, c.carts);
        ASSERT_TRUE(m_trek);
        EXPECT_EQ(m_trek->cartCount(), c.expectedCarts);
        EXPECT_EQ(m_trek->mode(), c.mode);
        // The capacity grows with the carts the trek really got, so the first case expects 1
        // cart's worth and the last 5.
        EXPECT_EQ(m_trek->cargo()->capacity(), c.expectedCarts * m_world.rules().tradeSystem.cart.capacity);
        EXPECT_EQ(m_trek->location()->index, 0);
        const std::optional<std::uint32_t> due = trekAiDue();
        EXPECT_EQ(due.has_value(), c.ai);
        if (due) {
            // The first AI step of a computer trader's trek is due two steps after its creation.
            EXPECT_EQ(*due, now() + 2);
        }
        EXPECT_TRUE(m_world.clientAgrees());
    }
}

TEST_F(TrekSendActionsTest, AConvoysCarrierTrekCarriesTheConvoysOwnCargo)
{
    Core::RefPtr<Database::Convoy> convoy;
    m_world.run([&](Server::ServerData& server, Database::World& w) {
        Database::Trader& merchant = RuleWorld::trader(w, RuleWorld::Role::Merchant);
        for (const auto& own : merchant.convoys) {
            // A carrier trek starts where its convoy lies, so the convoy must be in a town; one at
            // sea has none to offer. Empty entries of the list are passed over.
            if (own && own->location() != nullptr && own->location()->isTown()) {
                convoy = own;
                break;
            }
        }
        ASSERT_TRUE(convoy);
        auto* create = new ServerActionSv2ClTrekCreate(server, convoy.get());
        m_trek = create->trek();
        Server::queueAction(server, create);
    });
    ASSERT_TRUE(m_trek);
    const std::uint32_t capacity = convoy->cargo()->capacity();
    // The same object and not a copy: what the trek sells is gone from the convoy at once.
    EXPECT_EQ(m_trek->cargo(), convoy->cargo());
    EXPECT_EQ(m_trek->mode(), ServerActionSv2ClTrekCreate::kCarrierMode);
    EXPECT_EQ(m_trek->cartCount(), 0);
    EXPECT_EQ(convoy->cargo()->capacity(), capacity) << "no carts: the cargo keeps its capacity";
    EXPECT_EQ(m_trek->location(), convoy->location());
    // Creation queues no AI event for a carrier trek, unlike a merchant's trek with carts.
    EXPECT_FALSE(trekAiDue());
    // The way back from trek to convoy, needed when the trek's end has to free the convoy it
    // serves.
    EXPECT_EQ(Server::DbAccess::findCarrierConvoy(*m_trek), convoy.get());
    EXPECT_TRUE(m_world.clientAgrees());
    convoy.reset();
}

TEST_F(TrekSendActionsTest, ARouteNeedsTwoLinkedTowns)
{
    createTrek(RuleWorld::Role::Player, 1);
    m_world.run([&](Server::ServerData& server, Database::World& w) {
        Database::Town* t0 = &RuleWorld::town(w, 0);
        Database::Town* t1 = &RuleWorld::town(w, 1);
        const auto send = Core::makeRef<Server::ServerActionSv2ClTrekSend>(server);
        // The refused calls, in order: no starting town, no trek, and a target equal to the start.
        // None may touch the action, which is why its trek is still null after them.
        EXPECT_FALSE(Server::DbAccess::setTrekRoute(nullptr, *send, m_trek.get(), t1));
        EXPECT_FALSE(Server::DbAccess::setTrekRoute(t0, *send, nullptr, t1));
        EXPECT_FALSE(Server::DbAccess::setTrekRoute(t0, *send, m_trek.get(), t0));
        EXPECT_EQ(send->trek(), nullptr);
        ASSERT_TRUE(Server::DbAccess::setTrekRoute(t0, *send, m_trek.get(), t1));
        EXPECT_EQ(send->trek(), m_trek.get());
        EXPECT_EQ(send->target(), t1);
        // The action stores the index the land routes give for this pair in this direction.
        EXPECT_EQ(send->landRoute(), server.seaMap().landRoutes().link(t0->index, t1->index));

        // Rebuilding with an empty set closes every way. A fresh action is used because the first
        // one already holds a valid route.
        server.seaMap().landRoutes().rebuild(Database::TownSiteSet{});
        const auto closed = Core::makeRef<Server::ServerActionSv2ClTrekSend>(server);
        EXPECT_FALSE(Server::DbAccess::setTrekRoute(t0, *closed, m_trek.get(), t1)) << "no open way";
    });
}

TEST_F(TrekSendActionsTest, AnOverloadedPlayerTrekStaysWhereItIs)
{
    createTrek(RuleWorld::Role::Player, 1);
    m_world.run([&](Server::ServerData&, Database::World&) {
        // One unit over the capacity is the smallest overload, so this tests the limit itself.
        m_trek->cargo()->addGoods(0, m_trek->cargo()->capacity() + 1);
    });
    EXPECT_FALSE(send(1));
    // The refusal must come before anything is changed: the trek keeps its town and is not linked
    // into the movement.
    EXPECT_EQ(m_trek->location()->index, 0);
    EXPECT_FALSE(m_trek->mover().isLinked());
    EXPECT_TRUE(m_world.clientAgrees());
}

TEST_F(TrekSendActionsTest, ASentTrekArrivesAtTheEndOfItsRoute)
{
    createTrek(RuleWorld::Role::Player, 1);
    ASSERT_TRUE(send(1));
    // On the road a trek has no town; value AA holds its land route instead, from 0 up, and record
    // X its target.
    EXPECT_EQ(m_trek->location(), nullptr);
    EXPECT_TRUE(m_trek->mover().isLinked());
    EXPECT_GE(m_trek->valueAA(), 0);
    m_world.run([&](Server::ServerData&, Database::World& w) {
        EXPECT_EQ(m_trek->recordX(), &RuleWorld::town(w, 1)) << "the target";
    });

    arrive();
    ASSERT_NE(m_trek->location(), nullptr);
    EXPECT_EQ(m_trek->location()->index, 1) << "the town the land route leads to";
    // Arriving undoes all of it: the route value goes back to its empty mark, the mover is
    // unlinked and the town is set.
    EXPECT_EQ(m_trek->valueAA(), Trek::kNoValueAA);
    EXPECT_FALSE(m_trek->mover().isLinked());
    EXPECT_EQ(m_world.harness().client().fieldsOf(Shared::Sv2ClActionType::TrekArrive).size(), 1u);
    EXPECT_FALSE(trekAiDue()) << "a route trek without its waiting bit gets no AI";
}

// What an arrival does depends on mode and flags. The merchant's trek gets an AI event with no
// flag set, the player's only while its route is active; without that it just stays in the town.
TEST_F(TrekSendActionsTest, AnArrivalByModeWakesTheAiOrEndsTheTrek)
{
    struct Case {
        RuleWorld::Role role;
        std::uint8_t flags;
        bool ai;
        bool destroyed;
    };
    // The player's trek is a route trek (mode 2), the merchant's a computer trek (mode 1).
    const Case cases[] = {
        {RuleWorld::Role::Merchant, 0, true, false},
        {RuleWorld::Role::Player, Database::Trek::kFlagRouteActive, true, false},
        {RuleWorld::Role::Player, 0, false, false},
    };
    for (const Case& c : cases) {
        createTrek(c.role, 1);
        ASSERT_TRUE(send(1));
        m_world.run([&](Server::ServerData&, Database::World&) {
            // The creation's AI event lives on: only the arrival's own event is looked for.
            m_trek->setFlags(c.flags);
        });
        // Worked out before the arrival, which queues its event counted from this same step.
        const std::uint32_t due = now() + ServerActionSv2ClTrekArrive::kAiDelay;
        arrive();
        std::optional<std::uint32_t> found;
        m_world.run([&](Server::ServerData& server, Database::World&) {
            server.eventQueue().forEach([&](const Server::Event& event) {
                const auto* ai = dynamic_cast<const Server::EventTrekAi*>(&event);
                // The due step is part of the match because the merchant's event from its creation
                // is still queued for the same trek. trekAiDue could return that one and hide a
                // missing arrival event.
                if (ai != nullptr && ai->trek() == m_trek.get() && ai->dueStep() == due) {
                    found = due;
                }
            });
        });
        EXPECT_EQ(found.has_value(), c.ai) << static_cast<int>(c.flags);
        EXPECT_EQ(m_trek->location()->index, 1);
        EXPECT_EQ(destroysRead(), 0u);
    }
}

TEST_F(TrekSendActionsTest, ATrekShortOfItsTargetGoesOn)
{
    createTrek(RuleWorld::Role::Player, 1);
    ASSERT_TRUE(send(1));
    m_world.run([&](Server::ServerData& server, Database::World& w) {
        // The target changes to town 2 while the trek is on its way to town 1. It finishes the
        // route it is on, finds at the end that its target lies elsewhere, and is sent on.
        Server::queueAction(server, new Server::ServerActionSv2ClTrekTarget(server, m_trek.get(), &RuleWorld::town(w, 2)));
    });
    EXPECT_TRUE(m_world.clientAgrees());
    arrive();
    EXPECT_EQ(m_trek->location(), nullptr) << "sent on toward town 2";
    EXPECT_TRUE(m_trek->mover().isLinked());
    // One send from town 0 and one from town 1, the second made by the arrival itself.
    EXPECT_EQ(m_world.harness().client().fieldsOf(Shared::Sv2ClActionType::TrekSend).size(), 2u);
}

TEST_F(TrekSendActionsTest, ATrekUnderWayTurnsRoundForTheTownItLeft)
{
    createTrek(RuleWorld::Role::Player, 1);
    ASSERT_TRUE(send(1));
    // Kept from before the new target, to compare with the route after the turn.
    const std::int32_t route = m_trek->valueAA();
    m_world.run([&](Server::ServerData& server, Database::World& w) {
        // Town 1 lies at the end of the present route, so there is no reason to turn; the town
        // just left is the case that does.
        EXPECT_FALSE(Server::ServerActionSv2ClTrekTarget::turnsFor(server.rules(), *m_trek, &RuleWorld::town(w, 1),
                                                                   server.seaMap().landRoutes()));
        Server::queueAction(server, new Server::ServerActionSv2ClTrekTarget(server, m_trek.get(), &RuleWorld::town(w, 0)));
    });
    EXPECT_TRUE(m_world.clientAgrees());
    // The two directions of a way differ in the lowest bit alone: a trek on route 6 turns onto 7,
    // and one on 7 onto 6.
    EXPECT_EQ(m_trek->valueAA(), route ^ 1);
    arrive();
    // After the turn the route ends where the journey began, so the same arrival call now leads to
    // town 0.
    EXPECT_EQ(m_trek->location()->index, 0);
}

TEST_F(TrekSendActionsTest, ACarrierTrekHomeFreesItsConvoyAndEnds)
{
    Core::RefPtr<Database::Convoy> convoy;
    std::size_t to = 0;
    m_world.run([&](Server::ServerData& server, Database::World& w) {
        for (const auto& own : RuleWorld::trader(w, RuleWorld::Role::Merchant).convoys) {
            if (own && own->location() != nullptr && own->location()->isTown()) {
                convoy = own;
                break;
            }
        }
        ASSERT_TRUE(convoy);
        // Any town but the convoy's own, since a route cannot end where it starts: from town 1 the
        // trek goes to 0, from elsewhere to 1.
        to = convoy->location() == &RuleWorld::town(w, 1) ? 0 : 1;
        auto* create = new ServerActionSv2ClTrekCreate(server, convoy.get());
        m_trek = create->trek();
        Server::queueAction(server, create);
        // Marks the trek's selling as done, so that nothing is left for it after this arrival but
        // to end.
        m_trek->setFlags(Database::Trek::kFlagSold);
        // Set to 5 first, so that the 4 found after the arrival shows that the trek's end changed
        // it.
        convoy->setMode(5);
    });
    ASSERT_TRUE(convoy);
    ASSERT_TRUE(send(to));
    arrive();
    EXPECT_EQ(convoy->mode(), 4u) << "waiting for a free port";
    EXPECT_EQ(destroysRead(), 1u);
    // The trek can still be read because the fixture holds a reference; having no owner is the
    // sign that it was dissolved.
    EXPECT_EQ(m_trek->owner(), nullptr) << "dissolved";
    // Trek and convoy shared one cargo, so the end of the trek must not take it from the convoy.
    EXPECT_NE(convoy->cargo(), nullptr) << "the convoy keeps its cargo";
    bool convoyAi = false;
    m_world.run([&](Server::ServerData& server, Database::World&) {
        // The freed convoy gets its own AI event, due eight steps from now. The step is read after
        // the arrival, with no further step run in between.
        const std::uint32_t due = Server::stepsFromNow(server.context(), 8);
        server.eventQueue().forEach([&](const Server::Event& event) {
            const auto* ai = dynamic_cast<const Server::EventConvoyTradeAi*>(&event);
            // One match is enough; the or keeps it while forEach goes on through the rest of the
            // queue.
            convoyAi = convoyAi || (ai != nullptr && ai->convoy() == convoy.get() && ai->dueStep() == due);
        });
    });
    EXPECT_TRUE(convoyAi);
    convoy.reset();
}

} // namespace
