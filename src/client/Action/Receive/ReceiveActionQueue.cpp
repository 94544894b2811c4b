#include "client/Action/Receive/ReceiveActionQueue.h"

#include "client/Action/Receive/ClientActionCreators.h"
#include "shared/DbAction/ActionContext.h"
#include "shared/DbAction/SharedActions.h"

#include <array>
#include <vector>

namespace Client {

namespace {

using Kind = ReceiveActionQueue::Kind;
using Context = ReceiveActionQueue::Context;
using Row = ReceiveActionQueue::Row;

// Each number with the class the client uses for it.
constexpr std::array<Row, ReceiveActionQueue::kNumbers> kRows = {{
    {Kind::DbUpdate, Context::Client, &createDbUpdate}, // 0 ActionDbUpdate<Shared::DbActionCreateShip>
    {Kind::Shared, Context::None, &createSharedAction}, // 1 Shared::DbActionShipDestroy
    {Kind::DbUpdate, Context::Client, &createDbUpdate}, // 2 ActionDbUpdate<Shared::DbActionShipUpgrade>
    {Kind::Client, Context::Client, &createShipAction}, // 3 ActionSv2ClShipTrade
    {Kind::DbUpdate, Context::Client, &createDbUpdate}, // 4 ActionDbUpdate<Shared::DbActionShipBuild>
    {Kind::DbUpdate, Context::Client, &createDbUpdate}, // 5 ActionDbUpdate<Shared::DbActionShipCompleted>
    {Kind::DbUpdate, Context::Client, &createDbUpdate}, // 6 ActionDbUpdate<Shared::DbActionShipLayedDown>
    {Kind::DbUpdate, Context::Client, &createDbUpdate}, // 7 ActionDbUpdate<Shared::DbActionShipCancel>
    {Kind::Client, Context::Client, &createShipAction}, // 8 ActionSv2ClShipTransfer
    {Kind::Client, Context::Client, &createShipAction}, // 9 ActionSv2ClShipScrap
    {Kind::Client, Context::ClientAndSeaMap, &createConvoyAction}, // 10 ActionConvoyCreate
    {Kind::Client, Context::ClientAndSeaMap, &createConvoyAction}, // 11 ActionConvoyDestroy
    {Kind::Client, Context::ClientAndSeaMap, &createConvoyAction}, // 12 ActionConvoyMove
    {Kind::Client, Context::ClientAndSeaMap, &createConvoyAction}, // 13 ActionConvoyMoveVia
    {Kind::Shared, Context::None, &createSharedAction}, // 14 Shared::DbActionFollowConvoy
    {Kind::Client, Context::ClientAndSeaMap, &createConvoyAction}, // 15 ActionConvoyIntoPort
    {Kind::DbUpdate, Context::Client, &createDbUpdate}, // 16 ActionDbUpdate<Shared::DbActionConvoyRename>
    {Kind::Shared, Context::SeaMap, &createSharedAction}, // 17 Shared::DbActionConvoyStop
    {Kind::Client, Context::Client, &createConvoyAction}, // 18 ActionConvoySwapCaptains
    {Kind::Client, Context::ClientAndSeaMap, &createConvoyAction}, // 19 ActionConvoyBlockade
    {Kind::Client, Context::Client, &createConvoyAction}, // 20 ActionConvoyDefence
    {Kind::Shared, Context::SeaMap, &createSharedAction}, // 21 Shared::DbActionConvoyEvade
    {Kind::Shared, Context::None, &createSharedAction}, // 22 Shared::DbActionConvoyPirateAi
    {Kind::Shared, Context::None, &createSharedAction}, // 23 Shared::DbActionConvoyReleaseAi
    {Kind::Shared, Context::None, &createSharedAction}, // 24 Shared::DbActionConvoyBattleReport
    {Kind::Shared, Context::None, &createSharedAction}, // 25 Shared::DbActionConvoyTargetPos
    {Kind::Shared, Context::SeaMap, &createSharedAction}, // 26 Shared::DbActionConvoyEnterMapAt
    {Kind::Shared, Context::None, &createSharedAction}, // 27 Shared::DbActionCreateCaptain
    {Kind::Shared, Context::None, &createSharedAction}, // 28 Shared::DbActionTransferCaptain
    {Kind::Shared, Context::None, &createSharedAction}, // 29 Shared::DbActionDeleteCaptain
    {Kind::Shared, Context::None, &createSharedAction}, // 30 Shared::DbActionCaptainUpdateSkill
    {Kind::Client, Context::Client, &createTrekAction}, // 31 ActionSv2ClTrekCreate
    {Kind::Client, Context::Client, &createTrekAction}, // 32 ActionSv2ClTrekDestroy
    {Kind::Client, Context::ClientAndSeaMap, &createTrekAction}, // 33 ActionSv2ClTrekSend
    {Kind::Client, Context::ClientAndSeaMap, &createTrekAction}, // 34 ActionSv2ClTrekArrive
    {Kind::Client, Context::Client, &createTrekAction}, // 35 ActionSv2ClTrekTarget
    {Kind::Client, Context::Client, &createTrekAction}, // 36 ActionSv2ClTrekRename
    {Kind::Client, Context::Client, &createTownAction}, // 37 ActionSv2ClTownCreateTown
    {Kind::DbUpdate, Context::Client, &createDbUpdate}, // 38 ActionDbUpdate<Shared::DbActionTownCreateOffice>
    {Kind::DbUpdate, Context::Client, &createDbUpdate}, // 39 ActionDbUpdate<Shared::DbActionTownCreateBuilding>
    {Kind::Shared, Context::None, &createSharedAction}, // 40 Shared::DbActionTownCreateStaticTrader
    {Kind::Shared, Context::None, &createSharedAction}, // 41 Shared::DbActionTownCreateShipYard
    {Kind::DbUpdate, Context::Client, &createDbUpdate}, // 42 ActionDbUpdate<Shared::DbActionTownConstructWall>
    {Kind::Shared, Context::None, &createSharedAction}, // 43 Shared::DbActionTownCreateBalance
    {Kind::Shared, Context::None, &createSharedAction}, // 44 Shared::DbActionTownRemoveBalance
    {Kind::Shared, Context::None, &createSharedAction}, // 45 Shared::DbActionTownSovereignAdd
    {Kind::DbUpdate, Context::Client, &createDbUpdate}, // 46 ActionDbUpdate<Shared::DbActionTownMapStreetAdd>
    {Kind::DbUpdate, Context::Client, &createDbUpdate}, // 47 ActionDbUpdate<Shared::DbActionTownMapDecoAdd>
    {Kind::DbUpdate, Context::Client, &createDbUpdate}, // 48 ActionDbUpdate<Shared::DbActionTownMapDecoRemove>
    {Kind::Shared, Context::None, &createSharedAction}, // 49 Shared::DbActionTownMapPredefAdd
    {Kind::Shared, Context::None, &createSharedAction}, // 50 Shared::DbActionTownMapPredefRemove
    {Kind::Client, Context::Client, &createTownAction}, // 51 ActionSv2ClBuildingDestroy
    {Kind::Client, Context::Client, &createTownAction}, // 52 ActionSv2ClBuildingRemove
    {Kind::DbUpdate, Context::Client, &createDbUpdate}, // 53 ActionDbUpdate<Shared::DbActionBuildingDamaged>
    {Kind::DbUpdate, Context::Client, &createDbUpdate}, // 54 ActionDbUpdate<Shared::DbActionBuildingFinished>
    {Kind::DbUpdate, Context::Client, &createDbUpdate}, // 55 ActionDbUpdate<Shared::DbActionBuildingRebuild>
    {Kind::DbUpdate, Context::Client, &createDbUpdate}, // 56 ActionDbUpdate<Shared::DbActionRoadCreate>
    {Kind::DbUpdate, Context::Client, &createDbUpdate}, // 57 ActionDbUpdate<Shared::DbActionRoadRemove>
    {Kind::DbUpdate, Context::Client, &createDbUpdate}, // 58 ActionDbUpdate<Shared::DbActionRoadExpand>
    {Kind::DbUpdate, Context::Client, &createDbUpdate}, // 59 ActionDbUpdate<Shared::DbActionRoadExpandMerge>
    {Kind::DbUpdate, Context::Client, &createDbUpdate}, // 60 ActionDbUpdate<Shared::DbActionRoadSplit>
    {Kind::DbUpdate, Context::Client, &createDbUpdate}, // 61 ActionDbUpdate<Shared::DbActionRoadTransform>
    {Kind::DbUpdate, Context::Client, &createDbUpdate}, // 62 ActionDbUpdate<Shared::DbActionGameEldermann>
    {Kind::Shared, Context::SeaMap, &createSharedAction}, // 63 Shared::DbActionGameStormCreate
    {Kind::DbUpdate, Context::Client, &createDbUpdate}, // 64 ActionDbUpdate<Shared::DbActionGameStormRemove>
    {Kind::Shared, Context::SeaMap, &createSharedAction}, // 65 Shared::DbActionGameFlotsamCreate
    {Kind::DbUpdate, Context::Client, &createDbUpdate}, // 66 ActionDbUpdate<Shared::DbActionGameFlotsamRemove>
    {Kind::Shared, Context::None, &createSharedAction}, // 67 Shared::DbActionGameFlotsamTimer
    {Kind::Shared, Context::None, &createSharedAction}, // 68 Shared::DbActionGameActivity
    {Kind::Shared, Context::None, &createSharedAction}, // 69 Shared::DbActionGameModeChange
    {Kind::DbUpdate, Context::Client, &createDbUpdate}, // 70 ActionDbUpdate<Shared::DbActionGamePauseInfo>
    {Kind::Client, Context::Client, &createTownAction}, // 71 ActionGameEnd
    {Kind::DbUpdate, Context::Client, &createDbUpdate}, // 72 ActionDbUpdate<Shared::DbActionAutoTradeCreate>
    {Kind::DbUpdate, Context::Client, &createDbUpdate}, // 73 ActionDbUpdate<Shared::DbActionAutoTradeDelete>
    {Kind::DbUpdate, Context::Client, &createDbUpdate}, // 74 ActionDbUpdate<Shared::DbActionAutoTradeName>
    {Kind::Client, Context::ClientAndSeaMap, &createTownAction}, // 75 ActionSv2ClAutoTradeAdd
    {Kind::Client, Context::ClientAndSeaMap, &createTownAction}, // 76 ActionSv2ClAutoTradeChange
    {Kind::DbUpdate, Context::Client, &createDbUpdate}, // 77 ActionDbUpdate<Shared::DbActionAutoTradeOrder>
    {Kind::DbUpdate, Context::Client, &createDbUpdate}, // 78 ActionDbUpdate<Shared::DbActionAutoTradeSwitch>
    {Kind::DbUpdate, Context::Client, &createDbUpdate}, // 79 ActionDbUpdate<Shared::DbActionAutoTradeRoute>
    {Kind::DbUpdate, Context::Client, &createDbUpdate}, // 80 ActionDbUpdate<Shared::DbActionAutoTradeError>
    {Kind::DbUpdate, Context::Client, &createDbUpdate}, // 81 ActionDbUpdate<Shared::DbActionAutoTradeCopy>
    {Kind::DbUpdate, Context::Client, &createDbUpdate}, // 82 ActionDbUpdate<Shared::DbActionAutoTradeMode>
    {Kind::DbUpdate, Context::Client, &createDbUpdate}, // 83 ActionDbUpdate<Shared::DbActionStoreKeeperCreate>
    {Kind::DbUpdate, Context::Client, &createDbUpdate}, // 84 ActionDbUpdate<Shared::DbActionStoreKeeperRemove>
    {Kind::DbUpdate, Context::Client, &createDbUpdate}, // 85 ActionDbUpdate<Shared::DbActionStoreKeeperUpdate>
    {Kind::DbUpdate, Context::Client, &createDbUpdate}, // 86 ActionDbUpdate<Shared::DbActionStoreKeeperPriority>
    {Kind::DbUpdate, Context::Client, &createDbUpdate}, // 87 ActionDbUpdate<Shared::DbActionStoreKeeperLock>
    {Kind::DbUpdate, Context::Client, &createDbUpdate}, // 88 ActionDbUpdate<Shared::DbActionStoreKeeperCopy>
    {Kind::DbUpdate, Context::Client, &createDbUpdate}, // 89 ActionDbUpdate<Shared::DbActionSeaBattleCreate>
    {Kind::DbUpdate, Context::Client, &createDbUpdate}, // 90 ActionDbUpdate<Shared::DbActionSeaBattleDestroy>
    {Kind::Client, Context::Client, &createTownAction}, // 91 ActionSeaBattleReceiveShipFire
    {Kind::Client, Context::Client, &createTownAction}, // 92 ActionSeaBattleSelectShip
    {Kind::DbUpdate, Context::Client, &createDbUpdate}, // 93 ActionDbUpdate<Shared::DbActionTownBattleCreate>
    {Kind::DbUpdate, Context::Client, &createDbUpdate}, // 94 ActionDbUpdate<Shared::DbActionTownBattleRemove>
    {Kind::Client, Context::ClientAndSeaMap, &createTrekAction}, // 95 ActionSv2ClTrekBattleCreate
    {Kind::Client, Context::ClientAndSeaMap, &createTrekAction}, // 96 ActionSv2ClTrekBattleDestroy
    {Kind::Shared, Context::None, &createSharedAction}, // 97 Shared::DbActionPlayerCreate
    {}, // 98: not assigned
    {}, // 99: not assigned
    {}, // 100: not assigned
    {Kind::DbUpdate, Context::Client, &createDbUpdate}, // 101 ActionDbUpdate<Shared::DbActionJoinGuild>
    {Kind::DbUpdate, Context::Client, &createDbUpdate}, // 102 ActionDbUpdate<Shared::DbActionPlayerTradeBuilding>
    {Kind::DbUpdate, Context::Client, &createDbUpdate}, // 103 ActionDbUpdate<Shared::DbActionPlayerRelocation>
    {Kind::DbUpdate, Context::Client, &createDbUpdate}, // 104 ActionDbUpdate<Shared::DbActionPlayerStatistics>
    {Kind::DbUpdate, Context::Client, &createDbUpdate}, // 105 ActionDbUpdate<Shared::DbActionPlayerLogbookAdd>
    {Kind::DbUpdate, Context::Client, &createDbUpdate}, // 106 ActionDbUpdate<Shared::DbActionPlayerLogbookRemove>
    {Kind::Shared, Context::None, &createSharedAction}, // 107 Shared::DbActionPlayerWedding
    {Kind::Shared, Context::None, &createSharedAction}, // 108 Shared::DbActionPlayerNewChild
    {Kind::DbUpdate, Context::Client, &createDbUpdate}, // 109 ActionDbUpdate<Shared::DbActionPlayerFamilyDeath>
    {Kind::DbUpdate, Context::Client, &createDbUpdate}, // 110 ActionDbUpdate<Shared::DbActionPlayerConvoyToSlot>
    {Kind::DbUpdate, Context::Client, &createDbUpdate}, // 111 ActionDbUpdate<Shared::DbActionUpgradeTower>
    {Kind::Client, Context::Client, &createMessageAction}, // 112 ActionMessageBuildingUpgrade
    {Kind::Client, Context::Client, &createMessageAction}, // 113 ActionMessageMissionDialog
    {Kind::Client, Context::Client, &createMessageAction}, // 114 ActionMessageUserMessage
    {Kind::Client, Context::Client, &createMessageAction}, // 115 ActionMessageVideo
    {Kind::Client, Context::Client, &createMessageAction}, // 116 ActionMessageRival
    {Kind::Client, Context::Client, &createMessageAction}, // 117 ActionMessageSelectionFailed
    {Kind::Client, Context::Client, &createMessageAction}, // 118 ActionMessageScenarioEnds
    {Kind::Client, Context::Client, &createMessageAction}, // 119 ActionMessageSeaMapUpdate
    {Kind::Client, Context::Client, &createReplyAction}, // 120 ActionReplyConvoyContent
    {Kind::Client, Context::Client, &createReplyAction}, // 121 ActionReplyTrekContent
    {Kind::Shared, Context::None, &createSharedAction}, // 122 Shared::DbActionReplyConvoySpeed
    {Kind::Shared, Context::None, &createSharedAction}, // 123 Shared::DbActionReplyConvoyState
    {Kind::Client, Context::Client, &createReplyAction}, // 124 ActionReplyWorldinfo
    {Kind::Client, Context::Client, &createReplyAction}, // 125 ActionSyncWorld
    {Kind::Client, Context::Client, &createReplyAction}, // 126 ActionSyncWorldCitizen
    {Kind::Client, Context::Client, &createReplyAction}, // 127 ActionSyncWorldProduction
    {Kind::Client, Context::Client, &createSyncAction}, // 128 ActionSync
    {Kind::Client, Context::None, &createSystemAction}, // 129 ActionSystemPauseNOACTION
    {Kind::Client, Context::Client, &createSystemAction}, // 130 ActionSystemPause
    {Kind::Client, Context::Client, &createSystemAction}, // 131 ActionSystemSpeed
    {Kind::Client, Context::Client, &createSystemAction}, // 132 ActionSystemLink
    {Kind::Client, Context::Client, &createSystemAction}, // 133 ActionSystemTime
    {Kind::Client, Context::Client, &createSystemAction}, // 134 ActionSystemSaved
    {Kind::Client, Context::Client, &createSystemAction}, // 135 ActionSystemFailure
    {Kind::DbUpdate, Context::Client, &createDbUpdate}, // 136 ActionDbUpdate<Shared::DbActionMissionCreate>
    {Kind::DbUpdate, Context::Client, &createDbUpdate}, // 137 ActionDbUpdate<Shared::DbActionMissionDestroy>
    {Kind::DbUpdate, Context::Client, &createDbUpdate}, // 138 ActionDbUpdate<Shared::DbActionMissionDone>
    {Kind::Client, Context::Client, &createMessageAction}, // 139 ActionSv2ClMissionUpdate
    {Kind::Shared, Context::None, &createSharedAction}, // 140 Shared::DbActionEventTownCreate
    {Kind::Shared, Context::None, &createSharedAction}, // 141 Shared::DbActionEventTownDestroy
    {Kind::Shared, Context::None, &createSharedAction}, // 142 Shared::DbActionEventWorldCreate
    {Kind::Client, Context::Client, &createEventAction}, // 143 ActionSv2ClEventWorldDestroy
    {Kind::Client, Context::ClientAndSeaMap, &createEventAction}, // 144 ActionSv2ClEventExpeditionCreate
    {Kind::Shared, Context::None, &createSharedAction}, // 145 Shared::DbActionEventExpeditionDestroy
    {Kind::Shared, Context::None, &createSharedAction}, // 146 Shared::DbActionEventExpeditionTrade
    {Kind::Shared, Context::SeaMap, &createSharedAction}, // 147 Shared::DbActionEventExpeditionReturn
    {Kind::Shared, Context::None, &createSharedAction}, // 148 Shared::DbActionEventExpeditionInfo
    {Kind::Client, Context::Client, &createEventAction}, // 149 ActionSv2ClEventExpeditionPosition
    {Kind::Shared, Context::None, &createSharedAction}, // 150 Shared::DbActionEventExpeditionDiscover
    {Kind::Client, Context::Client, &createEventAction}, // 151 ActionSv2ClEventEldermanEventCreate
    {Kind::Client, Context::Client, &createEventAction}, // 152 ActionSv2ClEventEldermanEventUpdate
    {Kind::Shared, Context::None, &createSharedAction}, // 153 Shared::DbActionEventWorldTrekAttackCreate
    {Kind::Shared, Context::SeaMap, &createSharedAction}, // 154 Shared::DbActionHideoutCreate
    {Kind::DbUpdate, Context::Client, &createDbUpdate}, // 155 ActionDbUpdate<Shared::DbActionHideoutDestroy>
    {Kind::Shared, Context::None, &createSharedAction}, // 156 Shared::DbActionHideoutBlockade
    {Kind::Client, Context::Client, &createEventAction}, // 157 ActionSv2ClHideoutTransfer
    {Kind::DbUpdate, Context::Client, &createDbUpdate}, // 158 ActionDbUpdate<Shared::DbActionPirateCreate>
    {Kind::DbUpdate, Context::Client, &createDbUpdate}, // 159 ActionDbUpdate<Shared::DbActionPirateDestroy>
    {Kind::DbUpdate, Context::Client, &createDbUpdate}, // 160 ActionDbUpdate<Shared::DbActionPirateClanRespawn>
    {Kind::DbUpdate, Context::Client, &createDbUpdate}, // 161 ActionDbUpdate<Shared::DbActionClanToHistory>
    {Kind::DbUpdate, Context::Client, &createDbUpdate}, // 162 ActionDbUpdate<Shared::DbActionWorldStatistics>
    {Kind::DbUpdate, Context::Client, &createDbUpdate}, // 163 ActionDbUpdate<Shared::DbActionWorldChronicle>
    {Kind::DbUpdate, Context::Client, &createDbUpdate}, // 164 ActionDbUpdate<Shared::DbActionWorldChroniclePlayer>
    {Kind::Shared, Context::None, &createSharedAction}, // 165 Shared::DbActionWorldChronicleCheck
    {Kind::Shared, Context::None, &createSharedAction}, // 166 Shared::DbActionWorldUpdateUniversities
    {Kind::Client, Context::Client, &createEventAction}, // 167 ActionNetClient
    {Kind::Client, Context::Client, &createEventAction}, // 168 ActionNetChat
    {Kind::Client, Context::Client, &createEventAction}, // 169 ActionNetKick
    {Kind::Client, Context::Client, &createEventAction}, // 170 ActionNetServer
    {Kind::Client, Context::Client, &createEventAction}, // 171 ActionNetServerInfo
}};

constexpr bool hasSeaMap(Context context) { return context == Context::SeaMap || context == Context::ClientAndSeaMap; }

} // namespace

Shared::Sv2ClAction* createSharedAction(std::uint32_t number, ClientData*)
{
    return Shared::SharedSv2ClActions::create(number);
}

ReceiveActionQueue::Row ReceiveActionQueue::row(std::uint32_t number)
{
    return number < kRows.size() ? kRows[number] : Row{};
}

bool ReceiveActionQueue::executesWithSeaMap(std::uint32_t number)
{
    using enum Shared::Sv2ClActionType;
    return hasSeaMap(row(number).context) || number == static_cast<std::uint32_t>(SeaBattleCreate) ||
           number == static_cast<std::uint32_t>(SeaBattleDestroy);
}

ReceiveActionQueue::Action* ReceiveActionQueue::create(std::uint32_t type)
{
    const Row made = row(type);
    return made.create != nullptr ? made.create(type, m_owner) : nullptr;
}

void ReceiveActionQueue::execute(const Shared::ActionContext& client)
{
    std::vector<Action*> actions;
    for (Action* action = head(); action != nullptr; action = action->next()) {
        action->addReference();
        actions.push_back(action);
    }
    clear();
    for (Action* action : actions) {
        Shared::ActionContext context = client;
        if (!executesWithSeaMap(action->typeByte())) {
            context.setSeaMap(nullptr);
        }
        action->execute(context);
        action->removeReference();
    }
}

} // namespace Client
