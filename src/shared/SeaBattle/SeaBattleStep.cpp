/*
 * Advances a real-time battle by one step and settles what its shots did. The step moves, reloads
 * and fires ship by ship, then resolves collisions, then flies the shots, so hits are tested
 * against the ships' final positions. Steering and collisions run only on the authoritative side,
 * while guns and shots run on both. Finished shots are only collected here; their damage is
 * applied by a separate call, which must come before the next step empties the list. The retreat
 * level is worked out from the opponent's remaining hull.
 */
#include "shared/SeaBattle/SeaBattleStep.h"

#include "database/Battles/Projectile.h"
#include "database/Battles/SeaBattle.h"
#include "database/Battles/SeaBattleShip.h"
#include "database/Fleet/Convoy.h"
#include "database/Fleet/Ship.h"
#include "database/Traders/Trader.h"
#include "shared/SeaBattle/SeaBattleFields.h"
#include "shared/SeaBattle/SeaBattleGunnery.h"
#include "shared/SeaBattle/SeaBattleShipMotion.h"

namespace Shared {

namespace {

using Database::SeaBattleShip;
using Database::ShipGuns;

constexpr float kAfloatDepth = -0.6f; // times the sail height
constexpr std::uint16_t kNoRetreatFlag = 0x1;
constexpr std::uint32_t kGuardOrder = 5;
constexpr std::uint32_t kOpponentHoldingOrder = 6;

bool afloat(const SeaBattleShip& ship) { return ship.pose().position.y > kAfloatDepth * ship.pose().shape.topHeight; }

} // namespace

void seaBattleStep(const DataMgr& rules, Database::SeaBattle& battle, bool authoritative, ShotList& launched,
                   ShotList& finished, ShotList& cleared, Core::MT19937& random)
{
    // The launched list is not emptied here; new entries are added behind those the caller left in
    // it.
    finished.clear();
    cleared.clear();
    if (battle.outcome() == Database::SeaBattle::kRealTimeRunning) {
        auto& ships = battle.ships();
        for (std::size_t i = 0; i < ships.size(); ++i) {
            const Core::RefPtr<SeaBattleShip> ship = ships[i];
            if (!ship) {
                continue;
            }
            if (authoritative) {
                seaBattleSteerShip(rules, *ship);
            }
            seaBattleReload(rules, *ship);
            const auto& firing = ship->guns().sideFiring;
            if (firing[0] != ShipGuns::kNotFiring || firing[1] != ShipGuns::kNotFiring) {
                seaBattleFireGuns(rules, *ship, random);
            }
        }
        if (authoritative) {
            // Starting j at i + 1 handles each pair once. Only ship i is tested here, since
            // seaBattleCollideShips tests the other.
            for (std::size_t i = 0; i < ships.size(); ++i) {
                if (!ships[i] || !afloat(*ships[i])) {
                    continue;
                }
                for (std::size_t j = i + 1; j < ships.size(); ++j) {
                    if (ships[j]) {
                        seaBattleCollideShips(*ships[i], *ships[j]);
                    }
                }
            }
        }
        auto& shots = battle.projectiles();
        for (std::size_t i = 0; i < shots.size();) {
            // This reference keeps the shot alive after it is removed from the battle's list.
            const Core::RefPtr<Database::Projectile> shot = shots[i];
            bool wasLaunched = false;
            const bool done = shot && seaBattleFlyProjectile(rules, *shot, wasLaunched);
            if (wasLaunched) {
                launched.push_back(shot);
            }
            if (done) {
                finished.push_back(shot);
                // The next shot moves into place i, so the index must not advance here.
                Database::removeOrdered(shots, i);
            } else {
                ++i;
            }
        }
    }
    // The step counter also advances when the real-time phase is not running.
    battle.setBattleStep(battle.battleStep() + 1);
}

void seaBattleApplyFinishedShots(const DataMgr& rules, const ShotList& finished)
{
    for (const Core::RefPtr<Database::Projectile>& shot : finished) {
        SeaBattleShip* shooter = shot ? shot->shooter() : nullptr;
        SeaBattleShip* target = shot ? shotHitShip(*shot) : nullptr;
        // A shot that fell into the water has no target and does no damage.
        if (shooter == nullptr || target == nullptr || shotHitKind(*shot) == 0) {
            continue;
        }
        seaBattleApplyHit(rules, seaBattleAmmunition(rules, shot->ammunition()), *shooter, *target);
    }
}

std::uint32_t seaBattleRetreatLevel(const Database::SeaBattle& battle)
{
    // The second party is the one that may retreat; unless a human player owns it the level is 2.
    const Database::Convoy* player = battle.secondParty();
    if (player == nullptr || player->owner() == nullptr || player->owner()->kind != Database::Trader::kHumanPlayer) {
        return 2;
    }
    const Database::Convoy* opponent = battle.firstParty();
    if ((player->flagWord() & kNoRetreatFlag) != 0 || player->state() == kGuardOrder) {
        return 2;
    }
    if (opponent != nullptr &&
        (opponent->owner() == nullptr || opponent->owner()->kind == Database::Trader::kTownTrader) &&
        opponent->state() == kOpponentHoldingOrder) {
        return 2;
    }
    std::uint64_t hull = 0;
    std::uint64_t maximum = 0;
    for (const Core::RefPtr<SeaBattleShip>& ship : battle.ships()) {
        const Database::Ship* record = ship ? ship->ship() : nullptr;
        if (record != nullptr && opponent != nullptr && record->convoy() == opponent) {
            hull += record->hitPoints();
            maximum += record->maximumHitPoints();
        }
    }
    // The added 1 prevents a division by 0: without opposing ships the loss is 1 and the level 2.
    // With 450 hull points left of 999 the loss is 0.55 and the level 1; with 920 it is 0.08 and
    // the level 0.
    const float lost = 1.0f - static_cast<float>(hull) / (1.0f + static_cast<float>(maximum));
    if (lost < 0.1f) {
        return 0;
    }
    return lost < 0.6f ? 1 : 2;
}

bool anySeaBattleRealTime(std::span<const Core::RefPtr<Database::SeaBattle>> battles)
{
    for (const Core::RefPtr<Database::SeaBattle>& battle : battles) {
        if (battle && battle->realTime()) {
            return true;
        }
    }
    return false;
}

} // namespace Shared
