// The trade-route actions through the loopback: creation with the localised default name, the
// stop list, orders, flags and whole stops, and the route file body of a whole route.
#include "ActionWorld.h"

#include "database/Fleet/Trek.h"
#include "database/Trade/AutoTradeLogic.h"
#include "database/Trade/AutoTradeStop.h"
#include "l10n/L10nLib.h"
#include "l10n/TableFixtures.h"
#include "shared/DbAction/AutoTrade/DbActionAutoTradeAdd.h"
#include "shared/DbAction/AutoTrade/DbActionAutoTradeChange.h"
#include "shared/DbAction/AutoTrade/DbActionAutoTradeCopy.h"
#include "shared/DbAction/AutoTrade/DbActionAutoTradeCreate.h"
#include "shared/DbAction/AutoTrade/DbActionAutoTradeDelete.h"
#include "shared/DbAction/AutoTrade/DbActionAutoTradeError.h"
#include "shared/DbAction/AutoTrade/DbActionAutoTradeMode.h"
#include "shared/DbAction/AutoTrade/DbActionAutoTradeName.h"
#include "shared/DbAction/AutoTrade/DbActionAutoTradeOrder.h"
#include "shared/DbAction/AutoTrade/DbActionAutoTradeRoute.h"
#include "shared/DbAction/AutoTrade/DbActionAutoTradeSwitch.h"
#include "shared/Map/SeaMap.h"

#include <array>

namespace {

using namespace Shared;
using Database::AutoTradeStop;
using TestSupport::ServerDbUpdate;
using Order = DbActionAutoTradeOrder::Kind;
using Change = DbActionAutoTradeChange::Kind;

// Drives the trade-route actions of a convoy and a trek through the loopback and looks at the
// client's records, which must match the server's. The fixture provides a name template, default
// prices and sea maps with a fixed duration, so names, prices and durations can be worked out by
// hand. Creation takes effect at the push, so a test can use the new route at once, while the
// client's side is read after a run. Two tests also feed hand-built byte streams straight into the
// receiving queue, past the server's actions, to see that incomplete data leaves the client's
// route as it was.
constexpr std::uint32_t kActive = AutoTradeStop::kActive;

// A sea map whose routes take three days a stop.
class StopDays final : public SeaMap {
public:
    using SeaMap::SeaMap;
    // The duration depends on the stop count alone, so two stops give 6 days, which the tests read
    // back from the route's options.
    std::uint32_t tradeRouteDays(const Database::AutoTradeRoute& route) override
    {
        return static_cast<std::uint32_t>(3 * route.stopCount());
    }
};

// Holds a convoy that waits for a route and a trek that has none, both in place before a test
// starts the loopback.
class AutoTradeActionsTest : public SharedTest::ActionWorld {
protected:
    void SetUp() override
    {
        ActionWorld::SetUp();
        // Localisation is global to the process, so it is shut down before loading. The table
        // below is then the one that supplies the default name, where %1 becomes the route number:
        // 7 gives "Route 7".
        NL10nIntern::shutdown();
        const auto table = l10ntest::buildTable(l10ntest::Layout::Wide, {{"ID_GUI_ROUTE_DEFAULT_NAME", u"Route %1"}});
        ASSERT_NE(NL10nIntern::CL10nLib::instance().loadMemory(table.data(), table.size()), nullptr);
        for (std::uint32_t good = 0; good < 20; ++good) {
            // The first factor is negative on purpose: a new stop takes its absolute value, 0.75,
            // while a suspended order shows it as -0.75.
            player->playerData->setPriceFactor(0, good, -0.75f);
            player->playerData->setPriceFactor(1, good, 1.25f);
        }
        fleet = convoy(lubeck.get(), player.get(), {ship(kCogType, nullptr, player.get())});
        // The convoy waits for a route. Creating one must bring the state back to 0.
        fleet->setState(Database::Convoy::kStateAwaitingLogic);
        trek = Core::makeRef<Database::Trek>();
        trek->initialize(player.get(), 0, visby.get(), Core::makeRef<Database::GoodsContainer>().get(), 0);
        // The trek hangs on the player, who is part of the loopback's root, so it is copied to the
        // client with him.
        player->treks.push_back(trek);
    }
    void TearDown() override
    {
        // The loopback and the worlds are taken down first, while the localisation is still there,
        // and the global library is closed last.
        ActionWorld::TearDown();
        NL10nIntern::shutdown();
    }

