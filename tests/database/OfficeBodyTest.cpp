// The bodies of offices and of office and mayor balances byte for byte, the older office
// layouts, and fixed arrays stored longer than they are.
#include "Holder.h"
#include "RecordThenMark.h"
#include "TownRecordSamples.h"
#include "database/Towns/MayorBalance.h"
#include "database/Traders/Office.h"
#include "database/Traders/OfficeBalance.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

using Database::MayorBalance;
using Database::Office;
using Database::OfficeBalance;
using RecordTest::Holder;
using RecordTest::RecordThenMark;
using Serialization::LoadError;
using TestSupport::Bytes;
using TestSupport::hex;

// Stands where a reference id would be when a record points to nothing; nullReference writes a
// zero byte before it, five bytes in all.
constexpr std::uint32_t kNull = 0xFFFFFFFF;

using OfficeHolder = Holder<RecordThenMark<Office>, "OfficeThenMark">;
using OfficeBalanceHolder = Holder<RecordThenMark<OfficeBalance>, "OfficeBalanceThenMark">;
using MayorBalanceHolder = Holder<RecordThenMark<MayorBalance>, "MayorBalanceThenMark">;

Bytes& nullReference(Bytes& b) { return b.u8(0).u32(kNull); }

// A fixed array of `count` values of a width, the first ones given, the rest 0.
template <class T>
Bytes& fixedArray(Bytes& b, std::uint32_t count, std::initializer_list<T> values)
{
    // The count goes in front even though the member has a fixed length, so a test can claim a
    // longer array than the member holds.
    b.u32(count);
    auto value = values.begin();
    // The iterator stops at the end instead of running past it, because the loop may go on for
    // longer than the given values: count 4 with {10, 20, 30} writes 4, 10, 20, 30, 0.
    for (std::uint32_t i = 0; i < count; ++i, value != values.end() ? ++value : value) {
        const T v = value != values.end() ? *value : T{};
        // The width of T picks the stored width, which is why callers name the type: a plain {1,
        // 2} would be deduced as int and take four bytes a value.
        if constexpr (sizeof(T) == 1) {
            b.u8(static_cast<std::uint8_t>(v));
        } else if constexpr (sizeof(T) == 2) {
            b.u16(static_cast<std::uint16_t>(v));
        } else {
            b.u32(static_cast<std::uint32_t>(v));
        }
    }
    return b;
}

// Defaults describe the current layout of an office saved on its own. The cases below fill it by
// position, so a change in the order of the fields changes what they store.
struct OfficeLayout {
    std::uint8_t version = Office::kTypeVersion;
    // An object saved alone is the archive's first and gets 0x31000001; one inside a holder comes
    // second and needs 0x31000002.
    std::uint32_t reference = 0x31000001;
    std::uint32_t renterCount = 3;
    // Shared by the five arrays with one value per production slot, so raising it lengthens all
    // five together.
    std::uint32_t slotCount = 5;
    std::uint32_t cartCount = 8; // layout 3's dropped block
};

// An office without references, with the sample's settings.
Core::RefPtr<Office> bareOffice()
{
    // The id, settings and valueA must agree with the literals in officeBytes, since the tests
    // compare the two byte for byte.
    auto office = Core::makeRef<Office>();
    office->setId(71);
    office->settings = TownRecordSamples::settings();
    office->valueA = 0xDEADBEEF;
    return office;
}

Bytes officeBytes(const OfficeLayout& l)
{
    Bytes b;
    // The object head: type key, layout version and reference id. The body follows from the next
    // line on.
    b.u32(Serialization::TypeLibrary::keyOf("Office")).u8(l.version).u32(l.reference);
    b.u8(0).u32(71);
    nullReference(b);           // owner
    nullReference(b);           // town
    nullReference(b);           // store keeper
    b.u8(0).u32(0);             // no buildings
    nullReference(b);           // storage
    nullReference(b);           // balance
    b.u8(0).u16(12).u16(0xB).u8(0xA);
    fixedArray<std::uint32_t>(b, l.renterCount, {10, 20, 30});
    fixedArray<std::uint8_t>(b, l.slotCount, {3, 20, 7, 20, 19});
    fixedArray<std::uint8_t>(b, l.slotCount, {100, 100, 75, 100, 100});
    fixedArray<std::uint16_t>(b, l.slotCount, {1, 2, 3, 4, 5});
    fixedArray<std::uint16_t>(b, l.slotCount, {10, 0, 6, 0, 1});
    fixedArray<std::uint16_t>(b, l.slotCount, {12, 0, 8, 0, 2});
    b.u32(0xDEADBEEF);
    // Layouts 1 and 3 carry extra data after valueA; the others end there. The filler has no
    // member to go to, so a loader that failed to read past it would leave the next read
    // misaligned.
    if (l.version == 1) {
        b.u32(0x11223344);
    } else if (l.version == 3) {
        // 17 bytes in all: 1 + 2, then a count of 4 and eight slots of 1, then 2 more.
        b.u8(0).u16(2);
        fixedArray<std::uint8_t>(b, l.cartCount, {5, 0, 7});
        b.u8(1).u8(2);
    }
    return b;
}

