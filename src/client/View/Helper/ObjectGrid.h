#pragma once
#include "core/RefPtr.h"
#include "core/ReferencedObject.h"
#include "platform/kit/Matrix4.h"

#include <array>
#include <cstdint>
#include <vector>

namespace Database {
class CollisionBox;
class DecoObject;
class Town;
} // namespace Database

namespace Shared {
class DataMgr;
} // namespace Shared

namespace Client {

class TownView;

// A coarse grid of cells over the town, each holding the decoration records that stand in it.
// Bounds and cell size are world units; a decoration's translation goes through toWorld first.
class ObjectGrid : public Core::ReferencedObjectUnchecked {
public:
    using Vector = std::array<float, 4>;
    using Cell = std::vector<Core::RefPtr<Database::DecoObject>>;

    ObjectGrid(const Vector& min, const Vector& max, const Vector& cellSize, const kit::Matrix4& toWorld);
    ~ObjectGrid() override;

    // The cell the decoration stands in; −1 for none.
    std::int32_t cellIndex(const Database::DecoObject& decoration) const;
    // Appends the record to its cell; nothing outside the grid.
    void insert(Database::DecoObject* decoration);
    // Takes the record out of its cell, the cell's last entry taking its place.
    void remove(const Database::DecoObject* decoration);

    std::int32_t columns() const { return m_columns; }
    std::int32_t rows() const { return m_rows; }
    std::vector<Cell>& cells() { return m_cells; }
    const std::vector<Cell>& cells() const { return m_cells; }

private:
    Vector m_min;
    Vector m_max;
    Vector m_cellSize;
    Vector m_extent;
    float m_columnsF = 0.0f;
    float m_rowsF = 0.0f;
    std::int32_t m_columns = 0;
    std::int32_t m_rows = 0;
    std::vector<Cell> m_cells;
    kit::Matrix4 m_toWorld;
};

// The decorations' grid cells are this wide (x and z).
inline constexpr float kDecorationCellSize = 25.0f;
// The decoration type of the random props between the gates and the town.
inline constexpr std::uint8_t kRandomPropType = 123;

// A decoration type's footprint in a region row: width, depth and flags (bit 0 grid-managed,
// bit 1 switchable); 4 × 4 without flags when the static data has no entry.
struct DecorationFootprint {
    static constexpr std::uint32_t kGridManaged = 0x1;
    static constexpr std::uint32_t kSwitchable = 0x2;
    float width = 4.0f;
    float depth = 4.0f;
    std::uint32_t flags = 0;
};
DecorationFootprint decorationFootprint(const Shared::DataMgr* rules, std::uint32_t regionRow, std::uint8_t type);
// Whether the footprint placed by the transform meets a building of the town's map or, grown by
// 4, a road of types 5 to 8.
bool decorationCovered(const Database::Town& town, const std::array<std::array<float, 4>, 4>& transform,
                       const DecorationFootprint& footprint);
bool decorationCovered(const Database::Town& town, const Database::CollisionBox& box);

// At town entry: the town's decoration records (the static data's fixed props of the region row,
// the town map's own and a few random ones), their grid, the switchable ones and the objects the
// user's density option allows.
void buildDecorationLayer(TownView& view, std::uint32_t regionRow);
// A new decoration registry with the objects of each cell's first share of props.
void recreateDecorationObjects(TownView& view);
// Props that a new building or road covers lose their object and their grid place.
void removeCoveredDecorations(TownView& view);

} // namespace Client
