/*
 * Carries out players' requests about sea battles, sieges, town upgrades and missions on the
 * server. A constructor stores what is asked, and execute later checks it against the current
 * state; a request that fails a check ends without a reply. Orders to battle ships and towers
 * change the battle objects directly, while broadsides, ship selections, tower upgrades and lifted
 * blockades are queued as further actions. Shared helpers resolve the owner of a ship or convoy,
 * which is then compared with the sender. Where a decision has side effects, such as lost
 * reputation or a charge, they follow only after the main change has been made.
 */
#include "server/BattleRequests.h"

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
#include "server/BuildingEffects.h"
#include "server/BuildingSendActions.h"
#include "server/ClientList.h"
#include "server/MessageActions.h"
#include "server/MissionManager.h"
#include "server/ReputationRules.h"
#include "server/SeaBattleRules.h"
#include "server/ServerActionDbUpdate.h"
#include "server/ServerData.h"
#include "server/ServerMessages.h"
#include "server/TownUpgrades.h"
#include "server/TraderRules.h"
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
    // A battle ship may lack its real ship, so each link is tested and a gap gives no owner.
    const Database::Ship* real = ship != nullptr ? ship->ship() : nullptr;
    return real != nullptr ? real->owner() : nullptr;
}

// The battle's parties are convoys; an absent party has no owner, so callers need no test of their
// own.
Database::Trader* ownerOf(const Database::Convoy* convoy)
{
    return convoy != nullptr ? convoy->owner() : nullptr;
}

// The town's mayor is the trader living in it.
bool isMayor(const Database::Town& town, const Database::Trader& trader)
{
    // Compares identity, not name or kind. A town without its data part has no mayor.
    return town.dataPart && town.dataPart->residentTrader.get() == &trader;
}

bool underSiege(const Database::Town& town)
{
    return (town.status.flagWord & Database::Town::kStatusBattle) != 0;
}

} // namespace

// ---- 102: target or point ----

ServerActionSeaBattleShipTarget::ServerActionSeaBattleShipTarget() = default;
// The flag records whether a ship was named, and execute chooses between ship and point by that
// flag rather than by testing the pointer.
ServerActionSeaBattleShipTarget::ServerActionSeaBattleShipTarget(Database::SeaBattleShip* ship,
                                                                 Database::SeaBattleShip* target)
    : m_ship(ship), m_hasTarget(target != nullptr), m_target(target)
{
}
ServerActionSeaBattleShipTarget::ServerActionSeaBattleShipTarget(Database::SeaBattleShip* ship,
                                                                 const Database::Vector4& point)
    : m_ship(ship), m_point(point)
{
}
ServerActionSeaBattleShipTarget::~ServerActionSeaBattleShipTarget() = default;

// The two kinds of order exclude each other. Naming a ship sets the target and turns automatic
// steering on; naming a point turns the ship towards it, clears the target and leaves automatic
// steering off.
void ServerActionSeaBattleShipTarget::execute(Shared::ActionContext&)
{
    if (server() == nullptr || !m_ship || !sendersOwn(ownerOf(m_ship.get()))) {
        return;
    }
    Database::SeaBattleShip& ship = *m_ship;
    if (m_hasTarget) {
        Shared::seaBattleSetTarget(ship, m_target.get());
        ship.setAutoSteering(true); // never for a sinking ship
        return;
    }
    Shared::seaBattleFaceTarget(m_point, ship);
    // Drops the target of an earlier order, so the ship does not hold both a target and a point to
    // steer to.
    ship.setTarget(nullptr);
    ship.setTactic(kSteerToPoint);
    ship.setAutoSteering(false);
}

// ---- 103: leader ----

ServerActionSeaBattleShipLeader::ServerActionSeaBattleShipLeader() = default;
ServerActionSeaBattleShipLeader::ServerActionSeaBattleShipLeader(Database::SeaBattleShip* ship,
                                                                 Database::SeaBattleShip* leader, std::uint8_t seat)
    : m_ship(ship), m_leader(leader), m_seat(seat)
{
}
ServerActionSeaBattleShipLeader::~ServerActionSeaBattleShipLeader() = default;

void ServerActionSeaBattleShipLeader::execute(Shared::ActionContext&)
{
    ServerData* s = server();
    // Owning the ship is not enough here: the selection must also hold for the seat. The seat goes
    // through actingSlot first, so the number in the request is not used as it stands.
    if (s == nullptr || !m_ship || !sendersOwn(ownerOf(m_ship.get())) ||
        !DbAccess::checkShipSelection(*s, m_ship.get(), actingSlot(m_seat))) {
        return;
    }
    // A null leader is passed on rather than refused.
    m_ship->setLeader(m_leader.get());
}

