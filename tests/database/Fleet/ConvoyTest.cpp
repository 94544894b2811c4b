// Convoys, ships and captains: fleet totals, speed, condition, wear and repair, targets, the
// moves between convoys and lay-up places, and taking a convoy apart.
#include "database/FleetSamples.h"
#include "database/SeaMap/HideoutData.h"
#include "database/Teardown.h"
#include "database/Towns/Town.h"
#include "database/Traders/Trader.h"
#include "database/World/World.h"
#include "support/TestWorld.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

using Database::BattleReport;
using Database::Captain;
using Database::Convoy;
using Database::GoodsContainer;
using Database::HideoutData;
using Database::SeaMapCell;
using Database::Ship;
using Database::Town;
using Database::Trader;
using Database::World;
using FleetSamples::enlist;
using FleetSamples::ship;
using HullState = Ship::HullState;

// A town with its data part in a world at a given time; the world reaches the town through its
// data part alone.
struct Place {
    Database::WorldOwner world;
    Core::RefPtr<Town> town;

    // The defaults matter to other tests: the cell {30, 40} is the one the target test expects
    // back after setTargetTown(). The time is what locations, ships and captains at the town read
    // from its world.
    explicit Place(std::uint32_t time, std::uint8_t index = 4, SeaMapCell cell = {30, 40})
    {
        TestSupport::TestWorld made;
        made.time(time).town({.index = index, .cell = cell, .listing = TestSupport::TownListing::Unlisted});
        // The reference is taken while made still exists, because the builder ends with this
        // constructor; the town and the world then live on in the two members.
        town = &made.townAt(0);
        world = made.build();
    }
};

// Breaks the cycles of a convoy built by a test.
void release(Core::RefPtr<Convoy>& convoy)
{
    // A convoy and its ships point at each other, so dropping the caller's pointer alone would
    // leave them holding one another. The pointer is reset here too, so a test reads nothing
    // through it after this call.
    Database::takeApart(convoy.get());
    convoy.reset();
}

TEST(ConvoyTest, ConstructionAndInitialize)
{
    auto convoy = Core::makeRef<Convoy>();
    EXPECT_EQ(convoy->mode(), Convoy::kDefaultMode);
    EXPECT_EQ(convoy->namedTown(), Convoy::kNoTown);
    EXPECT_EQ(convoy->townIndex(), Convoy::kNoTown);
    EXPECT_EQ(convoy->nameValue(), -1);
    EXPECT_EQ(convoy->mover().speed(), Convoy::kNoShipSpeed);
    EXPECT_EQ(convoy->mover().owner(), convoy.get());
    // Both coordinates at 0xFFFF are the start value of the target cell; a target has to be set
    // before the cell names a place.
    EXPECT_EQ(convoy->targetCell(), (SeaMapCell{0xFFFF, 0xFFFF}));

    auto owner = Core::makeRef<Trader>();
    auto cargo = Core::makeRef<GoodsContainer>();
    // These four start values are not 0, so the zeros checked after initialize() show that it
    // clears them and does not merely leave the defaults.
    convoy->setValuesOP(1, 2);
    convoy->setValueK(3);
    convoy->setValueL(4);
    convoy->initialize(owner.get(), cargo.get(), 17);
    EXPECT_EQ(convoy->owner(), owner.get());
    EXPECT_EQ(convoy->cargo(), cargo.get());
    EXPECT_EQ(convoy->nameValue(), 17);
    // All eight places start at 60. Before initialize() the history equals a default LoadHistory,
    // as the load test below checks, so the 60s come from this call.
    EXPECT_EQ(convoy->loadHistory(), (Database::LoadHistory{60, 60, 60, 60, 60, 60, 60, 60}));
    EXPECT_EQ(convoy->valueO(), 0);
    EXPECT_EQ(convoy->valueP(), 0);
    EXPECT_EQ(convoy->valueK(), 0u);
    EXPECT_EQ(convoy->valueL(), 0u);
    EXPECT_TRUE(owner->convoys.empty()) << "the owner lists its convoys itself";
    release(convoy);
}

