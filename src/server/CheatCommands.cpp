/*
 * Alters a running game directly: money, stocks, whole convoys, the arming of ships and the ships
 * of a sea battle. New ships, captains and convoys, ship transfers and upgrades go through queued
 * server actions, while money, goods, flags and hit points are set on the objects themselves. The
 * cargo functions share addStock, which does not look at the capacity, so a caller that must
 * respect it asks freeSpace first. Nothing is kept here between calls.
 */
#include "server/CheatCommands.h"

#include "core/MT19937.h"
#include "database/Battles/SeaBattle.h"
#include "database/Battles/SeaBattleShip.h"
#include "database/Fleet/Captain.h"
#include "database/Fleet/Convoy.h"
#include "database/Fleet/Ship.h"
#include "database/SeaMap/HideoutData.h"
#include "database/Towns/Town.h"
#include "database/Trade/GoodsContainer.h"
#include "database/Trade/LimitedContainer.h"
#include "database/Trade/TradeContainer.h"
#include "database/Traders/Office.h"
#include "database/Traders/PlayerData.h"
#include "database/Traders/Trader.h"
#include "database/World/World.h"
#include "server/CaptainRules.h"
#include "server/ConvoySendActions.h"
#include "server/ReputationRules.h"
#include "server/SeaBattleCreate.h"
#include "server/ServerActionDbUpdate.h"
#include "server/ServerData.h"
#include "server/TownRules.h"
#include "server/TraderRules.h"
#include "shared/Data/Files/DataMgr.h"
#include "shared/DbAccess/ShipCosts.h"
#include "shared/DbAction/SeaBattle/BattleConvoyFields.h"
#include "shared/DbAction/Ship/DbActionCreateShip.h"
#include "shared/DbAction/Ship/DbActionShipTransfer.h"
#include "shared/DbAction/Ship/DbActionShipUpgrade.h"
#include "shared/Map/NavMap.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <vector>

