// The save forms of the structures that records hold: bytes, older layouts, and the same bytes
// after a load. Each structure sits in a holder record of its own.
#include "Holder.h"
#include "database/Geometry/CollisionBox.h"
#include "database/Geometry/ConvexPolygon.h"
#include "database/SeaMap/SeaMapNode.h"
#include "database/TownMap/TownMarkerIndex.h"
#include "database/TownMap/TownSiteSet.h"
#include "database/Towns/Statistics.h"
#include "database/Towns/TownStatus.h"
#include "database/Towns/TownUpgradeList.h"
#include "database/Traders/NameUsage.h"
#include "database/World/Chronicle.h"
#include "database/World/Research.h"

#include <gtest/gtest.h>

#include <bit>
#include <functional>
#include <vector>

namespace {

using namespace Database;
using RecordTest::Holder;
using TestSupport::Bytes;
using TestSupport::hex;

// Gives the bits of a float as they are stored; this also tells -0.0 from 0.0, which the box
// corners below depend on.
std::uint32_t f32(float value) { return std::bit_cast<std::uint32_t>(value); }

using SiteSetHolder = Holder<TownSiteSet, "SiteSetHolder">;
using MarkerHolder = Holder<TownMarkerIndex, "MarkerHolder">;
using StatusHolder = Holder<TownStatus, "StatusHolder">;
using ResearchHolder = Holder<Research, "ResearchHolder">;
using ChronicleHolder = Holder<Chronicle, "ChronicleHolder">;
using NamesHolder = Holder<NameUsage, "NamesHolder">;
using StatisticsHolder = Holder<Statistics, "StatisticsHolder">;
using UpgradesHolder = Holder<TownUpgradeList, "UpgradesHolder">;
using BoxHolder = Holder<CollisionBox, "BoxHolder">;
using PolygonHolder = Holder<ConvexPolygon, "PolygonHolder">;
using NodeHolder = Holder<SeaMapNode, "NodeHolder">;

class StructureFormTest : public RecordTest::DatabaseFixture {
protected:
    void SetUp() override
    {
        DatabaseFixture::SetUp();
        // The site count is static and has to be set before a test uses the sets: 33 is inside the
        // 40 sites, while 255 is beyond them and goes in through setUnchecked.
        TownSiteSet::setSiteCount(40);
        registerHolders<SiteSetHolder, MarkerHolder, StatusHolder, ResearchHolder, ChronicleHolder, NamesHolder,
                        StatisticsHolder, UpgradesHolder, BoxHolder, PolygonHolder, NodeHolder>();
    }

    // Saves the holder, loads it as outside input, saves it again: the same bytes; and every
    // cut of them is refused.
    template <class H>
    static Core::RefPtr<H> roundTrip(const H& holder)
    {
        const std::vector<std::uint8_t> bytes = save(holder);
        // save gives the whole archive, while loadHeld wants the part after the holder's prefix.
        // The cuts further down are made on the whole archive again.
        Core::RefPtr<H> loaded = loadHeld<H>({bytes.begin() + RecordTest::kHolderPrefix, bytes.end()});
        if (!loaded) {
            return loaded;
        }
        EXPECT_EQ(hex(save(*loaded)), hex(bytes));
        expectEveryCutRefused<H>(bytes);
        return loaded;
    }

