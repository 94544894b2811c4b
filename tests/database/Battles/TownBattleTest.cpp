// Town battles: walkers on their timed paths, soldiers, towers, the ram and its entries, the
// battle's operations, taking it apart, and the body with its older layouts.
#include "database/Battles/TownBattle.h"
#include "database/Holder.h"
#include "database/LiveObjects.h"
#include "database/RecordThenMark.h"
#include "database/TownRecordSamples.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace {

using Database::Building;
using Database::TowerEntry;
using Database::TownBattle;
using Database::TownBattleEntry;
using Database::TownBattleWalker;
using Database::TownSoldier;
using Database::Vector2;
using Point = TownBattleWalker::PathPoint;
using Serialization::LoadError;
using TestSupport::Bytes;
using TestSupport::hex;

// Stands in the expected bytes both for a reference to no record and for a soldier's target of -1,
// which has the same 32 bits.
constexpr std::uint32_t kNull = 0xFFFFFFFF;

// Floats are written to the expected bodies by their exact bit pattern, so a comparison of bytes
// also catches a change in the last bit.
std::uint32_t bits(float value) { return std::bit_cast<std::uint32_t>(value); }

// Compares with plain equality, so the paths in these tests use coordinates and step counts whose
// speeds and positions come out exact in binary.
void expectAt(const TownBattleWalker& walker, Vector2 position, std::uint32_t step)
{
    EXPECT_EQ(walker.position().x, position.x);
    EXPECT_EQ(walker.position().y, position.y);
    EXPECT_EQ(walker.step(), step);
}

TEST(TownBattleWalkerTest, WalksBetweenTimedPointsAndStopsAtTheLast)
{
    TownBattleWalker walker;
    // Each point holds a position and the step at which the walker is to be there. The first one
    // places the walker and is used up; the second is pending. The speed is the distance over the
    // steps between them, 10 / (20 - 10) = 1 per step.
    const std::vector<Point> path = {{{0, 0}, 10}, {{10, 0}, 20}};
    walker.setPath(path);
    expectAt(walker, {0, 0}, 10);
    ASSERT_EQ(walker.pendingPoints().size(), 1u);
    EXPECT_EQ(walker.velocity(), (Vector2{1, 0}));

    walker.advanceTo(15);
    expectAt(walker, {5, 0}, 15);
    EXPECT_EQ(walker.direction(), (Vector2{1, 0}));
    walker.advanceTo(16);
    expectAt(walker, {6, 0}, 16);

    // Step 12 lies before the walker's step of 16. Asked for 16 again it must stand at (6, 0) as
    // before, so going back may neither add nor lose distance.
    walker.advanceTo(12);
    walker.advanceTo(16);
    expectAt(walker, {6, 0}, 16);

    // Step 25 is past the last point's step of 20, so the walker stops at that point instead of
    // running on to (15, 0), while its step still follows the call.
    walker.advanceTo(25);
    expectAt(walker, {10, 0}, 25);
    EXPECT_TRUE(walker.pendingPoints().empty());
    walker.advanceTo(40);
    expectAt(walker, {10, 0}, 40);
}

TEST(TownBattleWalkerTest, PassesSeveralPointsAndTurnsOnTheNextLeg)
{
    TownBattleWalker walker;
    const std::vector<Point> path = {{{0, 0}, 10}, {{10, 0}, 20}, {{10, 10}, 30}, {{0, 10}, 40}};
    walker.setPath(path);
    // Arriving exactly on a point's step already uses the point up: the velocity is that of the
    // following leg although none of it has been walked.
    walker.advanceTo(20);
    expectAt(walker, {10, 0}, 20);
    EXPECT_EQ(walker.velocity(), (Vector2{0, 1})) << "heads for the next point";
    EXPECT_EQ(walker.direction(), (Vector2{0, 1})) << "the direction is the default until it moves";

    // One call crosses a whole leg: the point (10, 10) is passed at step 30, and the remaining 5
    // steps at (-1, 0) lead to (5, 10). Only the last point is still pending.
    walker.advanceTo(35);
    expectAt(walker, {5, 10}, 35);
    EXPECT_EQ(walker.direction(), (Vector2{-1, 0}));
    EXPECT_EQ(walker.pendingPoints().size(), 1u);
}

