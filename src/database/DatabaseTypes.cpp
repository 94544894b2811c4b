#include "database/DatabaseTypes.h"

#include "database/AutoTradeLogic.h"
#include "database/AutoTradeRoute.h"
#include "database/Captain.h"
#include "database/Convoy.h"
#include "database/Flotsam.h"
#include "database/GoodsContainer.h"
#include "database/LimitedContainer.h"
#include "database/PlayerData.h"
#include "database/Projectile.h"
#include "database/Route.h"
#include "database/SeaBattle.h"
#include "database/SeaBattleObstacle.h"
#include "database/SeaBattleShip.h"
#include "database/Ship.h"
#include "database/Storm.h"
#include "database/Town.h"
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
using RecordTypes = TypeList<Convoy, Ship, Captain, GoodsContainer, TradeContainer, LimitedContainer, Route,
                             PlayerData, AutoTradeLogic, AutoTradeRoute, SeaBattle, SeaBattleShip,
                             SeaBattleObstacle, Projectile, Storm, Flotsam, Trek, TrekBattle>;

} // namespace

void registerDatabaseTypes(Serialization::TypeLibrary& library) { RecordTypes::registerAll(library); }

std::span<const char* const> databaseTypeNames() { return RecordTypes::kNames; }

} // namespace Database
