#pragma once
// A siege of a town, phase by phase: the army's march from its camp to the gate, the siege, the
// assault with the battering ram, the plunder of the town and the withdrawal; and the fight at the
// gate, where soldiers attack the buildings and towers of four attack slots and the towers shoot
// back. Walkers follow timed paths, so every phase answers the earliest step at which something
// happens next.
#include "database/Geometry/Vector2.h"
#include "database/World/GameDate.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace Database {
class Building;
class Town;
class TownBattle;
class TownBattleWalker;
class TownSoldier;
} // namespace Database

namespace Server {

class RuleContext;
class ServerData;

class DbTownBattle {
public:
    using Vector2 = Database::Vector2;

    // The battle's phases.
    static constexpr std::uint32_t kSetUp = 0;
    static constexpr std::uint32_t kMarch = 1;
    static constexpr std::uint32_t kSiege = 2;
    static constexpr std::uint32_t kAssault = 3;
    static constexpr std::uint32_t kInTown = 4;
    static constexpr std::uint32_t kWithdrawal = 5;
    static constexpr std::uint32_t kEnded = 6;
    // The siege's states.
    static constexpr std::uint32_t kGather = 0;
    static constexpr std::uint32_t kWait = 1;
    static constexpr std::uint32_t kGiveUp = 2;
    static constexpr std::uint32_t kStorm = 3;
    // A walker's states.
    static constexpr std::uint8_t kWaiting = 1;
    static constexpr std::uint8_t kMarching = 2;
    static constexpr std::uint8_t kMovingInTown = 4;
    static constexpr std::uint8_t kDead = 8; // never overwritten
    static constexpr std::uint8_t kFighting = 16;
    // Walking speeds in map units per step.
    static constexpr float kColumnSpeed = 0.15f;
    static constexpr float kTownSpeed = 0.6f;
    static constexpr float kLeavingSpeed = 0.3f;
    // Steps between two looks while the gathering army is not complete: half a day.
    static constexpr std::uint32_t kGatherLook = Database::GameDate::kStepsPerDay / 2;
    static constexpr std::uint32_t kTwoWeeks = 2 * Database::GameDate::kStepsPerWeek;
    // The report channel of the sieges.
    static constexpr std::uint32_t kReportChannel = 8710;
    static constexpr std::size_t kSlots = 4;

    // How a path's segments are turned into steps.
    enum class Rounding : std::uint8_t { Down, Nearest };

    // Runs the battle's current phase; the step at which it is due next, 0 when it has ended.
    static std::uint32_t step(Database::Town& town, ServerData& server, std::uint32_t due);

    // ---- Phases ----
    // Towers at their weapons' hit points; the ram and the column on their way from the camp.
    static void setUp(RuleContext& context, Database::TownBattle& battle, std::uint32_t t);
    static std::uint32_t townBattleParade(RuleContext& context, Database::TownBattle& battle, std::uint32_t t);
    static std::uint32_t siege(ServerData& server, Database::TownBattle& battle, std::uint32_t t);
    static std::uint32_t siegeWait(RuleContext& context, Database::TownBattle& battle, std::uint32_t t);
    // False without a road position of the ram (the assault does not start).
    static bool startAssault(RuleContext& context, Database::TownBattle& battle, std::uint32_t t);
    static std::uint32_t assault(ServerData& server, Database::TownBattle& battle, std::uint32_t t);
    static void breakIn(RuleContext& context, Database::TownBattle& battle, std::uint32_t t);
    static std::uint32_t inTown(ServerData& server, Database::TownBattle& battle, std::uint32_t t);
    static std::uint32_t withdraw(RuleContext& context, Database::TownBattle& battle, std::uint32_t t);
    static void remove(RuleContext& context, Database::Town& town);

    // ---- Outcomes ----
    // The army turns back to its camp; the step at which it is due next.
    static std::uint32_t giveUp(ServerData& server, Database::TownBattle& battle, std::uint32_t t);
    static void ramDestroyed(ServerData& server, Database::TownBattle& battle, std::uint32_t t);
    static void armyDestroyed(ServerData& server, Database::TownBattle& battle, std::uint32_t t);
    static void armyLostInTown(ServerData& server, Database::TownBattle& battle, std::uint32_t t);
    // The treasury and the largest stocks of goods 2 to 19, up to twice the daily consumption.
    static void plunderTown(Database::Town& town);
    // The town's sovereign's ratio moves by x, within 0..0.8.
    static void changeSovereignRatio(ServerData& server, Database::Town& town, float x);
    // The soldier walks from its place out to the gate.
    static void leaveTown(RuleContext& context, Database::TownBattle& battle, Database::TownSoldier& soldier,
                          std::uint32_t t);

