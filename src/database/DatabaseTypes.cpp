/*
 * Holds the database's record classes as one compile-time list and derives both public results
 * from it: the registration calls and the table of names. Because the two expand the same list,
 * their order cannot drift apart. Every class header is included because the expansion reads each
 * class's kTypeName and hands the class itself to the library. A new record class needs its
 * include here and an entry in RecordTypes; an entry placed before others shifts the position of
 * all that follow.
 */
#include "database/DatabaseTypes.h"

#include "database/Battles/Projectile.h"
#include "database/Battles/SeaBattle.h"
#include "database/Battles/SeaBattleObstacle.h"
#include "database/Battles/SeaBattleShip.h"
#include "database/Battles/TownBattle.h"
#include "database/Battles/TrekBattle.h"
#include "database/Events/EventHideoutRaid.h"
#include "database/Events/EventMissionIdle.h"
#include "database/Events/EventMissionTimer.h"
#include "database/Events/EventTownElection.h"
#include "database/Events/EventTownFire.h"
#include "database/Events/EventTownMenace.h"
#include "database/Events/EventTownPetition.h"
#include "database/Events/EventTownPoorRelief.h"
#include "database/Events/EventTownStatus.h"
#include "database/Events/EventTownStoreKeeper.h"
#include "database/Events/EventTownUpgrade.h"
#include "database/Events/EventWorldBunteKuh.h"
#include "database/Events/EventWorldDiscovery.h"
#include "database/Events/EventWorldEldermanEvent.h"
#include "database/Events/EventWorldElection.h"
#include "database/Events/EventWorldExpedition.h"
#include "database/Events/EventWorldImport.h"
#include "database/Events/EventWorldPirateClanRespawn.h"
#include "database/Events/EventWorldResearch.h"
#include "database/Events/EventWorldShipCreation.h"
#include "database/Events/EventWorldTrekAttack.h"
#include "database/Events/EventWorldWeather.h"
#include "database/Fleet/Captain.h"
#include "database/Fleet/Convoy.h"
#include "database/Fleet/Ship.h"
#include "database/Fleet/ShipYard.h"
#include "database/Fleet/Trek.h"
#include "database/SeaMap/Flotsam.h"
#include "database/SeaMap/Hideout.h"
#include "database/SeaMap/HideoutData.h"
#include "database/SeaMap/PirateInfo.h"
#include "database/SeaMap/Port.h"
#include "database/SeaMap/Route.h"
#include "database/SeaMap/Storm.h"
#include "database/TownMap/Building.h"
#include "database/TownMap/BuildingConstruction.h"
#include "database/TownMap/DecoObject.h"
#include "database/TownMap/RoadSpline.h"
#include "database/Towns/MayorBalance.h"
#include "database/Towns/Sovereign.h"
#include "database/Towns/Town.h"
#include "database/Trade/AutoTradeLogic.h"
#include "database/Trade/AutoTradeRoute.h"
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
#include "services/serialization/TypeInfo.h"

#include <array>

namespace Database {

namespace {

// Carries the classes purely as template arguments; no object of it is created. Both members
// expand the same pack, so entry i of kNames belongs to the class registered as number i, counted
// from 0. EventHideoutRaid, for example, is at index 26 in both.
template <class... T>
struct TypeList {
    // The fold over the comma operator runs strictly left to right, which makes the list order the
    // registration order. With an empty list the parameter would go unused, hence the attribute.
    static void registerAll([[maybe_unused]] Serialization::TypeLibrary& library) { (library.registerType<T>(), ...); }
    static constexpr std::array<const char*, sizeof...(T)> kNames{T::kTypeName...};
};

// The one list of record classes, in registration order.
using RecordTypes =
    TypeList<Convoy, Ship, Captain, GoodsContainer, TradeContainer, LimitedContainer, StoreKeeper, Route, HideoutData,
             Hideout, Town, Office, MayorBalance, OfficeBalance, Building, BuildingConstruction, ShipYard, Trader, World,
             RoadSpline, DecoObject, PlayerData, PirateInfo, Guild, AutoTradeLogic, AutoTradeRoute, EventHideoutRaid,
             EventMissionTimer, EventMissionIdle, EventTownElection, EventTownPetition, EventTownPoorRelief,
             EventTownStatus, EventTownUpgrade, EventTownStoreKeeper, EventTownFire, EventTownMenace,
             EventWorldElection, EventWorldImport, EventWorldShipCreation, EventWorldWeather, EventWorldBunteKuh,
             EventWorldPirateClanRespawn, EventWorldExpedition, EventWorldDiscovery, EventWorldResearch,
             EventWorldEldermanEvent, Mission, SeaBattle, SeaBattleShip, SeaBattleObstacle, Projectile, TownBattle,
             Sovereign, Storm, Flotsam, Port, Trek, TrekBattle, EventWorldTrekAttack>;

} // namespace

// Registers on each call, with no guard against a second call for the same library.
void registerDatabaseTypes(Serialization::TypeLibrary& library) { RecordTypes::registerAll(library); }

// The span views a static constexpr array, so it stays valid for the whole run and callers need
// not copy it.
std::span<const char* const> databaseTypeNames() { return RecordTypes::kNames; }

} // namespace Database