    // Each side applies the actions with its own sea map.
    TestSupport::ActionLoopback& startRoutes()
    {
        // The contexts exist only once the loopback has started, so the sea maps are set
        // afterwards. They are passed by address and are members of the fixture, which outlive the
        // loopback because TearDown resets it.
        auto& l = start();
        l.serverContext().setSeaMap(&m_days);
        l.clientContext().setSeaMap(&m_clientDays);
        return l;
    }

    // The route is read back straight after the push, without a run. If the convoy already has a
    // route, that one is returned.
    Database::AutoTradeLogic* createRoute(TestSupport::ActionLoopback& l)
    {
        auto* create = new ServerDbUpdate<DbActionAutoTradeCreate>(fleet.get(), 7);
        l.push(create);
        return fleet->autoTradeLogic();
    }

    // The town may be null: the action is still pushed, but no stop comes of it.
    void addStop(TestSupport::ActionLoopback& l, Database::AutoTradeLogic* route, Database::Town* town)
    {
        l.push(new ServerDbUpdate<DbActionAutoTradeAdd>(route, player.get(), town));
    }

    static std::vector<std::uint32_t> activeOrder(const AutoTradeStop& stop)
    {
        std::vector<std::uint32_t> goods;
        // Active goods stand at the front of the order, so the first place without one ends the
        // list. The bound of 20 covers a stop where every good is active.
        for (std::uint32_t place = 0; place < 20 && stop.activeGoodAt(place) != Database::kNoGood; ++place) {
            goods.push_back(stop.activeGoodAt(place));
        }
        return goods;
    }

