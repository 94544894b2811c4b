#pragma once
// The records the building screens read from the building proxy: the player's own business and
// house, another trader's business and house, any building's owner and date, and a building's
// description. Each starts neutral (numbers 0, texts empty, type 50 where one is held).

#include "core/WideString.h"
#include "database/GameNumbers.h"
#include "database/World/GameDate.h"

#include <cstdint>
#include <vector>

namespace Client {

// One input good of a business: its stock in the office and its daily need.
struct UiBusinessInput {
    std::int32_t good = Database::kNoGood;
    std::uint32_t stock = 0;
    float dailyNeed = 0.0f;
};

struct UiBusinessRecord {
    std::uint32_t businesses = 0; // capacity / the good's workers per business
    std::uint32_t workers = 0;
    std::uint32_t capacity = 0; // workers the businesses hold
    std::uint32_t cost = 0;     // per day: the businesses' costs and the wages
    std::int32_t good = Database::kNoGood;
    std::uint32_t stock = 0;
    float outputPerDay = 0.0f;
    std::vector<UiBusinessInput> inputs;
    std::uint8_t efficiency = 0;
    std::uint32_t reserved = 0;
    std::uint8_t slotFound = 0;
    std::uint8_t slotMatched = 0;
};

struct UiHouseRecord {
    std::uint32_t renters = 0;
    std::uint32_t wealthClass = 0; // 0..2, 3 for a variant outside 1..9
    std::uint32_t houses = 0;
    std::uint32_t rentersInAll = 0;
    std::uint32_t capacity = 0;
    // Wealth classes 2, 1 and 0 in that order: the office's renters and the places of its
    // houses of the class.
    std::uint32_t classRenters[3] = {};
    std::uint32_t classCapacity[3] = {};
    std::uint32_t upkeepSum = 0; // the rules' upkeep byte of each house's variant
    std::uint32_t rentSum = 0;   // the rules' rent byte of each house's class times its renters
    std::uint32_t reserved = 0;
    std::uint8_t reservedByte = 0;
    std::uint8_t filled = 0;
};

struct UiForeignBusinessRecord {
    std::uint32_t businesses = 0;
    std::uint32_t workers = 0;
    std::uint32_t capacity = 0;
    Core::WideString firstName;
    Core::WideString lastName;
    Database::GameDate date;
    std::uint8_t reserved = 0;
};

struct UiForeignHouseRecord {
    std::uint32_t renters = 0;
    std::uint32_t wealthClass = 0;
    std::uint32_t houses = 0;
    std::uint32_t rentersInAll = 0;
    std::uint32_t capacity = 0;
    Core::WideString firstName;
    Core::WideString lastName;
    Database::GameDate date;
    std::uint8_t reserved = 0;
};

struct UiBuildingRecord {
    std::uint32_t type = 50;
    Database::GameDate date;
    Core::WideString firstName;
    Core::WideString lastName;
};

// A good a building site still waits for.
struct UiConstructionNeed {
    std::int32_t good = Database::kNoGood;
    std::uint32_t amount = 0;
};

struct UiDescriptionRecord {
    std::uint32_t type = 50; // set only while the building is under construction
    std::vector<UiConstructionNeed> needs;
    std::uint32_t reserved[2] = {};
    std::uint32_t remaining = 0; // the site's build counter
    std::uint8_t variant = 0;
    std::uint8_t underConstruction = 0;
    std::uint8_t variantAboveZero = 0;
};

} // namespace Client