TEST(ConvoyTest, SpeedOfTheSlowestShipWithTheCaptainsSkillInDoublePrecision)
{
    auto convoy = Core::makeRef<Convoy>();
    EXPECT_EQ(convoy->mover().speed(), Convoy::kNoShipSpeed);
    // The sample values are, in order: id, speed, capacity, hit points, maximum hit points, type,
    // value byte and flag byte.
    enlist(*convoy, *ship({1, 5.0f, 100, 10, 10, 1, 1, 2}));
    enlist(*convoy, *ship({2, 3.5f, 100, 10, 10, 1, 1, 2}));
    // The slower of 5.0 and 3.5 counts. Enlisting alone has brought the speed up to date; after
    // changes to the captain, the owner or the research the test calls recalculate() itself.
    EXPECT_EQ(convoy->mover().speed(), 3.5f);

    auto captain = Core::makeRef<Captain>();
    // The factor expected below is 1.04, which fits 0.02 for each whole level: 2.7 counts as level
    // 2. Taken unrounded it would give 1.054.
    captain->setSkill(Captain::kSailingSkill, 2.7f);
    convoy->setCaptain(captain.get());
    convoy->recalculate();
    // 3.5 x 1.04 formed in double is 3.64 as f32; in f32 alone it would be one step below.
    EXPECT_EQ(convoy->mover().speed(), 3.64f);

    // A human player's research adds a tenth, once the world holds the research bit.
    auto owner = Core::makeRef<Trader>();
    owner->kind = Trader::kHumanPlayer;
    convoy->initialize(owner.get(), nullptr, 0);
    convoy->recalculate();
    EXPECT_EQ(convoy->mover().speed(), 3.64f) << "without a world the step is skipped";
    owner->world = Core::makeRef<World>();
    convoy->recalculate();
    EXPECT_EQ(convoy->mover().speed(), 3.64f) << "research bit not set";
    owner->world->research().valueC = Convoy::kResearchSpeedBit;
    convoy->recalculate();
    // 3.5 x 1.04 x 1.1 = 4.004: the tenth multiplies the speed that already holds the captain's
    // share.
    EXPECT_EQ(convoy->mover().speed(), 4.004f);
    owner->kind = 1;
    convoy->recalculate();
    EXPECT_EQ(convoy->mover().speed(), 3.64f) << "only a human player's convoy";
    owner->world.reset();
    release(convoy);
}

TEST(ConvoyTest, RecalculateSumsTheShipsAndEndsStatesOfAnUnflaggedFleet)
{
    auto convoy = Core::makeRef<Convoy>();
    auto cargo = Core::makeRef<GoodsContainer>();
    convoy->initialize(nullptr, cargo.get(), 0);
    // The two flag bytes differ in their lowest bit, yet both count as having the bit that
    // recalculate() looks for, so the byte is tested by that bit and not compared as a whole.
    Core::RefPtr<Ship> first = ship({1, 4.0f, 300, 10, 10, 1, 200, Ship::kFlagByteBit});
    Core::RefPtr<Ship> second = ship({2, 4.0f, 250, 10, 10, 1, 100, Ship::kFlagByteBit | 1});
    first->setFlag(true);
    convoy->setState(Convoy::kStateAwaitingFlaggedShip);
    convoy->setStateFlag(true);
    // The setters above mark bits of their own. They are cleared so that the word checked below
    // shows just what the ships cause.
    convoy->clearChangeBits();
    enlist(*convoy, *first);
    enlist(*convoy, *second);
    EXPECT_EQ(cargo->capacity(), 550u);
    EXPECT_NE(cargo->changeBits() & GoodsContainer::kCapacityChanged, 0u);
    // 200 + 100 passes 255, so this also shows that the sum is not kept in a byte.
    EXPECT_EQ(convoy->shipValueSum(), 300);
    EXPECT_EQ(convoy->flagWord(), Convoy::kStateFlag) << "a flagged ship keeps the state";
    EXPECT_EQ(convoy->state(), Convoy::kStateAwaitingFlaggedShip);
    EXPECT_EQ(convoy->countFlaggedShips(), 1u);
    // Capacity and value sum have changed without a mark on the convoy; the cargo marks its own
    // capacity change. The bits here follow the flag word and the state.
    EXPECT_EQ(convoy->changeBits(), 0u);

    // A ship whose flag byte lacks the bit sets flag bit 3; without a flagged ship the state
    // flag and state 8 end.
    Core::RefPtr<Ship> third = ship({3, 4.0f, 0, 10, 10, 1, 0, 0});
    enlist(*convoy, *third);
    EXPECT_EQ(convoy->flagWord(), Convoy::kStateFlag | Convoy::kShipLacksFlagBit);
    EXPECT_EQ(convoy->changeBits(), Convoy::kChangeFlags);
    // The first ship was the flagged one, so its leaving ends the state and the state flag. The
    // third ship stays and still lacks the bit in its flag byte, so that flag remains set.
    convoy->removeShip(first.get());
    EXPECT_EQ(convoy->flagWord(), Convoy::kShipLacksFlagBit);
    EXPECT_EQ(convoy->state(), 0u);
    EXPECT_EQ(convoy->changeBits(), Convoy::kChangeFlags | Convoy::kChangeState);
    EXPECT_EQ(convoy->shipValueSum(), 100);
    // Removal does not keep the order: from first, second, third the list becomes third, second.
    // An index into ships() is therefore not good across removeShip().
    EXPECT_EQ(convoy->ships(), (Database::RecordArray<Ship>{third, second})) << "the last ship takes the freed place";
    convoy->removeShip(third.get());
    EXPECT_EQ(convoy->flagWord(), 0);
    EXPECT_EQ(cargo->capacity(), 250u);
    release(convoy);
}

