// Offices with their settings, and the office and mayor balances: efficiency changes, owner
// value, taking an office apart, and the periods of a balance.
#include "database/LiveObjects.h"
#include "database/TownMap/Building.h"
#include "database/TownRecordSamples.h"
#include "database/Towns/MayorBalance.h"
#include "database/Towns/Town.h"
#include "database/Trade/LimitedContainer.h"
#include "database/Trade/StoreKeeper.h"
#include "database/Traders/Office.h"
#include "database/Traders/OfficeBalance.h"
#include "database/Traders/Trader.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>

namespace {

using Database::MayorBalance;
using Database::Office;
using Database::OfficeBalance;
using Database::OfficeSettings;
using Database::ValueTriple;

// The office is a plain local here, and its reference count is 1 from construction on, without any
// counted reference pointing to it.
TEST(OfficeTest, ConstructionGivesEmptySlotsAtFullEfficiency)
{
    const Office office;
    EXPECT_EQ(office.referenceCount(), 1u);
    EXPECT_FALSE(office.owner || office.town || office.storeKeeper || office.storage || office.balance);
    EXPECT_TRUE(office.buildings.empty());
    EXPECT_EQ(office.valueA, 0u);
    const OfficeSettings& settings = office.settings;
    EXPECT_EQ(settings.houses, 0);
    EXPECT_EQ(settings.renters.sum(), 0u);
    for (std::uint32_t slot = 0; slot < OfficeSettings::kSlotCount; ++slot) {
        EXPECT_EQ(settings.slotGood[slot], Database::kNoGood);
        EXPECT_EQ(settings.efficiency[slot], OfficeSettings::kFullEfficiency);
        EXPECT_EQ(settings.workerMax[slot], 0);
    }
}

// Checks two guards of setEfficiency: a slot outside the array is ignored, and writing the value
// already stored marks nothing.
TEST(OfficeTest, EfficiencyMarksOnlyARealChangeOfASlot)
{
    struct Case {
        std::uint32_t slot;
        std::uint8_t percent;
        std::uint16_t mask; // the change mask afterwards
    };
    // The mask has one bit per slot, 1 << slot: slot 2 gives 0x4 and slot 4 gives 0x10. A
    // percentage of 255 is stored as it is, with no cap at 100.
    const Case cases[] = {
        {5, 50, 0},       // no such slot
        {0xFFFFFFFF, 50, 0},
        {2, 100, 0},      // the value it has
        {2, 50, 0x4},
        {0, 0, 0x1},
        {4, 255, 0x10},
    };
    for (const Case& c : cases) {
        // The casts make the percentage print as a number; a byte would be printed as a character.
        SCOPED_TRACE(testing::Message() << "slot " << c.slot << " to " << int(c.percent));
        OfficeSettings settings;
        settings.setEfficiency(c.slot, c.percent);
        EXPECT_EQ(settings.changeMask, c.mask);
        // Looks at all slots, not just the one written. For a slot number outside the array none
        // equals it, so all must still be at full efficiency.
        for (std::uint32_t slot = 0; slot < OfficeSettings::kSlotCount; ++slot) {
            EXPECT_EQ(settings.efficiency[slot], slot == c.slot ? c.percent : OfficeSettings::kFullEfficiency);
        }
    }
}

// The sum is taken modulo 2^32: 0xFFFFFFFF + 2 is 0x100000001, of which 1 remains. A caller cannot
// tell such a wrapped sum from a small one.
TEST(OfficeTest, RenterGroupsAddUpIn32Bits)
{
    EXPECT_EQ((ValueTriple{{10, 20, 30}}).sum(), 60u);
    EXPECT_EQ((ValueTriple{{0xFFFFFFFF, 2, 0}}).sum(), 1u);
}

// Without an owner the value is 0. With one it is read from the owner at each call.
TEST(OfficeTest, OwnerValueIsTheOwnersKind)
{
    auto office = Core::makeRef<Office>();
    EXPECT_EQ(office->getOwnerValue(), 0u);
    Core::RefPtr<Database::Trader> owner = TownRecordSamples::trader(1, 5);
    Core::RefPtr<Database::Town> town = TownRecordSamples::town(2, 3);
    Core::RefPtr<OfficeBalance> balance = OfficeBalance::create();
    auto storage = Core::makeRef<Database::LimitedContainer>();
    office->initialize(owner.get(), town.get(), storage.get(), balance.get());
    EXPECT_EQ(office->owner.get(), owner.get());
    EXPECT_EQ(office->town.get(), town.get());
    EXPECT_EQ(office->storage.get(), storage.get());
    EXPECT_EQ(office->balance.get(), balance.get());
    EXPECT_EQ(office->getOwnerValue(), 5u);
    // The kind is changed behind the office's back, and the next call must return it, which a
    // value stored by initialize would not.
    owner->kind = 1;
    EXPECT_EQ(office->getOwnerValue(), 1u);
}

// An office and its store keeper, balance and buildings refer to each other, so releaseAll has to
// cut both directions of each link.
TEST(OfficeTest, ReleaseAllTakesTheOfficeCyclesApartWithNothingLeft)
{
    RecordTest::LiveObjects live;
    {
        Core::RefPtr<Office> office = TownRecordSamples::office();
        // These references keep the parts alive past releaseAll, so their links back to the office
        // can still be examined. The building is copied out of the list because the list is
        // emptied.
        Core::RefPtr<Database::StoreKeeper> keeper = office->storeKeeper;
        Core::RefPtr<OfficeBalance> balance = office->balance;
        const Core::RefPtr<Database::Building> house = office->buildings.front();
        ASSERT_EQ(keeper->office(), office.get());
        ASSERT_EQ(balance->office(), office.get());
        ASSERT_EQ(house->office.get(), office.get());

        office->releaseAll();
        EXPECT_TRUE(office->buildings.empty());
        EXPECT_FALSE(office->owner || office->town || office->storage || office->storeKeeper || office->balance);
        EXPECT_EQ(keeper->office(), nullptr);
        EXPECT_EQ(balance->office(), nullptr);
        EXPECT_FALSE(house->office || house->town || house->construction);
        // A count of 1 for each object means that only this test's own references remain, so
        // leaving the block frees them all.
        EXPECT_EQ(office->referenceCount(), 1u);
        EXPECT_EQ(keeper->referenceCount(), 1u);
        EXPECT_EQ(balance->referenceCount(), 1u);
        EXPECT_EQ(house->referenceCount(), 1u);
        EXPECT_EQ(office->settings.renters.sum(), 60u) << "the settings stay";
    }
    EXPECT_EQ(live.count(), 0);
}

// Shows which values initialize resets and that byteA is not among them.
TEST(OfficeBalanceTest, CreateAndInitialize)
{
    Core::RefPtr<OfficeBalance> balance = OfficeBalance::create();
    EXPECT_EQ(balance->referenceCount(), 1u);
    EXPECT_EQ(balance->office(), nullptr);
    EXPECT_EQ(balance->valueC(), 0u);

    // Fills the balance first. On a fresh one the zeros below would hold even if initialize reset
    // nothing.
    TownRecordSamples::fillBalance(*balance);
    auto office = Core::makeRef<Office>();
    balance->initialize(office.get(), 7000);
    EXPECT_EQ(balance->office(), office.get());
    EXPECT_EQ(balance->startValue(), 7000u);
    for (std::uint32_t k = 0; k < OfficeBalance::kCategoryCount; ++k) {
        EXPECT_EQ(balance->category(k), OfficeBalance::Category{}) << "category " << k;
    }
    EXPECT_EQ(balance->valueA(), 0u);
    EXPECT_EQ(balance->bytePair(), (std::array<std::uint8_t, 2>{0, 0}));
    EXPECT_EQ(balance->period(), 0);
    EXPECT_EQ(balance->valueB(), 0u);
    EXPECT_EQ(balance->valueC(), 0u);
    EXPECT_EQ(balance->byteA(), 0x1A) << "not one of the values initialize sets";
    balance->setOffice(nullptr);
}

// One booking of a test category: the period it falls in, 0 to 29, and its amount, which may be
// negative.
struct Booked {
    std::uint32_t period;
    std::int32_t value;
};

// A category as the rules leave it at the current period: the values, their sum and the sum of
// the last ten periods up to the current one.
void book(OfficeBalance& balance, std::uint32_t k, std::initializer_list<Booked> values)
{
    // Works on a copy that is stored at the end, so the values and both sums enter the balance
    // together.
    OfficeBalance::Category category = balance.category(k);
    for (const Booked& booked : values) {
        category[booked.period] = booked.value;
        category[OfficeBalance::kTotalSum] += booked.value;
        // The age of a booking, counted backwards round the ring of 30 periods. At period 29 a
        // booking in 20 has age 39 % 30 = 9 and counts as recent, while one in 0 has age 29 and
        // does not. Adding the period count first keeps the unsigned difference from going below
        // 0.
        if ((balance.period() + OfficeBalance::kPeriodCount - booked.period) % OfficeBalance::kPeriodCount <
            OfficeBalance::kRecentPeriods) {
            category[OfficeBalance::kRecentSum] += booked.value;
        }
    }
    balance.setCategory(k, category);
    // Clears the bits of the preparation, so that those a test sees later come from advancePeriod.
    balance.clearChangeBits();
}

// Entering a period empties its old value. That value leaves the total, and the period that is now
// ten steps back leaves the recent sum.
TEST(OfficeBalanceTest, AdvancingFrom29StartsAgainAtPeriod0)
{
    OfficeBalance balance;
    balance.setPeriod(29);
    // The total is 1107 and the recent sum 1007, since period 0 is too old. Advancing takes the
    // 100 of period 0 from the total, giving 1007, and the 7 of period 20 from the recent sum,
    // giving 1000.
    book(balance, 0, {{0, 100}, {20, 7}, {29, 1000}});
    book(balance, 3, {{20, -5}});
    // Period 25 stays within the last ten and period 0 is empty, so neither sum of this category
    // moves and its bit must stay clear.
    book(balance, 6, {{25, 40}});
    ASSERT_EQ(balance.category(0)[OfficeBalance::kRecentSum], 1007);

    balance.advancePeriod();
    EXPECT_EQ(balance.period(), 0);
    const OfficeBalance::Category& first = balance.category(0);
    EXPECT_EQ(first[0], 0);
    EXPECT_EQ(first[20], 7) << "only its share of the 10-period sum goes";
    EXPECT_EQ(first[OfficeBalance::kTotalSum], 1007);
    EXPECT_EQ(first[OfficeBalance::kRecentSum], 1000);
    EXPECT_EQ(balance.category(3)[OfficeBalance::kRecentSum], 0);
    EXPECT_EQ(balance.category(3)[OfficeBalance::kTotalSum], -5);
    EXPECT_EQ(balance.category(6)[OfficeBalance::kRecentSum], 40);
    // Category 3 is marked although its total stays at -5: a change of the recent sum alone is
    // enough.
    EXPECT_EQ(balance.changeBits(), OfficeBalance::categoryBit(0) | OfficeBalance::categoryBit(3));
}

// The two sums lose different periods in the same step: the total loses the old value of period
// 10, which is 3, and the recent sum loses the 50 of period 0.
TEST(OfficeBalanceTest, AdvancingFrom9To10TakesPeriod0OutOfThe10PeriodSumOnly)
{
    OfficeBalance balance;
    balance.setPeriod(9);
    book(balance, 1, {{0, 50}, {9, 8}, {10, 3}});
    // A reference into the balance, so the checks below see each advance without fetching the
    // category again.
    const OfficeBalance::Category& category = balance.category(1);
    ASSERT_EQ(category[OfficeBalance::kTotalSum], 61);
    ASSERT_EQ(category[OfficeBalance::kRecentSum], 58);

    balance.advancePeriod();
    EXPECT_EQ(balance.period(), 10);
    EXPECT_EQ(category[0], 50);
    EXPECT_EQ(category[10], 0);
    EXPECT_EQ(category[OfficeBalance::kTotalSum], 58) << "period 0 stays until it comes round again";
    EXPECT_EQ(category[OfficeBalance::kRecentSum], 8);
    EXPECT_EQ(balance.changeBits(), OfficeBalance::categoryBit(1));

    // Twenty steps, from 10 over 29 to 0. On the way the 8 of period 9 leaves the recent sum, and
    // the last step empties period 0 and takes its 50 from the total, 58 to 8.
    while (balance.period() != 0) {
        balance.advancePeriod();
    }
    EXPECT_EQ(category[0], 0);
    EXPECT_EQ(category[OfficeBalance::kTotalSum], 8);
    EXPECT_EQ(category[OfficeBalance::kRecentSum], 0);
}

TEST(OfficeBalanceTest, PeriodsOutsideTheRangeStartAgainAt0AndEmptyPeriodsMarkNothing)
{
    struct Case {
        std::uint8_t stored;
        std::uint8_t next;
    };
    // From 29 upwards each stored byte leads to 0, so a period outside the ring cannot be used as
    // an index. The values around 127 and 255 would expose signed or wrapping byte arithmetic: 254
    // + 1 would still be 255.
    const Case cases[] = {{0, 1}, {28, 29}, {29, 0}, {30, 0}, {127, 0}, {128, 0}, {254, 0}, {255, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.stored));
        OfficeBalance balance;
        balance.setPeriod(c.stored);
        balance.advancePeriod();
        EXPECT_EQ(balance.period(), c.next);
        // No bits are cleared beforehand, so this covers setPeriod as well: the period itself
        // carries no change bit.
        EXPECT_EQ(balance.changeBits(), 0u);
    }
}