TEST(TownBattleWalkerTest, OnePointPlacesAndNoPointChangesNothing)
{
    TownBattleWalker walker;
    walker.setPath(std::vector<Point>{{{3, 4}, 7}});
    expectAt(walker, {3, 4}, 7);
    EXPECT_TRUE(walker.pendingPoints().empty());
    // An empty path must return before touching anything, in both directions; position, step and
    // pending points stay those of the path before.
    walker.setPath({});
    walker.setPathReversed({});
    expectAt(walker, {3, 4}, 7);
    walker.setPathReversed(std::vector<Point>{{{5, 6}, 9}});
    expectAt(walker, {5, 6}, 9);
    EXPECT_TRUE(walker.pendingPoints().empty());
}

TEST(TownBattleWalkerTest, PointsOfOneStepGiveNoSpeedAndStandingStillKeepsTheDirection)
{
    TownBattleWalker walker;
    // The first two points share step 10, so a speed between them would divide by zero; it is set
    // to zero instead. By step 15 the walker has jumped to (10, 0) and walked 5 steps at 1 per
    // step, which gives (15, 0).
    walker.setPath(std::vector<Point>{{{0, 0}, 10}, {{10, 0}, 10}, {{20, 0}, 20}});
    EXPECT_EQ(walker.velocity(), (Vector2{0, 0}));
    walker.advanceTo(15);
    expectAt(walker, {15, 0}, 15);

    TownBattleWalker waiting;
    waiting.setDirections({0.6f, 0.8f}, {1, 0});
    // Two equal positions give a zero velocity, which cannot be scaled to unit length, so the
    // direction set before has to survive the advance.
    waiting.setPath(std::vector<Point>{{{3, 3}, 0}, {{3, 3}, 10}});
    waiting.advanceTo(5);
    expectAt(waiting, {3, 3}, 5);
    EXPECT_EQ(waiting.direction(), (Vector2{0.6f, 0.8f}));
}

TEST(TownBattleWalkerTest, ReversedPathsAndShiftedCopies)
{
    const std::vector<Point> path = {{{0, 0}, 30}, {{10, 0}, 20}, {{10, 10}, 10}};
    TownBattleWalker walker;
    // A reversed path lists its points from the last to the first, so the walker starts at the
    // final element. The pending points keep that order, with the next one to reach at the back
    // and the destination at the front.
    walker.setPathReversed(path);
    expectAt(walker, {10, 10}, 10);
    ASSERT_EQ(walker.pendingPoints().size(), 2u);
    EXPECT_EQ(walker.pendingPoints().back(), path[1]);
    EXPECT_EQ(walker.pendingPoints().front(), path[0]);
    EXPECT_EQ(walker.velocity(), (Vector2{0, -1}));
    walker.advanceTo(25);
    expectAt(walker, {5, 0}, 25);

    walker.setDirections({0, -1}, {-1, 0});
    TownBattleWalker copy;
    // The shift applies to the position and to each pending point: (5, 0) becomes (6, 2) and the
    // destination (0, 0) becomes (1, 2). Steps, velocity and both directions are differences or
    // times and are taken over unshifted.
    copy.copyPathShifted(walker, {1, 2});
    expectAt(copy, {6, 2}, 25);
    ASSERT_EQ(copy.pendingPoints().size(), 1u);
    EXPECT_EQ(copy.pendingPoints()[0], (Point{{1, 2}, 30}));
    EXPECT_EQ(copy.velocity(), walker.velocity());
    EXPECT_EQ(copy.direction(), (Vector2{0, -1}));
    EXPECT_EQ(copy.secondDirection(), (Vector2{-1, 0}));
}

