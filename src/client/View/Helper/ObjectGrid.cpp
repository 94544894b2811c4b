/*
 * Decides which decoration props a town shows and sorts them into a grid of cells, so that an
 * option can thin them out evenly over the ground. buildDecorationLayer() gathers props from the
 * static data, the town map and a random generator, drops those that nodes or roads cover, and
 * hands the rest to the grid, the switchable list or the main registry. It then shuffles each
 * cell, and recreateDecorationObjects() makes objects for the leading share of every cell.
 * removeCoveredDecorations() works on the lists and the grid filled that way, so it has nothing to
 * do before the layer is built.
 */
#include "client/View/Helper/ObjectGrid.h"
#include "client/ClientData.h"
#include "client/OptionValues.h"
#include "client/UserOptions.h"
#include "client/View/Object/ObjectLookups.h"
#include "components/Asset/Asset.h"
#include "client/View/Object/Objects.h"
#include "client/View/TownView.h"
#include "core/MT19937.h"
#include "database/Geometry/CollisionBox.h"
#include "database/Geometry/Vector2.h"
#include "database/TownMap/DecoObject.h"
#include "database/TownMap/RoadSegment.h"
#include "database/Towns/Town.h"
#include "render/Visibility/Grid.h"
#include "shared/Data/Files/DataMgr.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace Client {

namespace {

// Random props: how many attempts, how far apart the two road points must lie, where between
// them the prop stands.
constexpr std::uint32_t kRandomAttemptsBase = 10;
// Used as a modulus, so the spread itself is never added: the number of attempts runs from 10 to
// 29.
constexpr std::uint32_t kRandomAttemptsSpread = 20;
// A pair of points has to lie farther apart than this; exactly 75 is still refused.
constexpr float kRandomMinDistance = 75.0f;
// The prop stands 0.7 to 1.0 of the way from the first road's point to the second's, so it is
// nearer to the second.
constexpr float kRandomNear = 0.7f;
constexpr float kRandomSpan = 0.3f;
// The grown margin and the road types a prop must keep clear of.
constexpr float kRoadMargin = 4.0f;
// Both ends count, so types 5 to 8 are tested. Segments of other types are passed over by the road
// test.
constexpr std::uint32_t kFirstClearedRoad = 5;
constexpr std::uint32_t kLastClearedRoad = 8;

// Scales by 1 / 2^32, so 0x80000000 gives 0.5. The product is a double rounded to float, so the
// largest values come out as exactly 1.0: the upper end is included.
float unitFraction(std::uint32_t value) { return static_cast<float>(value * (1.0 / 4294967296.0)); }

} // namespace

// The factor 0.5 makes each cell cover at least twice the cell size: an extent of 1000 with a cell
// size of 50 gives 10 columns, each 100 wide. A cell size of 0 or less, or an extent under twice
// the cell size, gives no columns or rows; the grid then has no cells and takes no props.
ObjectGrid::ObjectGrid(const Vector& min, const Vector& max, const Vector& cellSize, const kit::Matrix4& toWorld)
    : m_min(min), m_max(max), m_cellSize(cellSize), m_toWorld(toWorld)
{
    m_extent = {max[0] - min[0], 1.0f, max[2] - min[2], 1.0f};
    const float columns = cellSize[0] > 0.0f ? std::floor(m_extent[0] * 0.5f / cellSize[0]) : 0.0f;
    const float rows = cellSize[2] > 0.0f ? std::floor(m_extent[2] * 0.5f / cellSize[2]) : 0.0f;
    m_columns = columns > 0.0f ? static_cast<std::int32_t>(columns) : 0;
    m_rows = rows > 0.0f ? static_cast<std::int32_t>(rows) : 0;
    m_columnsF = static_cast<float>(m_columns);
    m_rowsF = static_cast<float>(m_rows);
    m_cells.resize(static_cast<std::size_t>(m_columns) * static_cast<std::size_t>(m_rows));
}

