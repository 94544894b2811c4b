// The save body of a player's record, byte by byte, in its current layout and in each of the
// fourteen older ones, and what checked input may not claim.
#include "Holder.h"
#include "database/Traders/PlayerData.h"
#include "services/serialization/ObjectBytes.h"
#include "support/Bytes.h"
#include "support/RuleValuesDouble.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <vector>

namespace {

using Database::PlayerData;
using Serialization::LoadError;
using TestSupport::Bytes;
using TestSupport::hex;

// Gives the bit pattern, so a float can be written as a 32-bit word and compared without rounding:
// 1.5f becomes 0x3FC00000.
std::uint32_t f32(float value) { return std::bit_cast<std::uint32_t>(value); }

// The statistics part of a body: the layouts of the statistics, their sample entries and their
// day values.
struct StatisticsForm {
    std::uint8_t layout = 2;
    // Applies to the two samples and to the sums, which are stored in the same form.
    std::uint8_t entryLayout = 1;
    std::uint8_t dayLayout = 1;
};

// What a body holds, written by hand from the body tables.
struct PlayerForm {
    // Decides which optional parts body() writes. The nested layouts below are independent of it,
    // so a current body can hold old statistics.
    std::uint32_t version = PlayerData::kTypeVersion;
    std::vector<std::uint32_t> townFlags = {5, 0, 0x80}; // counted from layout 9 on, and in 10
    std::vector<std::uint32_t> fixedTownFlags;           // of the other old layouts (and of 10)
    StatisticsForm statistics;
    std::uint8_t statusLayout = 1;
    // Written as floats from version 5 on; versions 3 and 4 take the integer arrays instead, and
    // earlier ones store neither.
    std::array<float, 20> factors0 = {};
    std::array<float, 20> factors1 = {};
    std::array<std::int32_t, 20> integerFactors0 = {}; // layouts 3 and 4
    std::array<std::int32_t, 20> integerFactors1 = {};
};

Bytes& wideText(Bytes& b, std::u16string_view text)
{
    // The count includes the closing zero. "Hinrich" has 7 units, so 8 is stored and the text
    // takes 1 + 4 + 16 = 21 bytes. An empty text also stores the count 1 but no zero after it,
    // which makes 5 bytes.
    b.u8(0).u32(static_cast<std::uint32_t>(text.size() + 1));
    if (!text.empty()) {
        for (const char16_t unit : text) {
            b.u16(unit);
        }
        b.u16(0);
    }
    return b;
}

Bytes& sampleEntry(Bytes& b, std::uint8_t layout, std::uint64_t value, std::uint32_t first)
{
    // The 64-bit value goes out low half first: 0x100000000 becomes the words 0 and 1.
    b.u8(layout).u32(static_cast<std::uint32_t>(value)).u32(static_cast<std::uint32_t>(value >> 32));
    b.u32(first).u32(first + 1).u32(first + 2);
    // Word 3 is absent from entry layout 0, but words 4 and 5 keep their numbers. With first = 20,
    // word 4 is 24 in both layouts.
    if (layout >= 1) {
        b.u32(first + 3);
    }
    return b.u32(first + 4).u32(first + 5);
}

Bytes& statistics(Bytes& b, const StatisticsForm& form)
{
    b.u8(form.layout).u32(10240).u32(1).u8(12).u8(2); // start step, months elapsed, 12 February
    b.u8(0).u32(2);
    sampleEntry(b, form.entryLayout, 0x100000000ULL, 10);
    sampleEntry(b, form.entryLayout, 7, 20);
    sampleEntry(b, form.entryLayout, 0x200000000ULL, 30); // the sums
    // The number of samples in the sums, stored from layout 2 on.
    if (form.layout >= 2) {
        b.u8(3);
    }
    // Layout 0 ends before this block, so neither day values nor histories are in the bytes.
    if (form.layout >= 1) {
        // Words 0 to 5, 8, 6, 7, 10, 11 (from day layout 1), 12 to 21: word w holds 100 + w.
        b.u8(form.dayLayout);
        // The stored order differs from the word numbers: 8 comes before 6 and 7, and 9 is
        // missing. Because a word holds 100 plus its number, a value read into the wrong place
        // shows at once.
        for (const std::uint32_t word : {0, 1, 2, 3, 4, 5, 8, 6, 7, 10}) {
            b.u32(100 + word);
        }
        if (form.dayLayout >= 1) {
            b.u32(111);
        }
        for (std::uint32_t word = 12; word < 22; ++word) {
            b.u32(100 + word);
        }
        // Nine histories of two days each; history h holds h and 1000 + h, so swapped histories
        // are told apart.
        for (std::uint32_t h = 0; h < 9; ++h) {
            b.u8(0).u32(2).u32(h).u32(1000 + h);
        }
    }
    return b;
}

Bytes body(const PlayerForm& form)
{
    const std::uint32_t v = form.version;
    Bytes b;
    // The head is 4 + 1 + 4 bytes. With the 5 bytes of the body head, the candidacies start at
    // offset 14, which the offset sums in the refusal tests rely on.
    b.u32(Serialization::TypeLibrary::keyOf("PlayerData")).u8(static_cast<std::uint8_t>(v)).u32(0x31000001);
    b.u8(0).u32(9);   // body head
    b.u8(0).u32(0);   // candidacies
    wideText(b, u"Hinrich");
    wideText(b, u""); // the empty second name
    b.u32(0x89ABCDEF).u32(0x01234567); // value A
    b.u32(0xB).u32(0xD);               // values B and D
    b.u8(0xA).u8(0xC).u8(1);           // byte A, byte C, elder-man candidate
    // The count 6, then the six mission counters 1 to 6.
    b.u32(6).u32(1).u32(2).u32(3).u32(4).u32(5).u32(6);
    b.u8(0).u32(3);                                                          // custom names
    // Where a shared text first appears, its reference is followed by its content: "Kogge" and a
    // zero make 6 units.
    b.u32(0x31000002).u8(0).u32(6).u16('K').u16('o').u16('g').u16('g').u16('e').u16(0);
    // An empty slot is the null reference alone, without the extra byte that follows a real one.
    b.u32(0xFFFFFFFF);
    b.u32(0x31000002).u8(0); // the first slot's text again
    b.u8(0xD);
    // Version 9 and versions from 11 on store a list with a leading zero byte. Version 10 goes
    // back to the plain counted array of the earlier ones, so a simple "9 or later" test would
    // misread it.
    if (v == 9 || v >= 11) {
        b.u8(0).u32(static_cast<std::uint32_t>(form.townFlags.size()));
        for (const std::uint32_t word : form.townFlags) {
            b.u32(word);
        }
    } else {
        b.u32(static_cast<std::uint32_t>(form.fixedTownFlags.size()));
        for (const std::uint32_t word : form.fixedTownFlags) {
            b.u32(word);
        }
    }
    b.u8(0xE);
    statistics(b, form.statistics);
    b.u32(0xC);
    // Two logbook entries, each with a zero byte in front of its 15 bytes of fields. The first
    // reads 256, 1, 0x1234, 7, 1.
    b.u8(0).u32(2).u8(0).u32(256).u32(1).u16(0x1234).u8(7).u32(1).u8(0).u32(512).u32(2).u16(0).u8(0).u32(3);
    b.u8(0xF);
    b.u8(form.statusLayout).u32(1).u32(2).u32(3).u32(4); // words 1 and 2 as one 64-bit value, 3, 4
    // The fifth word came with status layout 1; the factor that follows is stored in either
    // layout.
    if (form.statusLayout >= 1) {
        b.u32(5);
    }
    b.u32(f32(1.5f));
    if (v >= 5) {
        // Two sets of twenty factors, each with its own count, below a count of sets: 4 + 2 × (4 +
        // 80) = 172 bytes.
        b.u32(2).u32(20);
        for (const float factor : form.factors0) {
            b.u32(f32(factor));
        }
        b.u32(20);
        for (const float factor : form.factors1) {
            b.u32(f32(factor));
        }
    } else if (v >= 3) {
        // Same shape and size as the float form, but with whole numbers that the loader has to
        // divide by the standard prices.
        b.u32(2).u32(20);
        for (const std::int32_t price : form.integerFactors0) {
            b.u32(static_cast<std::uint32_t>(price));
        }
        b.u32(20);
        for (const std::int32_t price : form.integerFactors1) {
            b.u32(static_cast<std::uint32_t>(price));
        }
    } else if (v == 1) {
        // 77 bytes that no member takes. Versions 0 and 2 have nothing in this place, so the
        // loader must skip them for version 1 alone.
        b.u8(0);
        for (std::uint32_t i = 0; i < 19; ++i) {
            b.u32(0xDD000000 + i);
        }
    }
    if (v >= 4) {
        // The family: its value 77 and a byte triple, each with a zero byte at its head or in
        // front of it.
        b.u8(0).u32(77).u8(0).u8(1).u8(2).u8(3);
        // Four child slots of 4 bytes, a zero byte and a triple each: {4, 5, 6}, {7, 8, 9} and two
        // empty ones.
        b.u32(4).u8(0).u8(4).u8(5).u8(6).u8(0).u8(7).u8(8).u8(9).u8(0).u8(0).u8(0).u8(0).u8(0).u8(0).u8(0).u8(0);
        // The child values are a separate array in the same slot order; 0 marks the two unused
        // slots.
        b.u32(4).u32(1000).u32(2000).u32(0).u32(0);
        b.u8(0b01).u8(0xF).u32(0x1A57);
    }
    if (v >= 6) {
        // One limit differs from 70, the value a body before version 6 gets, so the test can tell
        // a stored limit from the default.
        b.u32(8).raw({70, 70, 60, 70, 70, 70, 70, 70});
        b.u32(8).raw({0, 0, 80, 0, 0, 0, 0, 0});
    }
    if (v >= 8) {
        // Ten quick slots, all null, at 5 bytes each; with the count the block is 54 bytes.
        b.u32(10);
        for (int slot = 0; slot < 10; ++slot) {
            b.u8(0).u32(0xFFFFFFFF);
        }
    }
    if (v >= 10) {
        b.u32(8).raw({0, 0, 0, 0, 0, 0, 0, 45});
    }
    if (v >= 13) {
        b.u8(0).u32(40);
        // Just the last of the 40 towns has carts, which proves that the whole array was read in
        // step.
        for (std::uint16_t town = 0; town < 40; ++town) {
            b.u16(town == 39 ? 12 : 0);
        }
    }
    if (v >= 14) {
        b.u8(0xB);
    }
    return b;
}

PlayerForm currentForm()
{
    // Factors not set here are 0. The negative one is there for versions 5 and 6, whose loader
    // turns it positive, while later versions keep the sign.
    PlayerForm form;
    form.factors0[3] = 0.9f;
    form.factors0[4] = -0.5f;
    form.factors1[19] = 1.25f;
    return form;
}

class PlayerDataBodyTest : public RecordTest::DatabaseFixture {
protected:
    void SetUp() override
    {
        DatabaseFixture::SetUp();
        // The older fixed flag array is spread over this many towns, so a converted player has
        // five flags however many were stored.
        m_rules.towns = 5;
        for (std::uint32_t good = 0; good < 20; ++good) {
            // Standard prices rise from 5 for good 0 to 100 for good 19, and they are the divisors
            // for the integer factors.
            m_rules.prices[good] = static_cast<std::int32_t>(5 * (good + 1));
        }
        m_rules.prices[2] = 0; // a good whose rule key is missing
    }

