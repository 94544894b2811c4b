// Sets of town sites and the world's per-town marker index. The number of town sites is one
// value for the whole process; every test of this binary that needs it uses 40.
#include "database/TownMap/RowTable.h"
#include "database/TownMap/TownMarkerIndex.h"
#include "database/TownMap/TownSiteSet.h"
#include "database/Towns/Town.h"
#include "database/World/World.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using Database::RowTable;
using Database::TownMarkerIndex;
using Database::TownSiteSet;

// Forty sites fill word 0 and only bits 0 to 7 of word 1, so the tests can tell three cases apart:
// a site below the count, one past the count but in a word in use (45), and one in a word beyond
// those in use (100, 200).
constexpr std::uint32_t kSites = 40;

class TownSiteSetTest : public ::testing::Test {
protected:
    // Runs before each test, so a test also works when run alone or in another order; calls after
    // the first in the process change nothing.
    void SetUp() override { TownSiteSet::setSiteCount(kSites); }
};

TEST_F(TownSiteSetTest, TheFirstSiteCountStays)
{
    // A count of 100 would need four words, so the two words below confirm that the first count
    // still holds.
    TownSiteSet::setSiteCount(100);
    EXPECT_EQ(TownSiteSet::siteCount(), kSites);
    EXPECT_EQ(TownSiteSet::wordsInUse(), 2u);
}

TEST_F(TownSiteSetTest, SitesAtOrAboveTheCountAreIgnored)
{
    TownSiteSet set;
    // Site 45 would be bit 13 of word 1, a word in use, so it takes a check against the count
    // itself to refuse it.
    EXPECT_FALSE(set.set(45));
    EXPECT_FALSE(set.contains(45));
    EXPECT_EQ(set.words(), (std::array<std::uint32_t, 8>{}));
    EXPECT_EQ(set.changedWords(), 0);
    EXPECT_FALSE(set.clear(45));

    // The unchecked forms reach every one of the eight words.
    EXPECT_TRUE(set.setUnchecked(200));
    EXPECT_FALSE(set.setUnchecked(200));
    EXPECT_TRUE(set.containsUnchecked(200));
    // 200 = 6 * 32 + 8: bit 8 of word 6, and bit 6 in the mask of changed words.
    EXPECT_EQ(set.word(6), 1u << 8);
    EXPECT_EQ(set.changedWords(), 1 << 6);
    EXPECT_FALSE(set.isEmpty()); // element default: the flag stays as it was
}

TEST_F(TownSiteSetTest, SetClearAndTheEmptyFlag)
{
    TownSiteSet set;
    EXPECT_TRUE(set.set(33));
    EXPECT_FALSE(set.set(33));
    EXPECT_TRUE(set.contains(33));
    // 33 = 32 + 1: bit 1 of word 1, hence the value 2.
    EXPECT_EQ(set.word(1), 2u);
    EXPECT_EQ(set.changedWords(), 0b10);
    EXPECT_FALSE(set.isEmpty());
    // Reset here so that the mask checked after the clear comes from the clear alone.
    set.clearChangedWords();

    EXPECT_TRUE(set.clear(33));
    EXPECT_FALSE(set.clear(33));
    EXPECT_TRUE(set.isEmpty()); // the last set bit went
    EXPECT_EQ(set.changedWords(), 0b10);

    // Word 3 lies past the two words in use, yet writing it through setWord still moves the empty
    // flag both ways.
    set.setWord(3, 0x10);
    EXPECT_FALSE(set.isEmpty());
    set.setWord(3, 0);
    EXPECT_TRUE(set.isEmpty());
    set.setWord(8, 1); // no such word
    EXPECT_TRUE(set.isEmpty());
}

TEST_F(TownSiteSetTest, ClearingAndMergingWholeSets)
{
    TownSiteSet a;
    a.set(1);
    a.setUnchecked(100); // word 3, not in use
    a.clearAll();
    EXPECT_EQ(a.word(0), 0u);
    EXPECT_EQ(a.word(3), 1u << 4) << "only the words in use";
    // The flag reads empty although word 3 still holds site 100, so after clearAll it says nothing
    // about words past those in use.
    EXPECT_TRUE(a.isEmpty());
    a.clearAllWords();
    EXPECT_EQ(a.word(3), 0u);

    TownSiteSet b;
    b.set(39);
    b.setUnchecked(100);
    a.clearChangedWords();
    // merge takes only the words in use: site 39 (bit 7 of word 1) arrives, site 100 in word 3
    // does not. mergeWords below brings that one over too.
    a.merge(b);
    EXPECT_TRUE(a.contains(39));
    EXPECT_EQ(a.word(3), 0u);
    EXPECT_EQ(a.changedWords(), 0b10);
    EXPECT_FALSE(a.isEmpty());
    a.mergeWords(b);
    EXPECT_EQ(a.word(3), 1u << 4);

    TownSiteSet empty;
    TownSiteSet target;
    target.merge(empty);
    EXPECT_TRUE(target.isEmpty());
}

