// The bodies of convoys, ships, captains and treks byte for byte, and the older convoy and trek
// layouts converted on load.
#include "FleetSamples.h"
#include "Holder.h"
#include "database/SeaMap/HideoutData.h"
#include "database/Teardown.h"
#include "database/Towns/Town.h"
#include "database/World/World.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <string>
#include <vector>

namespace {

using Database::BattleReport;
using Database::Captain;
using Database::Convoy;
using Database::SeaMapCell;
using Database::Ship;
using Database::Trek;
using Serialization::LoadError;
using TestSupport::Bytes;
using TestSupport::hex;

// Stands where an object's number would be when a reference is null.
constexpr std::uint32_t kNull = 0xFFFFFFFF;

// The writer takes integers, so a float goes in as its bit pattern. Whole numbers convert on the
// way in: a cell coordinate of 6 becomes 6.0f and then 0x40C00000.
std::uint32_t bits(float value) { return std::bit_cast<std::uint32_t>(value); }

// Five bytes, a leading 0 and the null marker; the skill array offset in the captain test counts
// on that size. The buffer is returned so that calls can be chained.
Bytes& nullReference(Bytes& b) { return b.u8(0).u32(kNull); }

// A mover standing at a cell without a route.
void moverBytes(Bytes& b, SeaMapCell cell, float speed)
{
    // The place is stored twice, as two floats and as two 16-bit cell coordinates: {6, 7} gives
    // 6.0, 7.0 and later 6, 7.
    b.u8(0).u8(0).u32(bits(cell.x)).u32(bits(cell.y)).u8(0).u16(cell.x).u16(cell.y).u32(bits(0.0f));
    b.u32(bits(speed)).u32(2).u32(0).u32(0).u32(2).u32(0).u32(0).u16(0xFFFF).u16(0);
    nullReference(b);
}

// Sets the point and the cell to the same place, which is what moverBytes expects to find in a
// saved mover.
void placeMover(Database::Mover& mover, SeaMapCell cell)
{
    mover.setPosition(static_cast<float>(cell.x), static_cast<float>(cell.y), cell);
}

// A convoy body as a layout stores it; the members a layout lacks are not written.
struct ConvoyLayout {
    // The defaults describe a convoy in layout 6, so a case needs to change just the members in
    // which it differs.
    std::uint8_t version = 6;
    std::uint32_t mode = 2;
    std::uint32_t valueL = 0x4C;
    // Eight different loads, so an entry lost or moved on load would show.
    Database::LoadHistory history = {60, 50, 40, 30, 20, 10, 0, 1};
    std::uint8_t namedTown = 5; // the older state byte before layout 2
    std::uint8_t condition = 55;
    std::uint8_t townIndex = 3;
    std::uint16_t flagWord = Convoy::kNamedTownValid | Convoy::kStateFlag;
    std::uint8_t flagBytes[2] = {0, 0}; // layout 0
    // The body has no ships, so a sum worked out again on load would be 0 and not 0x51.
    std::uint16_t shipValueSum = 0x51;
    bool battleReport = false;
};

// The two times differ, so that exchanging the fields would be noticed.
constexpr std::uint32_t kArrival = 0x100;
constexpr std::uint32_t kFleetTime = 0x200;

// The values are all different, which makes two exchanged members visible in the bytes as well as
// in the comparison after loading.
BattleReport sampleReport()
{
    BattleReport report;
    report.byteA = 1;
    report.byteB = 2;
    report.byteC = 3;
    report.shortA = 4;
    report.valueA = 5;
    report.shortB = 6;
    report.shortC = 7;
    report.shortD = 8;
    report.shortE = 9;
    report.real = 2.5f;
    report.shortF = 10;
    report.shortG = 11;
    report.valueB = 12;
    report.valueC = 13;
    report.valueD = 14;
    report.byteD = 15;
    return report;
}

// Writes the bytes a convoy has in the given layout. The same function supplies the input for a
// load and the expected result of a save, so a change to the stored format has to be made here
// too, under a version condition if older data lacks it.
Bytes convoyBytes(const ConvoyLayout& c)
{
    const std::uint8_t v = c.version;
    Bytes b;
    // The type key takes four bytes, which puts the version at offset 4; the test of a newer
    // version overwrites it there.
    b.u32(Serialization::TypeLibrary::keyOf("Convoy")).u8(v).u32(0x31000001);
    b.u8(0).u32(20);
    nullReference(b);
    nullReference(b);
    nullReference(b);
    b.u8(0).u32(0); // no ships
    nullReference(b);
    nullReference(b);
    moverBytes(b, {6, 7}, 3.0f);
    b.u32(1).u32(0x4B).u32(c.mode);
    b.u32(kArrival).u32(kFleetTime);
    if (v >= 3) {
        b.u32(c.valueL);
    }
    // The number of entries goes in front of the history.
    b.u32(8);
    for (const std::uint8_t load : c.history) {
        b.u8(load);
    }
    b.u8(c.namedTown).u8(0x4D).u8(0x4E);
    // The condition byte came and went: layout 4 has it, 5 does not, 6 has it again. A plain
    // comparison with a minimum version would misread layout 5.
    if (v == 4 || v >= 6) {
        b.u8(c.condition);
    }
    if (v >= 5) {
        b.u8(c.townIndex);
    }
    // Layout 0 keeps two separate flag bytes where later ones keep one 16-bit word. Both take two
    // bytes, so the fields after them do not move.
    if (v >= 1) {
        b.u16(c.flagWord);
    } else {
        b.u8(c.flagBytes[0]).u8(c.flagBytes[1]);
    }
    // As a 16-bit two's complement number, -7 is 0x10000 - 7 = 0xFFF9.
    b.u16(0xFFF9);            // name value -7
    b.u8(0).u16(10).u16(20);  // target cell
    nullReference(b);         // target town
    nullReference(b);         // follow target
    b.u16(0x4F).u16(0x50).u16(c.shipValueSum);
    // Present in just those layouts that lack the condition byte. The load has to step over it, or
    // the report behind it would be read two bytes too early.
    if (v < 4 || v == 5) {
        b.u16(0xABCD); // dropped
    }
    // A missing report is the bare marker, without the leading 0 that nullReference writes.
    if (!c.battleReport) {
        return b.u32(kNull);
    }
    const BattleReport r = sampleReport();
    b.u32(0x31000002).u8(0);
    b.u8(r.byteA).u8(r.byteB).u8(r.byteC).u16(r.shortA).u32(r.valueA).u16(r.shortB).u16(r.shortC).u16(r.shortD);
    b.u16(r.shortE).u32(bits(r.real)).u16(r.shortF).u16(r.shortG).u32(r.valueB).u32(r.valueC).u32(r.valueD);
    return b.u8(r.byteD);
}

class FleetBodyTest : public RecordTest::DatabaseFixture {
protected:
    // The record is taken apart while the reference still holds it; after a reset there would be
    // nothing left to pass on.
    template <class T>
    static void release(Core::RefPtr<T>& record)
    {
        Database::takeApart(record.get());
        record.reset();
    }
};

TEST_F(FleetBodyTest, ConvoyBodyInTheCurrentLayout)
{
    auto world = Core::makeRef<Database::World>();
    auto town = Core::makeRef<Database::Town>();
    town->dataPart = Core::makeRef<Database::HideoutData>();
    town->dataPart->world = world;
    town->index = 3;

    auto convoy = Core::makeRef<Convoy>();
    convoy->setId(20);
    convoy->initialize(nullptr, nullptr, -7);
    // The convoy gets its time through the town's data part. It arrives at 0x100 and the clock
    // then moves to 0x200 before the ship joins, which gives the arrival time and the fleet time
    // different values.
    world->setWorldTime(kArrival);
    convoy->setLocation(town.get());
    world->setWorldTime(kFleetTime);
    // A ship with 55 of 100 hit points gives the convoy a condition of 55. The value is worked out
    // by updateCondition and stays when the ship leaves, whereas the ship value sum falls back to
    // 0.
    Core::RefPtr<Ship> ship = FleetSamples::ship({1, 1.0f, 0, 55, 100, 0, 0x51, 2});
    convoy->addShip(ship.get());
    convoy->updateCondition();
    convoy->removeShip(ship.get());
    // Stores the town's index, 3, as a number of its own, so it survives the convoy leaving the
    // town on the next line.
    convoy->setTownIndex(town.get());
    convoy->setLocation(nullptr); // at sea, and no world to read the time from
    placeMover(convoy->mover(), {6, 7});
    convoy->mover().setSpeed(3.0f);
    convoy->setState(1);
    convoy->setValueK(0x4B);
    convoy->setMode(2);
    convoy->setValueL(0x4C);
    convoy->setNamedTown(5);
    convoy->setByteM(0x4D);
    convoy->setByteN(0x4E);
    convoy->setStateFlag(true);
    convoy->setTargetPosition({10, 20});
    convoy->setValuesOP(0x4F, 0x50);
    convoy->setBattleReport(sampleReport());
    town->dataPart.reset();

    ConvoyLayout layout;
    // No load is recorded in this test, so the history still has its initial entries.
    layout.history.fill(Convoy::kInitialLoad);
    layout.shipValueSum = 0;
    layout.battleReport = true;
    const std::vector<std::uint8_t> bytes = save(*convoy);
    EXPECT_EQ(hex(bytes), hex(convoyBytes(layout)));

    Core::RefPtr<Convoy> loaded = loadChecked<Convoy>(bytes);
    ASSERT_TRUE(loaded);
    // Loading does not count as a change to the record.
    EXPECT_EQ(loaded->changeBits(), 0u);
    EXPECT_EQ(loaded->arrivalTime(), kArrival);
    EXPECT_EQ(loaded->fleetTime(), kFleetTime);
    // The owner is not part of the stored mover, so the load has to set it again. A trek's mover,
    // stored with the same bytes, comes back without one.
    EXPECT_EQ(loaded->mover().owner(), loaded.get());
    EXPECT_FALSE(loaded->mover().isLinked());
    ASSERT_NE(loaded->battleReport(), nullptr);
    EXPECT_EQ(*loaded->battleReport(), sampleReport());
    EXPECT_EQ(loaded->townIndex(), 3);
    EXPECT_EQ(loaded->condition(), 55);
    release(convoy);
    release(loaded);
}

// Each case is loaded from its stored layout, compared member by member, then saved and compared
// with the bytes of layout 6. Members a layout lacks get a fixed value: condition 100, town index
// 255, value L 0.
TEST_F(FleetBodyTest, OlderConvoyLayoutsAreConvertedOnLoad)
{
    struct Case {
        const char* name;
        ConvoyLayout stored;
        ConvoyLayout current; // what the loaded convoy saves
    };
    // Starts from the defaults, sets the version and lets the case change the rest.
    auto layout = [](std::uint8_t version, auto adjust) {
        ConvoyLayout c;
        c.version = version;
        adjust(c);
        return c;
    };
    const auto keep = [](ConvoyLayout&) {};
    const Case cases[] = {
        {"6: as stored", layout(6, [](ConvoyLayout& c) { c.mode = 7; }), layout(6, [](ConvoyLayout& c) { c.mode = 7; })},
        {"5: condition 100, a dropped u16, modes from 5 up one higher",
         layout(5, [](ConvoyLayout& c) { c.mode = 7; }),
         layout(6, [](ConvoyLayout& c) {
             // Before layout 6 the modes from 5 upwards were numbered one lower, so a stored 7 is
             // loaded as 8.
             c.mode = 8;
             c.condition = 100;
         })},
        {"4: no town index", layout(4, [](ConvoyLayout& c) { c.mode = 5; }),
         layout(6, [](ConvoyLayout& c) {
             // 5 is the lowest mode that moves. The condition is left at its default here, as
             // layout 4 stores one.
             c.mode = 6;
             c.townIndex = 255;
         })},
        {"3: mode 7 comes back as 8", layout(3, [](ConvoyLayout& c) { c.mode = 7; }),
         layout(6, [](ConvoyLayout& c) {
             c.mode = 8;
             c.condition = 100;
             c.townIndex = 255;
         })},
        {"3: a mode below 5 stays", layout(3, [](ConvoyLayout& c) { c.mode = 4; }),
         layout(6, [](ConvoyLayout& c) {
             // 4 lies just below the limit and is kept.
             c.mode = 4;
             c.condition = 100;
             c.townIndex = 255;
         })},
        {"2: no value L, the named town kept", layout(2, keep),
         layout(6, [](ConvoyLayout& c) {
             c.valueL = 0;
             c.condition = 100;
             c.townIndex = 255;
         })},
        {"1: an older state byte with bit 0x2", layout(1, [](ConvoyLayout& c) {
             // In layouts 0 and 1 this byte holds a state, not a town, so the loaded named town is
             // 255 whatever it was. Bit 0x2 is set here, and the flag word stays 0x1.
             c.namedTown = 0x2;
             c.flagWord = 0x1;
         }),
         layout(6, [](ConvoyLayout& c) {
             c.valueL = 0;
             c.namedTown = 255;
             c.condition = 100;
             c.townIndex = 255;
             c.flagWord = 0x1;
         })},
        {"1: an older state byte without bit 0x2", layout(1, [](ConvoyLayout& c) {
             c.namedTown = 0x5;
             c.flagWord = 0x10;
         }),
         layout(6, [](ConvoyLayout& c) {
             c.valueL = 0;
             c.namedTown = 255;
             c.condition = 100;
             c.townIndex = 255;
             // State byte 0x5 lacks bit 0x2, which adds 0x8 to the flag word: 0x10 | 0x8 = 0x18.
             c.flagWord = 0x18;
         })},
        {"0: flag bytes 1, 0 and state byte 0", layout(0, [](ConvoyLayout& c) {
             c.namedTown = 0;
             c.flagBytes[0] = 1;
         }),
         layout(6, [](ConvoyLayout& c) {
             c.valueL = 0;
             c.namedTown = 255;
             c.condition = 100;
             c.townIndex = 255;
             // The first flag byte gives 0x1 and the missing state bit adds 0x8, together 0x9.
             c.flagWord = 0x9;
         })},
        {"0: flag bytes 0, 7 and state byte 2", layout(0, [](ConvoyLayout& c) {
             c.namedTown = 2;
             c.flagBytes[1] = 7;
         }),
         layout(6, [](ConvoyLayout& c) {
             c.valueL = 0;
             c.namedTown = 255;
             c.condition = 100;
             c.townIndex = 255;
             // The second flag byte counts as set for a value other than 0, so 7 gives 0x2 and not
             // its own bits. State byte 2 has the bit, so 0x8 is not added.
             c.flagWord = 0x2;
         })},
    };
    for (const Case& c : cases) {
        // Both ways of loading must convert alike, so each case runs through the two of them.
        for (const bool checked : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (checked ? ", outside input" : ", game data"));
            const Bytes stored = convoyBytes(c.stored);
            Core::RefPtr<Convoy> loaded = checked ? loadChecked<Convoy>(stored) : loadGameData<Convoy>(stored);
            ASSERT_TRUE(loaded);
            EXPECT_EQ(loaded->mode(), c.current.mode);
            EXPECT_EQ(loaded->condition(), c.current.condition);
            EXPECT_EQ(loaded->townIndex(), c.current.townIndex);
            EXPECT_EQ(loaded->namedTown(), c.current.namedTown);
            EXPECT_EQ(loaded->flagWord(), c.current.flagWord);
            EXPECT_EQ(loaded->valueL(), c.current.valueL);
            // Compared with the stored side, because no layout changes the history.
            EXPECT_EQ(loaded->loadHistory(), c.stored.history);
            EXPECT_EQ(loaded->shipValueSum(), 0x51) << "stored, not recomputed";
            // Saving again covers the members without a check of their own above, such as the
            // fleet time and the values 0x4F and 0x50.
            EXPECT_EQ(hex(save(*loaded)), hex(convoyBytes(c.current)));
        }
    }
}