    static Core::RefPtr<PlayerData> loadChecked(const std::vector<std::uint8_t>& bytes)
    {
        Core::RefPtr<PlayerData> player;
        const Serialization::LoadResult result =
            Serialization::loadCheckedObjectFromBytes(bytes.data(), static_cast<int>(bytes.size()), player);
        // A failed load is reported here with its reason and offset, and a null player may still
        // be returned, so callers assert on the result before using it.
        EXPECT_TRUE(result.ok()) << result.describe() << " at " << result.offset();
        return player;
    }

    static LoadError refusal(const std::vector<std::uint8_t>& bytes)
    {
        Core::RefPtr<PlayerData> player;
        const LoadError error =
            Serialization::loadCheckedObjectFromBytes(bytes.data(), static_cast<int>(bytes.size()), player).error();
        // A refused load must also leave the caller's pointer empty, not hand out a half-read
        // player.
        EXPECT_FALSE(player);
        return error;
    }

    // Loads an older body, checks that its conversion saves and loads to the same bytes again.
    static Core::RefPtr<PlayerData> loadOlder(const PlayerForm& form)
    {
        Core::RefPtr<PlayerData> player = loadChecked(body(form));
        if (player) {
            // The first save already has the current layout. Loading and saving that must change
            // nothing more, which would fail if a conversion ran twice or left a value the format
            // cannot hold.
            const std::vector<std::uint8_t> once = save(*player);
            Core::RefPtr<PlayerData> again = loadChecked(once);
            EXPECT_TRUE(again && save(*again) == once);
        }
        return player;
    }