TEST(ConvoyTest, ShipsComeAndGoAtTheWorldTimeOfTheLocation)
{
    Place place(1000);
    auto convoy = Core::makeRef<Convoy>();
    Core::RefPtr<Ship> cog = ship({1, 4.0f, 100, 10, 10, 1, 5, 2});
    convoy->addShip(cog.get());
    EXPECT_EQ(convoy->fleetTime(), 0u) << "at sea there is no world to read";
    convoy->setLocation(place.town.get());
    // Arriving reads the time from the world of the location, here 1000. The fleet time is
    // separate and moves when ships are added or removed.
    EXPECT_EQ(convoy->arrivalTime(), 1000u);
    EXPECT_EQ(convoy->getTown(), place.town.get());

    place.world->setWorldTime(1100);
    // Adding a listed ship again still stamps the fleet time, 1100, though the list stays as it
    // was. The count of 2 below is the test's reference and the one in the list.
    convoy->addShip(cog.get());
    EXPECT_EQ(convoy->fleetTime(), 1100u);
    EXPECT_EQ(convoy->ships().size(), 1u) << "a ship already listed is not added again";
    EXPECT_EQ(cog->referenceCount(), 2);
    convoy->addShip(nullptr);
    EXPECT_EQ(convoy->ships().size(), 1u);
    place.world->setWorldTime(1200);
    // The ship passed here was never in the convoy: the list is untouched, but the time is stamped
    // all the same.
    convoy->removeShip(ship({2, 1.0f, 1, 1, 1, 1, 1, 1}).get());
    EXPECT_EQ(convoy->fleetTime(), 1200u);
    EXPECT_EQ(convoy->ships().size(), 1u);

    // Without a location (or its world) the arrival time comes from the owner's world.
    auto owner = Core::makeRef<Trader>();
    owner->world = Core::makeRef<World>();
    owner->world->setWorldTime(77);
    convoy->initialize(owner.get(), nullptr, 0);
    convoy->setLocation(nullptr);
    EXPECT_EQ(convoy->arrivalTime(), 77u);
    EXPECT_EQ(convoy->location(), nullptr);
    EXPECT_EQ(convoy->getTown(), nullptr);
    // With the owner's world gone as well, neither source can give a time, and setLocation() must
    // leave the 77 in place instead of writing 0.
    owner->world.reset();
    convoy->setLocation(Core::makeRef<Database::Hideout>().get());
    EXPECT_EQ(convoy->arrivalTime(), 77u) << "no world anywhere: the time stays";
    EXPECT_EQ(convoy->getTown(), nullptr) << "a hideout is no town";
    release(convoy);
}

TEST(ConvoyTest, ConditionOfTheFleet)
{
    struct Case {
        std::vector<std::pair<std::uint32_t, std::uint32_t>> ships; // hit points, maximum
        std::uint8_t condition;
    };
    // The percentage is rounded up by adding the sum of maxima less one before dividing: 5299 /
    // 200 gives 26. A fleet at 0 stays at 0, since 199 / 200 is 0, while 1 of 1000 gives 1099 /
    // 1000 = 1. In the last case 37.5 becomes 38.
    const Case cases[] = {
        {{{50, 100}, {1, 100}}, 26},                          // (51 x 100 + 199) / 200
        {{{100, 100}}, 100},
        {{{0, 100}, {0, 100}}, 0},
        {{{1, 1000}}, 1},                                     // rounded up
        {{{0x800000, 0x1000000}, {0x400000, 0x1000000}}, 38}, // in hundredths of a large sum
    };
    for (const Case& c : cases) {
        auto convoy = Core::makeRef<Convoy>();
        std::uint32_t id = 1;
        for (const auto& [hitPoints, maximum] : c.ships) {
            convoy->addShip(ship({id++, 1.0f, 0, hitPoints, maximum, 0, 0, 0}).get());
        }
        // The check below compares the whole word, so bits left from adding the ships have to go
        // first.
        convoy->clearChangeBits();
        EXPECT_EQ(convoy->updateCondition(), c.condition) << "case of " << c.ships.size() << " ships, first " << c.ships[0].first;
        // A fleet worked out at 0 marks nothing, since a new convoy has no other condition to
        // change from; the other cases must mark exactly this one bit.
        EXPECT_EQ(convoy->changeBits(), c.condition != 0 ? Convoy::kChangeCondition : 0u);
        release(convoy);
    }

    // Without ships, or with maxima that sum to 0, the condition stays.
    auto convoy = Core::makeRef<Convoy>();
    convoy->addShip(ship({1, 1.0f, 0, 50, 100, 0, 0, 0}).get());
    convoy->updateCondition();
    convoy->removeShip(convoy->ships().front().get());
    convoy->clearChangeBits();
    // The list is empty here, so there is nothing to divide by. The 50 is what the ship with 50 of
    // 100 hit points left behind.
    EXPECT_EQ(convoy->updateCondition(), 50);
    convoy->addShip(ship({2, 1.0f, 0, 0, 0, 0, 0, 0}).get());
    EXPECT_EQ(convoy->updateCondition(), 50);
    EXPECT_EQ(convoy->changeBits() & Convoy::kChangeCondition, 0u);
    release(convoy);
}

