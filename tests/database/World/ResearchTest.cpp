// The world's research state and a town's upgrade list.
#include "database/Towns/TownUpgradeList.h"
#include "database/World/Research.h"

#include <gtest/gtest.h>

namespace {

using Database::Research;
using Database::TownUpgradeList;

TEST(Research, CompletingTheCurrentItem)
{
    Research research;
    // Stale state is put in first, so that the checks show initialize() dropping it. Its 3
    // reserves room for three items without creating them.
    research.remainingValues = {1.0f};
    research.currentIndex = 0;
    research.initialize(3, 10, 20, 7);
    EXPECT_TRUE(research.remainingValues.empty());
    EXPECT_GE(research.remainingValues.capacity(), 3u);
    EXPECT_EQ(research.byteA, 7);
    EXPECT_EQ(research.byteB, 7);
    EXPECT_EQ(research.currentIndex, Research::kNone);
    EXPECT_EQ(research.valueA, 10);
    EXPECT_EQ(research.valueB, 20);
    EXPECT_TRUE(research.isIdle());
    EXPECT_EQ(research.getCurrentValue(), 0);

    research.remainingValues = {300.5f, 0.0f, 12.0f};
    research.currentIndex = 0;
    research.secondIndex = 2;
    EXPECT_FALSE(research.isIdle());
    EXPECT_EQ(research.getCurrentValue(), 300);
    EXPECT_FALSE(research.isDone(0));
    EXPECT_TRUE(research.isDone(1));
    // Item 3 lies beyond the three items and counts as done, like one whose remaining value is 0.
    EXPECT_TRUE(research.isDone(3));

    // Completing writes the given value into the current item and clears both indices, so a second
    // call finds no item to write to.
    research.completeCurrent(0x10005); // the low 16 bits
    EXPECT_EQ(research.remainingValues[0], 5.0f);
    EXPECT_EQ(research.currentIndex, Research::kNone);
    EXPECT_EQ(research.secondIndex, Research::kNone);
    EXPECT_EQ(research.changeWord, Research::kItemChanged);
    research.completeCurrent(9); // none current: only the bit and the indices
    EXPECT_EQ(research.remainingValues[0], 5.0f);

    research.currentIndex = 2;
    research.remainingValues[2] = 3e20f; // beyond any integer: the largest
    EXPECT_EQ(research.getCurrentValue(), 2147483647);
}

TEST(Research, LevelAndItsRoot)
{
    Research research;
    // Level 0 on a fresh research raises no change bit, while 9 does and stores its square root 3
    // as well.
    research.setLevel(0);
    EXPECT_EQ(research.changeWord, 0u);
    research.setLevel(9);
    EXPECT_EQ(research.level, 9);
    EXPECT_EQ(research.levelRoot, 3.0f);
    EXPECT_EQ(research.changeWord, Research::kLevelChanged);
}

TEST(TownUpgradeList, EntriesAndTheirChangeBits)
{
    TownUpgradeList list;
    EXPECT_EQ(list.changeWord, 0xFFFF);
    EXPECT_EQ(list.byteB, 2);
    // A new list has its whole change word set, so it is cleared here and again below to show the
    // bits of the next calls alone.
    list.changeWord = 0;
    list.addValue(0);
    EXPECT_EQ(list.changeWord, 0);
    list.addValue(15);
    EXPECT_EQ(list.value, 15u);
    EXPECT_EQ(list.changeWord, TownUpgradeList::kValueChanged);

    list.changeWord = 0;
    EXPECT_EQ(list.add(), 0u);
    EXPECT_EQ(list.add(), 1u);
    // Entry i has bit 4 + i: entry 0 gives 0x10 and entry 1 gives 0x20.
    EXPECT_EQ(list.changeWord, TownUpgradeList::kListChanged | 0x10 | 0x20);
    list.entries[1].price = 99;

    list.changeWord = 0;
    list.remove(0); // the last takes its place
    EXPECT_EQ(list.entries.size(), 1u);
    EXPECT_EQ(list.entries[0].price, 99u);
    // Slot 0 now holds another entry, so its bit is raised; the vanished slot 1 is covered by the
    // list bit alone.
    EXPECT_EQ(list.changeWord, TownUpgradeList::kListChanged | 0x10);
    list.changeWord = 0;
    list.remove(0);
    EXPECT_EQ(list.changeWord, TownUpgradeList::kListChanged); // no entry 0 any more
    list.remove(5);
    EXPECT_TRUE(list.entries.empty());

    for (int i = 0; i < 14; ++i) {
        list.add();
    }
    // Entry 11 has the top bit of the 16-bit word, 1 << 15; entry 12 would need bit 16 and so has
    // none.
    EXPECT_EQ(TownUpgradeList::entryBit(11), 0x8000);
    EXPECT_EQ(TownUpgradeList::entryBit(12), 0);
}

} // namespace
