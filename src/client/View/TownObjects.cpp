/*
 * Fills a town view's scene from the town's record: buildings, road lines, wall pieces and towers,
 * waiting carts and a running siege. Objects are created in the view's registry, and those that
 * must be found again are also kept in lists on the view. Wall ends and cart positions start as
 * town-map points and reach the world through the view's toWorld. The build functions create,
 * while the cart updates compare the wanted state with what is shown and add or remove to match. A
 * siege runs from buildSiege through updateSiege, which consumes the battle's change bits, to
 * removeSiege.
 */
#include "client/View/TownObjects.h"
#include "client/ClientConfig.h"
#include "client/ClientData.h"
#include "client/View/Object/ObjectLookups.h"
#include "client/View/Object/Objects.h"
#include "client/View/Object/TownProjectileComponent.h"
#include "client/View/Object/TownSoldierComponent.h"
#include "client/View/Object/WallComponent.h"
#include "client/View/TownView.h"
#include "client/Ui/Observation.h"
#include "client/Sound/Sound.h"
#include "client/State/StateMgr.h"
#include "components/Asset/Asset.h"
#include "components/Attachments.h"
#include "components/Object.h"
#include "components/SkeletonComponent.h"
#include "database/Battles/TownBattle.h"
#include "database/Fleet/Trek.h"
#include "database/SeaMap/HideoutData.h"
#include "database/Traders/PlayerData.h"
#include "database/Traders/Trader.h"
#include "database/World/World.h"
#include "client/Simulation/Simulation.h"
#include "shared/SeaBattle/SeaBattleGeometry.h"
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
#include <vector>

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
// Section byte of a wall piece that belongs to no gate slot, as with quay walls.
constexpr std::uint8_t kNoSection = 255;
// Compared with a spline's kind(); such a wall takes its asset from the client configuration
// instead of the region's building variants.
constexpr std::uint32_t kQuayWallKind = 9;
// Tested in the town's flagWord; while it is clear, buildGateWalls builds nothing.
constexpr std::uint32_t kGateStatusBit = 0x40;

// A tower counts as part of the wall while its construction counter is not zero. buildBuildings
// leaves these out and buildWallAndTowers shows them, so both must use this one test, or a tower
// would appear twice or not at all.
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
    // Two coinciding edge points have no direction. The unit x axis then stands in, which avoids a
    // division by zero and keeps the matrix a pure rotation.
    if (length > 0.0f) {
        dx /= length;
        dz /= length;
    } else {
        dx = 1.0f;
        dz = 0.0f;
    }
    // Elements 0 to 2 hold the x axis, 8 to 10 the z axis at right angles to it, 12 to 14 the
    // origin; y stays upright. For a = (0, 0, 0) and b = (4, 0, 0) the x axis is (1, 0, 0), the z
    // axis (0, 0, 1) and the origin (2, 0, 0).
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

// Handles the town's own buildings first and the fixed ones after them. Without a registry or a
// town nothing happens; without the static data only the fixed buildings are missing.
void buildBuildings(TownView& view)
{
    Objects* objects = view.objects();
    Database::Town* town = view.town();
    if (objects == nullptr || town == nullptr) {
        return;
    }
    StateMgr* state = view.client() != nullptr ? view.client()->getStateMgr() : nullptr;
    BuildingIconMgr& icons = view.buildingIcons();
    // The icon manager learns its player, registry and town before the first addBuilding call.
    // Without a state manager the player is null.
    icons.bind(state != nullptr ? state->observation().localPlayer() : nullptr, view.client(), objects, town);
    for (const auto& building : town->buildings) {
        if (!building || isWallTower(*building)) {
            continue;
        }
        Components::Object* object = objects->createBuilding(building.get());
        icons.addBuilding(building.get(), object, false);
        // The effect needs an object to go with, and a construction record whose active() is zero.
        if (object != nullptr && building->construction && building->construction->active() == 0) {
            objects->createConstructionEffect(*building);
        }
    }
    // The fixed buildings: the static lists are indexed by the host's town index, checked first.
    const Shared::DataMgr* rules = ObjectLookup::rulesOf(view.client());
    // The icons of the town's own buildings are already added at this point, so they still get
    // their update before the early return.
    if (rules == nullptr) {
        icons.updateAll();
        return;
    }
    const auto& sites = rules->townMaps.siteObjects;
    for (std::uint32_t type = kFirstFixedType; type <= kLastFixedType; ++type) {
        // Each town owns four consecutive lists, of which the three fixed types use the first
        // three. Town 2 with type 20 gives 20 + 8 − 19 = 9. The type is at least 19, so the
        // unsigned subtraction cannot wrap.
        const std::size_t index = std::size_t{type} + 4u * std::size_t{town->index} - kFirstFixedType;
        if (index >= sites.size()) {
            continue;
        }
        for (const Shared::PredefPosition& entry : sites[index]) {
            auto record = Core::makeRef<Database::Building>();
            record->initialize(type == kTownlessFixedType ? nullptr : town, nullptr, nullptr,
                               {entry.x, entry.z, 0.0f}, static_cast<std::uint8_t>(type), 0);
            record->setState(static_cast<std::uint8_t>(entry.value));
            icons.addBuilding(record.get(), objects->createBuilding(record.get()), false);
            // The record is made here and stands in no list of the town, so the view's list keeps
            // a reference to it once the local one is gone.
            view.fixedBuildings().push_back(record);
        }
    }
    icons.updateAll();
}