ObjectGrid::~ObjectGrid() = default;

// The index is row by row, so row 2, column 3 of a grid with 10 columns is cell 23. -1 means that
// the prop has no cell, which insert() and remove() take as nothing to do.
std::int32_t ObjectGrid::cellIndex(const Database::DecoObject& decoration) const
{
    if (m_columns <= 0 || m_rows <= 0 || m_extent[0] == 0.0f || m_extent[2] == 0.0f) {
        return -1;
    }
    // Row 3 of the prop's transform is its position. It is moved into the space of the grid's
    // bounds with the translation in elements 12 to 14; the second component is not needed, as the
    // cells divide only x and z.
    const auto& t = decoration.transform()[3];
    const kit::Matrix4& m = m_toWorld;
    const float x = m[0] * t[0] + m[4] * t[1] + m[8] * t[2] + m[12];
    const float z = m[2] * t[0] + m[6] * t[1] + m[10] * t[2] + m[14];
    // With 10 columns over 1000 units from -500, an x of -120 gives 10 × 380 / 1000 = 3.8, hence
    // column 3.
    const float fx = m_columnsF * (x - m_min[0]) / m_extent[0];
    const float fz = m_rowsF * (z - m_min[2]) / m_extent[2];
    // Tested before the clamp, which would let NaN through to an integer conversion with no
    // defined result. Finite positions outside the bounds end up in the nearest border cell.
    if (!std::isfinite(fx) || !std::isfinite(fz)) {
        return -1;
    }
    // A prop on the far edge belongs to the last column or row, not to the next row's first cell.
    const auto column = static_cast<std::int32_t>(std::clamp(fx, 0.0f, m_columnsF - 1.0f));
    const auto row = static_cast<std::int32_t>(std::clamp(fz, 0.0f, m_rowsF - 1.0f));
    const std::int32_t index = row * m_columns + column;
    return index < m_columns * m_rows ? index : -1;
}

// A prop without a cell is dropped silently. Duplicates are not looked for, so a record inserted
// twice is held twice.
void ObjectGrid::insert(Database::DecoObject* decoration)
{
    if (decoration == nullptr) {
        return;
    }
    const std::int32_t index = cellIndex(*decoration);
    if (index < 0) {
        return;
    }
    m_cells[static_cast<std::size_t>(index)].emplace_back(decoration);
}

// The cell is worked out again from the record's transform, so a prop must not have moved to
// another cell since it was inserted. One entry at most is removed.
void ObjectGrid::remove(const Database::DecoObject* decoration)
{
    if (decoration == nullptr) {
        return;
    }
    const std::int32_t index = cellIndex(*decoration);
    if (index < 0) {
        return;
    }
    Cell& cell = m_cells[static_cast<std::size_t>(index)];
    for (std::size_t i = 0; i < cell.size(); ++i) {
        if (cell[i].get() == decoration) {
            // The last entry takes the gap, which changes the cell's order and so may change which
            // props a later recreateDecorationObjects() shows.
            cell[i] = std::move(cell.back());
            cell.pop_back();
            return;
        }
    }
}

// Without rules, with a region row out of range or with no matching entry, the result is a default
// footprint, so callers need no error path.
DecorationFootprint decorationFootprint(const Shared::DataMgr* rules, std::uint32_t regionRow, std::uint8_t type)
{
    if (rules == nullptr || regionRow >= Shared::BuildingData::kLists) {
        return {};
    }
    const Shared::BuildingData& buildings = rules->buildings;
    const std::uint32_t total = buildings.variantStart[Shared::BuildingData::kTypes];
    if (total == 0) {
        return {};
    }
    // The variants of all types share one list, with the start of each type in variantStart and
    // the total after the last type. A type past the end takes the last entry: with a start of 120
    // and a total of 124, type 5 would be 125 and becomes 123.
    const std::uint32_t index =
        std::min<std::uint32_t>(buildings.variantStart[Shared::BuildingData::kDecoration] + type, total - 1);
    const std::vector<Shared::BuildingVariant>& list = buildings.variants[regionRow];
    if (index >= list.size()) {
        return {};
    }
    const Shared::BuildingVariant& entry = list[index];
    return {entry.size[0], entry.size[1], entry.flags};
}