TEST(TownBattleEntryTest, SetAndReset)
{
    TownBattleEntry entry;
    EXPECT_EQ(entry.record, nullptr);
    EXPECT_EQ(entry.value, 0.0f);
    EXPECT_EQ(entry.index, -1);
    EXPECT_EQ(entry.last, 0);
    Core::RefPtr<Building> building = TownRecordSamples::building(1, 3);
    // Neither set() nor reset() touches this field; it still reads 4 at the end, whereas
    // initialize() of the battle clears it.
    entry.last = 4;
    entry.set(building.get(), 2, 7.5f);
    EXPECT_EQ(entry.record.get(), building.get());
    // The entry holds a counted reference of its own, the second beside the local pointer, and
    // reset() has to give it back.
    EXPECT_EQ(building->referenceCount(), 2u);
    EXPECT_EQ(entry.value, 7.5f);
    EXPECT_EQ(entry.time, 0u);
    EXPECT_EQ(entry.index, 2);
    entry.reset();
    EXPECT_EQ(building->referenceCount(), 1u);
    EXPECT_EQ(entry.value, 0.0f);
    EXPECT_EQ(entry.time, TownBattleEntry::kNoTime);
    EXPECT_EQ(entry.index, -1);
    EXPECT_EQ(entry.last, 4);
}

TEST(TownBattleTest, ConstructionAndInitialize)
{
    auto battle = Core::makeRef<TownBattle>();
    EXPECT_EQ(battle->townIndex(), TownBattle::kNewTownIndex);
    EXPECT_EQ(battle->mode(), 0u);
    EXPECT_EQ(battle->ram().position(), (Vector2{0, 0}));
    EXPECT_EQ(battle->ram().velocity(), (Vector2{0, 1}));
    EXPECT_EQ(battle->ram().direction(), (Vector2{0, 1}));
    EXPECT_EQ(battle->ram().secondDirection(), (Vector2{0, 1}));
    for (const TownBattleEntry& entry : battle->ram().entries) {
        EXPECT_EQ(entry.record, nullptr);
        EXPECT_EQ(entry.index, -1);
    }

    Core::RefPtr<Database::Town> town = TownRecordSamples::town(1, 9);
    Core::RefPtr<Building> gate = TownRecordSamples::building(2, 30);
    Core::RefPtr<Building> wall = TownRecordSamples::building(3, 31);
    // The ram, an entry and the state are filled with leftovers first, so that the checks after
    // initialize() prove a reset and not just the values of construction.
    battle->ram().entries[1].set(wall.get(), 3, 4.0f);
    battle->ram().entries[1].last = 5;
    battle->ram().ramChangeBits = 7;
    battle->setState(3);
    Building* const defenders[] = {gate.get(), wall.get()};
    battle->clearChangeBits();
    battle->initialize(town.get(), gate.get(), defenders, 0xABCD, 0x40, false);
    EXPECT_EQ(battle->state(), 0u);
    EXPECT_EQ(battle->town(), town.get());
    EXPECT_EQ(battle->targetBuilding(), gate.get());
    EXPECT_EQ(battle->valueA(), 0xABCDu);
    EXPECT_EQ(battle->townIndex(), 9);
    ASSERT_EQ(battle->defenders().size(), 2u);
    EXPECT_EQ(battle->defenders()[1].get(), wall.get());
    // With the bits cleared just before the call, only the defenders may be marked as changed.
    EXPECT_EQ(battle->changeBits(), TownBattle::kChangeDefenders);
    EXPECT_EQ(battle->ram().ramValue, 0x40u);
    EXPECT_EQ(battle->ram().ramValue2, 0u);
    EXPECT_EQ(battle->ram().ramChangeBits, 0);
    const TownBattleEntry& entry = battle->ram().entries[1];
    EXPECT_EQ(entry.record, nullptr);
    EXPECT_EQ(entry.value, 0.0f);
    EXPECT_EQ(entry.index, -1);
    EXPECT_EQ(entry.last, 0);
    // The last argument of initialize() decides the mode: false gives 1 here, true gives 0 below.
    EXPECT_EQ(battle->mode(), 1u);

    // Without a town the index becomes kNoTownIndex, which differs in meaning from the
    // kNewTownIndex a battle carries before it is initialized. The list of defenders is not
    // emptied by a second call, so 2 and 2 make 4.
    battle->initialize(nullptr, nullptr, defenders, 0, 0, true);
    EXPECT_EQ(battle->townIndex(), TownBattle::kNoTownIndex);
    EXPECT_EQ(battle->mode(), 0u);
    EXPECT_EQ(battle->defenders().size(), 4u) << "the defenders are appended";
    battle->releaseAll();
}

