/*
 * Hands the records of a world to a visitor in one fixed order, from which registerWorld can
 * number them. The helpers for towns, traders, convoys and the like all end in record, the one
 * place that calls the visitor. The order of the calls is therefore part of the numbering: the
 * world comes first and gets id 1, and moving a call shifts the ids given after it. A record can
 * be reached by several paths, so the visitor has to accept repeats, as getId and tryAdd do by
 * leaving an existing pair as it is.
 */
#include "shared/Sync/WorldWalk.h"

#include "database/Battles/SeaBattle.h"
#include "database/Battles/SeaBattleShip.h"
#include "database/Battles/TownBattle.h"
#include "database/Events/Event.h"
#include "database/Fleet/Captain.h"
#include "database/Fleet/Convoy.h"
#include "database/Fleet/Ship.h"
#include "database/Fleet/ShipYard.h"
#include "database/Fleet/Trek.h"
#include "database/SeaMap/Flotsam.h"
#include "database/SeaMap/Hideout.h"
#include "database/SeaMap/HideoutData.h"
#include "database/SeaMap/Port.h"
#include "database/SeaMap/Storm.h"
#include "database/TownMap/Building.h"
#include "database/TownMap/BuildingConstruction.h"
#include "database/TownMap/DecoObject.h"
#include "database/Towns/MayorBalance.h"
#include "database/Towns/Sovereign.h"
#include "database/Towns/Town.h"
#include "database/Trade/AutoTradeLogic.h"
#include "database/Trade/GoodsContainer.h"
#include "database/Trade/LimitedContainer.h"
#include "database/Trade/StoreKeeper.h"
#include "database/Trade/TradeContainer.h"
#include "database/Traders/Guild.h"
#include "database/Traders/Mission.h"
#include "database/Traders/Office.h"
#include "database/Traders/OfficeBalance.h"
#include "database/Traders/PlayerData.h"
#include "database/Traders/Trader.h"
#include "database/World/World.h"

namespace Shared {

void WorldWalk::visit(Database::World& world, const Visitor& visitor)
{
    const WorldWalk walk(visitor);
    walk.record(&world);
    // Only the data parts themselves are visited here; their events wait for the second pass at
    // the end.
    walk.each(world.locationData());
    for (const auto& town : world.towns()) {
        if (town) {
            walk.town(*town);
        }
    }
    for (const auto& trader : world.traders()) {
        if (trader) {
            walk.trader(*trader);
        }
    }
    for (const auto& battle : world.seaBattles()) {
        if (battle) {
            walk.record(battle.get());
            walk.record(battle->firstParty());
            walk.record(battle->secondParty());
            walk.each(battle->ships());
        }
    }
    for (const auto& sovereign : world.sovereigns()) {
        if (sovereign) {
            walk.record(sovereign.get());
            walk.record(sovereign->townBattle());
        }
    }
    walk.each(world.ports());
    walk.each(world.flotsam());
    walk.each(world.storms());
    walk.each(world.missionBlock().finishedMissions);
    walk.each(world.missionBlock().missions);
    for (const auto& hideout : world.pirates().hideouts) {
        if (hideout) {
            walk.location(*hideout);
        }
    }
    for (const auto& pirates : world.pirates().traders) {
        for (const auto& trader : pirates) {
            if (trader) {
                walk.trader(*trader);
            }
        }
    }
    walk.each(world.worldEvents());
    // The stored events of the towns and hideouts come last, in the order of their data parts: an
    // event made before any client looked (a raid or a town's menace of the run before the game)
    // is then named by the actions that change or end it, and every record before keeps its id.
    for (const auto& data : world.locationData()) {
        if (data) {
            walk.each(data->events);
        }
    }
}

// A null record is skipped without using up an id: with the next id at 7, a new record, a null and
// another new record get 7 and 8.
void WorldWalk::record(Database::Data* data) const
{
    if (data != nullptr) {
        m_visitor(*data);
    }
}

template <class List>
void WorldWalk::each(const List& list) const
{
    for (const auto& element : list) {
        record(element.get());
    }
}

void WorldWalk::town(Database::Town& town) const
{
    // The town's own record, captains, laid-up ships and treks come before its market and
    // buildings.
    location(town);
    record(town.market());
    record(town.guild.get());
    record(town.mayorBalance.get());
    shipYard(town.shipYard.get());
    record(town.townBattle.get());
    for (const auto& building : town.buildings) {
        this->building(building.get());
    }
    each(town.constructions);
    each(town.map.decorations());
}

// Serves towns and hideouts alike; without a data part only the location's own record is visited.
void WorldWalk::location(Database::Hideout& location) const
{
    record(&location);
    if (Database::HideoutData* data = location.dataPart.get()) {
        each(data->captains);
        each(data->laidUpShips);
        for (const auto& trek : data->treks) {
            this->trek(trek.get());
        }
    }
}

void WorldWalk::shipYard(Database::ShipYard* yard) const
{
    if (yard == nullptr) {
        return;
    }
    record(yard);
    // Leads back to the yard's town, which is a repeat when the walk came from there.
    record(yard->town());
    each(yard->ships());
}

void WorldWalk::building(Database::Building* building) const
{
    if (building == nullptr) {
        return;
    }
    record(building);
    // The walk changes the world here: a building that has a town but is not chained is added to
    // that town's map, after the visitor has seen it.
    if (building->town && !building->isChained()) {
        building->town->map.addBuilding(building);
    }
}

void WorldWalk::trader(Database::Trader& trader) const
{
    record(&trader);
    record(trader.playerData.get());
    for (const auto& convoy : trader.convoys) {
        this->convoy(convoy.get());
    }
    for (const auto& office : trader.offices) {
        this->office(office.get());
    }
    // A trek can also be listed with a location; a later visit then finds it already mapped.
    for (const auto& trek : trader.treks) {
        this->trek(trek.get());
    }
}

void WorldWalk::convoy(Database::Convoy* convoy) const
{
    if (convoy == nullptr) {
        return;
    }
    record(convoy);
    // Cargo, captain and trade logic may each be null, in which case the next record simply
    // follows on in the numbering.
    record(convoy->cargo());
    record(convoy->captain());
    record(convoy->autoTradeLogic());
    each(convoy->ships());
}

void WorldWalk::office(Database::Office* office) const
{
    if (office == nullptr) {
        return;
    }
    record(office);
    record(office->storage.get());
    record(office->town.get());
    // These take the same path as a town's buildings, so one listed in both keeps its first id.
    for (const auto& building : office->buildings) {
        this->building(building.get());
    }
    record(office->balance.get());
    record(office->storeKeeper.get());
}

void WorldWalk::trek(Database::Trek* trek) const
{
    if (trek == nullptr) {
        return;
    }
    record(trek);
    record(trek->cargo());
    record(trek->autoTradeLogic());
}

} // namespace Shared