// ---- 104: sails ----

ServerActionSeaBattleShipSails::ServerActionSeaBattleShipSails() = default;
ServerActionSeaBattleShipSails::ServerActionSeaBattleShipSails(Database::SeaBattleShip* ship, bool raise)
    : m_ship(ship), m_raise(raise)
{
}
ServerActionSeaBattleShipSails::~ServerActionSeaBattleShipSails() = default;

// One request moves the sails by one level, within 0 to kFullSail. Level 1 lowered becomes 0;
// lowering again does nothing.
void ServerActionSeaBattleShipSails::execute(Shared::ActionContext&)
{
    if (server() == nullptr || !m_ship || !sendersOwn(ownerOf(m_ship.get()))) {
        return;
    }
    Database::SeaBattleShip& ship = *m_ship;
    const std::uint8_t level = ship.sailLevel();
    if (m_raise && level < Database::SeaBattleShip::kFullSail) {
        ship.setSailLevel(static_cast<std::uint8_t>(level + 1));
    } else if (!m_raise && level > 0) {
        ship.setSailLevel(static_cast<std::uint8_t>(level - 1));
    } else {
        // At either end of the range nothing has changed, so the steering mode must stay as it
        // was.
        return;
    }
    // Reached only after a real change of level: handling the sails by hand ends automatic
    // steering.
    ship.setAutoSteering(false);
}

// ---- 105: broadside ----

ServerActionSeaBattleShipFire::ServerActionSeaBattleShipFire()
    : m_fire(Core::makeRef<Shared::ActionDataSeaBattleShipFire>())
{
}
// Takes its own copy, as execute edits the order before passing it on. Both constructors create
// the data, which is why execute can use m_fire without a null test.
ServerActionSeaBattleShipFire::ServerActionSeaBattleShipFire(const Shared::ActionDataSeaBattleShipFire& fire)
    : m_fire(Core::makeRef<Shared::ActionDataSeaBattleShipFire>(fire))
{
}
ServerActionSeaBattleShipFire::~ServerActionSeaBattleShipFire() = default;

// Trims the order to what can really fire, then sends the trimmed order on. With the left side
// loaded and the right side not, an order for both goes out with only leftFired set and no right
// target. If neither side fires, nothing is sent.
void ServerActionSeaBattleShipFire::execute(Shared::ActionContext&)
{
    ServerData* s = server();
    Shared::ActionDataSeaBattleShipFire& fire = *m_fire;
    if (s == nullptr || !fire.ship || !sendersOwn(ownerOf(fire.ship.get()))) {
        return;
    }
    Database::SeaBattleShip& ship = *fire.ship;
    bool fired = false;
    // A side fires only loaded; an order for an unloaded side is dropped from the broadside.
    const auto fireSide = [&](std::uint32_t side, bool& flag, Core::RefPtr<Database::SeaBattleShip>& target) {
        // A side that was not ordered is left alone, loaded or not.
        if (!flag) {
            return;
        }
        if (ship.guns().sideReload[side] >= Database::ShipGuns::kReloaded) {
            ship.setFiring(side, nullptr);
            fired = true;
        } else {
            // Flag and target are cleared together, so the order sent on does not name a target
            // for a silent side.
            flag = false;
            target.reset();
        }
    };
    // Side 0 is the left and side 1 the right, matching the index into sideReload. Both must be
    // settled before the order is queued.
    fireSide(0, fire.leftFired, fire.leftTarget);
    fireSide(1, fire.rightFired, fire.rightTarget);
    if (fired) {
        queueAction(*s, new ServerActionSeaBattleSendShipFire(fire));
    }
}

// ---- 106: ammunition ----

ServerActionSeaBattleShipAmmo::ServerActionSeaBattleShipAmmo() = default;
ServerActionSeaBattleShipAmmo::ServerActionSeaBattleShipAmmo(Database::SeaBattleShip* ship, std::uint8_t ammunition,
                                                             std::uint8_t seat)
    : m_ship(ship), m_ammunition(ammunition), m_seat(seat)
{
}
ServerActionSeaBattleShipAmmo::~ServerActionSeaBattleShipAmmo() = default;