    Core::RefPtr<Database::Convoy> fleet;
    Core::RefPtr<Database::Trek> trek;
    // Both maps are built together with the fixture, before SetUp runs, so the tables must already
    // exist in the base class by then.
    StopDays m_days{*tables};
    StopDays m_clientDays{*tables};
};

TEST_F(AutoTradeActionsTest, ARouteIsCreatedNamedAndGivenToAConvoyOrAFreeTrek)
{
    auto& l = startRoutes();
    Database::AutoTradeLogic* route = createRoute(l);
    ASSERT_NE(route, nullptr) << "executed at once";
    EXPECT_EQ(route->name(), u"Route 7");
    EXPECT_EQ(fleet->state(), 0u) << "waiting for a route no more";
    // The convoy already has route 7, so this creation must change nothing on either side. The ids
    // are compared at the end, as a refused creation must not set the two sides apart either.
    auto* second = new ServerDbUpdate<DbActionAutoTradeCreate>(fleet.get(), 8);
    l.push(second);
    EXPECT_EQ(fleet->autoTradeLogic(), route) << "a convoy keeps its route";
    l.push(new ServerDbUpdate<DbActionAutoTradeCreate>(trek.get(), 9));
    l.run();
    EXPECT_TRUE(l.sameSaveForms());
    EXPECT_TRUE(l.sameIds());
    ASSERT_NE(client(trek.get())->autoTradeLogic(), nullptr);
    EXPECT_EQ(client(trek.get())->autoTradeLogic()->name(), u"Route 9");
    EXPECT_EQ(client(fleet.get())->autoTradeLogic()->name(), u"Route 7");
}

TEST_F(AutoTradeActionsTest, StopsCarryTheDefaultsAndTheDurationFollowsTheList)
{
    auto& l = startRoutes();
    Database::AutoTradeLogic* route = createRoute(l);
    addStop(l, route, lubeck.get());
    addStop(l, route, visby.get());
    // A stop without a town is dropped, so the count stays at 2 and the duration at 2 x 3 = 6.
    addStop(l, route, nullptr);
    l.run();
    Database::AutoTradeLogic* copy = client(route);
    ASSERT_EQ(copy->stopCount(), 2u);
    EXPECT_EQ(copy->options(), 6u);
    EXPECT_FLOAT_EQ(copy->stop(1)->entry(4).price0, 0.75f) << "the defaults' absolute values";
    EXPECT_FLOAT_EQ(copy->stop(1)->entry(4).price1, 1.25f);
    EXPECT_EQ(copy->stop(1)->countActive(), 0u);
    EXPECT_TRUE(l.sameSaveForms());

    // The running state is set by hand on both sides alike, so the save forms still agree and the
    // next action has something to reset.
    for (Database::AutoTradeLogic* side : {route, copy}) {
        side->setCurrentStop(1);
        side->setStartTime(40);
    }
    addStop(l, route, lubeck.get());
    l.run();
    EXPECT_EQ(route->startTime(), Database::AutoTradeLogic::kNotStarted) << "the running state starts afresh";
    EXPECT_EQ(route->currentStop(), 1) << "but the current stop stays";

    // The stops are now Lübeck, Visby, Lübeck. 0x0200 moves stop 0 to place 2, which gives Visby,
    // Lübeck, Lübeck. Removing stop 1 then leaves Visby, Lübeck and a duration of 6 again.
    l.push(new ServerDbUpdate<DbActionAutoTradeChange>(route, 0x0200, Change::MoveStop));
    l.push(new ServerDbUpdate<DbActionAutoTradeChange>(route, 1, Change::RemoveStop));
    l.run();
    EXPECT_EQ(copy->stopCount(), 2u);
    EXPECT_EQ(copy->options(), 6u);
    EXPECT_EQ(copy->stop(0)->town(), client(visby.get()));
    // 99 is a duration that no stop count could give here, so it would vanish if a flag change
    // worked the duration out anew.
    copy->setOptions(99);
    route->setOptions(99);
    l.push(new ServerDbUpdate<DbActionAutoTradeChange>(route, 1, Change::ClearFlag1));
    l.push(new ServerDbUpdate<DbActionAutoTradeChange>(route, 1, Change::SetFlag2));
    // There is no stop 5, so this action must be ignored on both sides.
    l.push(new ServerDbUpdate<DbActionAutoTradeChange>(route, 5, Change::SetFlag2));
    l.run();
    EXPECT_EQ(copy->options(), 99u) << "flags leave the duration";
    EXPECT_FALSE(copy->stop(1)->flagA());
    EXPECT_TRUE(copy->stop(1)->flagB());
    EXPECT_TRUE(l.sameSaveForms());
}

TEST_F(AutoTradeActionsTest, AFullRouteTakesNoMoreStops)
{
    auto& l = startRoutes();
    Database::AutoTradeLogic* route = createRoute(l);
    l.run();
    while (route->stopCount() < Database::AutoTradeRoute::kMaxStops) {
        // The route is filled directly and on both sides, each with its own record of the town, so
        // that only the stop beyond the limit goes through an action.
        route->addStop(lubeck.get());
        client(route)->addStop(client(lubeck.get()));
    }
    // An accepted stop would reset the start time to not started, so the 40 still there afterwards
    // shows that the refusal left the running state alone.
    route->setStartTime(40);
    addStop(l, route, visby.get());
    l.run();
    EXPECT_EQ(client(route)->stopCount(), Database::AutoTradeRoute::kMaxStops);
    EXPECT_EQ(route->startTime(), 40);
}

TEST_F(AutoTradeActionsTest, OrdersMovesSwitchesAndModes)
{
    auto& l = startRoutes();
    Database::AutoTradeLogic* route = createRoute(l);
    addStop(l, route, lubeck.get());
    // After the stop number come the good, the kind of order, the amount or the new place, and the
    // price. The goods 3, 8 and 11 become active in this order.
    l.push(new ServerDbUpdate<DbActionAutoTradeOrder>(route, 0, 3, Order::SetFirst, 40, 1.5f));
    l.push(new ServerDbUpdate<DbActionAutoTradeOrder>(route, 0, 8, Order::SetSecond, -5, 2.5f));
    // A price of 0 makes the order take the player's default, and suspending keeps it negative:
    // -0.75.
    l.push(new ServerDbUpdate<DbActionAutoTradeOrder>(route, 0, 11, Order::SuspendFirst, 12, 0.0f));
    l.push(new ServerDbUpdate<DbActionAutoTradeOrder>(route, 0, 5, Order::Move, 0, 0.0f));
    // Good 11 goes to the front, giving 11, 3, 8. Place 17 in the next action lies beyond the
    // three active goods, so good 3 ends up last among them: 11, 8, 3.
    l.push(new ServerDbUpdate<DbActionAutoTradeOrder>(route, 0, 11, Order::Move, 0, 0.0f));
    l.push(new ServerDbUpdate<DbActionAutoTradeOrder>(route, 0, 3, Order::Move, 17, 0.0f));
    // The route has only stop 0, so an order for stop 1 must have no effect.
    l.push(new ServerDbUpdate<DbActionAutoTradeOrder>(route, 1, 3, Order::SetFirst, 40, 1.5f));
    l.run();
    const AutoTradeStop& stop = *client(route)->stop(0);
    EXPECT_EQ(activeOrder(stop), (std::vector<std::uint32_t>{11, 8, 3})) << "an inactive good moves nowhere";
    EXPECT_FLOAT_EQ(stop.entry(11).price0, -0.75f) << "the default price, suspended";

    // Switch 0 lifts the limit of the second orders only: good 3 gets the unlimited amount there
    // and keeps its first amount of 40, while the -5 of good 8 is left as it is.
    l.push(new ServerDbUpdate<DbActionAutoTradeSwitch>(route, 0, 0));
    l.run();
    EXPECT_EQ(stop.entry(3).amount1, DbActionAutoTradeSwitch::kUnlimited);
    EXPECT_EQ(stop.entry(8).amount1, -5) << "a negative amount stays";
    EXPECT_EQ(stop.entry(3).amount0, 40);
    l.push(new ServerDbUpdate<DbActionAutoTradeSwitch>(route, 0, 1));
    l.push(new ServerDbUpdate<DbActionAutoTradeSwitch>(route, 0, 2));
    l.run();
    EXPECT_EQ(stop.entry(3).amount0, DbActionAutoTradeSwitch::kUnlimited);

    // The suspended first order of good 11 stays suspended at its new price.
    l.push(new ServerDbUpdate<DbActionAutoTradeMode>(route, 0, 11, kActive, 0.0f, 3.0f));
    l.push(new ServerDbUpdate<DbActionAutoTradeMode>(route, 0, 3, kActive, 2.0f, 4.0f));
    l.push(new ServerDbUpdate<DbActionAutoTradeMode>(route, 0, 8, 0, 9.0f, 9.0f));
    l.run();
    // A negative price marks a suspended order. The mode passed 0 as the new price, and the result
    // of -1 keeps the mark.
    EXPECT_FLOAT_EQ(stop.entry(11).price0, -1.0f);
    EXPECT_EQ(stop.entry(11).amount0, DbActionAutoTradeSwitch::kUnlimited);
    EXPECT_FLOAT_EQ(stop.entry(11).price1, 3.0f);
    EXPECT_FLOAT_EQ(stop.entry(3).price0, 2.0f);
    EXPECT_FLOAT_EQ(stop.entry(3).price1, 4.0f);
    // The mode without the active flag took good 8 out of the order, and the other two keep their
    // places.
    EXPECT_EQ(activeOrder(stop), (std::vector<std::uint32_t>{11, 3}));
    EXPECT_TRUE(l.sameSaveForms());
}

TEST_F(AutoTradeActionsTest, ACopyGivesTheSameOrderOnBothSides)
{
    // The source belongs to neither world and has no counterpart on the client, so the action must
    // carry all of it.
    AutoTradeStop source(visby.get());
    source.setFlagA(false);
    source.setFirst(10, 6, 1.0f);
    source.setSecond(20, 2, 2.0f);
    source.setFirst(30, 14, -3.0f);
    // The goods became active as 6, 2, 14. Moving 14 to the front gives 14, 6, 2, an order that
    // replaying the entries by good number would not produce.
    source.moveInOrder(14, 0);
    auto& l = startRoutes();
    Database::AutoTradeLogic* route = createRoute(l);
    addStop(l, route, lubeck.get());
    // Good 9 is active at the target but not at the source, so a copy that merely added orders
    // would leave it behind.
    l.push(new ServerDbUpdate<DbActionAutoTradeOrder>(route, 0, 9, Order::SetFirst, 5, 1.0f));
    l.push(new ServerDbUpdate<DbActionAutoTradeCopy>(route, 0, source, true, true));
    // Stop 3 does not exist, so this copy must do nothing.
    l.push(new ServerDbUpdate<DbActionAutoTradeCopy>(route, 3, source, true, true));
    l.run();
    const AutoTradeStop& stop = *client(route)->stop(0);
    // The whole order is compared here, with the places of inactive goods, and not just its active
    // front as in the next check.
    EXPECT_EQ(stop.order(), route->stop(0)->order());
    EXPECT_EQ(activeOrder(stop), activeOrder(source));
    EXPECT_EQ(stop.entry(14).amount0, 30);
    EXPECT_FALSE(stop.flagA());
    EXPECT_TRUE(stop.hasValidOrder());
    EXPECT_TRUE(l.sameSaveForms());
}

TEST_F(AutoTradeActionsTest, AWholeRouteReplacesTheOldOneOnlyWhenItReadsWhole)
{
    auto& l = startRoutes();
    Database::AutoTradeLogic* route = createRoute(l);
    addStop(l, route, lubeck.get());
    l.run();
    auto content = Core::makeRef<Database::AutoTradeRoute>();
    content->setName(u"Baltic");
    content->addStop(visby.get())->setFirst(9, 4, 1.5f);
    content->addStop(lubeck.get());
    // The convoy waits again on the server, so that reading the whole route has a state to end.
    fleet->setState(Database::Convoy::kStateAwaitingLogic);
    auto* whole = new ServerDbUpdate<DbActionAutoTradeRoute>(fleet.get(), route, *content);
    const std::vector<std::uint8_t> body = whole->body();
    l.push(whole);
    // The error and the name come after the route in the stream. They must act on the new
    // contents, so "North Sea" stands in the end and not "Baltic".
    l.push(new ServerDbUpdate<DbActionAutoTradeError>(fleet.get(), nullptr, 6));
    l.push(new ServerDbUpdate<DbActionAutoTradeName>(route, u"North Sea"));
    l.run();
    Database::AutoTradeLogic* copy = client(route);
    ASSERT_EQ(copy->stopCount(), 2u);
    EXPECT_EQ(copy->stop(0)->town(), client(visby.get()));
    EXPECT_EQ(copy->stop(0)->entry(4).amount0, 9);
    EXPECT_EQ(copy->name(), u"North Sea");
    EXPECT_EQ(copy->byteJ(), 6);
    EXPECT_EQ(client(fleet.get())->state(), 0u);
    EXPECT_TRUE(l.sameSaveForms());

    // The content is a temporary that ends with this statement, so the action has to take its
    // bytes when it is built. A route without stops must empty the old one and not be mistaken for
    // a failed read.
    l.push(new ServerDbUpdate<DbActionAutoTradeRoute>(fleet.get(), route, *Core::makeRef<Database::AutoTradeRoute>()));
    l.run();
    EXPECT_EQ(copy->stopCount(), 0u) << "an empty route reads whole";
    EXPECT_TRUE(l.sameSaveForms());
}

// A peer's stream: the type byte, then little-endian words and bytes.
struct PeerStream {
    std::vector<std::uint8_t> bytes;
    // Returns the stream itself so that a whole message can be written as one chain.
    PeerStream& u8(std::uint8_t value)
    {
        bytes.push_back(value);
        return *this;
    }
    // The lowest byte goes first: 1000, which is 0x3E8, becomes E8 03 00 00.
    PeerStream& u32(std::uint32_t value)
    {
        for (int i = 0; i < 4; ++i) {
            bytes.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
        }
        return *this;
    }
};

TEST_F(AutoTradeActionsTest, APeersCountsMustFitTheBytesAndACutBodyChangesNothing)
{
    auto& l = startRoutes();
    Database::AutoTradeLogic* route = createRoute(l);
    addStop(l, route, lubeck.get());
    l.run();
    auto content = Core::makeRef<Database::AutoTradeRoute>();
    content->addStop(visby.get());
    // This action is never pushed. It is built only for its bytes, of which the cut stream takes
    // the first 20, and the check below makes sure that something is really cut off.
    const std::vector<std::uint8_t> body = DbActionAutoTradeRoute(fleet.get(), route, *content).body();
    ASSERT_GT(body.size(), 20u);

    PeerStream name;
    // The message names the route and announces a length of 1000, but only four bytes follow, so
    // the reader must refuse the count before it reads on.
    name.u8(74).u32(route->id()).u32(1000).u32(0x00410041);
    PeerStream longBody;
    // The convoy's id comes first, then 0 for no trek, the route and the body length. 1000 bytes
    // are announced and three follow.
    longBody.u8(79).u32(fleet->id()).u32(0).u32(route->id()).u32(1000).u8(1).u8(2).u8(3);
    PeerStream cutBody;
    // The announced 20 bytes are all there, so the stream itself reads without error. The break
    // shows only when the body is read as a route, which is why this case expects no stream error
    // but an unchanged route.
    cutBody.u8(79).u32(fleet->id()).u32(0).u32(route->id()).u32(20);
    cutBody.bytes.insert(cutBody.bytes.end(), body.begin(), body.begin() + 20);
    struct Case {
        const char* what;
        const std::vector<std::uint8_t>& stream;
        ActionStreamError error;
    };
    const Case cases[] = {
        {"a name longer than the stream", name.bytes, ActionStreamError::CountTooLarge},
        {"a body longer than the stream", longBody.bytes, ActionStreamError::CountTooLarge},
        {"a body cut inside a stop", cutBody.bytes, ActionStreamError::None},
    };
    for (const Case& c : cases) {
        const ActionStreamResult result = l.receiveQueue().deserializePeer(c.stream, l.clientTranslation());
        EXPECT_EQ(result.error(), c.error) << c.what;
        // The queue is executed even after a stream error, so that anything left in it from a bad
        // message would show in the route.
        l.receiveQueue().executeAll(l.clientContext());
        // The count is asserted first because the next line uses stop 0.
        ASSERT_EQ(client(route)->stopCount(), 1u) << c.what;
        EXPECT_EQ(client(route)->stop(0)->town(), client(lubeck.get())) << c.what;
        EXPECT_EQ(client(route)->name(), u"Route 7") << c.what;
    }
}

// A trek's route read whole clears the trek's route-pending bit; a cut body leaves it set.
TEST_F(AutoTradeActionsTest, ATreksRouteReadWholeClearsItsPendingBit)
{
    trek->setNoticeFlags(0x11);
    // 0x05 holds the pending bit 0x04 and one other bit, so clearing it must leave 0x01. The
    // notice flags are a separate value and must stay at 0x11. Both are set before the start, so
    // the client's copy has them too.
    trek->setFlags(0x05);
    auto& l = startRoutes();
    l.push(new ServerDbUpdate<DbActionAutoTradeCreate>(trek.get(), 9));
    Database::AutoTradeLogic* route = trek->autoTradeLogic();
    ASSERT_NE(route, nullptr);
    l.run();
    auto content = Core::makeRef<Database::AutoTradeRoute>();
    content->addStop(visby.get());
    // The action is built early so that its bytes can be cut for the first attempt, and it is
    // pushed only after that attempt has failed.
    auto* whole = new ServerDbUpdate<DbActionAutoTradeRoute>(trek.get(), route, *content);
    const std::vector<std::uint8_t> body = whole->body();
    ASSERT_GT(body.size(), 20u);

    PeerStream cutBody;
    // Here the convoy's id is 0 and the trek's id takes the second place, the other way round than
    // for a convoy.
    cutBody.u8(79).u32(0).u32(trek->id()).u32(route->id()).u32(20);
    cutBody.bytes.insert(cutBody.bytes.end(), body.begin(), body.begin() + 20);
    ASSERT_TRUE(l.receiveQueue().deserializePeer(cutBody.bytes, l.clientTranslation()).ok());
    l.receiveQueue().executeAll(l.clientContext());
    EXPECT_EQ(client(trek.get())->flags(), 0x05);
    // The change bit must stay clear as well, since a failed read does not touch the flags.
    EXPECT_EQ(client(trek.get())->changeBits() & Database::Trek::kChangeFlags, 0u);

    l.push(whole);
    l.run();
    for (const Database::Trek* side : {trek.get(), client(trek.get())}) {
        EXPECT_EQ(side->flags(), 0x01);
        EXPECT_EQ(side->noticeFlags(), 0x11);
        // Clearing the pending bit must also mark the flags as changed, and on both sides, or the
        // save forms compared below could differ.
        EXPECT_NE(side->changeBits() & Database::Trek::kChangeFlags, 0u);
        EXPECT_EQ(side->autoTradeLogic()->stopCount(), 1u);
    }
    EXPECT_TRUE(l.sameSaveForms());
}

TEST_F(AutoTradeActionsTest, DeletingEmptiesTheRouteAndEndsItsId)
{
    auto& l = startRoutes();
    Database::AutoTradeLogic* route = createRoute(l);
    addStop(l, route, lubeck.get());
    l.run();
    // The reference keeps the server's route alive after the convoy has let go of it. The checks
    // on the emptied route and on its id below depend on that.
    const Core::RefPtr<Database::AutoTradeLogic> held(route);
    // The id is noted beforehand because deletion sets it to 0, and the client's table is searched
    // for the old value.
    const std::uint32_t id = route->id();
    l.push(new ServerDbUpdate<DbActionAutoTradeDelete>(fleet.get()));
    l.run();
    EXPECT_EQ(client(fleet.get())->autoTradeLogic(), nullptr);
    EXPECT_EQ(held->stopCount(), 0u);
    // With no stops left the search for the best stop must report none and not fall back to stop
    // 0.
    EXPECT_EQ(held->bestStop(Database::AutoTradeLogic::Round::Last), Database::AutoTradeLogic::kNoStop);
    EXPECT_EQ(l.clientTranslation().find(id), nullptr);
    EXPECT_EQ(route->id(), 0u);
    EXPECT_TRUE(l.sameSaveForms());
    EXPECT_TRUE(l.sameIds());
}

} // namespace
