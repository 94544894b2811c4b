// The bodies of sea battles, battle ships, obstacles, projectiles, storms, flotsam and trek
// battles byte for byte, their older layouts, the fixed capacities of a battle ship's pose and
// guns, and the world's lists of them saved and loaded.
#include "BattleSamples.h"
#include "Holder.h"
#include "database/Teardown.h"
#include "database/World/World.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace {

using Database::Flotsam;
using Database::Projectile;
using Database::SeaBattle;
using Database::SeaBattleObstacle;
using Database::SeaBattleShip;
using Database::SeaMapCell;
using Database::Storm;
using Database::TrekBattle;
using Database::Vector4;
using Serialization::LoadError;
using TestSupport::Bytes;
using TestSupport::hex;

// The id in a reference to no record. nullReference writes it behind a zero byte, so an empty
// reference still takes five bytes in a body.
constexpr std::uint32_t kNull = 0xFFFFFFFF;

// Expected floats are built from their bit patterns rather than from rounded text, so the smallest
// difference shows up in the hex comparison, even 0.0f against -0.0f. For example 0.5f becomes
// 0x3F000000.
std::uint32_t bits(float value) { return std::bit_cast<std::uint32_t>(value); }

Bytes& nullReference(Bytes& b) { return b.u8(0).u32(kNull); }

// Writes the bare values, four bytes each. A zero byte or a count in front is the caller's to
// write, and the returned buffer lets the next field be chained on.
Bytes& floats(Bytes& b, std::initializer_list<float> values)
{
    for (const float value : values) {
        b.u32(bits(value));
    }
    return b;
}

// A sea-map node behind its version byte.
Bytes& node(Bytes& b, float x, float y, SeaMapCell cell, float heading)
{
    // The cell is nested with a zero byte of its own before its two 16-bit coordinates. With the
    // heading a node comes to 18 bytes.
    b.u8(0).u32(bits(x)).u32(bits(y)).u8(0).u16(cell.x).u16(cell.y);
    return b.u32(bits(heading));
}

// 17 bytes: one zero byte, then the four components in the order x, y, z, w with nothing between
// them.
Bytes& vector4(Bytes& b, const Vector4& v)
{
    b.u8(0);
    return floats(b, {v.x, v.y, v.z, v.w});
}

class BattleBodyTest : public RecordTest::DatabaseFixture {
protected:
    // The 14 bytes that the records here start with: type key, version, a fixed word, a zero byte
    // and the id. The version is a parameter so that a test can also build an older layout and
    // feed it to the loaders.
    static Bytes head(const char* name, std::uint8_t version, std::uint32_t id)
    {
        Bytes b;
        b.u32(keyOf(name)).u8(version).u32(0x31000001).u8(0).u32(id);
        return b;
    }

    // Loads one record along either of the two paths: the checked one for outside input, which
    // reports an error and its offset, and the plain one for game data, whose outcome shows in the
    // target alone. Callers therefore assert that the returned reference is set before they use
    // it.
    template <class T>
    static Core::RefPtr<T> load(const std::vector<std::uint8_t>& bytes, bool checked)
    {
        Core::RefPtr<T> target;
        if (!checked) {
            Serialization::loadObjectFromBytes(bytes.data(), static_cast<int>(bytes.size()), target);
            return target;
        }
        const Serialization::LoadResult result =
            Serialization::loadCheckedObjectFromBytes(bytes.data(), static_cast<int>(bytes.size()), target);
        // EXPECT rather than ASSERT, because googletest's fatal assertions need a function that
        // returns void. After a failure the test goes on to the caller's own check of the
        // reference.
        EXPECT_TRUE(result.ok()) << result.describe() << " at " << result.offset();
        return target;
    }

    // Loads bytes that must be refused and returns the error for the caller to compare. The target
    // is a reference to the base class, so one helper serves every record type, and it must stay
    // empty: a refused load hands out no half-filled record.
    static LoadError refusal(const std::vector<std::uint8_t>& bytes)
    {
        Core::RefPtr<Core::ReferencedObject> target;
        const Serialization::LoadResult result =
            Serialization::loadCheckedObjectFromBytes(bytes.data(), static_cast<int>(bytes.size()), target);
        EXPECT_FALSE(target);
        return result.error();
    }

