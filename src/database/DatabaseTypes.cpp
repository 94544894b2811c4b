#include "database/DatabaseTypes.h"

#include "database/AutoTradeLogic.h"
#include "database/AutoTradeRoute.h"
#include "database/Building.h"
#include "database/BuildingConstruction.h"
#include "database/Captain.h"
#include "database/Convoy.h"
#include "database/GoodsContainer.h"
#include "database/Guild.h"
#include "database/LimitedContainer.h"
#include "database/MayorBalance.h"
#include "database/Office.h"
#include "database/OfficeBalance.h"
#include "database/PlayerData.h"
#include "database/Route.h"
#include "database/Ship.h"
#include "database/ShipYard.h"
#include "database/Sovereign.h"
#include "database/StoreKeeper.h"
#include "database/Town.h"
#include "database/TownBattle.h"
#include "database/TradeContainer.h"
#include "database/Trader.h"
#include "database/Trek.h"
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
    TypeList<Convoy, Ship, Captain, GoodsContainer, TradeContainer, LimitedContainer, StoreKeeper, Route, Office,
             MayorBalance, OfficeBalance, ShipYard, PlayerData, Guild, AutoTradeLogic, AutoTradeRoute, TownBattle,
             Sovereign, Trek>;

} // namespace

void registerDatabaseTypes(Serialization::TypeLibrary& library) { RecordTypes::registerAll(library); }

std::span<const char* const> databaseTypeNames() { return RecordTypes::kNames; }

} // namespace Database
