// The synchronised bodies of sea battles, their ships and town battles: what the server writes,
// that a client's check takes exactly those bytes and its copy takes the values, and the indices
// and counts a client refuses.
#include "shared/Sync/SyncBodiesBattles.h"

#include "support/Bytes.h"
#include "shared/Sync/SyncBodyWalks.h"

#include <gtest/gtest.h>

#include <bit>
#include <string>
#include <utility>
#include <vector>

namespace {

using Database::SeaBattle;
using Database::SeaBattleShip;
using Database::TownBattle;
using Database::TownBattleWalker;
using SyncTest::applyBody;
using SyncTest::checkBody;
using SyncTest::kBody;
using SyncTest::writeBody;
using TestSupport::Bytes;

// Floats are compared as their 32-bit patterns, so the expected bytes are exact and no rounding
// tolerance comes in.
std::uint32_t floatBits(float value) { return std::bit_cast<std::uint32_t>(value); }

// Appends one path point as 12 bytes, x, y and step, and returns the same buffer so that calls can
// be chained.
Bytes& point(Bytes& bytes, const TownBattleWalker::PathPoint& p)
{
    return bytes.u32(floatBits(p.position.x)).u32(floatBits(p.position.y)).u32(p.step);
}

class SyncBattleBodiesTest : public ::testing::Test {
protected:
    // Writing and reading use the same translation, so an id that goes into the bytes resolves to
    // the very same object when a copy is filled. That is why the tests can compare pointers.
    Shared::Translation m_translation;
};

TEST_F(SyncBattleBodiesTest, ASeaBattleShipCarriesItsFieldsInWireOrderThenItsShipsBits)
{
    auto ship = Core::makeRef<Database::Ship>();
    // These bits belong to the ship, not to the battle ship. They must turn up as the last word of
    // the body and still be set afterwards.
    ship->markChanged(0x6);
    auto target = Core::makeRef<SeaBattleShip>();
    auto leader = Core::makeRef<SeaBattleShip>();
    // Both objects get their ids before anything is written, because the expected bytes below
    // contain target->id() and leader->id().
    m_translation.getId(*target);
    m_translation.getId(*leader);
    auto battleShip = Core::makeRef<SeaBattleShip>();
    battleShip->initialize(nullptr, ship.get());
    battleShip->setPosition({1.0f, 2.0f, 3.0f, 1.0f});
    battleShip->setHeading(0.5f);
    battleShip->setTactic(2);
    battleShip->setAutoSteering(false);
    battleShip->setAmmunition(3);
    battleShip->setTypeFigures(40, 90);
    battleShip->setSailLevel(2);
    battleShip->setDecayingValue(1.25f);
    battleShip->setRatedValue(6.5f);
    battleShip->setTopSpeed(7.5f);
    battleShip->setTarget(target.get());
    battleShip->setState(2);
    battleShip->setLeader(leader.get());
    battleShip->setByteA(8);
    battleShip->setByteB(9);
    // 0x3FFB is the fourteen bits 0 to 13 without bit 2 (0x3FFF - 0x4): the calls above leave that
    // one bit unset.
    EXPECT_EQ(battleShip->changeBits(), 0x3FFBu);

    const std::vector<std::uint8_t> bytes = writeBody(m_translation, *battleShip, kBody);
    // Fourteen 32-bit words and six single bytes, 62 bytes in all, with no padding between them.
    // Of the position only x, y and z are sent, not the fourth component, and the false for auto
    // steering is a whole byte 0.
    EXPECT_EQ(TestSupport::hex(bytes), TestSupport::hex(Bytes()
                                                            .u32(0x3FFB)
                                                            .u32(floatBits(1.0f))
                                                            .u32(floatBits(2.0f))
                                                            .u32(floatBits(3.0f))
                                                            .u32(floatBits(0.5f))
                                                            .u8(2)
                                                            .u8(0)
                                                            .u8(3)
                                                            .u32(40)
                                                            .u32(90)
                                                            .u8(2)
                                                            .u32(floatBits(1.25f))
                                                            .u32(floatBits(6.5f))
                                                            .u32(floatBits(7.5f))
                                                            .u32(target->id())
                                                            .u32(2)
                                                            .u32(leader->id())
                                                            .u8(8)
                                                            .u8(9)
                                                            .u32(0x6)));
    // Writing clears the battle ship's own bits, so a second write of the unchanged object yields
    // the word 0 below.
    EXPECT_EQ(battleShip->changeBits(), 0u);
    EXPECT_EQ(ship->changeBits(), 0x6u) << "the ship's own section sends and clears its bits";

    auto copy = Core::makeRef<SeaBattleShip>();
    applyBody(m_translation, *copy, bytes, kBody);
    EXPECT_EQ(copy->pose().position.x, 1.0f);
    EXPECT_EQ(copy->pose().position.z, 3.0f);
    EXPECT_EQ(copy->pose().heading, 0.5f);
    // The direction is not among the bytes, only the heading is. The copy has to derive it when it
    // takes the heading, or it would keep its old direction.
    EXPECT_EQ(copy->pose().direction.x, battleShip->pose().direction.x);
    EXPECT_EQ(copy->tactic(), 2u);
    EXPECT_FALSE(copy->autoSteering());
    EXPECT_EQ(copy->guns().ammunition, 3);
    EXPECT_EQ(copy->typeFigure(), 40u);
    EXPECT_EQ(copy->typeFigureMax(), 90u);
    EXPECT_EQ(copy->sailLevel(), 2);
    // The getters are named differently from the setters used above: 1.25 went in through
    // setDecayingValue, 6.5 through setRatedValue and 7.5 through setTopSpeed.
    EXPECT_EQ(copy->currentSpeed(), 1.25f);
    EXPECT_EQ(copy->upwindSpeed(), 6.5f);
    EXPECT_EQ(copy->downwindSpeed(), 7.5f);
    EXPECT_EQ(copy->target(), target.get());
    EXPECT_EQ(copy->state(), 2u);
    EXPECT_EQ(copy->leader(), leader.get());
    EXPECT_EQ(copy->byteA(), 8);
    EXPECT_EQ(copy->byteB(), 9);
    SyncTest::expectEveryPrefixRefused(m_translation, *copy, bytes, kBody);
    SyncTest::expectDamageHarmless(m_translation, *copy, bytes, kBody);

    // Nothing changed: the word 0, still followed by the ship's bits (0 without a ship).
    EXPECT_EQ(writeBody(m_translation, *battleShip, kBody), Bytes().u32(0).u32(0x6).get());
    auto lone = Core::makeRef<SeaBattleShip>();
    EXPECT_EQ(writeBody(m_translation, *lone, kBody), Bytes().u32(0).u32(0).get());
    battleShip->releaseReferences();
    copy->releaseReferences();
}

TEST_F(SyncBattleBodiesTest, ASeaBattleSendsItsBootyShipsAndResultsAndTheClientKeepsTheShipsItKnows)
{
    auto known = Core::makeRef<Database::Ship>();
    auto unknown = Core::makeRef<Database::Ship>();
    // Only this ship gets an id. The other stays unmapped, which is what makes it unknown to the
    // client.
    const std::uint32_t knownId = m_translation.getId(*known);
    auto battle = Core::makeRef<SeaBattle>();
    const std::vector<SeaBattle::BootyEntry> booty = {{3, 120}, {19, 7}};
    battle->setBooty(booty);
    // The unknown ship stands first, so the reader has to get past its entry to reach the known
    // one.
    const std::vector<Database::Ship*> ships = {unknown.get(), known.get()};
    battle->setShipList(ships);
    battle->setBootyTaken();
    battle->setState(4);
    battle->setOutcome(6);
    battle->setResultSide(2);
    battle->setWind(1.0f);

    const std::vector<std::uint8_t> bytes = writeBody(m_translation, *battle, kBody);
    // The ship count is 2 although one ship is unknown: the writer keeps its place with 0xFFFFFFFF
    // instead of an id. The count therefore always matches the number of words that follow, and
    // leaving the entry out is up to the reader.
    EXPECT_EQ(TestSupport::hex(bytes), TestSupport::hex(Bytes()
                                                            .u32(0x7F)
                                                            .u32(2)
                                                            .u8(3)
                                                            .u32(120)
                                                            .u8(19)
                                                            .u32(7)
                                                            .u32(2)
                                                            .u32(0xFFFFFFFF)
                                                            .u32(knownId)
                                                            .u8(1)
                                                            .u32(4)
                                                            .u32(6)
                                                            .u8(2)
                                                            .u32(floatBits(1.0f))));
    EXPECT_EQ(m_translation.idOf(*unknown), 0u) << "a ship the client does not know is not mapped for it";

    auto copy = Core::makeRef<SeaBattle>();
    applyBody(m_translation, *copy, bytes, kBody);
    EXPECT_EQ(copy->booty(), booty);
    // Two entries were read but one ship is kept, as the entry 0xFFFFFFFF adds nothing to the
    // list, not even a null.
    ASSERT_EQ(copy->prizeShips().size(), 1u);
    EXPECT_EQ(copy->prizeShips()[0].get(), known.get());
    EXPECT_TRUE(copy->bootyTaken());
    EXPECT_EQ(copy->state(), 4u);
    EXPECT_EQ(copy->outcome(), 6u);
    EXPECT_EQ(copy->resultSide(), 2);
    EXPECT_EQ(copy->windAngle(), 1.0f);
    // Only the wind's angle is sent. Both components of the direction have to come out of that
    // angle on the copy.
    EXPECT_EQ(copy->windDirection().x, battle->windDirection().x);
    EXPECT_EQ(copy->windDirection().z, battle->windDirection().z);
    SyncTest::expectEveryPrefixRefused(m_translation, *copy, bytes, kBody);

    // Each count is at odds with the bytes behind it. 0xFFFFFFFF is -1 as a signed value; two
    // booty entries need 10 bytes but 5 follow; and 0x40000000 ships of 4 bytes each make 2^32,
    // which wraps to 0 in 32 bits, so a size check done in that width would let the count through.
    const std::vector<std::pair<std::string, Bytes>> refused = {
        {"negative booty count", Bytes().u32(SeaBattle::kChangeBooty).u32(0xFFFFFFFF)},
        {"booty beyond the bytes", Bytes().u32(SeaBattle::kChangeBooty).u32(2).u8(1).u32(1)},
        {"ships beyond the bytes", Bytes().u32(SeaBattle::kChangePrizeShips).u32(0x40000000).u32(knownId)},
    };
    for (const auto& [name, damaged] : refused) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(checkBody(m_translation, *copy, damaged.get(), kBody).failed);
    }
    SyncTest::expectDamageHarmless(m_translation, *copy, bytes, kBody);
    battle->dissolve();
    copy->dissolve();
}