void ServerActionSeaBattleShipAmmo::execute(Shared::ActionContext&)
{
    ServerData* s = server();
    // The same two conditions as for naming a leader: the sender's own ship, and a selection that
    // holds for the acting seat.
    if (s == nullptr || !m_ship || !sendersOwn(ownerOf(m_ship.get())) ||
        !DbAccess::checkShipSelection(*s, m_ship.get(), actingSlot(m_seat))) {
        return;
    }
    m_ship->setAmmunition(m_ammunition);
}

// ---- 107: tactic ----

ServerActionSeaBattleShipTactic::ServerActionSeaBattleShipTactic() = default;
ServerActionSeaBattleShipTactic::ServerActionSeaBattleShipTactic(Database::SeaBattleShip* ship,
                                                                 Database::SeaBattleShip* leader, std::uint32_t tactic,
                                                                 std::uint8_t seat)
    : m_ship(ship), m_leader(leader), m_tactic(tactic), m_seat(seat)
{
}
ServerActionSeaBattleShipTactic::~ServerActionSeaBattleShipTactic() = default;

// A tactic replaces the standing orders as a whole: the old target goes, and the leader becomes
// the one named here, even if that is none.
void ServerActionSeaBattleShipTactic::execute(Shared::ActionContext&)
{
    ServerData* s = server();
    if (s == nullptr || !m_ship || !sendersOwn(ownerOf(m_ship.get())) ||
        !DbAccess::checkShipSelection(*s, m_ship.get(), actingSlot(m_seat))) {
        return;
    }
    Database::SeaBattleShip& ship = *m_ship;
    ship.setTactic(m_tactic);
    ship.setTarget(nullptr);
    ship.setLeader(m_leader.get());
    // The limit itself is excluded: a tactic of kFirstSteeredTactic or above turns automatic
    // steering off, one below it turns it on.
    ship.setAutoSteering(m_tactic < kFirstSteeredTactic); // never for a sinking ship
}

// ---- 108: retreat ----

namespace {

// Whether one of the battle's parties is the sender's.
template <class Request>
bool sendersBattle(const Request& request, const Database::SeaBattle& battle)
{
    // Either side may ask, attacker or defender. It is a template so that it can call the
    // request's own sendersOwn for both request types below.
    return request.sendersOwn(ownerOf(battle.firstParty())) || request.sendersOwn(ownerOf(battle.secondParty()));
}

} // namespace

ServerActionSeaBattleAbort::ServerActionSeaBattleAbort() = default;
ServerActionSeaBattleAbort::ServerActionSeaBattleAbort(Database::SeaBattle* battle) : m_battle(battle) {}
ServerActionSeaBattleAbort::~ServerActionSeaBattleAbort() = default;

void ServerActionSeaBattleAbort::execute(Shared::ActionContext&)
{
    if (server() == nullptr || !m_battle || !sendersBattle(*this, *m_battle)) {
        return;
    }
    // The retreat level doubles as the battle's new state. A result of kNoRetreat or more means
    // there is nothing to set, and the battle goes on unchanged.
    const std::uint32_t level = Shared::seaBattleRetreatLevel(*m_battle);
    if (level < kNoRetreat) {
        m_battle->setState(level);
    }
}

// ---- 109: the battle's next state ----

ServerActionSeaBattleState::ServerActionSeaBattleState() = default;
ServerActionSeaBattleState::ServerActionSeaBattleState(Database::SeaBattle* battle, std::uint32_t state, bool flag)
    : m_battle(battle), m_state(state), m_flag(flag)
{
}
ServerActionSeaBattleState::~ServerActionSeaBattleState() = default;

void ServerActionSeaBattleState::execute(Shared::ActionContext&)
{
    ServerData* s = server();
    if (s == nullptr || !m_battle || !sendersBattle(*this, *m_battle)) {
        return;
    }
    // The battle's parties stay readable should the decision wind the battle up.
    const Core::RefPtr<Database::SeaBattle> battle(m_battle);
    // The state is applied first; the consequences below then read the parties from the held
    // battle.
    DbAccess::applySeaBattleState(*s, m_state, *battle);
    // The flag separates the two consequences. Without it, kRealTime or kResolved can cost the
    // attacker reputation; with it, kEnded can lift a blockade. Other combinations change the
    // state and nothing more.
    if (!m_flag && (m_state == kRealTime || m_state == kResolved)) {
        punishAttack(*s, *battle);
    } else if (m_flag && m_state == kEnded) {
        liftHideoutBlockade(*s, *battle);
    }
}

