/*
 * Decides a sea battle by calculation instead of sailing it out. Both sides' strengths, each with
 * a random spread, give a ratio of side A to side B, from which follow the winner, a damage factor
 * for each side and the worth of the plunder. The order of steps matters: damage sinks ships, sunk
 * ships shrink the holds, and the holds shed what no longer fits before free space for booty is
 * measured. Then the battle's outcome is settled, and if a player is involved a report is queued.
 * The battle is changed in place, and random draws are taken in a fixed order.
 */
#include "server/Battles/SeaBattleAuto.h"

#include "core/MT19937.h"
#include "database/Battles/BattleReport.h"
#include "database/Battles/SeaBattle.h"
#include "database/Battles/SeaBattleShip.h"
#include "database/Fleet/Captain.h"
#include "database/Fleet/Convoy.h"
#include "database/Fleet/Ship.h"
#include "database/Trade/GoodsContainer.h"
#include "database/Traders/Trader.h"
#include "database/World/World.h"
#include "server/Battles/SeaBattlePlunder.h"
#include "server/Engine/ServerActionDbUpdate.h"
#include "server/Engine/ServerData.h"
#include "server/Engine/SystemActions.h"
#include "server/World/WorldRules.h"
#include "shared/Data/Files/DataMgr.h"
#include "shared/DbAction/Convoy/DbActionConvoyBattleReport.h"
#include "shared/SeaBattle/SeaBattleFields.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace Server {

