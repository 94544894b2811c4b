/*
 * Binds each client-to-server action number to the class that reads and executes it, and checks
 * the binding while compiling. Every row names a class, and the number it answers to is that
 * class's own kType. The family headers are included in full because the check reads each class's
 * kType and Payload, for which a forward declaration would not do. The finished table then leaves
 * here as two function pointers in kServerRequestTable, one that creates a request and one that
 * tells whether a peer may send it, so the engine can use them without naming a single game class.
 */
#pragma once
// The server's request classes by number: the one list the receive queue creates from (the game
// layer hands it to the engine as its RequestTable).
#include "server/Battles/BattleRequests.h"
#include "server/Engine/GameLayer.h"
#include "server/Engine/ServerRequest.h"
#include "server/Fleet/CartRequests.h"
#include "server/Fleet/ConvoyRequests.h"
#include "server/Fleet/ShipRequests.h"
#include "server/Players/CheatRequests.h"
#include "server/Players/GameRequests.h"
#include "server/Players/InfoRequests.h"
#include "server/Players/ObserveRequests.h"
#include "server/Players/PlayerRequests.h"
#include "server/Politics/GuildRequests.h"
#include "server/Politics/PoliticsRequests.h"
#include "server/Towns/BuildingRequests.h"
#include "server/Trade/AutoTradeRequests.h"
#include "server/Trade/StoreKeeperRequests.h"
#include "server/Trade/TradeRequest.h"
#include "server/World/ResearchRequests.h"
#include "shared/DbAction/ActionTable.h"
#include "shared/DbAction/SharedActions.h"
#include "shared/Request/SharedRequests.h"

#include <type_traits>

