/*
 * Turns the meeting of two convoys into a queued battle. Each start function makes a creation
 * action, settles whether the battle is automatic or fought in real time, and has one fill check
 * the situation, slot the ships and place the sides. A refused fill ends the start with nothing
 * queued. After a successful one `begin` mans the ships, marks both convoys for the clients and
 * queues the action, with a pause behind it in real time. When the action later executes, it
 * counts the battle and may queue the first battle speed.
 */
#include "server/Battles/SeaBattleCreate.h"

#include "database/Battles/SeaBattle.h"
#include "database/Fleet/Convoy.h"
#include "database/Fleet/Ship.h"
#include "database/SeaMap/HideoutData.h"
#include "database/Towns/Town.h"
#include "database/Traders/Trader.h"
#include "database/World/World.h"
#include "server/Battles/SeaBattleSeats.h"
#include "server/Engine/ClientList.h"
#include "server/Engine/ServerActionDbUpdate.h"
#include "server/Engine/ServerData.h"
#include "server/Engine/SyncSet.h"
#include "server/Engine/SystemActions.h"
#include "server/Fleet/ConvoyOrders.h"
#include "server/World/ServerSeaMap.h"
#include "shared/DbAction/Convoy/ConvoyChanges.h"
#include "shared/DbAction/SeaBattle/BattleConvoyFields.h"
#include "shared/SeaBattle/SeaBattleGeometry.h"
#include "shared/Sync/StepTimer.h"