namespace {

using Database::Convoy;
using Database::SeaBattle;

// A battle created to be resolved waits this many updates before it is.
constexpr std::uint32_t kWaitingUpdates = 128;
// A strength below this counts as none.
constexpr float kLeastStrength = 1.1920929e-7f;
// The report's ratio when the player's side has no strength.
constexpr float kNoRatio = 9999.0f;
// The strength ratio taken when side B has no strength.
constexpr float kRatioWithoutDefender = 1.2f;
// From this ratio on side A wins clearly; below its inverse side B does.
constexpr float kClearWin = 1.15f;
// The inverse of kClearWin, rounded: 1 / 1.15 = 0.8696.
constexpr float kClearLoss = 0.8696f;
// Used twice: as the largest random bonus on a side's strength, and as the scale of both damage
// factors when a defender breaks off after a narrow defeat.
constexpr float kSpread = 0.2f;
constexpr float kSkillPerLevel = 0.02f;
// Twenty sailors weigh as much as one point of the ship's valueByte: 20 * 0.05 = 1.
constexpr float kCrewPerGun = 0.05f;
// A captain takes a prize ship from this whole level of his battle skill on.
constexpr std::uint8_t kPrizeSkill = 5;

// Convoy tasks that keep a defender in the fight.
constexpr std::uint32_t kTaskPiracy = 4;
// Unlike kTaskPiracy, this mode holds the defender only when its convoy has no owner or belongs to
// a town trader.
constexpr std::uint32_t kTaskRaider = 6;

// The retreat levels a resolved real-time battle leaves, by the player's side.
constexpr std::uint32_t kPlayerAClearWin = 0;
// The ratio band, 0 or 1, is added to these bases, so side A's player gets level 0 or 1 and side
// B's player 4 or 5.
constexpr std::uint32_t kPlayerBClearWin = 4;

// Report flags.
constexpr std::uint8_t kReportPlayerIsA = 0x10;
// Both flags lie above the low four bits of the report byte, which carry the time and the ratio
// band.
constexpr std::uint8_t kReportDefenderMayBreakOff = 0x20;

// A missing convoy counts as not owned by a player, so callers may pass a party unchecked.
bool ownedByPlayer(const Convoy* convoy) { return convoy != nullptr && Database::isHumanPlayer(convoy->owner()); }

// Whole sailors: a started thousandth counts as a sailor.
std::uint32_t wholeSailors(const Database::Ship& ship)
{
    // The crew is kept in thousandths of a sailor: 2000 gives 2, 2001 gives 3 and 0 stays 0. The
    // sum is taken in 64 bits so that adding 999 cannot wrap.
    return static_cast<std::uint32_t>((std::uint64_t{static_cast<std::uint32_t>(Shared::shipCrew(ship))} + 999) / 1000);
}

// Whatever is not in the first party's convoy counts as side B, including a ship without a convoy
// and every ship of a battle without a first party.
bool onSideA(const SeaBattle& battle, const Database::Ship& ship)
{
    return battle.firstParty() != nullptr && ship.convoy() == battle.firstParty();
}

// A side without ships keeps 0, so each division by a strength first compares it with
// kLeastStrength.
struct Strengths {
    float a = 0.0f;
    float b = 0.0f;
};

// Each ship adds its captain's skill bonus times its speed range, handling and armament.
Strengths sideStrengths(const ServerData& server, const SeaBattle& battle)
{
    // Hull points do not enter the sum. Example: skill 5, speeds adding up to 4, manoeuvrability
    // 1, valueByte 20 and 40 sailors give 1.1 * 4 * 1 * (20 + 2) = 96.8.
    const Shared::DataMgr& rules = server.rules();
    const float stepSeconds = rules.seaBattle.stepSeconds;
    Strengths strengths;
    for (const auto& entry : battle.ships()) {
        const Database::Ship* ship = entry ? entry->ship() : nullptr;
        if (ship == nullptr) {
            continue;
        }
        const Convoy* convoy = ship->convoy();
        float skill = 0.0f;
        if (convoy != nullptr && convoy->captain() != nullptr) {
            skill = kSkillPerLevel * static_cast<float>(Shared::captainBattleSkill(*convoy->captain()));
        }
        // The battle ship's own speeds serve only when the rules don't know the ship's type;
        // otherwise the type's speeds, scaled by the step's length, replace them.
        float least = entry->upwindSpeed();
        float greatest = entry->downwindSpeed();
        if (const Shared::ShipTypeData* type = rules.shipType(ship->type())) {
            least = static_cast<float>(type->speedMin) * stepSeconds;
            greatest = static_cast<float>(type->speedMax) * stepSeconds;
        }
        const float armament =
            static_cast<float>(ship->valueByte()) + kCrewPerGun * static_cast<float>(wholeSailors(*ship));
        const float value = (skill + 1.0f) * (least + greatest) * entry->manoeuvrability() * armament;
        (onSideA(battle, *ship) ? strengths.a : strengths.b) += value;
    }
    return strengths;
}

// Whether side B may break the fight off instead of fighting it to the end.
bool defenderMayBreakOff(const SeaBattle& battle)
{
    const Convoy* a = battle.firstParty();
    const Convoy* b = battle.secondParty();
    // These checks come before the question of ownership, so a player's convoy under the flag or
    // in piracy mode must fight on as well.
    if (b == nullptr || (b->flagWord() & Convoy::kStateFlag) != 0 || b->mode() == kTaskPiracy) {
        return false;
    }
    if (b->mode() == kTaskRaider && (b->owner() == nullptr || b->owner()->kind == Database::Trader::kTownTrader)) {
        return false;
    }
    // A player's convoy breaks off only from an attacker that sails under the piracy flag.
    return !ownedByPlayer(b) || (a != nullptr && (a->flagWord() & Convoy::kStateFlag) != 0);
}

// What the player learns of the other side before the fight.
void describeOpponent(const Convoy* opponent, Database::BattleReport& report)
{
    // Without an opponent the report keeps its defaults.
    if (opponent == nullptr) {
        return;
    }
    report.shortA = static_cast<std::uint16_t>(opponent->nameValue());
    if (const Database::Trader* owner = opponent->owner()) {
        report.byteA = owner->nameBytes.region;
        report.byteB = owner->nameBytes.firstName;
        report.byteC = owner->nameBytes.familyName;
        report.valueA = owner->kind;
    }
    std::uint32_t guns = 0;
    std::uint32_t sailors = 0;
    for (const auto& ship : opponent->ships()) {
        if (!ship) {
            continue;
        }
        // Ships with their flag set are counted in shortC, the others in shortB; guns and sailors
        // are summed over both kinds.
        ++(ship->flag() ? report.shortC : report.shortB);
        guns += ship->valueByte();
        sailors += wholeSailors(*ship);
    }
    report.shortD = static_cast<std::uint16_t>(guns);
    report.shortE = static_cast<std::uint16_t>(sailors);
}

// The opponent's strength over the player's.
float reportedRatio(float opponent, float player) { return player >= kLeastStrength ? opponent / player : kNoRatio; }

// The ratio is side A's strength over side B's, whichever side the player has. Bands 0 and 1 mean
// that side A won, 2 and 3 that side B did: 1.2 gives 0, 1.05 gives 1, 0.95 gives 2 and 0.8 gives
// 3.
std::uint8_t ratioBand(float ratio)
{
    if (ratio >= kClearWin) {
        return 0;
    }
    if (ratio >= 1.0f) {
        return 1;
    }
    return ratio >= 0.9f ? 2 : 3;
}

// Every good of the hold with its standard price, cheapest first; `value` is what they are worth.
std::vector<DbAccess::PlunderGood> listHold(const ServerData& server, const Convoy* convoy, std::int64_t& value)
{
    std::vector<DbAccess::PlunderGood> goods;
    // Reset before the early return, so that a convoy without a hold reports a value of 0 and not
    // the caller's old number.
    value = 0;
    const Database::GoodsContainer* cargo = convoy != nullptr ? convoy->cargo() : nullptr;
    if (cargo == nullptr) {
        return goods;
    }
    for (std::uint32_t good = 0; good < Database::kGoodCount; ++good) {
        if (const std::uint32_t amount = cargo->amount(good); amount > 0) {
            goods.push_back({good, amount, server.rules().standardPrice(good)});
        }
    }
    DbAccess::sortGoodsByValue(goods);
    for (const auto& entry : goods) {
        // Widened before the multiplication, since amount times price may exceed 32 bits.
        value += std::int64_t{entry.amount} * entry.unitValue;
    }
    return goods;
}

// The ships without hull points no longer carry anything: each side's hold loses their capacity.
// A ship counts once, however often the holds are recounted.
void dropSunkCapacity(const SeaBattle& battle, std::vector<const Database::Ship*>& counted)
{
    std::uint64_t lostA = 0;
    std::uint64_t lostB = 0;
    for (const auto& entry : battle.ships()) {
        const Database::Ship* ship = entry ? entry->ship() : nullptr;
        // The list outlives the call: a ship found in it has already cost its side the capacity
        // and is passed over.
        if (ship == nullptr || ship->hitPoints() != 0 ||
            std::find(counted.begin(), counted.end(), ship) != counted.end()) {
            continue;
        }
        counted.push_back(ship);
        (onSideA(battle, *ship) ? lostA : lostB) += ship->capacity();
    }
    const auto drop = [](const Convoy* convoy, std::uint64_t lost) {
        Database::GoodsContainer* cargo = convoy != nullptr ? convoy->cargo() : nullptr;
        if (cargo == nullptr || lost == 0 || cargo->capacity() == 0) {
            return;
        }
        // Held at 0 because the unsigned difference would wrap: a capacity of 300 with 100 lost
        // leaves 200, with 400 lost it leaves 0.
        cargo->setCapacity(cargo->capacity() > lost ? static_cast<std::uint32_t>(cargo->capacity() - lost) : 0u);
    };
    drop(battle.firstParty(), lostA);
    drop(battle.secondParty(), lostB);
}

// Both holds keep what still fits; answers the value side B lost.
std::int64_t shrinkHolds(const SeaBattle& battle)
{
    // Side A's hold is shrunk too, but its loss is dropped from the answer. Call this after
    // dropSunkCapacity, or the holds are measured against the capacity they had before the
    // sinking.
    if (const Convoy* a = battle.firstParty(); a != nullptr && a->cargo() != nullptr) {
        DbAccess::shrinkCargoToCapacity(*a->cargo());
    }
    const Convoy* b = battle.secondParty();
    return b != nullptr && b->cargo() != nullptr ? DbAccess::shrinkCargoToCapacity(*b->cargo()) : 0;
}

void updateConditions(const SeaBattle& battle)
{
    for (Convoy* convoy : {battle.firstParty(), battle.secondParty()}) {
        if (convoy != nullptr) {
            convoy->updateCondition();
        }
    }
}

std::int64_t freeSpace(const Convoy* convoy)
{
    const Database::GoodsContainer* cargo = convoy != nullptr ? convoy->cargo() : nullptr;
    if (cargo == nullptr) {
        return 0;
    }
    // Subtracted as signed 64-bit numbers, so an overfull hold gives 0 and not a huge unsigned
    // value: capacity 200 with 250 loaded leaves no space.
    return std::max<std::int64_t>(0, std::int64_t{cargo->capacity()} - std::int64_t{cargo->total()});
}

// Counts the ships with their flag set and passes over empty places in the convoy's list.
std::uint32_t armedShips(const Convoy& convoy)
{
    return static_cast<std::uint32_t>(
        std::count_if(convoy.ships().begin(), convoy.ships().end(), [](const auto& ship) { return ship && ship->flag(); }));
}

// A captain of the winner who knows his trade takes one ship of a clearly beaten convoy that
// carried the piracy flag and more than one fighting ship; it comes half to fully repaired and
// without crew.
void takePrizeShip(RuleContext& context, SeaBattle& battle, const Convoy* winner, Convoy* loser, float ratio)
{
    // The ratio may be clear in either direction, since the winner can be side A or side B. More
    // than one armed ship also means the list is not empty, which the modulo below relies on.
    if (!(ratio < kClearLoss || ratio > kClearWin) || winner == nullptr || loser == nullptr ||
        (loser->flagWord() & Convoy::kStateFlag) == 0 || winner->captain() == nullptr ||
        Shared::captainBattleSkill(*winner->captain()) < kPrizeSkill || armedShips(*loser) <= 1) {
        return;
    }
    // Drawn over all places of the convoy, armed or not; if the draw hits an empty place, there is
    // no prize.
    const std::size_t index = context.random().nextUInt32() % loser->ships().size();
    Database::Ship* ship = loser->ships()[index].get();
    if (ship == nullptr) {
        return;
    }
    // A draw of 0.5 gives a share of 0.75, so a ship with at most 200 hull points comes with 150.
    const float share = 0.5f + 0.5f * context.random().nextFloat();
    ship->setHitPoints(static_cast<std::uint32_t>(std::lround(static_cast<double>(ship->maximumHitPoints()) * share)));
    if (Shared::shipCrew(*ship) != 0) {
        Shared::setShipCrew(*ship, 0);
    }
    // The battle's ship list now names the prize alone.
    Database::Ship* const prizes[] = {ship};
    battle.setShipList(prizes);
}

// The winner may help himself to what the loser still carries; the loser's remembered prices go.
void openLoserHold(SeaBattle& battle, const Convoy* loser)
{
    Database::GoodsContainer* cargo = loser != nullptr ? loser->cargo() : nullptr;
    if (cargo == nullptr || cargo->total() == 0) {
        return;
    }
    // An empty hold has returned above, so the mark is set only when there is something to take.
    if (!battle.bootyTaken()) {
        battle.setBootyTaken();
    }
    for (std::uint32_t good = 0; good < Database::kGoodCount; ++good) {
        if (cargo->price(good) != 0.0f) {
            // The amount is written back unchanged; only the price is cleared.
            cargo->setGoods(good, cargo->amount(good), 0.0f);
        }
    }
}

// The battle's next state; a battle that now runs in real time lets the world's clock go while
// the battle itself holds it.
void moveTo(ServerData& server, SeaBattle& battle, std::uint32_t next)
{
    // Without a change nothing is queued, so a battle already running in real time does not
    // release the pause again through here.
    if (next == battle.outcome()) {
        return;
    }
    battle.setOutcome(next);
    if (next == SeaBattle::kRealTimeRunning) {
        queueAction(server, new ServerActionSystemPause(ServerData::kSeaBattlePause, server, false));
    }
}

// What follows a resolution that no player watches: the battle ends, or a battle decided for
// real time starts running.
void settleUnwatched(ServerData& server, SeaBattle& battle)
{
    switch (battle.outcome()) {
    case SeaBattle::kRealTimeChosen:
        moveTo(server, battle, SeaBattle::kRealTimeRunning);
        DbAccess::updateSeaBattle(server, battle);
        return;
    // moveTo would return early for an unchanged outcome, so the pause is released here directly.
    case SeaBattle::kRealTimeRunning:
        queueAction(server, new ServerActionSystemPause(ServerData::kSeaBattlePause, server, false));
        return;
    case SeaBattle::kUndecided:
    case SeaBattle::kToWindUp:
    case SeaBattle::kAutomatic:
    case SeaBattle::kPlayerWon:
    case SeaBattle::kPlayerLost:
    case SeaBattle::kWindUp:
        DbAccess::finishSeaBattle(battle, server);
        return;
    default:
        return;
    }
}

// A real-time battle handed to the resolution: it waits, won or lost, for the player's next
// decision; one still to be started in real time starts.
void settleWatched(ServerData& server, SeaBattle& battle, bool playerWon)
{
    // An automatic battle passes through here twice at most before it ends: the first time it
    // becomes won or lost, and if it is resolved again in that outcome it is finished. Outcomes
    // not named are left as they are.
    switch (battle.outcome()) {
    case SeaBattle::kToWindUp:
    case SeaBattle::kPlayerWon:
    case SeaBattle::kPlayerLost:
    case SeaBattle::kWindUp:
        DbAccess::finishSeaBattle(battle, server);
        return;
    case SeaBattle::kRealTimeChosen:
        moveTo(server, battle, SeaBattle::kRealTimeRunning);
        if (playerWon) {
            DbAccess::updateSeaBattle(server, battle);
        }
        return;
    case SeaBattle::kAutomatic:
        moveTo(server, battle, playerWon ? SeaBattle::kPlayerWon : SeaBattle::kPlayerLost);
        return;
    default:
        return;
    }
}

// The hull points and sailors of one side, and the damage the factor deals to them.
std::uint64_t damageSide(RuleContext& context, const SeaBattle& battle, bool sideA, float factor)
{
    const Shared::SeaBattleData& data = context.rules().seaBattle;
    // The damage is reckoned with the first kind of ammunition in the rules, whatever the ships
    // have loaded.
    const Shared::AmmoData ammunition = data.ammunition.empty() ? Shared::AmmoData{} : data.ammunition.front();
    std::vector<Database::Ship*> ships;
    std::uint64_t hull = 0;
    std::uint64_t crew = 0;
    for (const auto& entry : battle.ships()) {
        Database::Ship* ship = entry ? entry->ship() : nullptr;
        if (ship == nullptr || onSideA(battle, *ship) != sideA) {
            continue;
        }
        ships.push_back(ship);
        hull += ship->hitPoints();
        crew += wholeSailors(*ship);
    }
    // A factor of 1 or more sinks the whole side without a random draw. The crews are left alone,
    // and the answer is all the hull points the side still had.
    if (factor >= 1.0f) {
        std::uint64_t lost = 0;
        for (Database::Ship* ship : ships) {
            lost += ship->hitPoints();
            ship->setHitPoints(0);
        }
        return lost;
    }
    // The ammunition's values are thousandths: damageHull 500 against 400 hull points with factor
    // 0.5 gives 0.5 * 400 * 0.5 = 100 points to spread.
    const float hullDamage = static_cast<float>(ammunition.damageHull) / 1000.0f * static_cast<float>(hull) * factor;
    const float crewLoss = static_cast<float>(ammunition.damageCrew) / 1000.0f * factor * static_cast<float>(crew);
    return DbAccess::spreadDamage(context.random(), std::move(ships), hullDamage, crewLoss);
}

std::uint32_t toReportValue(std::uint64_t value)
{
    // Held at the largest 32-bit value instead of wrapping.
    return static_cast<std::uint32_t>(std::min<std::uint64_t>(value, std::numeric_limits<std::uint32_t>::max()));
}

} // namespace

