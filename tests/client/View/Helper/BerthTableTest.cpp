// The harbour's berth table: which berths a town has, how ships and convoys take them in turn or
// spread out by their place value, how released berths are reused and where a berth lies.
#include "client/View/Helper/BerthTable.h"
#include "database/Geometry/Vector2.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

namespace {

using Client::BerthTable;

constexpr float kLength = 30.0f;

// Town 0 has 20 berths at x = 10, 20, …; town 1 none (equal starts); town 2 too many (250).
struct Harbour {
    std::vector<std::uint16_t> start{1, 21, 21, 271};
    std::vector<Database::Vector2> points;
    Harbour()
    {
        points.push_back({});
        for (int i = 0; i < 270; ++i) {
            points.push_back({10.0f * static_cast<float>(i + 1), -100.0f - static_cast<float>(i)});
        }
    }
    BerthTable::Points data() const { return {start, points, kLength}; }
};

TEST(BerthTableTest, TownsWithoutBerthsAndTownsBeyondTheTable)
{
    const Harbour harbour;
    BerthTable table;
    const struct {
        std::uint8_t town;
        std::size_t berths;
        std::uint8_t cursor;
    } cases[] = {{0, 20, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, BerthTable::kNone}, {200, 0, BerthTable::kNone}};
    for (const auto& c : cases) {
        table.setTown(c.town, harbour.data());
        EXPECT_EQ(table.size(), c.berths) << int{c.town};
        EXPECT_EQ(table.cursor(), c.cursor) << int{c.town};
        EXPECT_EQ(table.town(), c.berths == 0 && c.cursor == BerthTable::kNone ? BerthTable::kNone : c.town);
    }
    // No berths: nothing is handed out and nothing lies anywhere.
    table.setTown(1, harbour.data());
    EXPECT_EQ(table.allocate(4), BerthTable::kNone);
    const BerthTable::Place none = table.placeNew(8);
    EXPECT_FALSE(none.valid);
    EXPECT_FLOAT_EQ(none.p1.z, kLength);
}

TEST(BerthTableTest, BerthsLieAlongMinusZ)
{
    const Harbour harbour;
    BerthTable table;
    table.setTown(0, harbour.data());
    const BerthTable::Place place = table.place(3);
    ASSERT_TRUE(place.valid);
    EXPECT_FLOAT_EQ(place.p0.x, 40.0f);
    EXPECT_FLOAT_EQ(place.p0.z, -103.0f);
    EXPECT_FLOAT_EQ(place.p1.x, 40.0f);
    EXPECT_FLOAT_EQ(place.p1.z, -103.0f - kLength);
    EXPECT_FALSE(table.place(20).valid);
}

TEST(BerthTableTest, PlayersShipsTakeBerthsInTurnOthersSpreadOut)
{
    const Harbour harbour;
    BerthTable table;
    table.setTown(0, harbour.data());
    EXPECT_EQ(table.shipSlot(false, 0, 0, 4), BerthTable::kNone);
    EXPECT_EQ(table.shipSlot(true, BerthTable::kInTurnOwnerKind, 0, 8), 0);
    EXPECT_EQ(table.shipSlot(true, BerthTable::kInTurnOwnerKind, 0, 12), 1);
    EXPECT_EQ(table.cursor(), 2);
    // Another owner: (place + 5) mod 16 after the cursor; 11 starts at the cursor itself.
    EXPECT_EQ(table.shipSlot(true, 1, 0, 16), 2 + 5);
    EXPECT_EQ(table.shipSlot(true, 1, 11, 20), 2);
    EXPECT_EQ(table.cursor(), 2) << "the shared cursor stays";
    // Past the end the search starts at the cursor: the first free berth there is 3.
    table.setTown(0, harbour.data());
    for (std::int32_t key = 0; key < 10; ++key) {
        table.allocate(100 + key);
    }
    EXPECT_EQ(table.shipSlot(true, 1, 10, 24), 10);
}

TEST(BerthTableTest, ReleasedBerthsAreReusedAndKeysMove)
{
    const Harbour harbour;
    BerthTable table;
    table.setTown(0, harbour.data());
    for (std::int32_t key = 1; key <= 5; ++key) {
        EXPECT_EQ(table.allocate(key * 4), key - 1);
    }
    table.release(8);
    EXPECT_EQ(table.cursor(), 1);
    EXPECT_EQ(table.find(8), BerthTable::kNone);
    EXPECT_EQ(table.allocate(40), 1);
    EXPECT_EQ(table.cursor(), 5);
    // A ship joining a convoy hands its berth on; an unknown key is allocated.
    EXPECT_EQ(table.moveKey(12, 44), 2);
    EXPECT_EQ(table.find(44), 2);
    EXPECT_EQ(table.find(12), BerthTable::kNone);
    EXPECT_EQ(table.moveKey(999, 48), 5);
    EXPECT_TRUE(table.placeKnown(48).valid);
    EXPECT_FALSE(table.placeKnown(999).valid);
}

TEST(BerthTableTest, AFullTableGivesNone)
{
    const Harbour harbour;
    BerthTable table;
    table.setTown(0, harbour.data());
    for (std::int32_t key = 0; key < 20; ++key) {
        EXPECT_NE(table.allocate(key), BerthTable::kNone);
    }
    EXPECT_EQ(table.allocate(77), BerthTable::kNone);
    EXPECT_EQ(table.shipSlot(true, 1, 0, 78), BerthTable::kNone);
    EXPECT_FALSE(table.placeNew(79).valid);
}

} // namespace
