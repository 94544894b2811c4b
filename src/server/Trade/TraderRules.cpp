/*
 * Keeps a trader's books from day to day: money, company value and rank, wages and upkeep, the
 * statistics sample, the family, and the start of a treasure hunt. Money, the ship-cost day value,
 * route wages, rank, the status block and the family's fertility counter are written directly,
 * while births, deaths, statistics and the discovery event go out as queued actions.
 * updateTraderRank stores the company value that sendPlayerStatistics reads, and payDailyWages
 * fills the ship-cost day value it reports, so both have to run before it if the sample is to hold
 * the current day's figures.
 */
#include "server/Trade/TraderRules.h"

#include "database/Events/Event.h"
#include "database/Events/EventWorldDiscovery.h"
#include "database/Fleet/Convoy.h"
#include "database/Fleet/Ship.h"
#include "database/Fleet/Trek.h"
#include "database/SeaMap/HideoutData.h"
#include "database/Towns/Town.h"
#include "database/Trade/AutoTradeLogic.h"
#include "database/Trade/GoodsContainer.h"
#include "database/Trade/LimitedContainer.h"
#include "database/Traders/Office.h"
#include "database/Traders/OfficeBalance.h"
#include "database/Traders/PlayerData.h"
#include "database/Traders/Trader.h"
#include "database/World/World.h"
#include "server/Engine/ServerActionDbUpdate.h"
#include "server/Engine/ServerMessages.h"
#include "server/Missions/MissionManager.h"
#include "server/Players/MessageActions.h"
#include "server/World/EventSendActions.h"
#include "shared/Data/Files/DataMgr.h"
#include "shared/DbAccess/BuildingCosts.h"
#include "shared/DbAccess/RecordQueries.h"
#include "shared/DbAccess/ShipCosts.h"
#include "shared/DbAction/Convoy/ConvoyChanges.h"
#include "shared/DbAction/Player/DbActionPlayerFamilyDeath.h"
#include "shared/DbAction/Player/DbActionPlayerNewChild.h"
#include "shared/DbAction/Player/DbActionPlayerStatistics.h"
#include "shared/Names/NameMgr.h"
#include "shared/RandomBelow.h"

#include <algorithm>
#include <array>
#include <limits>