// Three path points: the walker stands at the first and heads for the second.
std::vector<TownBattleWalker::PathPoint> threePoints(float x)
{
    // The legs are 2 along x and then 4 along y, with steps rising from 100 to 120 to 150.
    // Distinct values in each point make a swapped order or a lost point visible.
    return {{{x, 1.0f}, 100}, {{x + 2.0f, 1.0f}, 120}, {{x + 2.0f, 5.0f}, 150}};
}

class SyncTownBattleTest : public SyncBattleBodiesTest {
protected:
    void SetUp() override
    {
        // The 25 is read back as valueA and the 70 as the ram's ramValue once a copy has taken the
        // bytes.
        m_battle->initialize(nullptr, nullptr, {}, 25, 70, false);
        m_battle->setState(3);
        m_battle->markChanged(TownBattle::kChangeValueA);
        // The count has to be set before the entries are touched, since it creates the three
        // towers that towers() is indexed into below.
        m_battle->setTowerCount(3);
        m_battle->towers()[0].setRealA(41.0f);
        m_battle->setTowerOrder(0, 2, 900);
        m_battle->towers()[0].valueA = 6;
        m_battle->towers()[0].index = 12;
        // The three towers cover three cases: the first has several fields to send, this one has
        // none, and the last sends a single field.
        m_battle->towers()[1].changeBits = 0;
        m_battle->towers()[2].changeBits = Database::TowerEntry::kChangeRealA;
        m_battle->towers()[2].realA = 5.0f;
        // Changes are flagged on two levels. An entry's own changeBits pick its fields, while this
        // bit in the battle's word makes the tower section part of the body at all, so code that
        // fills entries directly has to set both.
        m_battle->markChanged(TownBattle::kChangeTowers);

        Database::TownRam& ram = m_battle->ram();
        ram.ramValue2 = 3;
        ram.setPath(threePoints(10.0f));
        // A plain assignment, not an OR: it replaces whatever the bits held before, so it has to
        // come after setPath for the outcome to be exactly these three fields.
        ram.ramChangeBits = Database::TownRam::kChangeRamValue | Database::TownRam::kChangeRamValue2 |
                            Database::TownRam::kChangePath;
        m_battle->markChanged(TownBattle::kChangeRam);

        // Creates three soldiers, and the 40 is what a copy reads back as hitPoints.
        m_battle->setWalkerCount(3, 40);
        Database::TownSoldier& soldier = m_battle->soldiers()[0];
        soldier.state = 4;
        soldier.setPath(threePoints(20.0f));
        soldier.setDirections({0.0f, 1.0f}, {1.0f, 0.0f});
        soldier.furtherByte = 5;
        // Set after the setters, so that exactly these five bits are sent whatever the calls above
        // did to the flags.
        soldier.changeBits = 0x1F;
        m_battle->soldiers()[1].changeBits = 0;
        // A soldier with just its state to send, behind one with nothing to send. The reader must
        // place it by its index and not by its position in the list.
        m_battle->soldiers()[2].changeBits = Database::TownSoldier::kChangeState;
        m_battle->soldiers()[2].state = 8;
        m_battle->markChanged(TownBattle::kChangeSoldiers);
    }
    void TearDown() override
    {
        m_battle->releaseAll();
        m_copy->releaseAll();
    }

