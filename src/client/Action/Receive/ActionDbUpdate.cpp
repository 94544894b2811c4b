/*
 * Turns an action number into a new client wrapper for one of the listed shared actions. The type
 * list is the whole table: the number is compared with each type's kType, and a match builds that
 * type's ActionDbUpdate holding the client. A number outside the list gives null, so a caller must
 * be ready for that.
 */
#include "client/Action/Receive/ActionDbUpdate.h"
#include "client/Action/Receive/ClientActionCreators.h"

namespace Client {

namespace {

template <class... T>
struct Wrapped {
    static constexpr std::size_t kCount = sizeof...(T);

    // Expands to one comparison for each listed type. The new object leaves as a raw pointer, and
    // nothing here keeps or deletes it.
    static Shared::Sv2ClAction* create(std::uint32_t number, ClientData* client)
    {
        // The fold over || stops at the first match, so at most one object is made. The true after
        // the comma is what ends the chain once the wrapper is allocated.
        Shared::Sv2ClAction* made = nullptr;
        (void)((number == static_cast<std::uint32_t>(T::kType) ? (made = new ActionDbUpdate<T>(client), true)
                                                              : false) ||
               ...);
        return made;
    }
};

// The shared actions that the client wraps.
using DbUpdates = Wrapped<
    Shared::DbActionCreateShip, Shared::DbActionShipUpgrade, Shared::DbActionShipBuild, Shared::DbActionShipCompleted,
    Shared::DbActionShipLayedDown, Shared::DbActionShipCancel, Shared::DbActionConvoyRename,
    Shared::DbActionTownCreateOffice, Shared::DbActionTownCreateBuilding, Shared::DbActionTownConstructWall,
    Shared::DbActionTownMapStreetAdd, Shared::DbActionTownMapDecoAdd, Shared::DbActionTownMapDecoRemove,
    Shared::DbActionBuildingDamaged, Shared::DbActionBuildingFinished, Shared::DbActionBuildingRebuild,
    Shared::DbActionRoadCreate, Shared::DbActionRoadRemove, Shared::DbActionRoadExpand,
    Shared::DbActionRoadExpandMerge, Shared::DbActionRoadSplit, Shared::DbActionRoadTransform,
    Shared::DbActionGameEldermann, Shared::DbActionGameStormRemove, Shared::DbActionGameFlotsamRemove,
    Shared::DbActionGamePauseInfo, Shared::DbActionAutoTradeCreate, Shared::DbActionAutoTradeDelete,
    Shared::DbActionAutoTradeName, Shared::DbActionAutoTradeOrder, Shared::DbActionAutoTradeSwitch,
    Shared::DbActionAutoTradeRoute, Shared::DbActionAutoTradeError, Shared::DbActionAutoTradeCopy,
    Shared::DbActionAutoTradeMode, Shared::DbActionStoreKeeperCreate, Shared::DbActionStoreKeeperRemove,
    Shared::DbActionStoreKeeperUpdate, Shared::DbActionStoreKeeperPriority, Shared::DbActionStoreKeeperLock,
    Shared::DbActionStoreKeeperCopy, Shared::DbActionSeaBattleCreate, Shared::DbActionSeaBattleDestroy,
    Shared::DbActionTownBattleCreate, Shared::DbActionTownBattleRemove, Shared::DbActionJoinGuild,
    Shared::DbActionPlayerTradeBuilding, Shared::DbActionPlayerRelocation, Shared::DbActionPlayerStatistics,
    Shared::DbActionPlayerLogbookAdd, Shared::DbActionPlayerLogbookRemove, Shared::DbActionPlayerFamilyDeath,
    Shared::DbActionPlayerConvoyToSlot, Shared::DbActionUpgradeTower, Shared::DbActionMissionCreate,
    Shared::DbActionMissionDestroy, Shared::DbActionMissionDone, Shared::DbActionHideoutDestroy,
    Shared::DbActionPirateCreate, Shared::DbActionPirateDestroy, Shared::DbActionPirateClanRespawn,
    Shared::DbActionClanToHistory, Shared::DbActionWorldStatistics, Shared::DbActionWorldChronicle,
    Shared::DbActionWorldChroniclePlayer>;

// Adding or removing a type above must change this number too, or the build stops. It notices a
// lost entry, but not one replaced by another.
static_assert(DbUpdates::kCount == 65);

} // namespace

Shared::Sv2ClAction* createDbUpdate(std::uint32_t number, ClientData* client)
{
    return DbUpdates::create(number, client);
}

} // namespace Client
