#pragma once
// The table of the shared actions a server sends: every number with the class that a client
// creates for it. The server's and the client's own tables extend it with their classes.
#include "shared/DbAction/ActionTable.h"
#include "shared/DbAction/AutoTrade/DbActionAutoTradeAdd.h"
#include "shared/DbAction/AutoTrade/DbActionAutoTradeChange.h"
#include "shared/DbAction/AutoTrade/DbActionAutoTradeCopy.h"
#include "shared/DbAction/AutoTrade/DbActionAutoTradeCreate.h"
#include "shared/DbAction/AutoTrade/DbActionAutoTradeDelete.h"
#include "shared/DbAction/AutoTrade/DbActionAutoTradeError.h"
#include "shared/DbAction/AutoTrade/DbActionAutoTradeMode.h"
#include "shared/DbAction/AutoTrade/DbActionAutoTradeName.h"
#include "shared/DbAction/AutoTrade/DbActionAutoTradeOrder.h"
#include "shared/DbAction/AutoTrade/DbActionAutoTradeRoute.h"
#include "shared/DbAction/AutoTrade/DbActionAutoTradeSwitch.h"
#include "shared/DbAction/Building/DbActionBuildingDamaged.h"
#include "shared/DbAction/Building/DbActionBuildingDestroy.h"
#include "shared/DbAction/Building/DbActionBuildingFinished.h"
#include "shared/DbAction/Building/DbActionBuildingRebuild.h"
#include "shared/DbAction/Building/DbActionBuildingRemove.h"
#include "shared/DbAction/Building/DbActionUpgradeTower.h"
#include "shared/DbAction/Captain/DbActionCaptainUpdateSkill.h"
#include "shared/DbAction/Captain/DbActionCreateCaptain.h"
#include "shared/DbAction/Captain/DbActionDeleteCaptain.h"
#include "shared/DbAction/Captain/DbActionTransferCaptain.h"
#include "shared/DbAction/Convoy/DbActionConvoyBattleReport.h"
#include "shared/DbAction/Convoy/DbActionConvoyBlockade.h"
#include "shared/DbAction/Convoy/DbActionConvoyDefence.h"
#include "shared/DbAction/Convoy/DbActionConvoyDestroy.h"
#include "shared/DbAction/Convoy/DbActionConvoyEnterMapAt.h"
#include "shared/DbAction/Convoy/DbActionConvoyEvade.h"
#include "shared/DbAction/Convoy/DbActionConvoyIntoPort.h"
#include "shared/DbAction/Convoy/DbActionConvoyMove.h"
#include "shared/DbAction/Convoy/DbActionConvoyMoveVia.h"
#include "shared/DbAction/Convoy/DbActionConvoyPirateAi.h"
#include "shared/DbAction/Convoy/DbActionConvoyReleaseAi.h"
#include "shared/DbAction/Convoy/DbActionConvoyRename.h"
#include "shared/DbAction/Convoy/DbActionConvoyStop.h"
#include "shared/DbAction/Convoy/DbActionConvoySwapCaptains.h"
#include "shared/DbAction/Convoy/DbActionConvoyTargetPos.h"
#include "shared/DbAction/Convoy/DbActionCreateConvoy.h"
#include "shared/DbAction/Convoy/DbActionFollowConvoy.h"
#include "shared/DbAction/Event/DbActionEventEldermanEventCreate.h"
#include "shared/DbAction/Event/DbActionEventEldermanEventUpdate.h"
#include "shared/DbAction/Event/DbActionEventExpeditionCreate.h"
#include "shared/DbAction/Event/DbActionEventExpeditionDestroy.h"
#include "shared/DbAction/Event/DbActionEventExpeditionDiscover.h"
#include "shared/DbAction/Event/DbActionEventExpeditionInfo.h"
#include "shared/DbAction/Event/DbActionEventExpeditionPosition.h"
#include "shared/DbAction/Event/DbActionEventExpeditionReturn.h"
#include "shared/DbAction/Event/DbActionEventExpeditionTrade.h"
#include "shared/DbAction/Event/DbActionEventTownCreate.h"
#include "shared/DbAction/Event/DbActionEventTownDestroy.h"
#include "shared/DbAction/Event/DbActionEventWorldCreate.h"
#include "shared/DbAction/Event/DbActionEventWorldDestroy.h"
#include "shared/DbAction/Event/DbActionEventWorldTrekAttackCreate.h"
#include "shared/DbAction/Game/DbActionGameActivity.h"
#include "shared/DbAction/Game/DbActionGameEldermann.h"
#include "shared/DbAction/Game/DbActionGameFlotsamCreate.h"
#include "shared/DbAction/Game/DbActionGameFlotsamRemove.h"
#include "shared/DbAction/Game/DbActionGameFlotsamTimer.h"
#include "shared/DbAction/Game/DbActionGameModeChange.h"
#include "shared/DbAction/Game/DbActionGamePauseInfo.h"
#include "shared/DbAction/Game/DbActionGameStormCreate.h"
#include "shared/DbAction/Game/DbActionGameStormRemove.h"
#include "shared/DbAction/Hideout/DbActionClanToHistory.h"
#include "shared/DbAction/Hideout/DbActionHideoutBlockade.h"
#include "shared/DbAction/Hideout/DbActionHideoutCreate.h"
#include "shared/DbAction/Hideout/DbActionHideoutDestroy.h"
#include "shared/DbAction/Hideout/DbActionHideoutTransfer.h"
#include "shared/DbAction/Hideout/DbActionPirateClanRespawn.h"
#include "shared/DbAction/Hideout/DbActionPirateCreate.h"
#include "shared/DbAction/Hideout/DbActionPirateDestroy.h"
#include "shared/DbAction/Mission/DbActionMissionCreate.h"
#include "shared/DbAction/Mission/DbActionMissionDestroy.h"
#include "shared/DbAction/Mission/DbActionMissionDone.h"
#include "shared/DbAction/Net/DbActionNetChat.h"
#include "shared/DbAction/Net/DbActionNetClient.h"
#include "shared/DbAction/Net/DbActionNetKick.h"
#include "shared/DbAction/Net/DbActionNetServer.h"
#include "shared/DbAction/Net/DbActionNetServerInfo.h"
#include "shared/DbAction/Player/DbActionPlayerConvoyToSlot.h"
#include "shared/DbAction/Player/DbActionPlayerCreate.h"
#include "shared/DbAction/Player/DbActionPlayerFamilyDeath.h"
#include "shared/DbAction/Player/DbActionPlayerLogbookAdd.h"
#include "shared/DbAction/Player/DbActionPlayerLogbookRemove.h"
#include "shared/DbAction/Player/DbActionPlayerNewChild.h"
#include "shared/DbAction/Player/DbActionPlayerRelocation.h"
#include "shared/DbAction/Player/DbActionPlayerStatistics.h"
#include "shared/DbAction/Player/DbActionPlayerTradeBuilding.h"
#include "shared/DbAction/Player/DbActionPlayerWedding.h"
#include "shared/DbAction/Reply/DbActionReplyConvoyContent.h"
#include "shared/DbAction/Reply/DbActionReplyConvoySpeed.h"
#include "shared/DbAction/Reply/DbActionReplyConvoyState.h"
#include "shared/DbAction/Reply/DbActionReplyTrekContent.h"
#include "shared/DbAction/Reply/DbActionReplyWorldinfo.h"
#include "shared/DbAction/Road/DbActionRoadCreate.h"
#include "shared/DbAction/Road/DbActionRoadExpand.h"
#include "shared/DbAction/Road/DbActionRoadExpandMerge.h"
#include "shared/DbAction/Road/DbActionRoadRemove.h"
#include "shared/DbAction/Road/DbActionRoadSplit.h"
#include "shared/DbAction/Road/DbActionRoadTransform.h"
#include "shared/DbAction/SeaBattle/DbActionSeaBattleCreate.h"
#include "shared/DbAction/SeaBattle/DbActionSeaBattleDestroy.h"
#include "shared/DbAction/SeaBattle/DbActionTrekBattleCreate.h"
#include "shared/DbAction/SeaBattle/DbActionTrekBattleDestroy.h"
#include "shared/DbAction/Ship/DbActionCreateShip.h"
#include "shared/DbAction/Ship/DbActionShipBuild.h"
#include "shared/DbAction/Ship/DbActionShipCancel.h"
#include "shared/DbAction/Ship/DbActionShipCompleted.h"
#include "shared/DbAction/Ship/DbActionShipDestroy.h"
#include "shared/DbAction/Ship/DbActionShipLayedDown.h"
#include "shared/DbAction/Ship/DbActionShipScrap.h"
#include "shared/DbAction/Ship/DbActionShipTrade.h"
#include "shared/DbAction/Ship/DbActionShipTransfer.h"
#include "shared/DbAction/Ship/DbActionShipUpgrade.h"
#include "shared/DbAction/StoreKeeper/DbActionStoreKeeperCopy.h"
#include "shared/DbAction/StoreKeeper/DbActionStoreKeeperCreate.h"
#include "shared/DbAction/StoreKeeper/DbActionStoreKeeperLock.h"
#include "shared/DbAction/StoreKeeper/DbActionStoreKeeperPriority.h"
#include "shared/DbAction/StoreKeeper/DbActionStoreKeeperRemove.h"
#include "shared/DbAction/StoreKeeper/DbActionStoreKeeperUpdate.h"
#include "shared/DbAction/Town/DbActionTownConstructWall.h"
#include "shared/DbAction/Town/DbActionTownCreateBalance.h"
#include "shared/DbAction/Town/DbActionTownCreateBuilding.h"
#include "shared/DbAction/Town/DbActionTownCreateOffice.h"
#include "shared/DbAction/Town/DbActionTownCreateShipYard.h"
#include "shared/DbAction/Town/DbActionTownCreateStaticTrader.h"
#include "shared/DbAction/Town/DbActionTownCreateTown.h"
#include "shared/DbAction/Town/DbActionTownRemoveBalance.h"
#include "shared/DbAction/Town/DbActionTownSovereignAdd.h"
#include "shared/DbAction/TownBattle/DbActionTownBattleCreate.h"
#include "shared/DbAction/TownBattle/DbActionTownBattleRemove.h"
#include "shared/DbAction/TownMap/DbActionJoinGuild.h"
#include "shared/DbAction/TownMap/DbActionTownMapDecoAdd.h"
#include "shared/DbAction/TownMap/DbActionTownMapDecoRemove.h"
#include "shared/DbAction/TownMap/DbActionTownMapPredefAdd.h"
#include "shared/DbAction/TownMap/DbActionTownMapPredefRemove.h"
#include "shared/DbAction/TownMap/DbActionTownMapStreet.h"
#include "shared/DbAction/Trek/DbActionTrekArrive.h"
#include "shared/DbAction/Trek/DbActionTrekCreate.h"
#include "shared/DbAction/Trek/DbActionTrekDestroy.h"
#include "shared/DbAction/Trek/DbActionTrekRename.h"
#include "shared/DbAction/Trek/DbActionTrekSend.h"
#include "shared/DbAction/Trek/DbActionTrekTarget.h"
#include "shared/DbAction/World/DbActionWorldChronicle.h"
#include "shared/DbAction/World/DbActionWorldChronicleCheck.h"
#include "shared/DbAction/World/DbActionWorldChroniclePlayer.h"
#include "shared/DbAction/World/DbActionWorldStatistics.h"
#include "shared/DbAction/World/DbActionWorldUpdateUniversities.h"

