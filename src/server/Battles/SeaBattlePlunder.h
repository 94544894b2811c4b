#pragma once
// What the winner of a sea battle takes: the loser's goods, most valuable first, as far as a
// budget and the winner's free hold allow; and a hold that lost ships keeps only what still fits.
#include "database/Battles/SeaBattle.h"

#include <cstdint>
#include <vector>

namespace Database {
class GoodsContainer;
class Ship;
} // namespace Database

namespace Server::DbAccess {

// A good of the loser's hold with its value per unit.
struct PlunderGood {
    std::uint32_t good = 0;
    std::uint32_t amount = 0;
    std::int32_t unitValue = 0;

    bool operator==(const PlunderGood&) const = default;
};

// A ship of the loser with its value.
struct PlunderShip {
    Database::Ship* ship = nullptr;
    std::int32_t value = 0;

    bool operator==(const PlunderShip&) const = default;
};

// Ascending by value; equal values keep their order in the list.
void sortGoodsByValue(std::vector<PlunderGood>& goods);
void sortShipsByValue(std::vector<PlunderShip>& ships);

// Takes goods from the end of the sorted list, the most valuable first, while budget and space
// last: as much of a good as fits, or as much as the budget pays for. What is taken leaves the
// list and joins the booty (amounts of a good already there are added to its entry); the budget
// and the space shrink by it. Answers whether the budget was used up.
bool pickPlunderGoods(std::int64_t& budget, std::vector<PlunderGood>& goods,
                      std::vector<Database::SeaBattle::BootyEntry>& booty, std::int64_t& space);

// A hold above its capacity keeps of every good its share of the capacity; answers the value
// of what was lost at the hold's own prices.
std::int64_t shrinkCargoToCapacity(Database::GoodsContainer& cargo);

} // namespace Server::DbAccess