    TestSupport::RuleValuesDouble m_rules;
};

TEST_F(PlayerDataBodyTest, CurrentBodyIsWrittenAsTheTablesSayAndReadBack)
{
    const Bytes expected = body(currentForm());
    Core::RefPtr<PlayerData> player = loadChecked(expected);
    ASSERT_TRUE(player);
    // Loading handwritten bytes and saving them back checks reader and writer against the same
    // table at once.
    EXPECT_EQ(hex(save(*player)), hex(expected));

    EXPECT_EQ(player->id(), 9u);
    EXPECT_EQ(player->firstName().view(), u"Hinrich");
    EXPECT_TRUE(player->secondName().isEmpty());
    // The low word 0x89ABCDEF is stored first and the high word 0x01234567 second.
    EXPECT_EQ(player->valueA(), 0x0123456789ABCDEFULL);
    EXPECT_EQ(player->valueD(), 0xDu);
    EXPECT_TRUE(player->isElderManCandidate());
    EXPECT_EQ(player->missionsCompleted(5), 6u);
    ASSERT_EQ(player->customNameSlots(), 3u);
    EXPECT_EQ(player->customName(0)->view(), u"Kogge");
    EXPECT_EQ(player->customName(1), nullptr);
    // Compares pointers, not letters: both slots must hold the same object, as the repeated
    // reference says.
    EXPECT_EQ(player->customName(2), player->customName(0)) << "one text for both slots";
    EXPECT_EQ(player->townFlagCount(), 3u);
    EXPECT_EQ(player->townFlags(2), 0x80u);

    const Database::PlayerStatistics& statistics = player->statistics();
    EXPECT_EQ(statistics.startStep, 10240u);
    EXPECT_EQ(statistics.day, 12);
    EXPECT_EQ(statistics.month, 2);
    ASSERT_EQ(statistics.samples.size(), 2u);
    EXPECT_EQ(statistics.samples[0].value, 0x100000000ULL);
    // The second sample counts from 20, so word 3 is 23; the sums count from 30, so word 5 below
    // is 35.
    EXPECT_EQ(statistics.samples[1].words[3], 23u);
    EXPECT_EQ(statistics.sums.words[5], 35u);
    EXPECT_EQ(statistics.sumCount, 3);
    // Word 8 is stored between 5 and 6, so 108 shows that the reader follows the same order.
    EXPECT_EQ(statistics.dayValues.words[8], 108u);
    EXPECT_EQ(statistics.dayValues.words[9], 0u);
    EXPECT_EQ(statistics.dayValues.words[11], 111u);
    EXPECT_EQ(statistics.histories[8], (std::vector<std::uint32_t>{8, 1008}));

    ASSERT_EQ(player->logbook().entries.size(), 2u);
    EXPECT_EQ(player->logbook().entries[0], (Database::LogbookEntry{256, 1, 0x1234, 7, 1}));
    // Stored as the words 1 and 2: 1 + 2 × 2^32.
    EXPECT_EQ(player->statusBlock().total, 0x200000001ULL);
    EXPECT_EQ(player->statusBlock().word5, 5u);
    EXPECT_EQ(player->priceFactor(0, 4), -0.5f);
    EXPECT_EQ(player->family().childValues[1], 2000u);
    EXPECT_EQ(player->family().lastValue, 0x1A57u);
    EXPECT_EQ(player->menaceLimit(2), 60);
    EXPECT_EQ(player->menaceCounter(2), 80);
    EXPECT_EQ(player->regionShare(7), 45);
    EXPECT_EQ(player->getCartCount(39), 12);
    EXPECT_EQ(player->byteB(), 0xB);
    // Filling the members from a save must not count as a change to the player.
    EXPECT_EQ(player->changeBits(), 0u);
}

TEST_F(PlayerDataBodyTest, EmptyNamesStatisticsVersionAndTheUnsavedDayWord)
{
    auto player = Core::makeRef<PlayerData>();
    // A value that is easy to find in the bytes. Word 9 has no place in the format, while its
    // neighbour, word 10, must survive.
    player->statistics().dayValues.words[9] = 0xDEADBEEF;
    player->statistics().dayValues.words[10] = 0xA10;
    const std::vector<std::uint8_t> bytes = save(*player);
    // Reference, body head, candidacies, then the first name: version byte 0 and the count 1.
    const std::vector<std::uint8_t> name(bytes.begin() + 19, bytes.begin() + 24);
    // The name starts at 19 because 14 bytes of heads and 5 of the empty candidacies precede it.
    EXPECT_EQ(hex(name), "00 01 00 00 00");
    const std::vector<std::uint8_t> beef = {0xEF, 0xBE, 0xAD, 0xDE};
    // 0xDEADBEEF as it would lie in the file, lowest byte first; the search must find it nowhere.
    EXPECT_EQ(std::search(bytes.begin(), bytes.end(), beef.begin(), beef.end()), bytes.end());

    Core::RefPtr<PlayerData> loaded = loadChecked(save(*player));
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->statistics().dayValues.words[9], 0u);
    EXPECT_EQ(loaded->statistics().dayValues.words[10], 0xA10u);
    EXPECT_EQ(save(*loaded), save(*player));
}