namespace Server {

// The server's request classes by number; each family of requests adds its rows. The developer
// command's row takes the place of the shared table's local-only number: a peer may not send it.
using ServerRequests = Shared::ActionTable<Shared::Cl2SvActionType,
    Shared::ActionRow<ServerActionGameGuid>, // 0
    Shared::ActionRow<ServerActionGameLeave>, // 1
    Shared::ActionRow<ServerActionStartGame>, // 2
    Shared::ActionRow<ServerActionLoadGame>, // 3
    Shared::ActionRow<ServerActionQuitGame>, // 4
    Shared::ActionRow<ServerActionGameSpeed>, // 5
    Shared::ActionRow<ServerActionGameSave>, // 6
    Shared::ActionRow<ServerActionGamePause>, // 7
    Shared::ActionRow<ServerActionGameActivity>, // 8
    Shared::ActionRow<ServerActionGameChat>, // 9
    Shared::ActionRow<ServerActionGameKick>, // 10
    Shared::ActionRow<ServerActionGamePauseOnTrade>, // 11
    Shared::ActionRow<ServerActionPlayerCreate>, // 12
    Shared::ActionRow<ServerActionPlayerConnect>, // 13
    Shared::ActionRow<ServerActionPlayerUpdate>, // 14
    Shared::ActionRow<ServerActionPlayerSendConvoy>, // 15
    Shared::ActionRow<ServerActionPlayerFollowConvoy>, // 16
    Shared::ActionRow<ServerActionPlayerRenameConvoy>, // 17
    Shared::ActionRow<ServerActionPlayerRepairConvoy>, // 18
    Shared::ActionRow<ServerActionPlayerSailorsConvoy>, // 19
    Shared::ActionRow<ServerActionPlayerTransferSailors>, // 20
    Shared::ActionRow<ServerActionPlayerSwapCaptains>, // 21
    Shared::ActionRow<ServerActionPlayerPirateConvoy>, // 22
    Shared::ActionRow<ServerActionPlayerWatchConvoy>, // 23
    Shared::ActionRow<ServerActionPlayerFlotsamConvoy>, // 24
    Shared::ActionRow<ServerActionPlayerExpeditionConvoy>, // 25
    Shared::ActionRow<ServerActionPlayerConvoyToSlot>, // 26
    Shared::ActionRow<ServerActionPlayerBuildHouse>, // 27
    Shared::ActionRow<ServerActionPlayerBuildWall>, // 28
    Shared::ActionRow<ServerActionPlayerTip>, // 29
    Shared::ActionRow<ServerActionPlayerLogbookRemove>, // 30
    Shared::ActionRow<ServerActionPlayerTownRemoveBuilding>, // 31
    Shared::ActionRow<ServerActionPlayerTownSellBuilding>, // 32
    Shared::ActionRow<ServerActionPlayerTownBuyBuilding>, // 33
    Shared::ActionRow<ServerActionPlayerTownCandidate>, // 34
    Shared::ActionRow<ServerActionPlayerTownTreasury>, // 35
    Shared::ActionRow<ServerActionPlayerTownTaxRate>, // 36
    Shared::ActionRow<ServerActionPlayerTownGuarantee>, // 37
    Shared::ActionRow<ServerActionPlayerTownUpgrade>, // 38
    Shared::ActionRow<ServerActionPlayerTownPoorRelief>, // 39
    Shared::ActionRow<ServerActionPlayerTownDonate>, // 40
    Shared::ActionRow<ServerActionPlayerTownCreateDeco>, // 41
    Shared::ActionRow<ServerActionPlayerTownRemoveDeco>, // 42
    Shared::ActionRow<ServerActionPlayerTownDefenceConvoy>, // 43
    Shared::ActionRow<ServerActionPlayerTownFlags>, // 44
    Shared::ActionRow<ServerActionPlayerMenace>, // 45
    Shared::ActionRow<ServerActionPlayerJoinGuild>, // 46
    Shared::ActionRow<ServerActionPlayerGuildCandidate>, // 47
    Shared::ActionRow<ServerActionPlayerGuildPrivilege>, // 48
    Shared::ActionRow<ServerActionPlayerGuildEldermanEvent>, // 49
    Shared::ActionRow<ServerActionPlayerOfficeEfficiency>, // 50
    Shared::ActionRow<ServerActionPlayerOfficeGuards>, // 51
    Shared::ActionRow<ServerActionPlayerOfficeMoveHome>, // 52
    Shared::ActionRow<ServerActionPlayerBuyRegionShare>, // 53
    Shared::ActionRow<ServerActionPlayerBuildCart>, // 54
    Shared::ActionRow<ServerActionPlayerCancelCurrentCart>, // 55
    Shared::ActionRow<ServerActionPlayerCancelQueuedCart>, // 56
    Shared::ActionRow<ServerActionPlayerDisassembleCart>, // 57
    Shared::ActionRow<ServerActionPlayerChangeAvatar>, // 58
    Shared::ActionRow<ServerActionPlayerTownTrade>, // 59
    Shared::ActionRow<ServerActionPlayerVoice>, // 60
    Shared::ActionRow<ServerActionCl2SvTrekCreate>, // 61
    Shared::ActionRow<ServerActionCl2SvTrekChangeCarts>, // 62
    Shared::ActionRow<ServerActionCl2SvTrekChangeGuards>, // 63
    Shared::ActionRow<ServerActionCl2SvTrekSend>, // 64
    Shared::ActionRow<ServerActionCl2SvTrekRename>, // 65
    Shared::ActionRow<ServerActionStoreKeeperCreate>, // 66
    Shared::ActionRow<ServerActionStoreKeeperRemove>, // 67
    Shared::ActionRow<ServerActionStoreKeeperActivateGoods>, // 68
    Shared::ActionRow<ServerActionStoreKeeperUpdateGoods>, // 69
    Shared::ActionRow<ServerActionStoreKeeperPriority>, // 70
    Shared::ActionRow<ServerActionStoreKeeperLock>, // 71
    Shared::ActionRow<ServerActionStoreKeeperPaste>, // 72
    Shared::ActionRow<ServerActionObserveTown>, // 73
    Shared::ActionRow<ServerActionObserveConvoy>, // 74
    Shared::ActionRow<ServerActionObserveShip>, // 75
    Shared::ActionRow<ServerActionObserveBuilding>, // 76
    Shared::ActionRow<ServerActionObserveTrek>, // 77
    Shared::ActionRow<ServerActionObserveSeaBattle>, // 78
    Shared::ActionRow<ServerActionObserveSeaBattleShip>, // 79
    Shared::ActionRow<ServerActionRequest>, // 80
    Shared::ActionRow<ServerActionRequestResearch>, // 81
    Shared::ActionRow<ServerActionRequestAdvisor>, // 82
    Shared::ActionRow<ServerActionTrade>, // 83
    Shared::ActionRow<ServerActionAutoTradeCreate>, // 84
    Shared::ActionRow<ServerActionAutoTradeDelete>, // 85
    Shared::ActionRow<ServerActionAutoTradeName>, // 86
    Shared::ActionRow<ServerActionAutoTradeAddTown>, // 87
    Shared::ActionRow<ServerActionAutoTradeChange>, // 88
    Shared::ActionRow<ServerActionAutoTradeChangeOrder>, // 89
    Shared::ActionRow<ServerActionAutoTradeSwitch>, // 90
    Shared::ActionRow<ServerActionAutoTradeRoute>, // 91
    Shared::ActionRow<ServerActionAutoTradeMode>, // 92
    Shared::ActionRow<ServerActionShipTransfer>, // 93
    Shared::ActionRow<ServerActionShipCreateConvoy>, // 94
    Shared::ActionRow<ServerActionShipUpgrade>, // 95
    Shared::ActionRow<ServerActionShipBuild>, // 96
    Shared::ActionRow<ServerActionShipBuy>, // 97
    Shared::ActionRow<ServerActionShipRepair>, // 98
    Shared::ActionRow<ServerActionShipSell>, // 99
    Shared::ActionRow<ServerActionShipBattleShip>, // 100
    Shared::ActionRow<ServerActionShipCancel>, // 101
    Shared::ActionRow<ServerActionSeaBattleShipTarget>, // 102
    Shared::ActionRow<ServerActionSeaBattleShipLeader>, // 103
    Shared::ActionRow<ServerActionSeaBattleShipSails>, // 104
    Shared::ActionRow<ServerActionSeaBattleShipFire>, // 105
    Shared::ActionRow<ServerActionSeaBattleShipAmmo>, // 106
    Shared::ActionRow<ServerActionSeaBattleShipTactic>, // 107
    Shared::ActionRow<ServerActionSeaBattleAbort>, // 108
    Shared::ActionRow<ServerActionSeaBattleState>, // 109
    Shared::ActionRow<ServerActionSeaBattleShipSelection>, // 110
    Shared::ActionRow<ServerActionTownBattleTowerHaste>, // 111
    Shared::ActionRow<ServerActionUpgradeDonation>, // 112
    Shared::ActionRow<ServerActionUpgradeTower>, // 113
    Shared::ActionRow<ServerActionUpgradeBuilding>, // 114
    Shared::ActionRow<ServerActionMissionUserAction>, // 115
    Shared::LocalOnlyRow<ServerActionCheat>>; // 116

// Every row reads the payload the shared list gives its number, and every payload has a row: the
// server cannot read another form than the one the client sends.
template <class Table>
constexpr bool readsSharedPayloads = false;
// Matches an ActionTable and unpacks its rows; for any other type the primary template above stays
// false. The count is compared first because the fold looks only at rows that are present: with
// 116 correct rows out of 117 payloads the fold alone would still be true. The fold then looks up
// the shared payload by the class's kType, not by the row's position or the number in its trailing
// comment, and needs exactly the same type, so a payload with equal fields under another type does
// not match. The local-only row is counted and compared like the rest.
template <class T, class... Rows>
constexpr bool readsSharedPayloads<Shared::ActionTable<T, Rows...>> =
    sizeof...(Rows) == Shared::SharedRequests::kPayloads &&
    (std::is_same_v<typename Rows::Class::Payload,
                    Shared::SharedRequests::PayloadOf<Rows::Class::kType>> && ...);
// Stops the build of every source that includes this header when the two lists disagree. A new
// request therefore needs its payload in the shared list and its row here in the same change, and
// a payload type changed on one side has to be changed on the other.
static_assert(readsSharedPayloads<ServerRequests>);

// The table as the engine's receive queue creates from it (RequestTable, GameLayer.h).
inline constexpr RequestTable kServerRequestTable{&ServerRequests::create<>, &ServerRequests::peerMaySend};

} // namespace Server