TEST(ConvoyTest, LeadShipByTypeThenValueByteThenPlace)
{
    auto convoy = Core::makeRef<Convoy>();
    EXPECT_EQ(convoy->leadShip(), nullptr);
    std::vector<Core::RefPtr<Ship>> ships = {ship({1, 1.0f, 0, 0, 0, 3, 2, 0}), ship({2, 1.0f, 0, 0, 0, 4, 1, 0}),
                                             ship({3, 1.0f, 0, 0, 0, 4, 1, 0})};
    for (const auto& s : ships) {
        convoy->addShip(s.get());
    }
    // The first ship has the highest value byte, 2, but its type 3 loses to type 4. The other two
    // are equal in type and value byte, so the earlier place decides.
    EXPECT_EQ(convoy->leadShip(), ships[1].get());
    // A value byte of 2 against 1 now decides before the place does. The lead ship is worked out
    // from the ships as they are, with no recalculate() in between.
    ships[2]->setValueByte(2);
    EXPECT_EQ(convoy->leadShip(), ships[2].get());
    release(convoy);
}

TEST(ConvoyTest, TargetsReplaceEachOther)
{
    Place place(0);
    auto convoy = Core::makeRef<Convoy>();
    auto other = Core::makeRef<Convoy>();
    other->mover().setPosition(7.0f, 8.0f, {7, 8});

    convoy->setTargetTown(place.town.get());
    EXPECT_EQ(convoy->targetCell(), (SeaMapCell{30, 40}));
    EXPECT_EQ(convoy->getTargetTown(), place.town.get());
    // The cell comes from the followed convoy's mover, so its position has to be set before this
    // call. The town target is dropped at the same time.
    convoy->setFollowTarget(other.get());
    EXPECT_EQ(convoy->targetCell(), (SeaMapCell{7, 8}));
    EXPECT_EQ(convoy->followTarget(), other.get());
    EXPECT_EQ(convoy->targetTown(), nullptr);
    convoy->setTargetTown(nullptr);
    EXPECT_EQ(convoy->followTarget(), nullptr) << "dropped also without a new town";
    // Giving up a target does not reset the cell: it keeps the {7, 8} taken from the followed
    // convoy.
    EXPECT_EQ(convoy->targetCell(), (SeaMapCell{7, 8}));

    auto hideout = Core::makeRef<Database::Hideout>();
    convoy->setTargetTown(hideout.get());
    EXPECT_EQ(convoy->targetTown(), hideout.get());
    EXPECT_EQ(convoy->getTargetTown(), nullptr) << "a hideout is no town";
    // A bare position replaces the hideout as target too; of town, convoy and position, the last
    // one set holds.
    convoy->setTargetPosition({1, 2});
    EXPECT_EQ(convoy->targetCell(), (SeaMapCell{1, 2}));
    EXPECT_EQ(convoy->targetTown(), nullptr);
    convoy->setFollowTarget(nullptr);
    release(convoy);
    release(other);
}

TEST(ConvoyTest, LoadHistoryTakesTheNewestPercentFirst)
{
    auto convoy = Core::makeRef<Convoy>();
    convoy->recordLoad();
    EXPECT_EQ(convoy->loadHistory(), Database::LoadHistory{}) << "without cargo nothing is recorded";
    auto cargo = Core::makeRef<GoodsContainer>();
    convoy->initialize(nullptr, cargo.get(), 0);
    cargo->setCapacity(200);
    cargo->addGoods(3, 50);
    convoy->recordLoad();
    EXPECT_EQ(convoy->loadHistory(), (Database::LoadHistory{25, 60, 60, 60, 60, 60, 60, 60}));
    cargo->setCapacity(0);
    convoy->recordLoad(); // 50 x 100 = 5000 without a capacity, its low byte
    // A capacity below the 50 units on board shows that the percentage is not held at 100: 50 x
    // 100 / 20 = 250, which still fits in a byte.
    cargo->setCapacity(20);
    convoy->recordLoad(); // 250 %
    // 5000 & 0xFF is 136. Every record moves the older ones back one place and the last falls out,
    // so after three records five of the eight 60s are left.
    EXPECT_EQ(convoy->loadHistory(), (Database::LoadHistory{250, 5000 & 0xFF, 25, 60, 60, 60, 60, 60}));
    release(convoy);
}