TEST_F(PlayerDataBodyTest, EveryOlderLayoutLoadsWithItsDefaults)
{
    for (std::uint32_t version = 0; version <= PlayerData::kTypeVersion; ++version) {
        SCOPED_TRACE(version);
        PlayerForm form = currentForm();
        form.version = version;
        // Two stored flags against five towns, so the conversion has to fill up the other three.
        form.fixedTownFlags = {7, 8};
        Core::RefPtr<PlayerData> player = loadOlder(form);
        ASSERT_TRUE(player);
        EXPECT_EQ(player->firstName().view(), u"Hinrich");
        EXPECT_EQ(player->valueC(), 0xCu);
        EXPECT_EQ(player->logbook().entries.size(), 2u);
        EXPECT_EQ(player->statistics().samples.size(), 2u);
        EXPECT_EQ(player->family().value, version >= 4 ? 77u : 0u);
        EXPECT_EQ(player->family().childValues[0], version >= 4 ? 1000u : 0u);
        EXPECT_EQ(player->family().lastValue, version >= 4 ? 0x1A57u : 0u);
        // Before version 6 the limit falls back to 70 and the counter to 0, both different from
        // the stored 60 and 80.
        EXPECT_EQ(player->menaceLimit(2), version >= 6 ? 60 : 70);
        EXPECT_EQ(player->menaceCounter(2), version >= 6 ? 80 : 0);
        EXPECT_EQ(player->regionShare(7), version >= 10 ? 45 : 0);
        // The cart counts cover 40 towns in every version, even where the body stored none.
        EXPECT_EQ(player->cartTownCount(), 40u);
        EXPECT_EQ(player->getCartCount(39), version >= 13 ? 12 : 0);
        EXPECT_EQ(player->byteB(), version >= 14 ? 0xB : 0);
        for (std::uint32_t slot = 0; slot < PlayerData::kQuickSlotCount; ++slot) {
            EXPECT_EQ(player->convoyInSlot(slot), nullptr);
        }
        // The same split as in body(): here the list's own length counts, and the rule data's five
        // towns play no part.
        if (version == 9 || version >= 11) {
            EXPECT_EQ(player->townFlagCount(), 3u);
            EXPECT_EQ(player->townFlags(2), 0x80u);
        } else {
            // The fixed array: its values over as many flags as the rule data has towns.
            EXPECT_EQ(player->townFlagCount(), 5u);
            EXPECT_EQ(player->townFlags(0), 7u);
            EXPECT_EQ(player->townFlags(1), 8u);
            EXPECT_EQ(player->townFlags(2), 0u);
        }
        // Versions 3 and 4 are left out of these checks because their factors depend on the rule
        // prices; the next test covers them.
        if (version <= 2) {
            EXPECT_EQ(player->priceFactors()[0], (std::array<float, 20>{1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,
                                                                        1, 1, 1, 1}));
            EXPECT_EQ(player->priceFactor(1, 19), 1.0f);
        } else if (version >= 5) {
            EXPECT_EQ(player->priceFactor(0, 3), 0.9f);
            // The stored -0.5 loses its sign in versions 5 and 6 and keeps it from 7 on.
            EXPECT_EQ(player->priceFactor(0, 4), version <= 6 ? 0.5f : -0.5f);
            EXPECT_EQ(player->priceFactor(1, 19), 1.25f);
        }
    }
}

