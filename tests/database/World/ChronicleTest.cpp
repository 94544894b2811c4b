// The world's chronicle and its name-usage counters.
#include "database/World/World.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace {

using Database::ChronicleEntry;
using Database::NameBytes;
using Database::NameUsage;
using Database::World;

// All 300 entries are of kind 1, whose lifetime is 5000, and at time 1400 their ages run from 400
// down to 101, so age alone removes none. What shortens the list is the cap of 250: the 50 entries
// added first go, which leaves value 50 in front and 299 at the back.
TEST(Chronicle, PruningKeepsYoungEntriesAndAtMostTheNewest250)
{
    auto world = Core::makeRef<World>();
    for (std::uint32_t i = 0; i < 300; ++i) {
        world->addChronicleEntry(ChronicleEntry{1000 + i, i, 0, 0, 1});
    }
    const std::vector<std::uint32_t> lifetimes = {0, 5000};
    world->pruneChronicle(lifetimes, 1400);
    const auto& entries = world->chronicle().entries;
    ASSERT_EQ(entries.size(), 250u);
    EXPECT_EQ(entries.front().value, 50u);
    EXPECT_EQ(entries.back().value, 299u);
}

TEST(Chronicle, EntriesOlderThanTheLifetimeOfTheirKindGo)
{
    auto world = Core::makeRef<World>();
    // An entry's last field, its kind, picks the lifetime by index: kind 0 gets 100 and kind 1
    // gets 1000. Kind 7 has no element here.
    const std::vector<std::uint32_t> lifetimes = {100, 1000};
    world->addChronicleEntry({0, 1, 0, 0, 0});   // age 500, lifetime 100: goes
    world->addChronicleEntry({0, 2, 0, 0, 1});   // age 500, lifetime 1000: stays
    world->addChronicleEntry({450, 3, 0, 0, 0}); // age 50: stays
    world->addChronicleEntry({400, 4, 0, 0, 0}); // age 100, not below: goes
    world->addChronicleEntry({499, 5, 0, 0, 7}); // a kind without a lifetime: goes
    world->addChronicleEntry({600, 6, 0, 0, 1}); // from the future: the age wraps, goes
    world->pruneChronicle(lifetimes, 500);
    std::vector<std::uint32_t> kept;
    for (const ChronicleEntry& entry : world->chronicle().entries) {
        kept.push_back(entry.value);
    }
    EXPECT_EQ(kept, (std::vector<std::uint32_t>{2, 3}));
}

TEST(NameUsage, NamesAreCountedWithinTheirRegion)
{
    auto world = Core::makeRef<World>();
    std::array<NameUsage::Counts, NameUsage::kRegionCount> counts = {};
    counts[2] = {3, 4, 5};
    world->resetNameUsage(counts, 6);
    // A reference, so the checks below see what each later useName() call counts.
    const NameUsage& usage = world->nameUsage();
    EXPECT_EQ(usage.regions[2].firstNames.size(), 3u);
    EXPECT_EQ(usage.regions[2].familyNames.size(), 4u);
    EXPECT_EQ(usage.regions[2].convoyNames.size(), 5u);
    EXPECT_TRUE(usage.regions[0].firstNames.empty());
    EXPECT_EQ(usage.extra.size(), 6u);

    EXPECT_EQ(world->useName(2, 1, 3), (NameBytes{2, 1, 3}));
    EXPECT_EQ(usage.regions[2].firstNames[1], 1);
    EXPECT_EQ(usage.regions[2].familyNames[3], 1);

    // A name beyond the region's names gives 0 and counts nothing.
    EXPECT_EQ(world->useName(2, 3, 4), (NameBytes{2, 0, 0}));
    EXPECT_EQ(usage.regions[2].firstNames, (std::vector<std::uint8_t>{0, 1, 0}));
    EXPECT_EQ(usage.regions[2].familyNames, (std::vector<std::uint8_t>{0, 0, 0, 1}));
    // Region 8 is turned down as a whole, so even the region byte comes back as 0, unlike the call
    // above, which kept its region 2.
    EXPECT_EQ(world->useName(8, 1, 1), (NameBytes{0, 0, 0}));

    // The counters are bytes that stop at their top: 300 uses leave 255, where a wrapping byte
    // would show 300 - 256 = 44.
    for (int i = 0; i < 300; ++i) {
        world->useName(2, 0, 0);
    }
    EXPECT_EQ(usage.regions[2].firstNames[0], 255);
}

} // namespace
