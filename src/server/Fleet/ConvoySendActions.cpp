/*
 * Adds the server's own effects to the shared convoy actions. Constructors work out values the
 * shared action needs, such as a substitute town or the state in port, while the ServerAdditions
 * hooks run around the action itself. The before hooks act while the convoy still has its old
 * target; the after hooks see the result and post messages, insert events or charge tolls.
 * Together they keep the sea map's count of incoming convoys right: a move takes the convoy out
 * before and enters it again after, while destruction, stop and blockade only take it out.
 */
#include "server/Fleet/ConvoySendActions.h"

#include "database/Events/EventHideoutRaid.h"
#include "database/Fleet/Convoy.h"
#include "database/Fleet/Ship.h"
#include "database/SeaMap/Hideout.h"
#include "database/SeaMap/Mover.h"
#include "database/Towns/Town.h"
#include "database/Trade/GoodsContainer.h"
#include "database/Traders/Trader.h"
#include "server/Engine/ClientList.h"
#include "server/Engine/ServerMessages.h"
#include "server/Fleet/ConvoyOrders.h"
#include "server/Players/MessageActions.h"
#include "server/Trade/TradePlanning.h"
#include "server/Trade/TraderRules.h"
#include "server/World/AiEvents.h"
#include "server/World/EventRules.h"
#include "server/World/ServerSeaMap.h"
#include "shared/Data/Files/DataMgr.h"
#include "shared/DbAction/Convoy/ConvoyChanges.h"
#include "shared/DbAction/Town/DbActionTownCreateTown.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <memory>