TEST(TownBattleTest, SoldiersAndTowersAreSetUpAfresh)
{
    TownBattle battle;
    battle.setWalkerCount(2, 80);
    battle.soldiers()[0].setPath(std::vector<Point>{{{0, 0}, 0}, {{1, 1}, 5}});
    // The second call replaces the soldiers instead of adding one: the path given to the first
    // soldier is gone, and each has 120 hit points, the second argument.
    battle.setWalkerCount(3, 120);
    ASSERT_EQ(battle.soldiers().size(), 3u);
    for (const TownSoldier& soldier : battle.soldiers()) {
        EXPECT_EQ(soldier.hitPoints, 120.0f);
        EXPECT_EQ(soldier.target, -1);
        EXPECT_EQ(soldier.state, 255);
        EXPECT_EQ(soldier.changeBits, 15);
        EXPECT_EQ(soldier.byteA, 0);
        EXPECT_EQ(soldier.byteB, 0);
        EXPECT_TRUE(soldier.pendingPoints().empty());
        EXPECT_EQ(soldier.direction(), (Vector2{0, 1}));
    }
    EXPECT_EQ(battle.changeBits(), TownBattle::kChangeSoldiersRebuilt);

    Core::RefPtr<Building> gate = TownRecordSamples::building(2, 30);
    Building* const defenders[] = {gate.get()};
    battle.initialize(nullptr, nullptr, defenders, 0, 0, false);
    // Setting up towers also drops the defenders and their references, which is why the gate is
    // back to the one reference held here. Defenders given to initialize() before this call are
    // lost.
    battle.setTowerCount(2);
    EXPECT_TRUE(battle.defenders().empty());
    EXPECT_EQ(gate->referenceCount(), 1u);
    ASSERT_EQ(battle.towers().size(), 2u);
    // A reference into the battle's own list: it shows the later change of order, but would dangle
    // if the towers were set up anew.
    const TowerEntry& tower = battle.towers()[1];
    EXPECT_EQ(tower.realA, 1.0f);
    EXPECT_EQ(tower.order, 0u);
    EXPECT_EQ(tower.index, 0xFFFF);
    EXPECT_EQ(tower.byteA, 0xFF);
    EXPECT_EQ(tower.changeBits, 0xFF);

    // A fresh tower has every change bit set, so they are cleared to let the bit of the order be
    // seen alone.
    battle.towers()[1].changeBits = 0;
    battle.clearChangeBits();
    // Index 2 is one past the last of two towers; the call must be ignored and must not mark the
    // battle as changed.
    battle.setTowerOrder(2, 7, 9);
    EXPECT_EQ(battle.changeBits(), 0u);
    battle.setTowerOrder(1, 7, 9);
    EXPECT_EQ(tower.order, 9u);
    EXPECT_EQ(tower.orderByte, 7);
    EXPECT_EQ(tower.changeBits, TowerEntry::kChangeOrder);
    EXPECT_EQ(battle.changeBits(), TownBattle::kChangeTowers);
}

TEST(TownBattleTest, ModeChangesOnlyUpToState2)
{
    for (std::uint32_t state = 0; state <= 5; ++state) {
        // A new battle for each state, because a mode accepted in an earlier round would still
        // read 7 when a later state refuses the change.
        TownBattle battle;
        battle.setState(state);
        EXPECT_EQ(battle.setMode(7), state <= 2) << "state " << state;
        EXPECT_EQ(battle.mode(), state <= 2 ? 7u : 0u) << "state " << state;
    }
}

TEST(TownBattleTest, FightersHaveHitPointsAndState4OrLater)
{
    struct Case {
        float hitPoints;
        std::uint8_t state;
        bool fights;
    };
    // A soldier counts when its hit points are above 0 and its state is at least 4. State 255,
    // which a fresh soldier has, passes that test too. Here the first and the fourth count, so 2
    // are expected.
    const Case cases[] = {{0.5f, 4, true}, {0.0f, 4, false}, {0.5f, 3, false}, {100.0f, 255, true}, {-1.0f, 5, false}};
    TownBattle battle;
    battle.setWalkerCount(std::size(cases), 0);
    std::uint32_t expected = 0;
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        battle.soldiers()[i].hitPoints = cases[i].hitPoints;
        battle.soldiers()[i].state = cases[i].state;
        expected += cases[i].fights ? 1 : 0;
    }
    battle.countFighters();
    EXPECT_EQ(battle.fighters(), expected);
}