// The nodes are tested against the box as it stands, the roads against the box grown by the
// margin, so a prop keeps some distance from the road pieces.
bool decorationCovered(const Database::Town& town, const Database::CollisionBox& placed)
{
    if (town.map.hitsNodes(placed)) {
        return true;
    }
    Database::CollisionBox grown = placed;
    grown.inflate(kRoadMargin);
    const Database::TownMap& roads = town.map.roads();
    for (std::size_t id = 0; id < roads.segmentCount(); ++id) {
        const Database::RoadSegment* segment = roads.presentSegment(static_cast<std::uint16_t>(id));
        if (segment == nullptr || segment->type() < kFirstClearedRoad || segment->type() > kLastClearedRoad) {
            continue;
        }
        const std::vector<Database::Vector2>& points = segment->points();
        // Starts at 1 because each piece joins a point to the one before it: 4 points give 3
        // pieces, and a segment with fewer than two points blocks nothing.
        for (std::size_t i = 1; i < points.size(); ++i) {
            Database::CollisionBox piece;
            piece.setFromSegment(points[i - 1], points[i]);
            if (piece.intersects(grown)) {
                return true;
            }
        }
    }
    return false;
}

bool decorationCovered(const Database::Town& town, const std::array<std::array<float, 4>, 4>& transform,
                       const DecorationFootprint& footprint)
{
    Database::CollisionBox box;
    box.setFromTransform(transform, footprint.width, footprint.depth);
    return decorationCovered(town, box);
}

namespace {

// Into the grid, the switchable list or at once into the main registry, by the type's flags.
void placeDecoration(TownView& view, Database::DecoObject* record, const DecorationFootprint& footprint)
{
    // The grid flag wins when both flags are set. If there is no grid, such a prop is not placed
    // elsewhere instead.
    if ((footprint.flags & DecorationFootprint::kGridManaged) != 0) {
        if (view.decorationGrid()) {
            view.decorationGrid()->insert(record);
        }
    } else if ((footprint.flags & DecorationFootprint::kSwitchable) != 0) {
        view.switchableDecorations().emplace_back(record);
    } else if (Objects* objects = view.objects()) {
        objects->createTownDeco(record);
    }
}

Core::RefPtr<Database::DecoObject> newDecoration(Database::Town* town, const Database::DecoObject::Transform& transform,
                                                 std::uint8_t type)
{
    auto record = Core::makeRef<Database::DecoObject>();
    record->initialize(town, transform, type);
    return record;
}

} // namespace

