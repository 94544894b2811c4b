#pragma once
// The server's actions about the buildings and roads of a town: each applies the shared change
// and keeps the town's economy, the missions and the road planning in step with it.
#include "server/Engine/ServerActionDbUpdate.h"
#include "shared/DbAction/Building/DbActionBuildingDamaged.h"
#include "shared/DbAction/Building/DbActionBuildingDestroy.h"
#include "shared/DbAction/Building/DbActionBuildingFinished.h"
#include "shared/DbAction/Building/DbActionBuildingRebuild.h"
#include "shared/DbAction/Road/DbActionRoadCreate.h"
#include "shared/DbAction/Road/DbActionRoadExpand.h"
#include "shared/DbAction/Town/DbActionTownCreateBuilding.h"

#include "core/RefPtr.h"

#include <cstdint>

namespace Database {
class Building;
class BuildingConstruction;
class Office;
class Town;
struct Pose;
} // namespace Database

namespace Shared {
class DataMgr;
struct CostRecord;
struct RoadPlan;
} // namespace Shared

namespace Server {

// The rules' building table: one entry per building type (0 to 49), then the eight upgraded
// forms (50 to 57).
namespace BuildingTable {

inline constexpr std::uint8_t kNoEntry = 255;

// The entry of a type, or none.
const Shared::CostRecord* entry(const Shared::DataMgr& rules, std::uint32_t index);
// The upgraded entry a building of the type and upgrade level is built to, or kNoEntry when the
// type has no upgraded form at that level.
std::uint8_t upgradedEntry(std::uint8_t type, std::uint8_t level);
// Whether the production type belongs to a production chain (bit 0 of its chain byte).
bool inProductionChain(const Shared::DataMgr& rules, std::uint8_t type);

} // namespace BuildingTable

// A new building of a town, at once; filled by DbAccess::fillCreateBuilding.
class ServerActionTownCreateBuilding final : public ServerActionDbUpdate<Shared::DbActionTownCreateBuilding> {
public:
    ServerActionTownCreateBuilding(ServerData& server, Database::Town* town, Database::Office* office,
                                   const Database::Pose& site, std::uint8_t type, bool underConstruction,
                                   std::int32_t stamp);
};

// The building actions below keep the records they are about themselves: the shared change
// lets go of them, and the server's work after it still needs them.

// A building taken down with its construction site.
class ServerActionSendBuildingDestroy final : public ServerActionDbUpdate<Shared::DbActionBuildingDestroy> {
public:
    ServerActionSendBuildingDestroy(ServerData& server, Database::Building* building);

    void execute(Shared::ActionContext& context) override;

private:
    Core::RefPtr<Database::Building> m_building;
};

// A building is damaged: one that stands complete gets a repair site; for one under
// construction the action holds nothing and changes nothing.
class ServerActionSendBuildingDamaged final : public ServerActionDbUpdate<Shared::DbActionBuildingDamaged> {
public:
    // The action for the building, for the caller to queue.
    static Shared::Sv2ClAction* create(ServerData& server, Database::Building& building);


    void execute(Shared::ActionContext& context) override;

private:
    ServerActionSendBuildingDamaged(ServerData& server, Database::Building* building);
    explicit ServerActionSendBuildingDamaged(ServerData& server);

    Core::RefPtr<Database::Building> m_building;
};

// A construction or repair finished, stamped with the world's step.
class ServerActionSendBuildingFinished final : public ServerActionDbUpdate<Shared::DbActionBuildingFinished> {
public:
    ServerActionSendBuildingFinished(ServerData& server, Database::BuildingConstruction* site);

    void execute(Shared::ActionContext& context) override;

private:
    Core::RefPtr<Database::BuildingConstruction> m_site;
    Core::RefPtr<Database::Building> m_building;
};

// A building rebuilt, to its upgraded form when the flag is set.
class ServerActionSendBuildingRebuild final : public ServerActionDbUpdate<Shared::DbActionBuildingRebuild> {
public:
    ServerActionSendBuildingRebuild(ServerData& server, Database::Building* building, bool upgrade);

    void execute(Shared::ActionContext& context) override;

private:
    Core::RefPtr<Database::Building> m_building;
    bool m_upgrade;
    std::uint8_t m_level;
};

// A road laid from a copy of a plan, at once. A plan that is not yet laid is joined to the road
// it starts from and reaches on to the road it ends at.
class ServerActionRoadCreate final : public ServerActionDbUpdate<Shared::DbActionRoadCreate> {
public:
    ServerActionRoadCreate(ServerData& server, Database::Town* town, const Shared::RoadPath& plan);

private:
    static Shared::RoadPath prepared(Database::Town* town, Shared::RoadPath plan);
};

// A road's end moved, at once: the road's new point count and last point.
using ServerActionRoadExpand = ServerActionDbUpdate<Shared::DbActionRoadExpand>;

namespace DbAccess {

// A new building of the town at the site: with the construction flag it starts as a site; the
// stamp is the world's step, whose two low bits a town's own building takes from the town's
// residence.
ServerActionTownCreateBuilding* fillCreateBuilding(ServerData& server, Database::Town& town,
                                                   Database::Office* office, const Database::Pose& site,
                                                   std::uint8_t type, bool underConstruction);

// The building takes the place the plan found for it, the plan's neighbour (whose row it
// continues) as its first link with the plan's two slot numbers, no second link, and the road and
// edge of the plan.
void fillCreateBuildingSite(ServerActionTownCreateBuilding& action, const Shared::RoadPlan& plan);
// A building of the site's road whose row the new building continues at a free side becomes the
// action's next free neighbour, joined side to side; false when there is none or both are taken.
bool linkNeighbourBuilding(const Shared::RoadPlan& site, ServerActionTownCreateBuilding& action);

} // namespace DbAccess

} // namespace Server
