#include "client/View/TownObjects.h"
#include "client/ClientConfig.h"
#include "client/ClientData.h"
#include "client/View/Object/ObjectLookups.h"
#include "client/View/Object/Objects.h"
#include "client/View/Object/WallComponent.h"
#include "client/View/TownView.h"
#include "components/Asset/Asset.h"
#include "database/GameNumbers.h"
#include "database/TownMap/Building.h"
#include "database/TownMap/BuildingConstruction.h"
#include "database/TownMap/RoadSegment.h"
#include "database/TownMap/RoadSpline.h"
#include "database/Towns/Town.h"
#include "shared/Data/Files/DataMgr.h"
#include "shared/Roads/RoadQueries.h"
#include "shared/Roads/SplineSampling.h"

#include <cmath>
#include <string>

namespace Client {

namespace {

// The fixed buildings of the static town map: market stalls, cranes, piers.
constexpr std::uint8_t kFirstFixedType = 19;
constexpr std::uint8_t kLastFixedType = 21;
// Fixed buildings of this type stand without a town.
constexpr std::uint8_t kTownlessFixedType = 21;
// The road types that get a segment line.
constexpr std::uint32_t kFirstStreetType = 5;
constexpr std::uint32_t kLastStreetType = 6;
// The building type whose region variant names the town's wall pieces.
constexpr std::uint32_t kWallPieceType = 46;
constexpr std::uint8_t kNoSection = 255;
constexpr std::uint32_t kQuayWallKind = 9;
constexpr std::uint32_t kGateStatusBit = 0x40;

bool isWallTower(const Database::Building& building)
{
    return building.type == TownView::kConstructionType && building.construction &&
           building.construction->counter() != 0;
}

// A wall end across the road: its x axis from the left edge point to the right one, its origin
// between them, in the world.
kit::Matrix4 wallEnd(const TownView& view, const Database::Vector2& left, const Database::Vector2& right)
{
    const Render::Vector4 a = view.toWorld(left.x, 0.0f, left.y);
    const Render::Vector4 b = view.toWorld(right.x, 0.0f, right.y);
    float dx = b.x - a.x;
    float dz = b.z - a.z;
    const float length = std::sqrt(dx * dx + dz * dz);
    if (length > 0.0f) {
        dx /= length;
        dz /= length;
    } else {
        dx = 1.0f;
        dz = 0.0f;
    }
    kit::Matrix4 m = kit::identity4();
    m[0] = dx;
    m[2] = dz;
    m[8] = -dz;
    m[10] = dx;
    m[12] = (a.x + b.x) * 0.5f;
    m[13] = (a.y + b.y) * 0.5f;
    m[14] = (a.z + b.z) * 0.5f;
    return m;
}

} // namespace

void buildBuildings(TownView& view)
{
    Objects* objects = view.objects();
    Database::Town* town = view.town();
    if (objects == nullptr || town == nullptr) {
        return;
    }
    for (const auto& building : town->buildings) {
        if (!building || isWallTower(*building)) {
            continue;
        }
        Components::Object* object = objects->createBuilding(building.get());
        if (object != nullptr && building->construction && building->construction->active() == 0) {
            objects->createConstructionEffect(*building);
        }
    }
    // The fixed buildings: the static lists are indexed by the host's town index, checked first.
    const Shared::DataMgr* rules = ObjectLookup::rulesOf(view.client());
    if (rules == nullptr) {
        return;
    }
    const auto& sites = rules->townMaps.siteObjects;
    for (std::uint32_t type = kFirstFixedType; type <= kLastFixedType; ++type) {
        const std::size_t index = std::size_t{type} + 4u * std::size_t{town->index} - kFirstFixedType;
        if (index >= sites.size()) {
            continue;
        }
        for (const Shared::PredefPosition& entry : sites[index]) {
            auto record = Core::makeRef<Database::Building>();
            record->initialize(type == kTownlessFixedType ? nullptr : town, nullptr, nullptr,
                               {entry.x, entry.z, 0.0f}, static_cast<std::uint8_t>(type), 0);
            record->setState(static_cast<std::uint8_t>(entry.value));
            objects->createBuilding(record.get());
            view.fixedBuildings().push_back(record);
        }
    }
}

void buildRoadLines(TownView& view)
{
    Objects* objects = view.objects();
    Database::Town* town = view.town();
    if (objects == nullptr || town == nullptr) {
        return;
    }
    bool marketDone = false;
    for (const auto& spline : view.townSplines().others) {
        if (!spline || spline->points().empty()) {
            continue;
        }
        objects->createRoadLine(spline.get());
        if (!marketDone && spline->kind() == Shared::TownMapData::kMarket) {
            marketDone = true;
            objects->createPointLine(spline->points(), objects->serialOf(spline.get()) + 1);
        }
    }
    const Database::TownMap& roads = town->map.roads();
    for (std::size_t id = 0; id < roads.segmentCount(); ++id) {
        const Database::RoadSegment* segment = roads.presentSegment(static_cast<std::uint16_t>(id));
        if (segment != nullptr && segment->type() >= kFirstStreetType && segment->type() <= kLastStreetType) {
            objects->createSegmentLine(roads, static_cast<std::uint32_t>(id));
        }
    }
}

void buildGateWalls(TownView& view)
{
    const Database::Town* town = view.town();
    if (town == nullptr || (town->status.flagWord & kGateStatusBit) == 0) {
        return;
    }
    for (const auto& spline : view.townSplines().gateSplinesA) {
        if (spline) {
            buildWallPieces(view, spline.get(), false);
        }
    }
}

namespace {

// Pieces of the town wall, ten units of wall work each.
constexpr std::uint16_t kWorkPerPiece = 10;
// The region's wall assets: built, and under construction.
constexpr std::int32_t kBuiltWallVariant = 0;
constexpr std::int32_t kBuildingWallVariant = 2;
// Planned pieces no work has reached yet.
constexpr const char* kPlannedWallAsset = "wall_planned";

// The wall piece between the points i and i + 1 of both edges.
WallPiece wallPiece(const TownView& view, Database::Town* town, std::uint8_t section, std::size_t i,
                    const std::vector<Database::Vector2>& left, const std::vector<Database::Vector2>& right)
{
    WallPiece piece;
    piece.town = town;
    piece.section = section;
    piece.index = static_cast<std::uint16_t>(i);
    piece.firstEnd = wallEnd(view, left[i], right[i]);
    piece.secondEnd = wallEnd(view, left[i + 1], right[i + 1]);
    return piece;
}

} // namespace

WallStage wallStage(std::uint16_t piece, std::uint16_t progressIndex)
{
    return piece < progressIndex    ? WallStage::Built
           : piece == progressIndex ? WallStage::UnderConstruction
                                    : WallStage::Planned;
}

void buildWallAndTowers(TownView& view)
{
    Objects* objects = view.objects();
    Database::Town* town = view.town();
    if (objects == nullptr || town == nullptr) {
        return;
    }
    // The work left on the wall counts the pieces still to build.
    const auto remaining = static_cast<std::uint16_t>(town->wallWork() / kWorkPerPiece);
    if (remaining == 0) {
        return;
    }
    TownView::WallSections& sections = view.wallSections();
    for (std::size_t i = 0; i < town->buildings.size(); ++i) {
        const Database::Building* building = town->buildings[i].get();
        if (building == nullptr || !isWallTower(*building)) {
            continue;
        }
        const int joint = Shared::DbAccessRoads::towerJointIndex(i, *town);
        if (joint < 0 || static_cast<std::size_t>(joint) >= sections.towers.size()) {
            continue;
        }
        auto tower = Core::makeRef<Database::Building>();
        tower->initializeFromPlot(building->plot, building->type, building->valueA);
        tower->setState(1);
        sections.towers[static_cast<std::size_t>(joint)] = tower;
    }
    const Database::TownMap& roads = town->map.roads();
    std::uint16_t total = 0;
    for (std::size_t i = 0; i < sections.start.size(); ++i) {
        const Database::RoadSegment* segment = roads.presentSegment(roads.slotTableA()[i][0]);
        const bool towerBefore = i >= 1 && sections.towers[i - 1];
        if (segment == nullptr) {
            sections.start[i] = -1;
            sections.count[i] = 0;
            if (towerBefore) {
                sections.towerPositions[i - 1] = -1;
            }
            continue;
        }
        sections.start[i] = total;
        sections.count[i] =
            segment->points().empty() ? 0 : static_cast<std::uint16_t>(segment->points().size() - 1);
        if (towerBefore) {
            sections.towerPositions[i - 1] = total;
            ++total;
        }
        total = static_cast<std::uint16_t>(total + sections.count[i]);
    }
    const auto progressIndex = static_cast<std::uint16_t>(total - remaining);
    view.setWallProgress(total, progressIndex);

    const Shared::DataMgr* rules = ObjectLookup::rulesOf(view.client());
    const std::string built =
        rules != nullptr ? rules->buildings.variantAsset(kWallPieceType, town->region, kBuiltWallVariant) : "invalid";
    const std::string building =
        rules != nullptr ? rules->buildings.variantAsset(kWallPieceType, town->region, kBuildingWallVariant)
                         : "invalid";
    std::uint16_t c = 0;
    for (std::size_t slot = 0; slot < Database::TownMapContents::kGateSlots; ++slot) {
        Database::RoadSpline* spline = town->map.gateSpline(slot);
        if (spline == nullptr) {
            continue;
        }
        std::vector<Database::Vector2> left;
        std::vector<Database::Vector2> right;
        Shared::DbAccessRoads::roadEdges(*spline, left, right);
        const std::size_t count = std::min(left.size(), right.size());
        for (std::size_t i = 0; i + 1 < count; ++i) {
            const WallStage stage = wallStage(c, progressIndex);
            const std::string name = stage == WallStage::Built               ? built
                                     : stage == WallStage::UnderConstruction ? building
                                                                             : std::string(kPlannedWallAsset);
            const WallPiece piece =
                wallPiece(view, town, static_cast<std::uint8_t>(spline->slot()), i, left, right);
            if (Components::Object* object = objects->createWall(piece, name.c_str())) {
                view.wallPieces().emplace_back(object);
            }
            ++c;
        }
        if (slot < sections.towers.size() && sections.towers[slot]) {
            Database::Building& tower = *sections.towers[slot];
            if (sections.towerPositions[slot] < static_cast<std::int32_t>(progressIndex) && tower.state() != 0) {
                tower.setState(0);
            }
            if (Components::Object* object = objects->createBuilding(&tower)) {
                view.wallPieces().emplace_back(object);
            }
            ++c;
        }
    }
}

void buildWallPieces(TownView& view, Database::RoadSpline* spline, bool preview)
{
    Objects* objects = view.objects();
    Database::Town* town = view.town();
    if (spline == nullptr || objects == nullptr || town == nullptr || preview) {
        // The construction preview's pieces come with the town's record handlers.
        return;
    }
    const Shared::DataMgr* rules = ObjectLookup::rulesOf(view.client());
    const ClientConfig* config = view.client() != nullptr ? view.client()->getClientConfig() : nullptr;
    std::string name = "invalid";
    std::vector<Core::RefPtr<Components::Object>>* list = nullptr;
    std::uint8_t section = kNoSection;
    if (spline->kind() == Database::RoadSpline::kGate) {
        if (rules != nullptr) {
            name = rules->buildings.variantAsset(kWallPieceType, town->region, 0);
        }
        section = static_cast<std::uint8_t>(spline->slot());
        list = &view.gateWallPieces()[spline->slot() % 4u];
    } else if (spline->kind() == kQuayWallKind) {
        if (config != nullptr) {
            name = config->data.quaywallAsset;
        }
        list = &view.quayWallPieces();
    }
    std::vector<Database::Vector2> left;
    std::vector<Database::Vector2> right;
    Shared::DbAccessRoads::roadEdges(*spline, left, right);
    const std::size_t count = std::min(left.size(), right.size());
    for (std::size_t i = 0; i + 1 < count; ++i) {
        WallPiece piece;
        piece.town = town;
        piece.section = section;
        piece.index = static_cast<std::uint16_t>(i);
        piece.firstEnd = wallEnd(view, left[i], right[i]);
        piece.secondEnd = wallEnd(view, left[i + 1], right[i + 1]);
        Components::Object* object = objects->createWall(piece, name.c_str());
        if (object != nullptr && list != nullptr) {
            list->emplace_back(object);
        }
    }
}

} // namespace Client