TEST(TownBattleTest, ReleaseAllLeavesNothingAlive)
{
    RecordTest::LiveObjects live;
    {
        // The inner block ends the life of the battle and its pointer before the objects are
        // counted; a record still held through a reference left behind would show up in the count.
        Core::RefPtr<TownBattle> battle = TownRecordSamples::townBattle();
        battle->releaseAll();
        EXPECT_EQ(battle->town(), nullptr);
        EXPECT_EQ(battle->targetBuilding(), nullptr);
        EXPECT_TRUE(battle->defenders().empty());
        EXPECT_TRUE(battle->soldiers().empty());
        EXPECT_TRUE(battle->towers().empty());
        for (const TownBattleEntry& entry : battle->ram().entries) {
            EXPECT_EQ(entry.record, nullptr);
            EXPECT_EQ(entry.index, -1);
            EXPECT_EQ(entry.last, 0);
        }
        EXPECT_EQ(battle->ram().entries[0].time, 400u) << "the time stays";
    }
    EXPECT_EQ(live.count(), 0);
}

// ------------------------------------------------------------------------------------------
// Bodies.

struct WalkerForm {
    // The defaults describe a walker that was never given a path, so a test names only what
    // differs. They must stay in line with a fresh walker, as the ram is written from them
    // unchanged.
    std::uint8_t layout = TownBattleWalker::kLayoutVersion;
    std::vector<Point> points;
    Vector2 position;
    Vector2 velocity{0, 1};
    Vector2 direction{0, 1};
    Vector2 secondDirection{0, 1};
    std::uint32_t step = 0;
};

Bytes& vector(Bytes& b, Vector2 v) { return b.u8(0).u32(bits(v.x)).u32(bits(v.y)); }

Bytes& walker(Bytes& b, const WalkerForm& w)
{
    // The layout byte governs what follows: layout 0 has no directions, and the step comes
    // directly after the velocity. Points, position and step are the same in both.
    b.u8(w.layout).u8(0).u32(static_cast<std::uint32_t>(w.points.size()));
    for (const Point& point : w.points) {
        b.u8(0);
        vector(b, point.position).u32(point.step);
    }
    vector(b, w.position);
    vector(b, w.velocity);
    if (w.layout >= 1) {
        vector(b, w.direction);
        vector(b, w.secondDirection);
    }
    return b.u32(w.step);
}

struct EntryForm {
    // The defaults are those of an empty entry. The value is written from layout 1 on; in layout 0
    // the time follows the record reference directly.
    std::uint8_t layout = TownBattleEntry::kLayoutVersion;
    float value = 0;
    std::uint32_t time = TownBattleEntry::kNoTime;
    std::int16_t index = -1;
    std::uint16_t last = 0;
};

struct BattleLayout {
    std::uint8_t version = TownBattle::kTypeVersion;
    std::uint32_t reference = 0x31000001;
    WalkerForm soldier;
    WalkerForm ram;
    std::array<EntryForm, 4> entries;
    // Kept apart from the size of the array so that a body can claim, and contain, more entries
    // than the ram has room for.
    std::uint32_t entryCount = 4;
    std::uint32_t mode = 1;
};

