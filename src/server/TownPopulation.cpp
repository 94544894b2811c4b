#include "server/TownPopulation.h"

#include "core/Report.h"
#include "database/TownMap/Building.h"
#include "database/Towns/Town.h"
#include "database/Trade/TradeContainer.h"
#include "database/Traders/Office.h"
#include "server/OfficeRules.h"
#include "server/ServerData.h"
#include "server/TownRules.h"
#include "shared/Data/Files/DataMgr.h"
#include "shared/DbAccess/TownValues.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace Server::DbAccess {

namespace {

using Database::Building;

constexpr std::uint8_t kTraderHousing = 49;
constexpr std::uint32_t kRankBonusFlag = 0x10;
constexpr std::uint32_t kOvercrowdedFlag = 0x20;
constexpr std::uint32_t kHighestPlainRank = 1;
constexpr std::uint32_t kMoodMax = 100;

// The classes in the order houses are handed out: rich, middle, poor.
enum Class : std::size_t { kRich, kMiddle, kPoor, kClassCount };
using PerClass = std::array<std::uint64_t, kClassCount>;
// The style of a class's smallest house; the two larger sizes follow it.
constexpr std::array<std::uint8_t, kClassCount> kStyleBase = {7, 4, 1};
constexpr std::uint8_t kEmptyStyle = 0;
constexpr std::uint32_t kOccupantsMax = 0xFF;

// A class fills its houses unevenly once it has 110 people and at least three houses of 55.
constexpr std::uint64_t kUnevenFrom = 110;
constexpr std::uint64_t kUnevenShare = 55;
constexpr std::uint64_t kUnevenHouses = 3;

std::uint64_t ceilDiv(std::uint64_t value, std::uint64_t divisor)
{
    return (value + divisor - 1) / divisor;
}

// The town's people by class: the wealthier share grows with the mood and the town's rank.
PerClass peopleByClass(const Database::Town& town, std::uint64_t citizens)
{
    const std::uint64_t mood = std::min<std::uint32_t>(town.actAlq, kMoodMax);
    std::uint64_t wealthy = 0;
    if (town.rankValue <= kHighestPlainRank) {
        wealthy = mood / 10;
    } else if ((town.status.flagWord & kRankBonusFlag) != 0) {
        wealthy = mood / 2;
    } else {
        wealthy = mood / 3;
    }
    const std::uint64_t poor = (100 - wealthy) * citizens / 100;
    const std::uint64_t middle = (citizens - poor) * 2 / 3;
    return {citizens - poor - middle, middle, poor};
}

// Too few houses: the rich and the middle class give up houses in turn, the rich first, until
// the wanted houses match those there are; a class without houses left lets the other give.
// The poor keep theirs unless the houses cannot even hold them.
void giveUpHouses(PerClass& houses, std::uint64_t count)
{
    const std::uint64_t total = houses[kRich] + houses[kMiddle] + houses[kPoor];
    std::uint64_t excess = total - count;
    const std::uint64_t rich = houses[kRich];
    const std::uint64_t middle = houses[kMiddle];
    // While both have houses, the rich give one in every odd turn.
    const std::uint64_t turns = rich <= middle ? (rich == 0 ? 0 : 2 * rich - 1) : 2 * middle;
    const std::uint64_t alternating = std::min(excess, turns);
    std::uint64_t fromRich = (alternating + 1) / 2;
    std::uint64_t fromMiddle = alternating / 2;
    excess -= alternating;
    if (rich <= middle) {
        const std::uint64_t more = std::min(excess, middle - fromMiddle);
        fromMiddle += more;
        excess -= more;
    } else {
        const std::uint64_t more = std::min(excess, rich - fromRich);
        fromRich += more;
        excess -= more;
    }
    houses[kRich] -= fromRich;
    houses[kMiddle] -= fromMiddle;
    houses[kPoor] -= std::min(excess, houses[kPoor]);
}

// Spare houses go one at a time to the class with the most people per house; on equal figures
// the richer class.
void handOutSpareHouses(PerClass& houses, const PerClass& people, std::uint64_t spare)
{
    for (; spare > 0; --spare) {
        std::size_t best = kRich;
        for (std::size_t c = kMiddle; c < kClassCount; ++c) {
            // people[c] / houses[c] > people[best] / houses[best], with no houses counting as none per house.
            const bool higher = houses[c] != 0 && (houses[best] == 0 ? people[c] > 0
                                                                     : people[c] * houses[best] > people[best] * houses[c]);
            if (higher) {
                best = c;
            }
        }
        ++houses[best];
    }
}

// Puts a class's people into its houses: the first house takes a full house and each next one
// a constant step fewer, or every house a full one; the last takes whoever is left.
void fillHouses(std::span<Building* const> houses, std::uint64_t people, std::uint64_t tenants, std::uint8_t styleBase,
                const std::array<std::uint8_t, 3>& sizeLimits)
{
    const std::uint64_t count = houses.size();
    std::int64_t step = 0;
    if (people >= kUnevenFrom) {
        const std::uint64_t spread = std::min(count, people / kUnevenShare);
        if (spread >= kUnevenHouses) {
            const auto perHouse = static_cast<std::int64_t>(people / spread);
            step = 2 * (static_cast<std::int64_t>(tenants) - perHouse) / static_cast<std::int64_t>(spread - 1);
        }
    }
    std::uint64_t left = people;
    for (std::size_t i = 0; i < houses.size(); ++i) {
        std::uint64_t takes = left;
        if (i + 1 < houses.size()) {
            const std::int64_t target = static_cast<std::int64_t>(tenants) - static_cast<std::int64_t>(i) * step;
            const auto bounded = static_cast<std::uint64_t>(std::clamp<std::int64_t>(target, 0, kOccupantsMax));
            takes = std::min(bounded, left);
        }
        left -= takes;
        const auto occupants = static_cast<std::uint8_t>(std::min<std::uint64_t>(takes, kOccupantsMax));
        const std::uint8_t size = occupants >= sizeLimits[0] ? 2 : occupants >= sizeLimits[1] ? 1 : 0;
        houses[i]->setStateBytes(static_cast<std::uint8_t>(styleBase + size), occupants);
    }
}

} // namespace