// Taking -2 out of a total of 0x7FFFFFFF adds 2 and gives 0x80000001. Signed overflow is undefined
// in C++, so the sums have to be formed in a way that wraps.
TEST(OfficeBalanceTest, SumsWrapInsteadOfOverflowing)
{
    OfficeBalance balance;
    OfficeBalance::Category values = balance.category(2);
    // The new balance stands at period 0, so period 1 is the one emptied by the next advance.
    values[1] = -2;
    values[OfficeBalance::kTotalSum] = 0x7FFFFFFF;
    balance.setCategory(2, values);
    const OfficeBalance::Category& category = balance.category(2);
    balance.advancePeriod();
    EXPECT_EQ(category[OfficeBalance::kTotalSum], static_cast<std::int32_t>(0x80000001));
}

TEST(MayorBalanceTest, ConstructionAndInitialize)
{
    auto balance = Core::makeRef<MayorBalance>();
    EXPECT_EQ(balance->town(), nullptr);
    EXPECT_EQ(balance->total(), 0);
    for (std::uint32_t k = 0; k < MayorBalance::kCategoryCount; ++k) {
        EXPECT_EQ(balance->category(k), MayorBalance::Category{});
    }
    // Moves the period off 0, so that the 0 below comes from initialize.
    balance->setPeriod(7);
    Core::RefPtr<Database::Town> town = TownRecordSamples::town(1, 0);
    balance->initialize(town.get(), 25);
    EXPECT_EQ(balance->town(), town.get());
    EXPECT_EQ(balance->rate(), 25);
    EXPECT_EQ(balance->period(), 0);
    // The balance holds a counted reference to its town. After this call the local reference must
    // be the only one left.
    balance->setTown(nullptr);
    EXPECT_EQ(town->referenceCount(), 1u);
}

} // namespace
