// Land treks: initialising, moving between towns, the load history and taking a trek apart.
#include "database/FleetSamples.h"
#include "database/SeaMap/HideoutData.h"
#include "database/Teardown.h"
#include "database/Towns/Town.h"
#include "database/Traders/Trader.h"
#include "database/World/World.h"
#include "support/TestWorld.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

using Database::GoodsContainer;
using Database::HideoutData;
using Database::LoadHistory;
using Database::SeaMapCell;
using Database::Town;
using Database::Trader;
using Database::Trek;

// Two towns without an index in a world that reaches them through their data parts alone.
struct Towns {
    // Declared ahead of the towns, so it is destroyed after them.
    Database::WorldOwner world;
    Core::RefPtr<Town> first;
    Core::RefPtr<Town> second;

    // The builder is a local and ends with this constructor, so both towns are taken into counted
    // references and the world into its owner before that. The two cells differ, which lets a test
    // tell from the mover's cell which town a trek stands at.
    Towns()
    {
        TestSupport::TestWorld made;
        for (const SeaMapCell cell : {SeaMapCell{10, 11}, SeaMapCell{20, 21}}) {
            made.town({.index = Town::kNoIndex, .cell = cell, .listing = TestSupport::TownListing::Unlisted});
        }
        first = &made.townAt(0);
        second = &made.townAt(1);
        world = made.build();
    }
};

TEST(TrekTest, Construction)
{
    auto trek = Core::makeRef<Trek>();
    EXPECT_EQ(trek->mode(), Trek::kDefaultMode);
    EXPECT_EQ(trek->nameValue(), -1);
    EXPECT_EQ(trek->valueAA(), -1);
    EXPECT_EQ(trek->mover().speed(), 0.01f);
    EXPECT_EQ(trek->mover().routeIndex(), Database::Mover::kStopped);
    EXPECT_EQ(trek->mover().listId(), -1);
    EXPECT_EQ(trek->mover().owner(), nullptr);
    EXPECT_EQ(trek->loadHistory(), LoadHistory{});
}

TEST(TrekTest, InitializeJoinsTheListsOnceAndSetsTheLoadHistoryByMode)
{
    Towns towns;
    auto owner = Core::makeRef<Trader>();
    auto trek = Core::makeRef<Trek>();
    auto cargo = Core::makeRef<GoodsContainer>();
    // Values are put in beforehand so that the clearing by initialize can be seen; on a fresh trek
    // the checks for null and 0 below could pass without it.
    trek->setRecordX(cargo.get());
    trek->setAutoTradeLogic(FleetSamples::logic().get());
    trek->setNoticeFlags(1);
    trek->setFlags(2);

    trek->initialize(owner.get(), 1, towns.first.get(), cargo.get(), 9);
    // Mode 1 fills all eight entries with 60, while the call in mode 2 further down leaves them at
    // their default.
    EXPECT_EQ(trek->loadHistory(), (LoadHistory{60, 60, 60, 60, 60, 60, 60, 60}));
    EXPECT_EQ(trek->owner(), owner.get());
    EXPECT_EQ(trek->location(), towns.first.get());
    EXPECT_EQ(trek->cargo(), cargo.get());
    EXPECT_EQ(trek->recordX(), nullptr);
    EXPECT_EQ(trek->autoTradeLogic(), nullptr);
    EXPECT_EQ(trek->noticeFlags(), 0);
    EXPECT_EQ(trek->flags(), 0);
    EXPECT_EQ(trek->nameValue(), 9);
    // The mover was never placed by hand: initialize passes the town's cell on to it.
    EXPECT_EQ(trek->mover().cell(), (SeaMapCell{10, 11}));
    EXPECT_EQ(owner->treks, (Database::RecordArray<Trek>{trek}));
    EXPECT_EQ(towns.first->dataPart->treks, (Database::RecordArray<Trek>{trek}));

    trek->initialize(owner.get(), 2, towns.first.get(), cargo.get(), 9);
    EXPECT_EQ(trek->loadHistory(), LoadHistory{});
    EXPECT_EQ(trek->mode(), 2u);
    EXPECT_EQ(owner->treks.size(), 1u) << "listed once";
    EXPECT_EQ(towns.first->dataPart->treks.size(), 1u);

    // Null is treated differently by argument: a null owner or location keeps the former one, a
    // null cargo replaces the cargo.
    trek->initialize(nullptr, 1, nullptr, nullptr, 3);
    EXPECT_EQ(trek->owner(), owner.get()) << "without an owner the owner stays";
    EXPECT_EQ(trek->location(), towns.first.get());
    EXPECT_EQ(trek->cargo(), nullptr);
    // The lists of the owner and the town still hold the trek, so it is taken out of them before
    // the locals go.
    trek->dissolve();
}