namespace Server::DbAccess {

namespace {

// Reaching this rank sets the world's discovery event going, once per world.
constexpr std::uint8_t kDiscoveryRank = 6;
constexpr std::uint8_t kDiscoveryEventKind = Database::EventWorldDiscovery::kKind;

// The route's figure for wages: the last of the four costs a round's profit is reduced by.
constexpr auto kRouteWages = Database::AutoTradeLogic::Value::F;

// The player's day values that count money, by category.
constexpr std::size_t kCounterA = 7;
constexpr std::size_t kCounterB = 8;
constexpr std::size_t kCounterC = 0;
constexpr std::size_t kCounterE = 2;

// The member a death names for the spouse.
constexpr std::uint8_t kSpouseMember = 255;
constexpr const char* kTreasureMission = "TM00";

constexpr std::int64_t kMostMoney = std::numeric_limits<std::int32_t>::max();
constexpr std::int64_t kLeastMoney = std::numeric_limits<std::int32_t>::min();

std::int32_t withinMoney(std::int64_t amount)
{
    return static_cast<std::int32_t>(std::clamp(amount, kLeastMoney, kMostMoney));
}

std::uint32_t wholeSailors(const Database::Ship& ship) { return Shared::DbAccess::wholePoints(ship.valueR()); }

// Takes a cost from the money and from the ship-cost day value without a money change of the
// usual kind: both are signed 32-bit and stop at their least value instead of wrapping. Any cost
// of 2^33 or more takes both to the least value, so larger ones need not be told apart.
void chargeShipCosts(Database::Trader& trader, std::uint64_t cost)
{
    const auto taken = static_cast<std::int64_t>(std::min<std::uint64_t>(cost, std::uint64_t{1} << 33));
    // The day value is kept in an unsigned word but holds a signed amount, hence the cast back
    // before subtracting: a word of 4294967196 stands for -100, and a cost of 50 makes it -150.
    std::uint32_t& counter = trader.playerData->statistics().dayValues.words[kCounterB];
    counter = static_cast<std::uint32_t>(withinMoney(std::int64_t{static_cast<std::int32_t>(counter)} - taken));
    // The whole money word: its change bit only when the money really changes.
    trader.setPointsWord(withinMoney(std::int64_t{trader.money()} - taken));
}

// The route's wages grow by the amount, up to the largest figure its signed readers show.
void addRouteWages(Database::AutoTradeLogic& logic, std::uint64_t wages)
{
    const std::uint64_t current = logic.value(kRouteWages, Database::AutoTradeLogic::Round::Current);
    // The early return keeps the subtraction below from wrapping, as both sides are unsigned. With
    // 2147483600 booked and wages of 100, only 47 are added.
    if (current >= static_cast<std::uint64_t>(kMostMoney)) {
        return;
    }
    logic.addToValue(kRouteWages,
                     static_cast<std::uint32_t>(std::min(wages, static_cast<std::uint64_t>(kMostMoney) - current)));
}

// Every ship of the trader's laid up in one of the world's towns.
template <class Visit>
void forEachLaidUpShip(const Database::Trader& trader, Visit visit)
{
    // Laid-up ships are found through the towns and not through the trader's convoys, so without a
    // world visit is not called.
    if (!trader.world) {
        return;
    }
    for (const auto& town : trader.world->towns()) {
        if (!town || !town->dataPart) {
            continue;
        }
        for (const auto& ship : town->dataPart->laidUpShips) {
            if (ship && ship->owner() == &trader) {
                visit(*ship);
            }
        }
    }
}

std::uint32_t countShips(const Database::Trader& trader)
{
    std::uint32_t ships = 0;
    for (const auto& convoy : trader.convoys) {
        if (convoy) {
            ships += static_cast<std::uint32_t>(
                std::count_if(convoy->ships().begin(), convoy->ships().end(), [](const auto& ship) { return !!ship; }));
        }
    }
    forEachLaidUpShip(trader, [&](const Database::Ship&) { ++ships; });
    return ships;
}

// ---- Rank ----

// What the rank rows ask for: the company value, ships, office workers and offices.
struct RankFigures {
    std::uint64_t value = 0;
    std::uint32_t ships = 0;
    std::uint32_t workers = 0;
    std::uint32_t offices = 0;
};

// Workers are summed only over offices that belong to a town, while the office figure is the
// length of the trader's list.
RankFigures companyFigures(const Database::Trader& trader, std::uint64_t value)
{
    RankFigures figures{.value = value, .ships = countShips(trader)};
    for (const auto& office : trader.offices) {
        if (office && office->town) {
            figures.workers += Shared::DbAccess::officeWorkerTotal(*office);
        }
    }
    figures.offices = static_cast<std::uint16_t>(trader.offices.size());
    return figures;
}

// All four figures have to reach the row; a surplus in one does not make up for a shortfall in
// another.
bool meets(const RankFigures& figures, const Shared::RankRequirement& row)
{
    return figures.value >= row.requirement && figures.ships >= row.values[0] && figures.workers >= row.values[1] &&
           figures.offices >= row.values[2];
}

// How far a figure has come from the rank's requirement towards the next one's: 1 once it
// reaches the next, 0 at or below the rank's own.
float partialProgress(std::int64_t figure, std::int64_t rank, std::int64_t next)
{
    if (figure >= next) {
        return 1.0f;
    }
    if (next == rank) {
        return 0.0f; // short of a requirement that does not rise
    }
    // The share of the way still to go: from 100 to 300, a figure of 150 leaves 150 / 200 = 0.75,
    // which returns 0.25.
    const float left = static_cast<float>(next - figure) / static_cast<float>(next - rank);
    // Negative only when the next requirement is lower than the rank's own and the figure is below
    // both; that step counts as done.
    if (left < 0.0f) {
        return 1.0f;
    }
    if (left > 1.0f) {
        return 0.0f;
    }
    return 1.0f - left;
}

// The mean of the four parts: 1, 0.5, 0.5 and 0 give 0.5. Each part stops at 1, so a large surplus
// in one cannot hide what the others lack.
float rankProgress(const std::vector<Shared::RankRequirement>& rows, std::size_t rank, const RankFigures& figures)
{
    if (rank + 1 >= rows.size()) {
        return 1.0f;
    }
    const Shared::RankRequirement& low = rows[rank];
    const Shared::RankRequirement& high = rows[rank + 1];
    // The value is unsigned 64-bit and is capped at 2^62 before the cast, so a huge one cannot
    // turn negative.
    const float sum =
        partialProgress(static_cast<std::int64_t>(std::min<std::uint64_t>(figures.value, std::uint64_t{1} << 62)),
                        low.requirement, high.requirement) +
        partialProgress(figures.ships, low.values[0], high.values[0]) +
        partialProgress(figures.workers, low.values[1], high.values[1]) +
        partialProgress(figures.offices, low.values[2], high.values[2]);
    return std::clamp(sum * 0.25f, 0.0f, 1.0f);
}

bool hasWorldEvent(const Database::World& world, std::uint32_t kind)
{
    return std::any_of(world.worldEvents().begin(), world.worldEvents().end(),
                       [&](const auto& event) { return event && event->kind() == kind; });
}

// ---- Family ----

// The video parameter of a dead member: the gender flag in bit 24 above the three name bytes.
std::uint32_t deathParameter(bool flag, const Database::ByteTriple& bytes)
{
    // Flag set with bytes 5, 2 and 3 gives 261 * 65536 + 2 * 256 + 3 = 17105411, or 0x01050203.
    return ((flag ? 256u : 0u) + bytes.bytes[0]) * 65536u + bytes.bytes[1] * 256u + bytes.bytes[2];
}

// Only a living child of the same gender takes a name: the two genders draw from different name
// lists, so equal indexes are different names.
bool childNameTaken(const Database::FamilyBlock& family, bool flag, std::uint32_t name)
{
    for (std::uint32_t slot = 0; slot < Database::FamilyBlock::kChildSlots; ++slot) {
        if (family.childValues[slot] != 0 && family.childFlag(slot) == flag &&
            family.childAttributes[slot].bytes[0] == name) {
            return true;
        }
    }
    return false;
}

// The caller must have made sure of player data, a world and a free child slot, as nothing is
// tested here. The family block is only read; the queued action carries the new child.
void bearChild(ServerData& server, Database::Trader& trader)
{
    const Database::FamilyBlock& family = trader.playerData->family();
    const std::uint32_t slot = family.firstFreeChildSlot();
    const bool flag = Shared::randomBelow(server.random(), 1987) > 1100;
    std::uint32_t names = 0;
    if (!flag) {
        names = server.context().names().femaleFirstNameCount;
    } else {
        // The first names of the spouse's name region, as many as the world counts the use of.
        const auto& regions = trader.world->nameUsage().regions;
        names = static_cast<std::uint32_t>(regions[family.triple.bytes[2] % regions.size()].firstNames.size());
    }
    std::uint32_t name = Shared::randomBelow(server.random(), names);
    // On to the next name (wrapping) while a living child of the same gender has it; with every
    // name taken the first one tried stays.
    for (std::uint32_t tried = 0; tried < names && childNameTaken(family, flag, name); ++tried) {
        name = (name + 1) % names;
    }
    // The child shares the spouse's second and third name bytes; only the first is its own.
    const Database::ByteTriple child{{static_cast<std::uint8_t>(name), family.triple.bytes[1], family.triple.bytes[2]}};
    queueAction(server, new ServerActionDbUpdate<Shared::DbActionPlayerNewChild>(server, &trader, child, flag));
    sendVideo(server.context(), &trader, Video::ChildBorn, slot);
}

} // namespace

// The category's number goes straight to addMoney, so the enum's values must stay those it books
// by. The message carries the amount asked for, even where the 32-bit limit cut the change short.
void changeMoney(Database::Trader& trader, MoneyCategory category, RuleContext& context, std::int32_t amount,
                 bool notify)
{
    if (amount != 0) {
        trader.addMoney(amount, static_cast<std::uint32_t>(category));
    }
    if (notify) {
        sendUserMessage(context, &trader, 0, UserMessage::MoneyChanged, 0, amount);
    }
}

// The company value is stored first, then the rank climbs, and last the status block is filled for
// the rank reached.
void updateTraderRank(const Shared::RankRequirement* row, ServerData& server, Database::Trader& trader)
{
    Database::PlayerData* player = trader.playerData.get();
    Database::World* world = trader.world.get();
    if (player == nullptr || world == nullptr) {
        return;
    }
    const std::uint64_t value = Shared::DbAccess::traderAssets(server.rules(), &trader);
    player->setValueA(value);
    // With a row, its requirements also go into the status block in place of the company's
    // figures.
    const RankFigures figures =
        row != nullptr ? RankFigures{row->requirement, row->values[0], row->values[1], row->values[2]}
                       : companyFigures(trader, value);

    const std::vector<Shared::RankRequirement>& rows = server.rules().rankRequirements.rows;
    const std::size_t rank = trader.rank();
    std::size_t next = rank + 1;
    // Stops at the first row not met, so a higher row that happens to be met does not count. From
    // rank 2 with rows 3 and 4 met and 5 not, next ends at 5 and the new rank is 4.
    while (next < rows.size() && meets(figures, rows[next])) {
        ++next;
    }
    if (next - 1 > rank) {
        const auto risen = static_cast<std::uint8_t>(next - 1);
        trader.setRank(risen);
        if (risen == kDiscoveryRank && !hasWorldEvent(*world, kDiscoveryEventKind)) {
            queueAction(server, new ServerActionEventWorldCreate(server, world, kDiscoveryEventKind));
        }
        post(server, new ObjectMessage<Database::Trader>(MessageCode::TraderRankRose, &trader));
    }

    Database::PlayerStatus status;
    status.total = figures.value;
    status.word3 = figures.ships;
    status.word4 = figures.workers;
    status.word5 = figures.offices;
    // Uses the rank just set, so after a rise the progress is measured from the new rank towards
    // the one above it.
    status.factor = rankProgress(rows, trader.rank(), figures);
    player->setStatusBlock(status);
}

// Convoys and cart trains share one set of names, so a slot is free only when neither list uses
// it. With slots 0, 1 and 3 in use the result is 2.
std::uint32_t freeNameSlot(const Database::Trader& trader)
{
    if (!trader.playerData) {
        return 0;
    }
    const auto names = static_cast<std::uint32_t>(trader.playerData->customNameSlots());
    for (std::uint32_t slot = 0; slot < names; ++slot) {
        const auto named = [&](const auto& carrier) { return carrier && carrier->nameValue() == std::int32_t(slot); };
        if (std::none_of(trader.convoys.begin(), trader.convoys.end(), named) &&
            std::none_of(trader.treks.begin(), trader.treks.end(), named)) {
            return slot;
        }
    }
    return names;
}

// Route wages are only a record on the route: the same crew is already in the sum taken from the
// trader's money.
void payDailyWages(RuleContext& context, Database::Trader& trader)
{
    if (!trader.playerData) {
        return;
    }
    const Shared::DataMgr& rules = context.rules();
    const std::uint64_t wage = rules.tradeSystem.wage;

    std::uint64_t sailors = 0;
    std::array<std::uint64_t, 256> shipsOfType = {};
    for (const auto& convoy : trader.convoys) {
        // A convoy whose mover is not linked costs nothing, neither crew nor upkeep.
        if (!convoy || !convoy->mover().isLinked()) {
            continue;
        }
        std::uint64_t crew = 0;
        for (const auto& ship : convoy->ships()) {
            if (ship) {
                crew += wholeSailors(*ship);
                ++shipsOfType[ship->type()];
            }
        }
        sailors += crew;
        // Having a route is not enough: the convoy must be following it. Its share is crew times
        // wage without the ships' daily costs, so 30 sailors at a wage of 5 book 150.
        if (convoy->state() == Shared::kOrderTradeRoute && convoy->autoTradeLogic() != nullptr) {
            addRouteWages(*convoy->autoTradeLogic(), crew * wage);
        }
    }
    std::uint64_t shipCosts = sailors * wage;
    for (std::size_t type = 0; type < shipsOfType.size(); ++type) {
        if (shipsOfType[type] == 0) {
            continue;
        }
        // A type without data adds no upkeep, though its sailors are still paid.
        if (const Shared::ShipTypeData* data = rules.shipType(static_cast<std::uint32_t>(type))) {
            shipCosts += shipsOfType[type] * static_cast<std::uint16_t>(data->dailyCosts);
        }
    }
    if (shipCosts != 0) {
        chargeShipCosts(trader, shipCosts);
    }

    const std::uint64_t cartCost = rules.tradeSystem.cart.dailyCosts;
    std::uint64_t carts = 0;
    std::uint64_t guards = 0;
    for (const auto& train : trader.treks) {
        if (!train || !train->mover().isLinked()) {
            continue;
        }
        carts += train->cartCount();
        guards += train->guardCount();
        if (train->hasFlag(Database::Trek::kFlagRouteActive) && train->autoTradeLogic() != nullptr) {
            // Unlike a convoy's, a train's share holds the upkeep too: 4 guards at a wage of 5 and
            // 3 carts at 10 book 20 + 30 = 50.
            addRouteWages(*train->autoTradeLogic(), train->guardCount() * wage + train->cartCount() * cartCost);
        }
    }
    if (carts > 0) {
        chargeShipCosts(trader, guards * wage + carts * cartCost);
    }
}

// Only gathers: nothing of the trader is changed here, and the totals leave as one queued action
// with a sample and a list of day values.
void sendPlayerStatistics(ServerData& server, Database::Trader& trader)
{
    const Database::PlayerData* player = trader.playerData.get();
    if (player == nullptr) {
        return;
    }
    const Shared::DataMgr& rules = server.rules();

    std::uint32_t production = 0;
    std::uint32_t housing = 0;
    std::array<std::int32_t, Database::OfficeBalance::kCategoryCount> accounts = {};
    std::uint32_t storageUnits = 0;
    std::uint32_t slotWorkers = 0;
    std::uint32_t renters = 0;
    // Zero without a world, which skips the storage count below and with it a division by zero.
    const std::uint16_t storageUnit = trader.world ? trader.world->research().valueA : 0;
    for (const auto& office : trader.offices) {
        if (!office) {
            continue;
        }
        const Shared::DbAccess::OfficeBuildingSplit split = Shared::DbAccess::splitOfficeBuildings(*office);
        production += split.production;
        housing += split.housing;
        if (const Database::OfficeBalance* balance = office->balance.get()) {
            for (std::uint32_t k = 0; k < accounts.size(); ++k) {
                const std::int32_t entry = balance->category(k)[balance->period()];
                // Added as unsigned numbers, where overflow wraps by definition; signed overflow
                // would be undefined.
                accounts[k] = static_cast<std::int32_t>(static_cast<std::uint32_t>(accounts[k]) +
                                                        static_cast<std::uint32_t>(entry));
            }
        }
        if (office->storage && storageUnit != 0) {
            // Rounded down office by office: two offices holding 150 each at a unit of 100 give 2,
            // not 3.
            storageUnits += office->storage->total() / storageUnit;
        }
        slotWorkers += Shared::DbAccess::officeWorkerTotal(*office);
        renters += office->settings.renters.sum();
    }

    std::uint32_t carriers = 0;
    std::uint32_t carts = 0;
    std::uint32_t capacity = 0;
    std::uint32_t shipBytes = 0;
    std::uint32_t routes = 0;
    std::uint32_t crewAndGuards = 0;
    for (const auto& convoy : trader.convoys) {
        if (!convoy) {
            continue;
        }
        ++carriers;
        // Counts a convoy that has a route whether or not it is following it, unlike
        // payDailyWages.
        routes += convoy->autoTradeLogic() != nullptr ? 1 : 0;
        if (convoy->cargo() != nullptr) {
            capacity += convoy->cargo()->capacity();
        }
        for (const auto& ship : convoy->ships()) {
            if (ship) {
                shipBytes += ship->valueByte();
                crewAndGuards += wholeSailors(*ship);
            }
        }
    }
    for (const auto& train : trader.treks) {
        if (!train) {
            continue;
        }
        ++carriers;
        routes += train->autoTradeLogic() != nullptr ? 1 : 0;
        carts += train->cartCount();
        crewAndGuards += train->guardCount();
        if (train->cargo() != nullptr) {
            capacity += train->cargo()->capacity();
        }
    }
    // Laid-up ships add their capacity here and are in countShips, but their crews and value bytes
    // are left out.
    forEachLaidUpShip(trader, [&](const Database::Ship& ship) { capacity += ship.capacity(); });
    std::uint32_t waitingCarts = 0;
    for (std::uint32_t town = 0; town < player->cartTownCount(); ++town) {
        waitingCarts += player->getCartCount(town);
    }
    carts += waitingCarts;
    capacity += waitingCarts * rules.tradeSystem.cart.capacity;
    const std::uint32_t ships = countShips(trader);

    Database::PlayerSample sample;
    sample.value = player->valueA();
    sample.words = {production, housing, ships, carts, carriers, capacity};

    // Accounts are numbered from 1 here, so account(7) reads accounts[6]. A negative sum keeps its
    // bit pattern: -5 is passed on as 4294967291.
    const auto account = [&](std::uint32_t number) { return static_cast<std::uint32_t>(accounts[number - 1]); };
    const auto& day = player->statistics().dayValues.words;
    Database::PlayerDayValues values;
    // The words are told apart only by their position, so the constant 0 has to keep the tenth
    // place.
    values.words = {day[kCounterC],
                    account(4),
                    day[kCounterE],
                    account(1),
                    account(2),
                    account(3),
                    account(7) + account(5),
                    day[kCounterA],
                    day[kCounterB],
                    0,
                    ships,
                    carts,
                    carriers,
                    shipBytes,
                    routes,
                    crewAndGuards,
                    housing,
                    production,
                    storageUnits,
                    slotWorkers,
                    renters,
                    account(6)};
    queueAction(server, new ServerActionDbUpdate<Shared::DbActionPlayerStatistics>(server, &trader, sample, values));
}

// Plague comes first and ends the family's day whenever its draw succeeds, even if there is nobody
// to lose; fertility is then left as it was.
void updateFamily(ServerData& server, Database::Trader& trader)
{
    Database::PlayerData* player = trader.playerData.get();
    Database::Town* home = trader.homeTown.get();
    if (player == nullptr || home == nullptr) {
        return;
    }
    Database::FamilyBlock& family = player->family();
    const bool married = family.value != 0;
    // The first slot is enough to tell, provided children fill the slots from the front;
    // familyMemberDies counts them on the same footing.
    const bool hasChild = family.childValues[0] != 0;

    // The low byte minus 93, wrapped to 8 bits, is at most 2 for 93, 94 and 95, so 3 of 256 values
    // bring a death. The flag is tested first, so without plague no random number is used up.
    if ((home->status.flagWord & Database::TownStatus::kPlagueFlag) != 0 &&
        static_cast<std::uint8_t>(server.random().nextUInt32() - 93) <= 2) {
        if (married) {
            // Without a child it is the spouse with no draw; otherwise a draw below 134 of 234
            // takes the spouse and the rest a child.
            const bool spouse = !hasChild || Shared::randomBelow(server.random(), 234) < 134;
            familyMemberDies(server, trader, spouse);
        } else if (hasChild) {
            familyMemberDies(server, trader, false);
        }
        return;
    }

    if (!married) {
        return;
    }
    const std::uint8_t mood = home->actAlq();
    if (mood > 60) {
        ++family.lastValue;
        // The counter is raised before the test, so from 0 it takes 281 raises to pass 280. A
        // child in the last slot is taken to mean that all are full; the world is needed because
        // bearChild reads its name regions unchecked.
        if (family.lastValue > 280 && family.childValues[Database::FamilyBlock::kChildSlots - 1] == 0 &&
            trader.world) {
            bearChild(server, trader);
        }
    } else if (mood < 40 && family.lastValue > 0) {
        --family.lastValue;
    }
}

// Picks the member and queues the death; the family block is not changed here. With nobody to die
// it returns before anything is queued or shown.
void familyMemberDies(ServerData& server, Database::Trader& trader, bool spouse)
{
    const Database::PlayerData* player = trader.playerData.get();
    if (player == nullptr) {
        return;
    }
    const Database::FamilyBlock& family = player->family();
    std::uint8_t member = kSpouseMember;
    std::uint32_t parameter = 0;
    if (spouse) {
        if (family.value == 0) {
            return;
        }
        parameter = deathParameter(player->byteF() == 0, family.triple);
    } else {
        std::uint32_t children = 0;
        // Counts the filled slots at the front, and the draw picks one of their indexes; with
        // three children that is 0, 1 or 2, distinct from the 255 that means the spouse.
        while (children < Database::FamilyBlock::kChildSlots && family.childValues[children] != 0) {
            ++children;
        }
        if (children == 0) {
            return;
        }
        member = static_cast<std::uint8_t>(Shared::randomBelow(server.random(), children));
        parameter = deathParameter(family.childFlag(member), family.childAttributes[member]);
    }
    queueAction(server, new ServerActionDbUpdate<Shared::DbActionPlayerFamilyDeath>(server, &trader, member));
    sendVideo(server.context(), &trader, Video::FamilyDeath, parameter);
}

// If the rules lack the mission, nothing happens at all: neither the player nor the mission logics
// hear of the map. Otherwise one of the two is told, depending on whether createMission succeeds.
void startTreasureMission(ServerData& server, Database::Trader& trader, std::uint8_t mapNumber)
{
    if (server.rules().missionByName(kTreasureMission) == nullptr) {
        return;
    }
    const std::uint32_t hunt = Shared::DataMgr::missionNameHash(kTreasureMission);
    if (server.missions().createMission(trader, trader.homeTown.get(), hunt)) {
        sendUserMessage(server.context(), &trader, 0, UserMessage::TreasureMapFound, mapNumber == 0 ? 2 : 0, 1);
    } else {
        post(server, new MsgTreasureMap(&trader, mapNumber));
    }
}

} // namespace Server::DbAccess