// Each ship is drawn once, in random order, and takes a random share of the damage still left.
// What remains after the last ship is dropped, so the answer can be lower than hullDamage. The
// ships come by value because the list is used up.
std::uint64_t DbAccess::spreadDamage(Core::MT19937& random, std::vector<Database::Ship*> ships, float hullDamage,
                                     float crewLoss)
{
    std::uint64_t dealt = 0;
    while (!ships.empty()) {
        const std::size_t index = random.nextUInt32() % ships.size();
        Database::Ship* ship = ships[index];
        // The last entry fills the gap, so removing the drawn ship moves no others.
        ships[index] = ships.back();
        ships.pop_back();
        if (ship == nullptr) {
            continue;
        }
        if (hullDamage > 0.0f) {
            const float share = hullDamage * random.nextFloat();
            const std::uint32_t hull = ship->hitPoints();
            if (static_cast<double>(share) < static_cast<double>(hull)) {
                // Only whole points are taken off, but the full share is used up: a share of 12.7
                // costs the ship 12 points and the remaining damage 12.7.
                const auto whole = static_cast<std::uint32_t>(share);
                ship->setHitPoints(hull - whole);
                dealt += whole;
                hullDamage -= share;
            } else {
                // The share reaches the whole hull, so the ship sinks and only the points it had
                // are charged; the excess stays for the ships still to be drawn.
                dealt += hull;
                hullDamage -= static_cast<float>(hull);
                ship->setHitPoints(0);
            }
        }
        if (crewLoss > 0.0f) {
            const float share = crewLoss * random.nextFloat();
            const std::uint32_t sailors = wholeSailors(*ship);
            const auto crew = static_cast<std::uint32_t>(Shared::shipCrew(*ship));
            // Stays 0 when the share covers all the sailors, and the ship then loses its whole
            // crew.
            std::uint64_t left = 0;
            if (static_cast<double>(sailors) > static_cast<double>(share)) {
                // Counted in whole sailors, but a started sailor never grows into a whole one.
                left = std::min<std::uint64_t>(crew, std::uint64_t{sailors - static_cast<std::uint32_t>(share)} * 1000);
                crewLoss -= share;
            } else {
                crewLoss -= static_cast<float>(sailors);
            }
            if (left != crew) {
                Shared::setShipCrew(*ship, static_cast<std::int32_t>(left));
            }
        }
    }
    return dealt;
}

