// Sea battles and their ships: set-up, the setters and their change bits, firing, the guns,
// taking a battle apart, and the upgrade bonus of a player's ships.
#include "database/BattleSamples.h"
#include "database/FleetSamples.h"
#include "database/Teardown.h"
#include "database/Traders/Trader.h"
#include "database/Traders/UpgradeBonus.h"
#include "database/World/World.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

namespace {

using Database::Convoy;
using Database::Projectile;
using Database::SeaBattle;
using Database::SeaBattleObstacle;
using Database::SeaBattleShip;
using Database::Ship;
using Database::ShipGuns;
using Database::Vector4;

TEST(SeaBattleTest, NewBattleAndSetUp)
{
    auto battle = Core::makeRef<SeaBattle>();
    EXPECT_EQ(battle->state(), 6u);
    EXPECT_EQ(battle->outcome(), 9u);
    EXPECT_EQ(battle->world(), nullptr);
    EXPECT_EQ(battle->firstParty(), nullptr);
    EXPECT_EQ(battle->secondParty(), nullptr);
    // The starting direction does not follow from the starting angle: setWind with 0 would give a
    // z of -1 and an x of zero. The two agree once setWind has been called.
    EXPECT_EQ(battle->windDirection(), (Vector4{-1.0f, 0.0f, 0.0f, 1.0f}));
    EXPECT_EQ(battle->windAngle(), 0.0f);
    EXPECT_FALSE(battle->mapNode().isLinked());
    // The node knows its battle from the start, before it is linked into any map list.
    EXPECT_EQ(battle->mapNode().owner(), battle.get());
    EXPECT_EQ(battle->changeBits(), 0u);

    auto world = Core::makeRef<Database::World>();
    auto first = Core::makeRef<Convoy>();
    auto second = Core::makeRef<Convoy>();
    // The same battle is set up twice with the same parties, first with the outcome 0, which means
    // real time, and then with 6, which does not. The second pass shows that initialize can be
    // repeated on a battle already in use.
    for (const std::uint32_t outcome : {0u, 6u}) {
        SCOPED_TRACE(outcome);
        battle->initialize(world.get(), first.get(), second.get(), 3, outcome);
        EXPECT_EQ(battle->realTime(), outcome == 0);
        EXPECT_EQ(battle->outcome(), outcome);
        EXPECT_EQ(battle->kind(), 3);
        EXPECT_EQ(battle->resultSide(), 0);
        EXPECT_EQ(battle->world(), world.get());
        EXPECT_EQ(battle->secondParty(), second.get());
        // One reference is the test's and one the battle's. A second set-up that took the convoy
        // without giving up the earlier hold would make it 3.
        EXPECT_EQ(first->referenceCount(), 2) << "set up twice, held once";
    }
    // Setting up with null gives back what the battle held, so the test's own references are the
    // last ones.
    battle->initialize(nullptr, nullptr, nullptr, 0, 0);
    EXPECT_EQ(first->referenceCount(), 1);
    EXPECT_EQ(world->referenceCount(), 1);
}

TEST(SeaBattleTest, WindBootyPrizeShipsAndResultsMarkTheirBits)
{
    auto battle = Core::makeRef<SeaBattle>();
    battle->setWind(1.5f);
    EXPECT_EQ(battle->windAngle(), 1.5f);
    // The direction is (-sin, 0, -cos, 1) of the angle, here about (-1.00, 0, -0.07, 1). The angle
    // is in radians.
    EXPECT_EQ(battle->windDirection(), (Vector4{-std::sin(1.5f), 0.0f, -std::cos(1.5f), 1.0f}));
    // The bits are compared as a whole, here and below, so a setter that marked anything beyond
    // its own bit would fail. Clearing them between the steps keeps each check to the setters just
    // called.
    EXPECT_EQ(battle->changeBits(), SeaBattle::kChangeWind);

    battle->clearChangeBits();
    const SeaBattle::BootyEntry booty[] = {{3, 40}, {19, 7}, {0, 500}};
    battle->setBooty(booty);
    EXPECT_EQ(battle->booty(), (std::vector<SeaBattle::BootyEntry>{{3, 40}, {19, 7}, {0, 500}}));
    EXPECT_EQ(battle->changeBits(), SeaBattle::kChangeBooty);

    battle->clearChangeBits();
    auto kept = Core::makeRef<Ship>();
    auto dropped = Core::makeRef<Ship>();
    auto added = Core::makeRef<Ship>();
    Ship* const before[] = {kept.get(), dropped.get()};
    battle->setShipList(before);
    Ship* const after[] = {added.get(), kept.get()};
    // The second list replaces the first and keeps its own order. One ship is in both lists, one
    // leaves and one is new.
    battle->setShipList(after);
    ASSERT_EQ(battle->prizeShips().size(), 2u);
    EXPECT_EQ(battle->prizeShips()[0].get(), added.get());
    EXPECT_EQ(battle->prizeShips()[1].get(), kept.get());
    // The ship in both lists is held once by the test and once by the battle. It must neither gain
    // a second hold nor lose the one it has.
    EXPECT_EQ(kept->referenceCount(), 2);
    EXPECT_EQ(dropped->referenceCount(), 1);
    EXPECT_EQ(added->referenceCount(), 2);
    EXPECT_EQ(battle->changeBits(), SeaBattle::kChangePrizeShips);

    battle->clearChangeBits();
    battle->setOutcome(7);
    battle->setState(2);
    battle->setResultSide(1);
    battle->setBootyTaken();
    // Four setters, four different bits. They add up until clearChangeBits is called.
    EXPECT_EQ(battle->changeBits(), SeaBattle::kChangeOutcome | SeaBattle::kChangeState | SeaBattle::kChangeResultSide |
                                        SeaBattle::kChangeBootyTaken);
    EXPECT_TRUE(battle->bootyTaken());
    // An empty list is allowed and gives the two prize ships back.
    battle->setShipList({});
}

TEST(SeaBattleTest, DissolveLeavesTheWorldAndTheMapAndGivesUpEverything)
{
    auto world = Core::makeRef<Database::World>();
    Core::RefPtr<SeaBattle> battle = BattleSamples::seaBattle();
    // The sample was made without a world. Handing its own parties, kind and outcome back in adds
    // the world and leaves those as they were.
    battle->initialize(world.get(), battle->firstParty(), battle->secondParty(), battle->kind(), battle->outcome());
    world->seaBattles().push_back(battle);
    Database::SeaMapNode anchor;
    // Links the battle's node in front of a free-standing one. After the dissolve the anchor has
    // no predecessor, which shows that the neighbour was updated too and not just the battle's own
    // node.
    battle->mapNode().linkBefore(anchor, 4);
    // These extra references, taken before the dissolve, keep the records alive so that they can
    // be examined afterwards. A count of 1 below then means that nothing else holds the record.
    Core::RefPtr<Convoy> first(battle->firstParty());
    Core::RefPtr<Convoy> second(battle->secondParty());
    Core::RefPtr<SeaBattleShip> ship(battle->ships().front());
    Core::RefPtr<Projectile> shot(battle->projectiles().front());
    Core::RefPtr<SeaBattleObstacle> rock(battle->obstacles().front());

    battle->dissolve();
    // The world's list held the battle too. Dissolving removes it from there, so a caller needs a
    // reference of its own if it goes on using the battle.
    EXPECT_TRUE(world->seaBattles().empty());
    EXPECT_EQ(battle->referenceCount(), 1) << "only the test holds it";
    EXPECT_EQ(battle->world(), nullptr);
    EXPECT_EQ(battle->firstParty(), nullptr);
    EXPECT_EQ(battle->secondParty(), nullptr);
    EXPECT_FALSE(battle->mapNode().isLinked());
    EXPECT_EQ(anchor.prev(), nullptr);
    EXPECT_TRUE(battle->ships().empty());
    EXPECT_TRUE(battle->obstacles().empty());
    EXPECT_TRUE(battle->projectiles().empty());
    EXPECT_TRUE(battle->booty().empty());
    EXPECT_TRUE(battle->prizeShips().empty());
    EXPECT_EQ(ship->battle(), nullptr);
    EXPECT_EQ(ship->ship(), nullptr);
    // The battle ships point at each other as targets and leaders. Emptying the battle's list
    // would not be enough, since two ships aiming at each other would keep one another alive.
    EXPECT_EQ(ship->target(), nullptr);
    EXPECT_EQ(ship->guns().sideTargets[0], nullptr);
    // This ship was in the battle's list, the target of the third ship, the leader of the second
    // and the shooter of the shot. All four have to be given up to reach 1.
    EXPECT_EQ(ship->referenceCount(), 1) << "the other battle ships let it go";
    EXPECT_EQ(shot->shooter(), nullptr);
    EXPECT_EQ(shot->second(), nullptr);
    EXPECT_EQ(shot->referenceCount(), 1);
    EXPECT_EQ(rock->record(), nullptr);
    EXPECT_EQ(rock->referenceCount(), 1);

    // The convoys outlive the battle, which just let go of them, so the test takes them apart
    // itself.
    Database::takeApart(first.get());
    Database::takeApart(second.get());
    Database::takeApart(world.get());
}

TEST(SeaBattleShipTest, InitializeStartsEveryFigureAndTakesTheTacticFromTheOwner)
{
    auto battle = Core::makeRef<SeaBattle>();
    struct Case {
        const char* name;
        std::uint32_t ownerKind; // none when above 5
        std::uint32_t tactic;
    };
    // Of the owners tried here, the human player's ship starts with tactic 0. A computer
    // merchant's ship and one without an owner both start with 5.
    const Case cases[] = {
        {"human player", Database::Trader::kHumanPlayer, 0}, {"computer merchant", 1, 5}, {"no owner", 6, 5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto owner = Core::makeRef<Database::Trader>();
        owner->kind = c.ownerKind;
        auto ship = Core::makeRef<Ship>();
        // The kind 6 stands for no owner in this table: the trader is created all the same but not
        // given to the ship.
        if (c.ownerKind <= 5) {
            ship->setOwner(owner.get());
        }
        // The sample fills the figures with values other than their starting ones, such as turn
        // steps of -2 and byteA of 0xA1. The checks below therefore see what the second initialize
        // resets and not what a new object happens to have.
        Core::RefPtr<SeaBattleShip> placed = BattleSamples::battleShip(*battle, *ship, 1, 5.0f, 6.0f, 0.5f);
        // The sample leaves the state alone, so it is changed here to give initialize something to
        // reset.
        placed->setState(SeaBattleShip::kStateSinking);
        placed->initialize(battle.get(), ship.get());
        EXPECT_EQ(placed->battle(), battle.get());
        EXPECT_EQ(placed->ship(), ship.get());
        EXPECT_EQ(placed->tactic(), c.tactic);
        EXPECT_EQ(placed->turnSteps(), 0);
        EXPECT_EQ(placed->typeFigure(), 0u);
        // The maximum starts at 1, while the figure it belongs to starts at 0.
        EXPECT_EQ(placed->typeFigureMax(), 1u);
        EXPECT_EQ(placed->byteA(), 0);
        EXPECT_EQ(placed->byteB(), 0);
        EXPECT_EQ(placed->byteC(), 0);
        EXPECT_EQ(placed->byteD(), 0);
        for (const float value : {placed->course(), placed->upwindSpeed(), placed->downwindSpeed(),
                                  placed->currentSpeed(), placed->turnRate(), placed->acceleration(),
                                  placed->battleValue(), placed->manoeuvrability()}) {
            EXPECT_EQ(value, 0.0f);
        }
        EXPECT_EQ(placed->sailLevel(), SeaBattleShip::kFullSail);
        EXPECT_EQ(placed->state(), SeaBattleShip::kStateSailing);
        EXPECT_EQ(placed->manoeuvreUntil(), 0u);
        EXPECT_TRUE(placed->autoSteering());
        // The battle ship, the battle, the ship and its owner refer to one another, so both ends
        // give up their references before the next case.
        placed->releaseReferences();
        ship->dropReferences();
    }
    // Each pass left its battle ship in the battle's list, three by now. Dissolving empties it.
    battle->dissolve();
}

TEST(SeaBattleShipTest, SpeedSettersMarkOnlyWhatTheSynchronisationWouldSee)
{
    // One case sets a first value, clears the bits, sets a second one and says whether that must
    // mark the bit. The setters and getters are member pointers because their names differ:
    // setRatedValue is read by upwindSpeed, setTopSpeed by downwindSpeed and setDecayingValue by
    // currentSpeed.
    struct Case {
        const char* name;
        void (SeaBattleShip::*set)(float);
        float (SeaBattleShip::*get)() const;
        std::uint32_t bit;
        float before;
        float after;
        bool marked;
    };
    // The two speeds are compared in whole tenths and the current speed in whole hundredths, both
    // truncated towards zero. So 1.23 and 1.29 are both 12 and mark nothing, 1.31 is 13 and marks
    // the bit, and 2.0 to 1.99 goes from 20 to 19. For the current speed 1.234 and 1.239 are both
    // 123, while 1.241 is 124.
    const Case cases[] = {
        {"rated 1.23 to 1.29: the same tenths", &SeaBattleShip::setRatedValue, &SeaBattleShip::upwindSpeed,
         SeaBattleShip::kChangeSpeeds, 1.23f, 1.29f, false},
        {"rated 1.29 to 1.31", &SeaBattleShip::setRatedValue, &SeaBattleShip::upwindSpeed, SeaBattleShip::kChangeSpeeds,
         1.29f, 1.31f, true},
        {"rated -0.05 to 0.05: both truncate to 0", &SeaBattleShip::setRatedValue, &SeaBattleShip::upwindSpeed,
         SeaBattleShip::kChangeSpeeds, -0.05f, 0.05f, false},
        {"top 2.0 to 1.99", &SeaBattleShip::setTopSpeed, &SeaBattleShip::downwindSpeed, SeaBattleShip::kChangeSpeeds,
         2.0f, 1.99f, true},
        {"top 2.0 to 2.09", &SeaBattleShip::setTopSpeed, &SeaBattleShip::downwindSpeed, SeaBattleShip::kChangeSpeeds,
         2.0f, 2.09f, false},
        {"decaying 1.234 to 1.239: the same hundredths", &SeaBattleShip::setDecayingValue,
         &SeaBattleShip::currentSpeed, SeaBattleShip::kChangeCurrentSpeed, 1.234f, 1.239f, false},
        {"decaying 1.239 to 1.241", &SeaBattleShip::setDecayingValue, &SeaBattleShip::currentSpeed,
         SeaBattleShip::kChangeCurrentSpeed, 1.239f, 1.241f, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto ship = Core::makeRef<SeaBattleShip>();
        (ship.get()->*c.set)(c.before);
        // The first value may have marked the bit on the new ship, so the bits are cleared before
        // the step under test.
        ship->clearChangeBits();
        (ship.get()->*c.set)(c.after);
        // An unmarked change is still stored: after 1.23 to 1.29 the ship has 1.29 although no bit
        // is set. The rounding decides about the mark, not about the value.
        EXPECT_EQ((ship.get()->*c.get)(), c.after) << "stored whenever it differs";
        EXPECT_EQ(ship->changeBits(), c.marked ? c.bit : 0u);
        ship->clearChangeBits();
        (ship.get()->*c.set)(c.after);
        EXPECT_EQ(ship->changeBits(), 0u) << "an equal value changes nothing";
    }
}

TEST(SeaBattleShipTest, OrderSettersMarkOnlyOnChange)
{
    auto ship = Core::makeRef<SeaBattleShip>();
    auto enemy = Core::makeRef<SeaBattleShip>();
    // A new ship already has the default tactic, steers itself and has no target or leader, so
    // setting these again must mark nothing.
    ship->setTactic(SeaBattleShip::kDefaultTactic);
    ship->setAutoSteering(true);
    ship->setTarget(nullptr);
    ship->setLeader(nullptr);
    EXPECT_EQ(ship->changeBits(), 0u);

    ship->setTactic(2);
    EXPECT_EQ(ship->changeBits(), SeaBattleShip::kChangeOrders);
    ship->setTarget(enemy.get());
    // The order bit from setTactic is still there, as bits collect until they are cleared.
    EXPECT_EQ(ship->changeBits(), SeaBattleShip::kChangeOrders | SeaBattleShip::kChangeTarget);
    ship->clearChangeBits();
    ship->setTarget(enemy.get());
    EXPECT_EQ(ship->changeBits(), 0u) << "the current target again";
    // The test and the target each hold the enemy once. Setting the same target again adds no
    // reference, and making the enemy the leader as well brings the count to 3.
    EXPECT_EQ(enemy->referenceCount(), 2);
    ship->setLeader(enemy.get());
    EXPECT_EQ(ship->changeBits(), SeaBattleShip::kChangeLeader);
    EXPECT_EQ(enemy->referenceCount(), 3);

    ship->clearChangeBits();
    ship->setState(SeaBattleShip::kStateSinking);
    EXPECT_EQ(ship->changeBits(), SeaBattleShip::kChangeState);
    // For a sinking ship the request to steer is turned into false. The ship was steering itself
    // until now, so this is a change and marks the orders. Asked a second time, the value is
    // already false and nothing is marked.
    ship->setAutoSteering(true);
    EXPECT_FALSE(ship->autoSteering()) << "a sinking ship is not steered";
    EXPECT_EQ(ship->changeBits(), SeaBattleShip::kChangeState | SeaBattleShip::kChangeOrders);
    ship->clearChangeBits();
    ship->setAutoSteering(true);
    EXPECT_EQ(ship->changeBits(), 0u);

    ship->setPosition({1.0f, 0.0f, 2.0f, 1.0f});
    ship->setHeading(0.25f);
    ship->setCourse(0.5f);
    ship->setAmmunition(3);
    ship->setSailLevel(2);
    ship->setTypeFigures(10, 20);
    ship->setByteA(1);
    ship->setByteB(2);
    // The eight setters above mark eight different bits, 0x183F together.
    EXPECT_EQ(ship->changeBits(), 0x1u | 0x2u | 0x4u | 0x8u | 0x10u | 0x20u | 0x800u | 0x1000u);
    // Moving or turning a ship leaves its outline out of date. BattleSamples::battleShip therefore
    // calls updateOutline after it has set the position and the heading.
    EXPECT_EQ(ship->pose().outlineValid, 0);
    ship->clearChangeBits();
    // The same eight values again, and the state the ship already has: none of them may mark a
    // bit.
    ship->setPosition({1.0f, 0.0f, 2.0f, 1.0f});
    ship->setHeading(0.25f);
    ship->setCourse(0.5f);
    ship->setAmmunition(3);
    ship->setSailLevel(2);
    ship->setTypeFigures(10, 20);
    ship->setByteA(1);
    ship->setByteB(2);
    ship->setState(SeaBattleShip::kStateSinking);
    EXPECT_EQ(ship->changeBits(), 0u);
    ship->releaseReferences();
}

TEST(SeaBattleShipTest, FiringTakesTheSideModuloTwo)
{
    auto ship = Core::makeRef<SeaBattleShip>();
    auto first = Core::makeRef<SeaBattleShip>();
    auto second = Core::makeRef<SeaBattleShip>();
    auto shot = Core::makeRef<Projectile>();
    // The first vector is the velocity and the last one the position; the getters below tell them
    // apart.
    shot->initialize({1.0f, 2.0f, 3.0f, 0.0f}, ship.get(), 4, {5.0f, 6.0f, 7.0f, 1.0f});
    EXPECT_EQ(shot->shooter(), ship.get());
    EXPECT_EQ(shot->ammunition(), 4);
    EXPECT_EQ(shot->velocity(), (Vector4{1.0f, 2.0f, 3.0f, 0.0f}));
    EXPECT_EQ(shot->position(), (Vector4{5.0f, 6.0f, 7.0f, 1.0f}));

    // Side 3 is taken as 3 % 2 = 1, so the second side fires and the first stays idle.
    ship->setFiring(3, first.get());
    EXPECT_EQ(ship->guns().sideFiring, (std::array<std::uint8_t, 2>{ShipGuns::kNotFiring, 1}));
    EXPECT_EQ(ship->guns().sideTargets[1], first.get());
    ship->setFiring(0, second.get());
    // A firing side stores its own number, 0 for the first and 1 for the second. Zero therefore
    // means firing, and an idle side needs the separate value kNotFiring.
    EXPECT_EQ(ship->guns().sideFiring, (std::array<std::uint8_t, 2>{0, 1}));
    // Side 2 is the first side again. The new target replaces the old one, whose reference is
    // given back.
    ship->setFiring(2, first.get());
    EXPECT_EQ(ship->guns().sideTargets[0], first.get());
    EXPECT_EQ(second->referenceCount(), 1);
    // The shot refers to the ship, and the ship now has the same target on both sides. After both
    // calls the test alone holds the target.
    shot->dropReferences();
    ship->releaseReferences();
    EXPECT_EQ(first->referenceCount(), 1);
}

TEST(ShipGunsTest, SetupResetAndClear)
{
    ShipGuns guns;
    EXPECT_TRUE(guns.gunPoints.empty());
    EXPECT_EQ(guns.ammunition, 0);
    // The fourth number of a table entry is its gun class. Class 1 matches two of the three
    // entries, and each gives a mirrored pair, first at -x and then at x, with w set to 0. That
    // makes four points, and the class 2 entry at x = 5 is skipped.
    guns.setup(1, BattleSamples::kGunTable);
    EXPECT_EQ(guns.gunPoints, (std::vector<Vector4>{{-4.0f, 3.5f, -6.0f, 0.0f},
                                                    {4.0f, 3.5f, -6.0f, 0.0f},
                                                    {-4.5f, 3.5f, 2.0f, 0.0f},
                                                    {4.5f, 3.5f, 2.0f, 0.0f}}));
    EXPECT_EQ(guns.sideReload, (std::array<float, 2>{1.0f, 1.0f}));
    EXPECT_EQ(guns.sideFiring, (std::array<std::uint8_t, 2>{255, 255}));
    // No entry has class 3, and the points from the earlier set-up stay. A set-up that finds no
    // guns does not empty the list.
    guns.setup(3, BattleSamples::kGunTable);
    EXPECT_EQ(guns.gunPoints.size(), 4u) << "no gun of that class";

    auto target = Core::makeRef<SeaBattleShip>();
    guns.sideTargets = {target, target};
    guns.sideFiring = {0, 1};
    // Remembered to tell reset from clear: reset empties the points but keeps their storage for
    // refilling, while clear gives the storage back too.
    const std::size_t capacity = guns.gunPoints.capacity();
    guns.reset();
    // reset puts the reload times to 0, whereas setup starts them at 1.
    EXPECT_EQ(guns.sideReload, (std::array<float, 2>{0.0f, 0.0f}));
    EXPECT_EQ(guns.sideFiring, (std::array<std::uint8_t, 2>{255, 255}));
    // Both sides held the target, so the count was 3 before the reset.
    EXPECT_EQ(target->referenceCount(), 1);
    EXPECT_TRUE(guns.gunPoints.empty());
    EXPECT_EQ(guns.gunPoints.capacity(), capacity);
    guns.clear();
    EXPECT_EQ(guns.gunPoints.capacity(), 0u);
}

TEST(UpgradeBonusTest, RaisesByEightPercentPerBitInSixtyFourBitProducts)
{
    struct Case {
        std::uint8_t flags;
        std::uint32_t value;
        std::uint32_t raised;
    };
    // Bits 0x04 and 0x08 each raise by 8 percent and multiply when both are set: 1.08 * 1.08 =
    // 1.1664. Fractions are cut off, so 99 * 1.08 = 106.92 gives 106. 50,000,000 * 108 is 5.4
    // billion and needs the 64-bit product although the result fits in 32 bits. 4,000,000,000
    // would become 4.32 billion, above the 32-bit range, and stops at the highest value.
    const Case cases[] = {
        {0x00, 1000, 1000},
        {0xF3, 1000, 1000},        // other bits only
        {0x04, 1000, 1080},
        {0x08, 1000, 1080},
        {0x0C, 1000, 1166},        // 1000 * 11664 / 10000
        {0x04, 99, 106},           // truncated
        {0x04, 50'000'000, 54'000'000}, // the product passes 32 bits
        {0x0C, 3'000'000'000u, 3'499'200'000u},
        {0x04, 4'000'000'000u, 0xFFFFFFFFu}, // above the 32-bit range
    };
    for (const Case& c : cases) {
        // The flags are widened to int because a stream would print a std::uint8_t as a character.
        SCOPED_TRACE(testing::Message() << "flags " << int{c.flags} << ", value " << c.value);
        // The bonus is applied in place to every value handed in. The same number at both ends
        // shows that the whole array is covered, and the zero between them stays zero.
        std::array<std::uint32_t, 3> values = {c.value, 0, c.value};
        Database::applyUpgradeBonus(c.flags, values);
        EXPECT_EQ(values, (std::array<std::uint32_t, 3>{c.raised, 0, c.raised}));
    }
}

} // namespace
