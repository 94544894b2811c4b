#include "server/World/WorldWeather.h"

#include "core/MT19937.h"
#include "core/RefPtr.h"
#include "database/Events/EventWorldWeather.h"
#include "database/Fleet/Convoy.h"
#include "database/GameNumbers.h"
#include "database/SeaMap/Flotsam.h"
#include "database/SeaMap/Storm.h"
#include "database/Towns/Town.h"
#include "database/Trade/GoodsContainer.h"
#include "database/Traders/Trader.h"
#include "database/World/GameDate.h"
#include "database/World/World.h"
#include "server/Engine/ServerActionDbUpdate.h"
#include "server/Engine/ServerData.h"
#include "server/Engine/ServerMessages.h"
#include "server/Players/MessageActions.h"
#include "server/Players/UserMessages.h"
#include "server/Towns/TownRules.h"
#include "server/Trade/TraderRules.h"
#include "server/World/EventRules.h"
#include "server/World/FlotsamActions.h"
#include "shared/Data/Files/DataMgr.h"
#include "shared/DbAccess/PlayerRank.h"
#include "shared/DbAction/Game/DbActionGameFlotsamRemove.h"
#include "shared/DbAction/Game/DbActionGameStormCreate.h"
#include "shared/Map/MapPoint.h"
#include "shared/Map/NavMap.h"
#include "shared/RandomBelow.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>