    // The status block's bytes in a layout, from the fields of the status form.
    static Bytes statusBytes(std::uint8_t layout)
    {
        // Later layouts put their fields in between the old ones, not just at the end, so a wrong
        // threshold shifts what follows. Layout 0 comes to 44 bytes, layout 3 to 50 and layout 7
        // to 89.
        Bytes b;
        b.u8(layout).u32(1).u32(2).u32(3).u32(4).u32(5);
        if (layout >= 1) {
            b.u32(6); // flag time
        }
        if (layout >= 5) {
            b.u32(7); // fire time
        }
        // Neighbouring fields get different values, such as 717 and 718, so that two of them read
        // in the wrong order show.
        b.u16(717).u16(718).u16(9).u16(10);
        b.u8(8).u8(6).u8(11).u8(21); // status type, previous type, byte A, counter A
        if (layout >= 7) {
            b.u8(33); // counter B
        }
        b.u8(1).u8(2); // university state, building stage
        if (layout >= 1) {
            b.u8(0xC);
        }
        if (layout >= 2) {
            b.u8(0xD);
        }
        if (layout >= 4) {
            b.u8(0xE);
        }
        b.u8(0xF).u32(0x8001).u32(500); // byte F, flag word, triple value
        if (layout >= 6) {
            b.u32(600).u8(60);
        }
        if (layout >= 4) {
            b.u32(20);
            for (int i = 0; i < 20; ++i) {
                b.u8(static_cast<std::uint8_t>(i));
            }
            b.u32(0xC1EA); // clear time
        }
        return b;
    }
};

TEST_F(StructureFormTest, TownSiteSetIsItsEightWords)
{
    auto holder = Core::makeRef<SiteSetHolder>();
    holder->held.set(33);
    holder->held.setUnchecked(255);
    Bytes expected;
    // Site n is bit n % 32 of word n / 32: 33 is bit 1 of word 1, value 2, and 255 is bit 31 of
    // word 7, 0x80000000. A version byte and the word count stand in front.
    expected.u8(0).u32(8).u32(0).u32(2).u32(0).u32(0).u32(0).u32(0).u32(0).u32(0x80000000);
    EXPECT_EQ(hex(heldBytes(*holder)), hex(expected));
    Core::RefPtr<SiteSetHolder> loaded = roundTrip(*holder);
    ASSERT_TRUE(loaded);
    EXPECT_TRUE(loaded->held.contains(33));
    EXPECT_EQ(loaded->held.changedWords(), 0);
}

TEST_F(StructureFormTest, StatusBlockOfLayout7AndItsOlderLayouts)
{
    auto holder = Core::makeRef<StatusHolder>();
    TownStatus& status = holder->held;
    status.value = 1;
    status.valueB = 2;
    status.slotType10 = 3;
    status.slotType6 = 4;
    status.slotType0 = 5;
    status.flagTime = 6;
    status.fireTime = 7;
    status.factor = 717;
    status.factorCopy = 718;
    status.blockadeValue = 9;
    status.blockadeCounter = 10;
    status.statusType = 8;
    status.previousType = 6;
    status.byteA = 11;
    status.counterA = 21;
    status.counterB = 33;
    status.universityState = 1;
    status.buildingStage = 2;
    status.byteC = 0xC;
    status.byteD = 0xD;
    status.byteE = 0xE;
    status.byteF = 0xF;
    status.flagWord = 0x8001;
    status.tripleValue = 500;
    status.tripleTime = 600;
    status.tripleByte = 60;
    for (std::uint8_t i = 0; i < 20; ++i) {
        status.twentyBytes[i] = i;
    }
    status.clearTime = 0xC1EA;
    status.changeWord = 0x7F; // not saved
    const std::vector<std::uint8_t> bytes = heldBytes(*holder);
    EXPECT_EQ(hex(bytes), hex(statusBytes(7)));
    EXPECT_EQ(bytes.size(), 89u);
    Core::RefPtr<StatusHolder> loaded = roundTrip(*holder);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->held.changeWord, 0u);

    // Layout 3: the triple byte 120, the twenty bytes 0, counter B as counter A.
    Core::RefPtr<StatusHolder> three = loadHeld<StatusHolder>(statusBytes(3));
    ASSERT_TRUE(three);
    EXPECT_EQ(three->held.tripleByte, 120);
    EXPECT_EQ(three->held.tripleTime, 0u);
    EXPECT_EQ(three->held.twentyBytes, (std::array<std::uint8_t, 20>{}));
    EXPECT_EQ(three->held.counterB, 21);
    EXPECT_EQ(three->held.byteD, 0xD);
    EXPECT_EQ(three->held.byteE, 0);
    EXPECT_EQ(three->held.fireTime, 0u);
    EXPECT_EQ(three->held.clearTime, 0u);
    // Stored behind the place of byte E, which layout 3 lacks; a reader that still took that byte
    // would be off by one from there on.
    EXPECT_EQ(three->held.flagWord, 0x8001u);

    // Layout 0 has neither the flag time nor bytes C, D and E, yet byte F and the triple value
    // must be found right behind the building stage.
    Core::RefPtr<StatusHolder> zero = loadHeld<StatusHolder>(statusBytes(0));
    ASSERT_TRUE(zero);
    EXPECT_EQ(zero->held.flagTime, 0u);
    EXPECT_EQ(zero->held.byteC, 0);
    EXPECT_EQ(zero->held.byteF, 0xF);
    EXPECT_EQ(zero->held.tripleValue, 500u);