TEST_F(PlayerDataBodyTest, IntegerFactorsAreDividedByTheStandardPrices)
{
    for (const std::uint32_t version : {3u, 4u}) {
        SCOPED_TRACE(version);
        PlayerForm form = currentForm();
        form.version = version;
        for (std::int32_t good = 0; good < 20; ++good) {
            // Twice the standard price 5 × (good + 1), so every good with a price gets the factor
            // 2.
            form.integerFactors0[good] = 10 * (good + 1);
            // The division drops fractions, so not every good gives exactly a half: good 0 stores
            // -2 against a price of 5. The checks use goods 1 and 3, with -5 of 10 and -10 of 20.
            form.integerFactors1[good] = -5 * (good + 1) / 2;
        }
        Core::RefPtr<PlayerData> player = loadOlder(form);
        ASSERT_TRUE(player);
        EXPECT_EQ(player->priceFactor(0, 0), 2.0f);
        EXPECT_EQ(player->priceFactor(0, 19), 2.0f);
        EXPECT_EQ(player->priceFactor(1, 1), 0.5f) << "-5 of 10, made positive";
        EXPECT_EQ(player->priceFactor(1, 3), 0.5f);
        // The good without a standard price: the neutral factor, not an infinite one.
        EXPECT_EQ(player->priceFactor(0, 2), 1.0f);
        EXPECT_EQ(player->priceFactor(1, 2), 1.0f);
        for (const auto& set : player->priceFactors()) {
            for (const float factor : set) {
                // A price of 0 would give infinity or NaN if the division were not avoided.
                EXPECT_TRUE(std::isfinite(factor));
            }
        }
    }
}