// The first party counts as the attacker and the second as the defender. Only a human player is
// punished, and only for attacking a town trader or computer merchant who has a home town and
// whose convoy is not in kUnprotectedMode. The penalty applies to that home town.
void ServerActionSeaBattleState::punishAttack(ServerData& server, Database::SeaBattle& battle)
{
    Database::Trader* attacker = ownerOf(battle.firstParty());
    Database::Convoy* defending = battle.secondParty();
    Database::Trader* defender = ownerOf(defending);
    // The order of these tests matters: defending is dereferenced only after defender has proved
    // non-null, which it cannot be when the convoy is missing.
    if (attacker == nullptr || attacker->kind != Database::Trader::kHumanPlayer || defender == nullptr ||
        (defender->kind != Database::Trader::kTownTrader && defender->kind != Database::Trader::kComputerMerchant) ||
        defending->mode() == kUnprotectedMode || !defender->homeTown) {
        return;
    }
    Database::Town& town = *defender->homeTown;
    // The penalty is entered before updateReputation runs, so the update works from the lowered
    // value; the player is told last.
    attacker->changeReputation(&town, kAttackPenalty);
    DbAccess::updateReputation(server, *attacker, town);
    sendUserMessage(server, attacker, 0, UserMessage::ReputationDown, town.index, 0);
}

// Acts only when the defender is of one of two pirate kinds, kFirstPirateKind or the one after it,
// and has a hideout.
void ServerActionSeaBattleState::liftHideoutBlockade(ServerData& server, Database::SeaBattle& battle)
{
    const Database::Trader* defender = ownerOf(battle.secondParty());
    if (defender == nullptr || (defender->kind != Database::Trader::kFirstPirateKind &&
                                defender->kind != Database::Trader::kFirstPirateKind + 1)) {
        return;
    }
    Database::Hideout* hideout = defender->hideout.get();
    // The blockade must be held by the very convoy that fought. If another convoy blockades the
    // hideout, its blockade stays. The test for a missing first party keeps two nulls from
    // counting as a match.
    if (hideout == nullptr || !hideout->dataPart || battle.firstParty() == nullptr ||
        hideout->dataPart->blockade.get() != battle.firstParty()) {
        return;
    }
    // The null stands where the blockading convoy would be. The change is queued as a database
    // action instead of being written into the hideout here.
    queueAction(server, new ServerActionDbUpdate<Shared::DbActionHideoutBlockade>(server, hideout, nullptr));
}

// ---- 110: a seat's ship ----

ServerActionSeaBattleShipSelection::ServerActionSeaBattleShipSelection() = default;
ServerActionSeaBattleShipSelection::ServerActionSeaBattleShipSelection(Database::Trader* trader,
                                                                       Database::SeaBattleShip* ship, std::uint8_t seat)
    : m_trader(trader), m_ship(ship), m_seat(seat)
{
}
ServerActionSeaBattleShipSelection::~ServerActionSeaBattleShipSelection() = default;

void ServerActionSeaBattleShipSelection::execute(Shared::ActionContext&)
{
    ServerData* s = server();
    // Resolved once, so that the selection, the client lookup and the announcement all speak of
    // the same seat.
    const std::uint8_t seat = actingSlot(m_seat);
    if (s == nullptr || !sendersOwn(m_trader.get()) ||
        !DbAccess::selectBattleShip(*s, m_ship.get(), m_trader.get(), seat)) {
        return;
    }
    // The ship comes from the client's record, not from the request. A seat without a client or a
    // ship skips this step, but the selection is still announced.
    if (const ClientRecord* client = s->clients().at(seat); client != nullptr && client->battleShip) {
        client->battleShip->setAutoSteering(true); // never for a sinking ship
    }
    auto* select = new ServerActionSeaBattleSendSelectShip(*s);
    select->set(m_trader.get(), m_ship.get(), seat);
    queueAction(*s, select);
}

// ---- 111: a tower's volley ----

ServerActionTownBattleTowerHaste::ServerActionTownBattleTowerHaste() = default;
ServerActionTownBattleTowerHaste::ServerActionTownBattleTowerHaste(Database::Building* tower) : m_tower(tower) {}
ServerActionTownBattleTowerHaste::~ServerActionTownBattleTowerHaste() = default;

