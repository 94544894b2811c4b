#pragma once
// A town without a player mayor develops itself: it picks its next upgrade project and carries it
// out when its treasury can pay for it. Players give money towards the projects.
#include <cstddef>
#include <cstdint>

namespace Database {
class Town;
class Trader;
struct TownUpgradeList;
} // namespace Database

namespace Shared {
class DataMgr;
}

namespace Server {

class RuleContext;
class ServerData;

namespace DbAccess {

// The kinds of upgrade project a town's list holds.
enum class UpgradeProject : std::uint32_t {
    Savings = 0, // never carried out
    NextRank = 1,
    Tavern = 2,
    ShipYard = 3,
    Church = 4,
    Wall = 5,
    Tower = 6,
    School = 7,
    Coinage = 8,
    Chapel = 9,
    ChurchFirstStage = 10,
    SchoolUpgrade = 11,
    ShipYardUpgrade = 12,
    ChurchSecondStage = 13,
};
inline constexpr std::uint32_t kUpgradeProjectKinds = 14;

// The upgrade list's states (its second byte).
inline constexpr std::uint8_t kUpgradesCollecting = 0;
inline constexpr std::uint8_t kUpgradesToRebuild = 1;
inline constexpr std::uint8_t kUpgradesCarriedOut = 2;
// Unsuccessful checks before the list is made anew.
inline constexpr std::uint8_t kUpgradeCountdown = 10;

// The steps until the next look: a player mayor's town, a town without a list, the usual day, and
// the rest after a project was carried out.
inline constexpr std::uint32_t kUpgradePlayerMayorPeriod = 1792;
inline constexpr std::uint32_t kUpgradeNoListPeriod = 3584;
inline constexpr std::uint32_t kUpgradePeriod = 256;
inline constexpr std::uint32_t kUpgradeCarriedOutPeriod = 12800;

// One step of the town's upgrade planning; the steps until the next one.
std::uint32_t runTownUpgrade(Database::Town& town, ServerData& server);
// The list made anew for the town's rank, the donations kept per kind; false (and an empty list)
// for a rank other than 1 to 3.
bool rebuildUpgradeProjects(const Shared::DataMgr& rules, Database::Town& town);
// The entry of the highest weight plus donations becomes the selected project; on equal sums the
// later entry, and entry 0 when no sum is above 0.
void selectUpgradeProject(Database::Town& town);
// Whether the selected project can be carried out now; an unsuccessful check counts down towards
// a new list (a next rank still short of citizens halves its weight instead).
bool upgradeProjectReady(const Shared::DataMgr& rules, Database::Town& town);
// Carries the selected project out and pays for it from the treasury; false when it failed.
bool executeUpgradeProject(ServerData& server, Database::Town& town);
// A trader gives money towards the town's upgrade project of the kind.
void donateToUpgrade(Database::Town& town, RuleContext& context, Database::Trader& trader, std::uint8_t projectKind,
                     std::int32_t amount);
// Appends an entry without donations; its index.
std::size_t addUpgradeProject(Database::Town& town, UpgradeProject kind, float weight, std::int32_t cost);

} // namespace DbAccess

} // namespace Server
