/*
 * Carries out players' orders in sea battles, sieges, town upgrades and missions. The execute
 * methods follow one path: take the server data from the context, check the sender and the objects
 * named, and only then act. Small changes are set straight on the battle objects, while changes
 * and announcements built as actions go through queueAction, and a mission's answer is posted as a
 * message. The checks run from null tests to ownership to game rules, and later lines dereference
 * what earlier ones tested, so their order matters.
 */
#include "server/Battles/BattleRequests.h"

#include "database/Battles/SeaBattle.h"
#include "database/Battles/SeaBattleShip.h"
#include "database/Battles/TownBattle.h"
#include "database/Fleet/Convoy.h"
#include "database/Fleet/Ship.h"
#include "database/SeaMap/Hideout.h"
#include "database/SeaMap/HideoutData.h"
#include "database/TownMap/Building.h"
#include "database/Towns/Town.h"
#include "database/Traders/Mission.h"
#include "database/Traders/Trader.h"
#include "database/World/World.h"
#include "server/Battles/SeaBattleRules.h"
#include "server/Engine/ClientList.h"
#include "server/Engine/ServerActionDbUpdate.h"
#include "server/Engine/ServerData.h"
#include "server/Engine/ServerMessages.h"
#include "server/Missions/MissionManager.h"
#include "server/Players/MessageActions.h"
#include "server/Politics/ReputationRules.h"
#include "server/Towns/BuildingEffects.h"
#include "server/Towns/BuildingSendActions.h"
#include "server/Towns/TownUpgrades.h"
#include "server/Trade/TraderRules.h"
#include "shared/Data/Files/DataMgr.h"
#include "shared/DbAccess/BuildingCosts.h"
#include "shared/DbAccess/BuildingState.h"
#include "shared/DbAction/Building/DbActionUpgradeTower.h"
#include "shared/DbAction/Hideout/DbActionHideoutBlockade.h"
#include "shared/SeaBattle/SeaBattleShipMotion.h"
#include "shared/SeaBattle/SeaBattleStep.h"

#include <cstdint>
#include <limits>