namespace Server {

namespace Cheat {

namespace {

constexpr std::uint32_t kThousandths = 1000;
// Bounds each of the two candidate lists in prepareForBattle, so one call arms at most three idle
// ships and upgrades at most three more.
constexpr std::size_t kNotedShips = 3;
constexpr std::uint32_t kGoodCount = Database::GoodsContainer::kGoodCount;

Database::Ship* createShip(ServerData& server, Database::Trader& owner, Database::Town& town, std::uint8_t type)
{
    auto* action = new ServerActionDbUpdate<Shared::DbActionCreateShip>(server, server.rules(), &owner, &town, type,
                                                                        false);
    // The reference is taken before queueing, so the action can still be asked for its ship
    // afterwards, whatever the queue does with its own hold on it.
    const Core::RefPtr<ServerActionDbUpdate<Shared::DbActionCreateShip>> hold(action);
    queueAction(server, action);
    return hold->ship();
}

} // namespace

void addMoney(Database::Trader& trader, std::int64_t amount)
{
    // Kept within the 32 bits money is held in, both ways.
    const std::int64_t sum = std::int64_t{trader.money()} + amount;
    const std::int32_t clamped = DbAccess::clampMoney(sum);
    // Only the difference to the clamped sum is booked, so near the limit the trader receives less
    // than the amount asked for.
    trader.addMoney(static_cast<std::int32_t>(std::int64_t{clamped} - trader.money()), 0);
}

// A negative amount takes goods away. The sum is formed in 64 bits so that it stops at the ends of
// the range instead of wrapping: 5 in stock and an amount of -8 leave 0.
void addStock(Database::GoodsContainer& goods, std::uint32_t good, std::int64_t amount)
{
    const std::int64_t stock = std::clamp<std::int64_t>(std::int64_t{goods.amount(good)} + amount, 0,
                                                        std::numeric_limits<std::uint32_t>::max());
    goods.setGoods(good, static_cast<std::uint32_t>(stock), 0.0f);
}

std::uint32_t freeSpace(const Database::GoodsContainer& goods)
{
    // An overfull container has no space; the bare unsigned subtraction would wrap to a huge
    // number.
    return goods.total() < goods.capacity() ? goods.capacity() - goods.total() : 0;
}

// Builds one ship per type, founds the convoy with the first and transfers the others into it.
// Null when no ship or no convoy came about.
Database::Convoy* createConvoy(ServerData& server, Database::Trader& owner, Database::Town& town,
                               std::span<const std::uint8_t> types, Database::Town* location,
                               Database::SeaMapCell cell)
{
    std::vector<Core::RefPtr<Database::Ship>> ships;
    for (const std::uint8_t type : types) {
        if (Database::Ship* ship = createShip(server, owner, town, type)) {
            ships.emplace_back(ship);
        }
    }
    if (ships.empty()) {
        return nullptr;
    }
    // The captain is optional: without one the convoy is created with a null captain.
    Database::Captain* captain = nullptr;
    if (auto* captainAction = DbAccess::createCaptainWithRandomSkills(server, town)) {
        const Core::RefPtr<ServerActionDbUpdate<Shared::DbActionCreateCaptain>> hold(captainAction);
        queueAction(server, captainAction);
        captain = hold->captain();
    }
    auto* create = new ServerActionConvoyCreate(server, &owner, ships.front().get(), captain, location, cell, 0,
                                                ServerActionConvoyCreate::kNoSelectingPlayer, 0);
    const Core::RefPtr<ServerActionConvoyCreate> hold(create);
    queueAction(server, create);
    Database::Convoy* convoy = hold->convoy();
    if (convoy == nullptr) {
        return nullptr;
    }
    // Starts at 1 because the first ship already went into the create action.
    for (std::size_t i = 1; i < ships.size(); ++i) {
        queueAction(server, new ServerActionDbUpdate<Shared::DbActionShipTransfer>(server, ships[i].get(), convoy));
    }
    return convoy;
}

void fillEveryGood(Database::Convoy& convoy)
{
    if (Database::GoodsContainer* cargo = convoy.cargo()) {
        for (std::uint32_t good = 0; good < kGoodCount; ++good) {
            addStock(*cargo, good, 1);
        }
    }
}

// Up to `count` ships are made ready, in three steps: those already flagged, then unflagged ones
// with a non-zero valueByte, then ones that must be upgraded first. With a count of 4, one flagged
// ship, two of the second kind and two upgradable, the steps use 1, 2 and 1.
void prepareForBattle(ServerData& server, Database::Convoy& convoy, std::int32_t count)
{
    const Shared::DataMgr& rules = server.rules();
    std::int64_t n = count;
    std::vector<Database::Ship*> gunShips;
    std::vector<Database::Ship*> upgradable;
    for (const auto& entry : convoy.ships()) {
        if (!entry) {
            continue;
        }
        Database::Ship& ship = *entry;
        if (ship.flag()) {
            if (n > 0) {
                ship.setValueR(std::uint32_t{ship.valueS()} * kThousandths);
                // Convoy order decides which flagged ships keep their flag; once the count is used
                // up, later ones lose it if the arming check allows. A count of 0 or less
                // therefore disarms all it can.
                --n;
            } else if (Shared::DbAccess::shipArmingCheck(false, ship) == Shared::DbAccess::ArmingCheck::Allowed) {
                ship.setFlag(false);
            }
        } else if (ship.valueByte() != 0) {
            if (gunShips.size() < kNotedShips) {
                gunShips.push_back(&ship);
            }
        } else if (upgradable.size() < kNotedShips) {
            const auto stats = Shared::DbAccess::shipUpgradeStats(rules, ship, 1);
            if (stats) {
                upgradable.push_back(&ship);
            }
        }
    }
    while (n > 0 && !gunShips.empty()) {
        Database::Ship& ship = *gunShips.back();
        gunShips.pop_back();
        // A ship the arming check refuses still uses up one of the count.
        --n;
        if (Shared::DbAccess::shipArmingCheck(true, ship) == Shared::DbAccess::ArmingCheck::Allowed) {
            ship.setFlag(true);
            ship.setValueR(std::uint32_t{ship.valueS()} * kThousandths);
        }
    }
    while (n > 0 && !upgradable.empty()) {
        Database::Ship& ship = *upgradable.back();
        upgradable.pop_back();
        --n;
        // Read before the upgrade is queued, since the figures are worked out from the ship as it
        // stands.
        const auto stats = Shared::DbAccess::shipUpgradeStats(rules, ship, 1);
        queueAction(server, new ServerActionDbUpdate<Shared::DbActionShipUpgrade>(server, &ship, 1));
        ship.setFlag(true);
        if (stats) {
            ship.setValueR(stats->gunCrew * kThousandths);
        }
    }
    // Flags and valueR were set ship by ship, so the convoy is recalculated once after the last
    // change.
    convoy.recalculate();
}

void fillRandomCargo(ServerData& server, Database::Convoy& convoy, std::int32_t units)
{
    Database::GoodsContainer* cargo = convoy.cargo();
    const Database::World* world = server.simulation().world();
    if (cargo == nullptr) {
        return;
    }
    // Seeded with the world time, so the same cargo space and units at the same moment give the
    // same load.
    Core::MT19937 random(world != nullptr ? world->worldTime() : 0);
    const std::uint32_t step = cargo->capacity() / 50 + 1;
    // A negative `units` turns into a very large unsigned number and so fills all the free space.
    std::uint32_t r = std::min(static_cast<std::uint32_t>(units), freeSpace(*cargo));
    while (r > 0) {
        const std::uint32_t good = random.nextUInt32() % kGoodCount;
        // With a capacity of 1000 the step is 21; with 400 units left, a draw gives 21 to 121. The
        // step is at least 1, so the loop ends, and the cap at `r` keeps the load within the free
        // space.
        const std::uint32_t amount = std::min(r, random.nextUInt32() % (r / 4 + 1) + step);
        addStock(*cargo, good, amount);
        r -= amount;
    }
}

void sinkShip(Database::SeaBattleShip& battleShip)
{
    if (Database::Ship* ship = battleShip.ship()) {
        ship->setHitPoints(0);
    }
    // This state is what isSunk tests, not the hit points, so an entry without a ship counts as
    // sunk too.
    battleShip.setState(Database::SeaBattleShip::kStateSinking);
    battleShip.setRatedValue(0.0f);
}

bool isSunk(const Database::SeaBattleShip& battleShip)
{
    return battleShip.state() == Database::SeaBattleShip::kStateSinking;
}

// Goes through the battle's list in order; `players` picks the human players' ships or all others.
// Empty entries, ships already sunk and those of the other side do not use up the count.
void sinkFirst(Database::SeaBattle& battle, std::int32_t count, bool players)
{
    std::int32_t left = count;
    for (const auto& entry : battle.ships()) {
        if (left <= 0) {
            break;
        }
        if (!entry || isSunk(*entry) || entry->ship() == nullptr) {
            continue;
        }
        if (Database::isHumanPlayer(entry->ship()->owner()) == players) {
            sinkShip(*entry);
            --left;
        }
    }
}

} // namespace Cheat

} // namespace Server