    // A layout newer than 7 from outside is refused.
    std::vector<std::uint8_t> newer = statusBytes(7);
    // The first byte is the layout. The rest stays that of layout 7, so the refusal comes from the
    // number alone. The checked load is called directly to get at its error.
    newer[0] = 8;
    const Bytes body = holderBody<StatusHolder>(newer);
    Core::RefPtr<StatusHolder> refused;
    EXPECT_EQ(Serialization::loadCheckedObjectFromBytes(body.get().data(), static_cast<int>(body.size()), refused).error(),
              Serialization::LoadError::NewerVersion);
}

TEST_F(StructureFormTest, ResearchLayout0StoresTheThirdValueInOneByte)
{
    auto holder = Core::makeRef<ResearchHolder>();
    Research& research = holder->held;
    research.remainingValues = {1.5f, 0.0f};
    research.levelRoot = 2.0f;
    research.valueA = 0x101;
    research.valueB = 0x202;
    research.valueC = 0x33;
    research.level = 4;
    research.currentIndex = 1;
    Bytes current;
    current.u8(1).u8(0).u32(2).u32(f32(1.5f)).u32(0).u32(f32(2.0f)).u16(0x101).u16(0x202).u16(0x33);
    // The two 10s and the 255 are not set by this test; they are what a fresh Research starts
    // with.
    current.u8(10).u8(10).u8(4).u8(1).u8(255);
    EXPECT_EQ(hex(heldBytes(*holder)), hex(current));
    roundTrip(*holder);

    Bytes old;
    // One byte shorter than the current form, 28 against 29. 0xF3 has its top bit set, so a
    // sign-extending read would give 0xFFF3. The second index, last in the bytes, shows that the
    // fields behind the short value are still read in place.
    old.u8(0).u8(0).u32(2).u32(f32(1.5f)).u32(0).u32(f32(2.0f)).u16(0x101).u16(0x202).u8(0xF3);
    old.u8(10).u8(10).u8(4).u8(1).u8(255);
    Core::RefPtr<ResearchHolder> loaded = loadHeld<ResearchHolder>(old);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->held.valueC, 0xF3); // zero-extended
    EXPECT_EQ(loaded->held.secondIndex, 255);
    EXPECT_EQ(loaded->held.remainingValues, research.remainingValues);
}

TEST_F(StructureFormTest, ChronicleEntriesAndAnEmptyChronicle)
{
    auto holder = Core::makeRef<ChronicleHolder>();
    // With no entries, two version bytes and a count of 0 remain. An entry adds 13 bytes: its own
    // version byte, then 4, 4, 2, 1 and 1.
    EXPECT_EQ(hex(heldBytes(*holder)), hex(Bytes().u8(0).u8(0).u32(0)));
    holder->held.add({0x1200, 77, 0x0102, 3, 37});
    EXPECT_EQ(hex(heldBytes(*holder)), hex(Bytes().u8(0).u8(0).u32(1).u8(0).u32(0x1200).u32(77).u16(0x0102).u8(3).u8(37)));
    Core::RefPtr<ChronicleHolder> loaded = roundTrip(*holder);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->held.entries, holder->held.entries);
}

TEST_F(StructureFormTest, StatisticsAreNormalisedAfterWritingAndAfterReading)
{
    auto holder = Core::makeRef<StatisticsHolder>();
    Statistics& statistics = holder->held;
    statistics.reset(11, 0); // 12 periods
    statistics.addWorldSample(std::vector<Statistics::WorldSample>{{3, StatisticsSample{10, 2, {}}}});
    // Copied before heldBytes, because writing moves the periods within the holder itself: the
    // sample's period goes from place 11 to place 40.
    const StatisticsPeriod world = statistics.periods[11];
    const std::vector<std::uint8_t> bytes = heldBytes(*holder);
    // What was written: 12 periods; the holder has 41 afterwards, the world in the last place.
    EXPECT_EQ(hex({bytes.begin(), bytes.begin() + 6}), hex(Bytes().u8(0).u8(0).u32(12)));
    ASSERT_EQ(statistics.periods.size(), 41u);
    EXPECT_EQ(statistics.periods[40], world);
    EXPECT_EQ(statistics.periods[11], StatisticsPeriod{});

    const Bytes tail = Bytes().u32(0).u32(0).u8(2).u8(1); // start step, months, day, month
    EXPECT_EQ(hex({bytes.end() - 10, bytes.end()}), hex(tail));

    Core::RefPtr<StatisticsHolder> loaded = loadHeld<StatisticsHolder>(bytes);
    ASSERT_TRUE(loaded);
    ASSERT_EQ(loaded->held.periods.size(), 41u);
    EXPECT_EQ(loaded->held.periods[40], world);
    EXPECT_EQ(loaded->held.periods[3].samples[0].value, 10u);
    EXPECT_EQ(loaded->held.day, 2);
    // Done with the loaded holder, whose 41 periods stay as they are when normalised again. A
    // holder with 12 would write 12 at first and 41 after the load, and the bytes would differ.
    roundTrip(*loaded);
}