// A battle without records: one tower, one soldier, the ram and its entries.
Bytes battleBytes(const BattleLayout& l)
{
    Bytes b;
    b.u32(Serialization::TypeLibrary::keyOf("TownBattle")).u8(l.version).u32(l.reference);
    b.u8(0).u32(90);
    b.u8(0).u32(kNull).u8(0).u32(kNull); // town, target
    b.u8(0).u32(0);                      // defenders
    // One tower with realA 1, order 0x33 and index 0xFFFF; the 3 is the order byte, so this
    // matches setTowerOrder(0, 3, 0x33) on a fresh tower.
    b.u8(0).u32(1).u8(0).u32(bits(1.0f)).u32(0x33).u32(0).u16(0xFFFF).u8(3).u8(0xFF);
    b.u8(0).u32(1).u8(0);
    // A soldier is a walker followed by its own fields: 60 hit points, no target, state 4 and the
    // two bytes. The ram below is likewise a walker followed by its two values.
    walker(b, l.soldier).u32(bits(60.0f)).u32(kNull).u8(4).u8(0xA).u8(0xB);
    b.u32(2);
    b.u8(0);
    walker(b, l.ram).u32(0x40).u32(3);
    b.u32(l.entryCount);
    for (std::uint32_t i = 0; i < l.entryCount; ++i) {
        // The index wraps, so a fifth entry repeats the first and the body stays well formed apart
        // from its count.
        const EntryForm& e = l.entries[i % 4];
        b.u8(e.layout).u8(0).u32(kNull);
        if (e.layout >= 1) {
            b.u32(bits(e.value));
        }
        b.u32(e.time).u16(static_cast<std::uint16_t>(e.index)).u16(e.last);
    }
    b.u32(0x1234).u32(0xB).u32(0xC).u8(TownBattle::kNoTownIndex);
    // The mode closes the body from version 1 on; in version 0 the town index is the last value.
    if (l.version >= 1) {
        b.u32(l.mode);
    }
    return b;
}

using BattleHolder = RecordTest::Holder<RecordTest::RecordThenMark<TownBattle>, "BattleThenMark">;

class TownBattleBodyTest : public RecordTest::ThenMarkFixture {
protected:
    void SetUp() override
    {
        // The base fixture is set up first, then the holder type these tests load through is
        // registered.
        ThenMarkFixture::SetUp();
        registerHolders<BattleHolder>();
    }

    static Core::RefPtr<TownBattle> load(BattleLayout layout, bool checked, LoadError expected = LoadError::None)
    {
        // The layout arrives by value, so the loaded battle gets another reference than the saved
        // one while the caller's layout keeps its own.
        layout.reference = 0x31000002;
        return loadRecordThenMark<BattleHolder>(battleBytes(layout), checked, expected);
    }
};

TEST_F(TownBattleBodyTest, CurrentBodyAndFightersCountedAfterSaving)
{
    auto battle = Core::makeRef<TownBattle>();
    battle->setId(90);
    battle->setTowerCount(1);
    battle->setTowerOrder(0, 3, 0x33);
    battle->initialize(nullptr, nullptr, {}, 0x1234, 0x40, false);
    battle->setWalkerCount(1, 60);
    TownSoldier& soldier = battle->soldiers()[0];
    soldier.setPath(std::vector<Point>{{{0, 0}, 10}, {{10, 0}, 20}});
    soldier.advanceTo(15);
    soldier.state = 4;
    soldier.byteA = 0xA;
    soldier.byteB = 0xB;
    // The state is set after initialize(), which would put it back to 0; the setup of the towers
    // comes before, and their order survives initialize().
    battle->setState(2);
    battle->ram().ramValue2 = 3;
    battle->setValueB(0xB);
    battle->setValueC(0xC);
    // The soldier already qualifies with 60 hit points and state 4, but nothing has counted yet.
    // Saving counts after writing, and loading counts as well, so both battles end with 1.
    EXPECT_EQ(battle->fighters(), 0u);

    BattleLayout layout;
    // At step 15 the walker is halfway along its leg, so the saved path holds just the point still
    // ahead, and the place reached is stored as the position.
    layout.soldier.points = {{{10, 0}, 20}};
    layout.soldier.position = {5, 0};
    layout.soldier.velocity = {1, 0};
    layout.soldier.direction = {1, 0};
    layout.soldier.step = 15;
    const std::vector<std::uint8_t> bytes = save(*battle);
    EXPECT_EQ(hex(bytes), hex(battleBytes(layout)));
    EXPECT_EQ(battle->fighters(), 1u) << "counted again once written";

    Core::RefPtr<TownBattle> loaded = load(layout, true);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->fighters(), 1u);
    EXPECT_EQ(loaded->soldiers()[0].changeBits, 0) << "a loaded soldier has nothing to send";
    EXPECT_EQ(loaded->towers()[0].order, 0x33u);
    EXPECT_EQ(loaded->mode(), 1u);
    // Saving the loaded battle must give the same bytes again, which covers the fields not checked
    // one by one.
    EXPECT_EQ(hex(save(*loaded)), hex(bytes));
}

