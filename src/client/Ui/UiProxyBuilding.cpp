/*
 * Shows the window of one town building at a time, runs the game's dialogs and turns their answers
 * into calls or queued actions. open picks a window by type, owner and construction state, or
 * hands the building to the proxy that has its own screen. The building on show is held by the
 * shared observation and m_openWindow holds its window; open and closeWindow change the two
 * together. openDialog adds an entry to a dialog list, and the dispatch methods find that entry
 * again and pass its kind to accept or refuse. Selling, buying and demolishing are checked once
 * for the question and again for the answer.
 */
#include "client/Ui/UiProxyBuilding.h"

#include "client/Action/Send/ActionGuild.h"
#include "client/Action/Send/ActionTown.h"
#include "client/Action/Send/SendActionQueue.h"
#include "client/ClientData.h"
#include "client/MessageDatasetUpdate.h"
#include "client/Simulation/Simulation.h"
#include "client/Sound/Sound.h"
#include "client/State/StateMgr.h"
#include "client/Ui/Observation.h"
#include "client/Ui/UiDialogList.h"
#include "client/Ui/UiProxySet.h"
#include "database/GameNumbers.h"
#include "database/Geometry/Vector4.h"
#include "database/TownMap/Building.h"
#include "database/Towns/Town.h"
#include "database/Traders/Office.h"
#include "database/Traders/Trader.h"
#include "services/gui/CGFxPlayer.h"
#include "services/gui/Dialogs/GuiConnectToServer.h"
#include "services/gui/GuiMovieBase.h"
#include "shared/Data/Files/DataMgr.h"
#include "shared/DbAccess/BuildingCostRules.h"
#include "shared/DbAccess/BuildingState.h"
#include "shared/DbAccess/PlayerRank.h"

#include <algorithm>
#include <array>