    template <class T>
    static void release(Core::RefPtr<T>& record)
    {
        Database::takeApart(record.get());
        record.reset();
    }
};

TEST_F(BattleBodyTest, StormBody)
{
    Core::RefPtr<Storm> storm = BattleSamples::storm();
    // The sample storm comes with a route. Taking it off leaves both references in the expected
    // body null.
    storm->mover().setRoute(nullptr, false);
    storm->mover().setHeading(0.5f);
    Bytes expected = head("Storm", 0, 80);
    nullReference(expected);
    expected.u8(0);
    node(expected, 5.5f, 6.5f, {5, 6}, 0.5f);
    expected.u32(bits(0.5f)).u32(2).u32(0).u32(0).u32(2).u32(0).u32(0).u16(0xFFFF).u16(0);
    nullReference(expected);
    // The radius closes the body. It is the 4 that the sample passed to attach, and it is read
    // back below.
    expected.u16(4);
    EXPECT_EQ(hex(save(*storm)), hex(expected));

    Core::RefPtr<Storm> loaded = load<Storm>(expected, true);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->radius(), 4);
    EXPECT_EQ(loaded->mover().cell(), (SeaMapCell{5, 6}));
    // Loading restores the position and the cell but does not put the mover into a map list. The
    // mover's owner must be the newly loaded storm, so it is compared with that record's own
    // address.
    EXPECT_FALSE(loaded->mover().isLinked());
    EXPECT_EQ(loaded->mover().owner(), loaded.get());
    // Saving the loaded record again also covers the fields without a check of their own above:
    // one that was read but not stored would change these bytes.
    EXPECT_EQ(hex(save(*loaded)), hex(expected));
}

TEST_F(BattleBodyTest, FlotsamBodyAndItsLayoutWithoutTimer)
{
    Core::RefPtr<Flotsam> flotsam = BattleSamples::flotsam();
    // Builds both layouts. From version 1 on the timer follows the value; for version 0 the
    // argument is ignored and the body ends four bytes earlier, behind the value 12.
    const auto body = [](std::uint8_t version, std::uint32_t timer) {
        Bytes b = head("Flotsam", version, 81);
        nullReference(b);
        node(b, 40.5f, 41.5f, {40, 41}, -0.5f);
        b.u32(12);
        if (version >= 1) {
            b.u32(timer);
        }
        return b;
    };
    EXPECT_EQ(hex(save(*flotsam)), hex(body(1, 5000)));

    // Both loaders have to take both layouts, so the older one is accepted from outside as well as
    // from game data.
    for (const bool checked : {false, true}) {
        SCOPED_TRACE(checked ? "outside input" : "game data");
        Core::RefPtr<Flotsam> current = load<Flotsam>(body(1, 5000), checked);
        ASSERT_TRUE(current);
        EXPECT_EQ(current->timerStep(), 5000u);
        EXPECT_EQ(current->node().owner(), current.get());
        Core::RefPtr<Flotsam> older = load<Flotsam>(body(0, 0), checked);
        ASSERT_TRUE(older);
        // A body without a timer leaves it at 0, and the value in front of the missing field is
        // still read correctly.
        EXPECT_EQ(older->timerStep(), 0u);
        EXPECT_EQ(older->value(), 12u);
        // An older record is written back in the current layout, as version 1 with the timer 0, so
        // its bytes differ from those it was loaded from.
        EXPECT_EQ(hex(save(*older)), hex(body(1, 0)));
    }
}

