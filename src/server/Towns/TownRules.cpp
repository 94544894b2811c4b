/*
 * Applies single happenings and recounts to one town: disasters, weather, a new mayor, the final
 * rank, worker and citizen totals, cart orders and the metal for ship guns. Fire, plague and rats
 * share one path: a status bit stops a second start, the bit is raised, the chronicle gets a line,
 * and an event kept in the town's list is scheduled. Some changes are made directly on the town
 * and its market, others are queued as server actions. For carts, ordering the first one sets the
 * needed materials and days, and collecting fills those needs from the market before a day may
 * count.
 */
#include "server/Towns/TownRules.h"

#include "database/Events/EventTownFire.h"
#include "database/Events/EventTownStatus.h"
#include "database/Events/EventWorldEldermanEvent.h"
#include "database/Fleet/Convoy.h"
#include "database/Fleet/ShipYard.h"
#include "database/GameNumbers.h"
#include "database/SeaMap/HideoutData.h"
#include "database/TownMap/Building.h"
#include "database/Towns/MayorBalance.h"
#include "database/Towns/Town.h"
#include "database/Trade/GoodsContainer.h"
#include "database/Trade/LimitedContainer.h"
#include "database/Trade/TradeContainer.h"
#include "database/Traders/Office.h"
#include "database/Traders/PlayerData.h"
#include "database/Traders/Trader.h"
#include "database/World/World.h"
#include "server/Engine/ServerActionDbUpdate.h"
#include "server/Engine/ServerData.h"
#include "server/Engine/ServerMessages.h"
#include "server/Towns/BuildingSendActions.h"
#include "server/World/EventRules.h"
#include "shared/Data/Files/DataMgr.h"
#include "shared/DbAccess/BuildingCosts.h"
#include "shared/DbAccess/BuildingState.h"
#include "shared/DbAccess/TownValues.h"
#include "shared/DbAction/Event/DbActionEventEldermanEventUpdate.h"
#include "shared/DbAction/Town/DbActionTownCreateBalance.h"
#include "shared/DbAction/Town/DbActionTownRemoveBalance.h"

#include <algorithm>
#include <array>
#include <cstdint>