// A save game whose calendar claims more months than any game lasts would have the next sample
// ask for gigabytes: it is refused; the game's own data never has one, and a sample is skipped.
TEST_F(StructureFormTest, StatisticsCalendarBeyondAnyGameIsRefusedFromOutside)
{
    auto holder = Core::makeRef<StatisticsHolder>();
    holder->held.reset(1, 0);
    holder->held.monthsElapsed = Statistics::kMaxMonthsElapsed + 1;
    const std::vector<std::uint8_t> bytes = heldBytes(*holder);
    // The holder's prefix is spelled out, 4 + 1 + 4 + 1 + 4 = 14 bytes in front of the held ones,
    // so that the checked load can be called on the whole and its error read.
    Bytes whole = Bytes().u32(keyOf("StatisticsHolder")).u8(0).u32(0x31000001).u8(0).u32(1);
    whole.append(bytes);
    Core::RefPtr<StatisticsHolder> loaded;
    EXPECT_EQ(Serialization::loadCheckedObjectFromBytes(whole.get().data(), static_cast<int>(whole.size()), loaded).error(),
              Serialization::LoadError::Malformed);
    EXPECT_FALSE(loaded);

    // The same month count in memory is no failure: the sample is dropped, and the last period
    // stays without samples.
    holder->held.addWorldSample(std::vector<Statistics::WorldSample>{{0, StatisticsSample{10, 2, {}}}});
    EXPECT_TRUE(holder->held.periods.back().samples.empty());
}

TEST_F(StructureFormTest, RoundTripsOfTheOtherStructures)
{
    auto names = Core::makeRef<NamesHolder>();
    std::array<NameUsage::Counts, NameUsage::kRegionCount> counts = {};
    counts[1] = {2, 1, 3};
    names->held.reset(counts, 2);
    // Marks name 1 of the first list and name 0 of the second list in region 1. The bytes below
    // show it as 0, 1 for the list of two and 1 for the list of one; the list of three stays 0.
    names->held.use(1, 1, 0);
    {
        Bytes expected;
        expected.u8(0).u32(8);
        for (int r = 0; r < 8; ++r) {
            expected.u8(0);
            if (r == 1) {
                expected.u8(0).u32(2).u8(0).u8(1).u8(0).u32(1).u8(1).u8(0).u32(3).u8(0).u8(0).u8(0);
            } else {
                expected.u8(0).u32(0).u8(0).u32(0).u8(0).u32(0);
            }
        }
        expected.u8(0).u32(2).u8(0).u8(0);
        EXPECT_EQ(hex(heldBytes(*names)), hex(expected));
    }
    roundTrip(*names);

    auto markers = Core::makeRef<MarkerHolder>();
    RowTable rows;
    rows.rows = {RowTable::Row{{1, 2, 3, 4, 5}}};
    markers->held.initialize(rows, {9, 8, 7, 6, 5});
    markers->held.setSizeClass(0, 5000);
    Core::RefPtr<MarkerHolder> loadedMarkers = roundTrip(*markers);
    ASSERT_TRUE(loadedMarkers);
    EXPECT_EQ(loadedMarkers->held.marker(0), 0x1800);
    EXPECT_TRUE(loadedMarkers->held.townKeys().findInRow(0, 4));
    EXPECT_EQ(loadedMarkers->held.fiveValues(), (TownMarkerIndex::FiveValues{9, 8, 7, 6, 5}));
    EXPECT_EQ(loadedMarkers->held.changeWord(), 0u);
    // World values, markers, town bytes, key rows, then the five values behind a version byte.
    EXPECT_EQ(heldBytes(*markers).size(), 1u + (5 + 80) + (5 + 80) + (5 + 40) + (5 + 40 * 25) + 25);

    auto upgrades = Core::makeRef<UpgradesHolder>();
    upgrades->held.addValue(300);
    upgrades->held.add();
    // Set after add(), so the expected bytes do not depend on what a new entry starts with.
    upgrades->held.entries[0] = {4, 1.5f, 2.5f, 99};
    EXPECT_EQ(hex(heldBytes(*upgrades)),
              hex(Bytes().u8(0).u32(300).u8(0).u8(2).u8(0).u8(0).u32(1).u8(0).u32(4).u32(f32(1.5f)).u32(f32(2.5f)).u32(99)));
    Core::RefPtr<UpgradesHolder> loadedUpgrades = roundTrip(*upgrades);
    ASSERT_TRUE(loadedUpgrades);
    // Unlike the markers, whose change word is 0 after a load, the upgrades come back with 0xFFFF.
    EXPECT_EQ(loadedUpgrades->held.changeWord, 0xFFFF);

    auto node = Core::makeRef<NodeHolder>();
    node->held.setPosition(3.5f, 4.5f, SeaMapCell{3, 4});
    node->held.setHeading(1.0f);
    // Links and list id are not written, so a loaded node has to be linked anew.
    EXPECT_EQ(hex(heldBytes(*node)),
              hex(Bytes().u8(0).u32(f32(3.5f)).u32(f32(4.5f)).u8(0).u16(3).u16(4).u32(f32(1.0f))));
    Core::RefPtr<NodeHolder> loadedNode = roundTrip(*node);
    ASSERT_TRUE(loadedNode);
    EXPECT_FALSE(loadedNode->held.isLinked());
}