TEST_F(PlayerDataBodyTest, OlderStatisticsStatusAndEntryLayouts)
{
    PlayerForm form = currentForm();
    // Layout 1 still has day values and histories but no count of the sums; entries and day values
    // are in their oldest form.
    form.statistics = {1, 0, 0};
    form.statusLayout = 0;
    Core::RefPtr<PlayerData> player = loadOlder(form);
    ASSERT_TRUE(player);
    const Database::PlayerStatistics& statistics = player->statistics();
    EXPECT_EQ(statistics.sumCount, 0) << "no count before layout 2";
    EXPECT_EQ(statistics.samples[1].words[3], 0u) << "no fourth word before entry layout 1";
    // The missing word leaves a gap instead of moving the later ones down.
    EXPECT_EQ(statistics.samples[1].words[4], 24u);
    EXPECT_EQ(statistics.sums.words[3], 0u);
    EXPECT_EQ(statistics.dayValues.words[10], 110u);
    EXPECT_EQ(statistics.dayValues.words[11], 0u) << "no word 11 before day layout 1";
    EXPECT_EQ(statistics.dayValues.words[12], 112u);
    EXPECT_EQ(player->statusBlock().word4, 4u);
    EXPECT_EQ(player->statusBlock().word5, 0u);
    EXPECT_EQ(player->statusBlock().factor, 1.5f);

    // In layout 0 the day layout is never written. The loader has to supply the day values and
    // nine histories of 31 zero days itself.
    form.statistics = {0, 1, 1};
    Core::RefPtr<PlayerData> zero = loadOlder(form);
    ASSERT_TRUE(zero);
    EXPECT_EQ(zero->statistics().dayValues, Database::PlayerDayValues{});
    for (const auto& history : zero->statistics().histories) {
        EXPECT_EQ(history, std::vector<std::uint32_t>(31, 0));
    }
    EXPECT_EQ(zero->logbook().entries.size(), 2u) << "the body goes on after the statistics";
}

