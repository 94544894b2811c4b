/*
 * Guides the player through a sea battle on the client, from the first dialog through the battle
 * state and back, and supplies the figures the HUD draws. startBattle makes the battle the
 * observed one; the other methods then reach it, the player and the selected ship through the
 * state manager's observation, and mostly do nothing while a link in that chain is null. Orders
 * change no battle record here: they are pushed as actions on the send queue, and onBattleState
 * and onShipSelected take up the outcome. updateArea has to run before the map conversions mean
 * anything, because they read the frame it stores.
 */
#include "client/Ui/UiProxySeaBattle.h"

#include "client/Action/Send/ActionSeaBattle.h"
#include "client/Action/Send/SendActionQueue.h"
#include "client/ClientData.h"
#include "client/GuiSignalDispatcher.h"
#include "client/Ui/NameTexts.h"
#include "client/Ui/UiProxyMessages.h"
#include "client/Simulation/Simulation.h"
#include "client/State/StateMgr.h"
#include "client/Ui/Observation.h"
#include "client/Ui/UiProxySet.h"
#include "client/View/View.h"
#include "client/View/ViewMgr.h"
#include "database/Fleet/Convoy.h"
#include "database/Fleet/Ship.h"
#include "database/Traders/PlayerData.h"
#include "database/Traders/Trader.h"
#include "database/Towns/Town.h"
#include "l10n/L10n.h"
#include "shared/Data/Files/DataMgr.h"
#include "shared/SeaBattle/SeaBattleGunnery.h"
#include "shared/Sync/Translation.h"

#include <algorithm>
#include <limits>