TEST(ConvoyTest, SettersMarkTheirBits)
{
    auto convoy = Core::makeRef<Convoy>();
    convoy->setState(Convoy::kStateAwaitingLogic);
    convoy->clearChangeBits();
    auto logic = FleetSamples::logic();
    // Receiving a logic ends the state that waits for one, and it is this change of state that
    // marks the bit. Taking the logic away later marks nothing and so does not bring the state
    // back.
    convoy->setAutoTradeLogic(logic.get());
    EXPECT_EQ(convoy->state(), 0u);
    EXPECT_EQ(convoy->changeBits(), Convoy::kChangeState);
    EXPECT_EQ(convoy->autoTradeLogic(), logic.get());
    convoy->clearChangeBits();
    convoy->setAutoTradeLogic(nullptr);
    EXPECT_EQ(convoy->changeBits(), 0u);

    // Setting the flag to the value it already has must not mark a change.
    convoy->setStateFlag(false);
    EXPECT_EQ(convoy->changeBits(), 0u);
    convoy->setStateFlag(true);
    EXPECT_EQ(convoy->flagWord(), Convoy::kStateFlag);
    EXPECT_EQ(convoy->changeBits(), Convoy::kChangeFlags);

    Place place(0, 9);
    convoy->clearChangeBits();
    // The convoy stores the town's index, 9 here, and not the town. Passing the same town again
    // marks nothing, and null turns the index into kNoTown.
    convoy->setTownIndex(place.town.get());
    EXPECT_EQ(convoy->townIndex(), 9);
    EXPECT_EQ(convoy->changeBits(), Convoy::kChangeTownIndex);
    convoy->clearChangeBits();
    convoy->setTownIndex(place.town.get());
    EXPECT_EQ(convoy->changeBits(), 0u);
    convoy->setTownIndex(nullptr);
    EXPECT_EQ(convoy->townIndex(), Convoy::kNoTown);

    // The flag bit follows the value: a real index sets kNamedTownValid and kNoTown takes it away,
    // with the state flag beside it untouched.
    convoy->setNamedTown(6);
    EXPECT_EQ(convoy->namedTown(), 6);
    EXPECT_EQ(convoy->flagWord(), Convoy::kStateFlag | Convoy::kNamedTownValid);
    convoy->setNamedTown(Convoy::kNoTown);
    EXPECT_EQ(convoy->flagWord(), Convoy::kStateFlag);
    release(convoy);
}

TEST(ConvoyTest, BattleReportIsCreatedOnceAndCopied)
{
    auto convoy = Core::makeRef<Convoy>();
    EXPECT_EQ(convoy->battleReport(), nullptr);
    BattleReport report;
    EXPECT_EQ(report.shortA, 0xFFFF);
    EXPECT_EQ(report.valueA, 6u);
    report.byteB = 3;
    report.real = 0.5f;
    convoy->setBattleReport(report);
    const BattleReport* stored = convoy->battleReport();
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(*stored, report);
    // One value is changed so that the second call has something to copy. The copy goes into the
    // existing structure, so a pointer got from battleReport() earlier stays good and sees the new
    // 9.
    report.valueC = 9;
    convoy->setBattleReport(report);
    EXPECT_EQ(convoy->battleReport(), stored) << "the structure is kept";
    EXPECT_EQ(stored->valueC, 9u);
    release(convoy);
}

TEST(ShipTest, WearTakesWholeHitPointsAndNeverWrapsBelowZero)
{
    struct Case {
        std::uint32_t hitPoints;
        std::uint32_t amount;
        std::uint32_t hitPointsAfter;
        std::uint16_t wearAfter;
        HullState state;
    };
    // 0x8000 of wear makes one hit point and the rest is kept as wear. 0x10000 takes 2 points, 10
    // to 8, which is 4 percent of 200 and so below a tenth. 0x8005 takes 1 and leaves 5. 0x30000
    // would take 6 from a ship that has 1, and the loss stops at 0.
    const Case cases[] = {
        {10, 0x10000, 8, 0, HullState::BelowTenth},
        {2, 0x10000, 0, 0, HullState::BelowHundredth},
        {0, 0x10000, 0, 0, HullState::BelowHundredth},
        {0, 0x10123, 0, 0x123, HullState::BelowHundredth}, // only the wear changes
        {1, 0x30000, 0, 0, HullState::BelowHundredth},     // a loss beyond what is left
        {200, 0x8005, 199, 5, HullState::Sound},
        {50, 0x7FFF, 50, 0x7FFF, HullState::Sound},        // below one hit point
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.hitPoints << " hit points, wear " << c.amount);
        Core::RefPtr<Ship> s = ship({1, 1.0f, 0, c.hitPoints, 200, 0, 0, 0});
        s->clearChangeBits();
        EXPECT_EQ(s->applyWear(c.amount), c.state);
        EXPECT_EQ(s->hitPoints(), c.hitPointsAfter);
        EXPECT_EQ(s->wear(), c.wearAfter);
        // Wear marks the bit for any loss, 10 to 8 as well, whereas setHitPoints() marks it when
        // the thousands change.
        EXPECT_EQ(s->changeBits(), c.hitPoints != c.hitPointsAfter ? Ship::kChangeHitPoints : 0u);
    }
    // The wear already there counts.
    Core::RefPtr<Ship> s = ship({1, 1.0f, 0, 100, 200, 0, 0, 0});
    s->setWear(0x7000);
    // 0x7000 + 0x2000 = 0x9000, which is one hit point and 0x1000 of wear. Neither part alone
    // would have reached 0x8000.
    EXPECT_EQ(s->applyWear(0x2000), HullState::Sound);
    EXPECT_EQ(s->hitPoints(), 99u);
    EXPECT_EQ(s->wear(), 0x1000);
}