TEST_F(StructureFormTest, BoxAndPolygonForms)
{
    auto box = Core::makeRef<BoxHolder>();
    box->held.setFromPoseDefault(Pose{1.0f, 2.0f, 0.0f});
    Bytes expected;
    expected.u8(0).u32(4);
    // Corner x and y, then the normal of the side that starts there, pointing out of the box. From
    // (1, 2) the side of 12 runs to (13, 2), so its normal is (0, -1). The signs of the zeros are
    // part of the bytes, hence -0.0f.
    const float corners[4][4] = {{1, 2, -0.0f, -1}, {13, 2, 1, -0.0f}, {13, 14, 0, 1}, {1, 14, -1, 0}};
    for (const auto& c : corners) {
        expected.u8(0).u8(0).u32(f32(c[0])).u32(f32(c[1])).u8(0).u32(f32(c[2])).u32(f32(c[3]));
    }
    expected.u32(0).u32(4).u8(0).u8(1).u8(0).u8(2);
    EXPECT_EQ(hex(heldBytes(*box)), hex(expected));
    // 5 bytes in front, 4 corners of 19 bytes and 12 at the end. A corner has one version byte of
    // its own and one before both of its float pairs: 1 + 9 + 9.
    EXPECT_EQ(expected.size(), 93u);
    Core::RefPtr<BoxHolder> loadedBox = roundTrip(*box);
    ASSERT_TRUE(loadedBox);
    EXPECT_TRUE(loadedBox->held.intersects(box->held));

    auto polygon = Core::makeRef<PolygonHolder>();
    polygon->held.setFromPoints(std::vector<Vector2>{{0, 0}, {2, 0}, {0, 2}}, true);
    const std::vector<std::uint8_t> bytes = heldBytes(*polygon);
    EXPECT_EQ(bytes.size(), 1u + 5 + 3 * 19 + 16 + 4 + 4);
    // The right triangle with legs of 2 has the area 2 * 2 / 2 = 2.
    EXPECT_EQ(hex({bytes.end() - 8, bytes.end()}), hex(Bytes().u32(4).u32(f32(2.0f)))); // winding, area
    Core::RefPtr<PolygonHolder> loadedPolygon = roundTrip(*polygon);
    ASSERT_TRUE(loadedPolygon);
    EXPECT_EQ(loadedPolygon->held.edges().size(), 3u);
    // The long side is the line x + y = 2; the point's sum is 1, so it lies inside.
    EXPECT_TRUE(loadedPolygon->held.containsPoint(Vector2{0.5f, 0.5f}));
}

} // namespace
