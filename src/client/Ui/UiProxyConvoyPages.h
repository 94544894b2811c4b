#pragma once
// The records the fleet list's trade-route and expedition pages read from the convoy proxy: the
// entries of the two horizontal lists, the figures of a route's last run and its totals, and
// what one expedition carried, traded and earned.

#include "core/WideString.h"
#include "database/GameNumbers.h"

#include <array>
#include <cstdint>

namespace Database {
class AutoTradeLogic;
}

namespace Client {

// A convoy or cart train that runs an automatic trade route.
struct UiTradeRouteEntry {
    Core::WideString name;
    std::int32_t id = -1;
    std::uint8_t convoy = 1; // 0 for a cart train
};

// The trade-route record of one convoy or cart train: the route's last run and its totals.
struct UiRouteRecord {
    Core::WideString name;
    Core::WideString maxLoadTownName; // empty when the route names no town for its maximum load
    std::int32_t lastRunDays = 0;
    std::int32_t stops = 0;
    std::int32_t bought = 0;
    std::int32_t sold = 0;
    std::int32_t margin = 0;
    std::int32_t intoStock = 0;
    std::int32_t fromStock = 0;
    std::int32_t stockBalance = 0;
    std::int32_t repairs = 0;
    std::int32_t wages = 0;
    std::int32_t lastRunMargin = 0;
    std::int32_t loaded = 0;
    std::int32_t unloaded = 0;
    std::int32_t averageLoad = 0;
    std::int32_t maxLoad = 0;
    std::int32_t activeDays = 0;
    std::int32_t marginPerDay = 0;
    std::uint16_t battlesA = 0;
    std::uint16_t battlesB = 0;
};

// The figures of the route's last run and its totals, for a convoy's or cart train's route at
// world step now: all but the two names. The route's sums as the server books them: A bought
// (and taken in from stock), B sold, C taken from stock, D put into stock, E repairs, F wages,
// G loaded, H unloaded.
void fillRouteFigures(const Database::AutoTradeLogic& route, std::int64_t now, UiRouteRecord& record);

// One of the player's expeditions.
struct UiExpeditionEntry {
    Core::WideString name;
    std::int32_t id = -1;
};

// What the expedition page shows of one expedition.
struct UiExpeditionInfo {
    static constexpr std::int32_t kNoGood = static_cast<std::int32_t>(Database::kNoGood);

    std::uint32_t sentOn = 0; // world step of the departure
    std::int32_t days = 0;    // days since its arrival, or until it arrives
    bool arrived = false;
    Core::WideString portName;
    Core::WideString convoyName;
    std::array<std::int32_t, 3> exportGoods = {kNoGood, kNoGood, kNoGood};
    std::array<std::int32_t, 3> importGoods = {kNoGood, kNoGood, kNoGood};
    std::array<std::int32_t, 3> exportAmounts = {};
    std::array<std::int32_t, 3> importAmounts = {};
    std::array<std::int32_t, 3> soldAmounts = {};
    std::array<std::int32_t, 3> boughtAmounts = {};
    std::array<std::int32_t, 3> salePrices = {};
    std::array<std::int32_t, 3> purchasePrices = {};
    std::uint8_t exportLoad = 0; // per cent
    std::uint8_t importLoad = 0;
    std::int32_t result = 0; // gold
};

} // namespace Client