// Works out the volley's order byte and the step of its next shot. With interval 6 and long reload
// 20, half is 3 and shots are 16 / 3 = 5, so the order is kVolleyBase + 5. At step 100 the next
// shot is due by step 103.
ServerActionTownBattleTowerHaste::Volley ServerActionTownBattleTowerHaste::volleyOf(std::uint8_t interval,
                                                                                    std::uint8_t longReload,
                                                                                    const std::uint32_t* now,
                                                                                    std::uint32_t due)
{
    // Shots at half the interval for four fifths of the long reload.
    std::uint32_t half = interval / 2u;
    // Whole-number division rounds down: a long reload of 9 gives 36 / 5 = 7 shots.
    std::uint32_t shots = 4u * longReload / 5u;
    // An interval of 0 or 1 halves to 0, which must not become a divisor. Below 4 the shots stay
    // undivided and the spacing is one step.
    if (half > 1) {
        shots /= half;
    } else {
        half = 1;
    }
    Volley volley;
    volley.order = static_cast<std::uint8_t>(kVolleyBase + shots);
    // Without a clock there is nothing to count from, so the tower keeps its due step.
    if (now == nullptr) {
        volley.due = due;
    } else {
        const std::uint32_t next = *now + half;
        // A shot already due sooner is not put off. At step 100 with next at 103, a due step of
        // 102 stays, while 110 or a past 90 becomes 103.
        volley.due = due > *now && due < next ? due : next;
    }
    return volley;
}

void ServerActionTownBattleTowerHaste::execute(Shared::ActionContext&)
{
    ServerData* s = server();
    if (s == nullptr || !m_tower || !m_tower->town) {
        return;
    }
    Database::Town& town = *m_tower->town;
    Database::TownBattle* battle = town.townBattle.get();
    if (!underSiege(town) || battle == nullptr) {
        return;
    }
    // The tower's place among the defenders is also its index into towers(), so the index is
    // checked against both lists before use.
    const auto& defenders = battle->defenders();
    std::size_t index = 0;
    while (index < defenders.size() && defenders[index].get() != m_tower.get()) {
        ++index;
    }
    if (index >= defenders.size() || index >= battle->towers().size() ||
        battle->towers()[index].orderByte != kNoVolley) {
        return;
    }
    // The tower's building stage selects its row in the unit rules; a stage beyond the table drops
    // the request.
    const std::uint32_t stage = Shared::DbAccess::buildingStage(m_tower.get());
    const auto& units = s->rules().townBattle.units;
    if (stage >= units.size()) {
        return;
    }
    const Database::World* world = town.getWorld();
    const std::uint32_t now = world != nullptr ? world->worldTime() : 0;
    // A town without a world passes null instead of time 0, which volleyOf would take for a real
    // step. The tower's order field is its due step, whereas orderByte holds the volley.
    const Volley volley = volleyOf(units[stage].reloadSteps, units[stage].longReloadSteps,
                                   world != nullptr ? &now : nullptr, battle->towers()[index].order);
    battle->setTowerOrder(static_cast<std::uint32_t>(index), volley.order, volley.due);
}

// ---- 112: a donation ----

ServerActionUpgradeDonation::ServerActionUpgradeDonation() = default;
ServerActionUpgradeDonation::ServerActionUpgradeDonation(Database::Trader* trader, Database::Town* town,
                                                         std::int32_t amount, std::uint8_t projectKind)
    : m_trader(trader), m_town(town), m_amount(amount), m_projectKind(projectKind)
{
}
ServerActionUpgradeDonation::~ServerActionUpgradeDonation() = default;

void ServerActionUpgradeDonation::execute(Shared::ActionContext&)
{
    ServerData* s = server();
    // Zero and negative amounts are refused here, so donateToUpgrade is given only positive sums.
    if (s == nullptr || !m_trader || !m_town || !sendersOwn(m_trader.get()) || m_amount <= 0) {
        return;
    }
    Database::Trader& trader = *m_trader;
    // The donor needs player data, an office in this very town and a rank in byteH strictly above
    // kLastRankWithoutDonation.
    if (!trader.playerData || trader.findOffice(m_town.get()) == nullptr || trader.byteH <= kLastRankWithoutDonation) {
        return;
    }
    DbAccess::donateToUpgrade(*m_town, *s, trader, m_projectKind, m_amount);
}

// ---- 113: a tower's upgrade ----

ServerActionUpgradeTower::ServerActionUpgradeTower() = default;
ServerActionUpgradeTower::ServerActionUpgradeTower(Database::Building* tower, Database::Trader* trader,
                                                   std::uint8_t level)
    : m_tower(tower), m_trader(trader), m_level(level)
{
}
ServerActionUpgradeTower::~ServerActionUpgradeTower() = default;

