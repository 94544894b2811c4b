/*
 * Picks plunder by value and cuts an overloaded cargo down to its capacity. Goods must be sorted
 * with `sortGoodsByValue` before `pickPlunderGoods`, which works from the dear end of the list and
 * updates budget, space, goods and booty in place.
 */
#include "server/Battles/SeaBattlePlunder.h"

#include "database/Trade/GoodsContainer.h"

#include <algorithm>
#include <cstddef>

namespace Server::DbAccess {

void sortGoodsByValue(std::vector<PlunderGood>& goods)
{
    // Ascending, so the dearest good stands last; goods of equal value keep their order.
    std::stable_sort(goods.begin(), goods.end(),
                     [](const PlunderGood& a, const PlunderGood& b) { return a.unitValue < b.unitValue; });
}

void sortShipsByValue(std::vector<PlunderShip>& ships)
{
    std::stable_sort(ships.begin(), ships.end(),
                     [](const PlunderShip& a, const PlunderShip& b) { return a.value < b.value; });
}

namespace {

// Keeps one entry per good: a repeated good raises the existing amount.
void addToBooty(std::vector<Database::SeaBattle::BootyEntry>& booty, std::uint32_t good, std::uint32_t amount)
{
    for (auto& entry : booty) {
        if (entry.good == good) {
            entry.amount += amount;
            return;
        }
    }
    booty.push_back({good, amount});
}

} // namespace

bool pickPlunderGoods(std::int64_t& budget, std::vector<PlunderGood>& goods,
                      std::vector<Database::SeaBattle::BootyEntry>& booty, std::int64_t& space)
{
    // Walking backwards lets an emptied entry be erased without shifting those still to come.
    for (std::size_t index = goods.size(); index > 0 && budget > 0 && space > 0; --index) {
        PlunderGood& entry = goods[index - 1];
        const std::int64_t value = entry.unitValue;
        std::int64_t taken = std::min<std::int64_t>(space, entry.amount);
        std::int64_t cost = taken * value;
        if (cost > budget) {
            // The cost exceeds a positive budget, so `value` cannot be zero here. With budget 100
            // and 8 units at 30, 3 are taken for 90; the remaining 10 can still buy cheaper goods.
            taken = budget / value;
            cost = taken * value;
        }
        if (taken > 0) {
            addToBooty(booty, entry.good, static_cast<std::uint32_t>(taken));
            entry.amount -= static_cast<std::uint32_t>(taken);
        }
        budget -= cost;
        space -= taken;
        if (entry.amount == 0) {
            goods.erase(goods.begin() + static_cast<std::ptrdiff_t>(index - 1));
        }
    }
    // False means goods or space ran out, or the rest was too small for another unit.
    return budget <= 0;
}

std::int64_t shrinkCargoToCapacity(Database::GoodsContainer& cargo)
{
    // Read once, before the loop changes the cargo, so every good shrinks by the same ratio.
    const std::uint64_t total = cargo.total();
    const std::uint64_t capacity = cargo.capacity();
    if (total <= capacity) {
        return 0;
    }
    std::int64_t lost = 0;
    for (std::uint32_t good = 0; good < Database::kGoodCount; ++good) {
        const std::uint64_t amount = cargo.amount(good);
        if (amount == 0) {
            continue;
        }
        // Rounds down, so the kept amounts together never exceed the capacity: with 300 loaded and
        // room for 200, 50 units become 33 and 17 are lost.
        const auto kept = static_cast<std::uint32_t>(amount * capacity / total);
        const auto gone = static_cast<std::uint32_t>(amount - kept);
        lost += static_cast<std::int64_t>(cargo.price(good) * static_cast<float>(gone));
        cargo.setGoods(good, kept, -1.0f);
    }
    return lost;
}

} // namespace Server::DbAccess