    Core::RefPtr<TownBattle> m_battle = Core::makeRef<TownBattle>();
    Core::RefPtr<TownBattle> m_copy = Core::makeRef<TownBattle>();
};

TEST_F(SyncTownBattleTest, ChangedTowersRamAndSoldiersReachAFreshCopyAndTheirFlagsAreCleared)
{
    // All seven sections are due, so one body exercises the whole format.
    EXPECT_EQ(m_battle->changeBits(), 0x7Fu);
    const std::vector<std::uint8_t> bytes = writeBody(m_translation, *m_battle, kBody);
    EXPECT_EQ(m_battle->changeBits(), 0u);
    // Writing has to clear the entries' flags as well as the battle's word. Bits left on an entry
    // would send its old fields again the next time its section is marked for another entry.
    for (const auto& tower : m_battle->towers()) {
        EXPECT_EQ(tower.changeBits, 0);
    }
    for (const auto& soldier : m_battle->soldiers()) {
        EXPECT_EQ(soldier.changeBits, 0);
    }
    EXPECT_EQ(m_battle->ram().ramChangeBits, 0);

    applyBody(m_translation, *m_copy, bytes, kBody);
    EXPECT_EQ(m_copy->state(), 3u);
    EXPECT_EQ(m_copy->valueA(), 25u);
    // The copy started without towers. The count in the same body creates them before the entries
    // are applied.
    ASSERT_EQ(m_copy->towers().size(), 3u);
    const Database::TowerEntry& tower = m_copy->towers()[0];
    EXPECT_EQ(tower.realA, 41.0f);
    EXPECT_EQ(tower.order, 900u);
    EXPECT_EQ(tower.orderByte, 2);
    EXPECT_EQ(tower.valueA, 6u);
    EXPECT_EQ(tower.index, 12);
    EXPECT_EQ(m_copy->towers()[2].realA, 5.0f);
    EXPECT_EQ(m_copy->ram().ramValue, 70u);
    EXPECT_EQ(m_copy->ram().ramValue2, 3u);
    // The points ahead are compared as a whole and the current point on its own, since a walker
    // keeps them apart. The step of 100 is the one of the first point.
    EXPECT_EQ(m_copy->ram().pendingPoints(), m_battle->ram().pendingPoints());
    EXPECT_EQ(m_copy->ram().position(), m_battle->ram().position());
    EXPECT_EQ(m_copy->ram().step(), 100u);
    ASSERT_EQ(m_copy->soldiers().size(), 3u);
    const Database::TownSoldier& soldier = m_copy->soldiers()[0];
    EXPECT_EQ(soldier.hitPoints, 40.0f);
    EXPECT_EQ(soldier.state, 4);
    EXPECT_EQ(soldier.pendingPoints(), m_battle->soldiers()[0].pendingPoints());
    EXPECT_EQ(soldier.position(), m_battle->soldiers()[0].position());
    EXPECT_EQ(soldier.direction(), (Database::Vector2{0.0f, 1.0f}));
    EXPECT_EQ(soldier.furtherByte, 5);
    EXPECT_EQ(m_copy->soldiers()[2].state, 8);
    SyncTest::expectEveryPrefixRefused(m_translation, *m_copy, bytes, kBody);
    SyncTest::expectDamageHarmless(m_translation, *m_copy, bytes, kBody);
}

