#pragma once
// Every client request's payload, in number order: the one place a request's wire form is
// found by its number. The client's request classes send these payloads; the server's request
// table (server/Game/ServerRequests.h) checks that each of its rows reads the payload listed here.
#include "shared/Request/AutoTradeRequests.h"
#include "shared/Request/BattleRequests.h"
#include "shared/Request/BuildingRequests.h"
#include "shared/Request/CartRequests.h"
#include "shared/Request/CheatRequest.h"
#include "shared/Request/ConvoyRequests.h"
#include "shared/Request/GameRequests.h"
#include "shared/Request/GuildRequests.h"
#include "shared/Request/InfoRequests.h"
#include "shared/Request/MissionRequests.h"
#include "shared/Request/ObserveRequests.h"
#include "shared/Request/PlayerRequests.h"
#include "shared/Request/PoliticsRequests.h"
#include "shared/Request/RequestTable.h"
#include "shared/Request/ShipRequests.h"
#include "shared/Request/StoreKeeperRequests.h"
#include "shared/Request/TradeRequest.h"
#include "shared/Request/UpgradeRequests.h"

namespace Shared {

using SharedRequests = RequestTable<
    GameGuidRequest, // 0
    GameLeaveRequest, // 1
    StartGameRequest, // 2
    LoadGameRequest, // 3
    QuitGameRequest, // 4
    GameSpeedRequest, // 5
    GameSaveRequest, // 6
    GamePauseRequest, // 7
    GameActivityRequest, // 8
    GameChatRequest, // 9
    GameKickRequest, // 10
    GamePauseOnTradeRequest, // 11
    PlayerCreateRequest, // 12
    PlayerConnectRequest, // 13
    PlayerUpdateRequest, // 14
    PlayerSendConvoyRequest, // 15
    PlayerFollowConvoyRequest, // 16
    PlayerRenameConvoyRequest, // 17
    PlayerRepairConvoyRequest, // 18
    PlayerSailorsConvoyRequest, // 19
    PlayerTransferSailorsRequest, // 20
    PlayerSwapCaptainsRequest, // 21
    PlayerPirateConvoyRequest, // 22
    PlayerWatchConvoyRequest, // 23
    PlayerFlotsamConvoyRequest, // 24
    PlayerExpeditionConvoyRequest, // 25
    PlayerConvoyToSlotRequest, // 26
    PlayerBuildHouseRequest, // 27
    PlayerBuildWallRequest, // 28
    PlayerTipRequest, // 29
    PlayerLogbookRemoveRequest, // 30
    PlayerTownRemoveBuildingRequest, // 31
    PlayerTownSellBuildingRequest, // 32
    PlayerTownBuyBuildingRequest, // 33
    PlayerTownCandidateRequest, // 34
    PlayerTownTreasuryRequest, // 35
    PlayerTownTaxRateRequest, // 36
    PlayerTownGuaranteeRequest, // 37
    PlayerTownUpgradeRequest, // 38
    PlayerTownPoorReliefRequest, // 39
    PlayerTownDonateRequest, // 40
    PlayerTownCreateDecoRequest, // 41
    PlayerTownRemoveDecoRequest, // 42
    PlayerTownDefenceConvoyRequest, // 43
    PlayerTownFlagsRequest, // 44
    PlayerMenaceRequest, // 45
    PlayerJoinGuildRequest, // 46
    PlayerGuildCandidateRequest, // 47
    PlayerGuildPrivilegeRequest, // 48
    PlayerGuildEldermanEventRequest, // 49
    PlayerOfficeEfficiencyRequest, // 50
    PlayerOfficeGuardsRequest, // 51
    PlayerOfficeMoveHomeRequest, // 52
    PlayerBuyRegionShareRequest, // 53
    PlayerBuildCartRequest, // 54
    PlayerCancelCurrentCartRequest, // 55
    PlayerCancelQueuedCartRequest, // 56
    PlayerDisassembleCartRequest, // 57
    PlayerChangeAvatarRequest, // 58
    PlayerTownTradeRequest, // 59
    PlayerVoiceRequest, // 60
    TrekCreateRequest, // 61
    TrekChangeCartsRequest, // 62
    TrekChangeGuardsRequest, // 63
    TrekSendRequest, // 64
    TrekRenameRequest, // 65
    StoreKeeperCreateRequest, // 66
    StoreKeeperRemoveRequest, // 67
    StoreKeeperActivateGoodsRequest, // 68
    StoreKeeperUpdateGoodsRequest, // 69
    StoreKeeperPriorityRequest, // 70
    StoreKeeperLockRequest, // 71
    StoreKeeperPasteRequest, // 72
    ObserveTownRequest, // 73
    ObserveConvoyRequest, // 74
    ObserveShipRequest, // 75
    ObserveBuildingRequest, // 76
    ObserveTrekRequest, // 77
    ObserveSeaBattleRequest, // 78
    ObserveSeaBattleShipRequest, // 79
    InfoRequest, // 80
    ResearchRequest, // 81
    AdvisorRequest, // 82
    TradeRequest, // 83
    AutoTradeCreateRequest, // 84
    AutoTradeDeleteRequest, // 85
    AutoTradeNameRequest, // 86
    AutoTradeAddTownRequest, // 87
    AutoTradeChangeRequest, // 88
    AutoTradeChangeOrderRequest, // 89
    AutoTradeSwitchRequest, // 90
    AutoTradeRouteRequest, // 91
    AutoTradeModeRequest, // 92
    ShipTransferRequest, // 93
    ShipCreateConvoyRequest, // 94
    ShipUpgradeRequest, // 95
    ShipBuildRequest, // 96
    ShipBuyRequest, // 97
    ShipRepairRequest, // 98
    ShipSellRequest, // 99
    ShipBattleShipRequest, // 100
    ShipCancelRequest, // 101
    SeaBattleShipTargetRequest, // 102
    SeaBattleShipLeaderRequest, // 103
    SeaBattleShipSailsRequest, // 104
    SeaBattleShipFireRequest, // 105
    SeaBattleShipAmmoRequest, // 106
    SeaBattleShipTacticRequest, // 107
    SeaBattleAbortRequest, // 108
    SeaBattleStateRequest, // 109
    SeaBattleShipSelectionRequest, // 110
    TownBattleTowerHasteRequest, // 111
    UpgradeDonationRequest, // 112
    UpgradeTowerRequest, // 113
    UpgradeBuildingRequest, // 114
    MissionUserActionRequest, // 115
    CheatRequest>; // 116

} // namespace Shared
