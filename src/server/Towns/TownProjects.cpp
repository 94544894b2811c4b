/*
 * Moves a town's daily building work forward: its shipyard, the convoy that defends it, its
 * construction sites, its wall and its carts. The update functions don't call one another; what
 * links them is the town's market, from which ships, walls and convoy crews draw goods or sailors.
 * Counters, needs and stocks change at once, while larger results such as a new ship, a finished
 * building or a scrapped ship go out as queued actions. Code after a queueAction call therefore
 * still works with lists that hold the finished item.
 */
#include "server/Towns/TownProjects.h"

#include "core/Report.h"
#include "database/Fleet/Convoy.h"
#include "database/Fleet/Ship.h"
#include "database/Fleet/ShipYard.h"
#include "database/GameNumbers.h"
#include "database/SeaMap/HideoutData.h"
#include "database/TownMap/Building.h"
#include "database/TownMap/BuildingConstruction.h"
#include "database/Towns/Town.h"
#include "database/Trade/TradeContainer.h"
#include "database/Traders/Office.h"
#include "database/Traders/OfficeBalance.h"
#include "database/Traders/PlayerData.h"
#include "database/Traders/Trader.h"
#include "database/World/GameDate.h"
#include "database/World/World.h"
#include "server/Engine/ServerActionDbUpdate.h"
#include "server/Engine/ServerData.h"
#include "server/Towns/BuildingEffects.h"
#include "server/Towns/BuildingSendActions.h"
#include "server/Towns/TownRules.h"
#include "server/Trade/TraderRules.h"
#include "shared/Data/Files/DataMgr.h"
#include "shared/DbAction/Convoy/DbActionConvoyDefence.h"
#include "shared/DbAction/Convoy/DbActionConvoyMove.h"
#include "shared/DbAction/Ship/DbActionCreateShip.h"
#include "shared/DbAction/Ship/DbActionShipCompleted.h"
#include "shared/DbAction/Ship/DbActionShipLayedDown.h"
#include "shared/DbAction/Ship/DbActionShipScrap.h"
#include "shared/DbAction/Town/DbActionTownConstructWall.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <vector>