TEST_F(BattleBodyTest, TrekBattleBodyAndItsFirstLayout)
{
    // Version 1 added the factor and the flag, five bytes at the end. No record is filled by
    // setters in this test: the body comes first and is compared with what the loaded battle
    // saves.
    const auto body = [](std::uint8_t version, float factor, std::uint8_t flag) {
        Bytes b = head("TrekBattle", version, 82);
        nullReference(b);
        nullReference(b);
        node(b, 3.0f, 4.0f, {3, 4}, 0.25f);
        b.u32(1128);
        if (version >= 1) {
            b.u32(bits(factor)).u8(flag);
        }
        return b;
    };
    for (const bool checked : {false, true}) {
        SCOPED_TRACE(checked ? "outside input" : "game data");
        Core::RefPtr<TrekBattle> current = load<TrekBattle>(body(1, 1.5f, 3), checked);
        ASSERT_TRUE(current);
        EXPECT_EQ(current->dueStep(), 1128u);
        EXPECT_EQ(current->factor(), 1.5f);
        EXPECT_EQ(current->flag(), 3);
        EXPECT_EQ(current->mapNode().heading(), 0.25f);
        EXPECT_EQ(hex(save(*current)), hex(body(1, 1.5f, 3)));

        Core::RefPtr<TrekBattle> older = load<TrekBattle>(body(0, 0.0f, 0), checked);
        ASSERT_TRUE(older);
        EXPECT_EQ(older->dueStep(), 1128u);
        // A battle from the first layout gets the factor 1, not 0. The 0.0f given to body above is
        // never written for version 0, so the 1 comes from the record itself, and the next save
        // stores it in a version 1 body.
        EXPECT_EQ(older->factor(), 1.0f);
        EXPECT_EQ(older->flag(), 0);
        EXPECT_EQ(hex(save(*older)), hex(body(1, 1.0f, 0)));
    }
}

TEST_F(BattleBodyTest, ObstacleAndProjectileBodies)
{
    auto rock = Core::makeRef<SeaBattleObstacle>();
    rock->setId(76);
    // A new obstacle's value is -1, kept in 16 bits. The expected body therefore has 0xFFFF, which
    // must be read back as a signed number and not as 65535.
    EXPECT_EQ(rock->value(), -1);
    rock->setVector({30.0f, 0.0f, -60.0f, 1.0f}, 0x40200000);
    Bytes expected = head("SeaBattleObstacle", 0, 76);
    expected.u16(0xFFFF);
    nullReference(expected);
    expected.u8(0);
    floats(expected, {30.0f, 0.0f, -60.0f, 1.0f}).u32(0x40200000);
    EXPECT_EQ(hex(save(*rock)), hex(expected));
    Core::RefPtr<SeaBattleObstacle> loadedRock = load<SeaBattleObstacle>(expected, true);
    ASSERT_TRUE(loadedRock);
    EXPECT_EQ(loadedRock->value(), -1);
    EXPECT_EQ(loadedRock->vector(), (Vector4{30.0f, 0.0f, -60.0f, 1.0f}));
    EXPECT_EQ(hex(save(*loadedRock)), hex(expected));

    auto shot = Core::makeRef<Projectile>();
    shot->setId(75);
    // The order of the arguments is not the order in the body: initialize takes the velocity first
    // and the position last, while the body has the ammunition, the position and then the velocity
    // with the two values behind it. Neither a shooter nor a second ship is set, so both
    // references are null.
    shot->initialize({0.5f, 0.25f, -4.0f, 0.0f}, nullptr, 2, {-4.0f, 3.5f, -6.0f, 1.0f});
    shot->setValues(0x1234, 0x5678);
    expected = head("Projectile", 0, 75);
    nullReference(expected);
    nullReference(expected);
    expected.u8(2);
    vector4(expected, {-4.0f, 3.5f, -6.0f, 1.0f});
    expected.u8(0);
    floats(expected, {0.5f, 0.25f, -4.0f, 0.0f}).u32(0x1234).u32(0x5678);
    EXPECT_EQ(hex(save(*shot)), hex(expected));
    Core::RefPtr<Projectile> loadedShot = load<Projectile>(expected, true);
    ASSERT_TRUE(loadedShot);
    EXPECT_EQ(loadedShot->velocity(), shot->velocity());
    EXPECT_EQ(loadedShot->valueB(), 0x5678u);
    EXPECT_EQ(hex(save(*loadedShot)), hex(expected));
}