namespace Client {

namespace {

// The class names of the dialog kinds 1..88 (index 0 stands for every kind outside them).
constexpr std::array<const char*, 89> kDialogClasses = {
    "GuiTestDialog",
    "RejectEldermanCandidateDialog", "OkEldermanCandidateDialog", "RejectMayorCandidateRangDialog",
    "RejectMayorCandidateTownDialog", "AcceptMayorCandidateDialog", "TradeRouteLoadDialog", "TradeRouteDeleteDialog",
    "TradeRouteOverwriteDialog", "GameLoadDialog", "GameDeleteDialog", "GameOverwriteDialog", "QuitGameDialog",
    "BackToWindowsDialog", "BackToWindowsMainMenuDialog", "SeabattleAttackImpossibleDialog", "SeabattleResultDefault",
    "SeabattleAbortDialog", "SeabattleInfoDialog", "SeabattleHelpDialog", "OfficeCreatedDialog",
    "StaticBuildingCreatedDialog", "UpgradeBuildingDialog", "WallCreatedDialog", "WallCreationImpossibleDialog",
    "SellBuildingDialog", "BuyBuildingDialog", "BuyBuildingNotEnoughGoldDialog", "SellBuildingNoBuyerDialog",
    "BuyBuildingNoPrivilegeDialog", "DemolishBuildingDialog", "DemolishBuildingDialog", "TownGateRankTooLowDialog",
    "TownGateReputationTooLowDialog", "TownGateOfficeRequiredDialog", "GuiWerftCancelBuildDialog",
    "GuiWerftAlreadyBuildDialog", "GuiWerftConfirmBuildDialog", "GuildJoinedDialog", "SelectedShipHintDialog",
    "CancelSiegeDialog", "CancelBlockadeDialog", "HideoutMissionDialog", "HideoutMission2Dialog", "VillageMissionDialog",
    "AbortRepairDialog", "MissionDialog", "CancelMissionDialog", "DepartmentUpgradeTownDialog",
    "DepartmentGuaranteeLimitDialog", "GuiTownhallDefenceDialog", "GuiExpeditionNoPrivilegeDialog",
    "GuiExpeditionIllegalConvoyDialog", "CancelResearchDialog", "NoResearchDialog", "KeepOptionsDialog",
    "ControlAssignmentDialog", "ConvoyDisbandDialog", "ConvoyDisbandDialog", "TrekDisbandDialog", "TrekDisbandSellDialog",
    "GuiKontorRelocationInvalid", "GuiKontorRelocationCheck", "GuiKontorRelocationResponse", "NetworkClientJoinRequest",
    "NetworkClientRejected", "NetworkClientKicking", "NetworkClientKicked", "NetworkClientDisconnectServer",
    "NetworkClientDisconnectTimeout", "NetworkWaitingForServer", "NetworkWaitingForServerAbort", "NetworkUserNameOk",
    "NetworkUserNameInvalid", "NetworkUserNameInUse", "NetworkUserNameMissing", "NetworkUserNameFailed",
    "NetworkSignedInOnline", "NetworkSignedInOffline", "NetworkSignedOff", "NetworkSignInFailed", "NetworkOnlineUserName",
    "NetworkOfflineUserName", "NetworkUserAlreadyOnline", "GuiConnectToServer", "NetworkLoginNameMissing",
    "GuiCarDepotConfirmBuildDialog", "GuiCarDepotConfirmCancelBuildDialog", "GuiCarDepotConfirmDisassemblyDialog",
};

// The kinds whose accepting answer leaves the dialog's movie open (its proxy goes on with it).
constexpr bool keepsMovieOnAccept(std::int32_t kind) { return kind == 15 || kind == 16; }

// The middle of the building's plot on the ground.
Database::Vector4 groundPosition(const Database::Building& building)
{
    // The plot is flat, so its y range becomes the third coordinate and the height is 0. A plot
    // from 10 to 14 in x has its middle at 12.
    const Database::CollisionBox& plot = building.plot;
    return {(plot.minX() + plot.maxX()) / 2.0f, 0.0f, (plot.minY() + plot.maxY()) / 2.0f, 0.0f};
}

} // namespace

UiProxyBuilding::~UiProxyBuilding() = default;

// Reports success even without a client or a queue; building updates then simply do not arrive.
bool UiProxyBuilding::connect(ClientData* client)
{
    m_client = client;
    // Drops an earlier connection first, so that connecting again does not leave the old one in
    // place when the new client has no queue.
    m_connection = {};
    if (Core::MessageQueue* queue = client != nullptr ? client->getMessageQueue() : nullptr) {
        m_connection = queue->connect(kBuildingUpdateMessage, this, &UiProxyBuilding::onBuildingUpdate);
    }
    return true;
}

// Forgets the client and all that hangs on it. No window is asked to close here; closeWindow does
// that.
void UiProxyBuilding::reset()
{
    // The observation is reached through the client, so it must be cleared before m_client is.
    if (m_client != nullptr) {
        if (StateMgr* states = m_client->getStateMgr()) {
            states->observation().observeBuilding(nullptr);
        }
    }
    m_client = nullptr;
    m_connection = {};
    m_openWindow = kNoWindow;
    m_screenPositions.clear();
}

// The building is kept in the observation, which other code shares, so it can be null even while
// this proxy has a client. A result other than null proves that client and state manager exist;
// several methods below rely on this.
Database::Building* UiProxyBuilding::observedBuilding() const
{
    const StateMgr* states = m_client != nullptr ? m_client->getStateMgr() : nullptr;
    return states != nullptr ? states->observation().building() : nullptr;
}

// Ownership goes through the building's office. A building without an office belongs to no trader
// here, and without a local player the answer is false.
bool UiProxyBuilding::ownedByPlayer(const Database::Building& building) const
{
    const StateMgr* states = m_client != nullptr ? m_client->getStateMgr() : nullptr;
    const Database::Trader* player = states != nullptr ? states->observation().localPlayer() : nullptr;
    return player != nullptr && building.office && building.office->owner.get() == player;
}

// Chooses the window from type, owner and construction state. kNoWindow means that openInOwnProxy
// has to show the building.
std::uint32_t UiProxyBuilding::windowFor(const Database::Building& building) const
{
    namespace Type = Database::BuildingType;
    const std::uint8_t type = building.type;
    const bool construction = static_cast<bool>(building.construction);
    // The production types are taken as one range that ends at kProdWine. A new type numbered
    // below that is treated as a factory.
    if (type == Type::kTraderHousing || type <= Type::kProdWine) {
        if (ownedByPlayer(building)) {
            // Only the owner sees the construction window for housing and factories; for other
            // traders' buildings the site makes no difference.
            if (construction) {
                return kWindowConstruction;
            }
            return type == Type::kTraderHousing ? kWindowHousing : kWindowFactory;
        }
        return type == Type::kTraderHousing ? kWindowHousingAi : kWindowFactoryAi;
    }
    // Tested before the switch, so an unfinished town hall or tavern shows its site and does not
    // reach its own proxy.
    if (construction) {
        return kWindowConstruction;
    }
    // The types that give kNoWindow must have a case in openInOwnProxy as well, or opening them
    // would do nothing.
    switch (type) {
    case Type::kTownHall:
    case Type::kTownChurch:
    case Type::kTownTavern:
    case Type::kDefenseGate:
    case Type::kTraderOffice:
    case Type::kTownShipyard:
    case Type::kTownGuild:
    case Type::kTownMarketHall:
    case Type::kTownBuilder:
    case Type::kDefenseSentryTower:
    case Type::kDefenseSentryTowerWall:
    case Type::kDefenseFortifiedTower:
    case Type::kDefenseFortifiedTowerWall:
        // These buildings' own proxies open their screens.
        return kNoWindow;
    case Type::kTownChapel:
        return kWindowChapel;
    case Type::kTownHospital:
        return kWindowAsylum;
    case Type::kTownSchool:
        return kWindowSchool;
    case Type::kTownCoinage:
        return kWindowCoinage;
    case Type::kTraderDepot:
        return kWindowDepot;
    default:
        return kWindowBuilding;
    }
}

// Opens nothing while a building is already observed, so a caller that wants to switch must call
// closeWindow first.
void UiProxyBuilding::open(Database::Building* building)
{
    StateMgr* states = m_client != nullptr ? m_client->getStateMgr() : nullptr;
    if (building == nullptr || states == nullptr || states->observation().building() != nullptr) {
        return;
    }
    const std::uint32_t window = windowFor(*building);
    if (window == kNoWindow) {
        openInOwnProxy(*building);
        return;
    }
    // Building and window are recorded only if the request was granted. A refused request leaves
    // no observed building behind, which would block the next open.
    if (states->requestWindow(window, true)) {
        states->observation().observeBuilding(building);
        m_openWindow = window;
    }
}

// Neither the observation nor m_openWindow is set on this path. The tower proxy is handed the
// building itself; the others are opened without it.
void UiProxyBuilding::openInOwnProxy(Database::Building& building)
{
    UiProxySet* proxies = m_client != nullptr ? m_client->getUiProxies() : nullptr;
    if (proxies == nullptr) {
        return;
    }
    namespace Type = Database::BuildingType;
    switch (building.type) {
    case Type::kTownHall: proxies->townhall().setOpen(true); break;
    case Type::kTownChurch: proxies->church().setOpen(true); break;
    case Type::kTownTavern: proxies->pub().setOpen(true); break;
    case Type::kDefenseGate: proxies->townGate().setOpen(true); break;
    case Type::kTraderOffice:
        proxies->office().setOpen(true);
        break;
    case Type::kTownShipyard: proxies->shipyard().setOpen(true); break;
    case Type::kTownGuild: proxies->guild().setOpen(true); break;
    case Type::kTownMarketHall: proxies->trade().open(false); break;
    case Type::kTownBuilder: proxies->construction().setOpen(true); break;
    case Type::kDefenseSentryTower:
    case Type::kDefenseSentryTowerWall:
    case Type::kDefenseFortifiedTower:
    case Type::kDefenseFortifiedTowerWall: proxies->tower().openWindow(&building); break;
    default: break;
    }
}

// May be called with nothing open: the window request is then left out and the rest only clears
// what is already empty.
void UiProxyBuilding::closeWindow()
{
    StateMgr* states = m_client != nullptr ? m_client->getStateMgr() : nullptr;
    if (states != nullptr) {
        if (m_openWindow != kNoWindow) {
            states->requestWindow(m_openWindow, false);
        }
        states->observation().observeBuilding(nullptr);
    }
    m_openWindow = kNoWindow;
}

// Follows changes of the building on show. Messages of another type or about another building are
// ignored.
void UiProxyBuilding::onBuildingUpdate(const Core::Message& message)
{
    const auto* update = dynamic_cast<const MessageBuildingUpdate*>(&message);
    Database::Building* observed = observedBuilding();
    if (update == nullptr || observed == nullptr || update->record() != observed) {
        return;
    }
    if (update->changeKind() == kBuildingRemoved) {
        closeWindow();
    } else if (update->changeKind() == kBuildingChanged && ownedByPlayer(*observed)) {
        // A bought building switches to the owner's screen.
        const Core::RefPtr<Database::Building> keep(observed);
        // closeWindow clears the observation, without which open would refuse. The reference held
        // above keeps the building alive in between. open then asks windowFor again, so the window
        // fits the new owner.
        closeWindow();
        open(keep.get());
    }
}

// Gives the first building of the type in the observed town, or null if there is no town or no
// match. With playersOnly, other traders' buildings are passed over.
Database::Building* UiProxyBuilding::townBuilding(std::uint8_t type, bool playersOnly) const
{
    const StateMgr* states = m_client != nullptr ? m_client->getStateMgr() : nullptr;
    const Database::Town* town = states != nullptr ? states->observation().town() : nullptr;
    if (town == nullptr) {
        return nullptr;
    }
    for (const auto& building : town->buildings) {
        if (building && building->type == type && (!playersOnly || ownedByPlayer(*building))) {
            return building.get();
        }
    }
    return nullptr;
}

// Tells whether a screen really opened. Callers must have checked the client and its proxies,
// which are used here without a test.
bool UiProxyBuilding::openFound(Database::Building& building)
{
    // A building under construction shows its site; any other the screen of its own proxy.
    if (building.construction) {
        open(&building);
        // open reports nothing itself. Callers make sure that m_openWindow was empty before, so a
        // value now means that the request was granted.
        return m_openWindow != kNoWindow;
    }
    openInOwnProxy(building);
    // The proxy may refuse (its window not allowed now).
    UiProxySet* proxies = m_client->getUiProxies();
    // setOpen is not taken as success; the proxy is asked for its state afterwards. The three
    // callers pass exactly the three types listed here.
    switch (building.type) {
    case Database::BuildingType::kTraderOffice: return proxies->office().isOpen();
    case Database::BuildingType::kTownTavern: return proxies->pub().isOpen();
    case Database::BuildingType::kTownBuilder: return proxies->construction().isOpen();
    default: return true;
    }
}

// Returns false when nothing was opened, also when the office or a window of this proxy is already
// open.
bool UiProxyBuilding::openOwnOffice()
{
    UiProxySet* proxies = m_client != nullptr ? m_client->getUiProxies() : nullptr;
    if (proxies == nullptr || proxies->office().isOpen() || m_openWindow != kNoWindow) {
        return false;
    }
    // Other traders may have offices in the same town, hence the search for the player's own.
    Database::Building* office = townBuilding(Database::BuildingType::kTraderOffice, true);
    if (office == nullptr) {
        return false;
    }
    return openFound(*office);
}

// Works as openOwnOffice does, but a tavern need not belong to the player.
bool UiProxyBuilding::openTavern()
{
    UiProxySet* proxies = m_client != nullptr ? m_client->getUiProxies() : nullptr;
    if (proxies == nullptr || proxies->pub().isOpen() || m_openWindow != kNoWindow) {
        return false;
    }
    Database::Building* tavern = townBuilding(Database::BuildingType::kTownTavern, false);
    if (tavern == nullptr) {
        return false;
    }
    return openFound(*tavern);
}

// The same steps for the builder, again without regard to the owner.
bool UiProxyBuilding::openBuilder()
{
    UiProxySet* proxies = m_client != nullptr ? m_client->getUiProxies() : nullptr;
    if (proxies == nullptr || proxies->construction().isOpen() || m_openWindow != kNoWindow) {
        return false;
    }
    Database::Building* builder = townBuilding(Database::BuildingType::kTownBuilder, false);
    if (builder == nullptr) {
        return false;
    }
    return openFound(*builder);
}

// The position in the table is the kind, so 8 gives "TradeRouteOverwriteDialog". An entry put in
// between would shift the later names away from the kinds that accept and refuse switch on.
const char* UiProxyBuilding::dialogClassName(std::int32_t kind)
{
    // The table has 89 entries, with 88 as the last index. 0, 89 and negative kinds all take entry
    // 0, and the range is tested before the cast to an unsigned index.
    return kind >= 1 && kind <= 88 ? kDialogClasses[static_cast<std::size_t>(kind)] : kDialogClasses[0];
}

// Creates the dialog's movie and lists it under its kind, by which the answer is handled later.
UiDialogEntry* UiProxyBuilding::openDialog(UiDialogList& list, std::int32_t kind)
{
    const char* className = dialogClassName(kind);
    NGFxGUI::GuiMovieBase* movie = nullptr;
    // The list's own client goes first; this proxy's is used only if the list has none.
    ClientData* client = list.client() != nullptr ? list.client() : m_client;
    if (NGFxGUI::CGFxPlayer* player = client != nullptr ? client->getGuiPlayer() : nullptr) {
        UiProxySet* owner = client->getUiProxies();
        // The connect dialog is a movie of its own and is given the layer and order of the generic
        // dialogs; the other kinds are made from the class name.
        movie = kind == kConnectToServerDialog
                    ? player->createMovie(NGFxGUI::GuiConnectToServer::kMovie, owner, false,
                                          NGFxGUI::CGFxPlayer::kGenericDialogLayer,
                                          NGFxGUI::CGFxPlayer::kGenericDialogOrder)
                    : player->createGenericDialogMovie(className, owner, false);
    }
    // The entry is added even if no movie could be made; closeDialog accepts such an entry.
    return list.add(kind, className, movie);
}

UiDialogEntry* UiProxyBuilding::findDialogEntry(const UiDialogList& list, const NGFxGUI::GuiMovieBase* dialog)
{
    return list.find(dialog);
}

void UiProxyBuilding::removeDialogEntry(UiDialogList& list, UiDialogEntry* entry) { list.remove(entry); }

// Closes the movie but leaves the entry in its list; the dispatch methods remove it afterwards.
void UiProxyBuilding::closeDialog(const UiDialogEntry& entry) const
{
    NGFxGUI::GuiMovieBase* movie = entry.dialog.get();
    if (movie == nullptr) {
        return;
    }
    // The player's own list may have let the movie go already; closing is then the movie's own.
    NGFxGUI::CGFxPlayer* player = movie->player();
    if (player != nullptr) {
        player->removeMovie(movie);
    }
    // Removal by the player may have closed the movie already, so it is closed here only if it is
    // still open.
    if (!movie->isClosed()) {
        movie->close();
    }
}

// Carries out the accepting answer, then closes the dialog and drops its entry. A dialog that is
// not in the list is ignored, so a second answer to the same one has no effect.
void UiProxyBuilding::dispatchDialogAnswer(UiDialogList& list, NGFxGUI::GuiMovieBase* dialog)
{
    UiDialogEntry* entry = findDialogEntry(list, dialog);
    if (entry == nullptr) {
        return;
    }
    // The entry keeps the movie alive while the answer runs, whatever the answer closes.
    const std::int32_t kind = entry->kind;
    const Core::RefPtr<NGFxGUI::GuiMovieBase> movie = entry->dialog;
    accept(kind);
    // accept may open or close dialogs and so change the list, which can leave the old entry
    // pointer dangling. The entry is therefore looked up again by its movie; if it is gone,
    // nothing is left to do.
    entry = findDialogEntry(list, movie.get());
    if (entry == nullptr) {
        return;
    }
    // For kinds 15 and 16 only the entry goes; the sea battle proxy carries on with the open
    // movie.
    if (!keepsMovieOnAccept(kind)) {
        closeDialog(*entry);
    }
    removeDialogEntry(list, entry);
}

// The refusing counterpart of dispatchDialogAnswer, with the same second lookup. Here the movie is
// closed for every kind, 15 and 16 included.
void UiProxyBuilding::dispatchDialogCancel(NGFxGUI::GuiMovieBase* dialog, UiDialogList& list)
{
    UiDialogEntry* entry = findDialogEntry(list, dialog);
    if (entry == nullptr) {
        return;
    }
    const std::int32_t kind = entry->kind;
    const Core::RefPtr<NGFxGUI::GuiMovieBase> movie = entry->dialog;
    // The answer may change the list as in dispatchDialogAnswer, which is why kind and movie were
    // copied before it.
    refuse(kind);
    entry = findDialogEntry(list, movie.get());
    if (entry == nullptr) {
        return;
    }
    closeDialog(*entry);
    removeDialogEntry(list, entry);
}

void UiProxyBuilding::abortJoin()
{
    if (UiProxySet* proxies = m_client != nullptr ? m_client->getUiProxies() : nullptr) {
        proxies->net().abortJoin();
    }
}

// Runs what the player agreed to. A kind without a case needs no action; its dialog is just closed
// by the caller. The numbers are positions in kDialogClasses.
void UiProxyBuilding::accept(std::int32_t kind)
{
    UiProxySet* proxies = m_client != nullptr ? m_client->getUiProxies() : nullptr;
    if (proxies == nullptr) {
        return;
    }
    switch (kind) {
    case 6:
        // Loads first and resets the choice afterwards, because loadSelectedRoute reads the
        // choice. The same order holds for deleting in kind 7.
        proxies->autoTrade().loadSelectedRoute();
        proxies->autoTrade().setChosenRoute(-1);
        break;
    case 7:
        proxies->autoTrade().deleteRoute();
        proxies->autoTrade().setChosenRoute(-1);
        break;
    // Needs no reset here, since confirmOverwrite clears the selection itself.
    case 8: proxies->autoTrade().confirmOverwrite(); break;
    case 9: proxies->game().loadChosenGame(); break;
    case 10: proxies->game().deleteChosenGame(); break;
    case 11: proxies->game().sendSaveGame(); break;
    case 12:
        proxies->game().showIngameMenu(false);
        proxies->game().leaveNetworkGame(false);
        break;
    case 13:
        proxies->game().showIngameMenu(false);
        proxies->game().quitApplication();
        break;
    case 14: proxies->game().quitApplication(); break;
    // Accepting and refusing this dialog have the same effect; see the same kind in refuse.
    case 15: proxies->seaBattle().sendGiveUp(); break;
    case 16: proxies->seaBattle().resultStep(); break;
    case 17: proxies->seaBattle().sendAbort(true); break;
    case 18:
    // Kinds 18 and 19 only lift the pause that goes with the dialog.
    case 19: proxies->game().setDialogPause(false); break;
    case 22: proxies->construction().upgradeAnswer(true); break;
    case 23: proxies->construction().buildWall(); break;
    // The three building answers check the observed building anew, as it may have changed while
    // the dialog was open.
    case 25: answerSell(); break;
    case 26: answerBuy(); break;
    case 30: answerDemolish(); break;
    case 31: proxies->tower().demolish(); break;
    case 35: proxies->shipyard().requestCancel(); break;
    case 37: proxies->shipyard().requestBuild(); break;
    case 39: proxies->convoy().openCreateConvoy(); break;
    case 40:
    case 41:
    case 42:
    // The target was set before the question; refuse resets it to -1 for the same kinds.
    case 45: proxies->convoy().sendToPendingTarget(); break;
    case 46: proxies->mission().sendMissionAnswer(true, -1); break;
    case 47: proxies->mission().answerCancelDialog(true); break;
    case 53: proxies->university().cancelResearch(); break;
    case 55: proxies->game().keepOptions(true); break;
    case 57: proxies->convoy().answerConvoyDisband(); break;
    case 58: proxies->shipyard().confirmSell(); break;
    case 59: proxies->trekList().confirmDisband(); break;
    case 60:
    case 88: proxies->cartDepot().sendDisassembleCart(); break;
    case 62: proxies->office().confirmRelocation(); break;
    case 64: proxies->net().answerJoinRequest(true); break;
    case 66: proxies->net().kickChosen(true); break;
    case 81:
    case 82:
    case 83:
    case 85: proxies->net().openNameWindow(); break;
    case 84: abortJoin(); break;
    case 86: proxies->cartDepot().sendBuildCart(); break;
    case 87: proxies->cartDepot().sendCancelBuildCart(); break;
    default: break;
    }
}

// Undoes or declines what the question prepared. Kinds without a case leave no state to clear and
// are only closed by the caller.
void UiProxyBuilding::refuse(std::int32_t kind)
{
    UiProxySet* proxies = m_client != nullptr ? m_client->getUiProxies() : nullptr;
    if (proxies == nullptr) {
        return;
    }
    switch (kind) {
    case 6:
    case 7:
    // Drops the chosen route, so that a later save does not take it as the entry to replace.
    case 8: proxies->autoTrade().setChosenRoute(-1); break;
    case 10: proxies->game().forgetChosenDeleteSave(); break;
    case 15: proxies->seaBattle().sendGiveUp(); break;
    case 17: proxies->seaBattle().sendAbort(false); break;
    case 18: proxies->game().setDialogPause(false); break;
    case 22: proxies->construction().upgradeAnswer(false); break;
    case 23:
    // Kind 24 has an effect only here: its dialog offers nothing to accept, and leaving it ends
    // the planning.
    case 24: proxies->construction().cancelWallPlanning(); break;
    case 40:
    case 41:
    case 42:
    case 45: proxies->convoy().setPendingTarget(-1); break;
    case 46: proxies->mission().sendMissionAnswer(false, -1); break;
    case 47: proxies->mission().answerCancelDialog(false); break;
    case 55: proxies->game().keepOptions(false); break;
    case 56: proxies->game().cancelControlAssignment(); break;
    case 64: proxies->net().answerJoinRequest(false); break;
    case 66: proxies->net().kickChosen(false); break;
    case 71:
    // Kind 71 can only be broken off, so it is missing from accept, while 84 aborts the join on
    // either answer.
    case 84: abortJoin(); break;
    default: break;
    }
}

void UiProxyBuilding::openOwnDialog(std::int32_t kind)
{
    if (UiProxySet* proxies = m_client != nullptr ? m_client->getUiProxies() : nullptr) {
        openDialog(proxies->dialogList(), kind);
    }
}

// Gives the price at which the trader would take the building over. -1 stands for no price: no
// rules, no trader or no cost rules. Callers must test for it before they cast to unsigned.
std::int32_t UiProxyBuilding::priceFor(const Database::Building& building, const Database::Trader* trader) const
{
    const Simulation* simulation = m_client != nullptr ? m_client->getSimulation() : nullptr;
    const Shared::DataMgr* rules = simulation != nullptr ? simulation->rules() : nullptr;
    if (rules == nullptr || trader == nullptr) {
        return -1;
    }
    const auto costs = Shared::DbAccess::buildingCostRules(*rules);
    return costs ? Shared::DbAccess::buildingTakeoverPrice(*rules, trader, &building, *costs) : -1;
}

// The price depends on who takes the building over: the local player when buying, the town's
// primary trader when the player sells.
std::int32_t UiProxyBuilding::salePrice(bool buying) const
{
    const Database::Building* building = observedBuilding();
    if (building == nullptr) {
        return -1;
    }
    // Client and state manager need no test here, because observedBuilding found a building
    // through them.
    const Database::Trader* trader = buying ? m_client->getStateMgr()->observation().localPlayer()
                                            : Shared::DbAccess::townPrimaryTrader(building->town.get());
    return priceFor(*building, trader);
}

namespace {

// The takeover check of the rules; not a candidate without rules.
Shared::DbAccess::BuildingTakeover takeoverCheck(ClientData* client, const Database::Building* building,
                                                 const Database::Trader* trader)
{
    const Simulation* simulation = client != nullptr ? client->getSimulation() : nullptr;
    const Shared::DataMgr* rules = simulation != nullptr ? simulation->rules() : nullptr;
    return rules != nullptr ? Shared::DbAccess::buildingTakeoverCheck(*rules, building, trader)
                            : Shared::DbAccess::BuildingTakeover::NotCandidate;
}

} // namespace

// Asks before a sale. Only the owner gets a dialog, and a check that ends in neither Allowed nor
// NoBuyer opens none.
void UiProxyBuilding::requestSell()
{
    Database::Building* building = observedBuilding();
    if (building == nullptr || !ownedByPlayer(*building)) {
        return;
    }
    using Shared::DbAccess::BuildingTakeover;
    const Database::Trader* buyer = Shared::DbAccess::townPrimaryTrader(building->town.get());
    // A town without a primary trader is treated like a refusal for want of a buyer, and the rules
    // are not asked.
    const BuildingTakeover check = buyer != nullptr ? takeoverCheck(m_client, building, buyer) : BuildingTakeover::NoBuyer;
    if (check == BuildingTakeover::Allowed) {
        openOwnDialog(kSellDialog);
    } else if (check == BuildingTakeover::NoBuyer) {
        openOwnDialog(kNoBuyerDialog);
    }
}

// Repeats the checks of requestSell, since owner, buyer or rules may give another result by the
// time the player answers.
void UiProxyBuilding::answerSell()
{
    Database::Building* building = observedBuilding();
    if (building == nullptr || !ownedByPlayer(*building)) {
        return;
    }
    const Database::Trader* buyer = Shared::DbAccess::townPrimaryTrader(building->town.get());
    if (buyer == nullptr || takeoverCheck(m_client, building, buyer) != Shared::DbAccess::BuildingTakeover::Allowed) {
        return;
    }
    const std::int32_t price = priceFor(*building, buyer);
    // Without this test a missing price of -1 would be sent as 4294967295.
    if (price < 0) {
        return;
    }
    if (SendActionQueue* requests = m_client->getSendQueue()) {
        requests->push(new ActionPlayerTownSellBuilding(building, static_cast<std::uint32_t>(price)));
    }
    // The window closes at once and does not wait for the sale to be carried out.
    closeWindow();
}

// Asks before a purchase. A building without an office has no trader to buy it from and is passed
// over.
void UiProxyBuilding::requestBuy()
{
    Database::Building* building = observedBuilding();
    if (building == nullptr || !building->office) {
        return;
    }
    const Database::Trader* player = m_client->getStateMgr()->observation().localPlayer();
    using Shared::DbAccess::BuildingTakeover;
    const BuildingTakeover check = takeoverCheck(m_client, building, player);
    if (check == BuildingTakeover::Allowed) {
        openOwnDialog(kBuyDialog);
    } else if (check == BuildingTakeover::NotAllowed) {
        openOwnDialog(kNoPrivilegeDialog);
    }
}

// Sends the purchase if it is still allowed and the money is there. The window stays open:
// onBuildingUpdate switches it to the owner's screen when the change arrives.
void UiProxyBuilding::answerBuy()
{
    Database::Building* building = observedBuilding();
    if (building == nullptr) {
        return;
    }
    Database::Trader* player = m_client->getStateMgr()->observation().localPlayer();
    if (takeoverCheck(m_client, building, player) != Shared::DbAccess::BuildingTakeover::Allowed) {
        return;
    }
    const std::int32_t price = priceFor(*building, player);
    // Also covers a missing player, for whom priceFor gives -1, so the player can be used below
    // without a test.
    if (price < 0) {
        return;
    }
    // The exact amount is enough: 500 in hand buys at a price of 500.
    if (player->money() >= price) {
        if (SendActionQueue* requests = m_client->getSendQueue()) {
            requests->push(new ActionPlayerTownBuyBuilding(building, player, static_cast<std::uint32_t>(price)));
        }
    } else {
        openOwnDialog(kNotEnoughGoldDialog);
    }
}

// Moves the efficiency of the observed factory's good one step up or down. The setting belongs to
// the office and is kept per good, so it holds for the good as a whole and not for this one
// building.
void UiProxyBuilding::setOfficeEfficiency(bool up)
{
    Database::Building* building = observedBuilding();
    // windowFor gives the factory window only for the player's own buildings, so this test also
    // keeps other traders' offices out.
    if (m_openWindow != kWindowFactory || building == nullptr || !building->office) {
        return;
    }
    constexpr int kStep = 10;
    // For production buildings the type number is also the number of the good they make.
    const std::uint8_t good = building->type > Database::BuildingType::kProdWine ? Database::kNoGood : building->type;
    Database::Office& office = *building->office;
    for (std::uint8_t slot = 0; slot < Database::OfficeSettings::kSlotCount; ++slot) {
        if (office.settings.slotGood[slot] != good) {
            continue;
        }
        const int current = office.settings.efficiency[slot];
        // Worked out in int, so that a step below zero does not wrap: from 5 downwards, max(-5, 0)
        // gives 0. Upwards the value stops at kFullEfficiency.
        const int wanted = up ? std::min(current + kStep, static_cast<int>(Database::OfficeSettings::kFullEfficiency))
                              : std::max(current - kStep, 0);
        // At either limit nothing changes, so no action is sent. The office itself is not altered
        // here; only the request goes out.
        if (wanted != current) {
            if (SendActionQueue* requests = m_client->getSendQueue()) {
                requests->push(new ActionPlayerOfficeEfficiency(&office, slot, static_cast<std::uint8_t>(wanted)));
            }
        }
        // Only the first slot with the good counts.
        return;
    }
}

// Opens the question for the player's own building only; answerDemolish tests the owner again.
void UiProxyBuilding::requestDemolish()
{
    Database::Building* building = observedBuilding();
    if (building != nullptr && ownedByPlayer(*building)) {
        openOwnDialog(kDemolishDialog);
    }
}

void UiProxyBuilding::answerDemolish()
{
    Database::Building* building = observedBuilding();
    if (building == nullptr || !ownedByPlayer(*building)) {
        return;
    }
    // Not tested for null, since observedBuilding could not have found the building without it.
    StateMgr* states = m_client->getStateMgr();
    if (SendActionQueue* requests = m_client->getSendQueue()) {
        requests->push(new ActionPlayerTownRemoveBuilding(building, states->observation().localPlayer()));
    }
    if (Sound* sound = m_client->getSound()) {
        // The sound is placed at the building, whose plot is read before closeWindow lets go of
        // the observation.
        sound->playEvent3d(kTakeDownSound, groundPosition(*building));
    }
    closeWindow();
}

// Keeps one point per building id: a known id gets the new point in place, an unknown one is
// appended. The entries stay until reset clears them.
void UiProxyBuilding::setScreenPosition(std::uint32_t buildingId, const Render::Vector4& point)
{
    for (ScreenPosition& entry : m_screenPositions) {
        if (entry.buildingId == buildingId) {
            entry.point = point;
            return;
        }
    }
    m_screenPositions.push_back({buildingId, point});
}

} // namespace Client
