// A sea battle's course after its start: the player's decision, the update that finds the end of
// a real-time battle (and lets the computer's ships flee or surrender), the plunder, and the
// wind-up that hands the plunder over and sends the convoys on.
#include "database/Battles/SeaBattle.h"
#include "database/Battles/SeaBattleShip.h"
#include "database/Events/EventWorldBunteKuh.h"
#include "database/Fleet/Captain.h"
#include "database/Fleet/Convoy.h"
#include "database/Fleet/Ship.h"
#include "database/Towns/Town.h"
#include "database/Trade/GoodsContainer.h"
#include "database/Traders/Trader.h"
#include "database/World/World.h"
#include "server/Battles/SeaBattlePlunder.h"
#include "server/Battles/SeaBattleRules.h"
#include "server/Battles/SeaBattleSeats.h"
#include "server/Engine/ClientList.h"
#include "server/Engine/ServerData.h"
#include "server/Engine/ServerMessages.h"
#include "server/Engine/Simulation.h"
#include "server/Engine/SystemActions.h"
#include "server/Fleet/CaptainRules.h"
#include "server/Fleet/ConvoyMovement.h"
#include "server/Fleet/ConvoySendActions.h"
#include "server/Fleet/ShipSendActions.h"
#include "server/Pirates/PirateRules.h"
#include "server/Trade/MarketTrade.h"
#include "server/Trade/TradeRoutes.h"
#include "server/World/WorldRules.h"
#include "shared/Data/Files/DataMgr.h"
#include "shared/DbAccess/PlayerRank.h"
#include "shared/DbAccess/ShipCosts.h"
#include "shared/DbAction/Convoy/ConvoyChanges.h"
#include "shared/DbAction/SeaBattle/DbActionSeaBattleDestroy.h"
#include "shared/SeaBattle/SeaBattleFields.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

