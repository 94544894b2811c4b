#pragma once
// The synchronised fields of sea battles, their ships, and town battles (the forms: SyncFields.h).
#include "database/Battles/SeaBattleShip.h"
#include "database/Battles/SeaBattle.h"
#include "database/Battles/TownBattle.h"
#include "database/Fleet/Ship.h"
#include "shared/Sync/SyncFields.h"

#include <cstdint>
#include <vector>

namespace Database {

template <>
struct SyncBody<SeaBattleShip> {
    template <class Self, class V>
    static void fields(Self& ship, V& v)
    {
        const std::uint32_t bits = v.changes(ship);
        if (v.has(bits, SeaBattleShip::kChangePosition)) {
            // Through the setter, which lets the hull outline follow the position.
            Vector4 position = ship.m_pose.position;
            v.field(position.x, position.y, position.z);
            if constexpr (V::kApplies) {
                ship.setPosition(position);
            }
        }
        if (v.has(bits, SeaBattleShip::kChangeHeading)) {
            // Through the setter, which turns the pose's direction with it.
            float heading = ship.m_pose.heading;
            v.field(heading);
            if constexpr (V::kApplies) {
                ship.setHeading(heading);
            }
        }
        if (v.has(bits, SeaBattleShip::kChangeOrders)) {
            v.template as<std::uint8_t>(ship.m_tactic);
            v.field(ship.m_autoSteering);
        }
        if (v.has(bits, SeaBattleShip::kChangeAmmunition)) {
            v.field(ship.m_guns.ammunition);
        }
        if (v.has(bits, SeaBattleShip::kChangeTypeFigure)) {
            v.field(ship.m_typeFigure, ship.m_typeFigureMax);
        }
        if (v.has(bits, SeaBattleShip::kChangeSailLevel)) {
            v.field(ship.m_sailLevel);
        }
        if (v.has(bits, SeaBattleShip::kChangeCurrentSpeed)) {
            v.field(ship.m_currentSpeed);
        }
        if (v.has(bits, SeaBattleShip::kChangeSpeeds)) {
            v.field(ship.m_upwindSpeed, ship.m_downwindSpeed);
        }
        if (v.has(bits, SeaBattleShip::kChangeTarget)) {
            v.id(ship.m_target);
        }
        if (v.has(bits, SeaBattleShip::kChangeState)) {
            v.field(ship.m_state);
        }
        if (v.has(bits, SeaBattleShip::kChangeLeader)) {
            v.id(ship.m_leader);
        }
        if (v.has(bits, SeaBattleShip::kChangeByteA)) {
            v.field(ship.m_byteA);
        }
        if (v.has(bits, SeaBattleShip::kChangeByteB)) {
            v.field(ship.m_byteB);
        }
        v.done(ship);
        // What changed on the ship itself, as a notice: the ship's own section carries and
        // clears its bits.
        v.template value<std::uint32_t>(ship.m_ship ? ship.m_ship->changeBits() : 0);
    }
};

template <>
struct SyncBody<SeaBattle> {
    template <class Self, class V>
    static void fields(Self& battle, V& v)
    {
        const std::uint32_t bits = v.changes(battle);
        if (v.has(bits, SeaBattle::kChangeBooty)) {
            const auto n =
                v.template count<std::int32_t>(battle.m_booty.size(), sizeof(std::uint8_t) + sizeof(std::int32_t));
            v.resize(battle.m_booty, static_cast<std::size_t>(n));
            for (std::int32_t i = 0; i < n; ++i) {
                auto& entry = v.at(battle.m_booty, static_cast<std::size_t>(i));
                v.template as<std::uint8_t>(entry.good);
                v.template as<std::int32_t>(entry.amount);
            }
        }
        if (v.has(bits, SeaBattle::kChangePrizeShips)) {
            prizeShips(battle, v);
        }
        if (v.has(bits, SeaBattle::kChangeBootyTaken)) {
            v.field(battle.m_bootyTaken);
        }
        if (v.has(bits, SeaBattle::kChangeState)) {
            v.field(battle.m_state);
        }
        if (v.has(bits, SeaBattle::kChangeOutcome)) {
            v.field(battle.m_outcome);
        }
        if (v.has(bits, SeaBattle::kChangeResultSide)) {
            v.field(battle.m_resultSide);
        }
        if (v.has(bits, SeaBattle::kChangeWind)) {
            // Through the setter, which keeps the wind's direction with its angle.
            float angle = battle.m_windAngle;
            v.field(angle);
            if constexpr (V::kApplies) {
                battle.setWind(angle);
            }
        }
        v.done(battle);
    }

private:
    // The ships the client knows replace its list; the others are left out.
    template <class V>
    static void prizeShips(SeaBattle& battle, V& v)
    {
        const auto n = v.template count<std::int32_t>(battle.m_prizeShips.size(), sizeof(std::uint32_t));
        if constexpr (V::kReads) {
            RecordArray<Ship> known;
            for (std::int32_t i = 0; i < n; ++i) {
                Core::RefPtr<Ship> ship;
                v.known(ship);
                if (ship) {
                    known.push_back(std::move(ship));
                }
            }
            if constexpr (V::kApplies) {
                battle.m_prizeShips = std::move(known);
            }
        } else {
            for (const Core::RefPtr<Ship>& ship : battle.m_prizeShips) {
                v.known(ship);
            }
        }
    }
};

template <>
struct SyncBody<TownBattle> {
    static constexpr std::uint16_t kEndOfEntries = 0xFFFF;
    // The soldiers of a battle are counted in 16 bits where the battle is made.
    static constexpr std::int32_t kMostSoldiers = 0xFFFF;
    // x, y and the step of a path point.
    static constexpr std::uint32_t kPathPointBytes = 12;