// The lists are emptied before the checks, so a view without client, town or registry does not
// keep a former town's props. Objects are made last, once the cells are filled and shuffled.
void buildDecorationLayer(TownView& view, std::uint32_t regionRow)
{
    ClientData* client = view.client();
    Database::Town* town = view.town();
    Objects* objects = view.objects();
    view.decorations().clear();
    view.switchableDecorations().clear();
    if (client == nullptr || town == nullptr || objects == nullptr) {
        view.decorationGrid().reset();
        return;
    }
    // Without a visibility grid the bounds stay zero, the new grid gets no cells, and grid-managed
    // props are recorded but not shown.
    ObjectGrid::Vector min{0.0f, 0.0f, 0.0f, 0.0f};
    ObjectGrid::Vector max{0.0f, 0.0f, 0.0f, 0.0f};
    if (const Visibility::Grid* grid = objects->grid()) {
        const Visibility::Aabb& bounds = grid->bounds();
        min = {bounds.min.x, bounds.min.y, bounds.min.z, bounds.min.w};
        max = {bounds.max.x, bounds.max.y, bounds.max.z, bounds.max.w};
    }
    view.decorationGrid() = Core::makeRef<ObjectGrid>(
        min, max, ObjectGrid::Vector{kDecorationCellSize, 0.0f, kDecorationCellSize, 0.0f}, view.localToWorld());
    const Shared::DataMgr* rules = ObjectLookup::rulesOf(client);

    // The static data's fixed props of the town, from the last to the first.
    if (rules != nullptr && town->index < rules->townMaps.decoObjects.size()) {
        const auto& fixed = rules->townMaps.decoObjects[town->index];
        for (auto entry = fixed.rbegin(); entry != fixed.rend(); ++entry) {
            const auto type = static_cast<std::uint8_t>(entry->group);
            const DecorationFootprint footprint = decorationFootprint(rules, regionRow, type);
            // The test comes before the record is made, so a covered prop appears in neither the
            // list nor the grid.
            if (decorationCovered(*town, entry->transform, footprint)) {
                continue;
            }
            auto record = newDecoration(town, entry->transform, type);
            view.decorations().push_back(record);
            placeDecoration(view, record.get(), footprint);
        }
    }

    // The props the town map records, at the default size.
    for (const auto& recorded : town->map.decorations()) {
        if (!recorded) {
            continue;
        }
        const auto& t = recorded->transform();
        Database::CollisionBox box;
        // Gets the turn about the vertical axis back from the first row, which is (cos, 0, -sin)
        // for a rotation like the one built below. A quarter turn has the row (0, 0, -1), and
        // atan2(1, 0) gives π/2.
        box.setFromPoseDefault({t[3][0], t[3][2], std::atan2(-t[0][2], t[0][0])});
        if (decorationCovered(*town, box)) {
            continue;
        }
        view.decorations().push_back(recorded);
        placeDecoration(view, recorded.get(), decorationFootprint(rules, regionRow, recorded->decoKind()));
    }

    // A few random props between the gates' two roads.
    if (Core::MT19937* random = client->getRandom()) {
        const DecorationFootprint footprint = decorationFootprint(rules, regionRow, kRandomPropType);
        const Database::TownMap& roads = town->map.roads();
        // A draw of 47 gives 47 % 20 + 10 = 17 attempts. These are tries, not props: missing
        // roads, points too close together and covered places each use one up.
        const std::uint32_t count = random->nextUInt32() % kRandomAttemptsSpread + kRandomAttemptsBase;
        for (std::uint32_t attempt = 0; attempt < count; ++attempt) {
            // The two low bits choose one of four gates, 0 to 3.
            const std::uint32_t gate = random->nextUInt32() & 3u;
            const auto& slots = roads.slotTableA()[gate];
            const Database::RoadSegment* a = roads.presentSegment(slots[0]);
            const Database::RoadSegment* b = roads.presentSegment(slots[1]);
            if (a == nullptr || b == nullptr) {
                continue;
            }
            // A road without points has none to choose from: the attempt places nothing.
            if (a->points().empty() || b->points().empty()) {
                continue;
            }
            const Database::Vector2 p = a->points()[random->nextUInt32() % a->points().size()];
            const Database::Vector2 q = b->points()[random->nextUInt32() % b->points().size()];
            const float dx = q.x - p.x;
            const float dz = q.y - p.y;
            if (std::sqrt(dx * dx + dz * dz) <= kRandomMinDistance) {
                continue;
            }
            // With p at (0, 0), q at (100, 0) and a draw of 0.5, along is 0.85 and the prop stands
            // at (85, 0).
            const float along = kRandomNear + kRandomSpan * unitFraction(random->nextUInt32());
            const float angle = unitFraction(random->nextUInt32()) * 2.0f * std::numbers::pi_v<float>;
            const float c = std::cos(angle);
            const float s = std::sin(angle);
            // A rotation about the vertical axis with the position in row 3, where cellIndex()
            // reads it. The y of a road point is the world's z.
            const Database::DecoObject::Transform transform{{{c, 0.0f, -s, 0.0f},
                                                             {0.0f, 1.0f, 0.0f, 0.0f},
                                                             {s, 0.0f, c, 0.0f},
                                                             {p.x + dx * along, 0.0f, p.y + dz * along, 1.0f}}};
            if (decorationCovered(*town, transform, footprint)) {
                continue;
            }
            auto record = newDecoration(town, transform, kRandomPropType);
            view.decorations().push_back(record);
            // The grid was made earlier in this function, so it is used without a test.
            if ((footprint.flags & DecorationFootprint::kGridManaged) != 0) {
                view.decorationGrid()->insert(record.get());
            }
        }
    }

    // Each cell in the same order for the same town, visit after visit.
    Core::MT19937 shuffler(town->index);
    for (ObjectGrid::Cell& cell : view.decorationGrid()->cells()) {
        TownView::shuffle(cell, shuffler);
    }
    recreateDecorationObjects(view);
}

