#include "server/Towns/TownPopulation.h"

#include "core/Report.h"
#include "database/Events/EventWorldEldermanEvent.h"
#include "database/GameNumbers.h"
#include "database/TownMap/Building.h"
#include "database/Towns/Town.h"
#include "database/Trade/TradeContainer.h"
#include "database/Traders/Office.h"
#include "database/Traders/Trader.h"
#include "database/World/GameDate.h"
#include "database/World/World.h"
#include "server/Engine/ServerData.h"
#include "server/Towns/OfficeRules.h"
#include "server/Towns/TownRules.h"
#include "shared/Data/Files/DataMgr.h"
#include "shared/DbAccess/TownValues.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <span>
#include <vector>

namespace Server::DbAccess {

namespace {

using Database::Building;
using Database::GameDate;
using Database::kGoodCount;
namespace BuildingType = Database::BuildingType;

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
    const std::uint64_t mood = std::min<std::uint32_t>(town.actAlq(), kMoodMax);
    std::uint64_t wealthy = 0;
    if (town.rankValue() <= kHighestPlainRank) {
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


// ---- Workers and the pool ----

using Database::Office;
using Database::OfficeSettings;

// Every worker stands for this many citizens.
constexpr std::uint32_t kPeoplePerWorker = 4;

constexpr std::uint32_t kCrisisFlag = Database::Town::kStatusRecover;

// The satisfaction level below which the town's workers leave.
constexpr std::uint32_t kContentLevel = 2;
// Emigrants per citizen: rate / 200 at satisfaction level 0, rate / 400 above.
constexpr std::uint64_t kUnhappyEmigration = 200;
constexpr std::uint64_t kEmigration = 400;

// A town whose church has not reached this stage takes no one past its size limit.
constexpr std::uint8_t kGrowingChurchStage = 3;
constexpr std::uint32_t kSizeLimit = 10000;

// A day's arrivals and departures are counted up to this many people.
constexpr std::uint32_t kMostMoves = 30000;

// The league's task of a sovereign in need keeps newcomers from the sovereign's region while it
// is still open.
constexpr std::uint32_t kSovereignInNeedTask = 19;
constexpr std::uint32_t kTaskClosed = 7;

// The rates of the world's difficulty; a difficulty past the rule rows takes the fixed rate.
struct PeopleRates {
    double plagueDead;  // of the citizens per day
    double emigrants;   // times the citizens per 200 or 400
    double beggars;     // of the idle above the town's share per day
};
constexpr float kPlagueDeadBeyond = 1.5f;
constexpr float kEmigrantsBeyond = 1.0f;
constexpr float kBeggarsBeyond = 0.1f;
constexpr double kPercent = 0.01;

PeopleRates peopleRates(const Shared::DataMgr& rules, const Database::Town& town)
{
    const Database::World* world = town.getWorld();
    const std::size_t level = world != nullptr ? world->difficulty() : 0;
    const auto& rows = rules.gameRules;
    const auto pick = [level](const std::array<float, 3>& row, float beyond) {
        return level < row.size() ? row[level] : beyond;
    };
    return {double{pick(rows.migrationPlagueDead, kPlagueDeadBeyond)} * kPercent,
            double{pick(rows.migrationWorkers, kEmigrantsBeyond)}, double{pick(rows.migrationBeggars, kBeggarsBeyond)}};
}

bool isGood(std::uint8_t good) { return good < kGoodCount; }

bool isPlayerOffice(const Office& office) { return office.getOwnerValue() == Database::Trader::kHumanPlayer; }

// How many a slot may employ at its efficiency.
std::uint32_t allowedWorkers(const OfficeSettings& settings, std::uint32_t slot)
{
    const std::uint64_t capacity = settings.workerMax[slot];
    return static_cast<std::uint32_t>(ceilDiv(capacity * settings.efficiency[slot], 100));
}

void setWorkers(OfficeSettings& settings, std::uint32_t slot, std::uint64_t workers)
{
    const auto stored = static_cast<std::uint16_t>(workers);
    if (settings.worker[slot] != stored) {
        settings.worker[slot] = stored;
        settings.changeMask = static_cast<std::uint16_t>(settings.changeMask | (OfficeSettings::kSlotChanged << slot));
    }
}

// Workers who lose their place become idle: four citizens each join the pool.
void toPool(std::uint64_t workers, std::uint32_t& citizens, std::uint32_t& pool)
{
    const std::uint64_t people = workers * kPeoplePerWorker;
    citizens = static_cast<std::uint32_t>(citizens - std::min<std::uint64_t>(citizens, people));
    pool = static_cast<std::uint32_t>(std::min<std::uint64_t>(pool + people, UINT32_MAX));
}

// Every place staffed above its allowance gives up the extra workers; their number.
std::uint64_t cutToAllowance(Database::Town& town, std::uint32_t& citizens, std::uint32_t& pool)
{
    std::uint64_t cut = 0;
    for (const auto& office : town.offices) {
        if (!office) {
            continue;
        }
        OfficeSettings& settings = office->settings;
        for (std::uint32_t slot = 0; slot < OfficeSettings::kSlotCount; ++slot) {
            const std::uint32_t allowed = allowedWorkers(settings, slot);
            if (isGood(settings.slotGood[slot]) && settings.worker[slot] > allowed) {
                cut += settings.worker[slot] - allowed;
                setWorkers(settings, slot, allowed);
            }
        }
    }
    toPool(cut, citizens, pool);
    return cut;
}

// The players' offices and the others, counted apart.
struct ByClass {
    std::uint64_t players = 0;
    std::uint64_t others = 0;
    std::uint64_t& of(const Office& office) { return isPlayerOffice(office) ? players : others; }
};

std::uint64_t slotVacancy(const OfficeSettings& settings, std::uint32_t slot)
{
    if (!isGood(settings.slotGood[slot])) {
        return 0;
    }
    const std::uint32_t allowed = allowedWorkers(settings, slot);
    return allowed > settings.worker[slot] ? allowed - settings.worker[slot] : 0;
}

std::uint64_t officeVacancies(const OfficeSettings& settings)
{
    std::uint64_t vacancies = 0;
    for (std::uint32_t slot = 0; slot < OfficeSettings::kSlotCount; ++slot) {
        vacancies += slotVacancy(settings, slot);
    }
    return vacancies;
}

// Splits the day's number between the players' offices (the first share, in tenths) and the
// others; a class that cannot take its share passes the rest on to the other.
ByClass splitShares(std::uint64_t total, std::uint64_t playerTenths, const ByClass& room)
{
    ByClass share;
    share.players = total * playerTenths / 10;
    share.others = total - share.players;
    if (share.players > room.players) {
        share.others += share.players - room.players;
        share.players = room.players;
    }
    if (share.others > room.others) {
        share.players += share.others - room.others;
        share.others = room.others;
    }
    share.players = std::min(share.players, room.players);
    return share;
}

// Whether the league's task for a sovereign in need of the town's region is still open.
bool arrivalsStopped(const Database::Town& town)
{
    const Database::World* world = town.getWorld();
    if (world == nullptr) {
        return false;
    }
    for (const auto& event : world->worldEvents()) {
        if (!event || event->kind() != Database::EventWorldEldermanEvent::kKind) {
            continue;
        }
        const auto* task = dynamic_cast<const Database::EventWorldEldermanEvent*>(event.get());
        if (task != nullptr && task->taskKind == kSovereignInNeedTask && task->stage < kTaskClosed &&
            task->valueA == town.region) {
            return true;
        }
    }
    return false;
}
} // namespace

void distributeTownHousing(RuleContext& context, Database::Town& town)
{
    Database::TradeContainer* market = town.market();
    if (market == nullptr) {
        return;
    }
    const Shared::DataMgr& rules = context.rules();
    std::vector<Building*> houses;
    for (const auto& building : town.buildings) {
        if (building && building->type == BuildingType::kTraderHousing &&
            Shared::DbAccess::TownValues::finished(*building)) {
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
            refreshOfficeStatistics(context, *office);
        }
    }
    recountTownTotals(rules, town);
    town.setStatusFlags(kOvercrowdedFlag, overcrowded);
}

void takeWorkersFromSlots(std::uint32_t& remaining, Office& office, std::uint32_t startSlot,
                          std::uint32_t classWorkers, std::uint32_t classShare)
{
    // A class without workers has nothing to give.
    if (classWorkers == 0) {
        return;
    }
    OfficeSettings& settings = office.settings;
    for (std::uint32_t i = 0; i < OfficeSettings::kSlotCount && remaining > 0; ++i) {
        const std::uint32_t slot = (startSlot + i) % OfficeSettings::kSlotCount;
        const std::uint16_t workers = settings.worker[slot];
        if (!isGood(settings.slotGood[slot]) || workers == 0) {
            continue;
        }
        const std::uint64_t part = ceilDiv(std::uint64_t{classShare} * workers, classWorkers);
        const auto taken = static_cast<std::uint32_t>(std::min<std::uint64_t>({part, remaining, workers}));
        setWorkers(settings, slot, workers - taken);
        remaining -= taken;
    }
}

void releaseTownWorkers(RuleContext& context, Database::Town& town, std::uint32_t& citizens, std::uint32_t& pool,
                        bool overHousing)
{
    const Database::TradeContainer* market = town.market();
    if (market == nullptr || town.offices.empty()) {
        return;
    }
    const PeopleRates rates = peopleRates(context.rules(), town);
    std::uint64_t quota = 0;
    if (overHousing) {
        const std::uint32_t room = market->valueA();
        quota = citizens > room ? (citizens - room) / kPeoplePerWorker : 0;
    } else if ((town.status.flagWord & Database::TownStatus::kPlagueFlag) != 0) {
        const auto dead = static_cast<std::uint64_t>(static_cast<double>(citizens) * rates.plagueDead);
        if (dead <= pool) {
            // The idle bury their own: no one loses a place.
            pool = static_cast<std::uint32_t>(pool - dead);
            return;
        }
        quota = std::max<std::uint64_t>((dead - pool) / kPeoplePerWorker, 1);
        pool = 0;
    } else {
        const std::uint64_t per = town.wealth() == 0 ? kUnhappyEmigration : kEmigration;
        quota = static_cast<std::uint64_t>(static_cast<double>(citizens) * rates.emigrants / static_cast<double>(per));
    }

    quota -= std::min(quota, cutToAllowance(town, citizens, pool));
    ByClass workers;
    for (const auto& office : town.offices) {
        if (!office) {
            continue;
        }
        for (std::uint32_t slot = 0; slot < OfficeSettings::kSlotCount; ++slot) {
            if (isGood(office->settings.slotGood[slot])) {
                workers.of(*office) += office->settings.worker[slot];
            }
        }
    }
    if (quota == 0) {
        return;
    }
    const ByClass share = splitShares(quota, 3, workers);

    // The day decides where the lay-offs start, so that they spread over the offices and places.
    const Database::World* world = town.getWorld();
    const std::uint32_t day = world != nullptr ? world->worldTime() / GameDate::kStepsPerDay : 0;
    const std::size_t count = town.offices.size();
    const std::size_t firstOffice = day % count;
    const std::uint32_t firstSlot = day % OfficeSettings::kSlotCount;
    // The shares never exceed the workers of their class, which fit 16 bits per slot.
    const auto narrow = [](std::uint64_t value) {
        return static_cast<std::uint32_t>(std::min<std::uint64_t>(value, UINT32_MAX));
    };
    std::uint32_t playersLeft = narrow(share.players);
    std::uint32_t othersLeft = narrow(share.others);
    for (std::size_t i = 0; i < count; ++i) {
        Office* office = town.offices[(firstOffice + i) % count].get();
        if (office == nullptr) {
            continue;
        }
        const bool player = isPlayerOffice(*office);
        std::uint32_t& left = player ? playersLeft : othersLeft;
        const std::uint32_t before = left;
        takeWorkersFromSlots(left, *office, firstSlot, narrow(player ? workers.players : workers.others),
                             narrow(player ? share.players : share.others));
        toPool(before - left, citizens, pool);
    }
}

bool hireTownWorkers(Database::Town& town, std::uint32_t& citizens, std::uint32_t& pool)
{
    const Database::TradeContainer* market = town.market();
    if (market == nullptr) {
        return false;
    }
    const std::uint32_t housing = market->valueA();
    std::uint64_t room = std::min<std::uint64_t>(housing > citizens ? housing - citizens : 0, pool);
    const std::uint64_t cut = cutToAllowance(town, citizens, pool);
    room += cut * kPeoplePerWorker;

    ByClass vacancies;
    for (const auto& office : town.offices) {
        if (office) {
            vacancies.of(*office) += officeVacancies(office->settings);
        }
    }
    if (room == 0 || vacancies.players + vacancies.others == 0) {
        return cut != 0;
    }
    const ByClass share = splitShares(room / kPeoplePerWorker, 7, vacancies);
    const std::uint64_t hired = share.players + share.others;
    if (hired == 0) {
        return cut != 0;
    }
    const std::uint64_t people = hired * kPeoplePerWorker;
    pool = static_cast<std::uint32_t>(pool - std::min<std::uint64_t>(pool, people));
    citizens = static_cast<std::uint32_t>(std::min<std::uint64_t>(citizens + people, UINT32_MAX));

    // The players' offices by their vacancies, and inside each office its places by theirs.
    std::uint64_t playersLeft = share.players;
    std::uint64_t othersLeft = share.others;
    for (const auto& office : town.offices) {
        if (!office) {
            continue;
        }
        OfficeSettings& settings = office->settings;
        if (isPlayerOffice(*office)) {
            const std::uint64_t officeVacant = officeVacancies(settings);
            if (officeVacant == 0 || playersLeft == 0) {
                continue;
            }
            const std::uint64_t forOffice =
                std::min(ceilDiv(share.players * officeVacant, vacancies.players), playersLeft);
            playersLeft -= forOffice;
            std::uint64_t officeLeft = forOffice;
            for (std::uint32_t slot = 0; slot < OfficeSettings::kSlotCount && officeLeft > 0; ++slot) {
                const std::uint64_t vacant = slotVacancy(settings, slot);
                const std::uint64_t taken = std::min({ceilDiv(forOffice * vacant, officeVacant), officeLeft, vacant});
                setWorkers(settings, slot, settings.worker[slot] + taken);
                officeLeft -= taken;
            }
        } else {
            for (std::uint32_t slot = 0; slot < OfficeSettings::kSlotCount && othersLeft > 0; ++slot) {
                const std::uint64_t taken = std::min(slotVacancy(settings, slot), othersLeft);
                setWorkers(settings, slot, settings.worker[slot] + taken);
                othersLeft -= taken;
            }
        }
    }
    return true;
}

void updateTownPopulation(RuleContext& context, Database::Town& town)
{
    Database::TradeContainer* market = town.market();
    if (market == nullptr) {
        return;
    }
    if (town.byteB() != 0) {
        town.setByteB(static_cast<std::uint8_t>(town.byteB() - 1));
    }

    // Newcomers come faster during the town's special periods, and a little faster with a school.
    std::uint64_t perCitizens = 5000;
    float rate = town.status.universityState != 0 ? 0.3f : 0.2f;
    if (town.countdowns()[1] != 0) {
        town.tickCountdowns();
        perCitizens = 2500;
        rate = 0.8f;
    } else if (town.countdowns()[0] != 0) {
        town.tickCountdowns();
        perCitizens = 3333;
        rate = 0.6f;
    }

    std::uint32_t citizens = market->countValue();
    std::uint32_t pool = market->sailors();
    const std::uint32_t mood = town.actAlq();
    const bool crisis = (town.status.flagWord & kCrisisFlag) != 0;
    // The idle the town supports.
    const std::uint64_t share = std::uint64_t{citizens} * mood / perCitizens + 5;
    std::uint32_t arrivals = 0;
    const bool welcoming = mood >= 61 || (mood >= 41 && !crisis);
    if (pool < share && welcoming && !arrivalsStopped(town)) {
        const float root = std::sqrt(static_cast<float>(std::uint64_t{citizens} + 625));
        const auto growth = static_cast<std::uint64_t>(root * rate);
        const std::uint64_t grown = std::min(pool + growth, share);
        arrivals = static_cast<std::uint32_t>(std::min<std::uint64_t>(grown - pool, kMostMoves));
        pool = static_cast<std::uint32_t>(grown);
    }

    if (market->valueA() < citizens) {
        releaseTownWorkers(context, town, citizens, pool, true);
    } else if ((town.status.flagWord & Database::TownStatus::kPlagueFlag) != 0 || town.wealth() < kContentLevel) {
        releaseTownWorkers(context, town, citizens, pool, false);
    } else {
        // A town whose church is not yet grand enough hires no one past its size limit: the rest of
        // the idle wait aside today.
        std::uint32_t offered = pool;
        if (std::uint64_t{pool} + citizens > kSizeLimit && town.status.buildingStage < kGrowingChurchStage) {
            offered = citizens >= kSizeLimit ? 0 : kSizeLimit - citizens;
        }
        const std::uint32_t aside = pool - offered;
        hireTownWorkers(town, citizens, offered);
        pool = offered + aside;
    }

    std::uint32_t departures = 0;
    if (pool > share) {
        const PeopleRates rates = peopleRates(context.rules(), town);
        const auto leaving = static_cast<std::uint64_t>(static_cast<double>(pool - share) * rates.beggars);
        departures = static_cast<std::uint32_t>(std::min<std::uint64_t>(leaving, pool - share));
        pool -= departures;
    }
    const auto net = static_cast<std::int32_t>(arrivals) - static_cast<std::int32_t>(std::min(departures, kMostMoves));
    market->setSmallValue(static_cast<std::uint16_t>(static_cast<std::int16_t>(net)));
    market->setSailors(pool);

    town.setStateValue(static_cast<std::uint16_t>(town.stateValue() * 9 / 10));
    distributeTownHousing(context, town);
}

void assignTownWorkers(RuleContext& context, Database::Town& town, bool offerPool)
{
    Database::TradeContainer* market = town.market();
    if (market == nullptr) {
        return;
    }
    std::uint32_t citizens = market->countValue();
    // Without the pool on offer only the workers freed from over-staffed places move.
    std::uint32_t offered = offerPool ? market->sailors() : 0;
    const std::uint32_t aside = market->sailors() - offered;
    const bool changed = hireTownWorkers(town, citizens, offered);
    market->setSailors(offered + aside);
    if (changed) {
        recountTownTotals(context.rules(), town);
        distributeTownHousing(context, town);
    }
}

void shrinkTownToHousing(RuleContext& context, Database::Town& town)
{
    Database::TradeContainer* market = town.market();
    if (market == nullptr) {
        return;
    }
    recountTownTotals(context.rules(), town);
    std::uint32_t citizens = market->countValue();
    std::uint32_t pool = market->sailors();
    releaseTownWorkers(context, town, citizens, pool, true);
    market->setSailors(pool);
    recountTownTotals(context.rules(), town);
    distributeTownHousing(context, town);
}

} // namespace Server::DbAccess