void distributeTownHousing(ServerData& server, Database::Town& town)
{
    Database::TradeContainer* market = town.market();
    if (market == nullptr) {
        return;
    }
    const Shared::DataMgr& rules = server.rules();
    std::vector<Building*> houses;
    for (const auto& building : town.buildings) {
        if (building && building->type == kTraderHousing && Shared::DbAccess::TownValues::finished(*building)) {
            houses.push_back(building.get());
        }
    }

    PerClass people = peopleByClass(town, market->countValue());
    const std::uint64_t tenants = rules.tradeSystem.tenants;
    PerClass classHouses = {};
    bool overcrowded = people[kPoor] > 0;
    if (tenants == 0) {
        CORE_REPORT(ServerData::kReportChannel, "Server::DbAccess::distributeTownHousing",
                    "The tenants per house (\"Mieter\") are 0 in the rules: the houses stay empty");
    } else {
        for (std::size_t c = 0; c < kClassCount; ++c) {
            classHouses[c] = ceilDiv(people[c], tenants);
        }
        const std::uint64_t wanted = classHouses[kRich] + classHouses[kMiddle] + classHouses[kPoor];
        if (houses.size() < wanted) {
            giveUpHouses(classHouses, houses.size());
            // Who finds no room in a class's houses moves down to the next class.
            for (std::size_t c = kRich; c < kPoor; ++c) {
                const std::uint64_t room = tenants * classHouses[c];
                if (people[c] > room) {
                    people[c + 1] += people[c] - room;
                    people[c] = room;
                }
            }
        } else {
            handOutSpareHouses(classHouses, people, houses.size() - wanted);
        }
        const std::uint64_t poorRoom = tenants * classHouses[kPoor];
        overcrowded = people[kPoor] > 0 && people[kPoor] >= poorRoom;
        // The poor who find no room stay unhoused.
        people[kPoor] = std::min(people[kPoor], poorRoom);
    }

    std::size_t first = 0;
    for (std::size_t c = 0; c < kClassCount; ++c) {
        const std::span<Building* const> ofClass(houses.data() + first, classHouses[c]);
        fillHouses(ofClass, people[c], tenants, kStyleBase[c], rules.buildings.renters);
        first += classHouses[c];
    }
    for (std::size_t i = first; i < houses.size(); ++i) {
        houses[i]->setStateBytes(kEmptyStyle, 0);
    }

    for (const auto& office : town.offices) {
        if (office) {
            refreshOfficeStatistics(server, *office);
        }
    }
    recountTownTotals(rules, town);
    if (town.status.setFlags(kOvercrowdedFlag, overcrowded)) {
        town.markChanged(Database::Town::kStatusChanged);
    }
}

} // namespace Server::DbAccess