    template <class Self, class V>
    static void fields(Self& battle, V& v)
    {
        const std::uint32_t bits = v.changes(battle);
        if (v.has(bits, TownBattle::kChangeState)) {
            v.template as<std::uint8_t>(battle.m_state);
        }
        if (v.has(bits, TownBattle::kChangeValueA)) {
            v.field(battle.m_valueA);
        }
        // The indices below name entries of the lists as a client holds them once the counts
        // before them apply.
        std::size_t towers = battle.m_towers.size();
        if (v.has(bits, TownBattle::kChangeDefenders)) {
            // A client sets up the towers anew only when the battle has more than it holds.
            const auto n = v.template value<std::uint16_t>(static_cast<std::uint16_t>(battle.m_towers.size()));
            if (n > towers) {
                towers = n;
                if constexpr (V::kApplies) {
                    battle.setTowerCount(n);
                }
            }
        }
        if (v.has(bits, TownBattle::kChangeTowers)) {
            changedEntries(battle.m_towers, towers, v, [&](TowerEntry& tower) { towerEntry(tower, v); });
        }
        if (v.has(bits, TownBattle::kChangeRam)) {
            ram(battle.m_ram, v);
        }
        std::size_t soldiers = battle.m_soldiers.size();
        if (v.has(bits, TownBattle::kChangeSoldiersRebuilt)) {
            // A client makes a fresh set of soldiers for a different count; their figures follow
            // with the changed soldiers (a new soldier is changed in everything).
            const auto sent = v.template value<std::int32_t>(static_cast<std::int32_t>(battle.m_soldiers.size()));
            const std::int32_t n = sent < 0 ? refuseCount(v) : bounded(v, sent);
            if (n > 0 && static_cast<std::size_t>(n) != soldiers) {
                soldiers = static_cast<std::size_t>(n);
                if constexpr (V::kApplies) {
                    battle.setWalkerCount(static_cast<std::uint32_t>(n), 0);
                }
            }
        }
        if (v.has(bits, TownBattle::kChangeSoldiers)) {
            changedEntries(battle.m_soldiers, soldiers, v, [&](TownSoldier& soldier) { soldierEntry(soldier, v); });
        }
        v.done(battle);
    }

private:
    template <class V>
    static std::int32_t refuseCount(V& v)
    {
        if constexpr (V::kReads) {
            if (!v.failed()) {
                v.in().refuse(Shared::ActionStreamError::CountTooLarge);
            }
        }
        return 0;
    }

    template <class V>
    static std::int32_t bounded(V& v, std::int32_t n)
    {
        if constexpr (V::kReads) {
            if (n > kMostSoldiers) {
                return refuseCount(v);
            }
        }
        return n;
    }