TEST(ShipTest, RepairActsOnlyAtFivePercentOrLess)
{
    // 11 of 200 is 5.5 percent and is left alone; the 10 set further down is exactly 5 percent and
    // is repaired.
    Core::RefPtr<Ship> s = ship({1, 1.0f, 0, 11, 200, 0, 0, 0});
    s->clearChangeBits();
    EXPECT_FALSE(s->repairStep(0));
    EXPECT_EQ(s->hitPoints(), 11u);
    EXPECT_EQ(s->changeBits(), 0u);

    // (0 + 200 x 128 / 100) x 8 = 2048 of wear repaired: one hit point borrowed into the wear.
    s->setHitPoints(10);
    // With no wear to take the 2048 from, the ship goes up a whole hit point and starts that point
    // with the remaining wear, 32768 - 2048 = 30720.
    EXPECT_TRUE(s->repairStep(0));
    EXPECT_EQ(s->hitPoints(), 11u);
    EXPECT_EQ(s->wear(), 0x8000 - 2048);
    EXPECT_EQ(s->changeBits(), Ship::kChangeHitPoints) << "marked for any change, not only of the thousands";

    // (4000 + 256) x 8 = 34048: one whole hit point and 1280 of wear.
    s = ship({2, 1.0f, 0, 10, 200, 0, 0, 0});
    // The wear of 2000 covers the 1280, so nothing is borrowed this time and 720 is left.
    s->setWear(2000);
    s->clearChangeBits();
    EXPECT_TRUE(s->repairStep(4000));
    EXPECT_EQ(s->hitPoints(), 11u);
    EXPECT_EQ(s->wear(), 720);
    EXPECT_EQ(s->changeBits(), Ship::kChangeHitPoints);
}

TEST(ShipTest, HitPointsMarkTheirBitWhenTheirThousandsChange)
{
    Core::RefPtr<Ship> s = ship({1, 1.0f, 0, 1500, 3000, 0, 0, 0});
    s->clearChangeBits();
    // 1500 and 1999 both have 1 as their thousands, so this change goes unmarked; the step from
    // 1999 to 2000 is a single point but does mark.
    s->setHitPoints(1999);
    EXPECT_EQ(s->changeBits(), 0u);
    s->setHitPoints(2000);
    EXPECT_EQ(s->changeBits(), Ship::kChangeHitPoints);
    EXPECT_EQ(s->hitPoints(), 2000u);

    s->clearChangeBits();
    s->setFlag(true);
    s->setFlag(true);
    EXPECT_TRUE(s->flag());
    EXPECT_EQ(s->changeBits(), Ship::kChangeFlag);
}

TEST(ShipTest, LaidUpShipsAndConvoysExchangeTheShip)
{
    Place place(0);
    auto convoy = Core::makeRef<Convoy>();
    Core::RefPtr<Ship> cog = ship({1, 2.0f, 100, 10, 10, 1, 1, 2});
    cog->setLayUpLocation(place.town.get());
    // setLayUpLocation() does not list the ship with the town, so the test fills the list itself.
    // The reference count of 1 after the second lay-up below shows the same.
    place.town->dataPart->laidUpShips.emplace_back(cog.get());
    EXPECT_EQ(cog->getTown(), place.town.get());

    // Joining a convoy ends the lay-up on both sides: the ship forgets its location and the town's
    // list loses its entry.
    enlist(*convoy, *cog);
    EXPECT_EQ(cog->convoy(), convoy.get());
    EXPECT_EQ(cog->layUpLocation(), nullptr);
    EXPECT_TRUE(place.town->dataPart->laidUpShips.empty());

    // Laid up again, the ship leaves the convoy and drops it.
    cog->setFlag(true);
    cog->setLayUpLocation(place.town.get());
    EXPECT_TRUE(convoy->ships().empty());
    EXPECT_EQ(cog->convoy(), nullptr);
    EXPECT_EQ(cog->layUpLocation(), place.town.get());
    EXPECT_TRUE(cog->flag()) << "dropping the convoy this way keeps the flag";
    EXPECT_EQ(cog->referenceCount(), 1);

    // A ship that only its convoy held is let go once it has left the convoy, not before.
    enlist(*convoy, *ship({3, 2.0f, 100, 10, 10, 1, 1, 2}));
    // The call runs on a ship whose last reference sits in the very list it is being taken from.
    // The ship has to stay alive until setLayUpLocation() has finished with it.
    convoy->ships().front()->setLayUpLocation(place.town.get());
    EXPECT_TRUE(convoy->ships().empty());

    // Without a convoy a set flag is cleared.
    Core::RefPtr<Ship> other = ship({2, 2.0f, 100, 10, 10, 1, 1, 2});
    other->setFlag(true);
    other->clearChangeBits();
    // There is no convoy to leave here, yet the call still clears the flag. Leaving by way of a
    // lay-up, as above, keeps it.
    other->setConvoy(nullptr);
    EXPECT_FALSE(other->flag());
    EXPECT_EQ(other->changeBits(), Ship::kChangeFlag);
    release(convoy);
}