TEST_F(SyncTownBattleTest, APathGoesCurrentPointFirstThenThePointsAheadInWalkingOrder)
{
    // Drops the sections that SetUp marked, so that the ram is the only one in the body and the
    // bytes can be spelled out in full.
    m_battle->clearChangeBits();
    m_battle->markChanged(TownBattle::kChangeRam);
    m_battle->ram().ramChangeBits = Database::TownRam::kChangePath;
    const auto points = threePoints(10.0f);
    Bytes expected;
    // The point count of 3 includes the current point. The body is 4 + 1 + 2 bytes of head and 3 *
    // 12 bytes of points, 43 in all.
    expected.u32(TownBattle::kChangeRam).u8(Database::TownRam::kChangePath).u16(3);
    for (const auto& p : points) {
        point(expected, p);
    }
    EXPECT_EQ(TestSupport::hex(writeBody(m_translation, *m_battle, kBody)), TestSupport::hex(expected));

    // A walker at its last point still sends that point.
    m_battle->ram().setPath(std::vector<TownBattleWalker::PathPoint>{points[0]});
    // The write above cleared both levels of flags, so the ram's bits and the battle's section bit
    // have to be set again, or the path would not be sent.
    m_battle->ram().ramChangeBits = Database::TownRam::kChangePath;
    m_battle->markChanged(TownBattle::kChangeRam);
    Bytes alone;
    alone.u32(TownBattle::kChangeRam).u8(Database::TownRam::kChangePath).u16(1);
    point(alone, points[0]);
    EXPECT_EQ(writeBody(m_translation, *m_battle, kBody), alone.get());
}