    // The entries whose flag byte is not 0, each after its index, then the end mark; a reader
    // refuses an index beyond the list.
    template <class V, class E, class F>
    static void changedEntries(std::vector<E>& list, std::size_t size, V& v, F&& entry)
    {
        if constexpr (V::kReads) {
            for (;;) {
                const auto i = v.template value<std::uint16_t>(kEndOfEntries);
                if (v.failed() || i == kEndOfEntries || !v.index(i, size)) {
                    break;
                }
                entry(v.at(list, i));
            }
        } else {
            for (std::size_t i = 0; i < list.size() && i < kEndOfEntries; ++i) {
                if (list[i].changeBits != 0) {
                    v.template value<std::uint16_t>(static_cast<std::uint16_t>(i));
                    entry(list[i]);
                }
            }
            v.template value<std::uint16_t>(kEndOfEntries);
        }
    }

    template <class V>
    static void towerEntry(TowerEntry& tower, V& v)
    {
        const auto flags = v.template word<std::uint8_t>(tower.changeBits);
        if (v.has(flags, TowerEntry::kChangeRealA)) {
            v.field(tower.realA);
        }
        if (v.has(flags, TowerEntry::kChangeOrder)) {
            v.field(tower.order, tower.orderByte);
        }
        if (v.has(flags, TowerEntry::kChangeValueA)) {
            v.field(tower.valueA, tower.index);
        }
        v.clear(tower.changeBits);
    }

    template <class V>
    static void ram(TownRam& ram, V& v)
    {
        const auto flags = v.template word<std::uint8_t>(ram.ramChangeBits);
        if (v.has(flags, TownRam::kChangeRamValue)) {
            v.field(ram.ramValue);
        }
        if (v.has(flags, TownRam::kChangeRamValue2)) {
            v.field(ram.ramValue2);
        }
        if (v.has(flags, TownRam::kChangePath)) {
            path(ram, v);
        }
        v.clear(ram.ramChangeBits);
    }

    template <class V>
    static void soldierEntry(TownSoldier& soldier, V& v)
    {
        const auto flags = v.template word<std::uint8_t>(soldier.changeBits);
        if (v.has(flags, TownSoldier::kChangeHitPoints)) {
            v.field(soldier.hitPoints);
        }
        if (v.has(flags, TownSoldier::kChangeState)) {
            v.field(soldier.state);
        }
        if (v.has(flags, TownSoldier::kChangePath)) {
            path(soldier, v);
        }
        if (v.has(flags, TownSoldier::kChangeDirections)) {
            // Where the soldier stands now and where it faces; its path stays.
            Vector2 position = soldier.m_position;
            Vector2 direction = soldier.m_direction;
            v.field(position.x, position.y, direction.x, direction.y);
            if constexpr (V::kApplies) {
                soldier.m_position = position;
                soldier.m_direction = direction;
            }
        }
        if (v.has(flags, TownSoldier::kChangeFurtherByte)) {
            v.field(soldier.furtherByte);
        }
        v.clear(soldier.changeBits);
    }

    // The walker's current point, then the points ahead in walking order (the walker keeps the
    // next point last); a client takes them as a new path.
    template <class V>
    static void path(TownBattleWalker& walker, V& v)
    {
        const std::vector<TownBattleWalker::PathPoint>& ahead = walker.m_pendingPoints;
        const auto n = v.template count<std::uint16_t>(ahead.size() + 1, kPathPointBytes);
        if constexpr (V::kReads) {
            if (n == 0) {
                // Every path has its current point.
                if (!v.failed()) {
                    v.in().refuse(Shared::ActionStreamError::Malformed);
                }
                return;
            }
            std::vector<TownBattleWalker::PathPoint> points;
            TownBattleWalker::PathPoint point;
            for (std::uint16_t i = 0; i < n; ++i) {
                v.field(point.position.x, point.position.y, point.step);
                if constexpr (V::kApplies) {
                    points.push_back(point);
                }
            }
            if constexpr (V::kApplies) {
                walker.setPath(points);
            }
        } else {
            v.field(walker.m_position.x, walker.m_position.y, walker.m_step);
            for (std::size_t i = ahead.size(); i-- > 0;) {
                v.field(ahead[i].position.x, ahead[i].position.y, ahead[i].step);
            }
        }
    }
};

} // namespace Database
