// The fire of a town, from its first building to its last ember. The fire keeps its whole state
// in its stored record (its stage, its strength, its four building lists and the step of its
// next spread wave), so a loaded game goes on with a fire as it was saved.
#include "database/Events/EventTownFire.h"
#include "database/GameNumbers.h"
#include "database/SeaMap/HideoutData.h"
#include "database/TownMap/Building.h"
#include "database/Towns/Town.h"
#include "database/World/World.h"
#include "server/Engine/ServerData.h"
#include "server/Towns/TownRules.h"
#include "server/World/EventRules.h"
#include "shared/Data/Files/DataMgr.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace Server {

namespace {

using Database::Building;
using Database::EventTownFire;
using Database::RecordArray;
namespace BuildingType = Database::BuildingType;

// The fire's stages.
constexpr std::uint32_t kIgnition = 0;
constexpr std::uint32_t kLighting = 1;
constexpr std::uint32_t kBurningOut = 2;
constexpr std::uint32_t kSpreading = 3;

// The fire's building lists.
constexpr std::size_t kToIgnite = 0;
constexpr std::size_t kToExtinguish = 1;
constexpr std::size_t kAffected = 2;
constexpr std::size_t kBurntOut = 3;

constexpr std::uint32_t kWave = 256; // steps between spread waves
// Ore, metal and pitch works burn most easily: they weigh three in the choice of the first building.
constexpr std::uint8_t kOreWorks = 5;
constexpr std::uint8_t kMetalWorks = 8;
constexpr std::uint8_t kPitchWorks = 15;
constexpr std::uint32_t kHeavyWeight = 3;
// Sparks reach buildings whose centres lie less than 20.8 apart.
constexpr float kSparkReach = 20.8f;
constexpr float kSparkReachSquared = 432.64f;
// The spread count where the rules have none: the hardest level, or a town outside a world.
constexpr std::uint32_t kDefaultSpread = 2;
constexpr std::uint8_t kMostSpread = 8;

bool isFlammable(std::uint8_t type)
{
    return type <= BuildingType::kLastProduction || type == BuildingType::kTownMonument ||
           type == BuildingType::kTownChapel || type == BuildingType::kTownHospital ||
           type == BuildingType::kTownCoinage || type == BuildingType::kTraderDepot ||
           type == BuildingType::kTraderHousing;
}

// A building the fire can take: one of an office (not the office building itself) that stands in
// the town.
bool isEligible(const Building& building, const Database::Town& town)
{
    return building.office && building.type != BuildingType::kTraderOffice && building.town.get() == &town;
}

bool isHeavy(std::uint8_t type)
{
    return type == kOreWorks || type == kMetalWorks || type == kPitchWorks;
}

std::uint32_t nextRandom(RuleContext& context)
{
    return context.random().nextUInt32();
}

// Entry 0 leaves the list and the last entry takes its place.
Core::RefPtr<Building> takeFirst(RecordArray<Building>& list)
{
    Core::RefPtr<Building> first = list.front();
    Database::removeUnordered(list, 0);
    return first;
}

void removeFrom(RecordArray<Building>& list, const Building* building)
{
    const std::size_t index = Database::indexOf(list, building);
    if (index != list.size()) {
        Database::removeUnordered(list, index);
    }
}

// The building's centre: the middle of its plot.
float centreX(const Building& building)
{
    return (building.plot.minX() + building.plot.maxX()) * 0.5f;
}

float centreY(const Building& building)
{
    return (building.plot.minY() + building.plot.maxY()) * 0.5f;
}

std::uint32_t spreadCount(RuleContext& context, const Database::Town& town)
{
    const Database::World* world = town.getWorld();
    const auto& spreads = context.rules().gameRules.ratStarts;
    if (world == nullptr || world->difficulty() >= spreads.size()) {
        return kDefaultSpread;
    }
    // The rules share the value with the rats; the fire takes no more than eight buildings a wave.
    return std::min(spreads[world->difficulty()], kMostSpread);
}

// Stage 0: the fire breaks out in one building, chosen at random when none was named.
std::uint32_t ignite(RuleContext& context, Database::Town& town, EventTownFire& fire, std::uint32_t due)
{
    if (fire.fireCounter == 0) {
        fire.fireCounter = 1;
    }
    if (fire.lists[kToIgnite].empty()) {
        const auto candidate = [](const Building& building) {
            return building.office && building.type != BuildingType::kTraderOffice;
        };
        std::uint32_t weighted = 0;
        for (const auto& building : town.buildings) {
            if (building && candidate(*building)) {
                weighted += isHeavy(building->type) ? kHeavyWeight : 1;
            }
        }
        if (weighted > 0) {
            std::uint32_t pick = nextRandom(context) % weighted;
            for (const auto& building : town.buildings) {
                if (!building || !candidate(*building)) {
                    continue;
                }
                const std::uint32_t weight = isHeavy(building->type) ? kHeavyWeight : 1;
                if (pick < weight) {
                    fire.lists[kToIgnite].push_back(building);
                    break;
                }
                pick -= weight;
            }
        }
    }
    fire.stage = kLighting;
    fire.endTime = due + kWave;
    return due + 1;
}

// Stage 1: the buildings of the wave catch fire one by one.
std::uint32_t light(ServerData& server, Database::Town& town, EventTownFire& fire, std::uint32_t due)
{
    if (fire.lists[kToIgnite].empty()) {
        fire.stage = kBurningOut;
        return due + 1;
    }
    const Core::RefPtr<Building> building = takeFirst(fire.lists[kToIgnite]);
    if (building && isEligible(*building, town)) {
        DbAccess::sendBuildingDamaged(server, *building);
        fire.lists[kAffected].push_back(building);
    }
    return due + nextRandom(server.context()) % 3 + 1;
}

// Stage 2: the burning buildings go out one by one; then the next wave, or the fire's end.
std::uint32_t burnOut(RuleContext& context, EventTownFire& fire, std::uint32_t due)
{
    if (!fire.lists[kToExtinguish].empty()) {
        const Core::RefPtr<Building> building = takeFirst(fire.lists[kToExtinguish]);
        if (building) {
            building->setByteC(0);
            fire.lists[kBurntOut].push_back(building);
            removeFrom(fire.lists[kAffected], building.get());
        }
        return due + nextRandom(context) % 3 + 1;
    }
    if (fire.fireCounter != 0) {
        fire.stage = kSpreading;
        if (due >= fire.endTime) {
            fire.endTime = due + 1;
        }
        return fire.endTime;
    }
    return 0;
}

// The flammable buildings next to the burning one that the sparks reach, walked along the town's
// chain of buildings (ordered by x) in both directions.
void collectNeighbours(const Database::Town& town, const EventTownFire& fire, const Building& burning,
                       std::vector<Building*>& candidates)
{
    const float x = burning.chainKey();
    const float cx = centreX(burning);
    const float cy = centreY(burning);
    const auto visit = [&](Building* next, auto step) {
        for (Building* other = next; other != nullptr; other = step(*other)) {
            if (!isEligible(*other, town) || !isFlammable(other->type)) {
                continue;
            }
            if (std::fabs(other->chainKey() - x) >= kSparkReach) {
                return;
            }
            const float dx = centreX(*other) - cx;
            const float dy = centreY(*other) - cy;
            if (dx * dx + dy * dy < kSparkReachSquared && !Database::contains(fire.lists[kAffected], other) &&
                !Database::contains(fire.lists[kBurntOut], other) &&
                std::find(candidates.begin(), candidates.end(), other) == candidates.end()) {
                candidates.push_back(other);
            }
        }
    };
    visit(burning.chainPrev.get(), [](const Building& b) { return b.chainPrev.get(); });
    visit(burning.chainNext.get(), [](const Building& b) { return b.chainNext.get(); });
}

// Stage 3: a spread wave. The sparks of the burning buildings light their neighbours, the burning
// ones are to go out.
std::uint32_t spread(RuleContext& context, Database::Town& town, EventTownFire& fire, std::uint32_t due)
{
    fire.lists[kToIgnite].clear();
    fire.lists[kToExtinguish].clear();
    if (fire.fireCounter > 0) {
        --fire.fireCounter;
    }
    if (fire.fireCounter > 0) {
        const std::uint32_t count = spreadCount(context, town);
        std::vector<Building*> candidates;
        for (const auto& burning : fire.lists[kAffected]) {
            if (burning) {
                collectNeighbours(town, fire, *burning, candidates);
            }
        }
        if (candidates.size() < count) {
            for (Building* candidate : candidates) {
                fire.lists[kToIgnite].emplace_back(candidate);
            }
        } else {
            for (std::uint32_t i = 0; i < count; ++i) {
                const std::size_t pick = nextRandom(context) % candidates.size();
                fire.lists[kToIgnite].emplace_back(candidates[pick]);
                candidates[pick] = candidates.back();
                candidates.pop_back();
            }
        }
    }
    for (const auto& burning : fire.lists[kAffected]) {
        fire.lists[kToExtinguish].push_back(burning);
    }
    if (!fire.lists[kToIgnite].empty()) {
        fire.stage = kLighting;
    } else {
        fire.stage = kBurningOut;
        fire.fireCounter = 0;
    }
    fire.endTime += kWave;
    return due + 1;
}

// The fire is out: the town no longer burns and the record leaves its events.
void endFire(Database::Town& town, EventTownFire& fire)
{
    town.setOnFire(false);
    if (town.dataPart) {
        auto& events = town.dataPart->events;
        const std::size_t index = Database::indexOf(events, &fire);
        if (index != events.size()) {
            Database::removeUnordered(events, index);
        }
    }
}

} // namespace

template <>
std::uint32_t runStoredEvent<Database::Town, Database::EventTownFire>(ServerData& server, Database::Town& town,
                                                                      Database::EventTownFire& fire)
{
    const std::uint32_t due = fire.dueTime();
    std::uint32_t next = 0;
    switch (fire.stage) {
    case kIgnition:
        next = ignite(server.context(), town, fire, due);
        break;
    case kLighting:
        next = light(server, town, fire, due);
        break;
    case kBurningOut:
        next = burnOut(server.context(), fire, due);
        if (next == 0) {
            endFire(town, fire);
        }
        break;
    case kSpreading:
        next = spread(server.context(), town, fire, due);
        break;
    default:
        // A stage no fire reaches (damaged data): the fire is out rather than burning for ever.
        endFire(town, fire);
        break;
    }
    fire.setDueTime(next);
    return next;
}

} // namespace Server
