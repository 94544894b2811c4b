/*
 * Announces the ship's departure from its old place before the shared step and its arrival after
 * it, because the step changes the convoy and the lay-up place that the ship reports. Departure
 * covers a ship that was laid up or one of a local convoy; arrival covers a local convoy or a
 * town. The overload check spans both halves: it is loaded with the old convoy first and evaluated
 * last. An action without a ship runs just the shared step.
 */
#include "client/Action/Receive/ActionSv2ClShipTransfer.h"

#include "client/Action/Receive/ConvoyOverloadCheck.h"
#include "client/Action/Receive/Reaction.h"
#include "database/Fleet/Ship.h"
#include "database/Towns/Town.h"

namespace Client {

namespace {

constexpr std::uint32_t kHintLaidUp = 0;
constexpr std::uint32_t kHintArmedShip = 1;
// Ship messages: added, removed, the last ship of its convoy left; the lead ship's convoy
// message.
constexpr std::uint32_t kShipAdded = 0;
constexpr std::uint32_t kShipRemoved = 1;
constexpr std::uint32_t kLastShipLeft = 3;
constexpr std::uint32_t kLeadChanged = 2;
constexpr std::uint32_t kLeadChangedValue = 1;

} // namespace

// Compares type numbers and passes over the ship itself, so it need not be in the convoy yet. A
// ship of type 5 leads beside one of type 3, two of type 5 give no lead at all, and a ship on its
// own leads.
bool ActionSv2ClShipTransfer::isLead(const Database::Convoy& convoy, const Database::Ship& ship)
{
    for (const auto& other : convoy.ships()) {
        if (other && other.get() != &ship && other->type() >= ship.type()) {
            return false;
        }
    }
    return true;
}

void ActionSv2ClShipTransfer::execute(Shared::ActionContext& context)
{
    // Holds the ship across the shared step, as the arrival half goes on using it.
    const Core::RefPtr<Database::Ship> ship = this->ship();
    if (!ship) {
        Shared::DbActionShipTransfer::execute(context);
        return;
    }
    const Reaction reaction(client());
    UiProxySet* proxies = reaction.proxies();
    ConvoyOverloadCheck overload;
    if (Database::Convoy* from = ship->convoy(); from == nullptr) {
        if (Database::Hideout* place = ship->layUpLocation()) {
            reaction.signal(GuiSignalId::LaidUpShips, -1, Reaction::idOf(place), 0);
            // The town test has to come first, as the cast to Town is valid only for a hideout
            // that is a town.
            if (place->isTown() && reaction.isCurrentTown(static_cast<Database::Town*>(place))) {
                reaction.post<MessageShipUpdate>(kShipRemoved, ship.get());
            }
        }
    } else if (reaction.isLocal(ship.get())) {
        // Taken while the ship is still in the convoy it leaves; the check at the end relies on
        // it.
        overload.hold(from, *ship, context.hasRules() ? &context.rules() : nullptr);
        reaction.signal(GuiSignalId::Convoy, ConvoySignal::kOne, Reaction::idOf(from), 0);
        const bool lead = isLead(*from, *ship);
        // With one ship in the convoy, its departure empties it, so the last-ship message replaces
        // both the lead message and the added message.
        if (lead && from->ships().size() == 1) {
            reaction.post<MessageShipUpdate>(kLastShipLeft, ship.get(), previousConvoyId());
        } else {
            if (lead) {
                reaction.post<MessageTownConvoyUpdate>(kLeadChanged, from, kLeadChangedValue);
            }
            // No target convoy means that the ship is being laid up, and the ship view gains it as
            // a single ship.
            if (convoy() == nullptr) {
                reaction.post<MessageShipUpdate>(kShipAdded, ship.get());
            }
        }
    }
    Shared::DbActionShipTransfer::execute(context);
    Database::Convoy* target = convoy();
    Database::Hideout* place = location();
    // A ship that joins a convoy is no longer pending and no longer a ship selected on its own, so
    // both are cleared here.
    if (target != nullptr && reaction.isLocal(target)) {
        if (proxies != nullptr) {
            proxies->convoy().forgetShip(ship->id());
        }
        reaction.signal(GuiSignalId::Convoy, ConvoySignal::kOne, Reaction::idOf(target), 0);
        UiProxyVideo* video = reaction.video();
        if (ship->valueByte() > 0 && video != nullptr) {
            video->playAdvisorHint(kHintArmedShip, 0);
        }
        // The lead changes only if the newcomer's type is above that of every other ship: type 4
        // joining types 2 and 3 takes it, joining another 4 does not.
        if (isLead(*target, *ship)) {
            reaction.post<MessageTownConvoyUpdate>(kLeadChanged, target, kLeadChangedValue);
        }
        if (reaction.isSelectedShip(ship.get())) {
            reaction.observation()->observeShip(nullptr);
            reaction.signal(GuiSignalId::ShipSelection, 0, -1, 0);
        }
    } else if (place != nullptr && place->isTown() && reaction.isLocal(ship.get())) {
        const auto* town = static_cast<const Database::Town*>(place);
        if (proxies != nullptr) {
            proxies->convoy().updatePendingShip(ship.get());
        }
        reaction.signal(GuiSignalId::LaidUpShips, -1, Reaction::idOf(town), 0);
        if (UiProxyVideo* video = reaction.video()) {
            video->playAdvisorHint(kHintLaidUp, town->index);
        }
    }
    // Runs once the ship has left, so that the old convoy is judged without it.
    overload.check(reaction);
}

} // namespace Client