TEST_F(TownBattleBodyTest, OlderLayoutsOfTheBattleWalkersAndEntries)
{
    BattleLayout stored;
    stored.version = 0;
    stored.soldier.layout = 0;
    stored.soldier.direction = {0.6f, 0.8f}; // not stored by layout 0
    // Layout 0, time 300, index 2 and last 7. The zero value is not written, and the loader fills
    // in kOlderValue. Both stored indexes, 2 here and 3 below, are dropped because their entries
    // refer to no record.
    stored.entries[0] = {0, 0, 300, 2, 7};
    stored.entries[1] = {1, 12.5f, 400, 3, 8};
    for (const bool checked : {false, true}) {
        SCOPED_TRACE(checked ? "outside input" : "game data");
        Core::RefPtr<TownBattle> loaded = load(stored, checked);
        ASSERT_TRUE(loaded);
        EXPECT_EQ(loaded->mode(), 0u);
        EXPECT_EQ(loaded->soldiers()[0].direction(), (Vector2{0, 1})) << "keeps its default";
        const auto& entries = loaded->ram().entries;
        EXPECT_EQ(entries[0].value, TownBattleEntry::kOlderValue);
        EXPECT_EQ(entries[0].time, 300u);
        EXPECT_EQ(entries[0].last, 7);
        EXPECT_EQ(entries[1].value, 12.5f);
        for (const TownBattleEntry& entry : entries) {
            EXPECT_EQ(entry.index, -1) << "an entry without record has no index";
        }
    }
}

TEST_F(TownBattleBodyTest, DirectionsFarFromUnitLengthLoadAsTheXAxis)
{
    struct Case {
        Vector2 stored;
        Vector2 loaded;
    };
    // The limit applies to each component, not to the length: (1.9, -1.9) is about 2.69 long and
    // stays, while a component of 2 in either sign, or one that is not a number, turns the whole
    // vector into (1, 0). A zero vector also passes unchanged.
    const Case cases[] = {
        {{5.0f, 0.0f}, {1, 0}},
        {{0.0f, -2.0f}, {1, 0}},
        {{2.0f, 0.0f}, {1, 0}},
        {{std::nanf(""), 0.0f}, {1, 0}},
        {{1.9f, -1.9f}, {1.9f, -1.9f}},
        {{0.0f, 0.0f}, {0.0f, 0.0f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.stored.x << ", " << c.stored.y);
        BattleLayout stored;
        // One walker is given the value as its first direction and the other as its second, so
        // both fields and both kinds of walker are covered; the soldier's untouched second
        // direction must keep its default.
        stored.soldier.direction = c.stored;
        stored.ram.secondDirection = c.stored;
        Core::RefPtr<TownBattle> loaded = load(stored, true);
        ASSERT_TRUE(loaded);
        EXPECT_EQ(loaded->soldiers()[0].direction(), c.loaded);
        EXPECT_EQ(loaded->soldiers()[0].secondDirection(), (Vector2{0, 1}));
        EXPECT_EQ(loaded->ram().secondDirection(), c.loaded);
    }
}

TEST_F(TownBattleBodyTest, OutsideInputWithTooManyRamEntriesOrNewerLayoutsIsRefused)
{
    BattleLayout fiveEntries;
    // The ram has room for 4 entries. Five are refused as malformed in outside input; in game data
    // the surplus entry still stands before the battle's last values, so it has to be read past
    // for those to be found.
    fiveEntries.entryCount = 5;
    BattleLayout newerWalker;
    // Walkers and entries are known here in layouts 0 and 1, so 2 is the first that must be
    // refused as newer. The bad entry is the last of the four, which shows that the check is not
    // limited to the first.
    newerWalker.soldier.layout = 2;
    BattleLayout newerEntry;
    newerEntry.entries[3].layout = 2;
    EXPECT_FALSE(load(fiveEntries, true, LoadError::Malformed));
    EXPECT_FALSE(load(newerWalker, true, LoadError::NewerVersion));
    EXPECT_FALSE(load(newerEntry, true, LoadError::NewerVersion));
    EXPECT_TRUE(load(fiveEntries, false)) << "game data drops the surplus";
}

} // namespace