void ServerActionUpgradeTower::execute(Shared::ActionContext&)
{
    ServerData* s = server();
    if (s == nullptr || !m_tower || !m_tower->town || !m_trader || !m_trader->world || !sendersOwn(m_trader.get())) {
        return;
    }
    const Database::Town& town = *m_tower->town;
    // Three conditions beyond ownership: the trader is mayor of the tower's town, no battle is
    // going on there, and the world has the kTowerResearch flag set.
    if (!isMayor(town, *m_trader) || underSiege(town) || (m_trader->world->stateFlags() & kTowerResearch) == 0) {
        return;
    }
    // Stage 0 towers go up to 1 or 2, stage 3 towers to 4 or 5.
    const std::uint32_t stage = Shared::DbAccess::buildingStage(m_tower.get());
    // Any other stage has no upgrade from here, so a tower at 1, 2, 4 or 5 is left as it is.
    if (stage != 0 && stage != 3) {
        return;
    }
    // Each starting stage allows the top level and the one below it. A stage 0 tower asked for
    // level 3 is refused.
    const std::uint32_t top = stage == 0 ? 2 : 5;
    if (m_level != top && m_level != top - 1) {
        return;
    }
    // The level change is queued ahead of the rebuild notice, so the notice follows the change it
    // belongs to.
    queueAction(*s, new ServerActionDbUpdate<Shared::DbActionUpgradeTower>(*s, m_tower.get(), m_level));
    queueAction(*s, new ServerActionSendBuildingRebuild(*s, m_tower.get(), true));
}

// ---- 114: a town building's upgrade ----

ServerActionUpgradeBuilding::ServerActionUpgradeBuilding() = default;
ServerActionUpgradeBuilding::ServerActionUpgradeBuilding(Database::Building* building, Database::Trader* trader,
                                                         std::int32_t cost)
    : m_building(building), m_trader(trader), m_cost(cost)
{
}
ServerActionUpgradeBuilding::~ServerActionUpgradeBuilding() = default;

void ServerActionUpgradeBuilding::execute(Shared::ActionContext&)
{
    ServerData* s = server();
    // The building's town is tested before isMayor dereferences it. The mayor alone may upgrade.
    if (s == nullptr || !m_trader || !m_building || !m_building->town || !sendersOwn(m_trader.get()) ||
        !isMayor(*m_building->town, *m_trader)) {
        return;
    }
    // Priced before the upgrade changes the building.
    const std::int32_t cost = Shared::DbAccess::upgradeBuildingCost(s->rules(), m_building->type, *m_building->town);
    // A refused upgrade ends here, before any money moves or a message is sent.
    if (!DbAccess::upgradeTownBuilding(*s, *m_building)) {
        return;
    }
    // The charge is the cost with its sign turned: 5000 becomes -5000. The smallest 32-bit value
    // has no positive counterpart, and negating it would overflow, so it becomes the largest value
    // instead.
    const std::int32_t charge = cost == std::numeric_limits<std::int32_t>::min() ? std::numeric_limits<std::int32_t>::max()
                                                                                : -cost;
    DbAccess::changeMoney(*m_trader, DbAccess::MoneyCategory::Unbooked, *s, charge, true);
    queueAction(*s, new ServerActionMessageBuildingUpgraded(m_trader.get(), m_building.get()));
}

// ---- 115: a mission's answer ----

ServerActionMissionUserAction::ServerActionMissionUserAction() = default;
ServerActionMissionUserAction::ServerActionMissionUserAction(Database::Mission* mission, std::int32_t action,
                                                             std::int32_t value, std::uint8_t flag)
    : m_mission(mission), m_action(action), m_value(value), m_flag(flag)
{
}
ServerActionMissionUserAction::~ServerActionMissionUserAction() = default;

// Giving up is handled by the mission manager itself; any other answer is posted as a message to
// the logic running the mission.
void ServerActionMissionUserAction::execute(Shared::ActionContext&)
{
    ServerData* s = server();
    if (s == nullptr || !m_mission || !sendersOwn(m_mission->trader())) {
        return;
    }
    MissionManager& missions = s->missions();
    if (m_action == kGiveUp) {
        missions.removeMission(*m_mission);
        // The mission has just been removed, so it must not go on to the lookup below.
        return;
    }
    // Only a running mission has a logic to hear the answer.
    if (const std::optional<std::uint16_t> logic = missions.logicIndex(*m_mission)) {
        // The message is addressed by the logic's index. A mission without one has no recipient,
        // and its answer is dropped.
        post(*s, new MsgMissionUserAction(*logic, m_mission.get(), m_action, m_value, m_flag));
    }
}

} // namespace Server