namespace Server {

namespace {

using Database::Convoy;
using Database::Trader;

constexpr std::uint8_t kChronicleRouteAttack = 64;
constexpr std::int32_t kFirstBattleSpeed = Shared::StepTimer::kFirstBattleSpeed;

// Every fill asks this of both convoys, so a convoy already fighting is not drawn into a second
// battle.
bool inBattle(const Convoy& convoy) { return convoy.mode() == Shared::kConvoyInSeaBattle; }

// On the sea map, and not a convoy that has just reached a port and waits there for its entry:
// the harbour shelters it before anyone comes alongside.
bool atSea(ServerData& server, const Convoy& convoy)
{
    return Shared::isOnSeaMap(convoy) && !server.seaMap().isPuttingIntoPort(convoy);
}

// The pirate kinds form one closed range; a missing owner is no pirate. `chronicleRouteAttack` is
// narrower and accepts only the first kind of the range.
bool isPirate(const Trader* owner)
{
    return owner != nullptr && owner->kind >= Trader::kFirstPirateKind && owner->kind <= Trader::kLastPirateKind;
}

// Null when the town has no data part or nobody blockades it, so callers must test the answer
// before using it.
Convoy* blockaderOf(const Database::Town& town) { return town.dataPart ? town.dataPart->blockade.get() : nullptr; }

// Whether the convoy is a side of any battle of the world.
bool isBattleSide(const Database::World* world, const Convoy* convoy)
{
    if (world == nullptr) {
        return false;
    }
    for (const auto& battle : world->seaBattles()) {
        // Entries of the battle list can be empty and are passed over.
        if (battle && (battle->firstParty() == convoy || battle->secondParty() == convoy)) {
            return true;
        }
    }
    return false;
}

// Both sides have owners, and not the same one.
bool differentOwners(const Convoy& a, const Convoy& b)
{
    // The null tests are needed besides the comparison: an owned and an ownerless convoy would
    // otherwise count as enemies.
    return a.owner() != nullptr && b.owner() != nullptr && a.owner() != b.owner();
}

// The opposite heading. The sum is not wrapped here: 4.0 gives about 7.14, beyond a full turn.
float behind(float heading) { return heading + Shared::kBattlePi; }

using DbAccess::seatedPlayerSide;

// Either convoy may be null and then counts as unseated, which lets the starts ask before they
// know whether a town has a blockader.
bool anySeatedSide(ServerData& server, const Convoy* a, const Convoy* b)
{
    return seatedPlayerSide(server, a) || seatedPlayerSide(server, b);
}

// What every start does once the battle's fill has succeeded: the fighting ships are manned
// first, the clients get both convoys whole, the battle is created and, fought in real time (only
// ever with a seated player on a side), the clock waits for the player's decision.
void begin(ServerData& server, Core::RefPtr<ServerActionSeaBattleSendCreate> action, Convoy& a, Convoy& b,
           bool realTime)
{
    DbAccess::distributeCrew(a);
    DbAccess::distributeCrew(b);
    DbAccess::syncBattleConvoys(a, server, b);
    // `action` is this function's own copy of the pointer: releasing it hands that reference to
    // the queue, while the caller's pointer still holds the action.
    queueAction(server, action.release());
    if (realTime) {
        // Queued behind the creation, so the battle comes first and the pause after it.
        queueAction(server, new ServerActionSystemPause(ServerData::kSeaBattlePause, server, true));
    }
}

std::uint32_t stateFor(bool automatic)
{
    return automatic ? ServerActionSeaBattleSendCreate::kAutomatic : ServerActionSeaBattleSendCreate::kRealTime;
}

} // namespace

// Starts without parties; the kind given here is provisional, as each fill sets parties and kind
// through `setParties`.
ServerActionSeaBattleSendCreate::ServerActionSeaBattleSendCreate(ServerData& server)
    : Shared::DbActionSeaBattleCreate(server.simulation().world(), nullptr, nullptr, kKindAtSea), m_server(&server)
{
}

bool ServerActionSeaBattleSendCreate::setAtSea(Convoy* attacker, Convoy* defender, std::uint32_t state)
{
    // All conditions are tested before anything is set, so a refusal here leaves the action as it
    // was.
    if (m_server == nullptr || attacker == nullptr || defender == nullptr || !atSea(*m_server, *attacker) ||
        !atSea(*m_server, *defender) || !differentOwners(*attacker, *defender) || inBattle(*attacker) ||
        inBattle(*defender)) {
        return false;
    }
    setParties(attacker, defender, kKindAtSea);
    // Slotting the attacker first gives it the first slots. Only its answer counts: an attacker
    // with no ship to fight stops the battle, the defender's result is not looked at. By then the
    // parties are already set, so a refused action must be dropped.
    const bool attackerFights = shipSlot(attacker, kSideA);
    shipSlot(defender, kSideB);
    if (!attackerFights) {
        return false;
    }
    setFirstPoint(attacker->mover().x(), attacker->mover().y(), attacker->mover().heading());
    setSecondPoint(defender->mover().x(), defender->mover().y(), defender->mover().heading());
    setValue(state);
    rollWind();
    return true;
}

bool ServerActionSeaBattleSendCreate::setSally(Convoy* blockader, Convoy* pirates, std::uint32_t state)
{
    // Only the blockader has to be on the sea map; the pirates' own position is neither tested nor
    // used.
    if (m_server == nullptr || blockader == nullptr || pirates == nullptr || !Shared::isOnSeaMap(*blockader) ||
        !differentOwners(*blockader, *pirates) || inBattle(*blockader) || inBattle(*pirates)) {
        return false;
    }
    setParties(blockader, pirates, kKindAtSea);
    const bool blockaderFights = shipSlot(blockader, kSideA);
    shipSlot(pirates, kSideB);
    if (!blockaderFights) {
        return false;
    }
    const Database::Mover& at = blockader->mover();
    setFirstPoint(at.x(), at.y(), at.heading());
    // Both sides share the blockader's spot and point in opposite directions: with the blockader
    // at heading 1.0 the pirates get about 4.14.
    setSecondPoint(at.x(), at.y(), behind(at.heading()));
    setValue(state);
    rollWind();
    return true;
}

bool ServerActionSeaBattleSendCreate::setBlockade(Database::Town& town, Convoy* arriving, std::uint32_t state)
{
    // Null is possible here and is refused by the test below, before the blockader is
    // dereferenced.
    Convoy* blockader = blockaderOf(town);
    // A blockader of the arriving convoy's own owner is no enemy (the callers see to it; the
    // battle must not begin even so).
    if (m_server == nullptr || arriving == nullptr || inBattle(*arriving) || blockader == nullptr ||
        inBattle(*blockader) || !Shared::isOnSeaMap(*arriving) || !differentOwners(*blockader, *arriving) ||
        isBattleSide(world(), blockader) || isBattleSide(world(), arriving)) {
        return false;
    }
    setParties(blockader, arriving, kKindBlockade);
    shipSlot(blockader, kSideA);
    shipSlot(arriving, kSideB);
    const Database::Mover& at = arriving->mover();
    // The blockader is placed at the town's map node, not at its own mover, and points opposite to
    // the arriving convoy, which keeps its place and heading.
    setFirstPoint(town.mapNode.x(), town.mapNode.y(), behind(at.heading()));
    setSecondPoint(at.x(), at.y(), at.heading());
    rollWind();
    setValue(state);
    return true;
}

bool ServerActionSeaBattleSendCreate::setPortExit(Convoy* leaving, std::uint32_t state)
{
    Database::Town* town = leaving != nullptr ? leaving->getTown() : nullptr;
    Convoy* blockader = town != nullptr ? blockaderOf(*town) : nullptr;
    // A null `leaving` has left `town` null, so the town test must stay ahead of the first use of
    // `*leaving`.
    if (m_server == nullptr || town == nullptr || inBattle(*leaving) || blockader == nullptr || inBattle(*blockader) ||
        !differentOwners(*blockader, *leaving)) {
        return false;
    }
    setParties(blockader, leaving, kKindPortExit);
    shipSlot(blockader, kSideA);
    shipSlot(leaving, kSideB);
    // Both sides start at the town's map node: the blockader takes the leaving convoy's heading
    // and the leaving convoy the opposite one.
    const float heading = leaving->mover().heading();
    setFirstPoint(town->mapNode.x(), town->mapNode.y(), heading);
    setSecondPoint(town->mapNode.x(), town->mapNode.y(), behind(heading));
    setValue(state);
    rollWind();
    return true;
}

bool ServerActionSeaBattleSendCreate::setPortRaid(Convoy* raider, Convoy* defence, std::uint32_t state)
{
    // The two sea map tests differ on purpose of the situation: the raider must be out on the map,
    // the defence must belong to a town and be off it.
    if (m_server == nullptr || raider == nullptr || defence == nullptr || defence->getTown() == nullptr ||
        !Shared::isOnSeaMap(*raider) || Shared::isOnSeaMap(*defence) || !differentOwners(*raider, *defence) ||
        inBattle(*raider) || inBattle(*defence)) {
        return false;
    }
    // The defence is side A, yet the raider's ships take the first slots.
    setParties(defence, raider, kKindPortRaid);
    // The side given to `shipSlot` chooses the slots, not the party: the raider is the second
    // party and still fills side A's slots. A raider with no ship to fight stops the battle.
    const bool raiderFights = shipSlot(raider, kSideA);
    shipSlot(defence, kSideB);
    if (!raiderFights) {
        return false;
    }
    const Database::Mover& at = raider->mover();
    setFirstPoint(at.x(), at.y(), behind(at.heading()));
    setSecondPoint(at.x(), at.y(), at.heading());
    setValue(state);
    rollWind();
    return true;
}

// Fills call this only after their last refusal, so a refused battle draws nothing from the
// server's random numbers. Without a server the angle stays unchanged.
void ServerActionSeaBattleSendCreate::rollWind()
{
    if (m_server != nullptr) {
        setWindAngle(m_server->random().nextFloat() * Shared::kBattleTwoPi);
    }
}

void ServerActionSeaBattleSendCreate::execute(Shared::ActionContext& context)
{
    // The shared creation has to run first, because `battle()` is read right after it; if it
    // yields no battle, nothing is counted and the speed stays.
    Shared::DbActionSeaBattleCreate::execute(context);
    const Database::SeaBattle* created = battle();
    if (m_server != nullptr && created != nullptr) {
        ++m_server->tally().seaBattles;
    }
    if (m_server != nullptr && created != nullptr && created->firstParty() != nullptr && created->realTime()) {
        queueAction(*m_server, new ServerActionSystemSpeed(*m_server, kFirstBattleSpeed));
    }
}

namespace DbAccess {

// Human ownership alone is not enough: some client record must hold the same trader as the
// convoy's owner. A null convoy answers false.
bool seatedPlayerSide(ServerData& server, const Convoy* convoy)
{
    if (convoy == nullptr || !Database::isHumanPlayer(convoy->owner())) {
        return false;
    }
    const ClientList& clients = server.clients();
    // The index is narrowed to eight bits for the lookup, so the loop also ends before `kNoSlot`,
    // whatever the slot count.
    for (std::size_t slot = 0; slot < clients.slotCount() && slot < ClientList::kNoSlot; ++slot) {
        const ClientRecord* client = clients.at(static_cast<std::uint8_t>(slot));
        if (client != nullptr && client->trader.get() == convoy->owner()) {
            return true;
        }
    }
    return false;
}

void syncBattleConvoys(Convoy& a, ServerData& server, Convoy& b)
{
    SyncSet* set = server.clients().syncSet();
    // Here a human owner suffices, seated or not; a battle between two other owners marks nothing.
    if (set == nullptr || !(Database::isHumanPlayer(a.owner()) || Database::isHumanPlayer(b.owner()))) {
        return;
    }
    for (Convoy* convoy : {&a, &b}) {
        set->addConvoy(convoy);
        for (const auto& ship : convoy->ships()) {
            if (ship) {
                set->addShip(ship.get());
            }
        }
    }
}

void chronicleRouteAttack(RuleContext& context, const Convoy& attacker, const Convoy& defender)
{
    Database::World* world = context.currentWorld();
    const Trader* pirate = attacker.owner();
    const Trader* player = defender.owner();
    // Reports only attacks by the first pirate kind on a human player's convoy whose order is the
    // trade route; every other pairing leaves the chronicle alone.
    if (world == nullptr || pirate == nullptr || pirate->kind != Trader::kFirstPirateKind ||
        !Database::isHumanPlayer(player) || defender.state() != Shared::kOrderTradeRoute) {
        return;
    }
    writeChronicle(context, world, kChronicleRouteAttack, player->id(),
                   static_cast<std::uint16_t>(defender.nameValue()), pirate->nameBytes.familyName);
}

bool startSeaBattle(ServerData& server, Convoy* attacker, Convoy* defender)
{
    const auto action = Core::makeRef<ServerActionSeaBattleSendCreate>(server);
    // Automatic is the default, and the defender's part below can only turn it off. One seated
    // side with a fitting order is therefore enough for real time, whatever the other side is
    // doing.
    bool automatic = true;
    if (attacker != nullptr && attacker->owner() != nullptr) {
        if (isPirate(attacker->owner())) {
            // Pirates are armed before `setAtSea` slots the ships, so the choice is made on the
            // armed convoy.
            armConvoy(server, *attacker);
        } else if (seatedPlayerSide(server, attacker)) {
            // A seated attacker fights in person only without an order or on escort; under any
            // other order the rules decide.
            automatic = attacker->state() != Shared::kOrderNone && attacker->state() != Shared::kOrderEscort;
        }
    }
    if (defender != nullptr && defender->owner() != nullptr) {
        if (isPirate(defender->owner())) {
            armConvoy(server, *defender);
        } else if (seatedPlayerSide(server, defender)) {
            // The defender's list is wider than the attacker's, adding following and expedition. A
            // seated player's convoy on a trade route falls to the default and is fought
            // automatically.
            switch (defender->state()) {
            case Shared::kOrderNone:
            case Shared::kOrderFollowing:
            case Shared::kOrderEscort:
            case Shared::kOrderExpedition:
                automatic = false;
                break;
            default:
                break;
            }
        }
    }
    // Null convoys are refused in here, which is why both pointers can be dereferenced afterwards.
    if (!action->setAtSea(attacker, defender, stateFor(automatic))) {
        return false;
    }
    begin(server, action, *attacker, *defender, !automatic);
    if (automatic) {
        chronicleRouteAttack(server.context(), *attacker, *defender);
    }
    return true;
}

bool startHideoutSally(Convoy* blockader, ServerData& server, Convoy* pirates)
{
    const auto action = Core::makeRef<ServerActionSeaBattleSendCreate>(server);
    // Only the blockader's seat is asked about; the pirates' side does not influence the choice.
    const bool automatic = !seatedPlayerSide(server, blockader);
    if (!action->setSally(blockader, pirates, stateFor(automatic))) {
        return false;
    }
    begin(server, action, *blockader, *pirates, !automatic);
    return true;
}

bool startBlockadeBattle(Database::Town& town, ServerData& server, Convoy& convoy, bool automatic)
{
    const auto action = Core::makeRef<ServerActionSeaBattleSendCreate>(server);
    // The caller's wish for an automatic battle stands; a wish for real time is overruled when
    // neither side is seated.
    automatic = automatic || !anySeatedSide(server, blockaderOf(town), &convoy);
    if (!action->setBlockade(town, &convoy, stateFor(automatic))) {
        return false;
    }
    // After a successful fill `partyA` is the town's blockader and not null.
    begin(server, action, *action->partyA(), convoy, !automatic);
    return true;
}

bool startPortExitBattle(Convoy& convoy, ServerData& server, bool automatic)
{
    const auto action = Core::makeRef<ServerActionSeaBattleSendCreate>(server);
    const Database::Town* town = convoy.getTown();
    // A convoy without a town is passed on as having no blockader; `setPortExit` then refuses the
    // battle.
    automatic = automatic || !anySeatedSide(server, town != nullptr ? blockaderOf(*town) : nullptr, &convoy);
    if (!action->setPortExit(&convoy, stateFor(automatic))) {
        return false;
    }
    begin(server, action, *action->partyA(), convoy, !automatic);
    return true;
}

bool startPortRaidBattle(Convoy* raider, ServerData& server, Convoy* defence)
{
    const auto action = Core::makeRef<ServerActionSeaBattleSendCreate>(server);
    const bool automatic = !anySeatedSide(server, raider, defence);
    if (!action->setPortRaid(raider, defence, stateFor(automatic))) {
        return false;
    }
    // The defence goes first because it is side A, although the raider is the one attacking.
    begin(server, action, *defence, *raider, !automatic);
    return true;
}

} // namespace DbAccess

} // namespace Server