TEST(CaptainTest, SkillsAndCommand)
{
    auto captain = Core::makeRef<Captain>();
    // The record is set beforehand so that the null checked below shows that initialize() clears
    // it.
    captain->setRecordU(Core::makeRef<GoodsContainer>().get());
    // The levels are held to 5, so 200 is stored as 5. There are four skills, and reading index 4
    // gives 0.
    captain->initialize({{1, 2, 3}}, {0, 4, 5, 200});
    EXPECT_EQ(captain->attributes(), (Database::ByteTriple{{1, 2, 3}}));
    EXPECT_EQ(captain->getSkill(0), 0.0f);
    EXPECT_EQ(captain->getSkill(1), 4.0f);
    EXPECT_EQ(captain->getSkill(2), 5.0f);
    EXPECT_EQ(captain->getSkill(3), 5.0f);
    EXPECT_EQ(captain->getSkill(4), 0.0f);
    EXPECT_EQ(captain->recordU(), nullptr);

    captain->clearChangeBits();
    captain->setSkill(0, 0.9f);
    EXPECT_EQ(captain->changeBits(), 0u) << "still level 0";
    // The change bit follows the whole level: 0.9 still counts as 0, and 1.0 is the first value
    // that alters it.
    captain->setSkill(0, 1.0f);
    EXPECT_EQ(captain->changeBits(), Captain::kChangeSkills);
    captain->setSkill(1, -3.0f);
    EXPECT_EQ(captain->getSkill(1), 0.0f);
    captain->setSkill(1, 7.5f);
    EXPECT_EQ(captain->getSkill(1), 5.0f);
    captain->clearChangeBits();
    captain->setSkill(4, 3.0f);
    // The largest index is tried as well, because a signed comparison would take it for -1 and let
    // it pass.
    captain->setSkill(0xFFFFFFFF, 3.0f);
    EXPECT_EQ(captain->changeBits(), 0u) << "no fifth skill";

    Place place(2560);
    auto convoy = Core::makeRef<Convoy>();
    auto owner = Core::makeRef<Trader>();
    convoy->initialize(owner.get(), nullptr, 0);
    // A null convoy is accepted and gives the captain no command.
    captain->assignCommand(nullptr);
    EXPECT_EQ(captain->convoy(), nullptr);
    captain->setTown(place.town.get());
    EXPECT_EQ(captain->town(), place.town.get());
    EXPECT_EQ(captain->waitingSince(), 2560u);
    captain->setRecordU(place.world.get());
    // Taking command moves the captain over completely: the owner comes from the convoy, and the
    // town and the record are let go.
    captain->assignCommand(convoy.get());
    EXPECT_EQ(captain->convoy(), convoy.get());
    EXPECT_EQ(captain->owner(), owner.get());
    EXPECT_EQ(captain->town(), nullptr);
    EXPECT_EQ(captain->recordU(), nullptr);
    captain->setTown(nullptr);
    EXPECT_EQ(captain->convoy(), convoy.get()) << "without a town nothing changes";
    // The record is set once more so that setTown() has something to clear. Going ashore drops the
    // command and the record but keeps the owner.
    captain->setRecordU(convoy.get());
    captain->setTown(place.town.get());
    EXPECT_EQ(captain->convoy(), nullptr);
    EXPECT_EQ(captain->recordU(), nullptr);
    EXPECT_EQ(captain->owner(), owner.get());
    captain->dropReferences();
    EXPECT_EQ(captain->town(), nullptr);
    EXPECT_EQ(captain->owner(), nullptr);
    release(convoy);
}