TEST_F(PlayerDataBodyTest, RenamingOneOfTwoSlotsThatShareALoadedTextLeavesTheOther)
{
    Core::RefPtr<PlayerData> player = loadChecked(body(currentForm()));
    ASSERT_TRUE(player);
    // The loaded slots 0 and 2 share one text object, so the setter must give slot 2 a text of its
    // own instead of altering the shared one.
    player->setCustomName(2, u"Adler");
    EXPECT_EQ(player->customName(2)->view(), u"Adler");
    EXPECT_EQ(player->customName(0)->view(), u"Kogge");
}

TEST_F(PlayerDataBodyTest, OutsideInputIsRefusedWithItsReason)
{
    const std::vector<std::uint8_t> good = body(currentForm());
    // Overwrites bytes in a copy of the body without changing its length, so later parts stay
    // where they were.
    const auto changed = [&good](std::size_t at, std::initializer_list<std::uint8_t> bytes) {
        std::vector<std::uint8_t> b = good;
        std::copy(bytes.begin(), bytes.end(), b.begin() + static_cast<std::ptrdiff_t>(at));
        return b;
    };
    // Comes to 64. The names take 21 and 5 bytes, value A takes 8, and values B and D take 8
    // together.
    const std::size_t missions = 14 + 5 + 21 + 5 + 8 + 8 + 3; // head, candidacies, names, values, bytes
    // Guards the sum: if the body's layout moves, this stops the test before it damages some other
    // byte.
    ASSERT_EQ(good[missions], 6);
    std::vector<std::uint8_t> newer = good;
    // The version byte follows the 4-byte type key.
    newer[4] = PlayerData::kTypeVersion + 1;

    PlayerForm fixedFlags = currentForm();
    // Version 10 uses the fixed array; in a current body the 33 flags would not be written at all.
    fixedFlags.version = 10;
    fixedFlags.fixedTownFlags.assign(33, 1);
    PlayerForm newerStatistics = currentForm();
    newerStatistics.statistics.layout = 3;
    PlayerForm newerStatus = currentForm();
    newerStatus.statusLayout = 2;

    struct Case {
        const char* what;
        std::vector<std::uint8_t> bytes;
        LoadError error;
    };
    const std::vector<Case> cases = {
        {"a newer body", newer, LoadError::NewerVersion},
        {"seven mission counters", changed(missions, {7}), LoadError::Malformed},
        {"33 fixed town flags", body(fixedFlags), LoadError::Malformed},
        {"a newer statistics layout", body(newerStatistics), LoadError::NewerVersion},
        {"a newer status layout", body(newerStatus), LoadError::NewerVersion},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(refusal(c.bytes), c.error);
    }
}