namespace Shared {

using SharedSv2ClActions = ActionTable<Sv2ClActionType,
    ActionRow<DbActionCreateShip>, // 0
    ActionRow<DbActionShipDestroy>, // 1
    ActionRow<DbActionShipUpgrade>, // 2
    ActionRow<DbActionShipTrade>, // 3
    ActionRow<DbActionShipBuild>, // 4
    ActionRow<DbActionShipCompleted>, // 5
    ActionRow<DbActionShipLayedDown>, // 6
    ActionRow<DbActionShipCancel>, // 7
    ActionRow<DbActionShipTransfer>, // 8
    ActionRow<DbActionShipScrap>, // 9
    ActionRow<DbActionCreateConvoy>, // 10
    ActionRow<DbActionConvoyDestroy>, // 11
    ActionRow<DbActionConvoyMove>, // 12
    ActionRow<DbActionConvoyMoveVia>, // 13
    ActionRow<DbActionFollowConvoy>, // 14
    ActionRow<DbActionConvoyIntoPort>, // 15
    ActionRow<DbActionConvoyRename>, // 16
    ActionRow<DbActionConvoyStop>, // 17
    ActionRow<DbActionConvoySwapCaptains>, // 18
    ActionRow<DbActionConvoyBlockade>, // 19
    ActionRow<DbActionConvoyDefence>, // 20
    ActionRow<DbActionConvoyEvade>, // 21
    ActionRow<DbActionConvoyPirateAi>, // 22
    ActionRow<DbActionConvoyReleaseAi>, // 23
    ActionRow<DbActionConvoyBattleReport>, // 24
    ActionRow<DbActionConvoyTargetPos>, // 25
    ActionRow<DbActionConvoyEnterMapAt>, // 26
    ActionRow<DbActionCreateCaptain>, // 27
    ActionRow<DbActionTransferCaptain>, // 28
    ActionRow<DbActionDeleteCaptain>, // 29
    ActionRow<DbActionCaptainUpdateSkill>, // 30
    ActionRow<DbActionTrekCreate>, // 31
    ActionRow<DbActionTrekDestroy>, // 32
    ActionRow<DbActionTrekSend>, // 33
    ActionRow<DbActionTrekArrive>, // 34
    ActionRow<DbActionTrekTarget>, // 35
    ActionRow<DbActionTrekRename>, // 36
    ActionRow<DbActionTownCreateTown>, // 37
    ActionRow<DbActionTownCreateOffice>, // 38
    ActionRow<DbActionTownCreateBuilding>, // 39
    ActionRow<DbActionTownCreateStaticTrader>, // 40
    ActionRow<DbActionTownCreateShipYard>, // 41
    ActionRow<DbActionTownConstructWall>, // 42
    ActionRow<DbActionTownCreateBalance>, // 43
    ActionRow<DbActionTownRemoveBalance>, // 44
    ActionRow<DbActionTownSovereignAdd>, // 45
    ActionRow<DbActionTownMapStreetAdd>, // 46
    ActionRow<DbActionTownMapDecoAdd>, // 47
    ActionRow<DbActionTownMapDecoRemove>, // 48
    ActionRow<DbActionTownMapPredefAdd>, // 49
    ActionRow<DbActionTownMapPredefRemove>, // 50
    ActionRow<DbActionBuildingDestroy>, // 51
    ActionRow<DbActionBuildingRemove>, // 52
    ActionRow<DbActionBuildingDamaged>, // 53
    ActionRow<DbActionBuildingFinished>, // 54
    ActionRow<DbActionBuildingRebuild>, // 55
    ActionRow<DbActionRoadCreate>, // 56
    ActionRow<DbActionRoadRemove>, // 57
    ActionRow<DbActionRoadExpand>, // 58
    ActionRow<DbActionRoadExpandMerge>, // 59
    ActionRow<DbActionRoadSplit>, // 60
    ActionRow<DbActionRoadTransform>, // 61
    ActionRow<DbActionGameEldermann>, // 62
    ActionRow<DbActionGameStormCreate>, // 63
    ActionRow<DbActionGameStormRemove>, // 64
    ActionRow<DbActionGameFlotsamCreate>, // 65
    ActionRow<DbActionGameFlotsamRemove>, // 66
    ActionRow<DbActionGameFlotsamTimer>, // 67
    ActionRow<DbActionGameActivity>, // 68
    ActionRow<DbActionGameModeChange>, // 69
    ActionRow<DbActionGamePauseInfo>, // 70
    ActionRow<DbActionAutoTradeCreate>, // 72
    ActionRow<DbActionAutoTradeDelete>, // 73
    ActionRow<DbActionAutoTradeName>, // 74
    ActionRow<DbActionAutoTradeAdd>, // 75
    ActionRow<DbActionAutoTradeChange>, // 76
    ActionRow<DbActionAutoTradeOrder>, // 77
    ActionRow<DbActionAutoTradeSwitch>, // 78
    ActionRow<DbActionAutoTradeRoute>, // 79
    ActionRow<DbActionAutoTradeError>, // 80
    ActionRow<DbActionAutoTradeCopy>, // 81
    ActionRow<DbActionAutoTradeMode>, // 82
    ActionRow<DbActionStoreKeeperCreate>, // 83
    ActionRow<DbActionStoreKeeperRemove>, // 84
    ActionRow<DbActionStoreKeeperUpdate>, // 85
    ActionRow<DbActionStoreKeeperPriority>, // 86
    ActionRow<DbActionStoreKeeperLock>, // 87
    ActionRow<DbActionStoreKeeperCopy>, // 88
    ActionRow<DbActionSeaBattleCreate>, // 89
    ActionRow<DbActionSeaBattleDestroy>, // 90
    ActionRow<DbActionTownBattleCreate>, // 93
    ActionRow<DbActionTownBattleRemove>, // 94
    ActionRow<DbActionTrekBattleCreate>, // 95
    ActionRow<DbActionTrekBattleDestroy>, // 96
    ActionRow<DbActionPlayerCreate>, // 97
    ActionRow<DbActionJoinGuild>, // 101
    ActionRow<DbActionPlayerTradeBuilding>, // 102
    ActionRow<DbActionPlayerRelocation>, // 103
    ActionRow<DbActionPlayerStatistics>, // 104
    ActionRow<DbActionPlayerLogbookAdd>, // 105
    ActionRow<DbActionPlayerLogbookRemove>, // 106
    ActionRow<DbActionPlayerWedding>, // 107
    ActionRow<DbActionPlayerNewChild>, // 108
    ActionRow<DbActionPlayerFamilyDeath>, // 109
    ActionRow<DbActionPlayerConvoyToSlot>, // 110
    ActionRow<DbActionUpgradeTower>, // 111
    ActionRow<DbActionReplyConvoyContent>, // 120
    ActionRow<DbActionReplyTrekContent>, // 121
    ActionRow<DbActionReplyConvoySpeed>, // 122
    ActionRow<DbActionReplyConvoyState>, // 123
    ActionRow<DbActionReplyWorldinfo>, // 124
    ActionRow<DbActionMissionCreate>, // 136
    ActionRow<DbActionMissionDestroy>, // 137
    ActionRow<DbActionMissionDone>, // 138
    ActionRow<DbActionEventTownCreate>, // 140
    ActionRow<DbActionEventTownDestroy>, // 141
    ActionRow<DbActionEventWorldCreate>, // 142
    ActionRow<DbActionEventWorldDestroy>, // 143
    ActionRow<DbActionEventExpeditionCreate>, // 144
    ActionRow<DbActionEventExpeditionDestroy>, // 145
    ActionRow<DbActionEventExpeditionTrade>, // 146
    ActionRow<DbActionEventExpeditionReturn>, // 147
    ActionRow<DbActionEventExpeditionInfo>, // 148
    ActionRow<DbActionEventExpeditionPosition>, // 149
    ActionRow<DbActionEventExpeditionDiscover>, // 150
    ActionRow<DbActionEventEldermanEventCreate>, // 151
    ActionRow<DbActionEventEldermanEventUpdate>, // 152
    ActionRow<DbActionEventWorldTrekAttackCreate>, // 153
    ActionRow<DbActionHideoutCreate>, // 154
    ActionRow<DbActionHideoutDestroy>, // 155
    ActionRow<DbActionHideoutBlockade>, // 156
    ActionRow<DbActionHideoutTransfer>, // 157
    ActionRow<DbActionPirateCreate>, // 158
    ActionRow<DbActionPirateDestroy>, // 159
    ActionRow<DbActionPirateClanRespawn>, // 160
    ActionRow<DbActionClanToHistory>, // 161
    ActionRow<DbActionWorldStatistics>, // 162
    ActionRow<DbActionWorldChronicle>, // 163
    ActionRow<DbActionWorldChroniclePlayer>, // 164
    ActionRow<DbActionWorldChronicleCheck>, // 165
    ActionRow<DbActionWorldUpdateUniversities>, // 166
    ActionRow<DbActionNetClient>, // 167
    ActionRow<DbActionNetChat>, // 168
    ActionRow<DbActionNetKick>, // 169
    ActionRow<DbActionNetServer>, // 170
    ActionRow<DbActionNetServerInfo>>; // 171

// Client requests have no shared classes: the server's table holds them. A peer may never send
// the cheat request.
using SharedCl2SvActions = ActionTable<Cl2SvActionType, LocalOnlyNumber<Cl2SvActionType::Cheat>>;

} // namespace Shared