// A balance of the sample's values without office.
Bytes officeBalanceBytes(std::uint32_t categoryCount = 32, std::uint32_t pairCount = 2, std::uint32_t reference = 0x31000001)
{
    Bytes b;
    b.u32(Serialization::TypeLibrary::keyOf("OfficeBalance")).u8(0).u32(reference);
    b.u8(0).u32(72);
    nullReference(b);
    // The parameter categoryCount is the number of entries stored in one category, not the number
    // of categories, which stays at kCategoryCount. A count of 33 therefore lengthens every
    // category by one zero entry.
    for (std::uint32_t k = 0; k < OfficeBalance::kCategoryCount; ++k) {
        b.u32(categoryCount);
        for (std::uint32_t i = 0; i < categoryCount; ++i) {
            const bool booked = k == 0 && (i == 0 || i == 30 || i == 31);
            // Category 0 holds 100 in entries 0, 30 and 31, and category 6 holds -7 in entry 29,
            // stored as its two's complement 0xFFFFFFF9. The rest is 0.
            b.u32(booked ? 100 : k == 6 && i == 29 ? static_cast<std::uint32_t>(-7) : 0);
        }
    }
    // 5000 is the amount BalanceBodies passes to initialize.
    b.u32(5000).u32(0xA);
    // A pairCount of 3 appends a zero byte, one more than the two sample values.
    fixedArray<std::uint8_t>(b, pairCount, {1, 2});
    return b.u8(3).u32(0xB).u8(0x1A).u32(0xC);
}

Bytes mayorBalanceBytes(std::uint32_t categoryCount = 11, std::uint32_t reference = 0x31000001)
{
    Bytes b;
    b.u32(Serialization::TypeLibrary::keyOf("MayorBalance")).u8(0).u32(reference);
    b.u8(0).u32(77);
    nullReference(b);
    for (std::uint32_t k = 0; k < MayorBalance::kCategoryCount; ++k) {
        b.u32(categoryCount);
        for (std::uint32_t i = 0; i < categoryCount; ++i) {
            std::int32_t value = 0;
            // The amounts stand twice, once in an ordinary entry and once in the last one: 250 in
            // entries 4 and 10 of category 0, -30 in entries 9 and 10 of category 2. With a count
            // of 12 the surplus entry 11 is 0.
            if (k == 0 && (i == 4 || i == 10)) {
                value = 250;
            } else if (k == 2 && (i == 9 || i == 10)) {
                value = -30;
            }
            b.u32(static_cast<std::uint32_t>(value));
        }
    }
    return b.u32(280).u8(15).u8(9);
}

class OfficeBodyTest : public RecordTest::ThenMarkFixture {
protected:
    void SetUp() override
    {
        ThenMarkFixture::SetUp();
        // Registers one holder type for each record, so that the tests can load a record followed
        // by a mark through loadHolderThenMark.
        registerHolders<OfficeHolder, OfficeBalanceHolder, MayorBalanceHolder>();
    }
};

TEST_F(OfficeBodyTest, OfficeBodyInTheCurrentLayout)
{
    Core::RefPtr<Office> office = bareOffice();
    const std::vector<std::uint8_t> bytes = save(*office);
    // The empty braces give an OfficeLayout with its defaults, that is the current version with
    // three renter groups and five slots.
    EXPECT_EQ(hex(bytes), hex(officeBytes({})));

    Core::RefPtr<Office> loaded = loadChecked<Office>(bytes);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->id(), 71u);
    EXPECT_EQ(loaded->settings.changeMask, 0) << "not saved";
    EXPECT_EQ(loaded->settings.efficiency, office->settings.efficiency);
    EXPECT_EQ(loaded->settings.renters, office->settings.renters);
    EXPECT_EQ(loaded->settings.workerMax, office->settings.workerMax);
    EXPECT_EQ(loaded->valueA, 0xDEADBEEF);
}