namespace Server::DbAccess {

namespace BuildingType = Database::BuildingType;

namespace {

// Building types the town rules look for.

// Chronicle kinds.
constexpr std::uint8_t kChronicleRank3 = 8;
constexpr std::uint8_t kChroniclePlague = 12;
constexpr std::uint8_t kChronicleSnowstorm = 19;
constexpr std::uint8_t kChronicleRats = 21;
constexpr std::uint8_t kChronicleDrought = 24;
constexpr std::uint8_t kChronicleStorm = 25;
constexpr std::uint8_t kChronicleFire = 26;
constexpr std::uint8_t kChronicleColdSpell = 59;
// A cold spell is written down once in half a year at most.
constexpr std::uint64_t kColdSpellPause = 46080;

// Status bits of the town's status flag word.
constexpr std::uint32_t kStatusPlague = 0x2;
constexpr std::uint32_t kStatusRats = 0x4;

// The fire: how much of the town a fountain covers, and the strength it starts with.
constexpr std::uint64_t kBigFountainCover = 900;
constexpr std::uint64_t kSmallFountainCover = 300;
constexpr std::uint64_t kStrongestFire = 20;
// Strength runs from 20 with no cover down to 20 - 15 = 5 with full cover, so fountains weaken a
// fire at its start but do not prevent it.
constexpr std::uint64_t kFireCoverReduction = 15;
// The mood a fire takes away, from a mood above the threshold.
constexpr std::uint8_t kFireMoodThreshold = 40;
constexpr std::uint8_t kFireMoodLoss = 20;

// How long a plague or rats last: a fixed part and a random one.
constexpr std::uint32_t kPlagueSteps = 3840;
constexpr std::uint32_t kRatsSteps = 2048;
constexpr std::uint32_t kRatsRandomMask = 2047;

// The food that rats eat: grain, stockfish, cheese, meat.
constexpr std::array<std::uint32_t, 4> kRatFood = {2, 12, 14, 17};
// Serves both as the divisor of the percentage and as the share used when the difficulty has no
// entry in the rats table.
constexpr std::uint32_t kAllSpoiled = 100;

// The town's final rank, and the stage an elder task of raising a town waits in once it is done.
constexpr std::uint32_t kFinalRank = 3;
constexpr std::uint32_t kTownRaiseTask = 11;
constexpr std::uint32_t kTaskWaiting = 5;

// A player mayor's balance sheet closes every 4 to 7 periods.
constexpr std::uint8_t kBalancePeriodBase = 4;
constexpr std::uint32_t kBalancePeriodMask = 3;
// Bit of the player's byte D: the player has been a mayor.
constexpr std::uint8_t kHasBeenMayor = 0x1;

// The good the guns' metal comes from.
constexpr std::uint32_t kGunMetal = 8;

constexpr std::uint16_t kMostCarts = 0xFFFF;
// Cart materials: a needed amount is half the recipe's, and at most this.
constexpr std::uint16_t kHalvedBelow = 499;
// Needed amounts are stored in bytes. Halving with rounding up gives at most 249 for a recipe
// amount of 498, and everything from 499 on is set to 250, so the value fits.
constexpr std::uint8_t kMostCartMaterial = 250;

// Read it as citizens for each worker: three more workers bring twelve more citizens.
constexpr std::uint32_t kWorkersPerCitizen = 4;

// A line of the world chronicle about the town, in the chronicle the moment it is queued (the
// next line of the same kind looks at it); nothing without a world.
void writeTownChronicle(RuleContext& context, Database::Town& town, std::uint8_t kind)
{
    writeChronicle(context, town.getWorld(), kind, 0, 0, town.index);
}

// A status event of the town that clears the status bits when it comes due, kept in the
// town's event list and scheduled.
void scheduleStatusEnd(ServerData& server, Database::Town& town, std::uint32_t bits, std::uint32_t steps)
{
    // The local reference ends with this function and the scheduler is handed a raw pointer, so
    // the event goes into the town's list before it is scheduled.
    auto stored = Core::makeRef<Database::EventTownStatus>();
    stored->clearBits = bits;
    town.dataPart->events.emplace_back(stored.get());
    insertEventIn<DbEvent<Database::Town, Database::EventTownStatus>>(server, steps, &town, stored.get());
}

bool hasStatus(const Database::Town& town, std::uint32_t bit)
{
    return (town.status.flagWord & bit) != 0;
}

// Counts the town's buildings of one type, passing over empty places in the list and buildings
// still under construction. The result is held at 255 because it is returned as a byte; 256 would
// otherwise turn into 0.
std::uint8_t countFinished(const Database::Town& town, std::uint8_t type)
{
    const auto count = std::ranges::count_if(town.buildings, [type](const auto& building) {
        return building && building->type == type && !building->construction;
    });
    return static_cast<std::uint8_t>(std::min<std::ptrdiff_t>(count, 255));
}

// Looks at the chronicle of the whole world and compares only kind and time, so a cold spell noted
// for one town also keeps the others from being noted. The pause is added to the entry's step
// instead of subtracting from the unsigned clock, which could wrap. An entry of step 1000 blocks
// up to step 47079 and no longer at 47080.
bool recentColdSpell(const Database::World& world)
{
    const std::uint64_t now = world.worldTime();
    return std::ranges::any_of(world.chronicle().entries, [now](const Database::ChronicleEntry& entry) {
        return entry.kind == kChronicleColdSpell && entry.step + kColdSpellPause > now;
    });
}

} // namespace

// Does nothing without a world or while the town already burns. The building is optional: when
// given, it becomes the first entry of the event's first list, otherwise the fire starts with
// empty lists.
void startTownFire(ServerData& server, Database::Town& town, Database::Building* building)
{
    Database::World* world = town.getWorld();
    if (world == nullptr || hasStatus(town, Database::Town::kStatusFire)) {
        return;
    }
    const Database::TradeContainer* market = town.market();
    // Held at 1 or more because it is the divisor below. A town without a market thus counts as
    // one citizen, and a single fountain of either size covers it fully.
    const std::uint64_t citizens =
        std::max<std::uint64_t>(market != nullptr ? Shared::DbAccess::TownValues::citizens(*market) : 0, 1);
    const std::uint64_t covered =
        kBigFountainCover * Shared::DbAccess::TownValues::fireProtection(town, 0) +
        kSmallFountainCover * Shared::DbAccess::TownValues::fireProtection(town, 1);
    // The multiplication comes before the whole-number division, so partial cover is not lost.
    // With 3000 citizens, one big and one small fountain cover 1200; 15 * 1200 / 3000 is 6, and
    // the fire starts at 14. Cover beyond the number of citizens is cut off, which keeps the
    // subtraction from going below 5.
    const std::uint64_t strength = kStrongestFire - kFireCoverReduction * std::min(covered, citizens) / citizens;

    auto fire = Core::makeRef<Database::EventTownFire>();
    fire->fireCounter = static_cast<std::uint8_t>(strength);
    fire->stage = 0;
    if (building != nullptr) {
        fire->lists[0].push_back(Core::RefPtr<Database::Building>(building));
    }
    town.setOnFire(true);
    // The threshold lies above the loss, so the subtraction cannot go below zero: a mood of 41
    // falls to 21, while 40 stays as it is.
    if (town.actAlq() > kFireMoodThreshold) {
        town.setPercentValue(static_cast<std::uint32_t>(town.actAlq() - kFireMoodLoss));
    }
    writeTownChronicle(server.context(), town, kChronicleFire);
    town.dataPart->events.emplace_back(fire.get());
    insertEventIn<DbEvent<Database::Town, Database::EventTownFire>>(server, 1, &town, fire.get());
}

// A plague lasts 3840 to 7679 steps. While the bit is set a further call returns at once, so it
// neither prolongs the plague nor schedules a second end.
void startTownPlague(ServerData& server, Database::Town& town)
{
    if (town.getWorld() == nullptr || hasStatus(town, kStatusPlague)) {
        return;
    }
    // The guard above tests kStatusPlague and the end event clears it, so this setter and that
    // constant must stay on the same bit.
    town.setStatusFlag2(true);
    writeTownChronicle(server.context(), town, kChroniclePlague);
    const std::uint32_t r = server.random().nextUInt32();
    scheduleStatusEnd(server, town, kStatusPlague, kPlagueSteps + r % kPlagueSteps);
}

// Rats stay for 2048 to 4095 steps, but the food is spoiled once, here at the start. The share
// depends on the world's difficulty and strikes the town's market, the office stores and the cargo
// of the convoys in the town's list alike.
void startTownRats(ServerData& server, Database::Town& town)
{
    Database::World* world = town.getWorld();
    if (world == nullptr || hasStatus(town, kStatusRats)) {
        return;
    }
    town.setStatusFlag4(true);
    writeTownChronicle(server.context(), town, kChronicleRats);
    const std::uint32_t r = server.random().nextUInt32();
    scheduleStatusEnd(server, town, kStatusRats, kRatsSteps + (r & kRatsRandomMask));

    const auto& starts = server.rules().gameRules.ratStarts;
    const std::uint32_t difficulty = world->difficulty();
    // A difficulty beyond the table spoils everything instead of reading past its end.
    const std::uint32_t percent = difficulty < starts.size() ? starts[difficulty] : kAllSpoiled;
    if (Database::TradeContainer* market = town.market()) {
        spoilGoods(*market, percent);
    }
    for (const auto& office : town.offices) {
        if (office && office->storage) {
            spoilGoods(*office->storage, percent);
        }
    }
    for (const auto& convoy : town.dataPart->convoys) {
        if (convoy && convoy->cargo() != nullptr) {
            spoilGoods(*convoy->cargo(), percent);
        }
    }
}

// The chronicle is written only when the weather type changes and the town has a world; the type
// and its end are set in every case, so repeating the current weather can still move its end.
void setTownWeather(RuleContext& context, Database::Town& town, std::uint8_t type, std::uint32_t until)
{
    const Database::World* world = town.getWorld();
    // Read before the new type is set, since both the change test and the cold spell test need the
    // old weather.
    const std::uint8_t current = town.status.statusType;
    if (type != current && world != nullptr) {
        const std::uint32_t difficulty = world->difficulty();
        switch (type) {
        case kWeatherDrought:
            writeTownChronicle(context, town, kChronicleDrought);
            break;
        case kWeatherStormy:
            writeTownChronicle(context, town, kChronicleStorm);
            break;
        case kWeatherIceSun:
        case kWeatherIceSun + 1:
        case kWeatherSnow:
            // Only a change from a type below the icy ones counts as the start of a cold spell, so
            // going from ice to snow writes nothing. The easiest level gets no line at all.
            if (difficulty != 0 && current < kWeatherIceSun && !recentColdSpell(*world)) {
                writeTownChronicle(context, town, kChronicleColdSpell);
            }
            break;
        case kWeatherSnowstorm:
            if (difficulty > 0) {
                writeTownChronicle(context, town, kChronicleSnowstorm);
            } else {
                // The easiest level is spared the storm: it gets snow, and nobody writes of it.
                type = kWeatherSnow;
            }
            break;
        default:
            break;
        }
    }
    town.setStatusType(type, until);
}

// Puts the trader in office, or empties the office when the trader is null, and keeps the balance
// sheet in step: a human mayor has one, any other holder or none does not.
void setTownMayor(std::uint8_t playerIndex, ServerData& server, Database::Town& town, Database::Trader* trader)
{
    town.setResidentTrader(trader, playerIndex);
    if (trader != nullptr && trader->playerData) {
        Database::PlayerData& player = *trader->playerData;
        // The bit is only ever added here, so it outlasts the term of office.
        if ((player.byteD() & kHasBeenMayor) == 0) {
            player.setByteD(static_cast<std::uint8_t>(player.byteD() | kHasBeenMayor));
        }
    }
    if (trader != nullptr && trader->kind == Database::Trader::kHumanPlayer) {
        // A sheet that is already there is kept when one human mayor follows another; its period
        // is not drawn again.
        if (!town.mayorBalance) {
            // The mask leaves 0 to 3 of the random number, which gives a period of 4 to 7.
            const auto period =
                static_cast<std::uint8_t>(kBalancePeriodBase + (server.random().nextUInt32() & kBalancePeriodMask));
            auto* create = new ServerActionDbUpdate<Shared::DbActionTownCreateBalance>(server);
            create->set(&town, period);
            queueAction(server, create);
        }
    } else if (town.mayorBalance) {
        queueAction(server, new ServerActionDbUpdate<Shared::DbActionTownRemoveBalance>(server, &town));
    }
    // Sent for every trader who takes office, not just for human players; an emptied office sends
    // nothing.
    if (trader != nullptr) {
        post(server, new ObjectMessage<Database::Trader>(MessageCode::TraderBecameMayor, trader,
                                                         static_cast<std::int32_t>(town.id())));
    }
}

// The early return makes the chronicle line, the message and the task update happen once per rise,
// so calling it again for a town of the final rank is harmless.
void raiseTownToRank3(ServerData& server, Database::Town& town)
{
    if (town.rankValue() >= kFinalRank) {
        return;
    }
    town.setRankValue(kFinalRank);
    writeTownChronicle(server.context(), town, kChronicleRank3);
    post(server, new ObjectMessage<Database::Town>(MessageCode::TownRankRaised, &town, 0));
    if (town.markerCount() > 0) {
        town.setMarkerCount(0);
    }
    Database::World* world = town.getWorld();
    if (world == nullptr) {
        return;
    }
    for (const auto& event : world->worldEvents()) {
        auto* task = dynamic_cast<Database::EventWorldEldermanEvent*>(event.get());
        // The low byte of valueA holds the index of the town to be raised; the rest of the value
        // is masked off before comparing. The search ends at the first task that matches, so a
        // second one for the same town keeps its stage.
        if (task != nullptr && task->taskKind == kTownRaiseTask && (task->valueA & 0xFF) == town.index) {
            task->stage = kTaskWaiting;
            queueAction(server, new ServerActionDbUpdate<Shared::DbActionEventEldermanEventUpdate>(server, task));
            break;
        }
    }
}

// Adds up workers, houses and renters over all offices first, then writes them to the market. The
// stored worker counts serve as the memory of the last recount: citizens move only by the
// difference, so a second call with unchanged offices leaves their number alone. Without a market
// nothing is written, and the world's size class stays too.
void recountTownTotals(const Shared::DataMgr& rules, Database::Town& town)
{
    std::array<std::uint32_t, Database::kGoodCount> allWorkers = {};
    std::array<std::uint32_t, Database::kGoodCount> townWorkers = {};
    std::uint32_t houses = 0;
    std::uint32_t secondHouses = 0;
    std::array<std::uint32_t, 3> totals = {};
    for (const auto& office : town.offices) {
        if (!office) {
            continue;
        }
        const Database::OfficeSettings& settings = office->settings;
        const bool townProducer = office->owner && office->owner->kind <= Database::Trader::kComputerMerchant;
        for (std::uint32_t slot = 0; slot < Database::OfficeSettings::kSlotCount; ++slot) {
            const std::uint32_t good = settings.slotGood[slot];
            // A slot whose good lies outside the range is skipped; it would index past the end of
            // the worker arrays.
            if (good >= Database::kGoodCount) {
                continue;
            }
            allWorkers[good] += settings.worker[slot];
            if (townProducer) {
                townWorkers[good] += settings.worker[slot];
            }
        }
        houses += settings.houses;
        secondHouses += settings.shortB;
        for (std::size_t i = 0; i < totals.size(); ++i) {
            totals[i] += settings.renters.values[i];
        }
    }

    Database::TradeContainer* market = town.market();
    if (market == nullptr) {
        return;
    }
    for (std::uint32_t good = 0; good < Database::kGoodCount; ++good) {
        const auto all = static_cast<std::uint16_t>(allWorkers[good]);
        if (all != market->countA(good)) {
            // The citizens follow the workers: four for each one taken on, four fewer for each one
            // gone, never below none.
            const std::int64_t difference = std::int64_t{all} - market->countA(good);
            const std::int64_t citizens = std::int64_t{market->countValue()} + kWorkersPerCitizen * difference;
            market->setCountA(good, all);
            // The new total is stored at once and read again for the next good, so the changes of
            // several goods add up.
            market->setCountValue(static_cast<std::uint32_t>(std::clamp<std::int64_t>(citizens, 0, UINT32_MAX)));
        }
        market->setCountB(good, static_cast<std::uint16_t>(townWorkers[good]));
    }
    const std::uint32_t tenants = rules.tradeSystem.tenants;
    market->setValueA(tenants * houses);
    market->setValueB(tenants * secondHouses);
    for (std::size_t i = 0; i < totals.size(); ++i) {
        market->setThreeValue(i, totals[i]);
    }
    // Has to follow the loop over the goods, since the size class is taken from the citizens as
    // they stand after it.
    if (Database::World* world = town.getWorld()) {
        world->markerIndex().setSizeClass(town.index, market->countValue());
    }
}

// Only finished buildings protect. The order of the arguments matters: big fountains, small
// fountains, hospitals.
void countFireProtection(Database::Town& town)
{
    town.setFireProtection(countFinished(town, BuildingType::kTownFountainBig),
                           countFinished(town, BuildingType::kTownFountainSmall),
                           countFinished(town, BuildingType::kTownHospital));
}

// Fractions are dropped in the market's favour: 15 percent of 50 takes 7, and a very small stock
// may lose nothing. The product is formed in 64 bits so that a large stock cannot overflow it.
void spoilGoods(Database::GoodsContainer& goods, std::uint32_t percent)
{
    for (const std::uint32_t good : kRatFood) {
        const auto spoiled = static_cast<std::uint64_t>(percent) * goods.amount(good) / kAllSpoiled;
        // Taking what there is leaves nothing and no price.
        goods.removeGoods(good, static_cast<std::uint32_t>(std::min<std::uint64_t>(spoiled, UINT32_MAX)));
    }
}

// False means the town has no cart depot and nothing was ordered. The first cart of an empty order
// book gets its materials and days set up, and takes what the market has right away; later orders
// only raise the count.
bool orderCart(const Shared::DataMgr& rules, Database::Town& town)
{
    if (Shared::DbAccess::findTownBuildingOfType(&town, BuildingType::kTownCartDepot) == nullptr) {
        return false;
    }
    if (town.cartOrders.carts == 0) {
        prepareNextCart(rules, town);
        collectCartGoods(rules, town, false);
    }
    // Stopping at the highest value keeps the count from wrapping to 0, which would be taken for
    // an empty order book.
    if (town.cartOrders.carts != kMostCarts) {
        town.setCarts(static_cast<std::uint16_t>(town.cartOrders.carts + 1));
    }
    return true;
}

// Overwrites the slots and the countdown, so call it only when no cart is in hand, or materials
// already collected for it are forgotten.
void prepareNextCart(const Shared::DataMgr& rules, Database::Town& town)
{
    const auto& recipe = rules.tradeSystem.cart.constructionAmounts;
    std::array<std::uint8_t, Database::CartOrders::kSlotCount> needed = {};
    for (std::size_t slot = 0; slot < needed.size(); ++slot) {
        const std::uint16_t amount = recipe[slot];
        // Rounding up keeps a recipe amount of 1 from becoming 0, which would mean that nothing is
        // needed: 1 gives 1, 7 gives 4.
        needed[slot] = amount < kHalvedBelow ? static_cast<std::uint8_t>((amount + 1) / 2) : kMostCartMaterial;
    }
    town.setCartOrder(Shared::DbAccess::cartBuildDuration(rules), needed);
}

// Each slot holds what is still missing of one material, and 0 means it is settled. countDay is
// false when a cart has just been ordered, so that collecting at that moment does not use up a
// building day.
void collectCartGoods(const Shared::DataMgr& rules, Database::Town& town, bool countDay)
{
    Database::TradeContainer* market = town.market();
    if (town.cartOrders.usedSlots > 0 && market != nullptr) {
        const auto& goods = rules.tradeSystem.cart.constructionGoods;
        for (std::size_t slot = 0; slot < Database::CartOrders::kSlotCount; ++slot) {
            const std::uint8_t needed = town.cartOrders.slots[slot];
            if (needed == 0) {
                continue;
            }
            const std::uint32_t good = goods[slot];
            if (!Database::GoodsContainer::isGood(good)) {
                // An entry that names no real good could not be delivered, so it is settled here
                // rather than holding the cart back for ever.
                town.setCartSlot(slot, 0);
                continue;
            }
            const std::uint32_t stock = market->amount(good);
            if (stock >= needed) {
                market->removeGoods(good, needed);
                town.setCartSlot(slot, 0);
            } else if (stock > 0 || market->price(good) != 0.0f) {
                // All the market has goes, and the price with it.
                market->removeGoods(good, stock);
                // With 10 needed and 4 in stock, the market is emptied and 6 remain for a later
                // call. The stock is below the needed byte here, so the cast loses nothing.
                town.reduceCartSlot(slot, static_cast<std::uint8_t>(stock));
            }
        }
    }
    // Tested after the materials are taken, so the call that settles the last slot already counts
    // its day. While a slot is open the countdown stands still, and it stops at 0.
    if (countDay && town.cartOrders.usedSlots == 0 && town.cartOrders.countdown > 0) {
        town.setCartCountdown(static_cast<std::uint8_t>(town.cartOrders.countdown - 1));
    }
}

// Takes metal only for the guns that the step from the level below adds. Going from 10 guns to 16
// at 2 units per gun needs 12. Level 0 is turned away because it has no level below it. When the
// stock is short, all of it goes and the caller is not told.
void consumeGunMetal(const Shared::DataMgr& rules, std::uint8_t shipType, Database::Town& town, std::uint32_t level)
{
    Database::TradeContainer* market = town.market();
    const Shared::ShipTypeData* type = rules.shipType(shipType);
    if (!town.shipYard || market == nullptr || type == nullptr || level < 1 || level >= rules.upgradeLevelCount()) {
        return;
    }
    const auto guns = static_cast<std::uint16_t>(type->gunCount(level) - type->gunCount(level - 1));
    const auto need = static_cast<std::uint16_t>(guns * rules.upgradeTables.shipUpgrades[level].goodsPerGun);
    const std::uint32_t stock = market->amount(kGunMetal);
    if (stock >= need) {
        market->setGoods(kGunMetal, stock - need, -1.0f);
    } else {
        market->setGoods(kGunMetal, 0, 0.0f);
    }
}

void sendBuildingDamaged(ServerData& server, Database::Building& building)
{
    queueAction(server, ServerActionSendBuildingDamaged::create(server, building));
}

} // namespace Server::DbAccess
