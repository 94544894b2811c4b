#include "database/Traders/TownCondition.h"

#include "database/Towns/Town.h"

namespace Database {

bool TownCondition::matches(const Town* town) const
{
    if (town == nullptr) {
        return false;
    }
    // Index and region are bytes compared with the whole 24-bit value: above 255
    // never matches.
    switch (kind()) {
    case kEveryTown:
        return true;
    case kTownIndex:
        return town->index == value();
    case kRegion:
        return town->region == value();
    case kHighestRank:
        return town->rankValue() == kHighestRankValue;
    case kRankAtLeast:
        return town->rankValue() >= value();
    default:
        return false;
    }
}

} // namespace Database