TEST_F(BattleBodyTest, SeaBattleBodyKeepsTheBootyInOrder)
{
    auto battle = Core::makeRef<SeaBattle>();
    battle->setId(70);
    // An undecided outcome makes this a real-time battle, which is checked on the loaded record
    // further down.
    battle->initialize(nullptr, nullptr, nullptr, 2, SeaBattle::kUndecided);
    battle->mapNode().setPosition(12.5f, 30.25f, {12, 30});
    battle->mapNode().setHeading(1.25f);
    battle->setWind(0.75f);
    battle->setBattleStep(400);
    battle->setPartiesDue(600, 610);
    battle->setState(5);
    const SeaBattle::BootyEntry booty[] = {{3, 40}, {19, 7}, {0, 500}};
    battle->setBooty(booty);
    battle->setResultSide(2);
    battle->setBootyTaken();

    Bytes expected = head("SeaBattle", 0, 70);
    expected.u32(0);
    nullReference(expected);
    nullReference(expected);
    nullReference(expected);
    node(expected, 12.5f, 30.25f, {12, 30}, 1.25f);
    expected.u8(0);
    // The direction is derived from the angle as (-sin, 0, -cos, 1), and the angle itself follows
    // it. For 0.75 that is about (-0.68, 0, -0.73, 1). The same expressions as in the setter are
    // needed here, since the comparison is by bit.
    floats(expected, {-std::sin(0.75f), 0.0f, -std::cos(0.75f), 1.0f, 0.75f});
    expected.u8(0).u32(0).u8(0).u32(0).u8(0).u32(0); // ships, obstacles, projectiles
    expected.u32(400).u32(600).u32(610).u32(5);
    // The booty list has a zero byte and its count, then nine bytes for each entry: a zero byte,
    // the good and the amount. The entries stay in the order given, so {0, 500} is still last and
    // is not sorted to the front.
    expected.u8(0).u32(3).u8(0).u32(3).u32(40).u8(0).u32(19).u32(7).u8(0).u32(0).u32(500);
    expected.u8(0).u32(0); // prize ships
    // The two 2s are the kind and the result side, the two 1s the flags for booty taken and real
    // time.
    expected.raw({2, 2, 1, 1});
    EXPECT_EQ(hex(save(*battle)), hex(expected));

    Core::RefPtr<SeaBattle> loaded = load<SeaBattle>(expected, true);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->booty(), battle->booty());
    EXPECT_TRUE(loaded->realTime());
    EXPECT_EQ(loaded->windDirection(), battle->windDirection());
    EXPECT_EQ(loaded->mapNode().owner(), loaded.get());
    // The setters marked changes on the battle that was saved, but a loaded one starts with none
    // marked.
    EXPECT_EQ(loaded->changeBits(), 0u);
    EXPECT_EQ(hex(save(*loaded)), hex(expected));
}

// A battle ship's body, with the places of the fixed counts in it.
struct ShipBody {
    Bytes bytes;
    // These offsets are noted while the body is written. They hold for a copy of the bytes as long
    // as nothing in front of them has been inserted or erased, so a test that changes the length
    // starts from a fresh copy.
    std::size_t hullCount = 0;
    // The offset just behind the fifth hull edge. An edge takes 19 bytes, so the fifth one starts
    // at hullEnd - 19.
    std::size_t hullEnd = 0;
    std::size_t sidesCount = 0;
};