namespace Server {

namespace {

using Database::SeaBattle;
using Database::SeaBattleShip;
using Database::Trader;

// The player's requests that are no state of their own.
constexpr std::uint32_t kChooseRealTime = 1;

// The retreat level a retreat that keeps the retreating side's ships leaves.
constexpr std::uint32_t kRetreatWithShips = 2;

// A battle ship's flight state.
constexpr std::uint32_t kFleeing = 1;

// The convoy flag by which a computer merchant's convoy has a ship upgraded at its next port.
constexpr std::uint16_t kUpgradeWanted = 0x4;
// Of 65536: one in ten.
constexpr std::uint32_t kUpgradeChance = 6554;
// Steps within which a second attack on a merchant sets the named pirate on the attacker.
constexpr std::uint32_t kHuntWindow = 2560;

// The chronicle's entries about a battle's end.
constexpr std::uint8_t kChroniclePirateBeatsPlayer = 29;
constexpr std::uint8_t kChroniclePirateBeatsMerchant = 30;
constexpr std::uint8_t kChroniclePirateBeatsTownTrader = 31;
constexpr std::uint8_t kChroniclePlayerBeatsPirate = 32;
constexpr std::uint8_t kChronicleMerchantBeatsPirate = 33;
constexpr std::uint8_t kChronicleTownTraderBeatsPirate = 34;
constexpr std::uint8_t kChronicleRaiderBeatsPlayer = 35;
constexpr std::uint8_t kChroniclePlayerBeatsRaider = 36;
constexpr std::uint8_t kChronicleRoamingPirateBeaten = 38;
constexpr std::uint8_t kChroniclePlayerAttacksPirate = 63;

constexpr std::uint16_t kNoHomeTown = Database::Convoy::kNoTown;

Trader* ownerOf(const Database::Convoy* convoy)
{
    return convoy != nullptr ? convoy->owner() : nullptr;
}

// A missing owner counts as a town trader.
std::uint32_t ownerKind(const Database::Convoy* convoy)
{
    const Trader* owner = ownerOf(convoy);
    return owner != nullptr ? owner->kind : Trader::kTownTrader;
}

// The range is inclusive at both ends, so a kind numbered between the two named pirate kinds
// counts as a pirate as well.
bool isPirateKind(std::uint32_t kind)
{
    return kind >= Trader::kFirstPirateKind && kind <= Trader::kLastPirateKind;
}

bool isComputerMerchantKind(std::uint32_t kind)
{
    return kind == Trader::kTownTrader || kind == Trader::kComputerMerchant;
}

// A convoy of no one or of a town trader, out on a raid.
bool isRaider(const Database::Convoy* convoy)
{
    return convoy != nullptr && ownerKind(convoy) == Trader::kTownTrader && convoy->state() == Shared::kOrderRaider;
}

bool belongsToPlayer(const Database::Convoy* convoy)
{
    return Database::isHumanPlayer(ownerOf(convoy));
}

// A missing ship counts as sunk, so the callers can pass list entries without testing them first.
bool hasHull(const Database::Ship* ship)
{
    return ship != nullptr && ship->hitPoints() > 0;
}

bool anyShipAfloat(const Database::Convoy* convoy)
{
    if (convoy == nullptr) {
        return false;
    }
    return std::any_of(convoy->ships().begin(), convoy->ships().end(),
                       [](const Core::RefPtr<Database::Ship>& ship) { return hasHull(ship.get()); });
}

// Compares identity, not contents: the very same ship record has to be in the list.
bool contains(const Database::RecordArray<Database::Ship>& ships, const Database::Ship* ship)
{
    return std::any_of(ships.begin(), ships.end(),
                       [ship](const Core::RefPtr<Database::Ship>& listed) { return listed.get() == ship; });
}

std::uint16_t homeTownIndex(const Trader& trader)
{
    return trader.homeTown ? trader.homeTown->index : kNoHomeTown;
}

std::uint8_t nameByte(const Trader& trader)
{
    return trader.nameBytes.familyName;
}

std::uint16_t convoyName(const Database::Convoy& convoy)
{
    return static_cast<std::uint16_t>(convoy.nameValue());
}

// Whether a seated player plays a side: only then does the battle wait for decisions.
bool decidedBySeatedPlayer(ServerData& server, const SeaBattle& battle)
{
    return DbAccess::seatedPlayerSide(server, battle.firstParty()) ||
           DbAccess::seatedPlayerSide(server, battle.secondParty());
}

// The pause has its own reason, kSeaBattlePause. Setting and clearing both go through a queued
// action: updateSeaBattle sets it for the result, applySeaBattleState and the removal of the
// battle clear it.
void pauseForBattle(ServerData& server, bool set)
{
    queueAction(server, new ServerActionSystemPause(ServerData::kSeaBattlePause, server, set));
}

// The room of the side's ships in the battle that have no hull left.
std::uint32_t sunkCapacity(const SeaBattle& battle, const Database::Convoy* side)
{
    std::uint32_t room = 0;
    for (const Core::RefPtr<SeaBattleShip>& fighting : battle.ships()) {
        // The battle lists the ships of both sides together, so the side is read from the real
        // ship's convoy. A null side gives 0.
        const Database::Ship* ship = fighting ? fighting->ship() : nullptr;
        if (ship != nullptr && side != nullptr && ship->convoy() == side && ship->hitPoints() == 0) {
            room += ship->capacity();
        }
    }
    return room;
}

// Stops at 0 because the subtraction is unsigned: 300 less 120 leaves 180, but 100 less 120 would
// otherwise wrap to a huge capacity.
std::uint32_t lessRoom(std::uint32_t capacity, std::uint32_t lost)
{
    return capacity > lost ? capacity - lost : 0;
}

// Amounts of a good already in the booty are added to its entry.
void addToBooty(std::vector<SeaBattle::BootyEntry>& booty, std::uint32_t good, std::uint32_t amount)
{
    for (SeaBattle::BootyEntry& entry : booty) {
        if (entry.good == good) {
            entry.amount += amount;
            return;
        }
    }
    booty.push_back({good, amount});
}

// The goods still listed beyond the hold's capacity join the booty, the most valuable first; the
// budget pays for them and the winner's hold takes them.
void takeOverflow(std::vector<DbAccess::PlunderGood>& goods, std::int64_t capacity, std::vector<SeaBattle::BootyEntry>& booty,
                  std::int64_t& budget, std::int64_t& space)
{
    std::int64_t listed = 0;
    for (const DbAccess::PlunderGood& good : goods) {
        listed += good.amount;
    }
    // Signed, so a hold with room to spare gives a negative overflow and the loop does not run.
    std::int64_t overflow = listed - capacity;
    while (overflow > 0 && !goods.empty()) {
        DbAccess::PlunderGood& top = goods.back();
        // With 120 listed and a capacity of 100 the overflow is 20. If the last entry holds 15,
        // all of it is taken and the entry removed, and the next one gives the remaining 5.
        const auto taken = static_cast<std::uint32_t>(std::min<std::int64_t>(overflow, top.amount));
        addToBooty(booty, top.good, taken);
        // The budget does not limit what is taken here, since these goods no longer fit the
        // loser's hold; it may drop below 0, which ends the prize loop in plunderLoser.
        budget -= static_cast<std::int64_t>(taken) * top.unitValue;
        space = std::max<std::int64_t>(0, space - taken);
        overflow -= taken;
        top.amount -= taken;
        if (top.amount == 0) {
            goods.pop_back();
        }
    }
}

void storeBooty(SeaBattle& battle, const std::vector<SeaBattle::BootyEntry>& booty,
                const std::vector<Database::Ship*>& prizes)
{
    // An empty list is not stored, so the battle keeps whatever it held before.
    if (!booty.empty()) {
        battle.setBooty(booty);
    }
    if (!prizes.empty()) {
        battle.setShipList(prizes);
    }
}

// The player lost: the winner takes goods, and ships after a retreat at level 2, worth the budget.
void plunderLoser(SeaBattle& battle, RuleContext& context, Database::Convoy& loser, Database::Convoy& winner,
                  bool pirateClanWinner)
{
    const Shared::DataMgr& rules = context.rules();
    const std::uint32_t level = battle.state();
    // Below kInitialState the battle's state serves as the retreat level and its factor multiplies
    // the rank: rank 5 at level 2 gives 5 * 6 = 30, or 5 * 3 = 15 for a pirate clan winner. From
    // kInitialState on, the plain rank is the budget.
    std::int64_t budget = Shared::DbAccess::playerRank(rules, loser.owner());
    if (level < SeaBattle::kInitialState) {
        budget *= DbAccess::plunderFactor(level, pirateClanWinner);
    }
    // Both holds are dereferenced without a test here; settlePlunder has already returned if
    // either is missing.
    Database::GoodsContainer& hold = *loser.cargo();
    std::vector<DbAccess::PlunderGood> goods;
    for (std::uint32_t good = 0; good < Database::kGoodCount; ++good) {
        if (hold.amount(good) > 0) {
            goods.push_back({good, hold.amount(good), rules.standardPrice(good)});
        }
    }
    // The order matters: takeOverflow takes from the back of this list.
    DbAccess::sortGoodsByValue(goods);
    std::vector<DbAccess::PlunderShip> ships;
    for (const Core::RefPtr<Database::Ship>& ship : loser.ships()) {
        if (hasHull(ship.get())) {
            // Only ships with a hull can become prizes. One whose type the rules do not know is
            // valued at 0 and so costs the budget nothing.
            const Shared::ShipTypeData* type = rules.shipType(ship->type());
            ships.push_back({ship.get(), type != nullptr ? static_cast<std::int32_t>(type->costs) : 0});
        }
    }
    DbAccess::sortShipsByValue(ships);

    const Database::GoodsContainer& winnerHold = *winner.cargo();
    // The winner's free room, kept at 0 or more even if its hold is overfull. The capacity was
    // already reduced by settlePlunder for the ships sunk.
    std::int64_t space =
        std::max<std::int64_t>(0, std::int64_t{winnerHold.capacity()} - std::int64_t{winnerHold.total()});
    std::int64_t loserCapacity = hold.capacity();
    std::vector<SeaBattle::BootyEntry> booty;
    std::vector<Database::Ship*> prizes;
    // Goods come first. Ships are considered only after a level 2 retreat, and only if the goods
    // did not use up the budget.
    const bool spent = DbAccess::pickPlunderGoods(budget, goods, booty, space);
    if (level == kRetreatWithShips && !spent) {
        // The budget is tested before a ship is taken, not against that ship's value, so the last
        // prize may overdraw it. With 100 left and ships worth 70 and 50, both are taken and the
        // budget ends at -20, leaving overflowing goods aside.
        while (budget > 0 && !ships.empty()) {
            const DbAccess::PlunderShip prize = ships.back();
            ships.pop_back();
            prizes.push_back(prize.ship);
            budget -= prize.value;
            // A prize brings its own hold along: the winner gains that room and the loser loses
            // it, and goods that no longer fit with the loser go over with the ship.
            space += prize.ship->capacity();
            loserCapacity = std::max<std::int64_t>(0, loserCapacity - prize.ship->capacity());
            takeOverflow(goods, loserCapacity, booty, budget, space);
        }
        // A second pass, because the prizes may have added room for goods that the winner could
        // not load before.
        DbAccess::pickPlunderGoods(budget, goods, booty, space);
    }
    // Nothing changes hands yet. The lists are only recorded on the battle, and finishSeaBattle
    // moves the goods and transfers the ships.
    storeBooty(battle, booty, prizes);
}

// The player won: a surrendering pirate gives up its ships and hold; anyone else leaves his hold
// open to the winner.
void plunderWinner(SeaBattle& battle, Database::Convoy& loser)
{
    Database::GoodsContainer& hold = *loser.cargo();
    // Both conditions are needed: pirates beaten without surrendering fall through to the open
    // hold below. The state is the one lookAtSides sets when the last pirate gives up.
    if (isPirateKind(ownerKind(&loser)) && battle.state() == SeaBattle::kPiratesSurrendered) {
        std::vector<Database::Ship*> prizes;
        for (const Core::RefPtr<SeaBattleShip>& fighting : battle.ships()) {
            Database::Ship* ship = fighting ? fighting->ship() : nullptr;
            // The battle's list also holds the winner's ships, so the convoy is compared; ships
            // without a hull are no prizes.
            if (ship != nullptr && ship->convoy() == &loser && hasHull(ship)) {
                prizes.push_back(ship);
            }
        }
        std::vector<SeaBattle::BootyEntry> booty;
        // The whole hold is listed. Unlike in plunderLoser, neither a budget nor the winner's free
        // room limits it here.
        for (std::uint32_t good = 0; good < Database::kGoodCount; ++good) {
            if (hold.amount(good) > 0) {
                booty.push_back({good, hold.amount(good)});
            }
        }
        storeBooty(battle, booty, prizes);
        return;
    }
    // An empty hold returns before the booty mark is set, as there is nothing to take by hand.
    if (hold.total() == 0) {
        return;
    }
    battle.setBootyTaken();
    for (std::uint32_t good = 0; good < Database::kGoodCount; ++good) {
        // The amount is written back unchanged; only the value stored with it becomes 0.
        // finishSeaBattle does the same before it moves booty to a winning player.
        hold.setGoods(good, hold.amount(good), 0.0f);
    }
}

// The computer's side in a running real-time battle: its ships flee, it surrenders, or the sides
// still afloat are found. Answers whether sides A and B are afloat.
struct Afloat {
    bool a = false;
    bool b = false;
};

// Judges one step of a running battle. It can change state as it looks: badly damaged merchant
// ships are set fleeing, and a surrender is written to the battle. The caller reads a side
// reported as not afloat as beaten, even if some of its ships still have a hull.
Afloat lookAtSides(SeaBattle& battle, const Database::Convoy* opponent, std::uint32_t opponentKind, bool raider)
{
    const Database::Convoy* a = battle.firstParty();
    // The opponent is the side that is not the player's, so the player is side A exactly when the
    // opponent is not the first party.
    const bool playerIsA = opponent != a;
    if (battle.state() <= SeaBattle::kLastRetreatLevel) {
        // The player retreated: his side is as good as sunk.
        return playerIsA ? Afloat{false, true} : Afloat{true, false};
    }
    const bool pirates = isPirateKind(opponentKind);
    std::vector<SeaBattleShip*> fighting;
    bool fleeing = false;
    std::uint64_t computerGuns = 0;
    std::uint64_t playerGuns = 0;
    std::uint64_t hullA = 0;
    std::uint64_t hullB = 0;
    for (const Core::RefPtr<SeaBattleShip>& entry : battle.ships()) {
        Database::Ship* ship = entry ? entry->ship() : nullptr;
        const Database::Convoy* convoy = ship != nullptr ? ship->convoy() : nullptr;
        if (convoy == nullptr) {
            continue;
        }
        const bool computer = !belongsToPlayer(convoy);
        std::uint64_t hull = 0;
        // Only sailing ships add hull and guns. A ship in another state counts as out of the fight
        // for this step, whatever hull it has left.
        if (entry->state() == SeaBattleShip::kStateSailing) {
            hull = ship->hitPoints();
            // Merchant ships flee below a tenth of their hull: 9 of 100 gives 90 < 100 and flees,
            // 10 of 100 fights on. Pirates and raiders are exempt. The hull is set to 0 so that
            // the ship stops counting in this same step.
            if (computer && !pirates && !raider && 10 * hull < ship->maximumHitPoints()) {
                entry->setState(kFleeing);
                hull = 0;
                fleeing = true;
            } else if (computer && hull > 0) {
                fighting.push_back(entry.get());
                computerGuns += ship->valueByte();
            } else if (hull > 0) {
                playerGuns += ship->valueByte();
            }
        } else if (entry->state() == kFleeing && computer) {
            fleeing = true;
        }
        // Hull is summed by side A and B for the result; the surrender test below turns the two
        // sums back into computer and player.
        if (convoy == a) {
            hullA += hull;
        } else if (convoy == battle.secondParty()) {
            hullB += hull;
        }
    }
    const std::uint64_t computerHull = playerIsA ? hullB : hullA;
    const std::uint64_t playerHull = playerIsA ? hullA : hullB;
    bool surrenders = false;
    if (pirates) {
        // Pirates give up only with a single ship still fighting, its hull below a fifth and not
        // one whole point of crew left. With 100 points at most, 19 passes (95 < 100) and 20 does
        // not.
        if (fighting.size() == 1) {
            const Database::Ship& last = *fighting.front()->ship();
            surrenders = 5ull * last.hitPoints() < last.maximumHitPoints() &&
                         Shared::DbAccess::wholePoints(static_cast<std::uint32_t>(Shared::shipCrew(last))) == 0;
        }
    } else if (!raider) {
        // Merchants give up when none of their ships fights on and at least one flees, or when
        // they have less than half the player's guns and less than half his hull. Guns 10 against
        // 21 and hull 40 against 100 is a surrender; 10 guns against 20 is not, as both tests are
        // strict.
        surrenders = (fighting.empty() && fleeing) || (computerGuns * 2 < playerGuns && computerHull * 2 < playerHull);
    }
    if (surrenders) {
        // The ships still fighting are set fleeing too, so the surrendered side has none left in
        // the sailing state.
        for (SeaBattleShip* ship : fighting) {
            ship->setState(kFleeing);
        }
        // The kind of surrender matters later: plunderWinner hands over ships and hold only for
        // kPiratesSurrendered.
        battle.setState(pirates ? SeaBattle::kPiratesSurrendered : SeaBattle::kMerchantsSurrendered);
        return playerIsA ? Afloat{true, false} : Afloat{false, true};
    }
    // Two false values are possible here, when neither side has a sailing ship with hull;
    // updateSeaBattle then looks at the convoys themselves.
    return Afloat{hullA > 0, hullB > 0};
}

} // namespace

std::int32_t DbAccess::plunderFactor(std::uint32_t retreatLevel, bool pirateClanWinner)
{
    static constexpr std::array<std::int32_t, 3> kPirateClan{1, 2, 3};
    static constexpr std::array<std::int32_t, 3> kOthers{2, 4, 6};
    // Keeps the index inside the tables; a higher level has no plunder. Level 1 gives 2 to a
    // pirate clan and 4 to others.
    if (retreatLevel >= kPirateClan.size()) {
        return 0;
    }
    return pirateClanWinner ? kPirateClan[retreatLevel] : kOthers[retreatLevel];
}

// ---- the player's decision ----

void DbAccess::applySeaBattleState(ServerData& server, std::uint32_t state, SeaBattle& battle)
{
    // Keeps the battle alive to the end of the call, since finishSeaBattle has it removed.
    const Core::RefPtr<SeaBattle> held(&battle);
    const auto run = [&](std::uint32_t next) {
        // The outcome has to be set first, because updateSeaBattle chooses between the automatic
        // rules and a real-time step by reading it.
        battle.setOutcome(next);
        if (next == SeaBattle::kRealTimeRunning || next == SeaBattle::kAutomatic) {
            updateSeaBattle(server, battle);
        }
        // The outcome is read again instead of testing next: the update may already have decided
        // the battle and paused for its result, and that pause must stay.
        if (battle.outcome() == SeaBattle::kRealTimeRunning) {
            // The real-time battle holds the world by itself from here.
            pauseForBattle(server, false);
        }
    };
    switch (battle.outcome()) {
    case SeaBattle::kUndecided:
        // The player's choice of real time only prepares the fight; the next call, in state
        // kRealTimeChosen, starts it.
        if (state == kChooseRealTime) {
            run(SeaBattle::kRealTimeChosen);
        } else if (state == SeaBattle::kRealTimeRunning || state == SeaBattle::kAutomatic) {
            noteMerchantAttacker(battle, server.context());
            run(state);
        } else if (state == SeaBattle::kWindUp) {
            finishSeaBattle(battle, server);
        }
        break;
    // The requested state is not looked at here: any decision starts the fight.
    case SeaBattle::kRealTimeChosen:
        run(SeaBattle::kRealTimeRunning);
        break;
    case SeaBattle::kAutomatic:
        if (state == SeaBattle::kWindUp) {
            // A resolved battle can be wound up on request. A win or loss is accepted only for a
            // real-time battle; run then merely records it, as neither outcome triggers an update
            // or ends the pause.
            finishSeaBattle(battle, server);
        } else if ((state == SeaBattle::kPlayerWon || state == SeaBattle::kPlayerLost) && battle.realTime()) {
            run(state);
        }
        break;
    // The battle is already decided, so any request, whatever its value, winds it up.
    case SeaBattle::kToWindUp:
    case SeaBattle::kPlayerWon:
    case SeaBattle::kPlayerLost:
    case SeaBattle::kWindUp:
        finishSeaBattle(battle, server);
        break;
    default:
        break;
    }
}

// ---- the update ----

void DbAccess::updateSeaBattle(ServerData& server, SeaBattle& battle)
{
    // The automatic rules do all of their work in one call and need none of the step handling
    // below.
    if (battle.outcome() == SeaBattle::kAutomatic) {
        resolveAutomaticBattle(battle, server);
        return;
    }
    if (battle.outcome() != SeaBattle::kRealTimeRunning) {
        return;
    }
    // finishSeaBattle reads this count: beating a merchant trains the captain only when the battle
    // took more than one step.
    battle.setBattleStep(battle.battleStep() + 1);
    Database::Convoy* a = battle.firstParty();
    Database::Convoy* b = battle.secondParty();
    const bool playerIsA = belongsToPlayer(a);
    const Database::Convoy* opponent = playerIsA ? b : a;
    const Afloat afloat = lookAtSides(battle, opponent, ownerKind(opponent), isRaider(opponent));

    std::uint8_t winner = 0;
    std::uint32_t next = SeaBattle::kRealTimeRunning;
    // With both sides afloat none of the three branches applies, next keeps its value and the
    // battle runs on.
    if (afloat.a && !afloat.b) {
        winner = SeaBattle::kSideA;
        next = playerIsA ? SeaBattle::kPlayerWon : SeaBattle::kPlayerLost;
    } else if (afloat.b && !afloat.a) {
        winner = SeaBattle::kSideB;
        next = playerIsA ? SeaBattle::kPlayerLost : SeaBattle::kPlayerWon;
    } else if (!afloat.a && !afloat.b) {
        // Neither side has a sailing ship left. The player is given the win unless his convoy has
        // no hull at all while the other still has one. This test covers every ship of the
        // convoys, including those that left the fight.
        const bool playerIsB = belongsToPlayer(b);
        winner = playerIsB ? SeaBattle::kSideB : SeaBattle::kSideA;
        const Database::Convoy* looked = playerIsB ? b : a;
        const Database::Convoy* other = playerIsB ? a : b;
        next = SeaBattle::kPlayerWon;
        if (!anyShipAfloat(looked) && anyShipAfloat(other)) {
            // Side and outcome have to turn together: the side picks the winning convoy, the
            // outcome tells settlePlunder whether the player lost.
            winner = winner == SeaBattle::kSideA ? SeaBattle::kSideB : SeaBattle::kSideA;
            next = SeaBattle::kPlayerLost;
        }
    }
    if (next == SeaBattle::kRealTimeRunning) {
        return;
    }
    // Side and outcome come before the plunder, because settlePlunder branches on the outcome. The
    // chronicle is written while both convoys still exist; finishSeaBattle may destroy one of
    // them.
    battle.setResultSide(winner);
    battle.setOutcome(next);
    settlePlunder(battle, server.context());
    Database::Convoy* winning = winner == SeaBattle::kSideA ? a : b;
    Database::Convoy* losing = winner == SeaBattle::kSideA ? b : a;
    chronicleBattleEnd(losing, winning, server.context(), battle);
    // The result is shown before the wind-up.
    pauseForBattle(server, true);
}

void DbAccess::settleUndecidableBattles(ServerData& server)
{
    Database::World* world = server.simulation().world();
    if (world == nullptr) {
        return;
    }
    // Walks a copy of the list, since finishSeaBattle removes battles from the world while the
    // loop runs.
    for (const Core::RefPtr<SeaBattle>& battle : Database::RecordArray<SeaBattle>(world->seaBattles())) {
        if (!battle || !battle->realTime() || decidedBySeatedPlayer(server, *battle)) {
            continue;
        }
        switch (battle->outcome()) {
        case SeaBattle::kUndecided:
            // Goes through the usual decision, so an attack on a merchant is still noted for the
            // named pirate.
            applySeaBattleState(server, SeaBattle::kAutomatic, *battle);
            break;
        case SeaBattle::kRealTimeChosen:
        case SeaBattle::kRealTimeRunning:
            // The fight so far stands; the rules decide the rest.
            battle->setOutcome(SeaBattle::kAutomatic);
            updateSeaBattle(server, *battle);
            break;
        default:
            break;
        }
        // Resolved, the result waits for nobody.
        switch (battle->outcome()) {
        case SeaBattle::kToWindUp:
        case SeaBattle::kPlayerWon:
        case SeaBattle::kPlayerLost:
        case SeaBattle::kWindUp:
            finishSeaBattle(*battle, server);
            break;
        default:
            break;
        }
    }
}

// ---- the plunder ----

void DbAccess::settlePlunder(SeaBattle& battle, RuleContext& context)
{
    Database::Convoy* a = battle.firstParty();
    Database::Convoy* b = battle.secondParty();
    // If no side belongs to a player, the first party takes the player's part.
    Database::Convoy* player = belongsToPlayer(b) ? b : a;
    Database::Convoy* opponent = player == b ? a : b;
    // Without both convoys and both holds there is nothing to compare or move, so no plunder is
    // recorded.
    if (player == nullptr || opponent == nullptr || player->cargo() == nullptr || opponent->cargo() == nullptr) {
        return;
    }
    const bool lost = battle.outcome() == SeaBattle::kPlayerLost;
    Database::GoodsContainer& playerHold = *player->cargo();
    Database::GoodsContainer& opponentHold = *opponent->cargo();
    std::uint32_t playerCapacity = playerHold.capacity();
    std::uint32_t opponentCapacity = opponentHold.capacity();
    // Losing to a raider, or while guarding, costs the whole convoy. With every hull at 0,
    // removeSunkShips later finds no ship left and destroys it.
    if (lost && (isRaider(opponent) || player->state() == Shared::kOrderGuarding)) {
        // Nothing of the player's convoy survives.
        for (const Core::RefPtr<Database::Ship>& ship : player->ships()) {
            if (ship) {
                ship->setHitPoints(0);
            }
        }
        playerCapacity = 0;
        // Brings the convoy's condition in line with the hit points just changed.
        player->updateCondition();
    } else {
        // The holds still count the room of ships sunk in this battle. A hold of 300 that lost
        // ships with room for 120 goes down to 180.
        playerCapacity = lessRoom(playerCapacity, sunkCapacity(battle, player));
        opponentCapacity = lessRoom(opponentCapacity, sunkCapacity(battle, opponent));
    }
    playerHold.setCapacity(playerCapacity);
    opponentHold.setCapacity(opponentCapacity);
    // Must follow the new capacities, since the cargo is cut down to them; the plunder is then
    // picked from what is really left.
    shrinkCargoToCapacity(playerHold);
    shrinkCargoToCapacity(opponentHold);
    // A side without room has nothing to give or cannot take anything, so the plunder ends here.
    if (playerCapacity == 0 || opponentCapacity == 0) {
        return;
    }
    if (lost) {
        plunderLoser(battle, context, *player, *opponent, ownerKind(opponent) == Trader::kFirstPirateKind);
    } else if (battle.outcome() == SeaBattle::kPlayerWon) {
        plunderWinner(battle, *opponent);
    }
}

// ---- the wind-up ----

void DbAccess::finishSeaBattle(SeaBattle& battle, ServerData& server)
{
    // The actions below remove the battle and may destroy the convoys, yet all three are read
    // until the end, so references are held on each.
    const Core::RefPtr<SeaBattle> held(&battle);
    const Core::RefPtr<Database::Convoy> a(battle.firstParty());
    const Core::RefPtr<Database::Convoy> b(battle.secondParty());
    const std::uint8_t side = battle.resultSide();
    // A result side that is neither A nor B leaves both null: no plunder moves and no ships are
    // removed, but the battle still goes.
    Database::Convoy* winner = side == SeaBattle::kSideA ? a.get() : side == SeaBattle::kSideB ? b.get() : nullptr;
    Database::Convoy* loser = side == SeaBattle::kSideA ? b.get() : side == SeaBattle::kSideB ? a.get() : nullptr;
    Database::Convoy* human = belongsToPlayer(winner) ? winner : belongsToPlayer(loser) ? loser : nullptr;
    // Needed after the battle is removed, to tell the captured ships from the others.
    const Database::RecordArray<Database::Ship> prizes = battle.prizeShips();

    if (winner != nullptr && loser != nullptr) {
        const bool playerTakes = belongsToPlayer(winner);
        for (const SeaBattle::BootyEntry& entry : battle.booty()) {
            // For a winning player the value stored with the goods is set to 0 before they move;
            // the amount stays the same.
            if (playerTakes && loser->cargo() != nullptr) {
                loser->cargo()->setGoods(entry.good, loser->cargo()->amount(entry.good), 0.0f);
            }
            moveConvoyToConvoy(entry.amount, *loser, *winner, entry.good);
        }
        for (const Core::RefPtr<Database::Ship>& prize : prizes) {
            if (prize) {
                queueAction(server, new ServerActionSendShipTransfer(server, prize.get(), winner));
            }
        }
    }
    const std::uint8_t kind = battle.kind();
    // Side A holds the blockade here. Unless it won, the blockade of its town is ended: no convoy
    // is passed and the last argument is false.
    if ((kind == SeaBattle::kKindBlockade || kind == SeaBattle::kKindPortExit) && a && a->getTown() != nullptr && side != SeaBattle::kSideA) {
        queueAction(server, new ServerActionConvoyBlockade(server, nullptr, a->getTown(), 0, false));
    }
    // Queued before the convoys get new orders. When this action is done, ServerAdditions::after
    // takes the clients out of the battle and may start the clock again.
    queueAction(server, new ServerActionDbUpdate<Shared::DbActionSeaBattleDestroy>(server, &battle, side));

    // The convoy that met the blockade and lost gets a new course: computer trade picks another
    // target and a trade route goes on, while piracy and following end with no order.
    if (b && kind == SeaBattle::kKindBlockade && side == SeaBattle::kSideA) {
        switch (b->state()) {
        case Shared::kOrderTradingA:
        case Shared::kOrderTradingB:
            retargetComputerConvoy(server, *b);
            break;
        case Shared::kOrderTradeRoute:
            continueRoute(server, *b);
            break;
        case Shared::kOrderPiracy:
        case Shared::kOrderFollowing:
            Shared::ConvoyChanges::setOrder(*b, Shared::kOrderNone);
            break;
        default:
            break;
        }
    } else if (b && kind == SeaBattle::kKindPortExit) {
        // Beaten on leaving port, a convoy with ships still afloat returns to its town if it has a
        // location, and otherwise sails on to its target. If it won, it sails on as planned.
        if (side == SeaBattle::kSideA && anyShipAfloat(b.get())) {
            if (b->location() != nullptr) {
                queueAction(server, new ServerActionConvoyIntoPort(server, b.get(), b->getTown()));
            } else {
                queueAction(server, new ServerActionConvoyMove(server, b.get(), b->getTargetTown(), b->targetCell()));
            }
        } else if (side == SeaBattle::kSideB) {
            queueAction(server, new ServerActionConvoyMove(server, b.get(), b->getTargetTown(), b->targetCell()));
        }
    } else if (b && kind == SeaBattle::kKindAtSea && (belongsToPlayer(a.get()) || belongsToPlayer(b.get())) &&
               b->state() == Shared::kOrderTradingA) {
        flagMerchantConvoys(server.context());
    }

    if (human != nullptr && human == winner) {
        if (Database::Captain* captain = human->captain();
            captain != nullptr && (!isComputerMerchantKind(ownerKind(loser)) || battle.battleStep() > 1)) {
            trainCaptainFighting(*captain);
        }
        human->setValuesOP(static_cast<std::uint16_t>(human->valueO() + 1),
                           static_cast<std::uint16_t>(human->valueP() + 1));
    }
    if (loser != nullptr) {
        // Comes before removeSunkShips, which collects ships by hit points and would otherwise
        // leave the unarmed pirate ships behind.
        sinkUncapturedShips(*loser, prizes);
        std::size_t captured = 0;
        for (const Core::RefPtr<Database::Ship>& ship : loser->ships()) {
            // Counts only prizes still listed in the loser's convoy, so a ship that has already
            // moved over is not subtracted a second time.
            captured += contains(prizes, ship.get()) ? 1 : 0;
        }
        removeSunkShips(*loser, captured, server, winner);
    }
    if (winner != nullptr) {
        // The winner may have lost ships too. It gives up no prizes, hence 0, and is itself
        // destroyed if none of its ships is left.
        removeSunkShips(*winner, 0, server, loser);
    }
}

void DbAccess::sinkUncapturedShips(Database::Convoy& loser, const Database::RecordArray<Database::Ship>& captured)
{
    if (!isPirateKind(ownerKind(&loser))) {
        return;
    }
    bool armedLeft = false;
    bool unarmedLeft = false;
    for (const Core::RefPtr<Database::Ship>& ship : loser.ships()) {
        // Sunk and captured ships are settled already; only what would stay with the pirate is
        // sorted into armed and unarmed.
        if (!hasHull(ship.get()) || contains(captured, ship.get())) {
            continue;
        }
        (ship->flag() ? armedLeft : unarmedLeft) = true;
    }
    // One armed ship left is enough to spare the rest. With the only armed ship captured and two
    // unarmed ones left, both are sunk below.
    if (armedLeft || !unarmedLeft) {
        return;
    }
    for (const Core::RefPtr<Database::Ship>& ship : loser.ships()) {
        if (hasHull(ship.get()) && !contains(captured, ship.get())) {
            ship->setHitPoints(0);
        }
    }
    loser.updateCondition();
}

void DbAccess::removeSunkShips(Database::Convoy& convoy, std::size_t captured, ServerData& server,
                               Database::Convoy* opponent)
{
    std::vector<Database::Ship*> sunk;
    for (const Core::RefPtr<Database::Ship>& ship : convoy.ships()) {
        if (ship && ship->hitPoints() == 0) {
            sunk.push_back(ship.get());
        }
    }
    // Signed, because a captured ship without hull would be counted in both numbers and push the
    // result below 0. Five ships, two captured and three sunk leave 0, so the convoy is destroyed.
    const auto left = static_cast<std::int64_t>(convoy.ships().size()) - static_cast<std::int64_t>(captured) -
                      static_cast<std::int64_t>(sunk.size());
    if (left <= 0) {
        // Keeps the convoy alive for the three calls that still use it after its destruction is
        // queued.
        const Core::RefPtr<Database::Convoy> beaten(&convoy);
        queueAction(server, new ServerActionConvoyDestroy(server, &convoy));
        server.clients().forgetConvoy(&convoy);
        onPirateConvoyBeaten(server.context(), ownerOf(opponent), convoy);
        post(server, new MsgConvoyDefeated(&convoy, opponent));
        return;
    }
    // Ships are left and none has sunk, so the convoy stays as it is.
    if (sunk.empty()) {
        return;
    }
    // One action carries all the sunk ships: the constructor takes the first, so the loop starts
    // at 1.
    auto* destroy = new ServerActionSendShipDestroy(server, sunk.front());
    for (std::size_t i = 1; i < sunk.size(); ++i) {
        destroy->addShip(sunk[i]);
    }
    queueAction(server, destroy);
}

// ---- the chronicle ----

void DbAccess::chronicleBattleEnd(Database::Convoy* loser, Database::Convoy* winner, RuleContext& context,
                                  const SeaBattle& battle)
{
    Database::World* world = battle.world();
    const Trader* lost = ownerOf(loser);
    const Trader* won = ownerOf(winner);
    // A missing owner ends it here, although ownerKind counts him as a town trader: a raider that
    // belongs to no one leaves no entry.
    if (world == nullptr || lost == nullptr || won == nullptr) {
        return;
    }
    const auto write = [&](std::uint8_t kind, std::uint32_t id, std::uint16_t word, std::uint8_t byte) {
        writeChronicle(context, world, kind, id, word, byte);
    };
    const bool lostHasHome = static_cast<bool>(lost->homeTown);
    // Cut to one byte, and written only where lostHasHome is true, so the value for no home town
    // does not reach the chronicle.
    const auto lostHome = static_cast<std::uint8_t>(homeTownIndex(*lost));
    // The winner's kind picks the case, the loser's kind the entry. A pairing without a branch,
    // such as a player beating a computer merchant, writes nothing.
    switch (won->kind) {
    case Trader::kTownTrader:
        // A town trader's convoy on a raid is told apart by its order: it gets no entry for
        // beating this pirate kind, but does get one for beating a player.
        if (lost->kind == Trader::kFirstPirateKind && winner->state() != Shared::kOrderRaider) {
            write(kChronicleTownTraderBeatsPirate, 0, homeTownIndex(*won), nameByte(*lost));
        } else if (lost->kind == Trader::kLastPirateKind && lostHasHome) {
            write(kChronicleRoamingPirateBeaten, 0, 0, lostHome);
        } else if (lost->kind == Trader::kHumanPlayer && winner->state() == Shared::kOrderRaider) {
            write(kChronicleRaiderBeatsPlayer, lost->id(), convoyName(*loser), 0);
        }
        break;
    case Trader::kComputerMerchant:
        if (lost->kind == Trader::kLastPirateKind && lostHasHome) {
            write(kChronicleRoamingPirateBeaten, 0, 0, lostHome);
        } else if (lost->kind == Trader::kFirstPirateKind) {
            write(kChronicleMerchantBeatsPirate, won->id(), 0, nameByte(*lost));
        }
        break;
    case Trader::kFirstPirateKind:
        if (lost->kind == Trader::kComputerMerchant) {
            write(kChroniclePirateBeatsMerchant, lost->id(), 0, nameByte(*won));
        } else if (lost->kind == Trader::kHumanPlayer) {
            write(kChroniclePirateBeatsPlayer, lost->id(), convoyName(*loser), nameByte(*won));
        } else if (lost->kind == Trader::kTownTrader && loser->state() != Shared::kOrderRaider) {
            write(kChroniclePirateBeatsTownTrader, 0, homeTownIndex(*lost), nameByte(*won));
        }
        break;
    case Trader::kHumanPlayer:
        if (lost->kind == Trader::kFirstPirateKind) {
            // The first party is the attacker, so a player who attacked the pirate gets a
            // different entry from one who was attacked and won.
            const std::uint8_t kind =
                winner == battle.firstParty() ? kChroniclePlayerAttacksPirate : kChroniclePlayerBeatsPirate;
            write(kind, won->id(), convoyName(*winner), nameByte(*lost));
        } else if (lost->kind == Trader::kLastPirateKind && lostHasHome) {
            write(kChronicleRoamingPirateBeaten, 0, 0, lostHome);
        } else if (lost->kind == Trader::kTownTrader && loser->state() == Shared::kOrderRaider) {
            write(kChroniclePlayerBeatsRaider, won->id(), convoyName(*winner), 0);
        }
        break;
    default:
        break;
    }
}

// ---- the merchants ----

void DbAccess::flagMerchantConvoys(RuleContext& context)
{
    Database::World* world = context.currentWorld();
    if (world == nullptr) {
        return;
    }
    for (const Core::RefPtr<Trader>& trader : world->traders()) {
        if (!trader || !isComputerMerchantKind(trader->kind)) {
            continue;
        }
        for (const Core::RefPtr<Database::Convoy>& convoy : trader->convoys) {
            // A convoy already marked is skipped before the draw and uses up no random number.
            if (!convoy || (convoy->flagWord() & kUpgradeWanted) != 0) {
                continue;
            }
            // The low 16 bits run from 0 to 65535, and 0 to 6553 hit: of 100 unmarked convoys
            // about 10 are marked per call.
            if ((context.random().nextUInt32() & 0xFFFFu) < kUpgradeChance) {
                convoy->setFlags(kUpgradeWanted, true);
            }
        }
    }
}

void DbAccess::noteMerchantAttacker(SeaBattle& battle, RuleContext&)
{
    Database::Convoy* attacker = battle.firstParty();
    Database::World* world = battle.world();
    // The owner is tested on his own because ownerKind would take a convoy without one for a town
    // trader's.
    if (world == nullptr || !belongsToPlayer(attacker) || battle.secondParty() == nullptr ||
        ownerOf(battle.secondParty()) == nullptr || !isComputerMerchantKind(ownerKind(battle.secondParty()))) {
        return;
    }
    for (const Core::RefPtr<Database::Event>& event : world->worldEvents()) {
        auto* hunt = dynamic_cast<Database::EventWorldBunteKuh*>(event.get());
        if (hunt == nullptr) {
            continue;
        }
        const std::uint32_t now = world->worldTime();
        // The first test keeps the unsigned subtraction from wrapping. With the last attack at
        // 1000, one at 3000 is 2000 steps later and sets the pirate on the attacker; one at 3560
        // is exactly 2560 later and does not.
        if (now >= hunt->value && now - hunt->value < kHuntWindow) {
            hunt->secondConvoy = attacker;
        }
        // The time is stored on every such attack, so the window runs from the latest one. Only
        // the first event of this type is updated.
        hunt->value = now;
        return;
    }
}

// ---- 90: the battle removed ----

void ServerAdditions::after(ServerActionDbUpdate<Shared::DbActionSeaBattleDestroy>& action)
{
    SeaBattle* battle = action.battle();
    if (battle == nullptr) {
        return;
    }
    ServerData& server = action.server();
    // Clients leave every battle that is removed, real-time or not; the rest concerns only
    // real-time battles, for which the world stood still.
    server.clients().leaveSeaBattle(battle);
    if (!battle->realTime()) {
        return;
    }
    if (const Database::World* world = server.simulation().world()) {
        for (const Core::RefPtr<SeaBattle>& other : world->seaBattles()) {
            // The removed battle may still be listed, so it is left out of the comparison. Any
            // other real-time battle keeps the world paused.
            if (other && other.get() != battle && other->realTime()) {
                return;
            }
        }
    }
    // This was the last real-time battle: the pause ends and the game takes up the first of its
    // saved speeds again.
    pauseForBattle(server, false);
    queueAction(server, new ServerActionSystemSpeed(server, server.savedSpeeds()[0]));
}

} // namespace Server
