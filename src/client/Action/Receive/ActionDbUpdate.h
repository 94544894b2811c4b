#pragma once
#include "client/Action/Receive/Reaction.h"
#include "client/Action/Receive/ReceivedAction.h"
#include "database/Data.h"
#include "shared/DbAction/ActionContext.h"
#include "shared/DbAction/ActionReader.h"
#include "shared/DbAction/SharedActions.h"

#include <cstdint>
#include <utility>

namespace Client {

class ClientData;

// What a wrapper keeps for its reaction besides the shared action's fields: nothing for most.
template <class T>
struct DbUpdateRecord {};

// The town's road count before the split, for its reaction.
template <>
struct DbUpdateRecord<Shared::DbActionRoadSplit> {
    static constexpr std::uint16_t kNoTown = 0xFFFF;
    std::uint16_t roadCount = kNoTown;
};

// A shared database action as the client receives it: applied to the client's copy of the
// database exactly as on the server, with the client's reaction before, after or around it
// (telling the GUI, the UI proxies, the views and the sound). Never written again.
template <class T>
class ActionDbUpdate : public ReceivedAction<T> {
public:
    explicit ActionDbUpdate(ClientData* client) : ReceivedAction<T>(client) {}
    template <class... Args>
    ActionDbUpdate(ClientData* client, Args&&... args) : ReceivedAction<T>(client, std::forward<Args>(args)...)
    {
    }

    // The steps of the action's number; each number's are its own.
    void execute(Shared::ActionContext& context) override;

    using ReceivedAction<T>::client;
    DbUpdateRecord<T>& record() { return m_record; }
    const DbUpdateRecord<T>& record() const { return m_record; }

private:
    // The shared change on the client's database.
    void apply(Shared::ActionContext& context) { T::execute(context); }

