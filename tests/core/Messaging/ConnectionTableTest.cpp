/*
 * Tests an open-addressed hash table from 32-bit keys to pointers by checking where entries land
 * as well as what lookups return. homeOf computes the expected home slot, so a test can pick keys
 * that collide in a chosen place, and slotOf then shows the effect of probing and removal. A final
 * random run compares the table with a std::multimap, since equal keys may hold several values.
 */
#include "core/Messaging/ConnectionTable.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <random>
#include <vector>

namespace {

using Core::ConnectionTable;

// Drops the low four key bits, multiplies with 32-bit wraparound and masks, which needs slots to
// be a power of two. It must agree with the table's own hash, or the slots expected below no
// longer apply.
std::size_t homeOf(std::uint32_t key, std::size_t slots)
{
    return static_cast<std::uint32_t>((key >> 4) * 0x9E3779B1u) & (slots - 1);
}

// Distinct fake values: only their addresses matter.
struct Values {
    std::vector<int> storage = std::vector<int>(256);
    void* operator[](std::size_t i) { return &storage[i]; }
};

auto anyValue = [](void*) { return true; };

// Keys whose home slot in an 8-slot table is the given slot.
std::vector<std::uint32_t> keysHomedAt(std::size_t slot, std::size_t count)
{
    std::vector<std::uint32_t> keys;
    // Steps of 16 change the part of the key that homeOf keeps; smaller steps would yield keys
    // with the same hash.
    for (std::uint32_t k = 0; keys.size() < count; k += 16) {
        if (homeOf(k, 8) == slot) {
            keys.push_back(k);
        }
    }
    return keys;
}

TEST(ConnectionTable, EntriesSitInTheirHomeSlotOrTheNextFreeOne)
{
    ConnectionTable table;
    Values v;
    const auto at6 = keysHomedAt(6, 3);
    table.insert(at6[0], v[0]);
    EXPECT_EQ(table.slotCount(), ConnectionTable::kMinSlots);
    EXPECT_EQ(table.slotOf(v[0]), 6u);
    table.insert(at6[1], v[1]);
    EXPECT_EQ(table.slotOf(v[1]), 7u);
    table.insert(at6[2], v[2]);
    EXPECT_EQ(table.slotOf(v[2]), 0u) << "probing wraps around";
    EXPECT_EQ(table.find(at6[2], anyValue), v[2]);

    std::vector<void*> order;
    table.forEach([&order](void* value) { order.push_back(value); });
    EXPECT_EQ(order, (std::vector<void*>{v[2], v[0], v[1]})) << "walks go in slot order";
}

TEST(ConnectionTable, DoublesBeforeAnInsertionWhenTwiceTheCountExceedsSlotsMinusOne)
{
    ConnectionTable table;
    Values v;
    struct Step {
        std::size_t entriesAfter;
        std::size_t slots;
    };
    // The count before the insertion decides: with 3 entries 6 > 7 is false and 8 slots stay, with
    // 4 entries 8 > 7 holds and the fifth goes into 16.
    const Step steps[] = {{1, 8}, {4, 8}, {5, 16}, {8, 16}, {9, 32}, {16, 32}, {17, 64}};
    std::size_t inserted = 0;
    for (const Step& step : steps) {
        while (inserted < step.entriesAfter) {
            table.insert(static_cast<std::uint32_t>(inserted * 977), v[inserted]);
            ++inserted;
        }
        EXPECT_EQ(table.size(), step.entriesAfter);
        EXPECT_EQ(table.slotCount(), step.slots) << "after " << step.entriesAfter << " entries";
    }
}

TEST(ConnectionTable, RemovalShiftsTheProbeRunBack)
{
    ConnectionTable table;
    Values v;
    const auto at7 = keysHomedAt(7, 2);
    const auto at0 = keysHomedAt(0, 1);
    table.insert(at7[0], v[0]); // slot 7
    table.insert(at7[1], v[1]); // slot 0 (wrapped)
    table.insert(at0[0], v[2]); // slot 1, its home 0 taken
    ASSERT_EQ(table.slotOf(v[2]), 1u);

    EXPECT_FALSE(table.remove(at7[0], v[1])) << "value must match the key's entry";
    // A gap left in slot 7 would cut the run 7, 0, 1 for a lookup that stops at a free slot, so
    // both later entries move back.
    EXPECT_TRUE(table.remove(at7[0], v[0]));
    EXPECT_EQ(table.slotOf(v[1]), 7u) << "moved back to its home";
    EXPECT_EQ(table.slotOf(v[2]), 0u) << "moved back to its home";
    EXPECT_EQ(table.size(), 2u);
    EXPECT_FALSE(table.remove(at7[0], v[0]));
}

TEST(ConnectionTable, RandomInsertionsAndRemovalsMatchAMultimap)
{
    // Few distinct keys force long shared runs and equal keys.
    std::mt19937 rng(12345);
    ConnectionTable table;
    Values v;
    std::multimap<std::uint32_t, void*> model;
    std::vector<bool> present(256, false);
    for (int step = 0; step < 5000; ++step) {
        const std::size_t i = rng() % 256;
        // Indexes equal modulo 24 share a key, and the added constant wraps: i = 3 gives 48 - 16 =
        // 32, the key of i = 2. That leaves 17 distinct keys for 256 values.
        const std::uint32_t key = static_cast<std::uint32_t>(i % 24) * 16 + (i % 3 == 0 ? 0xFFFFFFF0u : 0u);
        if (!present[i]) {
            table.insert(key, v[i]);
            model.emplace(key, v[i]);
            present[i] = true;
        } else {
            EXPECT_TRUE(table.remove(key, v[i]));
            for (auto it = model.lower_bound(key); it != model.end() && it->first == key; ++it) {
                if (it->second == v[i]) {
                    model.erase(it);
                    // erase invalidates the iterator, so the loop must end before its increment.
                    break;
                }
            }
            present[i] = false;
        }
        ASSERT_EQ(table.size(), model.size());
    }
    for (std::size_t i = 0; i < 256; ++i) {
        const std::uint32_t key = static_cast<std::uint32_t>(i % 24) * 16 + (i % 3 == 0 ? 0xFFFFFFF0u : 0u);
        void* target = v[i];
        // Several values can share the key, so the predicate picks the one asked for.
        void* found = table.find(key, [target](void* value) { return value == target; });
        EXPECT_EQ(found != nullptr, present[i]) << "entry " << i;
    }
}

} // namespace