TEST(TrekTest, SetLocationMovesBetweenTheTownsLists)
{
    Towns towns;
    // The clock reads 300, 400 and 500 in turn, so an arrival time tells which of the moves set
    // it.
    towns.world->setWorldTime(300);
    auto trek = Core::makeRef<Trek>();
    trek->setLocation(towns.first.get());
    EXPECT_EQ(trek->arrivalTime(), 300u);
    EXPECT_EQ(trek->mover().cell(), (SeaMapCell{10, 11}));

    towns.world->setWorldTime(400);
    trek->setLocation(towns.first.get());
    EXPECT_EQ(trek->arrivalTime(), 300u) << "the current location changes nothing";
    EXPECT_EQ(towns.first->dataPart->treks.size(), 1u);

    trek->setLocation(towns.second.get());
    EXPECT_EQ(trek->arrivalTime(), 400u);
    EXPECT_EQ(trek->mover().cell(), (SeaMapCell{20, 21}));
    EXPECT_TRUE(towns.first->dataPart->treks.empty());
    EXPECT_EQ(towns.second->dataPart->treks, (Database::RecordArray<Trek>{trek}));

    towns.world->setWorldTime(500);
    // Leaving a town without entering another takes the trek off the list but keeps its last cell
    // and arrival time: 400 stays although the clock stands at 500.
    trek->setLocation(nullptr);
    EXPECT_EQ(trek->location(), nullptr);
    EXPECT_TRUE(towns.second->dataPart->treks.empty());
    EXPECT_EQ(trek->arrivalTime(), 400u);
    EXPECT_EQ(trek->mover().cell(), (SeaMapCell{20, 21}));

    // A town without a data part or world: the lists and the time are skipped.
    auto bare = Core::makeRef<Town>();
    bare->mapNode.setPosition(1.0f, 2.0f, {1, 2});
    trek->setLocation(bare.get());
    EXPECT_EQ(trek->location(), bare.get());
    EXPECT_EQ(trek->mover().cell(), (SeaMapCell{1, 2}));
    EXPECT_EQ(trek->arrivalTime(), 400u);
    trek->setLocation(towns.first.get());
    EXPECT_EQ(trek->arrivalTime(), 500u);
    trek->dissolve();
}

TEST(TrekTest, LoadHistoryLikeAConvoys)
{
    auto trek = Core::makeRef<Trek>();
    // Without cargo there is no share to record, so the history stays as it was.
    trek->recordLoad();
    EXPECT_EQ(trek->loadHistory(), LoadHistory{});
    auto cargo = Core::makeRef<GoodsContainer>();
    cargo->setCapacity(40);
    cargo->addGoods(0, 10);
    trek->initialize(nullptr, 1, nullptr, cargo.get(), 0);
    trek->recordLoad();
    trek->recordLoad();
    // 10 of 40 units is a load of 25 percent. Two calls leave 25 in the first two places, and the
    // other six keep the 60 that initialize set in mode 1.
    EXPECT_EQ(trek->loadHistory(), (LoadHistory{25, 25, 60, 60, 60, 60, 60, 60}));
}

TEST(TrekTest, DissolveLeavesEveryListAndGivesUpWhatItHolds)
{
    Towns towns;
    auto owner = Core::makeRef<Trader>();
    Core::RefPtr<Trek> trek = FleetSamples::trek();
    // The trek's own cargo is handed back in, because a null here would drop it.
    trek->initialize(owner.get(), 1, towns.first.get(), trek->cargo(), 12);
    // Record X and the trade logic are set after initialize, which clears both.
    trek->setRecordX(towns.world.get());
    Core::RefPtr<Database::AutoTradeLogic> logic = FleetSamples::logic();
    logic->addStop(towns.second.get());
    trek->setAutoTradeLogic(logic.get());
    trek->mover().setRoute(DatabaseSamples::route().get(), false);
    // The route and the cargo get a second holder here, so they outlive dissolve and a count of 1
    // afterwards proves that the trek gave up its reference.
    const Core::RefPtr<Database::Route> route(trek->mover().route());
    const Core::RefPtr<GoodsContainer> cargo(trek->cargo());
    // A second trek in the list shows that dissolve removes itself and leaves its neighbours
    // alone.
    owner->treks.emplace_back(Core::makeRef<Trek>().get());

    trek->dissolve();
    EXPECT_EQ(owner->treks.size(), 1u);
    EXPECT_NE(owner->treks.front(), trek);
    EXPECT_TRUE(towns.first->dataPart->treks.empty());
    EXPECT_EQ(trek->owner(), nullptr);
    EXPECT_EQ(trek->location(), nullptr);
    EXPECT_EQ(trek->recordX(), nullptr);
    EXPECT_EQ(trek->cargo(), nullptr);
    EXPECT_EQ(cargo->referenceCount(), 1);
    EXPECT_EQ(trek->autoTradeLogic(), nullptr);
    // The logic is still held by this test, yet its stops are gone: dissolve empties it as well as
    // letting it go.
    EXPECT_EQ(logic->stopCount(), 0u);
    EXPECT_EQ(logic->bestStop(Database::AutoTradeLogic::Round::Last), Database::AutoTradeLogic::kNoStop);
    EXPECT_EQ(logic->referenceCount(), 1);
    EXPECT_EQ(trek->mover().route(), nullptr);
    EXPECT_EQ(route->referenceCount(), 1);
    EXPECT_EQ(trek->referenceCount(), 1);
    // This also clears the other trek from the owner's list; otherwise the check for an empty list
    // at the end would fail.
    Database::takeApart(owner.get());

    // A trek that only its lists held is let go once it has left them.
    auto listed = Core::makeRef<Trek>();
    listed->initialize(owner.get(), 1, towns.second.get(), nullptr, 0);
    // After the reset the two lists are the last holders, so dissolve gives up the references that
    // keep its own object alive. The raw pointer must not be used after that call, which is why
    // the checks read the lists alone.
    Trek* raw = listed.get();
    listed.reset();
    raw->dissolve();
    EXPECT_TRUE(owner->treks.empty());
    EXPECT_TRUE(towns.second->dataPart->treks.empty());
}

} // namespace
