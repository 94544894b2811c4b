// A town's status block: weather codes with their factors, the pressure counters and flags.
#include "database/Towns/TownStatus.h"

#include <gtest/gtest.h>

namespace {

using Database::TownStatus;

TEST(TownStatus, ConstructionDefaults)
{
    // 1024 is also the factor that setStatus gives to types without an effect, and 120 is the
    // third value of the triple that setTriple later treats as unchanged.
    const TownStatus status;
    EXPECT_EQ(status.factor, 1024);
    EXPECT_EQ(status.factorCopy, 1024);
    EXPECT_EQ(status.tripleByte, 120);
    EXPECT_EQ(status.twentyBytes[19], 12);
    EXPECT_EQ(status.changeWord, 0u);
}

TEST(TownStatus, StatusTypeSetsSlotKindAndFactor)
{
    // kind is the bit that the type adds to flagWord, 0 for none. slot is the member that receives
    // the value as well, or null where the test expects no such member.
    struct Case {
        std::uint8_t type;
        bool active;
        std::uint32_t kind;
        std::uint16_t factor;
        std::uint32_t TownStatus::*slot;
    };
    // The lowered factor 717 is about 0.7 of 1024. Types 0, 7 and 10 lower it only while active,
    // type 6 does so even when inactive, and 3 and 9 leave it at 1024.
    const Case cases[] = {
        {0, true, 0x100, 717, &TownStatus::slotType0},   {0, false, 0, 1024, &TownStatus::slotType0},
        {6, false, 0, 717, &TownStatus::slotType6},      {7, true, 0x400, 717, nullptr},
        {9, false, 0, 1024, nullptr},                    {10, true, 0x200, 717, &TownStatus::slotType10},
        {10, false, 0, 1024, &TownStatus::slotType10},   {3, true, 0, 1024, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int{c.type} << (c.active ? " active" : ""));
        TownStatus status;
        // Bit 0x1 belongs to none of the kinds and must survive the call. The starting type 2
        // occurs in no row, so each row is a change of type.
        status.flagWord = 0x1;
        status.statusType = 2;
        status.setStatus(55, c.type, c.active);
        EXPECT_EQ(status.previousType, 2);
        EXPECT_EQ(status.statusType, c.type);
        EXPECT_EQ(status.value, 55u);
        EXPECT_EQ(status.flagWord, 0x1 | c.kind);
        EXPECT_EQ(status.factor, c.factor);
        EXPECT_EQ(status.factorCopy, c.factor);
        if (c.slot != nullptr) {
            EXPECT_EQ(status.*c.slot, 55u);
        }
        // flagWord starts without a kind bit, so kFlagsChanged is due exactly in the rows that add
        // one.
        EXPECT_EQ(status.changeWord, TownStatus::kTypeChanged | (c.kind != 0 ? TownStatus::kFlagsChanged : 0));
    }

    // The clients are told whatever the call changed: a new value of the same type, or the
    // previous type catching up with a repeated type; a call that changes nothing is not told.
    TownStatus status;
    status.setStatus(1, 0, false);
    EXPECT_EQ(status.changeWord, TownStatus::kTypeChanged) << "a new value";
    status.changeWord = 0;
    status.setStatus(1, 0, false);
    EXPECT_EQ(status.changeWord, 0u) << "nothing changed";
    // After this call the type is 9 but the previous type is still 0. Repeating the call changes
    // only previousType, and that alone must mark the change.
    status.setStatus(1, 9, false);
    status.changeWord = 0;
    status.setStatus(1, 9, false);
    EXPECT_EQ(status.previousType, 9);
    EXPECT_EQ(status.changeWord, TownStatus::kTypeChanged) << "the previous type moved from 0 to 9";
}

TEST(TownStatus, AdvisorValueByTopic)
{
    TownStatus status;
    // An active type 7 lowers the factor to 717, but only some topics answer with it: 2 and 18 do,
    // 4 and 5 keep 1024. Under type 0 it is topic 17 that shows the lowered factor.
    status.setStatus(0, 7, true);
    EXPECT_EQ(status.getAdvisorValue(2), 717);
    EXPECT_EQ(status.getAdvisorValue(18), 717);
    EXPECT_EQ(status.getAdvisorValue(4), 1024);
    EXPECT_EQ(status.getAdvisorValue(5), 1024);
    status.setStatus(0, 0, true);
    EXPECT_EQ(status.getAdvisorValue(17), 717);
    EXPECT_EQ(status.getAdvisorValue(3), 1024);
}

TEST(TownStatus, PressureSetsEachFlagOnceAndClearsItAtZero)
{
    TownStatus status;
    // One below the level of 20, so that adding 1 to both counters raises the pressure flag on
    // this call.
    status.counterA = 19;
    status.counterB = 19;
    EXPECT_TRUE(status.addPressure(1, 100));
    EXPECT_EQ(status.counterA, 20);
    EXPECT_EQ(status.flagWord & TownStatus::kPressureFlag, TownStatus::kPressureFlag);
    EXPECT_EQ(status.changeWord, TownStatus::kFlagsChanged);
    status.changeWord = 0;
    // A would reach 20 + 10 = 30 but stops at 25, while B goes on to 30. The pressure flag is
    // already set, so the call returns false and marks nothing although both counters moved.
    EXPECT_FALSE(status.addPressure(10, 200)); // A at 25 at most, B 30
    EXPECT_EQ(status.counterA, 25);
    EXPECT_EQ(status.counterB, 30);
    EXPECT_EQ(status.changeWord, 0u);

    EXPECT_TRUE(status.addPressure(20, 300)); // B past 40
    // 30 + 20 = 50 is held at 40, and this is the call that sets the second flag.
    EXPECT_EQ(status.counterB, 40);
    EXPECT_EQ(status.flagWord & TownStatus::kCounterBFlag, TownStatus::kCounterBFlag);

    // The counters stop at 0 instead of going negative. Reaching 0 drops both flags and records
    // the time; a further decrease at 0 returns false and keeps the recorded 400.
    EXPECT_TRUE(status.addPressure(-100, 400));
    EXPECT_EQ(status.counterA, 0);
    EXPECT_EQ(status.counterB, 0);
    EXPECT_EQ(status.flagWord, 0u);
    EXPECT_EQ(status.clearTime, 400u);
    EXPECT_FALSE(status.addPressure(-1, 500));
    EXPECT_EQ(status.clearTime, 400u);
}

TEST(TownStatus, FlagAndTripleMarkOnlyChanges)
{
    TownStatus status;
    EXPECT_TRUE(status.setFlag(true, 77));
    EXPECT_EQ(status.flagTime, 77u);
    // Setting a flag that is already set returns false and keeps the time of the first call, 77.
    EXPECT_FALSE(status.setFlag(true, 88));
    EXPECT_EQ(status.flagTime, 77u);
    EXPECT_TRUE(status.setFlag(false, 99));
    EXPECT_EQ(status.flagWord, 0u);

    // These are the values a new status already has, so nothing is marked. changeWord is masked
    // because the setFlag calls above share the word.
    EXPECT_FALSE(status.setTriple(0, 0, 120));
    EXPECT_EQ(status.changeWord & TownStatus::kTripleChanged, 0u);
    EXPECT_TRUE(status.setTriple(5, 6, 7));
    EXPECT_EQ(status.changeWord & TownStatus::kTripleChanged, TownStatus::kTripleChanged);
}

} // namespace