namespace Client {

namespace {

// networkId turns a translation id of 0 into this value, so callers test for one "no ship" number.
// The hovered ship starts with it too.
constexpr std::int32_t kNoId = -1;

// Thousandths, rounded up to whole units.
std::uint32_t wholeUnits(std::uint32_t thousandths)
{
    // The sum is made in 64 bits so that a count near the 32-bit limit does not wrap before the
    // division. With a unit of 1000, 2000 gives 2 and 2001 gives (2001 + 999) / 1000 = 3; zero
    // stays 0.
    return static_cast<std::uint32_t>((std::uint64_t{thousandths} + Database::Ship::kCrewUnit - 1) /
                                      Database::Ship::kCrewUnit);
}

// An empty whole gives 0 instead of a division by zero. The result is not limited to 1, so a
// caller that needs a range clamps it itself.
float ratio(std::uint32_t part, std::uint32_t whole)
{
    return whole == 0 ? 0.0f : static_cast<float>(part) / static_cast<float>(whole);
}

Render::Vector4 renderPoint(const Database::Vector4& at) { return {at.x, at.y, at.z, at.w}; }

// Both null checks matter: without the one on the player, a ship with no owner would count as
// owned when there is no local player.
bool ownedBy(const Database::Ship* ship, const Database::Trader* player)
{
    return ship != nullptr && player != nullptr && ship->owner() == player;
}

// A battle ship of the player that can still fight: the ship's flag is up.
bool fightsFor(const Database::SeaBattleShip& battleShip, const Database::Trader* player)
{
    const Database::Ship* ship = battleShip.ship();
    return ownedBy(ship, player) && ship->flag();
}

} // namespace

// The two cargo containers are made once and kept: connect empties them and does not replace them,
// and playerGoods and otherGoods dereference them without a check.
UiProxySeaBattle::UiProxySeaBattle()
    : m_playerGoods(Core::makeRef<Database::GoodsContainer>()), m_otherGoods(Core::makeRef<Database::GoodsContainer>())
{
}

UiProxySeaBattle::~UiProxySeaBattle() = default;

// Also called with null to detach. The ship references must go here as well, or records of the
// former client's battle would stay held by the proxy.
void UiProxySeaBattle::connect(ClientData* client)
{
    m_client = client;
    m_savedState = -1;
    m_battleWindow = kNoWindow;
    m_aimMode = false;
    m_cameraLocked = false;
    m_hoveredShip = kNoId;
    m_mapPoints.clear();
    m_area = Area{};
    m_selectedRow = kNoRow;
    m_row = TransferRow{};
    m_amount = 0;
    m_steps = 0;
    m_direction = 0;
    m_goods.clear();
    m_playerGoods->clear();
    m_otherGoods->clear();
    releaseShips();
}

// Drops the references to battle ships held in the camera memory, the broadside sectors and the
// current ship. Any new member that holds a ship belongs here too, since connect and both ways out
// of a battle rely on it.
void UiProxySeaBattle::releaseShips()
{
    m_cameraMemory.clear();
    m_sectors = {};
    m_currentShip.reset();
}

// --- what the proxy reaches ---

Observation* UiProxySeaBattle::observation() const
{
    StateMgr* states = m_client != nullptr ? m_client->getStateMgr() : nullptr;
    return states != nullptr ? &states->observation() : nullptr;
}

Database::Trader* UiProxySeaBattle::player() const
{
    const Observation* seen = observation();
    return seen != nullptr ? seen->localPlayer() : nullptr;
}

Database::SeaBattle* UiProxySeaBattle::battle() const
{
    const Observation* seen = observation();
    return seen != nullptr ? seen->seaBattle() : nullptr;
}

std::uint8_t UiProxySeaBattle::localSlot() const
{
    const Observation* seen = observation();
    return seen != nullptr ? seen->localPlayerSlot() : Observation::kNoPlayerSlot;
}

// Accepts null and gives kNoId for it, so callers can pass a selection that may be empty. A record
// the translation does not know also ends as kNoId.
std::int32_t UiProxySeaBattle::networkId(const Database::Data* record) const
{
    Shared::Translation* translation = m_client != nullptr ? m_client->getTranslation() : nullptr;
    if (record == nullptr || translation == nullptr) {
        return kNoId;
    }
    const std::uint32_t id = translation->idOf(*record);
    return id != 0 ? static_cast<std::int32_t>(id) : kNoId;
}

// Searches the observed battle's ships in order, comparing network ids. kNoId is refused up front
// because a ship without a network id yields that same value and would otherwise match a request
// for no ship.
Database::SeaBattleShip* UiProxySeaBattle::findShip(std::int32_t shipId) const
{
    const Database::SeaBattle* fight = battle();
    if (fight == nullptr || shipId == kNoId) {
        return nullptr;
    }
    for (const auto& ship : fight->ships()) {
        if (ship && networkId(ship.get()) == shipId) {
            return ship.get();
        }
    }
    return nullptr;
}

// Null while another kind of view is current, so camera orders given outside the battle view are
// dropped and do not move that view's camera.
View* UiProxySeaBattle::battleView() const
{
    ViewMgr* views = m_client != nullptr ? m_client->getViewMgr() : nullptr;
    return views != nullptr && views->currentKind() == ViewMgr::kSeaBattle ? views->currentView() : nullptr;
}

void UiProxySeaBattle::sendBattleState(std::int32_t state, bool flag) const
{
    SendActionQueue* queue = m_client != nullptr ? m_client->getSendQueue() : nullptr;
    Database::SeaBattle* fight = battle();
    if (queue != nullptr && fight != nullptr) {
        queue->push(new ActionSeaBattleState(fight, state, flag));
    }
}

void UiProxySeaBattle::setDialogPause(bool pause) const
{
    if (UiProxySet* proxies = m_client != nullptr ? m_client->getUiProxies() : nullptr) {
        proxies->game().setDialogPause(pause);
    }
}

void UiProxySeaBattle::openDialog(std::int32_t kind) const
{
    if (UiProxySet* proxies = m_client != nullptr ? m_client->getUiProxies() : nullptr) {
        proxies->building().openDialog(proxies->dialogList(), kind);
    }
}

void UiProxySeaBattle::signal(std::uint32_t id, std::int32_t a, std::int32_t b, std::int32_t c) const
{
    if (GuiSignalDispatcher* signals = m_client != nullptr ? m_client->getGuiSignals() : nullptr) {
        signals->send(static_cast<GuiSignalId>(id), a, b, c);
    }
}

// --- the battle's course ---

void UiProxySeaBattle::startBattle(Database::SeaBattle* fight)
{
    Observation* seen = observation();
    Database::Trader* owner = player();
    if (seen == nullptr || owner == nullptr || fight == nullptr) {
        return;
    }
    // The battle has to be observed before a dialog opens: the dialogs' answers find it through
    // battle(), which reads the observation.
    seen->observeSeaBattle(fight);
    const bool owns = std::any_of(fight->ships().begin(), fight->ships().end(),
                                  [&](const auto& ship) { return ship && fightsFor(*ship, owner); });
    m_cameraMemory.clear();
    m_aimMode = false;
    m_selectedRow = kNoRow;
    const Database::Convoy* attacker = fight->firstParty();
    // The player did not attack. With at least one ship that can fight he gets the defence dialog;
    // with none, only the escape dialog.
    if (attacker == nullptr || attacker->owner() != owner) {
        openWindow(owns ? kDefendWindow : kEscapeWindow);
        return;
    }
    const Database::Convoy* defender = fight->secondParty();
    // An attacker normally gets the attack dialog, but one who meets a raider convoy in a blockade
    // or port-exit battle is shown the defence dialog. This test comes before the check for
    // fighting ships, so that dialog opens even if he has none.
    const bool raidedPort = fight->kind() == Database::SeaBattle::kKindBlockade ||
                            fight->kind() == Database::SeaBattle::kKindPortExit;
    if (defender != nullptr && defender->state() == kRaiderConvoy && raidedPort) {
        openWindow(kDefendWindow);
    } else if (owns) {
        openWindow(kAttackWindow);
    } else {
        // This is a building dialog and not one of the battle windows, so m_battleWindow stays at
        // kNoWindow and closeWindow will not close it.
        openDialog(kAttackImpossibleDialog);
    }
}

void UiProxySeaBattle::onBattleState()
{
    Observation* seen = observation();
    Database::Trader* owner = player();
    Database::SeaBattle* fight = battle();
    StateMgr* states = m_client != nullptr ? m_client->getStateMgr() : nullptr;
    if (seen == nullptr || owner == nullptr || fight == nullptr || states == nullptr) {
        return;
    }
    switch (fight->outcome()) {
    case kEscaped:
        closeWindow();
        if (UiProxySet* proxies = m_client->getUiProxies()) {
            proxies->messages().playSignal(kEscapeMessage, 0, 0, 0, {});
        }
        // A successful escape is answered at once with the request to end the battle, which also
        // lifts the dialog pause.
        sendGiveUp();
        break;
    case kEscapeFailed:
        closeWindow();
        if (UiProxySet* proxies = m_client->getUiProxies()) {
            proxies->messages().playSignal(kEscapeFailedMessage, 0, 0, 0, {});
        }
        // After a failed escape the player gets no second choice: the battle is requested as an
        // automatic one.
        sendEscapeFailed();
        break;
    case kFoughtByHand: {
        closeWindow();
        updateArea();
        // Read before the sea-battle state is requested, so that it names the state to go back to.
        // leaveBattle and leaveBattleView request it later.
        m_savedState = static_cast<std::int32_t>(states->currentState());
        // Counts down over the player's fighting ships only. With slot 1 and ships A (flag up), B
        // (flag down) and C (flag up), A lowers n to 0, B is skipped and C is selected.
        std::uint32_t n = seen->localPlayerSlot();
        states->requestState(StateMgr::kSeaBattle);
        // The player's index picks which of his fighting ships he commands.
        for (const auto& ship : fight->ships()) {
            if (!ship || !fightsFor(*ship, owner)) {
                continue;
            }
            // Fallback for a player whose index is beyond the number of his fighting ships: if no
            // current ship is held yet, the first one becomes it. In that case the loop ends
            // without selectBattleShip being called.
            if (!m_currentShip) {
                m_currentShip = ship;
            }
            if (n == 0) {
                states->selectBattleShip(ship.get());
                m_currentShip = ship;
                break;
            }
            --n;
        }
        break;
    }
    case kAutomatic: {
        closeWindow();
        m_savedState = static_cast<std::int32_t>(states->currentState());
        const Database::Convoy* selected = seen->convoy();
        // A convoy that is now fighting must not stay selected on the map, so it is dropped from
        // the observation and the GUI is told of the empty selection. Other selected convoys are
        // left alone.
        if (selected != nullptr && (selected == fight->firstParty() || selected == fight->secondParty())) {
            seen->observeConvoy(nullptr);
            signal(static_cast<std::uint32_t>(GuiSignalId::Selection), 0, -1, 0);
        }
        break;
    }
    case kEndedWithResult:
    case kEndedOtherwise: openWindow(kResultWindow); break;
    default: break;
    }
}

// Works once per battle: it clears the observed battle, so a second call stops at the guard. The
// window and the ship references go first, and the state saved by onBattleState is requested last
// and then forgotten, so it cannot be requested again.
void UiProxySeaBattle::leaveBattle()
{
    StateMgr* states = m_client != nullptr ? m_client->getStateMgr() : nullptr;
    if (states == nullptr || player() == nullptr || battle() == nullptr) {
        return;
    }
    closeWindow();
    releaseShips();
    states->observation().observeSeaBattle(nullptr);
    states->selectBattleShip(nullptr);
    if (m_savedState != -1) {
        states->requestState(static_cast<std::uint32_t>(m_savedState));
        m_savedState = -1;
    }
}

// Differs from leaveBattle in two ways: a player in slot 0 is turned away, and no window is
// closed. m_battleWindow keeps its value, so a later closeWindow can still close that window.
void UiProxySeaBattle::leaveBattleView()
{
    StateMgr* states = m_client != nullptr ? m_client->getStateMgr() : nullptr;
    if (states == nullptr || player() == nullptr || battle() == nullptr || localSlot() == 0) {
        return;
    }
    releaseShips();
    states->observation().observeSeaBattle(nullptr);
    states->selectBattleShip(nullptr);
    if (m_savedState != -1) {
        states->requestState(static_cast<std::uint32_t>(m_savedState));
        m_savedState = -1;
    }
}

// At most one battle window is tracked, so the previous one is closed first. The new number is
// stored even if the state manager refuses to open it, which means battleWindow() tells what was
// asked for and not what is on the screen.
void UiProxySeaBattle::openWindow(std::uint32_t window)
{
    closeWindow();
    m_battleWindow = window;
    StateMgr* states = m_client != nullptr ? m_client->getStateMgr() : nullptr;
    if (states != nullptr && states->canOpenWindow(window, true)) {
        states->pushWindowRequest(window, true);
    }
}

void UiProxySeaBattle::closeWindow()
{
    StateMgr* states = m_client != nullptr ? m_client->getStateMgr() : nullptr;
    // kNoWindow is 68 and kLastWindow 67, so this range test also covers "no window open" and
    // makes a repeated call harmless.
    if (states != nullptr && m_battleWindow <= kLastWindow) {
        states->pushWindowRequest(m_battleWindow, false);
    }
    m_battleWindow = kNoWindow;
}

// --- the battle dialogs ---

void UiProxySeaBattle::sendState() { sendBattleState(kRequestEscape, false); }

// The pause is set before the request goes out and is not lifted here; among the methods below,
// sendGiveUp and sendAbort are the ones that lift it.
void UiProxySeaBattle::sendManual()
{
    setDialogPause(true);
    sendBattleState(kRequestManual, false);
}

void UiProxySeaBattle::sendAutomatic() { sendBattleState(kRequestAutomatic, false); }

// Sends the same request as sendAutomatic; the separate name only tells the two occasions apart.
void UiProxySeaBattle::sendEscapeFailed() { sendBattleState(kRequestAutomatic, false); }

// The one battle-state request that carries a true flag. The pause is lifted even when no battle
// or queue is there to take the request.
void UiProxySeaBattle::sendGiveUp()
{
    sendBattleState(kRequestEnd, true);
    setDialogPause(false);
}

void UiProxySeaBattle::askAbort()
{
    openDialog(kAbortDialog);
    setDialogPause(true);
}

// Second half of askAbort, which set the pause. The pause must therefore be lifted for a refusal
// too, or the game would stay paused after the player answers no.
void UiProxySeaBattle::sendAbort(bool confirmed)
{
    SendActionQueue* queue = m_client != nullptr ? m_client->getSendQueue() : nullptr;
    Database::SeaBattle* fight = battle();
    if (confirmed && queue != nullptr && fight != nullptr) {
        queue->push(new ActionSeaBattleAbort(fight));
    }
    setDialogPause(false);
}

void UiProxySeaBattle::showHelp()
{
    setDialogPause(true);
    openDialog(kHelpDialog);
}

// --- the HUD's orders ---

void UiProxySeaBattle::sendSails(std::int32_t shipId)
{
    SendActionQueue* queue = m_client != nullptr ? m_client->getSendQueue() : nullptr;
    if (Database::SeaBattleShip* ship = findShip(shipId); ship != nullptr && queue != nullptr) {
        queue->push(new ActionSeaBattleShipSails(ship, true));
    }
}

void UiProxySeaBattle::sendSailsDown(std::int32_t shipId)
{
    SendActionQueue* queue = m_client != nullptr ? m_client->getSendQueue() : nullptr;
    if (Database::SeaBattleShip* ship = findShip(shipId); ship != nullptr && queue != nullptr) {
        queue->push(new ActionSeaBattleShipSails(ship, false));
    }
}

// The observation needs no null check of its own: a non-null owner was read through it. A target
// whose ship belongs to no convoy is ignored. Of the player's own ships only the selected one is
// refused as its own target; his other ships are accepted.
void UiProxySeaBattle::targetShip(Database::SeaBattleShip* target)
{
    const Observation* seen = observation();
    Database::Trader* owner = player();
    SendActionQueue* queue = m_client != nullptr ? m_client->getSendQueue() : nullptr;
    const Database::Ship* ship = target != nullptr ? target->ship() : nullptr;
    const Database::Convoy* convoy = ship != nullptr ? ship->convoy() : nullptr;
    if (owner == nullptr || battle() == nullptr || queue == nullptr || convoy == nullptr) {
        return;
    }
    // An order needs the ship that takes it: none is given without a selected ship.
    Database::SeaBattleShip* selected = seen->seaBattleShip();
    if (selected == nullptr || (convoy->owner() == owner && selected == target)) {
        return;
    }
    queue->push(new ActionSeaBattleShipTarget(selected, target));
}

void UiProxySeaBattle::moveShipTo(const Database::Vector4& position)
{
    const Observation* seen = observation();
    SendActionQueue* queue = m_client != nullptr ? m_client->getSendQueue() : nullptr;
    Database::SeaBattleShip* selected = seen != nullptr ? seen->seaBattleShip() : nullptr;
    if (selected != nullptr && queue != nullptr) {
        queue->push(new ActionSeaBattleShipTarget(position, selected));
    }
}

// The action is built from the game rules, so nothing is fired while the simulation has none. The
// slot goes along to tell which player gave the order.
void UiProxySeaBattle::fireBroadside()
{
    const Observation* seen = observation();
    SendActionQueue* queue = m_client != nullptr ? m_client->getSendQueue() : nullptr;
    const Simulation* simulation = m_client != nullptr ? m_client->getSimulation() : nullptr;
    const Shared::DataMgr* rules = simulation != nullptr ? simulation->rules() : nullptr;
    Database::SeaBattleShip* selected = seen != nullptr ? seen->seaBattleShip() : nullptr;
    if (selected != nullptr && queue != nullptr && rules != nullptr) {
        queue->push(new ActionSeaBattleShipFire(*rules, selected, seen->localPlayerSlot()));
    }
}

// The camera and m_currentShip change at once, but the observed selection does not: it waits for
// onShipSelected. Until then selectedShipId can still name the previous ship, and orders such as
// moveShipTo still go to that one.
void UiProxySeaBattle::selectShip(std::int32_t shipId)
{
    Database::Trader* owner = player();
    Database::SeaBattleShip* ship = findShip(shipId);
    if (ship == nullptr || !ownedBy(ship->ship(), owner)) {
        return;
    }
    if (View* view = battleView()) {
        view->focusCamera(renderPoint(ship->pose().position));
    }
    m_currentShip = ship;
    // m_client is used unchecked because findShip can return a ship only when there is a client.
    if (SendActionQueue* queue = m_client->getSendQueue()) {
        queue->push(new ActionSeaBattleShipSelection(owner, ship, localSlot()));
    }
}

void UiProxySeaBattle::onShipSelected(Database::SeaBattleShip* ship)
{
    StateMgr* states = m_client != nullptr ? m_client->getStateMgr() : nullptr;
    if (states == nullptr || ship == nullptr || !ownedBy(ship->ship(), player())) {
        return;
    }
    states->selectBattleShip(ship);
    View* view = battleView();
    // While aiming, the camera keeps following, so it is moved over to the new ship, which also
    // becomes the current one. Otherwise the camera is only centred once on the ship's position.
    if (m_aimMode) {
        if (view != nullptr) {
            view->followRecord(ship);
        }
        m_currentShip = ship;
    } else if (view != nullptr) {
        view->focusCamera(renderPoint(ship->pose().position));
    }
}

// Following starts only on the change from off to on, so repeating the call does not restart it.
// Switching off releases the camera every time, even if aiming was already off.
void UiProxySeaBattle::setAimMode(bool on)
{
    View* view = battleView();
    if (on && !m_aimMode && view != nullptr) {
        view->followRecord(m_currentShip.get());
    } else if (!on && view != nullptr) {
        view->followRecord(nullptr);
    }
    m_aimMode = on;
}

void UiProxySeaBattle::setCameraLock(bool locked)
{
    m_cameraLocked = locked;
    if (View* view = battleView()) {
        view->followRecord(locked ? m_currentShip.get() : nullptr);
    }
}

void UiProxySeaBattle::setAmmo(std::int32_t shipId, std::uint8_t ammunition)
{
    SendActionQueue* queue = m_client != nullptr ? m_client->getSendQueue() : nullptr;
    if (Database::SeaBattleShip* ship = findShip(shipId); ship != nullptr && queue != nullptr) {
        queue->push(new ActionSeaBattleShipAmmo(ship, ammunition, localSlot()));
    }
}

// The leader sent along depends on the tactic: the ship itself for 1, the selected ship for 2 and
// 3, and none for other values. A ship cannot follow itself, so with 2 or 3 the leader is null if
// the ship given is the selected one.
void UiProxySeaBattle::setTactic(std::int32_t shipId, std::int32_t tactic)
{
    SendActionQueue* queue = m_client != nullptr ? m_client->getSendQueue() : nullptr;
    Database::SeaBattleShip* ship = findShip(shipId);
    if (ship == nullptr || queue == nullptr) {
        return;
    }
    // Tactic 1 keeps the ship on its own; 2 and 3 follow the selected ship.
    Database::SeaBattleShip* leader = nullptr;
    if (tactic == 1) {
        leader = ship;
    } else if (tactic == 2 || tactic == 3) {
        Database::SeaBattleShip* selected = observation()->seaBattleShip();
        leader = selected != ship ? selected : nullptr;
    }
    queue->push(new ActionSeaBattleShipTactic(ship, leader, tactic, localSlot()));
}

// Signals only a change, so it can be called repeatedly with the same ship. The signal carries the
// old id and the new one, which is why m_hoveredShip is overwritten after it is sent. Null reports
// that no ship is hovered.
void UiProxySeaBattle::hoverShip(Database::SeaBattleShip* ship)
{
    const std::int32_t id = ship != nullptr ? networkId(ship) : kNoId;
    if (id == m_hoveredShip) {
        return;
    }
    signal(static_cast<std::uint32_t>(GuiSignalId::BattleShipHovered), m_hoveredShip, id, 0);
    m_hoveredShip = id;
}

// --- what the HUD reads ---

std::vector<std::int32_t> UiProxySeaBattle::battleShipIds() const
{
    std::vector<std::int32_t> ids;
    if (const Database::SeaBattle* fight = battle()) {
        for (const auto& ship : fight->ships()) {
            if (ship) {
                ids.push_back(networkId(ship.get()));
            }
        }
    }
    return ids;
}

std::int32_t UiProxySeaBattle::selectedShipId() const
{
    const Observation* seen = observation();
    return seen != nullptr ? networkId(seen->seaBattleShip()) : kNoId;
}

bool UiProxySeaBattle::isShipSunk(std::int32_t shipId) const
{
    const Database::SeaBattleShip* ship = findShip(shipId);
    return ship != nullptr && ship->state() == Database::SeaBattleShip::kStateSinking;
}

float UiProxySeaBattle::shipReload(std::int32_t shipId, std::uint32_t side) const
{
    const Database::SeaBattleShip* ship = findShip(shipId);
    // The side is checked before it is used as an index; an unknown ship or side reads as 0.
    return ship != nullptr && side < Database::ShipGuns::kSides ? ship->guns().sideReload[side] : 0.0f;
}

// The panel is reset first, so a false return leaves the defaults and never figures of the ship
// shown before.
bool UiProxySeaBattle::shipPanel(std::int32_t shipId, UiSeaBattleShipPanel& panel) const
{
    panel = UiSeaBattleShipPanel{};
    const Database::Trader* owner = player();
    const Database::SeaBattleShip* battleShip = findShip(shipId);
    const Database::Ship* ship = battleShip != nullptr ? battleShip->ship() : nullptr;
    if (owner == nullptr || ship == nullptr) {
        return false;
    }
    panel.id = shipId;
    panel.own = ship->owner() == owner ? 1 : 0;
    panel.sunk = battleShip->state() == Database::SeaBattleShip::kStateSinking ? 1 : 0;
    panel.ammunition = battleShip->guns().ammunition;
    panel.shipType = ship->type();
    panel.upgradeLevel = ship->byteT();
    // The sail level counts quarters: level 3 gives 0.75.
    panel.sails = static_cast<float>(battleShip->sailLevel()) * 0.25f;
    panel.cannons = ship->cannonCount();
    panel.crew = wholeUnits(ship->valueR());
    // A ship with any hit points left shows at least 0.01. With a unit of 1000, 1 of 400000 rounds
    // up to 1 of 400, or 0.0025, and is raised to 0.01. Without hit points the ratio keeps its
    // default of 0, so the two cases stay distinct.
    if (ship->hitPoints() != 0) {
        panel.hullRatio =
            std::clamp(ratio(wholeUnits(ship->hitPoints()), wholeUnits(ship->maximumHitPoints())), 0.01f, 1.0f);
    }
    panel.sailRatio = ratio(battleShip->typeFigure(), battleShip->typeFigureMax());
    // The crew has already been turned into whole sailors here, so valueS is used as it is,
    // without wholeUnits.
    panel.crewRatio = ratio(panel.crew, ship->valueS());
    // Speeds per battle step: per second over the step's length, in the sea map's shown units.
    const Simulation* simulation = m_client->getSimulation();
    const Shared::DataMgr* rules = simulation != nullptr ? simulation->rules() : nullptr;
    // With a factor of 2, a step of 0.5 and a value of 3 this gives 2 * 3 / 0.5 + 0.0001 =
    // 12.0001. Missing rules or a step length of zero skip the division and leave just the 0.0001.
    const auto knots = [rules](float value) {
        const float divisor = rules != nullptr ? rules->seaBattle.stepSeconds : 0.0f;
        const float factor = rules != nullptr ? rules->seaMapMovement.guiSpeedFactor : 0.0f;
        return (divisor > 0.0f ? factor * value / divisor : 0.0f) + 0.0001f;
    };
    panel.speed = knots(battleShip->currentSpeed());
    panel.topSpeed = knots(battleShip->downwindSpeed());
    panel.tactic = static_cast<std::int32_t>(battleShip->tactic());
    panel.hovered = shipId == m_hoveredShip ? 1 : 0;
    return true;
}

// Starts from kind 3, which also stands for a convoy without an owner. A town trader's raider
// convoy keeps it, so it is not shown as belonging to its town. Pirates are tested as a range of
// owner kinds, hence in the default branch.
void UiProxySeaBattle::sideKind(const Database::Convoy* convoy, std::int32_t& kind, std::uint8_t& kindByte)
{
    const Database::Trader* owner = convoy != nullptr ? convoy->owner() : nullptr;
    kind = 3;
    kindByte = 0;
    if (owner == nullptr) {
        return;
    }
    switch (owner->kind) {
    case Database::Trader::kTownTrader:
        if (convoy->state() != kRaiderConvoy) {
            kind = 0;
            kindByte = owner->homeTown ? owner->homeTown->index : 0;
        }
        break;
    case Database::Trader::kComputerMerchant:
    case Database::Trader::kHumanPlayer:
        kind = 1;
        kindByte = owner->playerData ? owner->playerData->byteB() : 0;
        break;
    default:
        if (owner->kind >= Database::Trader::kFirstPirateKind && owner->kind <= Database::Trader::kLastPirateKind) {
            kind = 2;
        }
        break;
    }
}

// Only ships with their flag up add cannons and crew; the others are just counted. Crew is rounded
// up per ship before it is added: with a unit of 1000, two ships of 1500 give 2 + 2 = 4 and not 3.
// A null convoy is allowed and ends with the invalid-name text and kind 3.
void UiProxySeaBattle::fillSide(const Database::Convoy* convoy, UiSeaBattleSide& side) const
{
    side = UiSeaBattleSide{};
    if (convoy != nullptr) {
        convoyDisplayName(m_client, *convoy, side.name);
        for (const auto& ship : convoy->ships()) {
            if (!ship) {
                continue;
            }
            if (ship->flag()) {
                ++side.aliveShips;
                side.cannons += ship->cannonCount();
                side.crew += wholeUnits(ship->valueR());
            } else {
                ++side.otherShips;
            }
        }
    }
    if (side.name.isEmpty()) {
        side.name = Core::fromTextId("ID_INVALID");
    }
    sideKind(convoy, side.kind, side.kindByte);
}

// Returns true only if the player is the first party and his convoy is a guard convoy. If he is
// not the first party, the second is taken as his side without comparing its owner. Without a
// player or a battle both sides are still filled with placeholders.
bool UiProxySeaBattle::fillBattleSides(UiSeaBattleSide& playerSide, UiSeaBattleSide& otherSide) const
{
    const Database::Trader* owner = player();
    const Database::SeaBattle* fight = battle();
    if (owner == nullptr || fight == nullptr) {
        fillSide(nullptr, playerSide);
        fillSide(nullptr, otherSide);
        return false;
    }
    const Database::Convoy* first = fight->firstParty();
    const Database::Convoy* second = fight->secondParty();
    if (first != nullptr && first->owner() == owner) {
        fillSide(first, playerSide);
        fillSide(second, otherSide);
        return first->state() == kGuardConvoy;
    }
    fillSide(second, playerSide);
    fillSide(first, otherSide);
    return false;
}

// --- the minimap ---

void UiProxySeaBattle::updateArea()
{
    m_mapPoints.clear();
    m_area = Area{};
    const Database::SeaBattle* fight = battle();
    if (fight == nullptr) {
        return;
    }
    // The limits start inverted, so the first sailing ship sets all four. The ground plane is x
    // and z; z goes into the Y limits.
    float minX = std::numeric_limits<float>::max();
    float minY = std::numeric_limits<float>::max();
    float maxX = std::numeric_limits<float>::lowest();
    float maxY = std::numeric_limits<float>::lowest();
    bool sailing = false;
    for (const auto& ship : fight->ships()) {
        if (!ship || ship->state() != Database::SeaBattleShip::kStateSailing) {
            continue;
        }
        const Database::Vector4& at = ship->pose().position;
        minX = std::min(minX, at.x);
        maxX = std::max(maxX, at.x);
        minY = std::min(minY, at.z);
        maxY = std::max(maxY, at.z);
        sailing = true;
    }
    if (!sailing) {
        return; // nothing to frame: the area stays the empty battle's
    }
    // The frame is widened around its centre, never cut. Ships spanning 200 by 100 are first
    // widened to 500; the aspect then asks for a height of about 374, so each Y limit moves out by
    // 137. If the ships' height span is the larger one, the width grows to match it instead.
    float width = maxX - minX;
    if (width < kMinAreaWidth) {
        const float grow = (kMinAreaWidth - width) / 2.0f;
        minX -= grow;
        maxX += grow;
        width = kMinAreaWidth;
    }
    const float height = width / kAreaAspect;
    const float span = maxY - minY;
    if (height > span) {
        const float grow = (height - span) / 2.0f;
        minY -= grow;
        maxY += grow;
    } else {
        const float grow = (span * kAreaAspect - width) / 2.0f;
        minX -= grow;
        maxX += grow;
    }
    // A quarter of the size is added on every side, making the frame one and a half times as large
    // with the same aspect: a width of 500 becomes 750.
    const float marginX = (maxX - minX) / 4.0f;
    const float marginY = (maxY - minY) / 4.0f;
    m_area = {minX - marginX, minY - marginY, maxX + marginX, maxY + marginY};
    // A second pass is needed because worldToMap reads m_area, which is final only now. The map's
    // vertical coordinate comes back in z.
    for (const auto& ship : fight->ships()) {
        if (!ship || ship->state() != Database::SeaBattleShip::kStateSailing) {
            continue;
        }
        const Render::Vector4 map = worldToMap(renderPoint(ship->pose().position));
        m_mapPoints.push_back({networkId(ship.get()), map.x, map.z});
    }
}

Render::Vector4 UiProxySeaBattle::worldToMap(const Render::Vector4& world) const
{
    // The vertical axis is flipped, so the greatest z lies at the top, at 0. In the default area
    // of -100 to 100, x = 50 and z = 50 give 0.75 and 0.25. Points outside the area fall outside
    // 0..1. The divisors are not zero, since updateArea leaves either the default area or one at
    // least 500 wide before margins.
    return {(world.x - m_area.minX) / (m_area.maxX - m_area.minX), 0.0f,
            1.0f - (world.z - m_area.minY) / (m_area.maxY - m_area.minY), 0.0f};
}

void UiProxySeaBattle::mapToWorld(float u, float v)
{
    u = std::clamp(u, 0.0f, 1.0f);
    v = std::clamp(v, 0.0f, 1.0f);
    if (View* view = battleView()) {
        view->focusCamera({m_area.minX + u * (m_area.maxX - m_area.minX), 0.0f,
                           m_area.minY + (1.0f - v) * (m_area.maxY - m_area.minY), 0.0f});
    }
}

// Overwrites the ship's entry if it has one, so the list holds one per ship. Entries keep their
// ships referenced until startBattle or releaseShips clears the list.
void UiProxySeaBattle::rememberCamera(Database::SeaBattleShip* ship, const Render::Vector4& point,
                                      float headingDegrees)
{
    for (CameraEntry& entry : m_cameraMemory) {
        if (entry.ship.get() == ship) {
            entry.point = point;
            entry.headingDegrees = headingDegrees;
            return;
        }
    }
    m_cameraMemory.push_back({Core::RefPtr<Database::SeaBattleShip>(ship), point, headingDegrees});
}

// Returns a copy, which stays valid when the list grows or is cleared. The null ship in the
// fallback tells a missing entry from one that really holds zeros.
UiProxySeaBattle::CameraEntry UiProxySeaBattle::recallCamera(std::int32_t shipId) const
{
    for (const CameraEntry& entry : m_cameraMemory) {
        if (entry.ship && networkId(entry.ship.get()) == shipId) {
            return entry;
        }
    }
    return CameraEntry{nullptr, {0.0f, 0.0f, 0.0f, 0.0f}, 0.0f};
}

// Computed anew on each call from the selected ship. Without a selection or rules the sectors are
// emptied, so targets of an earlier selection are neither shown nor kept referenced.
void UiProxySeaBattle::updateSectors()
{
    const Observation* seen = observation();
    const Simulation* simulation = m_client != nullptr ? m_client->getSimulation() : nullptr;
    const Shared::DataMgr* rules = simulation != nullptr ? simulation->rules() : nullptr;
    Database::SeaBattleShip* selected = seen != nullptr ? seen->seaBattleShip() : nullptr;
    if (selected == nullptr || rules == nullptr) {
        m_sectors = {};
        return;
    }
    const Shared::SectorTargets targets = Shared::seaBattleShipSectors(*rules, *selected);
    m_sectors = {Core::RefPtr<Database::SeaBattleShip>(targets.side0),
                 Core::RefPtr<Database::SeaBattleShip>(targets.side1)};
}

} // namespace Client