// Lines come from two sources: the view's splines that are not gate splines, and the road segments
// of the town map, of which only the street types 5 and 6 count.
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
            // Only the first market spline with points gets this extra line. Its serial is the
            // spline's own plus one, so the two lines can be told apart in the registry.
            objects->createPointLine(spline->points(), objects->serialOf(spline.get()) + 1);
        }
    }
    const Database::TownMap& roads = town->map.roads();
    for (std::size_t id = 0; id < roads.segmentCount(); ++id) {
        const Database::RoadSegment* segment = roads.presentSegment(static_cast<std::uint16_t>(id));
        // Ids run over the whole segment table, and the null test skips those with no segment
        // present.
        if (segment != nullptr && segment->type() >= kFirstStreetType && segment->type() <= kLastStreetType) {
            objects->createSegmentLine(roads, static_cast<std::uint32_t>(id));
        }
    }
}

// Passes each gate spline to buildWallPieces as a permanent wall, which files the pieces under the
// spline's slot.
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
    // Neighbours share an end: piece i finishes on the same two points that piece i + 1 starts
    // from, so the wall has no gaps. The caller must keep i + 1 inside both edge lists.
    WallPiece piece;
    piece.town = town;
    piece.section = section;
    piece.index = static_cast<std::uint16_t>(i);
    piece.firstEnd = wallEnd(view, left[i], right[i]);
    piece.secondEnd = wallEnd(view, left[i + 1], right[i + 1]);
    return piece;
}

} // namespace

// With a progress index of 5, pieces 0 to 4 are built, piece 5 is under construction and the rest
// from 6 on are planned. At most one piece is under construction at a time.
WallStage wallStage(std::uint16_t piece, std::uint16_t progressIndex)
{
    return piece < progressIndex    ? WallStage::Built
           : piece == progressIndex ? WallStage::UnderConstruction
                                    : WallStage::Planned;
}