    [[no_unique_address]] DbUpdateRecord<T> m_record;
};

// Each number's steps, in the files of their family.
template <> void ActionDbUpdate<Shared::DbActionCreateShip>::execute(Shared::ActionContext&);
template <> void ActionDbUpdate<Shared::DbActionShipUpgrade>::execute(Shared::ActionContext&);
template <> void ActionDbUpdate<Shared::DbActionShipBuild>::execute(Shared::ActionContext&);
template <> void ActionDbUpdate<Shared::DbActionShipCompleted>::execute(Shared::ActionContext&);
template <> void ActionDbUpdate<Shared::DbActionShipLayedDown>::execute(Shared::ActionContext&);
template <> void ActionDbUpdate<Shared::DbActionShipCancel>::execute(Shared::ActionContext&);
template <> void ActionDbUpdate<Shared::DbActionConvoyRename>::execute(Shared::ActionContext&);
template <> void ActionDbUpdate<Shared::DbActionTownCreateOffice>::execute(Shared::ActionContext&);
template <> void ActionDbUpdate<Shared::DbActionTownCreateBuilding>::execute(Shared::ActionContext&);
template <> void ActionDbUpdate<Shared::DbActionTownConstructWall>::execute(Shared::ActionContext&);
template <> void ActionDbUpdate<Shared::DbActionTownMapStreetAdd>::execute(Shared::ActionContext&);
template <> void ActionDbUpdate<Shared::DbActionTownMapDecoAdd>::execute(Shared::ActionContext&);
template <> void ActionDbUpdate<Shared::DbActionTownMapDecoRemove>::execute(Shared::ActionContext&);
template <> void ActionDbUpdate<Shared::DbActionBuildingDamaged>::execute(Shared::ActionContext&);
template <> void ActionDbUpdate<Shared::DbActionBuildingFinished>::execute(Shared::ActionContext&);
template <> void ActionDbUpdate<Shared::DbActionBuildingRebuild>::execute(Shared::ActionContext&);
template <> void ActionDbUpdate<Shared::DbActionRoadCreate>::execute(Shared::ActionContext&);
template <> void ActionDbUpdate<Shared::DbActionRoadRemove>::execute(Shared::ActionContext&);
template <> void ActionDbUpdate<Shared::DbActionRoadExpand>::execute(Shared::ActionContext&);
template <> void ActionDbUpdate<Shared::DbActionRoadExpandMerge>::execute(Shared::ActionContext&);
template <> void ActionDbUpdate<Shared::DbActionRoadSplit>::execute(Shared::ActionContext&);
template <> void ActionDbUpdate<Shared::DbActionRoadTransform>::execute(Shared::ActionContext&);
template <> void ActionDbUpdate<Shared::DbActionGameEldermann>::execute(Shared::ActionContext&);
template <> void ActionDbUpdate<Shared::DbActionGameStormRemove>::execute(Shared::ActionContext&);
template <> void ActionDbUpdate<Shared::DbActionGameFlotsamRemove>::execute(Shared::ActionContext&);
template <> void ActionDbUpdate<Shared::DbActionGamePauseInfo>::execute(Shared::ActionContext&);
template <> void ActionDbUpdate<Shared::DbActionAutoTradeCreate>::execute(Shared::ActionContext&);
template <> void ActionDbUpdate<Shared::DbActionAutoTradeDelete>::execute(Shared::ActionContext&);
template <> void ActionDbUpdate<Shared::DbActionAutoTradeName>::execute(Shared::ActionContext&);
template <> void ActionDbUpdate<Shared::DbActionAutoTradeOrder>::execute(Shared::ActionContext&);
template <> void ActionDbUpdate<Shared::DbActionAutoTradeSwitch>::execute(Shared::ActionContext&);
template <> void ActionDbUpdate<Shared::DbActionAutoTradeRoute>::execute(Shared::ActionContext&);
template <> void ActionDbUpdate<Shared::DbActionAutoTradeError>::execute(Shared::ActionContext&);
template <> void ActionDbUpdate<Shared::DbActionAutoTradeCopy>::execute(Shared::ActionContext&);
template <> void ActionDbUpdate<Shared::DbActionAutoTradeMode>::execute(Shared::ActionContext&);
template <> void ActionDbUpdate<Shared::DbActionStoreKeeperCreate>::execute(Shared::ActionContext&);
template <> void ActionDbUpdate<Shared::DbActionStoreKeeperRemove>::execute(Shared::ActionContext&);
template <> void ActionDbUpdate<Shared::DbActionStoreKeeperUpdate>::execute(Shared::ActionContext&);
template <> void ActionDbUpdate<Shared::DbActionStoreKeeperPriority>::execute(Shared::ActionContext&);
template <> void ActionDbUpdate<Shared::DbActionStoreKeeperLock>::execute(Shared::ActionContext&);
template <> void ActionDbUpdate<Shared::DbActionStoreKeeperCopy>::execute(Shared::ActionContext&);
template <> void ActionDbUpdate<Shared::DbActionSeaBattleCreate>::execute(Shared::ActionContext&);
template <> void ActionDbUpdate<Shared::DbActionSeaBattleDestroy>::execute(Shared::ActionContext&);
template <> void ActionDbUpdate<Shared::DbActionTownBattleCreate>::execute(Shared::ActionContext&);
template <> void ActionDbUpdate<Shared::DbActionTownBattleRemove>::execute(Shared::ActionContext&);
template <> void ActionDbUpdate<Shared::DbActionJoinGuild>::execute(Shared::ActionContext&);
template <> void ActionDbUpdate<Shared::DbActionPlayerTradeBuilding>::execute(Shared::ActionContext&);
template <> void ActionDbUpdate<Shared::DbActionPlayerRelocation>::execute(Shared::ActionContext&);
template <> void ActionDbUpdate<Shared::DbActionPlayerStatistics>::execute(Shared::ActionContext&);
template <> void ActionDbUpdate<Shared::DbActionPlayerLogbookAdd>::execute(Shared::ActionContext&);
template <> void ActionDbUpdate<Shared::DbActionPlayerLogbookRemove>::execute(Shared::ActionContext&);
template <> void ActionDbUpdate<Shared::DbActionPlayerFamilyDeath>::execute(Shared::ActionContext&);
template <> void ActionDbUpdate<Shared::DbActionPlayerConvoyToSlot>::execute(Shared::ActionContext&);
template <> void ActionDbUpdate<Shared::DbActionUpgradeTower>::execute(Shared::ActionContext&);
template <> void ActionDbUpdate<Shared::DbActionMissionCreate>::execute(Shared::ActionContext&);
template <> void ActionDbUpdate<Shared::DbActionMissionDestroy>::execute(Shared::ActionContext&);
template <> void ActionDbUpdate<Shared::DbActionMissionDone>::execute(Shared::ActionContext&);
template <> void ActionDbUpdate<Shared::DbActionHideoutDestroy>::execute(Shared::ActionContext&);
template <> void ActionDbUpdate<Shared::DbActionPirateCreate>::execute(Shared::ActionContext&);
template <> void ActionDbUpdate<Shared::DbActionPirateDestroy>::execute(Shared::ActionContext&);
template <> void ActionDbUpdate<Shared::DbActionPirateClanRespawn>::execute(Shared::ActionContext&);
template <> void ActionDbUpdate<Shared::DbActionClanToHistory>::execute(Shared::ActionContext&);
template <> void ActionDbUpdate<Shared::DbActionWorldStatistics>::execute(Shared::ActionContext&);
template <> void ActionDbUpdate<Shared::DbActionWorldChronicle>::execute(Shared::ActionContext&);
template <> void ActionDbUpdate<Shared::DbActionWorldChroniclePlayer>::execute(Shared::ActionContext&);

} // namespace Client
