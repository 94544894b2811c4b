// The sea-battle booty: the most valuable goods first as far as budget and hold allow, a second
// pick after the hold grew taking on from what the first left, and a hold that shrank keeping
// each good's share of what still fits.
#include "database/Fleet/Ship.h"
#include "database/Trade/GoodsContainer.h"
#include "server/Battles/SeaBattlePlunder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

using Server::DbAccess::PlunderGood;
using Booty = std::vector<Database::SeaBattle::BootyEntry>;

std::vector<PlunderGood> threeGoods()
{
    return {{0, 10, 5}, {1, 10, 20}, {2, 5, 100}};
}

TEST(SeaBattlePlunder, PicksTheMostValuableGoodsWithinBudgetAndSpace)
{
    struct Case {
        const char* name;
        std::int64_t budget;
        std::int64_t space;
        Booty booty;
        std::vector<std::uint32_t> left; // amounts left in the list, in list order
        std::int64_t budgetLeft;
        std::int64_t spaceLeft;
        bool usedUp;
    };
    const std::vector<Case> cases = {
        {"everything", 1000, 100, {{2, 5}, {1, 10}, {0, 10}}, {}, 250, 75, false},
        // Each good is cut to what the budget still pays for, and the cheaper goods go on.
        {"budget", 250, 100, {{2, 2}, {1, 2}, {0, 2}}, {8, 8, 3}, 0, 94, true},
        {"space", 1000, 7, {{2, 5}, {1, 2}}, {10, 8}, 460, 0, false},
        {"nothing affordable", 4, 100, {}, {10, 10, 5}, 4, 100, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto goods = threeGoods();
        Booty booty;
        std::int64_t budget = c.budget;
        std::int64_t space = c.space;
        EXPECT_EQ(Server::DbAccess::pickPlunderGoods(budget, goods, booty, space), c.usedUp);
        EXPECT_EQ(booty, c.booty);
        std::vector<std::uint32_t> left;
        for (const auto& entry : goods) {
            left.push_back(entry.amount);
        }
        EXPECT_EQ(left, c.left);
        EXPECT_EQ(budget, c.budgetLeft);
        EXPECT_EQ(space, c.spaceLeft);
    }
}

TEST(SeaBattlePlunder, ASecondPickTakesOnlyWhatTheFirstLeftAndAddsToItsEntries)
{
    auto goods = threeGoods();
    Booty booty;
    std::int64_t budget = 1000;
    std::int64_t space = 7;
    Server::DbAccess::pickPlunderGoods(budget, goods, booty, space);
    space += 10; // a captured ship's hold
    Server::DbAccess::pickPlunderGoods(budget, goods, booty, space);
    EXPECT_EQ(booty, (Booty{{2, 5}, {1, 10}, {0, 2}}));
    ASSERT_EQ(goods.size(), 1u);
    EXPECT_EQ(goods[0].amount, 8u);
}

TEST(SeaBattlePlunder, SortsKeepEqualValuesInListOrder)
{
    std::vector<PlunderGood> goods = {{7, 1, 30}, {3, 1, 10}, {5, 1, 30}, {1, 1, 10}};
    Server::DbAccess::sortGoodsByValue(goods);
    std::vector<std::uint32_t> order;
    for (const auto& entry : goods) {
        order.push_back(entry.good);
    }
    EXPECT_EQ(order, (std::vector<std::uint32_t>{3, 1, 7, 5}));

    const auto dear = Core::makeRef<Database::Ship>();
    const auto cheap = Core::makeRef<Database::Ship>();
    const auto alsoDear = Core::makeRef<Database::Ship>();
    std::vector<Server::DbAccess::PlunderShip> ships = {{dear.get(), 500}, {cheap.get(), 100}, {alsoDear.get(), 500}};
    Server::DbAccess::sortShipsByValue(ships);
    EXPECT_EQ(ships, (std::vector<Server::DbAccess::PlunderShip>{{cheap.get(), 100}, {dear.get(), 500},
                                                                 {alsoDear.get(), 500}}));
}

TEST(SeaBattlePlunder, AnOverfullHoldKeepsEachGoodsShareOfItsCapacity)
{
    auto cargo = Core::makeRef<Database::GoodsContainer>();
    cargo->setCapacity(100);
    cargo->setGoods(3, 150, 2.5f);
    cargo->setGoods(4, 50, 10.0f);
    cargo->clearChangeBits();
    EXPECT_EQ(Server::DbAccess::shrinkCargoToCapacity(*cargo), 187 + 250);
    EXPECT_EQ(cargo->amount(3), 75u);
    EXPECT_EQ(cargo->amount(4), 25u);
    EXPECT_EQ(cargo->total(), 100u);
    EXPECT_FLOAT_EQ(cargo->price(3), 2.5f);
    EXPECT_NE(cargo->changeBits() & Database::GoodsContainer::goodBit(3), 0u);

    // Amounts whose product with the capacity passes 32 bits.
    cargo->setCapacity(200000);
    cargo->setGoods(3, 300000, 0.0f);
    cargo->setGoods(4, 100000, 0.0f);
    EXPECT_EQ(Server::DbAccess::shrinkCargoToCapacity(*cargo), 0);
    EXPECT_EQ(cargo->amount(3), 150000u);
    EXPECT_EQ(cargo->amount(4), 50000u);

    // A hold within its capacity is left alone.
    cargo->clearChangeBits();
    EXPECT_EQ(Server::DbAccess::shrinkCargoToCapacity(*cargo), 0);
    EXPECT_EQ(cargo->changeBits(), 0u);
}

} // namespace