TEST_F(FleetBodyTest, NewerConvoyIsCurrentToTheGameAndRefusedFromOutside)
{
    ConvoyLayout layout;
    std::vector<std::uint8_t> bytes = convoyBytes(layout).get();
    // One above the current layout, with the body unchanged. Game data is read as layout 6 and
    // saved as such, while the checked load reports an error and leaves the reference null.
    bytes[4] = 7;
    Core::RefPtr<Convoy> loaded = loadGameData<Convoy>(bytes);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(hex(save(*loaded)), hex(convoyBytes(layout)));

    Core::RefPtr<Convoy> refused;
    const Serialization::LoadResult result =
        Serialization::loadCheckedObjectFromBytes(bytes.data(), static_cast<int>(bytes.size()), refused);
    EXPECT_EQ(result.error(), LoadError::NewerVersion);
    EXPECT_FALSE(refused);
}

TEST_F(FleetBodyTest, ShipAndCaptainBodies)
{
    Core::RefPtr<Ship> ship = FleetSamples::ship({21, 2.5f, 300, 950, 1000, 7, 12, 2});
    ship->setValueQ(0x11);
    ship->setWear(0x1234);
    ship->setValueR(0x22);
    ship->setValueS(0x33);
    ship->setByteT(0x44);
    ship->setFlag(true);
    Bytes expected;
    expected.u32(keyOf("Ship")).u8(0).u32(0x31000001).u8(0).u32(21);
    nullReference(expected);
    nullReference(expected);
    nullReference(expected);
    expected.u32(bits(2.5f)).u32(0x11).u16(300).u32(950).u32(1000).u16(0x1234).u32(0x22).u16(0x33);
    // The type, byte T, the value byte, the flag byte and the flag, one byte each.
    expected.raw({7, 0x44, 12, 2, 1});
    std::vector<std::uint8_t> bytes = save(*ship);
    EXPECT_EQ(hex(bytes), hex(expected));
    Core::RefPtr<Ship> loadedShip = loadChecked<Ship>(bytes);
    ASSERT_TRUE(loadedShip);
    EXPECT_TRUE(loadedShip->flag());
    EXPECT_EQ(loadedShip->hitPoints(), 950u);
    EXPECT_EQ(hex(save(*loadedShip)), hex(expected));

    auto captain = Core::makeRef<Captain>();
    captain->setId(23);
    // The third skill is given as 9 but stored as 5.0, so initialize limits it. The fourth is
    // replaced by setSkill on the next line.
    captain->initialize({{7, 8, 9}}, {1, 2, 9, 0});
    captain->setSkill(3, 0.25f);
    captain->setBytes(0x56, 0x57);
    expected = Bytes();
    expected.u32(keyOf("Captain")).u8(0).u32(0x31000001).u8(0).u32(23);
    nullReference(expected);
    nullReference(expected);
    nullReference(expected);
    expected.u8(0).raw({7, 8, 9}).u32(0);
    expected.u32(4).u32(bits(1.0f)).u32(bits(2.0f)).u32(bits(5.0f)).u32(bits(0.25f));
    nullReference(expected);
    expected.raw({0x56, 0x57});
    bytes = save(*captain);
    EXPECT_EQ(hex(bytes), hex(expected));
    Core::RefPtr<Captain> loadedCaptain = loadChecked<Captain>(bytes);
    ASSERT_TRUE(loadedCaptain);
    EXPECT_EQ(loadedCaptain->getSkill(2), 5.0f);
    EXPECT_EQ(loadedCaptain->attributes(), (Database::ByteTriple{{7, 8, 9}}));

    // A skill array stored longer than four is refused from outside.
    std::vector<std::uint8_t> longer = expected.get();
    // The parts before the skill count: a header of 9 (key 4, version 1, number 4), the id with
    // its leading byte 5, three null references 15, the attributes with their leading byte 4 and a
    // 32-bit zero 4. That makes offset 37.
    const std::size_t countAt = 9 + 5 + 15 + 4 + 4;
    longer[countAt] = 5;
    // The fifth skill goes in behind the count and the four floats, at 37 + 4 + 16 = 57. The bytes
    // after it move along, so the array really has the length it claims and is refused for that
    // length alone.
    longer.insert(longer.begin() + static_cast<std::ptrdiff_t>(countAt + 4 + 16), {0, 0, 0, 0});
    Core::RefPtr<Captain> refused;
    const Serialization::LoadResult result =
        Serialization::loadCheckedObjectFromBytes(longer.data(), static_cast<int>(longer.size()), refused);
    EXPECT_FALSE(result.ok());
    EXPECT_FALSE(refused);
}