namespace Server {

namespace {

using Shared::kOrderExpedition;
using Shared::kOrderFollowing;
using Shared::kOrderNone;
using Shared::kOrderPiracy;
using Shared::kOrderTradeRoute;
using Shared::kOrderTradingA;
using Shared::kOrderTradingB;

// Order modes (the convoy record's state word) that the additions tell apart.
// Activity states (the record's mode word).
// When a new trading convoy's AI first looks at it, and when a follower first looks for its lead.
constexpr std::uint32_t kTradeAiDelay = 5;
// One step, so a follower begins its pursuit almost at once.
constexpr std::uint32_t kPursuitDelay = 1;

constexpr std::uint32_t kPlayer = Database::Trader::kHumanPlayer;

// Goes by the owner's kind, and a missing owner gives false, so callers may dereference owner()
// once this is true.
bool ownedByPlayer(const Database::Convoy& convoy)
{
    return convoy.owner() != nullptr && convoy.owner()->kind == kPlayer;
}

// The old target's count goes before the target changes; the table knows whether and for which
// town the convoy was counted.
void dropIncoming(ServerData& server, const Database::Convoy* convoy)
{
    if (convoy != nullptr) {
        server.seaMap().unregisterIncoming(*convoy);
    }
}

// Caps at 2147483647, so a large unsigned amount cannot turn negative in the signed money type.
std::int32_t toMoney(std::uint64_t amount)
{
    return static_cast<std::int32_t>(std::min<std::uint64_t>(amount, std::numeric_limits<std::int32_t>::max()));
}

} // namespace

// ---- Constructors ----

ServerActionConvoyCreate::ServerActionConvoyCreate(ServerData& server, Database::Trader* owner, Database::Ship* ship,
                                                   Database::Captain* captain, Database::Hideout* location,
                                                   Database::SeaMapCell cell, std::uint8_t kind,
                                                   std::uint8_t selectingPlayer, std::uint16_t nameSlot)
    : ServerActionDbUpdate(server)
{
    set(captain, owner, location, cell, kind, selectingPlayer, nameSlot, ship);
}

// The base receives both the town actually sailed to and the town originally wanted. viaTown is
// evaluated before the base is built, so it must work from its arguments alone and not from the
// object's state.
ServerActionConvoyMoveVia::ServerActionConvoyMoveVia(ServerData& server, Database::Convoy* convoy,
                                                     Database::Town* target)
    : ServerActionDbUpdate(server, convoy, viaTown(convoy, target, server.seaMap()), target)
{
}

// Replaces a town without a harbour by the nearest one that the land routes give for it. A null
// target or a town with a harbour comes back unchanged, and so does the target when no substitute
// is found. The convoy's flag is handed to the search as a restriction; without a convoy there is
// none.
Database::Town* ServerActionConvoyMoveVia::viaTown(const Database::Convoy* convoy, Database::Town* target,
                                                   const Shared::SeaMap& seaMap)
{
    if (target == nullptr || (target->stickyFlags() & Database::Town::kNoHarbour) == 0) {
        return target;
    }
    const bool barred = convoy != nullptr && (convoy->flagWord() & Database::Convoy::kShipLacksFlagBit) != 0;
    Database::Town* via = seaMap.landRoutes().nearestTown(target->index, barred);
    return via != nullptr ? via : target;
}

// Gives the idle state when there is no location, when it is not a town, or when a player's convoy
// arrives without an order. Another convoy entering a town, or a player's convoy with an order,
// gets 0. Like viaTown it is called before the base exists.
std::uint8_t ServerActionConvoyIntoPort::stateInPort(const Database::Convoy* convoy, const Database::Hideout* location)
{
    if (location == nullptr || !location->isTown() ||
        (convoy != nullptr && ownedByPlayer(*convoy) && convoy->state() == kOrderNone)) {
        return static_cast<std::uint8_t>(Shared::kInPortIdle);
    }
    return 0;
}

// Besides preparing the arrival, settles the castaway a convoy may carry. This happens on
// construction, so building the action already pays the owner, sends the message and clears the
// convoy's named town.
ServerActionConvoyIntoPort::ServerActionConvoyIntoPort(ServerData& server, Database::Convoy* convoy,
                                                       Database::Hideout* location)
    : ServerActionDbUpdate(server, convoy, location, stateInPort(convoy, location))
{
    const Database::Town* port = town();
    if (convoy == nullptr || port == nullptr || (convoy->flagWord() & Database::Convoy::kNamedTownValid) == 0) {
        return;
    }
    const std::uint8_t home = convoy->namedTown();
    if (Database::Trader* owner = convoy->owner(); owner != nullptr && owner->kind == kPlayer) {
        const Shared::SeaMapData& rules = server.rules().seaMapMovement;
        // The reward depends on the port: the home rate applies if it is the very town the convoy
        // has noted, the general rate in any other.
        const std::int32_t reward = toMoney(home == port->index ? rules.castawayRewardHome : rules.castawayReward);
        if (reward != 0) {
            // A gift, not a payment: it books nothing in the player's day.
            owner->addMoney(reward, 0);
        }
        // Sent even when the reward is 0, so the player still learns of the castaway.
        sendUserMessage(server.context(), owner, 0, UserMessage::Castaway, home, reward);
    }
    // Cleared whoever owns the convoy, though only a player is rewarded and told.
    convoy->setNamedTown(kNoHomeTown);
}

ServerActionConvoyPirateAi::ServerActionConvoyPirateAi(ServerData& server, Database::Convoy* convoy,
                                                       Database::Hideout* base, Database::Town* target)
    : ServerActionDbUpdate(server, convoy, base, target)
{
}

// ---- Server additions ----

void ServerAdditions::after(ServerActionDbUpdate<Shared::DbActionCreateConvoy>& action)
{
    Database::Convoy* convoy = action.convoy();
    if (convoy == nullptr) {
        return;
    }
    ServerData& server = action.server();
    convoy->updateCondition();
    post(server, new ObjectMessage<Database::Convoy>(MessageCode::ConvoyCreated, convoy));
    // The new convoy's order decides what it needs to start working; orders not listed get nothing
    // further.
    switch (convoy->state()) {
    case kOrderNone:
        // A convoy created without an order at a location has to be idle, whatever mode the shared
        // action left it in.
        if (convoy->location() != nullptr && convoy->mode() != Shared::kInPortIdle) {
            convoy->setMode(Shared::kInPortIdle);
        }
        break;
    case kOrderTradeRoute:
        // The trade AI event is inserted only for a convoy in a town; one created at sea gets none
        // here.
        if (convoy->getTown() != nullptr) {
            insertEventIn<EventConvoyTradeAi>(server, kTradeAiDelay, convoy);
        }
        break;
    case kOrderTradingA:
    case kOrderTradingB:
        if (convoy->getTown() != nullptr) {
            insertEventIn<EventConvoyTradeAi>(server, kTradeAiDelay, convoy);
        }
        // A trading convoy sails fully manned.
        for (const auto& ship : convoy->ships()) {
            if (ship) {
                // Crew is stored in thousandths of a sailor and the maximum in whole sailors, so a
                // ship for 20 gets 20000.
                ship->setValueR(std::uint32_t{ship->valueS()} * 1000);
            }
        }
        // The trading AI takes the convoy on with its fighting ships chosen.
        DbAccess::chooseFightingShips(*convoy);
        break;
    default:
        break;
    }
}

// Both steps need the convoy as it was, so they have to come before the shared action destroys it.
void ServerAdditions::before(ServerActionDbUpdate<Shared::DbActionConvoyDestroy>& action)
{
    if (Database::Convoy* convoy = action.convoy()) {
        DbAccess::checkPirateEldermanEvents(action.server(), *convoy);
        dropIncoming(action.server(), convoy);
    }
}

void ServerAdditions::after(ServerActionDbUpdate<Shared::DbActionConvoyDestroy>& action)
{
    Database::Convoy* convoy = action.convoy();
    if (convoy == nullptr) {
        return;
    }
    post(action.server(), new ObjectMessage<Database::Convoy>(MessageCode::ConvoyDestroyed, convoy));
    // The client list must drop the convoy here, or it would go on referring to one that has been
    // destroyed.
    action.server().clients().forgetConvoy(convoy);
}

// The convoy is taken off its old target's count while that target is still set; after the move it
// would be too late to tell.
void ServerAdditions::before(ServerActionDbUpdate<Shared::DbActionConvoyMove>& action)
{
    dropIncoming(action.server(), action.convoy());
}

// Counts the convoy for the target it has now, completing what the before hook started.
void ServerAdditions::after(ServerActionDbUpdate<Shared::DbActionConvoyMove>& action)
{
    if (const Database::Convoy* convoy = action.convoy()) {
        action.server().seaMap().registerIncoming(*convoy);
    }
}

void ServerAdditions::after(ServerActionDbUpdate<Shared::DbActionFollowConvoy>& action)
{
    Database::Convoy* convoy = action.convoy();
    // A follow action that ends a pursuit leaves no target and stops here. So does a convoy
    // already following, which keeps a change of lead from inserting a second pursuit event beside
    // the first.
    if (convoy == nullptr || convoy->followTarget() == nullptr || convoy->state() == kOrderFollowing) {
        return;
    }
    convoy->setState(kOrderFollowing);
    insertEventIn<LogicEvent<Database::Convoy, kConvoyPursuit>>(action.server(), kPursuitDelay, convoy);
}

// Charges a player's convoy the town's toll and reports the arrival. Convoys of other owners, and
// arrivals at a place that is not a town, are passed over.
void ServerAdditions::after(ServerActionDbUpdate<Shared::DbActionConvoyIntoPort>& action)
{
    Database::Convoy* convoy = action.convoy();
    if (convoy == nullptr || !ownedByPlayer(*convoy)) {
        return;
    }
    Database::Town* town = convoy->getTown();
    if (town == nullptr) {
        return;
    }
    ServerData& server = action.server();
    Database::Trader& owner = *convoy->owner();
    const std::uint32_t tollRate = town->status.tripleValue;
    if (tollRate > 0 && convoy->cargo() != nullptr) {
        // The toll is the cargo total times the rate, multiplied in 64 bits: a total of 300 at a
        // rate of 2 costs 600. An empty hold costs nothing and sends no message.
        const std::int32_t toll = toMoney(std::uint64_t{convoy->cargo()->total()} * tollRate);
        if (toll > 0) {
            // A payment, booked in the player's day with the other payments.
            owner.addMoney(-toll, static_cast<std::uint32_t>(DbAccess::MoneyCategory::Payments));
            sendUserMessage(server.context(), &owner, 0, UserMessage::HarbourFee, town->index, toll);
        }
    }
    const std::uint32_t order = convoy->state();
    // The comparison relies on the numeric order of the order constants: those below kOrderPiracy
    // are reported, and expedition is let through by name. The toll above is charged whatever the
    // order.
    if (order < kOrderPiracy || order == kOrderExpedition) {
        post(server, new ObjectMessage<Database::Convoy>(MessageCode::ConvoyIntoPort, convoy));
    }
}

// A stopped convoy is no longer on its way, so it is taken off the count and not entered again.
void ServerAdditions::before(ServerActionDbUpdate<Shared::DbActionConvoyStop>& action)
{
    dropIncoming(action.server(), action.convoy());
}

// A convoy that begins a blockade no longer counts as arriving at the town.
void ServerAdditions::before(ServerActionDbUpdate<Shared::DbActionConvoyBlockade>& action)
{
    dropIncoming(action.server(), action.convoy());
}

void ServerAdditions::after(ServerActionDbUpdate<Shared::DbActionConvoyBlockade>& action)
{
    // The message names the blockaded town, not the convoy, and is left out if the action has no
    // town.
    if (Database::Town* town = action.town()) {
        post(action.server(), new ObjectMessage<Database::Town>(MessageCode::TownBlockaded, town));
    }
}

void ServerAdditions::after(ServerActionDbUpdate<Shared::DbActionConvoyPirateAi>& action)
{
    Database::Hideout* base = action.base();
    Database::EventHideoutRaid* raid = action.raid();
    // Without a base or a raid record there is nothing to schedule.
    if (base == nullptr || raid == nullptr) {
        return;
    }
    // The raid record keeps its own due step, which the shared change set.
    action.server().eventQueue().insert(
        std::make_unique<DbEvent<Database::Hideout, Database::EventHideoutRaid>>(base, raid));
}

} // namespace Server