TEST_F(TownSiteSetTest, AddWorldTownsTakesTheirSitesBelowTheCount)
{
    auto world = Core::makeRef<Database::World>();
    // 3 and 39 are below the count. 45 would show up as bit 13 of word 1, and 255 belongs to word
    // 7.
    for (const std::uint8_t index : {3, 39, 45, 255}) {
        auto town = Core::makeRef<Database::Town>();
        town->index = index;
        world->towns().push_back(town);
    }
    // The list of towns may hold null entries, which must be passed over.
    world->towns().push_back(nullptr);
    TownSiteSet set;
    set.addWorldTowns(*world);
    EXPECT_EQ(set.word(0), 1u << 3);
    EXPECT_EQ(set.word(1), 1u << 7);
    EXPECT_EQ(set.word(2), 0u);
}

TEST_F(TownSiteSetTest, MarkerIndexInitialisesEverySite)
{
    TownMarkerIndex index;
    EXPECT_EQ(index.worldValues().size(), 20u);
    EXPECT_TRUE(index.changedTowns().isEmpty());
    EXPECT_TRUE(index.secondSet().isEmpty());

    RowTable rules;
    // One row more than there are sites: initialize keeps a row per site, so row 40 is dropped.
    rules.rows.resize(41);
    rules.rows[2].keys = {7, 8, 9, 10, 11};
    // A change recorded beforehand, to show that initialize empties the set of changed towns.
    index.changedTowns().set(4);
    index.initialize(rules, {1, 2, 3, 4, 5});
    EXPECT_EQ(index.markers(), std::vector<std::uint16_t>(kSites, 0));
    EXPECT_EQ(index.townBytes(), std::vector<std::uint8_t>(kSites, 20));
    EXPECT_EQ(index.townKeys().rows.size(), kSites);
    EXPECT_TRUE(index.townKeys().findInRow(2, 9));
    EXPECT_FALSE(index.townKeys().findInRow(2, 12));
    EXPECT_FALSE(index.townKeys().findInRow(kSites, 0)) << "beyond the table";
    EXPECT_EQ(index.fiveValues(), (TownMarkerIndex::FiveValues{1, 2, 3, 4, 5}));
    EXPECT_TRUE(index.changedTowns().isEmpty());
    EXPECT_FALSE(index.changedTowns().contains(4));

    // 42 exceeds the 41 rows of the rules, so growing must also cope with a town for which the
    // rules have no row.
    index.grow(rules, 42);
    EXPECT_EQ(index.markers().size(), 42u);
    EXPECT_EQ(index.townBytes().back(), 20);
    EXPECT_EQ(index.townKeys().rows.size(), 42u);
}

TEST_F(TownSiteSetTest, MarkerChangesAreRecorded)
{
    TownMarkerIndex index;
    index.initialize(RowTable{}, {});
    index.setBit(5, 0x8, true);
    EXPECT_EQ(index.marker(5), 0x8);
    EXPECT_TRUE(index.changedTowns().contains(5));
    EXPECT_EQ(index.changeWord(), TownMarkerIndex::kMarkersChanged);

    // Both records are reset, so what follows shows only the effect of the repeated call.
    index.clearChangeWord();
    index.changedTowns().clearAll();
    index.setBit(5, 0x8, true); // no change
    EXPECT_EQ(index.changeWord(), 0u);
    EXPECT_FALSE(index.changedTowns().contains(5));
    // Unlike setBit, setMarker records a change even when the value is the same.
    index.setMarker(5, 0x8); // recorded all the same
    EXPECT_EQ(index.changeWord(), TownMarkerIndex::kMarkersChanged);
    EXPECT_TRUE(index.changedTowns().contains(5));
    index.setBit(5, 0x8, false);
    EXPECT_EQ(index.marker(5), 0);

    // Markers run from 0 to 39, so 40 is the first index outside; none of the three setters may
    // grow the list.
    index.setBit(kSites, 1, true); // past the markers: nothing
    index.setMarker(kSites, 1);
    index.setSizeClass(kSites, 5000);
    EXPECT_EQ(index.markers().size(), kSites);
}

TEST_F(TownSiteSetTest, SizeClassOfAPopulation)
{
    struct Case {
        std::uint32_t population;
        std::uint16_t sizeClass;
    };
    // A limit belongs to the class below it: 1000 is still class 0, 1001 is the next. Each higher
    // class keeps the bits of the lower ones and adds one, filling bits 11 to 14.
    for (const Case c : {Case{0, 0}, Case{1000, 0}, Case{1001, 0x0800}, Case{3000, 0x0800}, Case{3001, 0x1800},
                         Case{6001, 0x3800}, Case{10000, 0x3800}, Case{10001, 0x7800}}) {
        EXPECT_EQ(TownMarkerIndex::sizeClassOf(c.population), c.sizeClass) << c.population;
    }

    TownMarkerIndex index;
    index.initialize(RowTable{}, {});
    // Bits 15 and 0 lie outside the size class bits, so 0x8001 | 0x7800 gives 0xF801.
    index.setMarker(7, 0x8001);
    index.clearChangeWord();
    index.setSizeClass(7, 10001);
    EXPECT_EQ(index.marker(7), 0xF801); // the other bits stay
    EXPECT_EQ(index.changeWord(), TownMarkerIndex::kMarkersChanged);
    index.clearChangeWord();
    index.setSizeClass(7, 20000); // same class
    EXPECT_EQ(index.changeWord(), 0u);
    // Falling to the lowest class must clear all four class bits, which leaves the 0x8001 from the
    // start.
    index.setSizeClass(7, 10);
    EXPECT_EQ(index.marker(7), 0x8001);
}

} // namespace
