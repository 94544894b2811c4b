/*
 * Applies the action first and then brings the client in line with the new convoy, whose town and
 * lead ship are read from the result. The list follows for a local convoy, ship messages go out
 * for the observed town whoever owns the convoy, and the selection moves last.
 */
#include "client/Action/Receive/ActionConvoyCreate.h"

#include "client/Action/Receive/Reaction.h"
#include "client/ClientData.h"
#include "client/GuiSignals.h"
#include "client/State/StateMgr.h"
#include "database/Fleet/Convoy.h"
#include "database/Fleet/Ship.h"
#include "database/Towns/Town.h"

namespace Client {

namespace {

// The ship messages of a new convoy: its lead ship (with the convoy's id), any other ship.
constexpr std::uint32_t kLeadShipJoined = 3;
constexpr std::uint32_t kShipJoined = 1;

} // namespace

// The hint a new convoy with a flagged ship may give is not played.
void ActionConvoyCreate::execute(Shared::ActionContext& context)
{
    Shared::DbActionCreateConvoy::execute(context);
    const Reaction reaction(client());
    Database::Convoy* convoy = this->convoy();
    Database::Town* town = convoy != nullptr ? convoy->getTown() : nullptr;
    // A missing convoy leaves town null too, so this one check covers both; the action itself has
    // already been applied.
    if (client() == nullptr || town == nullptr) {
        return;
    }
    UiProxySet* proxies = reaction.proxies();
    const bool local = reaction.isLocal(convoy);
    if (local) {
        if (proxies != nullptr) {
            proxies->convoy().recountTownConvoys(town);
        }
        reaction.signal(GuiSignalId::Convoy, ConvoySignal::kList, -1, 0);
        for (const auto& ship : ships()) {
            if (ship && proxies != nullptr) {
                proxies->convoy().forgetShip(ship->id());
            }
        }
    }
    // Independent of the owner: a foreign convoy formed in the observed town is announced as well.
    if (reaction.isCurrentTown(town)) {
        const Database::Ship* lead = convoy->leadShip();
        for (const auto& ship : ships()) {
            if (!ship) {
                continue;
            }
            if (ship.get() == lead) {
                reaction.post<MessageShipUpdate>(kLeadShipJoined, ship.get(), convoy->id());
            } else {
                reaction.post<MessageShipUpdate>(kShipJoined, ship.get());
            }
        }
    }
    StateMgr* states = client()->getStateMgr();
    // Local ownership is not enough: the player who selects must also hold the local slot,
    // otherwise the convoy is neither selected nor given a row here.
    if (local && states != nullptr && selectingPlayer() == states->observation().localPlayerSlot()) {
        states->selectConvoy(convoy);
        if (proxies != nullptr) {
            proxies->convoy().addConvoyRow(convoy);
        }
    }
    // A ship selected on its own is dropped from the selection once it sails in the convoy. The
    // observation is emptied before the signal, so listeners find no ship.
    Observation* seen = reaction.observation();
    for (const auto& ship : ships()) {
        if (seen != nullptr && reaction.isSelectedShip(ship.get())) {
            seen->observeShip(nullptr);
            reaction.signal(GuiSignalId::ShipSelection, 0, -1, 0);
        }
    }
}

} // namespace Client