// Makes the grid's objects anew in a fresh registry, so it can be called again when the shown
// share changes. The grid is only read; because the cells were shuffled beforehand, a smaller
// share is a leading part of a larger one, not a different choice.
void recreateDecorationObjects(TownView& view)
{
    ClientData* client = view.client();
    Core::RefPtr<Objects>& registry = view.decorationRegistry();
    // The former registry is shut down before its reference is replaced.
    if (registry) {
        registry->shutdown();
    }
    registry = Core::makeRef<Objects>();
    if (client == nullptr) {
        return;
    }
    registry->init(client, true);
    const UserOptions* options = client->getUserOptions();
    // Without user options every prop in the grid is shown. The clamp keeps the share from going
    // below none or above all.
    float factor = options != nullptr ? options->current.values.townView.objectsFactor : 1.0f;
    factor = std::clamp(factor, 0.0f, 1.0f);
    if (!view.decorationGrid()) {
        return;
    }
    const Shared::DataMgr* rules = ObjectLookup::rulesOf(client);
    const Database::Town* town = view.town();
    // Looked up once for the whole grid, since region and prop type are the same for each use. A
    // null result leaves the objects with their ordinary look.
    const char* variants = rules != nullptr && town != nullptr
                               ? rules->buildings.variantAsset(Shared::BuildingData::kDecoration, town->region,
                                                               kRandomPropType)
                               : nullptr;
    for (const ObjectGrid::Cell& cell : view.decorationGrid()->cells()) {
        // The conversion rounds down: half of 7 props shows 3, and a cell with a single prop shows
        // nothing for a factor below 1.
        const auto shown = static_cast<std::size_t>(factor * static_cast<float>(cell.size()));
        for (std::size_t i = 0; i < shown && i < cell.size(); ++i) {
            Components::Object* object = registry->createTownDeco(cell[i].get());
            if (object != nullptr && cell[i]->decoKind() == kRandomPropType && variants != nullptr) {
                registry->applyPaletteVariant(variants, object);
            }
        }
    }
}

// Tests the props again against the town's present nodes and roads. The records stay in the view's
// list, so the loop runs over an unchanged container; a later call meets them again, and the
// grid's remove() then finds nothing to take out.
void removeCoveredDecorations(TownView& view)
{
    const Database::Town* town = view.town();
    if (town == nullptr) {
        return;
    }
    const Shared::DataMgr* rules = ObjectLookup::rulesOf(view.client());
    Objects* registry = view.decorationObjects();
    for (const auto& record : view.decorations()) {
        if (!record) {
            continue;
        }
        const DecorationFootprint footprint = decorationFootprint(rules, town->region, record->decoKind());
        if (!decorationCovered(*town, record->transform(), footprint)) {
            continue;
        }
        if (registry != nullptr) {
            registry->destroyById(registry->serialOf(record.get()));
        }
        // Taking the record out of its cell as well keeps recreateDecorationObjects() from
        // bringing the prop back.
        if (view.decorationGrid()) {
            view.decorationGrid()->remove(record.get());
        }
    }
}

} // namespace Client