namespace Server::DbAccess {

namespace {

using Database::GameDate;
using Database::ShipYard;
using Database::Town;
namespace BuildingType = Database::BuildingType;

// The yard's activity: ten more on a working day, at most 99.
constexpr std::uint32_t kActivityPerDay = 10;
constexpr std::uint32_t kMostActivity = 99;
// A ship lying at the yard this many days is scrapped.
constexpr std::uint32_t kDaysBeforeScrap = 28;

// The player's flags of a first ship of the types 4, 5 and 6, and their chronicle kinds.
constexpr std::uint8_t kFirstNotedType = 4;
constexpr std::uint8_t kLastNotedType = 6;
// Shifted left by the type's distance from kFirstNotedType, so types 4, 5 and 6 use the bits 0x10,
// 0x20 and 0x40 and the chronicle kinds 16, 17 and 18.
constexpr std::uint8_t kFirstShipFlag = 0x10;
constexpr std::uint8_t kChronicleFirstShip = 16;

// The activity state of a convoy lying in port.
constexpr std::uint32_t kLyingInPort = 3;
// A divisor: one day's repair is the ship's maximum hit points divided by this, rounded down, so a
// maximum of 250 gives 2 points.
constexpr std::uint32_t kRepairShare = 100;

// The wall's day: at most this much work, and material in units of this.
constexpr std::uint32_t kWallDailyWork = 10;
constexpr std::uint32_t kWallMaterialUnit = 10;
// A threshold for buying rather than a hard cap: whole units are bought, so the stored material
// can end slightly above it.
constexpr std::uint32_t kWallMaterialStock = 100;
constexpr std::uint8_t kChronicleWall = 60;

constexpr std::uint8_t kWaitingForGoods = 1;

bool underSiege(const Town& town)
{
    // Construction sites go by this status bit, while the wall's work is held up by
    // town.townBattle instead.
    return (town.status.flagWord & Town::kStatusBattle) != 0;
}

bool onFire(const Town& town)
{
    return (town.status.flagWord & Town::kStatusFire) != 0;
}

// The town's wall work left and the wall material in stock.
void setWall(Town& town, std::uint32_t workLeft, std::uint32_t material)
{
    town.setWallWork(static_cast<std::uint16_t>(workLeft));
    town.setWallMaterial(static_cast<std::uint16_t>(material));
}

// Needs are stored in 16 bits; a larger amount is held at 65535 instead of wrapping round to a
// small one.
void setNeeded(ShipYard& yard, std::uint32_t good, std::uint32_t amount)
{
    yard.setNeededGoods(good, static_cast<std::uint16_t>(std::min<std::uint32_t>(amount, UINT16_MAX)));
}

// The yard takes what it still needs from the market: the whole need where the stock has it,
// else the whole stock (and the price with it).
void takeShipMaterials(ShipYard& yard, Database::TradeContainer& market)
{
    // With a need of 30 and a stock of 12, the market is emptied, 18 stay needed and the good's
    // missing bit stays set, so the yard tries again on its next day. The bit is cleared only when
    // the whole need was met.
    for (std::uint32_t good = 0; good < Database::kGoodCount; ++good) {
        const std::uint32_t need = yard.neededGoods(good);
        if (need == 0) {
            continue;
        }
        const std::uint32_t stock = market.amount(good);
        if (stock >= need) {
            market.setGoods(good, stock - need, market.price(good));
            setNeeded(yard, good, 0);
            // Goods from kFirstGoodWithoutBit on have no bit in the missing mask. Their need is
            // still bought down here, but it does not delay the ship, because the delay looks at
            // the mask alone.
            if (good < ShipYard::kFirstGoodWithoutBit) {
                yard.setMissingGoods(static_cast<std::uint16_t>(yard.missingGoods() & ~(1u << good)));
            }
        } else {
            market.setGoods(good, 0, 0.0f);
            setNeeded(yard, good, need - stock);
        }
    }
}

// Reports a site as finished without taking it off the town's list. The flag is only ever raised,
// so the caller can recount the town once after its loop, however many houses were completed.
void finishSite(ServerData& server, Database::BuildingConstruction& site, bool& houseFinished)
{
    if (site.building && site.building->type == BuildingType::kTraderHousing) {
        houseFinished = true;
    }
    queueAction(server, new ServerActionSendBuildingFinished(server, &site));
}

} // namespace

// ---- Shipyard ----

void updateShipYardDaily(ShipYard& yard, ServerData& server)
{
    Town* town = yard.town();
    Database::World* world = town != nullptr ? town->getWorld() : nullptr;
    if (yard.orders().empty() || world == nullptr) {
        // Without orders, or without a town in a world, the activity falls by one a day and stops
        // at 0; it rises ten times as fast while there is work.
        if (yard.byteA() > 0) {
            yard.setByteA(static_cast<std::uint8_t>(yard.byteA() - 1));
        }
        return;
    }
    // Worked out from the old value here but stored only after the orders are handled, where it is
    // cut to kMostActivity: 95 becomes 105 and is stored as 99.
    std::uint32_t activity = yard.byteA() + kActivityPerDay;
    Database::TradeContainer* market = town->market();
    if (yard.missingGoods() != 0 && market != nullptr) {
        takeShipMaterials(yard, *market);
    }
    if (yard.missingGoods() != 0) {
        // A material is still missing: the ship is a day later.
        yard.setBuildClock(yard.buildClock() + GameDate::kStepsPerDay);
    }
    const std::uint32_t now = world->worldTime();
    if (yard.buildClock() <= now) {
        // The front order is in one of two states. A value of 0 means it was already laid down and
        // its time is up, so it is completed; otherwise it is laid down now.
        const ShipYard::Orders& orders = yard.orders();
        std::shared_ptr<Database::ShipOrder> head = orders.front();
        // An order is laid down once the yard has cleared its value.
        if (head && head->value == 0) {
            const std::uint8_t type = head->flag;
            // An orderer that is not a trader gets no ship from this branch, yet the order is
            // still completed below, so it cannot block the queue.
            auto* trader = dynamic_cast<Database::Trader*>(head->orderer.get());
            if (trader != nullptr) {
                queueAction(server, new ServerActionDbUpdate<Shared::DbActionCreateShip>(server, server.rules(), trader,
                                                                                         town, type, false));
                noteFirstShipOfType(type, server.context(), *trader, *town);
            }
            queueAction(server, new ServerActionDbUpdate<Shared::DbActionShipCompleted>(server, &yard));
            // The completion is only queued, so the finished order is still at the front and the
            // next one to lay down stands at index 1.
            head = orders.size() > 1 ? orders[1] : nullptr;
        }
        if (head) {
            // Even a ship ordered for less than a day takes a day.
            yard.setBuildClock(now + std::max(head->duration, GameDate::kStepsPerDay));
            queueAction(server, new ServerActionDbUpdate<Shared::DbActionShipLayedDown>(server, &yard));
            // The market was visited earlier in this pass, so buying for the new ship starts on
            // the yard's next day.
            addShipMaterialNeeds(head->flag, server.context(), yard);
        }
    }
    yard.setByteA(static_cast<std::uint8_t>(std::min(activity, kMostActivity)));
    // The ships lying at the yard grow older; the scrap takes them out of the list when it is applied.
    const std::vector<Core::RefPtr<Database::Ship>> lying(yard.ships().begin(), yard.ships().end());
    for (const auto& ship : lying) {
        if (!ship) {
            continue;
        }
        // The count goes up by one per pass; a ship starting at 0 reaches 28 after 28 passes and
        // is scrapped on the following one.
        if (ship->valueQ() < kDaysBeforeScrap) {
            ship->setValueQ(ship->valueQ() + 1);
        } else {
            queueAction(server, new ServerActionDbUpdate<Shared::DbActionShipScrap>(server, ship.get(), &yard));
        }
    }
}

// Writes a chronicle line the first time a human player gets a ship of each noted type. The
// player's flag is set before the line is written, so a second ship of that type returns early.
// Type 5, for example, tests bit 0x20 and writes kind 17.
void noteFirstShipOfType(std::uint8_t shipType, RuleContext& context, Database::Trader& trader, Town& town)
{
    Database::PlayerData* player = trader.playerData.get();
    if (trader.kind != Database::Trader::kHumanPlayer || player == nullptr || shipType < kFirstNotedType ||
        shipType > kLastNotedType) {
        return;
    }
    const auto flag = static_cast<std::uint8_t>(kFirstShipFlag << (shipType - kFirstNotedType));
    if ((player->byteE() & flag) != 0) {
        return;
    }
    player->setByteE(static_cast<std::uint8_t>(player->byteE() | flag));
    // The line names the trader with the rank its text shows, as the mayor's and the elder's do.
    writeChronicle(context, town.getWorld(),
                   static_cast<std::uint8_t>(kChronicleFirstShip + shipType - kFirstNotedType), trader.id(),
                   trader.rank(), town.index);
}

void addShipMaterialNeeds(std::uint8_t shipType, RuleContext& context, ShipYard& yard)
{
    const Shared::ShipTypeData* type = context.rules().shipType(shipType);
    if (type == nullptr) {
        return;
    }
    for (std::size_t m = 0; m < Shared::ShipTypeData::kMaterials; ++m) {
        const std::uint32_t good = type->materialGoods[m];
        const std::int32_t amount = type->materialAmounts[m];
        if (amount <= 0 || good >= Database::kGoodCount) {
            continue;
        }
        // Added to whatever is still needed rather than replacing it, so an unmet remainder of a
        // good without a missing bit carries over to the next ship.
        setNeeded(yard, good, yard.neededGoods(good) + static_cast<std::uint32_t>(amount));
        if (good < ShipYard::kFirstGoodWithoutBit) {
            yard.setMissingGoods(static_cast<std::uint16_t>(yard.missingGoods() | (1u << good)));
        }
    }
}

// ---- Defence convoy ----

void updateDefenceConvoyDaily(Town& town, ServerData& server)
{
    Database::Convoy* convoy = town.defenceConvoy.get();
    if (convoy == nullptr) {
        // A town nobody defends counts the days its blockade has lasted.
        const bool blockaded = town.dataPart && town.dataPart->blockade;
        // The counter stops at the 16-bit maximum, since one more step would wrap it to 0 and make
        // a long blockade look new.
        if (blockaded && town.status.blockadeValue > 0 &&
            town.status.blockadeCounter < std::numeric_limits<std::uint16_t>::max()) {
            ++town.status.blockadeCounter;
        }
        return;
    }
    Database::TradeContainer* market = town.market();
    if (convoy->mode() == kLyingInPort && !convoy->ships().empty()) {
        bool repaired = false;
        for (const auto& ship : convoy->ships()) {
            // A ship is looked after while the yard has work on it.
            if (!ship || ship->valueQ() == 0) {
                continue;
            }
            const std::uint32_t most = ship->maximumHitPoints();
            if (ship->hitPoints() < most) {
                ship->setHitPoints(std::min(most, ship->hitPoints() + most / kRepairShare));
                repaired = true;
            }
            // Rounded up, so a partly filled crew unit counts as a whole one and no sailor is
            // hired to top it up. The result is then in the same unit as valueS, which it is
            // compared with.
            const std::uint32_t aboard = (ship->valueR() + Database::Ship::kCrewUnit - 1) / Database::Ship::kCrewUnit;
            if (market != nullptr && aboard < ship->valueS()) {
                const std::uint32_t missing = ship->valueS() - aboard;
                const std::uint32_t pool = market->sailors();
                // Takes the smaller of the gap and the market's sailors. The pool shrinks with
                // each ship, so ships earlier in the convoy are served first when sailors are
                // short.
                const std::uint32_t hired = pool > missing ? missing : pool;
                ship->setValueR(ship->valueR() + hired * Database::Ship::kCrewUnit);
                market->setSailors(pool - hired);
            }
        }
        // Refreshed once after the loop, as the condition belongs to the convoy as a whole; a day
        // that only brought new crew does not need it.
        if (repaired) {
            convoy->updateCondition();
        }
    }
    Database::Trader* owner = convoy->owner();
    // Booked whether or not the convoy lies in port; owners who are not human players are left
    // out.
    if (owner != nullptr && owner->kind == Database::Trader::kHumanPlayer && town.defenceValue != 0) {
        changeMoney(*owner, MoneyCategory::Payments, server.context(), static_cast<std::int32_t>(town.defenceValue),
                    false);
    }
    Database::Convoy* blockade = town.dataPart ? town.dataPart->blockade.get() : nullptr;
    if (blockade != nullptr) {
        if (blockade->owner() == owner) {
            // The besieger's own convoy defends nothing: the town loses its defence.
            queueAction(server, new ServerActionDbUpdate<Shared::DbActionConvoyDefence>(server, nullptr, &town, 0u));
        } else {
            // A blockade by somebody else sends the defender to the town's own cell on the map.
            // The order is queued again on each day the blockade lasts.
            queueAction(server, new ServerActionDbUpdate<Shared::DbActionConvoyMove>(server, convoy, &town,
                                                                                    town.mapNode.cell()));
        }
    }
}

// ---- Construction sites ----

void advanceConstructionSites(Town& town, ServerData& server)
{
    const bool siege = underSiege(town);
    const bool fire = onFire(town);
    bool houseFinished = false;
    auto& sites = town.constructions;
    for (std::size_t i = 0; i < sites.size();) {
        // A counted copy, not a reference into the list, so the site stays alive while it is
        // handled even if its entry is erased. The index moves on only for entries that are kept.
        const Core::RefPtr<Database::BuildingConstruction> site = sites[i];
        if (!site || !site->building) {
            // A site whose building is gone leaves the list; the next one takes its place.
            sites.erase(sites.begin() + static_cast<std::ptrdiff_t>(i));
            continue;
        }
        ++i;
        Database::Building& building = *site->building;
        if (site->counter() == 0) {
            finishSite(server, *site, houseFinished);
            continue;
        }
        // Gates are not counted down here. The test comes after the one for a counter of 0, so a
        // gate whose counter has run out is still reported as finished.
        if (building.type == BuildingType::kDefenseGate) {
            continue;
        }
        if (building.byteC() > 0) {
            // The building's own days come first.
            if (!siege && !fire) {
                building.setByteC(static_cast<std::uint8_t>(building.byteC() - 1));
            }
            continue;
        }
        // Goods are taken before the siege is checked, so a besieged town's sites still collect
        // material while their countdown rests. Fire holds up only the building's own days above,
        // not this countdown. A site that is not active skips the goods and goes straight on.
        if (site->active() != 0 && !takeSiteGoods(server.context(), *site)) {
            Database::Office* office = building.office.get();
            // The office's balance notes the wait; its day's flags tell the clients.
            if (office != nullptr && office->balance) {
                office->balance->setByteA(kWaitingForGoods);
            }
            continue;
        }
        if (siege) {
            continue;
        }
        site->countDown();
        if (site->counter() == 0) {
            finishSite(server, *site, houseFinished);
        }
    }
    // One recount covers all houses reported finished in this pass.
    if (houseFinished) {
        recountTownTotals(server.rules(), town);
    }
}

// ---- Wall ----

void advanceWallConstruction(Town& town, ServerData& server)
{
    // The day's work uses material already in stock, and buying comes afterwards, so what is
    // bought today is built in from the next pass on.
    if (town.townBattle || town.wallWork() == 0) {
        return;
    }
    const Shared::CostRecord* entry = BuildingTable::entry(server.rules(), BuildingType::kDefenseWall);
    if (entry == nullptr) {
        return;
    }
    std::uint32_t workLeft = town.wallWork();
    std::uint32_t material = town.wallMaterial();
    if (material > 0) {
        std::uint32_t divisor = entry->duration;
        if (divisor == 0) {
            CORE_REPORT(ServerData::kReportChannel, "Server::DbAccess::advanceWallConstruction",
                        "The wall's progress divisor is 0 in the rules: it counts as 1");
            divisor = 1;
        }
        // Whole-number division: a duration of 4 gives 2 points of work a day.
        const std::uint32_t daily = kWallDailyWork / divisor;
        // Each point of work uses up one point of material. Taking the smallest of the three keeps
        // both unsigned subtractions below from going under 0.
        const std::uint32_t progress = std::min({daily, material, workLeft});
        workLeft -= progress;
        material -= progress;
        if (workLeft == 0) {
            // Material left over when the wall is done is dropped, not returned to the market.
            setWall(town, 0, 0);
            queueAction(server, new ServerActionDbUpdate<Shared::DbActionTownConstructWall>(server, &town));
            writeChronicle(server.context(), town.getWorld(), kChronicleWall, 0, town.region, town.index);
            return;
        }
        setWall(town, workLeft, material);
    }
    Database::TradeContainer* market = town.market();
    if (market == nullptr || material >= workLeft || material >= kWallMaterialStock) {
        return;
    }
    // With 250 work left and 35 material, 65 are wanted, which rounds up to 7 units and brings the
    // stock to 105. Near the end the work left sets the limit: 42 left and 35 in stock ask for a
    // single unit.
    const std::uint32_t wanted = std::min(workLeft, kWallMaterialStock) - material;
    std::uint32_t units = (wanted + kWallMaterialUnit - 1) / kWallMaterialUnit;
    for (std::size_t slot = 0; slot < entry->goods.size(); ++slot) {
        const std::uint32_t good = entry->goods[slot];
        const std::uint32_t amount = entry->amounts[slot];
        if (good >= Database::kGoodCount || amount == 0) {
            continue;
        }
        const std::uint32_t stock = market->amount(good);
        // The scarcest good sets the number of units: with 7 units planned, 3 pieces per unit and
        // a stock of 10, units falls to 3. Nothing is taken until all goods have been checked, so
        // a shortage never leaves a purchase half paid.
        if (stock < units * amount) {
            units = std::min(units, stock / amount);
        }
    }
    if (units == 0) {
        return;
    }
    for (std::size_t slot = 0; slot < entry->goods.size(); ++slot) {
        const std::uint32_t good = entry->goods[slot];
        const std::uint32_t amount = entry->amounts[slot];
        if (good >= Database::kGoodCount || amount == 0) {
            continue;
        }
        market->setGoods(good, market->amount(good) - units * amount, market->price(good));
    }
    setWall(town, workLeft, material + kWallMaterialUnit * units);
}

// ---- Carts ----

void advanceCartConstruction(Town& town, RuleContext& context)
{
    Database::CartOrders& orders = town.cartOrders;
    if (orders.carts == 0) {
        return;
    }
    const Shared::DataMgr& rules = context.rules();
    // While goods are outstanding the day goes to collecting them, and the countdown does not
    // move, even if the last ones arrive now.
    if (orders.usedSlots > 0) {
        collectCartGoods(rules, town, false);
        return;
    }
    // A countdown of 2 takes two passes to reach 0, and the cart is delivered on the third.
    if (orders.countdown > 0) {
        town.setCartCountdown(static_cast<std::uint8_t>(orders.countdown - 1));
        return;
    }
    town.setCarts(static_cast<std::uint16_t>(orders.carts - 1));
    // orders refers to the town's own record, so this reads the count just lowered. If carts
    // remain, the next one is prepared and starts collecting goods on the same day.
    if (orders.carts > 0) {
        prepareNextCart(rules, town);
        collectCartGoods(rules, town, false);
    }
    Database::World* world = town.getWorld();
    if (world == nullptr) {
        return;
    }
    // One finished cart raises this town's cart count for every human player with player data, not
    // just for a single owner.
    for (const auto& trader : world->traders()) {
        if (trader && trader->kind == Database::Trader::kHumanPlayer && trader->playerData) {
            Database::PlayerData& player = *trader->playerData;
            player.setCartCount(static_cast<std::uint16_t>(player.getCartCount(town.index) + 1), town.index);
        }
    }
}

} // namespace Server::DbAccess