namespace Server {

namespace {

// Whose ship the battle ship stands for.
Database::Trader* ownerOf(const Database::SeaBattleShip* ship)
{
    // A missing battle ship and one with no ship behind it both give a null owner, so callers can
    // hand the result on without testing each link.
    const Database::Ship* real = ship != nullptr ? ship->ship() : nullptr;
    return real != nullptr ? real->owner() : nullptr;
}

// A battle's party may be null; sendersBattle and the two helpers of the state request rely on
// getting a null owner back for it.
Database::Trader* ownerOf(const Database::Convoy* convoy)
{
    return convoy != nullptr ? convoy->owner() : nullptr;
}

// The town's mayor is the trader living in it.
bool isMayor(const Database::Town& town, const Database::Trader& trader)
{
    // A town without its data part has no mayor, so every mayor's request for it is refused.
    return town.dataPart && town.dataPart->residentTrader.get() == &trader;
}

// The same status bit works both ways: a tower's volley needs it set, a tower's upgrade needs it
// clear.
bool underSiege(const Database::Town& town)
{
    return (town.status.flagWord & Database::Town::kStatusBattle) != 0;
}

} // namespace

// ---- 102: target or point ----

void ServerActionSeaBattleShipTarget::execute(Shared::ActionContext& received)
{
    ServerData& server = ServerData::of(received);
    // This order carries no seat, so owning the ship is the whole check; the null test comes first
    // because the ship is dereferenced below.
    if (!m_payload.ship || !sendersOwn(server.clients(), ownerOf(m_payload.ship.get()))) {
        return;
    }
    Database::SeaBattleShip& ship = *m_payload.ship;
    if (m_payload.hasTarget) {
        Shared::seaBattleSetTarget(ship, m_payload.target.get());
        ship.setAutoSteering(true); // never for a sinking ship
        return;
    }
    // Sailing to a point drops the target and switches auto steering off. Tactic 5 is also the
    // first one the tactic request leaves without auto steering, so both requests leave the ship
    // in a matching state.
    Shared::seaBattleFaceTarget(m_payload.point, ship);
    ship.setTarget(nullptr);
    ship.setTactic(Payload::kSteerToPoint);
    ship.setAutoSteering(false);
}

// ---- 103: leader ----

void ServerActionSeaBattleShipLeader::execute(Shared::ActionContext& received)
{
    ServerData& s = ServerData::of(received);
    // The seat from the message goes through actingSlot before the selection check; owning the
    // ship alone is not enough here, as several seats may act for one trader.
    if (!m_payload.ship || !sendersOwn(s.clients(), ownerOf(m_payload.ship.get())) ||
        !DbAccess::checkShipSelection(s, m_payload.ship.get(), actingSlot(s.clients(), m_payload.seat))) {
        return;
    }
    m_payload.ship->setLeader(m_payload.leader.get());
}

// ---- 104: sails ----

void ServerActionSeaBattleShipSails::execute(Shared::ActionContext& received)
{
    ServerData& server = ServerData::of(received);
    if (!m_payload.ship || !sendersOwn(server.clients(), ownerOf(m_payload.ship.get()))) {
        return;
    }
    Database::SeaBattleShip& ship = *m_payload.ship;
    const std::uint8_t level = ship.sailLevel();
    // The level moves one step and stays between 0 and kFullSail; lowering at 0 must not reach the
    // subtraction, which would wrap the byte to 255.
    if (m_payload.raise && level < Database::SeaBattleShip::kFullSail) {
        ship.setSailLevel(static_cast<std::uint8_t>(level + 1));
    } else if (!m_payload.raise && level > 0) {
        ship.setSailLevel(static_cast<std::uint8_t>(level - 1));
    } else {
        // An order that changes nothing leaves before the steering is touched, so raising at full
        // sail does not take the ship out of auto steering.
        return;
    }
    ship.setAutoSteering(false);
}

// ---- 105: broadside ----

void ServerActionSeaBattleShipFire::execute(Shared::ActionContext& received)
{
    ServerData& s = ServerData::of(received);
    // A reference to the request's own broadside: what fireSide strikes out below is also missing
    // from the broadside sent to the clients.
    Shared::ActionDataSeaBattleShipFire& fire = *m_payload.fire;
    if (!fire.ship || !sendersOwn(s.clients(), ownerOf(fire.ship.get()))) {
        return;
    }
    Database::SeaBattleShip& ship = *fire.ship;
    bool fired = false;
    // A side fires only loaded; an order for an unloaded side is dropped from the broadside.
    const auto fireSide = [&](std::uint32_t side, bool& flag, Core::RefPtr<Database::SeaBattleShip>& target) {
        if (!flag) {
            return;
        }
        // Each side is judged by its own reload. With both sides ordered and only the right one
        // loaded, the left flag and target are cleared, the right side fires, and the clients are
        // shown the right side alone.
        if (ship.guns().sideReload[side] >= Database::ShipGuns::kReloaded) {
            ship.setFiring(side, nullptr);
            fired = true;
        } else {
            flag = false;
            target.reset();
        }
    };
    // Side 0 is left and 1 is right, both in sideReload and for setFiring; the flag and target
    // passed along must belong to the same side.
    fireSide(0, fire.leftFired, fire.leftTarget);
    fireSide(1, fire.rightFired, fire.rightTarget);
    if (fired) {
        queueAction(s, new ServerActionSeaBattleSendShipFire(fire));
    }
}

// ---- 106: ammunition ----

void ServerActionSeaBattleShipAmmo::execute(Shared::ActionContext& received)
{
    ServerData& s = ServerData::of(received);
    if (!m_payload.ship || !sendersOwn(s.clients(), ownerOf(m_payload.ship.get())) ||
        !DbAccess::checkShipSelection(s, m_payload.ship.get(), actingSlot(s.clients(), m_payload.seat))) {
        return;
    }
    // Only the ammunition changes; target, leader and steering stay as they were.
    m_payload.ship->setAmmunition(m_payload.ammunition);
}

// ---- 107: tactic ----

void ServerActionSeaBattleShipTactic::execute(Shared::ActionContext& received)
{
    ServerData& s = ServerData::of(received);
    if (!m_payload.ship || !sendersOwn(s.clients(), ownerOf(m_payload.ship.get())) ||
        !DbAccess::checkShipSelection(s, m_payload.ship.get(), actingSlot(s.clients(), m_payload.seat))) {
        return;
    }
    Database::SeaBattleShip& ship = *m_payload.ship;
    // A tactic order replaces the ship's target and leader too: the old target is dropped for
    // every tactic, and a missing leader clears the one before.
    ship.setTactic(m_payload.tactic);
    ship.setTarget(nullptr);
    ship.setLeader(m_payload.leader.get());
    // Tactic 4 turns auto steering on, tactic 5 turns it off.
    ship.setAutoSteering(m_payload.tactic < kFirstSteeredTactic); // never for a sinking ship
}

// ---- 108: retreat ----

namespace {

// Whether one of the battle's parties is the sender's.
template <class Request>
bool sendersBattle(const ClientList& clients, const Request& request, const Database::SeaBattle& battle)
{
    // Either side may decide, attacker or defender. The request type is a template parameter so
    // that the retreat and the state request can share the check.
    return request.sendersOwn(clients, ownerOf(battle.firstParty())) ||
           request.sendersOwn(clients, ownerOf(battle.secondParty()));
}

} // namespace

// The retreat level doubles as the battle's new state: a level below kInitialState is set as it
// stands, while kInitialState or above changes nothing.
void ServerActionSeaBattleAbort::execute(Shared::ActionContext& received)
{
    ServerData& server = ServerData::of(received);
    if (!m_payload.battle || !sendersBattle(server.clients(), *this, *m_payload.battle)) {
        return;
    }
    const std::uint32_t level = Shared::seaBattleRetreatLevel(*m_payload.battle);
    if (level < kNoRetreat) {
        m_payload.battle->setState(level);
    }
}

// ---- 109: the battle's next state ----

void ServerActionSeaBattleState::execute(Shared::ActionContext& received)
{
    ServerData& s = ServerData::of(received);
    if (!m_payload.battle || !sendersBattle(s.clients(), *this, *m_payload.battle)) {
        return;
    }
    // The battle's parties stay readable should the decision wind the battle up.
    const Core::RefPtr<Database::SeaBattle> battle(m_payload.battle);
    DbAccess::applySeaBattleState(s, m_payload.state, *battle);
    // The flag separates the two consequences: unset with a battle fought or resolved, it leads to
    // the attacker's penalty; set with an ended battle, to the hideout's release. Other
    // combinations only apply the state.
    if (!m_payload.flag && (m_payload.state == Payload::kRealTime || m_payload.state == Payload::kResolved)) {
        punishAttack(s, *battle);
    } else if (m_payload.flag && m_payload.state == Payload::kEnded) {
        liftHideoutBlockade(s, *battle);
    }
}

// The first party counts as the attacker and the second as the defender. Only a human attacker is
// punished, and only when the defender has a home town in which standing can be lost.
void ServerActionSeaBattleState::punishAttack(ServerData& server, Database::SeaBattle& battle)
{
    Database::Trader* attacker = ownerOf(battle.firstParty());
    Database::Convoy* defending = battle.secondParty();
    Database::Trader* defender = ownerOf(defending);
    // The defending convoy needs no null test of its own: ownerOf gives a null defender for a null
    // convoy, and that is tested before the convoy's mode is read.
    if (attacker == nullptr || attacker->kind != Database::Trader::kHumanPlayer || defender == nullptr ||
        (defender->kind != Database::Trader::kTownTrader && defender->kind != Database::Trader::kComputerMerchant) ||
        defending->mode() == kUnprotectedMode || !defender->homeTown) {
        return;
    }
    Database::Town& town = *defender->homeTown;
    attacker->changeReputation(&town, kAttackPenalty);
    DbAccess::updateReputation(server, *attacker, town);
    sendUserMessage(server.context(), attacker, 0, UserMessage::ReputationDown, town.index, 0);
}

// Acts only when the defender is a pirate whose hideout is blockaded by the very convoy that is
// the battle's first party; a fight with another convoy leaves the blockade in place.
void ServerActionSeaBattleState::liftHideoutBlockade(ServerData& server, Database::SeaBattle& battle)
{
    const Database::Trader* defender = ownerOf(battle.secondParty());
    // The pirates take up two neighbouring trader kinds, starting at kFirstPirateKind.
    if (defender == nullptr || (defender->kind != Database::Trader::kFirstPirateKind &&
                                defender->kind != Database::Trader::kFirstPirateKind + 1)) {
        return;
    }
    Database::Hideout* hideout = defender->hideout.get();
    // The first party is tested for null on its own, because a hideout without a blockade would
    // otherwise match a missing party.
    if (hideout == nullptr || !hideout->dataPart || battle.firstParty() == nullptr ||
        hideout->dataPart->blockade.get() != battle.firstParty()) {
        return;
    }
    // The null argument is the new blockade: none.
    queueAction(server, new ServerActionDbUpdate<Shared::DbActionHideoutBlockade>(server, hideout, nullptr));
}

// ---- 110: a seat's ship ----

void ServerActionSeaBattleShipSelection::execute(Shared::ActionContext& received)
{
    ServerData& s = ServerData::of(received);
    // One slot serves the selection, the client's record and the announcement, so all three speak
    // of the same seat.
    const std::uint8_t seat = actingSlot(s.clients(), m_payload.seat);
    // The selection has to succeed before the old ship is released; a refused seat keeps the ship
    // it has.
    if (!sendersOwn(s.clients(), m_payload.trader.get()) ||
        !DbAccess::selectBattleShip(s, m_payload.ship.get(), m_payload.trader.get(), seat)) {
        return;
    }
    // A seat without a client or without a ship so far has nothing to hand back to the battle's
    // steering.
    if (const ClientRecord* client = s.clients().at(seat); client != nullptr && client->battleShip) {
        client->battleShip->setAutoSteering(true); // never for a sinking ship
    }
    auto* select = new ServerActionSeaBattleSendSelectShip(s);
    select->set(m_payload.trader.get(), m_payload.ship.get(), seat);
    queueAction(s, select);
}

// ---- 111: a tower's volley ----

ServerActionTownBattleTowerHaste::Volley ServerActionTownBattleTowerHaste::volleyOf(std::uint8_t interval,
                                                                                    std::uint8_t longReload,
                                                                                    const std::uint32_t* now,
                                                                                    std::uint32_t due)
{
    // Shots at half the interval for four fifths of the long reload.
    std::uint32_t half = interval / 2u;
    // Multiplied before dividing to lose less in whole numbers. An interval of 6 and a long reload
    // of 20 give a half of 3 and 16 steps, so 16 / 3 = 5 shots and a counter of 7.
    std::uint32_t shots = 4u * longReload / 5u;
    if (half > 1) {
        shots /= half;
    } else {
        // Intervals of 0 to 3 halve to 0 or 1. Both count as one step per shot, which also avoids
        // dividing by zero, and the shots then equal the steps.
        half = 1;
    }
    Volley volley;
    // The byte cannot overflow: the longest reload, 255, gives at most 204 shots and a counter of
    // 206. Even with no shots the counter is 2, so it differs from kNoVolley.
    volley.order = static_cast<std::uint8_t>(kVolleyBase + shots);
    if (now == nullptr) {
        volley.due = due;
    } else {
        const std::uint32_t next = *now + half;
        // A shot already due sooner keeps its step; one that is past or later moves to the
        // shortened interval. At step 100 with a half of 3, a shot due at 102 stays, while one due
        // at 90, 100 or 110 becomes 103.
        volley.due = due > *now && due < next ? due : next;
    }
    return volley;
}

// Finds the tower among the siege's defenders, refuses it while a volley runs, and then stores the
// counter and step that volleyOf works out from the weapon's stage.
void ServerActionTownBattleTowerHaste::execute(Shared::ActionContext& received)
{
    ServerData& s = ServerData::of(received);
    if (!m_payload.tower || !m_payload.tower->town) {
        return;
    }
    Database::Town& town = *m_payload.tower->town;
    // The tower's orders come from a player who has its town open, as the siege view sends them.
    const ClientRecord* client = s.clients().at(senderSlot(s.clients()));
    if (client == nullptr || !client->trader || client->towns[0].get() != &town) {
        return;
    }
    Database::TownBattle* battle = town.townBattle.get();
    if (!underSiege(town) || battle == nullptr) {
        return;
    }
    // The defenders and the battle's towers run in parallel: the position found in one list is
    // used as the index into the other, so both sizes are checked.
    const auto& defenders = battle->defenders();
    std::size_t index = 0;
    while (index < defenders.size() && defenders[index].get() != m_payload.tower.get()) {
        ++index;
    }
    // A counter other than kNoVolley means a volley is still running; refusing it here keeps
    // repeated orders from restarting the count.
    if (index >= defenders.size() || index >= battle->towers().size() ||
        battle->towers()[index].orderByte != kNoVolley) {
        return;
    }
    // The tower's stage picks its row in the units' rules; a stage beyond the table ends the
    // request.
    const std::uint32_t stage = Shared::DbAccess::buildingStage(m_payload.tower.get());
    const auto& units = s.rules().townBattle.units;
    if (stage >= units.size()) {
        return;
    }
    const Database::World* world = town.getWorld();
    const std::uint32_t now = world != nullptr ? world->worldTime() : 0;
    // A missing world is passed as a null pointer and not as time 0, which would count as a real
    // step. In the tower's record, order holds the next shot's step and orderByte the volley
    // counter.
    const Volley volley = volleyOf(units[stage].reloadSteps, units[stage].longReloadSteps,
                                   world != nullptr ? &now : nullptr, battle->towers()[index].order);
    battle->setTowerOrder(static_cast<std::uint32_t>(index), volley.order, volley.due);
}

// ---- 112: a donation ----

void ServerActionUpgradeDonation::execute(Shared::ActionContext& received)
{
    ServerData& s = ServerData::of(received);
    RuleContext& context = s.context();
    Database::Town* town = m_payload.town.get();
    // Zero and negative amounts stop here, so the donation rules are given only positive sums.
    if (!m_payload.trader || town == nullptr || !sendersOwn(s.clients(), m_payload.trader.get()) ||
        m_payload.amount <= 0) {
        return;
    }
    Database::Trader& trader = *m_payload.trader;
    // The donor needs player data, an office in this very town and at least rank 6; rank 5 is
    // still refused.
    if (!trader.playerData || trader.findOffice(town) == nullptr || trader.rank() <= kLastRankWithoutDonation) {
        return;
    }
    DbAccess::donateToUpgrade(*town, context, trader, m_payload.projectKind, m_payload.amount);
}

// ---- 113: a tower's upgrade ----

void ServerActionUpgradeTower::execute(Shared::ActionContext& received)
{
    ServerData& s = ServerData::of(received);
    Database::Building* tower = m_payload.tower.get();
    Database::Trader* trader = m_payload.trader.get();
    if (tower == nullptr || !tower->town || trader == nullptr || !trader->world ||
        !sendersOwn(s.clients(), trader)) {
        return;
    }
    const Database::Town& town = *tower->town;
    // All three must hold: the trader is mayor, the town is not besieged, and the research bit is
    // set in the world's flags.
    if (!isMayor(town, *trader) || underSiege(town) || (trader->world->stateFlags() & kTowerResearch) == 0) {
        return;
    }
    // Stage 0 towers go up to 1 or 2, stage 3 towers to 4 or 5.
    const std::uint32_t stage = Shared::DbAccess::buildingStage(tower);
    if (stage != 0 && stage != 3) {
        return;
    }
    // The two levels allowed are top and the one below it, so a tower at stage 0 can be asked to
    // reach 1 or 2 but not 3.
    const std::uint32_t top = stage == 0 ? 2 : 5;
    if (m_payload.level != top && m_payload.level != top - 1) {
        return;
    }
    // The upgrade is queued ahead of the rebuild notice, so the notice follows the change it
    // reports.
    queueAction(s, new ServerActionDbUpdate<Shared::DbActionUpgradeTower>(s, tower, m_payload.level));
    queueAction(s, new ServerActionSendBuildingRebuild(s, tower, true));
}

// ---- 114: a town building's upgrade ----

void ServerActionUpgradeBuilding::execute(Shared::ActionContext& received)
{
    ServerData& s = ServerData::of(received);
    RuleContext& context = s.context();
    Database::Building* building = m_payload.building.get();
    Database::Trader* trader = m_payload.trader.get();
    // isMayor takes references, so the trader and the building's town must be tested before it is
    // called.
    if (trader == nullptr || building == nullptr || !building->town || !sendersOwn(s.clients(), trader) ||
        !isMayor(*building->town, *trader)) {
        return;
    }
    // Priced before the upgrade changes the building.
    const std::int32_t cost = Shared::DbAccess::upgradeBuildingCost(s.rules(), building->type, *building->town);
    // A refused upgrade ends here, before any money is taken or message sent.
    if (!DbAccess::upgradeTownBuilding(s, *building)) {
        return;
    }
    // The cost is booked as a negative change: 500 becomes -500. The smallest 32-bit value has no
    // positive counterpart and negating it would overflow, so the largest value stands in for it.
    const std::int32_t charge = cost == std::numeric_limits<std::int32_t>::min() ? std::numeric_limits<std::int32_t>::max()
                                                                                : -cost;
    DbAccess::changeMoney(*trader, DbAccess::MoneyCategory::Unbooked, context, charge, true);
    queueAction(s, new ServerActionMessageBuildingUpgraded(trader, building));
}

// ---- 115: a mission's answer ----

void ServerActionMissionUserAction::execute(Shared::ActionContext& received)
{
    ServerData& s = ServerData::of(received);
    if (!m_payload.mission || !sendersOwn(s.clients(), m_payload.mission->trader())) {
        return;
    }
    MissionManager& missions = s.missions();
    // Giving up is handled before the logic is looked up, so a mission can be given up even when
    // it has none.
    if (m_payload.action == Payload::kGiveUp) {
        missions.removeMission(*m_payload.mission);
        return;
    }
    // Only a running mission has a logic to hear the answer.
    if (const std::optional<std::uint16_t> logic = missions.logicIndex(*m_payload.mission)) {
        // The answer is addressed by the logic's index and carries action, value and flag
        // unchanged; what they mean is left to that logic.
        post(s, new MsgMissionUserAction(*logic, m_payload.mission.get(), m_payload.action, m_payload.value,
                                         m_payload.flag));
    }
}

} // namespace Server