TEST_F(SyncTownBattleTest, AWalkerListWithoutAChangedWalkerIsTheCountThenTheEndMark)
{
    // Clearing the battle's word does not stand in for this: the section is marked again below,
    // and any soldier whose bits were still set would add an entry.
    for (auto& soldier : m_battle->soldiers()) {
        soldier.changeBits = 0;
    }
    m_battle->clearChangeBits();
    m_battle->markChanged(TownBattle::kChangeSoldiersRebuilt | TownBattle::kChangeSoldiers);
    const std::vector<std::uint8_t> bytes = writeBody(m_translation, *m_battle, kBody);
    // 0x60 is the count's bit 0x20 and the list's bit 0x40. The mark 0xFFFF stands where the next
    // 16-bit index would, so the list needs no number of entries, and 0xFFFF cannot serve as an
    // index.
    EXPECT_EQ(TestSupport::hex(bytes), TestSupport::hex(Bytes().u32(0x60).u32(3).u16(0xFFFF)));
    applyBody(m_translation, *m_copy, bytes, kBody);
    // The count alone gives the copy its three soldiers, without a single entry in the list.
    EXPECT_EQ(m_copy->soldiers().size(), 3u);
}

TEST_F(SyncTownBattleTest, CountsBeforeTheEntriesDecideWhichIndicesAClientAccepts)
{
    // With two of each, index 1 is the last one valid and index 2 the first one refused, unless
    // the bytes bring a larger count.
    m_copy->setTowerCount(2);
    m_copy->setWalkerCount(2, 10);
    struct Case {
        std::string name;
        Bytes bytes;
        bool refused;
    };
    // The limit for an index is the larger of the count sent ahead and what the copy already has.
    // A tower count of 5 admits index 4, though the copy has two; a count of 1 still admits index
    // 1, because those two stay; and a walker count of 0 admits index 1 for the same reason. In
    // the last two cases a path needs at least its current point, and three points need 36 bytes
    // where only 12 follow.
    const std::vector<Case> cases = {
        {"tower index beyond the towers", Bytes().u32(0x10).u16(2).u8(0).u16(0xFFFF), true},
        {"tower index within a larger count sent first", Bytes().u32(0x18).u16(5).u16(4).u8(0).u16(0xFFFF), false},
        {"a smaller tower count leaves the towers", Bytes().u32(0x18).u16(1).u16(1).u8(0).u16(0xFFFF), false},
        {"walker index beyond the walkers", Bytes().u32(0x40).u16(2).u8(0).u16(0xFFFF), true},
        {"walker index within a new count", Bytes().u32(0x60).u32(4).u16(3).u8(0).u16(0xFFFF), false},
        {"a count of 0 keeps the walkers", Bytes().u32(0x60).u32(0).u16(1).u8(0).u16(0xFFFF), false},
        {"negative walker count", Bytes().u32(0x20).u32(0xFFFFFFFF), true},
        {"walker count beyond any battle", Bytes().u32(0x20).u32(0x10000), true},
        {"walker list without its end", Bytes().u32(0x40).u16(0).u8(0), true},
        {"path without its current point", Bytes().u32(0x4).u8(0x4).u16(0), true},
        {"path longer than the bytes", Bytes().u32(0x4).u8(0x4).u16(3).u32(0).u32(0).u32(0), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The same copy serves all the cases, which works only because a check leaves it alone. If
        // one case resized its lists, the limits of the next would shift.
        const SyncTest::Checked checked = checkBody(m_translation, *m_copy, c.bytes.get(), kBody);
        EXPECT_EQ(checked.failed, c.refused);
        if (!c.refused) {
            // An accepted body must also be used up to its last byte. A check that stopped early
            // would leave the reader in the wrong place for whatever comes next.
            EXPECT_EQ(checked.left, 0u);
        }
    }
    // Accepted bodies carried tower counts of 5 and 1 and walker counts of 4 and 0, yet both lists
    // still hold two.
    EXPECT_EQ(m_copy->towers().size(), 2u) << "a check changes nothing";
    EXPECT_EQ(m_copy->soldiers().size(), 2u);
}

} // namespace