// Writes the body a battle ship should have, with the values taken from its getters and the layout
// spelled out here. The battle, the ship, the target, the leader and both side targets are written
// as null, so the ship must have given up its references before it is saved for comparison.
ShipBody battleShipBody(const SeaBattleShip& ship)
{
    ShipBody body;
    Bytes& b = body.bytes;
    // The same fields as BattleBodyTest::head, written out because that helper is a protected
    // member of the fixture and out of reach for a free function.
    b.u32(Serialization::TypeLibrary::keyOf("SeaBattleShip")).u8(0).u32(0x31000001).u8(0).u32(ship.id());
    const Database::ShipPose& pose = ship.pose();
    b.u8(0);
    vector4(b, pose.position);
    vector4(b, pose.direction);
    floats(b, {pose.heading, pose.radius, pose.reachSquared});
    body.hullCount = b.size();
    // A fixed array still has its count in the body. It is written as a plain number, so the
    // expected layout does not depend on the size declared in the pose.
    b.u32(5);
    for (const auto& edge : pose.hull) {
        b.u8(0).u8(0).u32(bits(edge.point.x)).u32(bits(edge.point.y));
        b.u8(0).u32(bits(edge.normal.x)).u32(bits(edge.normal.y));
    }
    body.hullEnd = b.size();
    b.u32(3);
    for (const auto& aux : pose.auxPoints) {
        b.u8(0).u8(0).u32(bits(aux.point.x)).u32(bits(aux.point.y));
        b.u8(0).u32(bits(aux.vector.x)).u32(bits(aux.vector.y));
    }
    const Database::ShipShape& shape = pose.shape;
    b.u8(0).u32(3);
    // The count at the end of each of these lines belongs to the array on the next one. deckHeight
    // and topHeight are single values and follow their arrays without a count.
    floats(b, {shape.lengths[0], shape.lengths[1], shape.lengths[2]}).u32(2);
    floats(b, {shape.halfWidths[0], shape.halfWidths[1], shape.deckHeight}).u32(3);
    floats(b, {shape.auxOffsets[0], shape.auxOffsets[1], shape.auxOffsets[2]}).u32(3);
    floats(b, {shape.auxWidths[0], shape.auxWidths[1], shape.auxWidths[2], shape.topHeight}).u32(3);
    // Three counted kinds end the shape; the last two bytes already belong to the pose around it.
    b.raw({shape.auxKinds[0], shape.auxKinds[1], shape.auxKinds[2], pose.collisionCounter, pose.outlineValid});

    const Database::ShipGuns& guns = ship.guns();
    // The gun points are a vector, so their count varies with the guns that were set up, unlike
    // the fixed 5, 3 and 2 elsewhere in this body.
    b.u8(0).u8(0).u32(static_cast<std::uint32_t>(guns.gunPoints.size()));
    for (const Vector4& point : guns.gunPoints) {
        vector4(b, point);
    }
    body.sidesCount = b.size();
    // Targets, reload times and firing bytes each have a count of two of their own. The ammunition
    // is a single byte straight behind the firing bytes.
    b.u32(2);
    nullReference(b);
    nullReference(b);
    b.u32(2);
    floats(b, {guns.sideReload[0], guns.sideReload[1]});
    b.u32(2).raw({guns.sideFiring[0], guns.sideFiring[1], guns.ammunition});
    nullReference(b); // battle
    nullReference(b); // ship
    floats(b, {ship.course(), ship.upwindSpeed(), ship.downwindSpeed(), ship.currentSpeed(), ship.turnRate(),
               ship.acceleration(), ship.battleValue(), ship.manoeuvrability()});
    b.u32(ship.typeFigure()).u32(ship.typeFigureMax());
    // The turn steps are signed and go into one byte, so the sample's -2 is written as 0xFE and
    // must come back as -2.
    b.raw({ship.byteA(), ship.byteB(), ship.sailLevel(), static_cast<std::uint8_t>(ship.turnSteps())});
    b.u32(ship.tactic()).raw({ship.byteC(), static_cast<std::uint8_t>(ship.autoSteering()), ship.byteD()});
    nullReference(b); // target
    nullReference(b); // leader
    // The state is the last field. The step until which a manoeuvre lasts has no place in the
    // body.
    b.u32(ship.state());
    return body;
}

class BattleShipBodyTest : public BattleBodyTest {
protected:
    void SetUp() override
    {
        BattleBodyTest::SetUp();
        auto battle = Core::makeRef<SeaBattle>();
        auto hull = Core::makeRef<Database::Ship>();
        m_ship = BattleSamples::battleShip(*battle, *hull, 71, 10.0f, -20.0f, 0.5f);
        // Makes the references null, as battleShipBody expects them. The guns are set up after
        // this step, so that the body has gun points whatever the release did to them.
        m_ship->releaseReferences();
        m_ship->guns().setup(1, BattleSamples::kGunTable);
        m_ship->setState(3);
        // The sample also put the ship into the battle's list. Emptying the list takes the ship
        // out of the battle, which ends with this function while m_ship keeps the ship.
        battle->ships().clear();
    }