TEST_F(PlayerDataBodyTest, FixedArraysLongerThanTheirMembersAndACalendarBeyondAnyGameAreRefused)
{
    // Each fixed array's count, one above its length, at its place from the end of the body.
    const std::vector<std::uint8_t> good = body(currentForm());
    // The last byte is byteB, and the cart block before it takes 1 + 4 + 40 × 2 = 85 bytes.
    const std::size_t carts = good.size() - 1 - 85;
    const std::size_t shares = carts - 12;
    const std::size_t quickSlots = shares - 54;
    const std::size_t counters = quickSlots - 12;
    const std::size_t limits = counters - 12;
    // Backwards over the family's last value (4), two single bytes and the child values with their
    // count (4 + 16).
    const std::size_t childValues = limits - 4 - 1 - 1 - 20;
    const std::size_t childAttributes = childValues - 20;
    // Skips the family's 9 leading bytes and then the 172 bytes of both factor sets.
    const std::size_t factors = childAttributes - 4 - 4 - 1 - 172;
    struct Case {
        const char* what;
        std::size_t at;
        std::uint32_t expected;
    };
    const Case cases[] = {
        {"price-factor sets", factors, 2},      {"goods of a set", factors + 4, 20},
        {"children", childAttributes, 4},      {"child values", childValues, 4},
        {"menace limits", limits, 8},          {"menace counters", counters, 8},
        {"quick slots", quickSlots, 10},       {"region shares", shares, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::uint8_t> bytes = good;
        // The low byte of the count must be found here first, which proves the offset before it is
        // changed.
        ASSERT_EQ(bytes[c.at], c.expected);
        // Raises the count alone and adds no data, so the refusal has to come from the count or
        // from what follows being out of step.
        bytes[c.at] = static_cast<std::uint8_t>(c.expected + 1);
        EXPECT_EQ(refusal(bytes), LoadError::Malformed);
    }

    PlayerForm far = currentForm();
    std::vector<std::uint8_t> bytes = body(far);
    // The start of the statistics, searched for as a pattern because its offset lies between parts
    // of varying length.
    const Bytes calendar = Bytes().u8(2).u32(10240).u32(1).u8(12).u8(2);
    const auto at = std::search(bytes.begin(), bytes.end(), calendar.get().begin(), calendar.get().end());
    ASSERT_NE(at, bytes.end());
    // Index 0 is the layout and 1 to 4 the start step, so 5 to 8 are the months, and 7 is their
    // third byte.
    at[7] = 0xFF; // months elapsed 0xFF0001
    EXPECT_EQ(refusal(bytes), LoadError::Malformed);
}

TEST_F(PlayerDataBodyTest, EveryCutOfAnOlderBodyIsRefused)
{
    // These bodies take different paths: 1 has the 77 dropped bytes, 5 the float factors, and 10
    // the fixed flags together with the region shares. A cut inside bytes that are merely skipped
    // must be noticed as well.
    for (const std::uint32_t version : {1u, 5u, 10u}) {
        SCOPED_TRACE(version);
        PlayerForm form = currentForm();
        form.version = version;
        form.fixedTownFlags = {7, 8};
        expectEveryCutRefused<PlayerData>(body(form));
    }
}

} // namespace
