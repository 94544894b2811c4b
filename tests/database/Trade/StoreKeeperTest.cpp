// Store keepers: the priority order of the goods, the amounts to keep in store, and the body
// with its older layouts, whose prices are turned into factors of the standard prices.
#include "database/Holder.h"
#include "database/RecordThenMark.h"
#include "database/TownRecordSamples.h"
#include "database/Trade/StoreKeeper.h"
#include "database/Traders/Office.h"
#include "support/RuleValuesDouble.h"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cstdint>
#include <numeric>
#include <string>
#include <vector>

namespace {

using Database::OrderEntry;
using Database::StoreKeeper;
using Serialization::LoadError;
using TestSupport::Bytes;
using TestSupport::hex;
using Priority = std::array<std::uint32_t, StoreKeeper::kPlaceCount>;

// Checks a store keeper first through its calls and then through its saved bytes. The priority is
// a fixed row of 20 places in which unused places hold an empty mark, and the early tests pin how
// goods enter, leave and move within it. The body tests describe a stored keeper as a plain
// layout, turn it into bytes by hand, and load those inside a holder that has a mark behind the
// record. The rule values double has to exist before an older body is loaded, because its prices
// are divided during loading.
constexpr std::uint32_t kEmpty = StoreKeeper::kEmptyPlace;

std::uint32_t bits(float value) { return std::bit_cast<std::uint32_t>(value); }

// A store keeper whose priority lists the goods in the order given.
Core::RefPtr<StoreKeeper> listing(std::initializer_list<std::uint32_t> goods)
{
    auto keeper = Core::makeRef<StoreKeeper>();
    for (const std::uint32_t good : goods) {
        keeper->addToPriority(good);
    }
    return keeper;
}

// Goods 0 to 19 on their own places.
Core::RefPtr<StoreKeeper> fullList()
{
    auto keeper = Core::makeRef<StoreKeeper>();
    for (std::uint32_t good = 0; good < Database::kGoodCount; ++good) {
        keeper->addToPriority(good);
    }
    return keeper;
}

Priority inOrder()
{
    Priority places;
    std::iota(places.begin(), places.end(), 0u);
    return places;
}

TEST(StoreKeeperTest, ConstructionAndInitialize)
{
    auto keeper = Core::makeRef<StoreKeeper>();
    EXPECT_EQ(keeper->office(), nullptr);
    Priority empty;
    empty.fill(kEmpty);
    EXPECT_EQ(keeper->priority(), empty);
    for (std::uint32_t good = 0; good < Database::kGoodCount; ++good) {
        EXPECT_EQ(keeper->order(good).amount0, 0);
        EXPECT_EQ(keeper->order(good).amount1, 0);
    }
    EXPECT_EQ(keeper->keepMaskA(), 0u);
    EXPECT_EQ(keeper->keepMaskB(), 0u);

    auto office = Core::makeRef<Database::Office>();
    keeper->setKeepMasks(3, 4);
    keeper->initialize(office.get());
    EXPECT_EQ(keeper->office(), office.get());
    EXPECT_EQ(keeper->keepMaskA(), 0u);
    EXPECT_EQ(keeper->keepMaskB(), 0u);
    // The office was declared after the keeper, so its reference is released first; the link is
    // taken off before that happens.
    keeper->setOffice(nullptr);
}

TEST(StoreKeeperTest, AddingKeepsAListedGoodAndChangesNoFullList)
{
    Core::RefPtr<StoreKeeper> keeper = listing({3, 5, 3});
    Priority expected;
    expected.fill(kEmpty);
    expected[0] = 3;
    expected[1] = 5;
    EXPECT_EQ(keeper->priority(), expected);

    Core::RefPtr<StoreKeeper> full = fullList();
    // Position 20 means behind the last place, so good 0 ends on place 19. The list then differs
    // from the natural order, and a call that put good 0 back at the front would show.
    full->setPriority(0, 20); // goods 1..19, then 0
    const Priority before = full->priority();
    full->addToPriority(20);
    full->addToPriority(0);
    EXPECT_EQ(full->priority(), before);
}

TEST(StoreKeeperTest, RemovingMovesTheLaterGoodsForward)
{
    Core::RefPtr<StoreKeeper> keeper = fullList();
    keeper->removeFromPriority(0);
    Priority expected;
    // Nineteen places take the goods 1 to 19, each one place further forward than before, and the
    // last place becomes empty.
    std::iota(expected.begin(), expected.end() - 1, 1u);
    expected.back() = kEmpty;
    EXPECT_EQ(keeper->priority(), expected);

    keeper->removeFromPriority(0);
    keeper->removeFromPriority(20);
    EXPECT_EQ(keeper->priority(), expected) << "goods that are not listed";

    keeper->removeFromPriority(19);
    // Good 19 moved up to place 18 when good 0 left, so that is the place it vacates.
    expected[18] = kEmpty;
    EXPECT_EQ(keeper->priority(), expected);
}

// The position names the place in the list before the move, and the good is inserted in front of
// whatever stands there. Moving backwards therefore ends one place lower once the good's old place
// closes: 5 to 9 answers 8, and 5 to 6 changes nothing. Positions past the end act like 20.
TEST(StoreKeeperTest, SetPriorityMovesAGoodBeforeOrBehindOthers)
{
    // The list goods 0..19, or with good 7 removed (an unlisted good counts as on place 19).
    Priority without7;
    // Goods 0 to 6 keep their places, goods 8 to 19 fill places 7 to 18, and place 19 is empty.
    std::iota(without7.begin(), without7.begin() + 7, 0u);
    std::iota(without7.begin() + 7, without7.end() - 1, 8u);
    without7.back() = kEmpty;
    struct Case {
        const char* what;
        bool remove7;
        std::uint32_t good;
        std::uint32_t position;
        std::uint32_t place; // answered
        Priority after;
    };
    // Overwrites the front of a copy and leaves the rest, so a row needs to list just the places
    // up to the last one that differs.
    const auto moved = [](Priority places, std::initializer_list<std::uint32_t> front) {
        std::copy(front.begin(), front.end(), places.begin());
        return places;
    };
    // An unlisted good enters the list when its target lies before place 19: sent to 3, it pushes
    // the goods behind it back into the empty place. Sent to 19 or 20 it counts as already there,
    // so 19 is answered although the good is still not listed.
    const Case cases[] = {
        {"place 5 to 2", false, 5, 2, 2, moved(inOrder(), {0, 1, 5, 2, 3, 4})},
        {"place 5 to 9", false, 5, 9, 8, moved(inOrder(), {0, 1, 2, 3, 4, 6, 7, 8, 5})},
        {"place 5 to 6", false, 5, 6, 5, inOrder()},
        {"place 5 to 5", false, 5, 5, 5, inOrder()},
        {"place 0 to 0", false, 0, 0, 0, inOrder()},
        {"place 5 to 20", false, 5, 20, 19,
         moved(inOrder(), {0, 1, 2, 3, 4, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 5})},
        {"place 5 past the end", false, 5, 1000, 19,
         moved(inOrder(), {0, 1, 2, 3, 4, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 5})},
        {"place 19 to 0", false, 19, 0, 0, moved(inOrder(), {19, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18})},
        {"unlisted to 3", true, 7, 3, 3, moved(without7, {0, 1, 2, 7, 3, 4, 5, 6, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19})},
        {"unlisted to 19", true, 7, 19, 19, without7},
        {"unlisted to 20", true, 7, 20, 19, without7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Core::RefPtr<StoreKeeper> keeper = fullList();
        if (c.remove7) {
            keeper->removeFromPriority(7);
        }
        EXPECT_EQ(keeper->setPriority(c.good, c.position), c.place);
        EXPECT_EQ(keeper->priority(), c.after);
    }
}

// Bit n of each mask belongs to good n, so good 4 is 0x10 and good 19 is 0x80000. Mask A selects
// amount0 and mask B amount1; with both bits set the larger one counts. A negative result from B
// alone or from both becomes 0, and without either bit the amount is 0 whatever the order holds.
TEST(StoreKeeperTest, KeepAmountFollowsTheMasks)
{
    struct Case {
        const char* what;
        std::uint32_t good;
        std::uint32_t maskA;
        std::uint32_t maskB;
        std::int32_t amountA;
        std::int32_t amountB;
        std::int32_t keep;
    };
    const Case cases[] = {
        {"no good", 20, 0xFFFFFFFF, 0xFFFFFFFF, 5, 5, 0},
        {"neither bit", 4, 0xFFFFFFEF, 0xFFFFFFEF, 5, 5, 0},
        {"B alone", 4, 0, 0x10, 5, 30, 30},
        {"B alone, negative", 4, 0, 0x10, 5, -5, 0},
        {"A alone", 4, 0x10, 0, 12, 30, 12},
        {"both, A larger", 19, 0x80000, 0x80000, 40, 30, 40},
        {"both, B larger", 19, 0x80000, 0x80000, 40, 50, 50},
        {"both, B negative and A negative", 0, 1, 1, -3, -5, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        StoreKeeper keeper;
        // Good 20 has no order to fill, so its amounts go to good 0 instead, while the call under
        // test still gets the 20.
        const std::uint32_t good = c.good < Database::kGoodCount ? c.good : 0;
        keeper.order(good).amount0 = c.amountA;
        keeper.order(good).amount1 = c.amountB;
        keeper.setKeepMasks(c.maskA, c.maskB);
        EXPECT_EQ(keeper.getKeepAmount(c.good), c.keep);
    }
}

// ------------------------------------------------------------------------------------------
// Bodies.

struct EntryForm {
    std::uint8_t layout = OrderEntry::kLayoutVersion;
    float price0 = 0;
    float price1 = 0;
    std::int32_t amount0 = 0;
    std::int32_t amount1 = 0;
};

struct KeeperLayout {
    std::uint8_t version = StoreKeeper::kTypeVersion;
    std::uint32_t reference = 0x31000001;
    // Vectors let a test store more than 20 elements. The round brackets matter here: braces would
    // make a list of two numbers instead of 20 empty places.
    std::vector<std::uint32_t> priority = std::vector<std::uint32_t>(20, kEmpty);
    std::vector<EntryForm> entries = std::vector<EntryForm>(20);
    std::uint32_t maskB = 0;
    std::uint32_t maskA = 0;
};

Bytes keeperBytes(const KeeperLayout& k)
{
    Bytes b;
    // Written by hand rather than by the code under test, so that a change in the saved format
    // shows up as a difference. Every field has a fixed width, and both lists are preceded by
    // their count.
    b.u32(Serialization::TypeLibrary::keyOf("StoreKeeper")).u8(k.version).u32(k.reference);
    b.u8(0).u32(70).u8(0).u32(0xFFFFFFFF);
    b.u32(static_cast<std::uint32_t>(k.priority.size()));
    for (const std::uint32_t good : k.priority) {
        b.u32(good);
    }
    b.u32(static_cast<std::uint32_t>(k.entries.size()));
    for (const EntryForm& e : k.entries) {
        b.u8(e.layout);
        // Layout 0 holds whole-number prices. The cast goes through a signed integer because
        // converting a negative float straight to an unsigned type is undefined.
        if (e.layout == 0) {
            b.u32(static_cast<std::uint32_t>(static_cast<std::int32_t>(e.price0)));
            b.u32(static_cast<std::uint32_t>(static_cast<std::int32_t>(e.price1)));
        } else {
            b.u32(bits(e.price0)).u32(bits(e.price1));
        }
        // Below layout 3 the amounts take 16 bits, so -1 is stored as 0xFFFF and has to be widened
        // with its sign on loading.
        if (e.layout < 3) {
            b.u16(static_cast<std::uint16_t>(e.amount0)).u16(static_cast<std::uint16_t>(e.amount1));
        } else {
            b.u32(static_cast<std::uint32_t>(e.amount0)).u32(static_cast<std::uint32_t>(e.amount1));
        }
    }
    // Version 0 ends after the entries. From version 1 on the masks follow, B before A.
    if (k.version >= 1) {
        b.u32(k.maskB).u32(k.maskA);
    }
    return b;
}

using KeeperHolder = RecordTest::Holder<RecordTest::RecordThenMark<StoreKeeper>, "KeeperThenMark">;

class StoreKeeperBodyTest : public RecordTest::ThenMarkFixture {
protected:
    void SetUp() override
    {
        // The base fixture is set up first; the holder type is then registered so that the loader
        // can recognise its key in the bytes.
        ThenMarkFixture::SetUp();
        registerHolders<KeeperHolder>();
    }

    // Loads the body followed by the mark; the keeper, or null when refused.
    static Core::RefPtr<StoreKeeper> load(KeeperLayout layout, bool checked, LoadError expected = LoadError::None)
    {
        // Inside the holder the keeper is the second object, so its number is one higher than when
        // it is saved alone. The layout is taken by value, which leaves the caller's number as it
        // was for later comparisons.
        layout.reference = 0x31000002;
        return loadRecordThenMark<KeeperHolder>(keeperBytes(layout), checked, expected);
    }
};

TEST_F(StoreKeeperBodyTest, CurrentBodyWritesEveryEntryWithLayout3)
{
    Core::RefPtr<StoreKeeper> keeper = TownRecordSamples::storeKeeper();
    KeeperLayout layout;
    layout.priority[0] = 7;
    layout.priority[1] = 0;
    layout.priority[2] = 19;
    layout.entries[7] = {3, 0.85f, 1.25f, 200, -1};
    layout.entries[19] = {3, -1.0f, 2.5f, 0x7FFFFFFF, 40};
    layout.maskB = 0x80001;
    layout.maskA = 0x80;
    const std::vector<std::uint8_t> bytes = save(*keeper);
    EXPECT_EQ(hex(bytes), hex(keeperBytes(layout)));
    // The 84 bytes are the count and 20 places, the 4 are the count of entries, the 17 are a
    // layout byte and four 32-bit values, and the last 8 are the masks. Together that makes 455.
    EXPECT_EQ(bytes.size(), 14 + 5 + 84 + 4 + 20 * 17 + 8u);

    TestSupport::RuleValuesDouble rules;
    rules.prices.fill(10); // a current body keeps its factors
    Core::RefPtr<StoreKeeper> loaded = load(layout, true);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->order(7).price0, 0.85f);
    EXPECT_EQ(loaded->order(19).amount0, 0x7FFFFFFF);
    EXPECT_EQ(loaded->keepMaskA(), 0x80u);
    EXPECT_EQ(loaded->keepMaskB(), 0x80001u);
    EXPECT_EQ(hex(save(*loaded)), hex(keeperBytes(layout)));
}

TEST_F(StoreKeeperBodyTest, OlderBodiesHaveTheirPricesDividedAndLayout0HasNoMasks)
{
    TestSupport::RuleValuesDouble rules;
    rules.prices[1] = 25;
    rules.prices[2] = 10;
    rules.prices[3] = 0; // no standard price
    for (std::uint8_t version = 0; version <= StoreKeeper::kTypeVersion; ++version) {
        for (const bool checked : {false, true}) {
            SCOPED_TRACE(std::string("layout ") + std::to_string(version) + (checked ? ", outside input" : ", game data"));
            KeeperLayout stored;
            stored.version = version;
            // The layout of an entry is independent of the version of the body around it, so old
            // and current entries are mixed in each version tried here.
            stored.entries[1] = {0, 50.0f, 80.0f, 0x7FFF, -1}; // integer prices, narrow amounts
            stored.entries[2] = {3, 5.0f, -2.0f, 1, 2};
            stored.entries[3] = {3, 5.0f, -2.0f, 0, 0};
            stored.maskB = 0x6;
            stored.maskA = 0x2;
            Core::RefPtr<StoreKeeper> loaded = load(stored, checked);
            ASSERT_TRUE(loaded);
            // Bodies up to version 1 hold absolute prices. Dividing by the standard price gives 50
            // / 25 = 2 for good 1 and -2 / 10 = -0.2 for good 2, so the sign survives.
            if (version <= 1) {
                EXPECT_EQ(loaded->order(1).price0, 2.0f);
                EXPECT_EQ(loaded->order(1).price1, 80.0f / 25.0f);
                EXPECT_EQ(loaded->order(2).price0, 0.5f);
                EXPECT_EQ(loaded->order(2).price1, -0.2f);
                // With a standard price of 0 there is nothing to divide by. The stored 5 and 2 are
                // given up for the neutral factors, but the minus sign of the second price is
                // kept.
                EXPECT_EQ(loaded->order(3).price0, OrderEntry::kNeutralPrice0);
                EXPECT_EQ(loaded->order(3).price1, -OrderEntry::kNeutralPrice1);
            } else {
                EXPECT_EQ(loaded->order(1).price0, 50.0f);
                EXPECT_EQ(loaded->order(2).price1, -2.0f);
            }
            // The largest 16-bit amount, 0x7FFF, is widened to the unlimited value and not to
            // 32767. This depends on the entry's layout, so it holds for every body version.
            EXPECT_EQ(loaded->order(1).amount0, OrderEntry::kUnlimited);
            EXPECT_EQ(loaded->order(1).amount1, -1);
            EXPECT_EQ(loaded->keepMaskB(), version == 0 ? 0u : 0x6u);
            EXPECT_EQ(loaded->keepMaskA(), version == 0 ? 0u : 0x2u);
        }
    }
}

// A checked load rejects 21 places or 21 entries as malformed and an entry of layout 4 as newer,
// while game data with too many elements still loads.
TEST_F(StoreKeeperBodyTest, CountsAbove20AndNewerEntryLayoutsAreRefusedFromOutside)
{
    KeeperLayout longPriority;
    longPriority.priority.push_back(kEmpty);
    KeeperLayout longOrders;
    longOrders.entries.emplace_back();
    KeeperLayout newerEntry;
    newerEntry.entries[5].layout = 4;
    EXPECT_FALSE(load(longPriority, true, LoadError::Malformed));
    EXPECT_FALSE(load(longOrders, true, LoadError::Malformed));
    EXPECT_FALSE(load(newerEntry, true, LoadError::NewerVersion));
    // The surplus still has to be read past, because the mark stands behind it in the bytes.
    EXPECT_TRUE(load(longPriority, false)) << "game data drops the surplus";
    EXPECT_TRUE(load(longOrders, false));
}

TEST_F(StoreKeeperBodyTest, AddingAGoodListedTwiceInALoadedOrderEmptiesTheLaterPlaces)
{
    KeeperLayout stored;
    // Loading does not tidy the list: the gap in front, the second 4 and the 25, which is no good,
    // all pass even a checked load.
    stored.priority = {kEmpty, 4, 9, 4, 25};
    stored.priority.resize(20, kEmpty);
    Core::RefPtr<StoreKeeper> keeper = load(stored, true);
    ASSERT_TRUE(keeper);
    // The good takes the first place that is empty or already its own, here place 0, and its later
    // places 1 and 3 are emptied. The other goods do not move up, so gaps remain.
    keeper->addToPriority(4);
    Priority expected;
    expected.fill(kEmpty);
    expected[0] = 4;
    expected[2] = 9;
    expected[4] = 25;
    EXPECT_EQ(keeper->priority(), expected);
}

} // namespace