void DbAccess::applyBattleDamage(RuleContext& context, Database::SeaBattle& battle, float factorA, float factorB,
                                 std::uint64_t& hullDamageA, std::uint64_t& hullDamageB)
{
    // Side B comes first. Both sides draw from the same generator, so swapping the calls would
    // change the result for the same seed. Each factor is the damage its own side suffers, not the
    // damage it deals.
    hullDamageB = damageSide(context, battle, false, factorB);
    hullDamageA = damageSide(context, battle, true, factorA);
}

std::uint32_t DbAccess::resolveAutomaticBattle(Database::SeaBattle& battle, ServerData& server)
{
    battle.setBattleStep(battle.battleStep() + 1);
    // The step was raised just before, so calls 1 to 128 of a fresh battle only wait and call 129
    // resolves it. A real-time battle handed over is resolved at once.
    if (battle.battleStep() <= kWaitingUpdates && !battle.realTime()) {
        return 0;
    }
    Convoy* a = battle.firstParty();
    Convoy* b = battle.secondParty();
    Core::MT19937& random = server.random();

    const Strengths strengths = sideStrengths(server, battle);
    const bool playerIsA = ownedByPlayer(a);
    const bool playerInvolved = playerIsA || ownedByPlayer(b);
    Database::BattleReport report;
    if (playerInvolved) {
        describeOpponent(playerIsA ? b : a, report);
        // Taken from the plain strengths before the random spread, so the reported ratio can
        // favour one side and the battle still go to the other.
        report.real = playerIsA ? reportedRatio(strengths.b, strengths.a) : reportedRatio(strengths.a, strengths.b);
    }

    // The spread lets a slightly weaker side win: with strengths 90 and 100 and draws of 0.9 and
    // 0, the ratio is 106.2 / 100 = 1.062 and side A wins.
    const float spreadA = strengths.a * (1.0f + kSpread * random.nextFloat());
    const float spreadB = strengths.b * (1.0f + kSpread * random.nextFloat());
    const bool mayBreakOff = defenderMayBreakOff(battle);
    // Avoids dividing by nothing. The value lies above kClearWin, so side A wins clearly, even if
    // it has no strength either.
    const float ratio = spreadB < kLeastStrength ? kRatioWithoutDefender : spreadA / spreadB;

    std::uint8_t winner = SeaBattle::kSideA;
    float factorA = 0.0f;
    float factorB = 0.0f;
    bool damage = true;
    std::int64_t plunderValue = 0;
    std::vector<PlunderGood> loserGoods;
    if (ratio < 1.0f) {
        winner = SeaBattle::kSideB;
        // All of side A sinks, and side B suffers less the stronger it was: a ratio of 0.8 gives
        // it a factor of 0.56. No goods are listed, so this branch yields no booty.
        factorA = 1.0f;
        factorB = 0.7f * ratio;
    } else {
        std::int64_t holdValue = 0;
        // Listed before any damage, so the plunder's worth follows from the hold as it was before
        // the fight.
        loserGoods = listHold(server, b, holdValue);
        if (!mayBreakOff) {
            // A defender that must fight on loses all its ships, and the plunder value stays 0. At
            // a ratio of 1.4 side A's factor is 0.5.
            factorA = 0.7f / ratio;
            factorB = 1.0f;
        } else if (ratio < kClearWin) {
            factorB = kSpread * random.nextFloat();
            factorA = kSpread * random.nextFloat();
            // A percentage, divided by 100 later: a hold worth 5000 gives 150000 here and a budget
            // of 1500. After a clear win it is 20 percent, and nobody is damaged.
            plunderValue = 30 * holdValue;
        } else {
            damage = false;
            plunderValue = 20 * holdValue;
        }
    }
    if (battle.resultSide() != winner) {
        battle.setResultSide(winner);
    }

    std::uint64_t hullDamageA = 0;
    std::uint64_t hullDamageB = 0;
    if (damage) {
        applyBattleDamage(server.context(), battle, factorA, factorB, hullDamageA, hullDamageB);
    }
    // Shared by both recounts below, so a ship sunk in this fight reduces its hold only once.
    std::vector<const Database::Ship*> sunkCounted;
    dropSunkCapacity(battle, sunkCounted);
    std::int64_t cargoLost = shrinkHolds(battle);

    Convoy* winnerConvoy = winner == SeaBattle::kSideA ? a : b;
    Convoy* loserConvoy = winner == SeaBattle::kSideA ? b : a;
    const bool playerWon = ownedByPlayer(winnerConvoy);
    // A player who won a real-time battle gets no ready-picked booty; the loser's hold is opened
    // to him further down. Free space is side A's because goods are listed only when side A wins.
    if (!playerWon || !battle.realTime()) {
        std::int64_t budget = plunderValue / 100;
        std::int64_t space = freeSpace(a);
        std::vector<Database::SeaBattle::BootyEntry> booty;
        pickPlunderGoods(budget, loserGoods, booty, space);
        if (booty != battle.booty()) {
            battle.setBooty(booty);
        }
    }

    if (!playerInvolved || !battle.realTime()) {
        settleUnwatched(server, battle);
    } else {
        if (playerWon) {
            // Prize and hold come before the settling, which may finish the battle.
            takePrizeShip(server.context(), battle, winnerConvoy, loserConvoy, ratio);
            updateConditions(battle);
            openLoserHold(battle, loserConvoy);
        }
        settleWatched(server, battle, playerWon);
    }
    if (!playerInvolved) {
        return 0;
    }

    const std::uint8_t band = ratioBand(ratio);
    const Database::World* world = battle.world();
    const std::uint32_t now = world != nullptr ? world->worldTime() : 0;
    // Bits 0 and 1 hold the time in units of 64 steps, bits 2 and 3 the band, then come the two
    // flags. Band 2 with a player on side A and a defender free to break off gives 8 + 16 + 32 =
    // 56, plus the time bits.
    report.byteD = static_cast<std::uint8_t>((((now - battle.battleStep()) >> 6) & 3) | (band << 2) |
                                             (playerIsA ? kReportPlayerIsA : 0) |
                                             (mayBreakOff ? kReportDefenderMayBreakOff : 0));
    // A second recount after the settling: only ships sunk since the first one still cost
    // capacity, and the value side B sheds now is added to its earlier loss.
    dropSunkCapacity(battle, sunkCounted);
    updateConditions(battle);
    cargoLost += shrinkHolds(battle);
    report.valueB = toReportValue(hullDamageA);
    report.valueC = toReportValue(hullDamageB);
    report.valueD = toReportValue(static_cast<std::uint64_t>(std::max<std::int64_t>(cargoLost, 0)));
    if (a != nullptr) {
        queueAction(server, new ServerActionDbUpdate<Shared::DbActionConvoyBattleReport>(server, a, report));
    }

    // Only a victory of side A over a defender free to break off sets a level: a ratio of 1.05 is
    // band 1 and gives 1 for a player on side A, 5 for one on side B.
    if (battle.realTime() && mayBreakOff && band <= 1) {
        const std::uint32_t level = (playerIsA ? kPlayerAClearWin : kPlayerBClearWin) + band;
        if (battle.state() != level) {
            battle.setState(level);
        }
    }
    return 0;
}

} // namespace Server