TEST_F(OfficeBodyTest, OlderLayoutsEndAfterValueAOrHaveTheirExtraBytesReadAndDropped)
{
    // Covers the current version too, in both read modes, as a control for the older ones.
    for (std::uint8_t version = 0; version <= Office::kTypeVersion; ++version) {
        for (const bool checked : {false, true}) {
            SCOPED_TRACE(std::string("layout ") + std::to_string(version) + (checked ? ", outside input" : ", game data"));
            OfficeLayout stored;
            stored.version = version;
            stored.reference = 0x31000002;
            Core::RefPtr<OfficeHolder> holder = loadHolderThenMark<OfficeHolder>(officeBytes(stored), checked);
            ASSERT_TRUE(holder);
            // The mark lies directly behind the office, so it has its value just when the loader
            // consumed the office's bytes exactly, dropped extras included.
            EXPECT_EQ(holder->held.mark, RecordTest::kMark);
            ASSERT_TRUE(holder->held.record);
            // Saving again writes the current layout, and the office is now the first object, so
            // the bytes match the defaults and not the stored form.
            EXPECT_EQ(hex(save(*holder->held.record)), hex(officeBytes({})));
        }
    }
    OfficeLayout layout3;
    layout3.version = 3;
    EXPECT_EQ(officeBytes(layout3).size(), officeBytes({}).size() + 17) << "a version byte and 16 bytes";
}

TEST_F(OfficeBodyTest, FixedArraysStoredLongerAreRefusedFromOutsideAndDroppedFromGameData)
{
    struct Case {
        const char* name;
        OfficeLayout stored;
    };
    // The values are version, reference, renters, slots and carts. The cart count has an effect
    // just in the layout 3 case.
    const Case cases[] = {
        {"four renter groups", {4, 0x31000002, 4, 5, 8}},
        {"six production slots", {4, 0x31000002, 3, 6, 8}},
        {"nine cart slots of layout 3", {3, 0x31000002, 3, 5, 9}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes stored = officeBytes(c.stored);
        // The same bytes go through both modes: checked reading reports Malformed and yields no
        // holder, while game data loads.
        EXPECT_FALSE(loadHolderThenMark<OfficeHolder>(stored, true, LoadError::Malformed));
        Core::RefPtr<OfficeHolder> holder = loadHolderThenMark<OfficeHolder>(stored, false);
        ASSERT_TRUE(holder);
        EXPECT_EQ(holder->held.mark, RecordTest::kMark) << "the stream stays aligned";
        // The surplus entries are gone after the load, and the first three renters and five slots
        // kept their values.
        EXPECT_EQ(hex(save(*holder->held.record)), hex(officeBytes({})));
    }
}

TEST_F(OfficeBodyTest, BalanceBodies)
{
    Core::RefPtr<OfficeBalance> balance = OfficeBalance::create();
    balance->setId(72);
    balance->initialize(nullptr, 5000);
    TownRecordSamples::fillBalance(*balance);
    EXPECT_EQ(hex(save(*balance)), hex(officeBalanceBytes()));
    // Loads the handwritten bytes, not the saved ones, so a mistake shared by writer and reader
    // would still show.
    Core::RefPtr<OfficeBalance> loadedBalance = loadChecked<OfficeBalance>(officeBalanceBytes());
    ASSERT_TRUE(loadedBalance);
    EXPECT_EQ(loadedBalance->category(6)[29], -7);
    EXPECT_EQ(loadedBalance->period(), 3);

    Core::RefPtr<MayorBalance> mayor = TownRecordSamples::mayorBalance();
    // mayorBalanceBytes has a null reference in the town's place, so the sample must lose its town
    // before it is compared.
    mayor->setTown(nullptr);
    EXPECT_EQ(hex(save(*mayor)), hex(mayorBalanceBytes()));
    Core::RefPtr<MayorBalance> loadedMayor = loadChecked<MayorBalance>(mayorBalanceBytes());
    ASSERT_TRUE(loadedMayor);
    EXPECT_EQ(loadedMayor->category(2)[MayorBalance::kSum], -30);
    EXPECT_EQ(loadedMayor->total(), 280);
    EXPECT_EQ(loadedMayor->rate(), 15);
    EXPECT_EQ(loadedMayor->period(), 9);
}

TEST_F(OfficeBodyTest, BalanceArraysStoredLongerAreRefused)
{
    // The balances are the archive's second objects, after the holder.
    EXPECT_FALSE(loadHolderThenMark<OfficeBalanceHolder>(officeBalanceBytes(33, 2, 0x31000002), true, LoadError::Malformed));
    // One pair value too many is refused just like a category entry too many.
    EXPECT_FALSE(loadHolderThenMark<OfficeBalanceHolder>(officeBalanceBytes(32, 3, 0x31000002), true, LoadError::Malformed));
    EXPECT_FALSE(loadHolderThenMark<MayorBalanceHolder>(mayorBalanceBytes(12, 0x31000002), true, LoadError::Malformed));
    // Read as game data, the same twelve entries are accepted, and the mark shows that the surplus
    // was consumed in every category.
    Core::RefPtr<MayorBalanceHolder> holder = loadHolderThenMark<MayorBalanceHolder>(mayorBalanceBytes(12, 0x31000002), false);
    ASSERT_TRUE(holder);
    EXPECT_EQ(holder->held.mark, RecordTest::kMark);
}

} // namespace
