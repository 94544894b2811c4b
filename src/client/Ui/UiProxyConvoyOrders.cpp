// The convoy proxy's orders for the selected convoy and its ship organisation window.
#include "client/Action/Send/ActionConvoy.h"
#include "client/Action/Send/ActionShip.h"
#include "client/Action/Send/SendActionQueue.h"
#include "client/ClientData.h"
#include "client/Simulation/Simulation.h"
#include "client/Sound/Sound.h"
#include "client/State/StateMgr.h"
#include "client/Ui/Observation.h"
#include "client/Ui/UiProxyConvoy.h"
#include "client/Ui/UiProxySet.h"
#include "database/SeaMap/Flotsam.h"
#include "database/SeaMap/HideoutData.h"
#include "database/Trade/GoodsContainer.h"
#include "database/Traders/PlayerData.h"
#include "database/Traders/Trader.h"
#include "database/World/World.h"
#include "shared/DbAccess/ShipCosts.h"
#include "shared/Map/NavMap.h"

namespace Client {

namespace {

// Turns the player's choices for the selected convoy into server requests, and runs the window
// that moves ships, sailors and captains between convoys or between a convoy and the harbour. An
// order method first finds its records, then tests the convoy, and ends in a refusal message, a
// question to the player or an action pushed on the send queue. A question leaves its target in
// m_pendingTarget, m_targetX and m_targetY, and sendToPendingTarget later picks it up. The window
// works by m_organiseMode: openOrganize sets it, the row, header and transfer methods read it, and
// closeOrganize resets it. Records are only read here, so a queued request changes nothing by
// itself.
constexpr const char* kNegativeSound = "vl/gui/signal/negative";

// Puts a sea map cell into one word, x in the low 16 bits and y in the high 16. For example x 5, y
// 2 gives 2 * 65536 + 5 = 131077. Both arguments are widened before the shift so that no bits of y
// are lost.
std::uint32_t packed(std::uint16_t x, std::uint16_t y) { return static_cast<std::uint32_t>(x) | (static_cast<std::uint32_t>(y) << 16); }

// The town the convoy lies in, or null at sea and at a place that is not a town. Callers use the
// null as their test for "not in a town".
Database::Town* townWhere(const Database::Convoy& convoy)
{
    return convoy.location() != nullptr && convoy.location()->isTown() ? convoy.getTown() : nullptr;
}

// Only a convoy that lies somewhere and has a mode below kStateBusy can be overloaded. The
// comparison is strict: a total of 100 in a capacity of 100 may still leave, 101 may not.
bool isOverloaded(const Database::Convoy& convoy)
{
    const Database::GoodsContainer* cargo = convoy.cargo();
    return convoy.location() != nullptr && cargo != nullptr && convoy.mode() < UiProxyConvoy::kStateBusy &&
           cargo->total() > cargo->capacity();
}

// Compares by identity, so the blockade must be held by this very convoy and not just by one of
// the same owner. A null location or one without a data part gives false, which lets callers pass
// convoy.location() unchecked.
bool blockades(const Database::Convoy& convoy, const Database::Hideout* location)
{
    return location != nullptr && location->dataPart && location->dataPart->blockade.get() == &convoy;
}

// The ships the convoy holds.
std::uint32_t shipCount(const Database::Convoy& convoy)
{
    // Entries of the ship container can be empty, so its size would count too many; only filled
    // entries add to the result.
    std::uint32_t count = 0;
    for (const auto& ship : convoy.ships()) {
        count += ship ? 1 : 0;
    }
    return count;
}

// Gives the ship only when the convoy holds exactly one; with none, two or more the result is
// null. answerConvoyDisband relies on this to send nothing when the convoy is no longer down to
// its last ship.
Database::Ship* onlyShip(const Database::Convoy& convoy)
{
    if (shipCount(convoy) != 1) {
        return nullptr;
    }
    for (const auto& ship : convoy.ships()) {
        if (ship) {
            return ship.get();
        }
    }
    return nullptr;
}

// The sailors of a convoy in whole sailors.
std::uint32_t sailorsOf(const Database::Convoy& convoy) { return Shared::DbAccess::convoyGunsAndCrew(convoy).crew; }
std::uint32_t crewCapacityOf(const Database::Convoy& convoy)
{
    return Shared::DbAccess::convoyGunsAndCrew(convoy).maximumCrew;
}

} // namespace

// Without a client or its proxies the message is dropped silently, so the order methods can report
// a refusal without checking for them first.
void UiProxyConvoy::userMessage(std::uint32_t kind, std::uint32_t value) const
{
    if (UiProxySet* proxies = m_client != nullptr ? m_client->getUiProxies() : nullptr) {
        proxies->messages().playSignal(kind, value, 0, 0, u"");
    }
}

void UiProxyConvoy::openDialog(std::int32_t kind)
{
    if (UiProxySet* proxies = m_client != nullptr ? m_client->getUiProxies() : nullptr) {
        proxies->building().openDialog(proxies->dialogList(), kind);
    }
}

// Stores target and cell together. For kPositionTarget and kPlaceTarget the cell is the only trace
// of where the convoy should go, so it must be written with the kind.
void UiProxyConvoy::setPending(std::int32_t target, std::uint16_t x, std::uint16_t y)
{
    m_pendingTarget = target;
    m_targetX = x;
    m_targetY = y;
}

// A convoy that cannot leave: message 35 with 0 when overloaded, else with its town's index
// when the town's harbour is frozen; a position order says message 17 for the overload.
bool UiProxyConvoy::stuckMessage(const Database::Convoy& convoy, bool positionOrder) const
{
    // The overload is tested first, so an overloaded convoy in a frozen harbour reports just the
    // overload. A true result means that the player has already been told and the caller must drop
    // the order.
    if (isOverloaded(convoy)) {
        userMessage(positionOrder ? kMessageOverloaded : kMessageStuck, 0);
        return true;
    }
    // Only a convoy in a town can be frozen in. The marker is a bit set read at the town's index,
    // so the frozen bit is masked out: a marker of 0xC has 0x8 set and counts as frozen, 0x4 does
    // not.
    const Database::Town* town = townWhere(convoy);
    const Database::World* here = town != nullptr ? town->getWorld() : nullptr;
    if (here != nullptr && (here->markerIndex().marker(town->index) & kMarkerFrozen) != 0) {
        userMessage(kMessageStuck, town->index);
        return true;
    }
    return false;
}

// True when leaving would give up a hold on the town, either as its defence convoy or as the
// convoy that blockades it. The order methods then ask the player before they send anything, and
// canOrganize refuses the convoy.
bool UiProxyConvoy::holdsItsTown(const Database::Convoy& convoy) const
{
    const Database::Town* town = townWhere(convoy);
    return town != nullptr && (town->defenceConvoy.get() == &convoy || blockades(convoy, town));
}

void UiProxyConvoy::sendTo(Database::Convoy& convoy, Database::Hideout* target)
{
    if (SendActionQueue* queue = sendQueue()) {
        queue->push(new ActionPlayerSendConvoy(&convoy, target));
    }
}

// The tests run from hard refusals to questions: no harbour at the target, a convoy that is stuck,
// then the cases that need the player's consent. Only a convoy that passes all of them is sent at
// once.
void UiProxyConvoy::sendConvoyToTown(std::int32_t townIndex)
{
    UiProxySet* proxies = m_client != nullptr ? m_client->getUiProxies() : nullptr;
    Database::Convoy* convoy = selectedOwnConvoy();
    Database::Town* town = proxies != nullptr ? proxies->townList().town(townIndex) : nullptr;
    if (convoy == nullptr || town == nullptr) {
        return;
    }
    if ((town->stickyFlags() & kAccessNoHarbour) != 0) {
        userMessage(kMessageNoHarbour, town->index);
        return;
    }
    if (stuckMessage(*convoy, false)) {
        return;
    }
    const Database::SeaMapCell cell = town->mapNode.cell();
    if (holdsItsTown(*convoy)) {
        // A target is stored only while none is pending. A second order given while a question is
        // open is dropped, so the answer still belongs to the target the player was asked about.
        if (m_pendingTarget == kNoTarget) {
            setPending(kPositionTarget, cell.x, cell.y);
            // The dialog depends on the kind of hold: the siege question when this convoy
            // blockades the town, the other one when it is the town's defence convoy.
            openDialog(blockades(*convoy, convoy->location()) ? kCancelSiegeDialog : kCancelBlockadeDialog);
        }
        return;
    }
    // Under the pirate flag the order does not go out directly. The town-list index is kept as the
    // pending target and the siege window opens in place of a dialog.
    if ((convoy->flagWord() & kPirateFlag) != 0) {
        if (m_pendingTarget == kNoTarget) {
            setPending(townIndex, cell.x, cell.y);
            if (StateMgr* states = m_client->getStateMgr()) {
                states->requestWindow(kSiegeWindow, true);
            }
        }
        return;
    }
    if (convoy->mode() == kStateRepairing) {
        if (m_pendingTarget == kNoTarget) {
            setPending(townIndex, cell.x, cell.y);
            openDialog(kAbortRepairDialog);
        }
        return;
    }
    // This is a notice and not a refusal: there is no return, so the order below still goes out to
    // the river town.
    if ((convoy->flagWord() & kNoRiversFlag) != 0 && (town->stickyFlags() & kAccessRiver) != 0) {
        userMessage(kMessageNoRivers, 0);
    }
    sendTo(*convoy, town);
}

// Takes a record id where sendConvoyToTown takes a town-list index, and accepts towns and other
// hideouts alike. An id that belongs to neither is ignored.
void UiProxyConvoy::sendConvoyToPlace(std::int32_t id)
{
    Database::Convoy* convoy = selectedOwnConvoy();
    if (convoy == nullptr) {
        // No convoy is selected, but a laid-up ship that could form one is, so the player gets a
        // hint instead of silence.
        if (canFormConvoy()) {
            openDialog(kSelectedShipHintDialog);
        }
        return;
    }
    auto* place = dynamic_cast<Database::Hideout*>(recordById(id));
    if (place == nullptr) {
        return;
    }
    // The cast is valid only after isTown(). For other places town stays null, which skips the
    // harbour test and later tells the two cases apart.
    const auto* town = place->isTown() ? static_cast<const Database::Town*>(place) : nullptr;
    if (town != nullptr && (town->stickyFlags() & kAccessNoHarbour) != 0) {
        userMessage(kMessageNoHarbour, place->index);
        return;
    }
    if (stuckMessage(*convoy, false)) {
        return;
    }
    const Database::SeaMapCell cell = place->mapNode.cell();
    if (holdsItsTown(*convoy)) {
        if (m_pendingTarget == kNoTarget) {
            setPending(kPlaceTarget, cell.x, cell.y);
            openDialog(blockades(*convoy, convoy->location()) ? kCancelSiegeDialog : kCancelBlockadeDialog);
        }
        return;
    }
    if (convoy->mode() == kStateRepairing) {
        if (m_pendingTarget == kNoTarget) {
            setPending(kPlaceTarget, cell.x, cell.y);
            openDialog(kAbortRepairDialog);
        }
        return;
    }
    // Towns and hideouts with a resident of kind 1 are sailed to directly. For the rest, including
    // a hideout without a resident, the target is kept and the mission dialog decides.
    const Database::Trader* resident = place->getResidentTrader();
    if (town != nullptr || (resident != nullptr && resident->kind == 1)) {
        sendTo(*convoy, place);
        return;
    }
    setPending(kPlaceTarget, cell.x, cell.y);
    openDialog(kHideoutMissionDialog);
}

void UiProxyConvoy::sendConvoyToPosition(std::uint16_t x, std::uint16_t y)
{
    Database::Convoy* convoy = selectedOwnConvoy();
    if (convoy == nullptr) {
        if (canFormConvoy()) {
            openDialog(kSelectedShipHintDialog);
        }
        return;
    }
    // The true selects the position wording, so an overload is reported as message 17 here and not
    // as message 35.
    if (stuckMessage(*convoy, true)) {
        return;
    }
    if (holdsItsTown(*convoy)) {
        if (m_pendingTarget == kNoTarget) {
            setPending(kPositionTarget, x, y);
            openDialog(blockades(*convoy, convoy->location()) ? kCancelSiegeDialog : kCancelBlockadeDialog);
        }
        return;
    }
    if (convoy->mode() == kStateRepairing) {
        if (m_pendingTarget == kNoTarget) {
            setPending(kPositionTarget, x, y);
            openDialog(kAbortRepairDialog);
        }
        return;
    }
    // The cell must be water on the simulation's navigation map. A land cell is dropped without a
    // message, and so is each position while there is no map to check against.
    const Simulation* simulation = m_client->getSimulation();
    const Shared::NavMap* navigation = simulation != nullptr ? simulation->navMap() : nullptr;
    if (navigation == nullptr || !navigation->isWaterCell(x, y)) {
        return;
    }
    if (SendActionQueue* queue = sendQueue()) {
        queue->push(new ActionPlayerSendConvoy(convoy, packed(x, y)));
    }
}

// Reads the cell the record has at this moment and sends the convoy there as a plain position
// order. If the record is another convoy that moves on, the order still names the old cell. A
// record of a type without a cell here is ignored.
void UiProxyConvoy::sendConvoyToRecordPosition(std::int32_t id)
{
    const Database::Data* record = recordById(id);
    if (record == nullptr || !hasSelectedConvoy()) {
        return;
    }
    Database::SeaMapCell cell;
    if (const auto* place = dynamic_cast<const Database::Hideout*>(record)) {
        cell = place->mapNode.cell();
    } else if (const auto* flotsam = dynamic_cast<const Database::Flotsam*>(record)) {
        cell = flotsam->node().cell();
    } else if (const auto* other = dynamic_cast<const Database::Convoy*>(record)) {
        cell = other->mover().cell();
    } else {
        return;
    }
    sendConvoyToPosition(cell.x, cell.y);
}

// Carries out the order whose question was answered. It pushes the action directly instead of
// calling the order methods again, because their tests would still find the siege or the repair
// and ask once more.
void UiProxyConvoy::sendToPendingTarget()
{
    Database::Convoy* convoy = selectedOwnConvoy();
    Database::World* here = world();
    UiProxySet* proxies = m_client != nullptr ? m_client->getUiProxies() : nullptr;
    const std::int32_t target = m_pendingTarget;
    // The answer is taken: whatever happens below, nothing stays pending.
    m_pendingTarget = kNoTarget;
    if (convoy == nullptr || here == nullptr) {
        return;
    }
    // Only the cell of the place was kept, so the hideout is found again by comparing coordinates.
    // Empty entries and hideouts whose cell is kNone are passed over; without a match nothing is
    // sent.
    if (target == kPlaceTarget) {
        for (const auto& hideout : here->pirates().hideouts) {
            const Database::SeaMapCell cell = hideout ? hideout->mapNode.cell() : Database::SeaMapCell{};
            if (hideout && cell.x != Database::SeaMapCell::kNone && cell.x == m_targetX && cell.y == m_targetY) {
                sendTo(*convoy, hideout.get());
                return;
            }
        }
        return;
    }
    // A target that names a town of the list is sent as that town. Otherwise the stored cell goes
    // out as a position.
    if (Database::Town* town = proxies != nullptr ? proxies->townList().town(target) : nullptr) {
        sendTo(*convoy, town);
        return;
    }
    if (SendActionQueue* queue = sendQueue()) {
        queue->push(new ActionPlayerSendConvoy(convoy, packed(m_targetX, m_targetY)));
    }
}

// Uses the position form of the checks, as flotsam lies at sea. The result is false when the
// records are missing or the convoy cannot leave; in the latter case the player has already seen
// the message.
bool UiProxyConvoy::fishFlotsam(std::int32_t id)
{
    auto* flotsam = dynamic_cast<Database::Flotsam*>(recordById(id));
    Database::Convoy* convoy = convoyById(-1);
    if (flotsam == nullptr || convoy == nullptr) {
        return false;
    }
    if (isOverloaded(*convoy)) {
        userMessage(kMessageOverloaded, 0);
        return false;
    }
    if (stuckMessage(*convoy, true)) {
        return false;
    }
    if (SendActionQueue* queue = sendQueue()) {
        queue->push(new ActionPlayerFlotsamConvoy(convoy, flotsam));
    }
    return true;
}

// Asking for the state the flag already has ends silently. The flag cannot be lowered while the
// convoy blockades its location, and it can be raised only with an armed ship and away from any
// location, not just away from towns.
void UiProxyConvoy::setPirateFlag(bool on)
{
    Database::Convoy* convoy = selectedOwnConvoy();
    if (convoy == nullptr || ((convoy->flagWord() & kPirateFlag) != 0) == on) {
        return;
    }
    // A refusal is both shown and heard. The sound is optional and is skipped when the client has
    // none.
    const auto refuse = [&](std::uint32_t kind) {
        userMessage(kind, 0);
        if (Sound* sound = m_client->getSound()) {
            sound->playEvent(kNegativeSound);
        }
    };
    if (!on && blockades(*convoy, convoy->location())) {
        refuse(kMessageFlagBlockade);
        return;
    }
    if (on && Shared::DbAccess::countArmedShips(*convoy) == 0) {
        refuse(kMessageNoArmedShips);
        return;
    }
    if (on && convoy->location() != nullptr) {
        refuse(kMessageFlagInTown);
        return;
    }
    if (SendActionQueue* queue = sendQueue()) {
        queue->push(new ActionPlayerPirateConvoy(convoy, on));
    }
}

// Compares the wish with the convoy's current order, so a repeated click queues nothing. Only
// switching on is checked: it needs an armed ship and is refused in a town, while a hideout that
// is no town does not stop it. Switching off always passes on to the queue step.
void UiProxyConvoy::setWatching(bool on, std::int32_t)
{
    Database::Convoy* convoy = selectedOwnConvoy();
    if (convoy == nullptr || (convoy->state() == kOrderWatching) == on) {
        return;
    }
    const auto refuse = [&](std::uint32_t kind) {
        userMessage(kind, 0);
        if (Sound* sound = m_client->getSound()) {
            sound->playEvent(kNegativeSound);
        }
    };
    if (on && Shared::DbAccess::countArmedShips(*convoy) == 0) {
        refuse(kMessageNoArmedShips);
        return;
    }
    if (on && townWhere(*convoy) != nullptr) {
        refuse(kMessageWatchInTown);
        return;
    }
    if (SendActionQueue* queue = sendQueue()) {
        queue->push(new ActionPlayerWatchConvoy(convoy, on));
    }
}

void UiProxyConvoy::setShipArmed(std::int32_t shipId, bool on)
{
    auto* ship = dynamic_cast<Database::Ship*>(recordById(shipId));
    const Database::Trader* own = player();
    if (ship == nullptr || own == nullptr || ship->owner() != own) {
        return;
    }
    // The check has three outcomes: allowed queues the request, unchanged ends silently as the
    // ship is already in that state, and any other result is a reason whose number goes along as
    // the message value.
    const Shared::DbAccess::ArmingCheck check = Shared::DbAccess::shipArmingCheck(on, *ship);
    if (check == Shared::DbAccess::ArmingCheck::Allowed) {
        if (SendActionQueue* queue = sendQueue()) {
            queue->push(new ActionShipRequestBattleShip(ship, on));
        }
    } else if (check != Shared::DbAccess::ArmingCheck::Unchanged) {
        userMessage(kMessageArming, static_cast<std::uint32_t>(check));
    }
}

void UiProxyConvoy::requestSailors(std::uint32_t count)
{
    Database::Convoy* convoy = selectedOwnConvoy();
    StateMgr* states = m_client != nullptr ? m_client->getStateMgr() : nullptr;
    // The convoy must lie in the town the player is looking at. The null test has to come first:
    // at sea with no town in view, both sides of the comparison would be null and count as equal.
    if (convoy == nullptr || states == nullptr || count == 0 || townWhere(*convoy) == nullptr ||
        townWhere(*convoy) != states->observation().town()) {
        return;
    }
    if (SendActionQueue* queue = sendQueue()) {
        queue->push(new ActionPlayerSailorsConvoy(convoy, count, true));
    }
}

void UiProxyConvoy::dismissSailors()
{
    Database::Convoy* convoy = selectedOwnConvoy();
    StateMgr* states = m_client != nullptr ? m_client->getStateMgr() : nullptr;
    if (convoy == nullptr || states == nullptr || townWhere(*convoy) == nullptr ||
        townWhere(*convoy) != states->observation().town()) {
        return;
    }
    // A convoy on guard duty keeps its crew; the player gets a message and no request is queued.
    if (convoy->state() == kOrderGuarding) {
        userMessage(kMessageGuarding, 0);
        return;
    }
    if (SendActionQueue* queue = sendQueue()) {
        queue->push(new ActionPlayerSailorsConvoy(convoy, kDismissedSailors, false));
    }
}

// True means only that the request was queued. The convoy keeps its old name until the server's
// action arrives.
bool UiProxyConvoy::renameConvoy(const Core::WideString& name)
{
    Database::Convoy* convoy = selectedOwnConvoy();
    SendActionQueue* queue = sendQueue();
    if (convoy == nullptr || !convoy->owner()->playerData || queue == nullptr) {
        return false;
    }
    queue->push(new ActionPlayerRenameConvoy(convoy, name));
    return true;
}

void UiProxyConvoy::convoyToSlot(std::uint8_t slot)
{
    Database::Trader* own = player();
    SendActionQueue* queue = sendQueue();
    Database::Convoy* convoy = selectedOwnConvoy();
    // Without a selected convoy the key stores nothing (the slot keeps its convoy).
    if (viewKind() == 4 || own == nullptr || queue == nullptr || convoy == nullptr ||
        slot >= Database::PlayerData::kQuickSlotCount) {
        return;
    }
    queue->push(new ActionPlayerConvoyToSlot(own, convoy, slot));
}

// Selecting is purely local, so no request is queued. An empty slot leaves the current selection
// as it is.
void UiProxyConvoy::selectConvoyInSlot(std::uint8_t slot)
{
    const Database::Trader* own = player();
    if (viewKind() == 4 || own == nullptr || !own->playerData) {
        return;
    }
    if (Database::Convoy* convoy = own->playerData->convoyInSlot(slot)) {
        selectConvoy(convoy);
    }
}

// A new convoy needs the ship in view to be the player's own, laid up somewhere, outside any
// convoy and with valueQ() at 0. The tests run from null checks to record reads, so a missing ship
// or player gives false.
bool UiProxyConvoy::canFormConvoy() const
{
    StateMgr* states = m_client != nullptr ? m_client->getStateMgr() : nullptr;
    const Database::Ship* ship = states != nullptr ? states->observation().ship() : nullptr;
    const Database::Trader* own = player();
    return ship != nullptr && own != nullptr && ship->layUpLocation() != nullptr && ship->owner() == own &&
           ship->convoy() == nullptr && ship->valueQ() == 0;
}

void UiProxyConvoy::openCreateConvoy()
{
    StateMgr* states = m_client != nullptr ? m_client->getStateMgr() : nullptr;
    if (states != nullptr && canFormConvoy()) {
        states->requestWindow(kCreateConvoyWindow, true);
    }
}

void UiProxyConvoy::closeCreateConvoy()
{
    if (StateMgr* states = m_client != nullptr ? m_client->getStateMgr() : nullptr) {
        states->requestWindow(kCreateConvoyWindow, false);
    }
}

void UiProxyConvoy::createConvoy(const Core::WideString& name)
{
    StateMgr* states = m_client != nullptr ? m_client->getStateMgr() : nullptr;
    SendActionQueue* queue = sendQueue();
    // The conditions are tested again because ship and view may have changed while the window was
    // open. Passing canFormConvoy also ensures that the ship handed to the action below is not
    // null.
    if (states == nullptr || queue == nullptr || !canFormConvoy()) {
        return;
    }
    queue->push(new ActionShipCreateConvoy(states->observation().ship(), name, states->observation().localPlayerSlot()));
}

// Ship organisation.

bool UiProxyConvoy::canOrganize(const Database::Convoy* convoy) const
{
    const Database::Trader* own = player();
    const Database::Town* town = convoy != nullptr ? townWhere(*convoy) : nullptr;
    return town != nullptr && own != nullptr && convoy->owner() == own && convoy->mode() != kStateRepairing &&
           !holdsItsTown(*convoy);
}

bool UiProxyConvoy::openOrganize()
{
    StateMgr* states = m_client != nullptr ? m_client->getStateMgr() : nullptr;
    if (states == nullptr) {
        return false;
    }
    m_transferSide = kNoTransferSide;
    // The mode is chosen only when the window was closed; a repeated call keeps the running mode
    // and just asks for the window again.
    if (m_organiseMode == kOrganiseClosed) {
        const Database::Convoy* convoy = states->observation().convoy();
        if (canOrganize(convoy)) {
            const Database::Convoy* second = states->observation().secondConvoy();
            // Two convoys are organised against each other only if they differ, share a location
            // and both qualify. In all other cases the selected convoy faces the harbour.
            if (second != nullptr && second != convoy && second->location() == convoy->location() && canOrganize(second)) {
                m_organiseMode = kOrganiseConvoys;
            } else {
                m_organiseMode = kOrganiseHarbour;
                // The wanted number starts at the present crew, so closing the window without a
                // change asks for no sailors.
                m_wantedSailors = sailorsOf(*convoy);
            }
        }
    }
    if (m_organiseMode == kOrganiseClosed) {
        return false;
    }
    // If the window is refused the mode goes back to closed. Otherwise the transfer methods would
    // act as if the window were open.
    if (!states->requestWindow(kOrganizeWindow, true)) {
        m_organiseMode = kOrganiseClosed;
        return false;
    }
    return true;
}

void UiProxyConvoy::closeOrganize()
{
    StateMgr* states = m_client != nullptr ? m_client->getStateMgr() : nullptr;
    // The wanted crew is requested only now, as one difference: with 40 wanted and 33 aboard the
    // request is for 7. A convoy with a full crew asks for none. This must run before the mode and
    // m_wantedSailors are reset below.
    if (m_organiseMode == kOrganiseHarbour) {
        if (const Database::Convoy* convoy = convoyById(-1)) {
            const std::uint32_t sailors = sailorsOf(*convoy);
            if (m_wantedSailors > sailors && sailors < crewCapacityOf(*convoy)) {
                requestSailors(m_wantedSailors - sailors);
            }
        }
    }
    m_transferSide = kNoTransferSide;
    clearSecondConvoy();
    m_organiseMode = kOrganiseClosed;
    if (states != nullptr) {
        states->requestWindow(kOrganizeWindow, false);
    }
    m_wantedSailors = 0;
}

// Closes the window once its parties no longer fit. The test is looser than canOrganize: the
// selected convoy must still be the player's and lie somewhere, and the second must share its
// location, but a repair that starts meanwhile does not close it.
void UiProxyConvoy::checkOrganizeParties()
{
    if (m_organiseMode == kOrganiseClosed) {
        return;
    }
    StateMgr* states = m_client->getStateMgr();
    const Database::Convoy* convoy = states->observation().convoy();
    const Database::Trader* own = player();
    bool gone = convoy == nullptr || convoy->location() == nullptr || own == nullptr || convoy->owner() != own;
    if (!gone && m_organiseMode == kOrganiseConvoys) {
        const Database::Convoy* second = states->observation().secondConvoy();
        gone = second == nullptr || second->location() != convoy->location();
    }
    if (gone) {
        closeOrganize();
    }
}

void UiProxyConvoy::organiseShipRows(std::vector<UiShipRow>& rows, std::int32_t side)
{
    rows.clear();
    StateMgr* states = m_client != nullptr ? m_client->getStateMgr() : nullptr;
    Database::Convoy* convoy = convoyById(-1);
    if (states == nullptr || convoy == nullptr || m_organiseMode == kOrganiseClosed) {
        return;
    }
    // Side 1 is the selected convoy in both modes. The other side is the harbour of its town or
    // the second convoy, depending on the mode.
    if (side == 1) {
        shipRows(rows, convoy, true);
    } else if (m_organiseMode == kOrganiseHarbour) {
        harbourShipRows(rows, townWhere(*convoy));
    } else {
        shipRows(rows, states->observation().secondConvoy(), true);
    }
}

void UiProxyConvoy::organiseHeader(UiOrganiseHeader& header) const
{
    header = UiOrganiseHeader{};
    StateMgr* states = m_client != nullptr ? m_client->getStateMgr() : nullptr;
    Database::Convoy* convoy = convoyById(-1);
    if (states == nullptr || convoy == nullptr) {
        return;
    }
    // In harbour mode the first side has only a text id as its name and no record id. Crew figures
    // stay at 0 in the header itself; the selected convoy's figures are in convoyRow.
    if (m_organiseMode == kOrganiseHarbour) {
        header.firstName = Core::WideString(u"ID_GUI_HARBOUR");
        fillConvoyRow(header.convoyRow, *convoy);
        header.secondName.assign(header.convoyRow.name);
        header.secondId = header.convoyRow.id;
        return;
    }
    Database::Convoy* second = states->observation().secondConvoy();
    if (m_organiseMode != kOrganiseConvoys || second == nullptr || selectedOwnConvoy() == nullptr) {
        return;
    }
    // The sides cross over here: the header's first fields describe the second convoy and its
    // second fields the selected one. This matches the row lists, where side 1 is the selected
    // convoy.
    UiConvoyRow first;
    UiConvoyRow other;
    fillConvoyRow(first, *convoy);
    fillConvoyRow(other, *second);
    header.firstId = other.id;
    header.firstName.assign(other.name);
    header.secondId = first.id;
    header.secondName.assign(first.name);
    header.firstSailors = sailorsOf(*second);
    header.firstCrewCapacity = crewCapacityOf(*second);
    header.secondSailors = sailorsOf(*convoy);
    header.secondCrewCapacity = crewCapacityOf(*convoy);
}

// The side is the one the ship comes from: 0 moves it into the selected convoy, 1 takes it out.
// True means a request was queued; false can also mean that a message was shown or that the
// disband question is open.
bool UiProxyConvoy::transferShip(std::int32_t shipId, std::int32_t side)
{
    StateMgr* states = m_client != nullptr ? m_client->getStateMgr() : nullptr;
    Database::Convoy* convoy = convoyById(-1);
    auto* ship = dynamic_cast<Database::Ship*>(recordById(shipId));
    Database::Town* town = convoy != nullptr ? townWhere(*convoy) : nullptr;
    SendActionQueue* queue = sendQueue();
    if (m_organiseMode == kOrganiseClosed || states == nullptr || convoy == nullptr || player() == nullptr ||
        ship == nullptr || town == nullptr || queue == nullptr) {
        return false;
    }
    // What taking the ship out of its convoy leaves: 0 other ships, 1 only cargo, 2 nothing.
    const auto leaving = [&](Database::Ship& moved) -> std::uint32_t {
        return Shared::DbAccess::soleShipCargoState(moved);
    };
    if (m_organiseMode == kOrganiseHarbour) {
        if (side == 0) {
            if (!Shared::DbAccess::canJoinConvoy(*ship, *convoy)) {
                return false;
            }
            queue->push(new ActionShipTransfer(ship, convoy));
            return true;
        }
        if (!Shared::DbAccess::isShipConvoyAt(*ship, *town)) {
            return false;
        }
        // A ship may leave freely while others remain. The last ship cannot leave while cargo is
        // aboard, and without cargo its departure would end the convoy, so the player is asked
        // first.
        switch (leaving(*ship)) {
        case 0: queue->push(new ActionShipTransfer(ship, town)); return true;
        case 1: userMessage(kMessageCargoAboard, 0); return false;
        default: openDialog(kConvoyDisbandDialog); return false;
        }
    }
    Database::Convoy* second = states->observation().secondConvoy();
    Database::Convoy* to = side == 0 ? convoy : second;
    if (to == nullptr || !Shared::DbAccess::canJoinConvoy(*ship, *to)) {
        return false;
    }
    switch (leaving(*ship)) {
    case 0: queue->push(new ActionShipTransfer(ship, to)); return true;
    case 1: userMessage(kMessageCargoAboard, 0); return false;
    default:
        // Both convoys can lose their last ship in this mode, so the side is kept for the answer.
        // In harbour mode only the selected convoy can, and no side is needed.
        m_transferSide = side;
        openDialog(kConvoyDisbandDialog);
        return false;
    }
}

// Works without the organisation window: the ship in view joins the given convoy if the rules
// allow it. The message appears as soon as the request is queued, before the server has answered.
bool UiProxyConvoy::transferSelectedShip(Database::Convoy* convoy)
{
    StateMgr* states = m_client != nullptr ? m_client->getStateMgr() : nullptr;
    Database::Ship* ship = states != nullptr ? states->observation().ship() : nullptr;
    SendActionQueue* queue = sendQueue();
    if (ship == nullptr || convoy == nullptr || queue == nullptr || !Shared::DbAccess::canJoinConvoy(*ship, *convoy)) {
        return false;
    }
    queue->push(new ActionShipTransfer(ship, convoy));
    userMessage(kMessageShipJoined, 0);
    return true;
}

void UiProxyConvoy::answerConvoyDisband()
{
    StateMgr* states = m_client != nullptr ? m_client->getStateMgr() : nullptr;
    Database::Convoy* convoy = selectedOwnConvoy();
    SendActionQueue* queue = sendQueue();
    // The side is taken and cleared before any early return, so an old answer cannot direct a
    // later transfer.
    const std::int32_t side = m_transferSide;
    m_transferSide = kNoTransferSide;
    if (convoy == nullptr || states == nullptr || queue == nullptr) {
        return;
    }
    if (m_organiseMode == kOrganiseHarbour) {
        Database::Town* town = townWhere(*convoy);
        // The dialog keeps no ship id, so the ship is looked up again. If the convoy has gained a
        // ship since the question, onlyShip gives null and nothing is sent.
        if (Database::Ship* ship = onlyShip(*convoy); ship != nullptr && town != nullptr) {
            queue->push(new ActionShipTransfer(ship, town));
        }
        return;
    }
    Database::Convoy* second = states->observation().secondConvoy();
    if (m_organiseMode != kOrganiseConvoys || second == nullptr) {
        return;
    }
    // Side 0 empties the second convoy into the selected one, side 1 the reverse. With no side
    // stored, neither branch runs.
    if (side == 0) {
        if (Database::Ship* ship = onlyShip(*second)) {
            queue->push(new ActionShipTransfer(ship, convoy));
        }
    } else if (side == 1) {
        if (Database::Ship* ship = onlyShip(*convoy)) {
            queue->push(new ActionShipTransfer(ship, second));
        }
    }
}

void UiProxyConvoy::swapCaptains()
{
    StateMgr* states = m_client != nullptr ? m_client->getStateMgr() : nullptr;
    Database::Convoy* convoy = selectedOwnConvoy();
    Database::Convoy* second = states != nullptr ? states->observation().secondConvoy() : nullptr;
    SendActionQueue* queue = sendQueue();
    // Captains change places only between convoys of the same owner. The selected one is the
    // player's own, so the second must be too.
    if (convoy == nullptr || second == nullptr || queue == nullptr || second->owner() != convoy->owner()) {
        return;
    }
    queue->push(new ActionPlayerConvoySwapCaptains(convoy, second));
}

bool UiProxyConvoy::transferSailors(bool toSecond)
{
    StateMgr* states = m_client != nullptr ? m_client->getStateMgr() : nullptr;
    SendActionQueue* queue = sendQueue();
    if (states == nullptr || queue == nullptr) {
        return false;
    }
    const Observation& seen = states->observation();
    Database::Convoy* selected = seen.convoy();
    Database::Convoy* second = seen.secondConvoy();
    const Database::Trader* player = seen.localPlayer();
    if (selected != nullptr && second != nullptr && player != nullptr && selected->owner() == player &&
        second->owner() == player) {
        // The first argument gives the sailors and the second receives them, so the direction is
        // set by the order alone. No count is passed.
        queue->push(toSecond ? new ActionPlayerConvoyTransferSailors(selected, second)
                             : new ActionPlayerConvoyTransferSailors(second, selected));
    }
    return true;
}

} // namespace Client
