/*
 * Ends a sea battle on the applying side and carries that ending over the wire. Applying it first
 * returns the two convoys in the way the battle's kind and result side call for, then dissolves
 * the battle. Returning them needs a sea map; without one, only the dissolving takes place.
 * Writing the action also drops the battle from the translation, so the id sent is the last use of
 * that mapping.
 */
#include "shared/DbAction/SeaBattle/DbActionSeaBattleDestroy.h"

#include "database/Battles/SeaBattle.h"
#include "database/Fleet/Convoy.h"
#include "database/Towns/Town.h"
#include "database/World/World.h"
#include "shared/DbAction/ActionContext.h"
#include "shared/DbAction/SeaBattle/BattleConvoyFields.h"
#include "shared/Map/SeaMap.h"
#include "shared/Sync/Translation.h"

namespace Shared {

namespace {

// The kinds of battle, by how their parties leave it.
constexpr std::uint8_t kMeeting = 0;   // both sail on
constexpr std::uint8_t kBlockade = 1;  // A blockades, B sails on
constexpr std::uint8_t kPortRaid = 2;  // A blockades, B returns to its port
constexpr std::uint8_t kTownAttack = Database::SeaBattle::kKindTownAttack; // A defends a town

// The town of the world whose defence convoy the convoy is.
Database::Town* defendedTown(const Database::World* world, const Database::Convoy& convoy)
{
    if (world == nullptr) {
        return nullptr;
    }
    for (const Core::RefPtr<Database::Town>& town : world->towns()) {
        if (town && town->defenceConvoy.get() == &convoy) {
            return town.get();
        }
    }
    return nullptr;
}

// The isTown test must come before the cast, since a location can be a hideout that is no town.
Database::Town* townOf(Database::Hideout* location)
{
    return location != nullptr && location->isTown() ? static_cast<Database::Town*>(location) : nullptr;
}

void forgetTargets(Database::Convoy& convoy)
{
    convoy.setTargetTown(nullptr);
    convoy.setFollowTarget(nullptr);
}

// Updates the three places that record a convoy in port: the town's list, the convoy's location
// and its state.
void settleInTown(Database::Town& town, Database::Convoy& convoy)
{
    addToLocation(town, convoy);
    convoy.setLocation(&town);
    setConvoyBattleState(convoy, kConvoyNew);
}

} // namespace

DbActionSeaBattleDestroy::DbActionSeaBattleDestroy(Database::SeaBattle* battle, std::uint8_t result)
    : m_battle(battle), m_result(result)
{
}

DbActionSeaBattleDestroy::~DbActionSeaBattleDestroy() = default;

void DbActionSeaBattleDestroy::apply(ActionContext& context)
{
    if (!m_battle) {
        return;
    }
    // This extra reference keeps the battle alive until dissolve has finished, whatever happens to
    // m_battle meanwhile.
    const Core::RefPtr<Database::SeaBattle> battle = m_battle;
    if (SeaMap* seaMap = context.seaMap()) {
        // The parties go back first, because returnParties still reads the battle's convoys, kind,
        // world and map node.
        returnParties(*seaMap, *battle);
    }
    battle->dissolve();
}

void DbActionSeaBattleDestroy::returnParties(SeaMap& seaMap, Database::SeaBattle& battle)
{
    const Core::RefPtr<Database::Convoy> a(battle.firstParty());
    const Core::RefPtr<Database::Convoy> b(battle.secondParty());
    // The cell is copied before the marker node leaves the map, as the cases below use it after
    // the removal.
    const Database::SeaMapCell field = battle.mapNode().cell();
    // The outcome is read from the battle itself, not from this action's result byte.
    const bool held = battle.resultSide() == kOutcomeHeld;
    switch (battle.kind()) {
    case kMeeting:
        seaMap.removeNode(battle.mapNode());
        if (b) {
            seaMap.addConvoyAtBattle(b.get(), &battle);
            setConvoyBattleState(*b, kConvoyAtSea);
            if (battle.world() != nullptr) {
                setConvoyBattleEndTime(*b, battle.world()->worldTime());
            }
        }
        if (a) {
            seaMap.addConvoyAtBattle(a.get(), &battle);
            setConvoyBattleState(*a, kConvoyAtSea);
        }
        break;
    case kBlockade:
        seaMap.removeNode(battle.mapNode());
        if (a) {
            // Without a location, A goes back on the map at its own last cell, not the battle's,
            // and its order is cleared. With a location it keeps both and only changes state.
            if (a->location() == nullptr) {
                seaMap.addConvoy(a.get(), a->mover().cell(), a->mover().heading());
                setConvoyOrder(*a, 0);
            }
            setConvoyBattleState(*a, kConvoyBlockading);
        }
        if (b) {
            // When the outcome is held, B is stopped and loses its target town and follow target
            // before it is put on the map. Otherwise it keeps its targets and is routed to the
            // battle's cell.
            if (held) {
                b->mover().stop();
                forgetTargets(*b);
                seaMap.addConvoy(b.get(), field, b->mover().heading());
            } else {
                seaMap.addConvoy(b.get(), field, b->mover().heading());
                seaMap.routeConvoyTo(b.get(), field);
            }
            setConvoyBattleState(*b, kConvoyAtSea);
        }
        break;
    case kPortRaid:
        seaMap.removeNode(battle.mapNode());
        if (a) {
            setConvoyBattleState(*a, kConvoyBlockading);
        }
        if (b) {
            Database::Town* town = townOf(b->location());
            if (b->location() == nullptr) {
                seaMap.addConvoy(b.get(), field, b->mover().heading());
            } else if (town != nullptr && town->defenceConvoy.get() == b.get()) {
                setConvoyBattleState(*b, kConvoyNew);
                addToLocation(*town, *b);
            } else {
                seaMap.leavePort(b.get());
                setConvoyBattleState(*b, kConvoyAtSea);
            }
        }
        break;
    case kTownAttack:
        seaMap.removeNode(battle.mapNode());
        if (b) {
            seaMap.addConvoyAtBattle(b.get(), &battle);
            setConvoyBattleState(*b, kConvoyAtSea);
        }
        if (a) {
            // The town is looked up before setDefenceConvoy clears the link that identifies it.
            Database::Town* town = defendedTown(battle.world(), *a);
            if (town != nullptr && held) {
                settleInTown(*town, *a);
                // A keeps its order and remains the town's defence convoy, so the clearing below
                // is skipped.
                break;
            }
            setConvoyOrder(*a, 0);
            if (town != nullptr) {
                // A loses the defence duty but still settles in the town as an ordinary convoy;
                // only without a town does it return to the sea map.
                town->setDefenceConvoy(nullptr, 0);
                settleInTown(*town, *a);
            } else {
                seaMap.addConvoyAtBattle(a.get(), &battle);
                setConvoyBattleState(*a, kConvoyAtSea);
            }
        }
        break;
    default:
        break;
    }
}

void DbActionSeaBattleDestroy::writeBattle(const DbActionSeaBattleDestroy& self, Translation& translation,
                                           ActionWriter& out)
{
    // The id must be fetched before remove, which takes the battle out of the translation. Id 0
    // stands for no battle, and no result byte follows it.
    const std::uint32_t id = self.m_battle ? translation.getId(*self.m_battle) : 0;
    out.u32(id);
    if (self.m_battle) {
        translation.remove(*self.m_battle);
    }
    if (id != 0) {
        out.u8(self.m_result);
    }
}

void DbActionSeaBattleDestroy::readBattle(DbActionSeaBattleDestroy& self, Translation& translation, ActionReader& in)
{
    const std::uint32_t id = in.u32();
    if (id != 0) {
        // The result byte is read even when the id matches no battle here, because the writer sent
        // it and the stream must stay aligned.
        in.gone(translation, id, self.m_battle);
        self.m_result = in.u8();
    }
}

} // namespace Shared
