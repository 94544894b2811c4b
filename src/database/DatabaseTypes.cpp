#include "database/DatabaseTypes.h"

#include "database/AutoTradeLogic.h"
#include "database/AutoTradeRoute.h"
#include "database/Building.h"
#include "database/BuildingConstruction.h"
#include "database/Captain.h"
#include "database/Convoy.h"
#include "database/DecoObject.h"
#include "database/EventHideoutRaid.h"
#include "database/EventMissionIdle.h"
#include "database/EventMissionTimer.h"
#include "database/EventTownElection.h"
#include "database/EventTownFire.h"
#include "database/EventTownMenace.h"
#include "database/EventTownPetition.h"
#include "database/EventTownPoorRelief.h"
#include "database/EventTownStatus.h"
#include "database/EventTownStoreKeeper.h"
#include "database/EventTownUpgrade.h"
#include "database/EventWorldBunteKuh.h"
#include "database/EventWorldDiscovery.h"
#include "database/EventWorldEldermanEvent.h"
#include "database/EventWorldElection.h"
#include "database/EventWorldExpedition.h"
#include "database/EventWorldImport.h"
#include "database/EventWorldPirateClanRespawn.h"
#include "database/EventWorldResearch.h"
#include "database/EventWorldShipCreation.h"
#include "database/EventWorldTrekAttack.h"
#include "database/EventWorldWeather.h"
#include "database/Flotsam.h"
#include "database/GoodsContainer.h"
#include "database/Guild.h"
#include "database/Hideout.h"
#include "database/HideoutData.h"
#include "database/LimitedContainer.h"
#include "database/MayorBalance.h"
#include "database/Mission.h"
#include "database/Office.h"
#include "database/OfficeBalance.h"
#include "database/PirateInfo.h"
#include "database/PlayerData.h"
#include "database/Port.h"
#include "database/Projectile.h"
#include "database/RoadSpline.h"
#include "database/Route.h"
#include "database/SeaBattle.h"
#include "database/SeaBattleObstacle.h"
#include "database/SeaBattleShip.h"
#include "database/Ship.h"
#include "database/ShipYard.h"
#include "database/Sovereign.h"
#include "database/StoreKeeper.h"
#include "database/Storm.h"
#include "database/Town.h"
#include "database/TownBattle.h"
#include "database/TradeContainer.h"
#include "database/Trader.h"
#include "database/Trek.h"
#include "database/TrekBattle.h"
#include "database/World.h"
#include "services/serialization/TypeInfo.h"

#include <array>

namespace Database {

namespace {

template <class... T>
struct TypeList {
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

void registerDatabaseTypes(Serialization::TypeLibrary& library) { RecordTypes::registerAll(library); }

std::span<const char* const> databaseTypeNames() { return RecordTypes::kNames; }

} // namespace Database