    Core::RefPtr<SeaBattleShip> m_ship;
};

TEST_F(BattleShipBodyTest, BodyInItsFormsAndTheManoeuvreStepNotKept)
{
    // The sample sets 77. Without a value other than zero at this point, the zeros checked after
    // saving and loading would prove nothing.
    ASSERT_EQ(m_ship->manoeuvreUntil(), 77u);
    const ShipBody expected = battleShipBody(*m_ship);
    const std::vector<std::uint8_t> bytes = save(*m_ship);
    EXPECT_EQ(hex(bytes), hex(expected.bytes));
    // Saving changes the record it writes, so the order matters: the 77 has to be checked before
    // the first save.
    EXPECT_EQ(m_ship->manoeuvreUntil(), 0u) << "saving clears it";

    Core::RefPtr<SeaBattleShip> loaded = load<SeaBattleShip>(bytes, true);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->manoeuvreUntil(), 0u);
    EXPECT_EQ(loaded->pose().shape, m_ship->pose().shape);
    EXPECT_EQ(loaded->pose().hull[3].point, m_ship->pose().hull[3].point);
    EXPECT_EQ(loaded->guns().gunPoints, m_ship->guns().gunPoints);
    EXPECT_EQ(loaded->turnSteps(), -2);
    EXPECT_EQ(loaded->state(), 3u);
    EXPECT_EQ(hex(save(*loaded)), hex(bytes));
    expectEveryCutRefused<SeaBattleShip>(bytes);
}

TEST_F(BattleShipBodyTest, FixedCountsAboveTheCapacityAreRefusedFromOutside)
{
    const ShipBody body = battleShipBody(*m_ship);
    const std::vector<std::uint8_t>& bytes = body.bytes.get();
    // Iterator arithmetic takes a signed offset, while ShipBody keeps unsigned sizes.
    const auto at = [](std::size_t offset) { return static_cast<std::ptrdiff_t>(offset); };

    // Six hull points: the sixth is a copy of the fifth.
    std::vector<std::uint8_t> sixHullPoints = bytes;
    // The count is stored with its lowest byte first, so replacing this one byte turns 5 into 6.
    sixHullPoints[body.hullCount] = 6;
    // The 19 bytes are taken from the untouched original, since a vector must not be given a range
    // of its own elements to insert.
    sixHullPoints.insert(sixHullPoints.begin() + at(body.hullEnd), bytes.begin() + at(body.hullEnd - 19),
                         bytes.begin() + at(body.hullEnd));
    EXPECT_EQ(refusal(sixHullPoints), LoadError::Malformed);
    Core::RefPtr<SeaBattleShip> gameData = load<SeaBattleShip>(sixHullPoints, false);
    ASSERT_TRUE(gameData) << "the game's own data has the surplus read and dropped";
    // The sixth point has to be read to its end, or every field behind it would be taken from the
    // wrong place. The ship then saves exactly the original bytes, with the count back at 5.
    EXPECT_EQ(hex(save(*gameData)), hex(bytes));

    // Three sides of guns.
    std::vector<std::uint8_t> threeSides = bytes;
    threeSides[body.sidesCount] = 3;
    const std::vector<std::uint8_t> nullSide = Bytes().u8(0).u32(kNull);
    // The extra side goes in right behind the four bytes of the count. It is an empty reference
    // like the other two, so the count is the one thing wrong with this body.
    threeSides.insert(threeSides.begin() + at(body.sidesCount + 4), nullSide.begin(), nullSide.end());
    EXPECT_EQ(refusal(threeSides), LoadError::Malformed);

    // Four hull points are taken; the fifth keeps its value.
    std::vector<std::uint8_t> fourHullPoints = bytes;
    fourHullPoints[body.hullCount] = 4;
    // Removes the fifth edge whole, so that the count of 4 matches what follows it. A count below
    // the capacity is accepted from outside too.
    fourHullPoints.erase(fourHullPoints.begin() + at(body.hullEnd - 19), fourHullPoints.begin() + at(body.hullEnd));
    Core::RefPtr<SeaBattleShip> fewer = load<SeaBattleShip>(fourHullPoints, true);
    ASSERT_TRUE(fewer);
    EXPECT_EQ(fewer->pose().hull[3].point, m_ship->pose().hull[3].point);
    // The point that was not in the body has the zero value of a new ship, not a copy of the
    // fourth.
    EXPECT_EQ(fewer->pose().hull[4].point, (Database::Vector2{}));
}

