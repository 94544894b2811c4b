// The requests to convoys, cart trains, storekeepers, observations, trade, automatic trade, ships,
// battles and upgrades: their bytes, the target and sail orders shown in the client's copy at
// once, the name of a route and the price factor of a route's order.
#include "client/SendRequestTables.h"
#include "support/Bytes.h"

#include <gtest/gtest.h>

namespace {

using namespace SendTest;
using Database::SeaBattleShip;
using TestSupport::hex;

// Writes requests against a RequestWorld and checks what comes out. The table-driven test gives
// each row a world of its own, because some builders change the world they are given. The target
// and sail tests look past the bytes at the battle ship itself: they clear its change bits, write
// the request through streamOf and then read the bits that writing set. The last two tests check a
// string and a price calculation.
TEST(SendFleetRequests, WriteTheirFieldsInWireOrder)
{
    for (const RequestRow& row : fleetRequestRows()) {
        RequestWorld world;
        EXPECT_EQ(hex(world.streamOf(row.build(world))), hex(row.bytes)) << row.name;
    }
}

TEST(SendFleetRequests, TargetOrderShowsInTheClientsShipWhenWritten)
{
    RequestWorld world;
    SeaBattleShip& ship = *world.battleShip;
    auto* request = new Client::ActionSeaBattleShipTarget(&ship, world.enemyShip.get());
    // Cleared after the request is built, so the bits compared below come from writing it and not
    // from building it or the world.
    ship.clearChangeBits();
    EXPECT_EQ(ship.target(), nullptr) << "nothing changes before the request is written";
    world.streamOf(request);
    EXPECT_EQ(ship.target(), world.enemyShip.get());
    EXPECT_EQ(ship.tactic(), 1u) << "an enemy is attacked";
    EXPECT_TRUE(ship.autoSteering());
    EXPECT_EQ(ship.changeBits(), SeaBattleShip::kChangeTarget | SeaBattleShip::kChangeOrders);

    world.streamOf(new Client::ActionSeaBattleShipTarget(&ship, world.ownShip.get()));
    EXPECT_EQ(ship.target(), world.ownShip.get());
    EXPECT_EQ(ship.tactic(), 3u) << "a ship of the same side is followed";
    EXPECT_FALSE(ship.autoSteering());

    ship.clearChangeBits();
    // The target is still ownShip here, so the null below proves that a position order drops it.
    // This constructor takes the position before the ship.
    world.streamOf(new Client::ActionSeaBattleShipTarget(Database::Vector4{10.0f, 0.0f, 10.0f, 1.0f}, &ship));
    EXPECT_EQ(ship.target(), nullptr);
    EXPECT_EQ(ship.tactic(), 5u);
    EXPECT_FALSE(ship.autoSteering());
    EXPECT_EQ(ship.changeBits(), SeaBattleShip::kChangeCourse | SeaBattleShip::kChangeTarget |
                                     SeaBattleShip::kChangeOrders);
}

TEST(SendFleetRequests, SailOrderStepsTheClientsSailLevelWithinItsRange)
{
    struct Case {
        std::uint8_t level;
        bool raise;
        std::uint8_t expected;
    };
    // Raising at 4 and lowering at 0 leave the level alone; the other cases move it by one, as 3
    // raised gives 4.
    const Case cases[] = {{4, true, 4}, {0, false, 0}, {2, true, 3}, {2, false, 1}, {3, true, 4}, {1, false, 0}};
    for (const Case& c : cases) {
        RequestWorld world;
        SeaBattleShip& ship = *world.battleShip;
        ship.setSailLevel(c.level);
        ship.clearChangeBits();
        const auto stream = world.streamOf(new Client::ActionSeaBattleShipSails(&ship, c.raise));
        // Six bytes are one for the request code, four for the ship id and one for the direction.
        EXPECT_EQ(stream.size(), 6u) << "the request goes out in any case";
        EXPECT_EQ(ship.sailLevel(), c.expected) << int(c.level) << (c.raise ? " raised" : " lowered");
        EXPECT_EQ(ship.changeBits(), c.level != c.expected ? SeaBattleShip::kChangeSailLevel : 0u)
            << int(c.level) << (c.raise ? " raised" : " lowered");
    }
}

TEST(SendFleetRequests, RouteNameEndsAtItsFirstZero)
{
    RequestWorld world;
    Core::WideString name;
    const char16_t units[] = {u'A', 0, u'B', 0};
    // The explicit count of 4 keeps the zero and the B inside the string; the written count of 2
    // covers the A and its closing zero.
    name.assignChars(units, 4);
    EXPECT_EQ(hex(world.streamOf(new Client::ActionAutoTradeName(world.train.get(), name))),
              hex(Wire(86).u32(0).u32(kTrain).u32(2).u16(u'A').u16(0)));
}

TEST(SendFleetRequests, PriceFactorOfAnOrderIsHeldBetweenItsBounds)
{
    struct Case {
        float price;
        float basePrice;
        float expected;
    };
    const Case cases[] = {
        {9.1f, 10.0f, 1.0f},   // (9.1 + 0.9) / 10
        {14.1f, 10.0f, 1.5f},  // (14.1 + 0.9) / 10
        {0.0f, 10.0f, 0.9f},   // 0.09 rises to the lower bound
        {100.0f, 10.0f, 2.0f}, // 10.09 falls to the upper bound
        {5.0f, 0.0f, 2.0f},    // a good without a base price
    };
    for (const Case& c : cases) {
        EXPECT_FLOAT_EQ(Client::ActionAutoTradeOrder::priceFactor(c.price, c.basePrice), c.expected)
            << c.price << " over " << c.basePrice;
    }
}

} // namespace