namespace Server {

namespace {

using Database::GameDate;
using Shared::GameRulesData;
using Shared::SeaMapData;

constexpr std::uint32_t kHalfDay = GameDate::kStepsPerDay / 2;
// The weather step looks at most ninety days ahead.
constexpr std::uint32_t kLookAhead = 90 * GameDate::kStepsPerDay;
// A season that allows no weather is looked at again this many steps later.
constexpr std::uint32_t kEmptySeasonRetry = 10;
// Storms and flotsam are drawn about every second day.
constexpr std::uint32_t kStormTimerBase = 2 * GameDate::kStepsPerDay;
constexpr std::uint32_t kStormTimerSpread = 20;
// A new find's first event lies eight to twelve days ahead.
constexpr std::uint32_t kFlotsamEventBase = 8 * GameDate::kStepsPerDay;
constexpr std::uint32_t kFlotsamEventSpread = 4 * GameDate::kStepsPerDay;
constexpr std::uint32_t kPercent = 100;

constexpr std::uint8_t kAutumn = 2;
constexpr std::uint8_t kWinter = 3;
constexpr std::uint16_t kWeatherMask = (1u << GameRulesData::kWeatherKinds) - 1;

// Where the town's status block keeps its season and the steps of its changes.
std::uint8_t seasonOf(const Database::Town& town) { return town.status.byteA; }
std::uint32_t seasonEndOf(const Database::Town& town) { return town.status.valueB; }
std::uint32_t nextWeatherChangeOf(const Database::Town& town) { return town.status.value; }

// Flotsam kinds, as the sea-map rules number their chances.
constexpr std::uint8_t kGoodsFind = SeaMapData::Goods;
constexpr std::uint8_t kGoldFind = SeaMapData::Gold;
constexpr std::uint8_t kCastawayFind = SeaMapData::Castaway;
constexpr std::uint8_t kMapFind = SeaMapData::Map;
constexpr std::uint8_t kTreasureFind = 4;
// Maps drift at sea only once the world's option word allows them.
constexpr std::uint32_t kMapFlotsamOption = Database::World::kMissionAccomplishedFlag;

// A storm's path: the start and up to five legs of 50 cells, each turning a little.
constexpr std::size_t kStormLegs = 5;
constexpr float kStormLeg = 50.0f;

// A goods find: one to four different goods, five units times a draw that grows with the rank.
constexpr std::uint32_t kMostFoundGoods = 4;
constexpr std::int32_t kFoundUnits = 5;
constexpr std::int32_t kRankBase = 6;
// From this level up a find holds more than the least.
constexpr std::int32_t kLevelForMore = 5;
constexpr std::uint8_t kTreasureMapNumber = 1;

// The season of the day of the year in the zone: the last season whose start day has come; before
// the first start day it is still winter from the year before.
std::uint8_t seasonOfDay(const std::array<std::uint16_t, GameRulesData::kZoneChanges>& starts, std::uint32_t day)
{
    for (std::uint8_t season = kWinter + 1; season-- > 0;) {
        if (day >= starts[season]) {
            return season;
        }
    }
    return kWinter;
}

// The town's zone row; a zone past the table (a damaged save) takes the last zone.
const std::array<std::uint16_t, GameRulesData::kZoneChanges>& zoneStarts(const GameRulesData& rules,
                                                                          const Database::Town& town)
{
    return rules.zoneChangeDays[std::min<std::size_t>(town.zone, GameRulesData::kZones - 1)];
}

// The town's season and weather for the step; the step of the town's next weather change stays as
// it is when it still lies ahead.
void updateTownWeather(RuleContext& context, Database::Town& town, std::uint32_t now, std::uint32_t day)
{
    const GameRulesData& rules = context.rules().gameRules;
    const auto& starts = zoneStarts(rules, town);
    const std::uint8_t season = seasonOfDay(starts, day);
    if (season != seasonOf(town) || now >= seasonEndOf(town)) {
        const std::uint32_t following = starts[(season + 1) % GameRulesData::kSeasons];
        const std::uint32_t wrap = following < day ? GameDate::kDaysPerYear : 0;
        town.setSeason(season, (following + wrap - day) * GameDate::kStepsPerDay + now);
    }

    const std::uint16_t mask = rules.seasonWeatherMask[season] & kWeatherMask;
    std::uint8_t weather = town.status.statusType;
    std::uint32_t until = now + kEmptySeasonRetry;
    if (mask != 0) {
        std::uint32_t pick = context.random().nextUInt32() % static_cast<std::uint32_t>(std::popcount(mask));
        for (std::uint8_t kind = 0; kind < GameRulesData::kWeatherKinds; ++kind) {
            if ((mask >> kind & 1u) != 0 && pick-- == 0) {
                weather = kind;
                break;
            }
        }
        // A duration of 0 half days would leave nothing to draw from: it counts as one.
        const std::uint32_t span = std::max<std::uint32_t>(rules.weatherKindValue[weather], 1) * kHalfDay;
        until = std::min(seasonEndOf(town), now + span + context.random().nextUInt32() % span);
    }
    DbAccess::setTownWeather(context, town, weather, until);
}

// Drops new flotsam of every kind that is not at sea yet, each by its chance.
void dropFlotsam(ServerData& server, const Database::World& world)
{
    std::array<bool, SeaMapData::kFlotsamKinds> present = {};
    for (const auto& find : world.flotsam()) {
        if (find && find->value() < present.size()) {
            present[find->value()] = true;
        }
    }
    if ((world.settingsFlags() & kMapFlotsamOption) == 0) {
        present[kMapFind] = true;
    }
    const SeaMapData& rules = server.rules().seaMapMovement;
    const Shared::NavMap& nav = server.context().navMap();
    // Without a sea to drift on there is no find.
    const bool noSea = nav.waterGrid.width == 0 || nav.waterGrid.height == 0;
    for (std::uint8_t kind = 0; kind < SeaMapData::kFlotsamKinds; ++kind) {
        if (present[kind] || server.random().nextUInt32() % kPercent >= rules.flotsamProb[kind] || noSea) {
            continue;
        }
        Shared::MapPoint place{0, 0};
        if (kind == kCastawayFind) {
            nav.randomLanePosition(server.random(), place);
        } else {
            nav.randomWaterPosition(server.random(), place);
        }
        const std::uint32_t first =
            stepsFromNow(server.context(), kFlotsamEventBase + server.random().nextUInt32() % kFlotsamEventSpread);
        auto action = Core::makeRef<ServerActionSv2ClGameFlotsamCreate>(server);
        action->setFlotsam(place.x, place.y, kind, first);
        queueAction(server, action.release());
    }
}

// A goods find: a few different goods into the hold, as much as it has room for.
void collectGoods(RuleContext& context, Database::Convoy& convoy, Database::Trader& owner)
{
    Database::GoodsContainer* hold = convoy.cargo();
    if (hold == nullptr) {
        return;
    }
    Core::MT19937& random = context.random();
    std::uint32_t room = hold->capacity() > hold->total() ? hold->capacity() - hold->total() : 0;

    const std::uint32_t count = random.nextUInt32() % kMostFoundGoods + 1;
    std::array<std::uint32_t, kMostFoundGoods> chosen = {};
    std::array<bool, Database::kGoodCount> taken = {};
    for (std::uint32_t i = 0; i < count; ++i) {
        // The draw counts among the goods not chosen yet, in their order.
        std::uint32_t skip = random.nextUInt32() % (Database::kGoodCount - i);
        std::uint32_t good = 0;
        while (taken[good] || skip-- != 0) {
            ++good;
        }
        taken[good] = true;
        chosen[i] = good;
    }

    const std::int32_t level = static_cast<std::int32_t>(owner.rank()) - static_cast<std::int32_t>(count) + kRankBase;
    std::uint32_t total = 0;
    for (std::uint32_t i = 0; i < count; ++i) {
        std::uint32_t units = kFoundUnits;
        if (level > kLevelForMore) {
            units += random.nextUInt32() % static_cast<std::uint32_t>(level - (kLevelForMore - 1));
        }
        const std::uint32_t amount = std::min(units * kFoundUnits, room);
        room -= amount;
        if (amount != 0) {
            hold->addGoods(chosen[i], amount);
            total += amount;
        }
    }
    sendUserMessage(context, &owner, 0, UserMessage::FindGoods, 0, static_cast<std::int32_t>(total));
}

// A gold find: the rank's standard payment and up to as much again.
void collectGold(RuleContext& context, Database::Trader& owner)
{
    std::int64_t value = Shared::DbAccess::playerRank(context.rules(), &owner);
    if (value > 0) {
        value += context.random().nextUInt32() % static_cast<std::uint32_t>(value + 1);
    }
    const auto amount = static_cast<std::int32_t>(std::min<std::int64_t>(value, std::numeric_limits<std::int32_t>::max()));
    if (amount != 0) {
        DbAccess::changeMoney(owner, DbAccess::MoneyCategory::Payments, context, amount, false);
    }
    sendUserMessage(context, &owner, 0, UserMessage::FindMoney, 0, amount);
}

// A castaway comes aboard, with a home town drawn among the world's towns.
void collectCastaway(RuleContext& context, Database::Convoy& convoy, Database::Trader& owner)
{
    const Database::World* world = context.currentWorld();
    if (world == nullptr || world->towns().empty()) {
        return;
    }
    const auto& towns = world->towns();
    const Database::Town* home = towns[context.random().nextUInt32() % towns.size()].get();
    if (home == nullptr) {
        return;
    }
    convoy.setNamedTown(home->index);
    sendUserMessage(context, &owner, 0, UserMessage::Castaway, home->index, 0);
}

} // namespace

namespace DbAccess {

void runWorldWeather(ServerData& server, Database::World& world, Database::EventWorldWeather& weather)
{
    const std::uint32_t now = weather.dueTime();
    const std::uint32_t day = now / GameDate::kStepsPerDay % GameDate::kDaysPerYear;
    std::uint32_t next = now + kLookAhead;
    bool allAutumn = true;

    auto& towns = world.towns();
    for (std::size_t i = towns.size(); i-- > 0;) {
        Database::Town* town = towns[i].get();
        if (town == nullptr) {
            continue;
        }
        if (now >= nextWeatherChangeOf(*town)) {
            updateTownWeather(server.context(), *town, now, day);
        }
        next = std::min(next, nextWeatherChangeOf(*town));
        allAutumn = allAutumn && seasonOf(*town) == kAutumn;
    }

    if (now >= weather.value) {
        weather.value = now + kStormTimerBase + server.random().nextUInt32() % kStormTimerSpread;
        if (allAutumn && server.random().nextUInt32() % kPercent < server.rules().seaMapMovement.stormProbability) {
            spawnStorm(server);
        }
        dropFlotsam(server, world);
    }
    weather.setDueTime(std::min(weather.value, next));
}

StormSize drawStormSize(RuleContext& context)
{
    const SeaMapData& rules = context.rules().seaMapMovement;
    Core::MT19937& random = context.random();
    StormSize size;
    size.radius =
        static_cast<std::uint16_t>(rules.stormRadiusMin + Shared::randomBelow(random, rules.stormRadiusRange));
    size.speed = rules.stormSpeedMin + rules.stormSpeedRange * random.nextFloat();
    return size;
}

void spawnStorm(ServerData& server)
{
    Core::MT19937& random = server.random();
    const StormSize size = drawStormSize(server.context());
    auto action = Core::makeRef<ServerActionDbUpdate<Shared::DbActionGameStormCreate>>(
        server, server.simulation().world(), size.speed, size.radius);
    if (action->storm() == nullptr) {
        return;
    }

    const float angle = 2.0f * std::numbers::pi_v<float> * random.nextFloat();
    float dx = std::cos(angle);
    float dy = std::sin(angle);
    const Shared::NavMap& nav = server.context().navMap();
    const std::int32_t width = nav.waterGrid.width;
    const std::int32_t height = nav.waterGrid.height;
    // A map without cells has no place for a storm.
    if (width == 0 || height == 0) {
        return;
    }
    std::int32_t x = static_cast<std::int32_t>(random.nextUInt32() % static_cast<std::uint32_t>(width));
    std::int32_t y = static_cast<std::int32_t>(random.nextUInt32() % static_cast<std::uint32_t>(height));
    const auto point = [](std::int32_t px, std::int32_t py) {
        return Shared::MapPoint{static_cast<std::uint16_t>(px), static_cast<std::uint16_t>(py)}.packed();
    };
    action->addPathPoint(point(x, y));
    for (std::size_t leg = 0; leg < kStormLegs; ++leg) {
        x = static_cast<std::int16_t>(x + static_cast<std::int32_t>(kStormLeg * dx));
        y = static_cast<std::int16_t>(y + static_cast<std::int32_t>(kStormLeg * dy));
        // The path ends at the edge; the edge is the last cell of the map.
        const bool atEdge = x < 0 || x >= width || y < 0 || y >= height;
        x = std::clamp(x, 0, width - 1);
        y = std::clamp(y, 0, height - 1);
        action->addPathPoint(point(x, y));
        if (atEdge) {
            break;
        }
        // The turn is not normalised, so later legs grow a little longer.
        const float turn = random.nextFloat() - 0.5f;
        const float turnedX = dx - dy * turn;
        const float turnedY = dy + dx * turn;
        dx = turnedX;
        dy = turnedY;
    }
    queueAction(server, action.release());
}

void collectFlotsam(Database::Convoy& convoy, ServerData& server, Database::Flotsam& flotsam)
{
    if (Database::Trader* owner = convoy.owner()) {
        const bool human = owner->kind == Database::Trader::kHumanPlayer;
        switch (flotsam.value()) {
        case kGoodsFind:
            collectGoods(server.context(), convoy, *owner);
            break;
        case kGoldFind:
            collectGold(server.context(), *owner);
            break;
        case kCastawayFind:
            collectCastaway(server.context(), convoy, *owner);
            break;
        case kMapFind:
            if (human) {
                startTreasureMission(server, *owner, kTreasureMapNumber);
            }
            break;
        case kTreasureFind:
            if (human) {
                post(server, new MsgTreasureFound(&convoy, &flotsam));
            }
            break;
        default:
            break;
        }
    }
    queueAction(server, new ServerActionDbUpdate<Shared::DbActionGameFlotsamRemove>(server, &flotsam));
}

Database::Storm* findStormAt(RuleContext& context, std::int32_t x, std::int32_t y)
{
    const Database::World* world = context.currentWorld();
    if (world == nullptr) {
        return nullptr;
    }
    for (const auto& storm : world->storms()) {
        if (!storm || !storm->mover().isLinked()) {
            continue;
        }
        const Database::SeaMapCell centre = storm->mover().cell();
        const std::int64_t dx = std::int64_t{x} - centre.x;
        const std::int64_t dy = std::int64_t{y} - centre.y;
        const std::int64_t radius = storm->radius();
        if (dx * dx + dy * dy <= radius * radius) {
            return storm.get();
        }
    }
    return nullptr;
}

} // namespace DbAccess

template <>
std::uint32_t runStoredEvent<Database::World, Database::EventWorldWeather>(ServerData& server, Database::World& world,
                                                                           Database::EventWorldWeather& weather)
{
    DbAccess::runWorldWeather(server, world, weather);
    return weather.dueTime();
}

} // namespace Server