TEST(ConvoyTest, DissolveGivesUpEverythingAndLeavesEveryList)
{
    Place place(0, 5);
    // The index needs room for town 5 before its marker can be set. The extra 0x40 stands beside
    // the blockade bit and has to survive when the blockade is lifted.
    place.world->markerIndex().grow({}, 8);
    place.world->markerIndex().setMarker(5, Town::kMarkerBlockade | 0x40);
    auto owner = Core::makeRef<Trader>();
    Core::RefPtr<Convoy> convoy = FleetSamples::convoy();
    convoy->initialize(owner.get(), convoy->cargo(), 3);
    owner->convoys.emplace_back(convoy.get());
    // A second convoy in the owner's list shows that dissolve() takes out its own entry and no
    // other.
    owner->convoys.emplace_back(Core::makeRef<Convoy>().get());
    convoy->setLocation(place.town.get());
    // The convoy is entered by hand in each list and post that dissolve() must clear: the owner's,
    // the town's, the blockade and the defence.
    place.town->dataPart->convoys.emplace_back(convoy.get());
    place.town->setBlockade(convoy.get(), 30);
    place.town->status.blockadeCounter = 4;
    place.town->setDefenceConvoy(convoy.get(), 12);
    convoy->setTargetTown(place.town.get());

    // The ships, captain, logic and route are held here so that they outlive the convoy's
    // references. Their state can then be checked, and a count of 1 on a ship or the route means
    // that the test is its sole holder.
    const std::vector<Core::RefPtr<Ship>> ships(convoy->ships().begin(), convoy->ships().end());
    const Core::RefPtr<Captain> captain(convoy->captain());
    const Core::RefPtr<Database::AutoTradeLogic> logic(convoy->autoTradeLogic());
    logic->addStop(place.town.get());
    const Core::RefPtr<Database::Route> route(convoy->mover().route());
    Convoy* raw = convoy.get();

    raw->dissolve();
    EXPECT_TRUE(raw->ships().empty());
    for (const auto& s : ships) {
        EXPECT_EQ(s->convoy(), nullptr);
        EXPECT_EQ(s->referenceCount(), 1);
    }
    EXPECT_EQ(raw->captain(), nullptr);
    EXPECT_EQ(captain->convoy(), nullptr);
    EXPECT_EQ(captain->recordU(), nullptr);
    EXPECT_EQ(raw->location(), nullptr);
    EXPECT_TRUE(place.town->dataPart->convoys.empty());
    EXPECT_EQ(place.town->dataPart->blockade, nullptr);
    EXPECT_EQ(place.town->status.blockadeValue, 0);
    EXPECT_EQ(place.town->status.blockadeCounter, 0);
    // The word is compared as a whole, so ending the blockade must mark this bit and nothing else
    // in the town's status.
    EXPECT_EQ(place.town->status.changeWord, Database::TownStatus::kBlockadeChanged);
    EXPECT_EQ(place.world->markerIndex().marker(5), 0x40);
    EXPECT_EQ(place.town->defenceConvoy, nullptr);
    EXPECT_EQ(place.town->defenceValue, 0u);
    EXPECT_EQ(raw->targetTown(), nullptr);
    EXPECT_EQ(raw->followTarget(), nullptr);
    EXPECT_EQ(raw->owner(), nullptr);
    EXPECT_EQ(owner->convoys.size(), 1u);
    EXPECT_NE(owner->convoys.front().get(), raw);
    EXPECT_EQ(raw->cargo(), nullptr);
    EXPECT_EQ(raw->autoTradeLogic(), nullptr);
    // The logic is emptied and not just let go: the test still holds it, and both its stops and
    // the best stop of either round are gone.
    EXPECT_EQ(logic->stopCount(), 0u);
    EXPECT_EQ(logic->bestStop(Database::AutoTradeLogic::Round::Current), Database::AutoTradeLogic::kNoStop);
    EXPECT_EQ(logic->bestStop(Database::AutoTradeLogic::Round::Last), Database::AutoTradeLogic::kNoStop);
    EXPECT_EQ(raw->battleReport(), nullptr);
    EXPECT_EQ(raw->mover().route(), nullptr);
    EXPECT_EQ(route->referenceCount(), 1);
    // An entry left in a list, a blockade or defence post, or a ship or captain still pointing
    // back would show here as a higher count.
    EXPECT_EQ(convoy->referenceCount(), 1) << "only the test's own reference is left";
    Database::takeApart(owner.get());
}

TEST(ConvoyTest, DissolveAtAHideoutOnlyLeavesItsList)
{
    auto hideout = Core::makeRef<Database::Hideout>();
    hideout->dataPart = Core::makeRef<HideoutData>();
    auto convoy = Core::makeRef<Convoy>();
    convoy->setLocation(hideout.get());
    hideout->dataPart->convoys.emplace_back(convoy.get());
    // The blockade is written straight into the data part. It keeps a reference to the convoy
    // after dissolve(), which the reset at the end of the test lets go.
    hideout->dataPart->blockade = convoy;
    convoy->dissolve();
    EXPECT_TRUE(hideout->dataPart->convoys.empty());
    EXPECT_EQ(hideout->dataPart->blockade, convoy) << "only a town's blockade ends";
    EXPECT_EQ(convoy->location(), nullptr);
    hideout->dataPart.reset();
}

} // namespace