// A trek body as a layout stores it.
Bytes trekBytes(std::uint8_t version, std::int32_t valueAA = -7)
{
    Bytes b;
    b.u32(Serialization::TypeLibrary::keyOf("Trek")).u8(version).u32(0x31000001);
    b.u8(0).u32(40);
    for (int i = 0; i < 5; ++i) {
        nullReference(b);
    }
    moverBytes(b, {30, 40}, Trek::kStartSpeed);
    b.u32(2).u32(8).raw({0, 0, 0, 0, 0, 0, 0, 0});
    b.u16(12).u8(0x59).u8(0x5A);
    // From here on a layout only appends to the one before it: apart from the version byte, an
    // older body is a newer one cut short. New members therefore belong at the end.
    if (version >= 1) {
        b.u32(static_cast<std::uint32_t>(valueAA));
    }
    if (version >= 2) {
        b.u16(0xBB);
    }
    if (version >= 3) {
        b.u32(kArrival);
    }
    if (version >= 4) {
        b.u16(0xCC);
    }
    if (version >= 5) {
        b.u16(0xDD);
    }
    return b;
}

TEST_F(FleetBodyTest, TrekBodyAndItsOlderLayouts)
{
    auto world = Core::makeRef<Database::World>();
    world->setWorldTime(kArrival);
    auto town = Core::makeRef<Database::Town>();
    town->dataPart = Core::makeRef<Database::HideoutData>();
    town->dataPart->world = world;
    town->mapNode.setPosition(30.0f, 40.0f, {30, 40});

    auto trek = Core::makeRef<Trek>();
    trek->setId(40);
    trek->initialize(nullptr, 2, nullptr, nullptr, 12);
    // Puts the mover somewhere else first, so the cell {30, 40} in the saved bytes can only have
    // come from the move to the town.
    placeMover(trek->mover(), {1, 1});
    trek->setLocation(town.get());
    trek->setLocation(nullptr); // no world to read: the arrival time stays
    // Sets the exact point but passes the mover's own cell back, leaving the one from the town in
    // place.
    trek->mover().setPosition(30.0f, 40.0f, trek->mover().cell());
    trek->setNoticeFlags(0x59);
    trek->setFlags(0x5A);
    trek->setValueAA(-7);
    trek->setCounts(0xBB, 0xCC, 0xDD);
    town->dataPart.reset();
    const std::vector<std::uint8_t> bytes = save(*trek);
    EXPECT_EQ(hex(bytes), hex(trekBytes(5)));

    struct Case {
        std::uint8_t version;
        std::int32_t valueAA;
        std::uint16_t carts;
        std::uint32_t arrival;
        std::uint16_t guards;
        std::uint16_t battles;
    };
    // Expected values after the load. A member its layout lacks becomes 0, except value AA, which
    // becomes -1 as in a newly made trek.
    const Case cases[] = {
        {5, -7, 0xBB, kArrival, 0xCC, 0xDD}, {4, -7, 0xBB, kArrival, 0xCC, 0},
        {3, -7, 0xBB, kArrival, 0, 0},       {2, -7, 0xBB, 0, 0, 0},
        {1, -7, 0, 0, 0, 0},                 {0, -1, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "layout " << int{c.version});
        Core::RefPtr<Trek> loaded = loadChecked<Trek>(trekBytes(c.version));
        ASSERT_TRUE(loaded);
        EXPECT_EQ(loaded->valueAA(), c.valueAA);
        EXPECT_EQ(loaded->cartCount(), c.carts);
        EXPECT_EQ(loaded->arrivalTime(), c.arrival);
        EXPECT_EQ(loaded->guardCount(), c.guards);
        EXPECT_EQ(loaded->battleCount(), c.battles);
        EXPECT_EQ(loaded->mode(), 2u);
        EXPECT_EQ(loaded->nameValue(), 12);
        EXPECT_EQ(loaded->mover().owner(), nullptr);
    }
}

} // namespace