    // ---- Paths ----
    // The road of the march: from the end at the gate out to the point where the march starts,
    // the first point beyond the town map and farther than the depth from the gate (else the
    // road's last point). False without a camp on a road of a town in a world.
    static bool approachPath(const Database::TownBattle& battle, float depth, std::vector<Vector2>& points);
    // From the ram through the gate into the town.
    static bool ramEntryPath(const Database::TownBattle& battle, std::vector<Vector2>& points);
    // From the ram back out along the gate's road.
    static bool ramRetreatPath(const Database::TownBattle& battle, std::vector<Vector2>& points);
    // The walker's new path along the polyline from the start step: points nearer than 1.0 to the
    // last one kept are dropped; each segment takes its length over the speed in whole steps (at
    // least 1). timePath walks the polyline from its first point, timePathBackward from its last,
    // timePathFrom from the point `first` on.
    static void timePath(Database::TownBattleWalker& walker, std::span<const Vector2> polyline, float speed,
                         std::uint32_t start, Rounding rounding = Rounding::Down);
    static void timePathBackward(Database::TownBattleWalker& walker, std::span<const Vector2> polyline, float speed,
                                 std::uint32_t start, Rounding rounding = Rounding::Down);
    static void timePathFrom(Database::TownBattleWalker& walker, std::span<const Vector2> polyline, std::size_t first,
                             float speed, std::uint32_t start, Rounding rounding = Rounding::Down);
    // The point of the polyline strictly nearer than `best` (squared), which it then holds; -1
    // when none is.
    static int nearestPointIndex(std::span<const Vector2> polyline, Vector2 point, float& best);

    // ---- Soldiers, attack slots and towers ----
    // The slots' and soldiers' due work; the number of living soldiers. `next` only goes down.
    static std::uint32_t soldiersAct(ServerData& server, Database::TownBattle& battle, std::uint32_t t,
                                     std::uint32_t& next);
    static void towersFire(RuleContext& context, Database::TownBattle& battle, std::uint32_t t, std::uint32_t& next);
    // Every living soldier within the radius of the point takes the damage.
    static void areaDamage(float radius, Database::TownBattle& battle, Vector2 point, float damage, std::uint32_t t);
    static void fillSlotsNearRam(RuleContext& context, Database::TownBattle& battle);
    static void towerTargetFromRam(Database::TownBattle& battle, std::size_t tower);
    static void towerTargetFromSoldier(Database::TownBattle& battle, std::size_t soldier, std::size_t tower);
    static void assignSoldiersToSlot(Database::TownBattle& battle, std::size_t slot);
    static void surroundSlotTarget(RuleContext& context, Database::TownBattle& battle, std::uint32_t t,
                                   std::size_t slot);

    // Where soldier number k stands round a building and which way it faces; its column and rank.
    struct Place {
        Vector2 point;
        Vector2 facing;
        std::uint8_t column = 0;
        std::uint8_t rank = 0;
    };
    static Place placeAroundBuilding(std::uint32_t k, const Database::Building& building);
    static void moveToPlace(Database::TownSoldier& soldier, Database::TownBattle& battle,
                            const Database::Building& building, std::uint32_t t, float speed, std::uint32_t k);
    static void closeUpColumn(Database::TownBattle& battle, std::size_t fallen, std::uint32_t t);
    static void leaveSlot(Database::TownBattle& battle, Database::TownSoldier& soldier);
    static void returnToCamp(Database::TownBattle& battle, RuleContext& context, std::size_t soldier, std::uint32_t t);

    // A road and the edge on it.
    struct RoadPosition {
        std::uint16_t road = 0xFFFF;
        std::uint16_t edge = 0;
        bool valid() const { return road != 0xFFFF; }
    };
    // The road position of the building the soldier's slot attacks; none without one.
    static RoadPosition roadPositionOfTarget(const Database::TownBattle& battle, const Database::TownSoldier& soldier);
};

} // namespace Server