// Shows a wall that is still being built, in three passes. The first collects the towers by joint,
// the second numbers pieces and towers to find how far the work has come, and the third creates
// the objects with a running number. The stages fit only as long as the second and third pass
// number the pieces alike.
void buildWallAndTowers(TownView& view)
{
    Objects* objects = view.objects();
    Database::Town* town = view.town();
    if (objects == nullptr || town == nullptr) {
        return;
    }
    // The work left on the wall counts the pieces still to build.
    const auto remaining = static_cast<std::uint16_t>(town->wallWork() / kWorkPerPiece);
    // The division rounds down: 37 units of work left count as 3 pieces, and fewer than 10 count
    // as none, in which case this function creates nothing.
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
        // A negative joint or one beyond the tower table has no place in the wall, so that tower
        // is passed over.
        if (joint < 0 || static_cast<std::size_t>(joint) >= sections.towers.size()) {
            continue;
        }
        // The wall works on its own copy of the tower, so the state set here and lowered further
        // down does not reach the town's record.
        auto tower = Core::makeRef<Database::Building>();
        tower->initializeFromPlot(building->plot, building->type, building->valueA);
        tower->setState(1);
        sections.towers[static_cast<std::size_t>(joint)] = tower;
    }
    const Database::TownMap& roads = town->map.roads();
    std::uint16_t total = 0;
    for (std::size_t i = 0; i < sections.start.size(); ++i) {
        const Database::RoadSegment* segment = roads.presentSegment(roads.slotTableA()[i][0]);
        // Tower i − 1 stands at the joint between section i − 1 and section i and takes one number
        // of its own in the sequence. Section 0 has no joint before it.
        const bool towerBefore = i >= 1 && sections.towers[i - 1];
        if (segment == nullptr) {
            // A start of −1 marks a section with no road segment; it adds nothing to the total.
            sections.start[i] = -1;
            sections.count[i] = 0;
            if (towerBefore) {
                sections.towerPositions[i - 1] = -1;
            }
            continue;
        }
        // The start is noted before the tower ahead of the section is counted. With sections of 4
        // and 3 pieces and a tower between them, the second start and the tower's position are
        // both 4, and the total is 8.
        sections.start[i] = total;
        // A run of n points has n − 1 pieces between them. The test for an empty list keeps the
        // unsigned subtraction from wrapping.
        sections.count[i] =
            segment->points().empty() ? 0 : static_cast<std::uint16_t>(segment->points().size() - 1);
        if (towerBefore) {
            sections.towerPositions[i - 1] = total;
            ++total;
        }
        total = static_cast<std::uint16_t>(total + sections.count[i]);
    }
    // What is not left to do is done: a total of 8 with 3 remaining gives 5, the number of the
    // piece being worked on.
    const auto progressIndex = static_cast<std::uint16_t>(total - remaining);
    view.setWallProgress(total, progressIndex);

    const Shared::DataMgr* rules = ObjectLookup::rulesOf(view.client());
    const std::string built =
        rules != nullptr ? rules->buildings.variantAsset(kWallPieceType, town->region, kBuiltWallVariant) : "invalid";
    const std::string building =
        rules != nullptr ? rules->buildings.variantAsset(kWallPieceType, town->region, kBuildingWallVariant)
                         : "invalid";
    // Numbers pieces and towers together in slot order. It advances even when no object came back,
    // so a failed creation does not shift the stage of the pieces after it.
    std::uint16_t c = 0;
    for (std::size_t slot = 0; slot < Database::TownMapContents::kGateSlots; ++slot) {
        Database::RoadSpline* spline = town->map.gateSpline(slot);
        if (spline == nullptr) {
            continue;
        }
        std::vector<Database::Vector2> left;
        std::vector<Database::Vector2> right;
        Shared::DbAccessRoads::roadEdges(*spline, left, right);
        // A wall end needs a point on both edges, so the shorter edge sets the limit. Writing the
        // loop test as i + 1 < count also covers lists of no points or one point, which give no
        // piece.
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
            // A tower the work has already passed goes from state 1 to 0. This has to happen
            // before createBuilding, which is handed this record.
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

// Builds the wall along one spline, permanently or as a preview. Permanent pieces go into the
// view's registry and its list for that kind of wall. Preview pieces live in the separate preview
// registry, where pieces from earlier calls are moved before new ones are created.
void buildWallPieces(TownView& view, Database::RoadSpline* spline, bool preview)
{
    Objects* objects = preview ? view.previewObjects() : view.objects();
    Database::Town* town = view.town();
    if (spline == nullptr || objects == nullptr || town == nullptr) {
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
        // The remainder keeps the list index between 0 and 3, while the piece itself carries the
        // slot as its section.
        list = &view.gateWallPieces()[spline->slot() % 4u];
    } else if (spline->kind() == kQuayWallKind) {
        if (config != nullptr) {
            name = config->data.quaywallAsset;
        }
        list = &view.quayWallPieces();
    }
    TownView::WallPreview& reuse = view.wallPreview();
    if (preview) {
        // Preview pieces are tracked in wallPreview alone and must not enter the lists of
        // permanent pieces.
        list = nullptr;
        // The reused pieces serve one kind of wall: those of the other kind leave.
        const std::uint32_t kind = spline->kind() == kQuayWallKind ? kQuayWallKind : Database::RoadSpline::kGate;
        // Reuse hands a piece new ends but no asset name, so pieces made for the other kind of
        // wall cannot serve here. Every kind other than the quay wall is treated as a gate wall.
        if (kind != reuse.kind) {
            for (const auto& piece : reuse.pieces) {
                objects->destroy(piece.get());
            }
            reuse.pieces.clear();
            reuse.cursor = 0;
            reuse.kind = kind;
        }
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
        // The cursor counts the preview pieces already handed out. This function rewinds it only
        // on a change of kind, so calls for several splines carry on where the last one stopped.
        // With 5 pieces, the cursor at 3 and 4 pieces needed, two are moved and two created,
        // leaving both numbers at 7.
        if (preview && reuse.cursor < reuse.pieces.size()) {
            if (auto* wall = ObjectLookup::componentOf<WallComponent>(reuse.pieces[reuse.cursor].get(),
                                                                      LogicInterface::kInterfaceName)) {
                wall->setEnds(piece.section, piece.index, piece.firstEnd, piece.secondEnd);
                // The object is placed again once the component has its new ends.
                objects->placeObject(reuse.pieces[reuse.cursor].get());
            }
            // Advances even if the object had no wall component, so the next piece does not try
            // the same entry again.
            ++reuse.cursor;
            continue;
        }
        if (preview) {
            // Set on creation only; a reused piece is not given the colour a second time.
            piece.parameter = view.selectionColour();
        }
        Components::Object* object = objects->createWall(piece, name.c_str());
        if (object == nullptr) {
            continue;
        }
        if (preview) {
            reuse.pieces.emplace_back(object);
            ++reuse.cursor;
        } else if (list != nullptr) {
            list->emplace_back(object);
        }
    }
}

namespace {

// The display carts' creation flags: culled by the flat list, visible, the shared skeleton and
// the selection colour.
constexpr std::uint32_t kDisplayFlags =
    Objects::kFlatList | Objects::kVisible | Objects::kSharedSkeleton | Objects::kColour;
constexpr std::uint8_t kCartDepotType = 32;
constexpr std::uint8_t kCartStationType = 31;
constexpr std::size_t kDepotDisplay = 0;
constexpr std::size_t kStationDisplay = 1;
// The cart buildings' footprint and the depot cart's turn against its building.
constexpr float kCartSiteSize = 12.0f;
constexpr float kDepotCartTurn = 0.97389376f;
constexpr const char* kIdleMotion = "idle";
constexpr const char* kCartNode = "root";
// The town-battle sound context, and the one its end goes back to.
constexpr std::int32_t kBattleSoundContext = 2;
constexpr std::int32_t kBattleSoundEnd = 1;
// A soldier's walking states that choose its motion.
constexpr std::uint8_t kSoldierStanding = 1;
constexpr std::uint8_t kSoldierWalking = 2;
constexpr std::uint8_t kSoldierRunning = 4;
constexpr std::uint8_t kSoldierFighting = 16;

// Null when the client or its state manager is missing. The cart updates treat a null player as
// one without carts and remove their display.
Database::Trader* localPlayer(ClientData* client)
{
    StateMgr* state = client != nullptr ? client->getStateMgr() : nullptr;
    return state != nullptr ? state->observation().localPlayer() : nullptr;
}

Database::World* worldOf(ClientData* client)
{
    Simulation* simulation = client != nullptr ? client->getSimulation() : nullptr;
    return simulation != nullptr ? simulation->world() : nullptr;
}

// With several buildings of the type, the order of the town's list decides; null when there is
// none.
const Database::Building* firstOfType(const Database::Town& town, std::uint8_t type)
{
    for (const auto& building : town.buildings) {
        if (building && building->type == type) {
            return building.get();
        }
    }
    return nullptr;
}

// An object without a puppeteer, or one whose puppeteer does not know the motion and reports a
// negative index, is left as it is.
void playIdle(Components::Object* object)
{
    auto* puppeteer =
        ObjectLookup::componentOf<Components::PuppeteerInterface>(object, Components::PuppeteerInterface::kInterfaceName);
    if (puppeteer == nullptr) {
        return;
    }
    const std::int32_t motion = puppeteer->findMotion(kIdleMotion);
    if (motion >= 0) {
        puppeteer->selectMotion(motion);
    }
}

// Turned about y by the angle and standing at the town-map point (x, z) in the world.
void placeDisplay(const TownView& view, Components::Object* object, float angle, float x, float z)
{
    // Angle 0 leaves the axes as they are; a quarter turn takes the x axis to (0, 0, −1) and the z
    // axis to (1, 0, 0).
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    const Render::Vector4 at = view.toWorld(x, 0.0f, z);
    object->setTransform(anim::Transform({c, 0.0f, -s, 0.0f}, {0.0f, 1.0f, 0.0f, 0.0f}, {s, 0.0f, c, 0.0f},
                                         {at.x, at.y, at.z, 1.0f}));
}

// Destroys the object through the registry while the slot still refers to it, then empties the
// slot. An empty slot is what lets a later update create the display again.
void removeDisplay(TownView& view, std::size_t slot)
{
    Core::RefPtr<Components::Object>& display = view.cartDisplays()[slot];
    if (display && view.objects() != nullptr) {
        view.objects()->destroy(display.get());
    }
    display.reset();
}

// Points into the client's configuration object, so the result must not be kept longer than that
// object lives.
const ClientConfigData* clientConfigOf(ClientData* client)
{
    const ClientConfig* config = client != nullptr ? client->getClientConfig() : nullptr;
    return config != nullptr ? &config->data : nullptr;
}

void setSiegeSound(ClientData* client, std::int32_t kind, const Database::Town& town)
{
    if (Sound* sound = client != nullptr ? client->getSound() : nullptr) {
        sound->setSoundContext(kind, static_cast<std::int32_t>(town.index));
    }
}

} // namespace

// Each call moves on by two, which leaves the following id free for a child object. The first call
// returns 0xAF00030B, and 0xAF00030C stays available. The counter is shared by all views.
std::uint32_t nextDisplayId()
{
    static std::uint32_t counter = 0xAF000309u;
    counter += 2;
    return counter;
}

void buildCartDisplays(TownView& view)
{
    updateCartDisplay32(view);
    updateCartDisplay31(view);
}

// Shows a single cart at the depot while the local player has at least one cart in this town,
// however many there are. It can be called after any change: it removes, keeps or creates the
// display as needed.
void updateCartDisplay32(TownView& view)
{
    Database::Town* town = view.town();
    const Database::Trader* player = localPlayer(view.client());
    const bool wanted = town != nullptr && player != nullptr && player->playerData &&
                        player->playerData->getCartCount(town->index) != 0;
    if (!wanted) {
        removeDisplay(view, kDepotDisplay);
        return;
    }
    Objects* objects = view.objects();
    const ClientConfigData* config = clientConfigOf(view.client());
    const Database::Building* depot = firstOfType(*town, kCartDepotType);
    // A display already in its slot stays, so repeated calls do not add a second cart. If
    // something needed is missing the slot remains empty, and the next call tries again.
    if (view.cartDisplays()[kDepotDisplay] || objects == nullptr || config == nullptr || depot == nullptr ||
        config->trekAsset.empty()) {
        return;
    }
    const Core::RefPtr<Components::Asset> asset = ObjectLookup::lookUpAsset(view.client(), config->trekAsset);
    if (!asset) {
        return;
    }
    Components::Object* cart = objects->createFromAsset(nextDisplayId(), asset.get(), nullptr, kDisplayFlags, nullptr);
    if (cart == nullptr) {
        return;
    }
    playIdle(cart);
    const float heading = depot->plot.heading();
    const Database::Vector2 at = depot->plot.cornerPoints()[0];
    // (fx, fz) is the building's x axis after its turn and (sx, sz) its z axis. At heading 0 the
    // cart stands 3 units along x and 1.2 along z from the first corner, being 0.25 and 0.1 of the
    // footprint of 12.
    const float fx = std::cos(heading);
    const float fz = -std::sin(heading);
    const float sx = std::sin(heading);
    const float sz = std::cos(heading);
    placeDisplay(view, cart, heading + kDepotCartTurn, at.x + 0.25f * kCartSiteSize * fx + 0.1f * kCartSiteSize * sx,
                 at.y + 0.25f * kCartSiteSize * fz + 0.1f * kCartSiteSize * sz);
    view.cartDisplays()[kDepotDisplay] = cart;
}

// Shows one ox team with a cart while at least one trek in the town belongs to the local player.
// It follows the same remove, keep or create pattern as the depot cart.
void updateCartDisplay31(TownView& view)
{
    Database::Town* town = view.town();
    const Database::Trader* player = localPlayer(view.client());
    bool wanted = false;
    if (town != nullptr && player != nullptr && town->dataPart) {
        for (const auto& trek : town->dataPart->treks) {
            if (trek && trek->owner() == player) {
                wanted = true;
                break;
            }
        }
    }
    if (!wanted) {
        removeDisplay(view, kStationDisplay);
        return;
    }
    Objects* objects = view.objects();
    const ClientConfigData* config = clientConfigOf(view.client());
    const Database::Building* station = firstOfType(*town, kCartStationType);
    if (view.cartDisplays()[kStationDisplay] || objects == nullptr || config == nullptr || station == nullptr ||
        config->trekOxenAsset.empty() || config->trekAsset.empty()) {
        return;
    }
    const Core::RefPtr<Components::Asset> oxen = ObjectLookup::lookUpAsset(view.client(), config->trekOxenAsset);
    const Core::RefPtr<Components::Asset> cartAsset = ObjectLookup::lookUpAsset(view.client(), config->trekAsset);
    // Both assets must be found before the team is created, so a missing cart asset does not leave
    // the oxen standing alone.
    if (!oxen || !cartAsset) {
        return;
    }
    const std::uint32_t id = nextDisplayId();
    Components::Object* team = objects->createFromAsset(id, oxen.get(), nullptr, kDisplayFlags, nullptr);
    if (team == nullptr) {
        return;
    }
    playIdle(team);
    {
        // The attachment becomes an interface of the team before the cart is hung on it.
        const auto attachment = Core::makeRef<Components::BaseAttachment>(objects);
        team->addInterface(attachment.get());
        attachment->bindRenderable();
        // The child takes the id that nextDisplayId left free. If it cannot be created, the team
        // is still shown without a cart.
        if (Components::Object* cart =
                objects->createChild(kDisplayFlags, cartAsset.get(), anim::Transform::identity(), id + 1)) {
            attachment->attachObject(cart, kCartNode, 0, 0, anim::Transform::identity());
            playIdle(cart);
        }
    }
    const float heading = station->plot.heading();
    const Database::Vector2 at = station->plot.cornerPoints()[0];
    // The shift runs only along the station's turned z axis: at heading 0 it is 3 units along z
    // from the first corner. Only the team is placed here, since the cart hangs on it.
    placeDisplay(view, team, heading, at.x + 0.25f * kCartSiteSize * std::sin(heading),
                 at.y + 0.25f * kCartSiteSize * std::cos(heading));
    view.cartDisplays()[kStationDisplay] = team;
}

// Creates the ram and the living soldiers of a battle that is already under way and switches the
// sound to it. Without a battle, a registry or a world it does nothing, so the sound stays as it
// was.
void buildSiege(TownView& view)
{
    Objects* objects = view.objects();
    Database::Town* town = view.town();
    const Database::World* world = worldOf(view.client());
    Database::TownBattle* battle = town != nullptr ? town->townBattle.get() : nullptr;
    if (objects == nullptr || battle == nullptr || world == nullptr) {
        return;
    }
    Database::TownRam& ram = battle->ram();
    // The ram's position and direction are read just below, so it is first brought up to the
    // current world time. Otherwise its object would start from an outdated place.
    ram.advanceTo(world->worldTime());
    // Town-map directions have two components; the second one goes into z, as headingAngle takes a
    // four-component vector.
    const auto headingOf = [](Database::Vector2 direction) {
        return Shared::headingAngle({direction.x, 0.0f, direction.y, 0.0f});
    };
    objects->createTownRam(battle, {ram.position().x, 0.0f, ram.position().y, 1.0f}, headingOf(ram.direction()));
    const auto& soldiers = battle->soldiers();
    for (std::size_t i = 0; i < soldiers.size(); ++i) {
        // Soldiers without hit points get no object. The index handed on still counts them, so it
        // points to the right entry of the battle's list.
        if (soldiers[i].hitPoints > 0.0f) {
            objects->createTownSoldier(battle, static_cast<std::uint16_t>(i),
                                       {soldiers[i].position().x, 0.0f, soldiers[i].position().y, 1.0f},
                                       headingOf(soldiers[i].direction()));
        }
    }
    setSiegeSound(view.client(), kBattleSoundContext, *town);
}

// Carries the battle's changes since the last call over to the scene and clears their bits. A
// battle of another town is ignored, and its bits stay set.
void updateSiege(TownView& view, Database::TownBattle* battle)
{
    Objects* objects = view.objects();
    const Database::Town* town = view.town();
    if (objects == nullptr || battle == nullptr || town == nullptr || battle->town() != town) {
        return;
    }
    // A soldier whose walking state changed walks, fights or stands as the state says.
    for (Database::TownSoldier& soldier : battle->soldiers()) {
        auto* logic = ObjectLookup::componentOf<LogicInterface>(objects->find(objects->serialOf(&soldier)),
                                                                LogicInterface::kInterfaceName);
        // Different kinds of component answer to LogicInterface, so the logic type has to be
        // checked before the cast. A soldier without an object gives null here.
        if (logic != nullptr && logic->logicType() == LogicInterface::kTownSoldier &&
            (soldier.changeBits & Database::TownSoldier::kChangeFurtherByte) != 0) {
            auto* component = static_cast<TownSoldierComponent*>(logic);
            // The byte is compared as a whole, not bit by bit: 1, 2, 4 and 16 choose motions 0 to
            // 3, and a mixed value such as 3 leaves the motion unchanged.
            switch (soldier.furtherByte) {
            case kSoldierStanding: component->setWantedMotion(0); break;
            case kSoldierWalking: component->setWantedMotion(1); break;
            case kSoldierRunning: component->setWantedMotion(2); break;
            case kSoldierFighting: component->setWantedMotion(3); break;
            default: break;
            }
        }
        // Cleared for each soldier, with or without an object, so a change is handled only once.
        soldier.changeBits = 0;
    }
    // A shot that arrived goes; a tower that fired while its last shot was not in flight shoots
    // anew.
    auto& towers = battle->towers();
    for (std::size_t i = 0; i < towers.size(); ++i) {
        Database::TowerEntry& shot = towers[i];
        if (shot.shotState == Database::TowerEntry::kShotDone) {
            objects->destroyById(objects->serialOf(&shot));
            // Back to no shot, the state the branch below requires before this tower can show a
            // new one.
            shot.shotState = Database::TowerEntry::kShotNone;
        } else if ((shot.changeBits & Database::TowerEntry::kChangeValueA) != 0 &&
                   shot.shotState == Database::TowerEntry::kShotNone) {
            // Whatever still stands under this tower entry's serial goes before the new projectile
            // is created.
            objects->destroyById(objects->serialOf(&shot));
            objects->createTownProjectile(battle, static_cast<std::uint16_t>(i));
        }
        shot.changeBits = 0;
    }
}

// Takes the siege's objects out of the scene and switches the sound back. The serials are found
// through the battle's own ram and soldiers, so the battle must still exist when this is called.
void removeSiege(TownView& view, Database::TownBattle* battle)
{
    Objects* objects = view.objects();
    const Database::Town* town = view.town();
    if (objects == nullptr || battle == nullptr || town == nullptr || battle->town() != town) {
        return;
    }
    objects->destroyById(objects->serialOf(&battle->ram()));
    for (const Database::TownSoldier& soldier : battle->soldiers()) {
        objects->destroyById(objects->serialOf(&soldier));
    }
    // Shots hold their siege uncounted: none may outlive it, even one whose tower entry the
    // battle's end already emptied.
    for (Components::Object* shot : objects->objectsOfLogicType(LogicInterface::kTownProjectile)) {
        const auto* logic = ObjectLookup::componentOf<TownProjectileComponent>(shot, LogicInterface::kInterfaceName);
        // Shots are matched by the siege they hold, so those of another battle stay.
        if (logic != nullptr && logic->siege() == battle) {
            objects->destroy(shot);
        }
    }
    setSiegeSound(view.client(), kBattleSoundEnd, *town);
}

} // namespace Client