TEST_F(BattleBodyTest, WorldListsSaveAndLoadWithTheirRecords)
{
    auto world = Core::makeRef<Database::World>();
    world->setId(1);
    // Set before the trek battle is initialized, because its due step counts from the world's
    // time: 1000 + 128 gives the 1128 expected below.
    world->setWorldTime(1000);
    Core::RefPtr<Storm> storm = BattleSamples::storm();
    // Attaching a storm and initializing flotsam with a world also enter them in its lists. The
    // two kinds of battle have to be added by hand, as the push_back calls below do.
    storm->attach(world.get(), 0.5f, 4);
    Core::RefPtr<Flotsam> flotsam = BattleSamples::flotsam();
    flotsam->initialize(12, 5000, world.get());
    Core::RefPtr<TrekBattle> trekBattle = BattleSamples::trekBattle();
    trekBattle->initialize(world.get(), trekBattle->trek(), 1.5f, 3);
    world->trekBattles().push_back(trekBattle);
    Core::RefPtr<SeaBattle> seaBattle = BattleSamples::seaBattle();
    // The outcome 6 is a decided one, so this battle is not in real time, unlike the sample it is
    // made from.
    seaBattle->initialize(world.get(), seaBattle->firstParty(), seaBattle->secondParty(), 1, 6);
    world->seaBattles().push_back(seaBattle);
    const std::vector<std::uint8_t> bytes = save(*world);

    Core::RefPtr<Database::World> loaded = load<Database::World>(bytes, true);
    ASSERT_TRUE(loaded);
    ASSERT_EQ(loaded->storms().size(), 1u);
    ASSERT_EQ(loaded->flotsam().size(), 1u);
    ASSERT_EQ(loaded->trekBattles().size(), 1u);
    ASSERT_EQ(loaded->seaBattles().size(), 1u);
    EXPECT_EQ(loaded->storms()[0]->world(), loaded.get());
    EXPECT_FALSE(loaded->storms()[0]->mover().isLinked());
    EXPECT_EQ(loaded->flotsam()[0]->world(), loaded.get());
    EXPECT_EQ(loaded->trekBattles()[0]->world(), loaded.get());
    EXPECT_EQ(loaded->trekBattles()[0]->dueStep(), 1128u);
    const SeaBattle& battle = *loaded->seaBattles()[0];
    EXPECT_EQ(battle.world(), loaded.get());
    EXPECT_FALSE(battle.realTime());
    ASSERT_EQ(battle.ships().size(), 4u);
    // References between records must lead to the newly loaded objects. The sample's first and
    // third battle ships aim at each other and the second follows the first, so some of these
    // references point to a record that comes later in the list.
    EXPECT_EQ(battle.ships()[0]->battle(), &battle);
    EXPECT_EQ(battle.ships()[0]->target(), battle.ships()[2].get());
    EXPECT_EQ(battle.ships()[2]->target(), battle.ships()[0].get());
    EXPECT_EQ(battle.ships()[1]->leader(), battle.ships()[0].get());
    EXPECT_EQ(battle.ships()[0]->guns().sideTargets[0].get(), battle.ships()[2].get());
    EXPECT_EQ(battle.projectiles()[0]->shooter(), battle.ships()[0].get());
    // The prize is the second convoy's second ship, the same one that the fourth battle ship
    // stands for. Both references must end at one object, not at two equal copies.
    EXPECT_EQ(battle.prizeShips()[0].get(), battle.ships()[3]->ship());
    EXPECT_EQ(hex(save(*loaded)), hex(bytes));

    // Taking the world apart frees every battle, storm and flotsam (the leak check sees it).
    Database::takeApart(world.get());
    // The first and the third battle ship hold counted references to each other, so dropping the
    // world alone would not free them. The saved and the loaded world each need this.
    Database::takeApart(loaded.get());
}

} // namespace
