/*
 * Culls and ray-tests entries through columns over x and z, so that one box test can reject a
 * whole column. Adding and removing keep the entry map, the block's members and the entry's owner
 * in step, raise the block's stamp and mark it dirty. A cull tightens dirty boxes, then lists in
 * the state the blocks that meet the view volume. The visible ray query reads that list, so it
 * needs a cull first, while the full query walks all blocks.
 */
#include "render/Visibility/Grid.h"

#include <algorithm>
#include <cmath>

namespace Visibility {

namespace {

Core::ReferencedObject* createState(Base*, Core::ReferencedObject*) { return new GridState(); }

// trunc(value) held to 0 … count − 1 (NaN to 0), without converting a float an int cannot hold.
int clampedIndex(float value, int count)
{
    if (!(value >= 0.0f)) {
        return 0;
    }
    const auto last = static_cast<float>(count - 1);
    // With a count of 21, the value 20.7 gives 20, and so does 35.
    return value >= last ? count - 1 : static_cast<int>(value);
}

// Columns or rows over a length of cells of the half size; at least one, so that every entry has
// a block (bounds without extent or a zero cell would give none).
int cellCount(float length, float halfCell)
{
    // Half the length over the half size equals length over full size: 2100 · 0.5 / 50 = 21. A
    // length of 2150 gives 21.5, cut to 21, and the columns become slightly wider to fill the
    // bounds.
    const float count = length * 0.5f / halfCell;
    if (!(count >= 1.0f)) {
        return 1;
    }
    constexpr float kMostCells = 4096.0f;
    return static_cast<int>(std::fmin(count, kMostCells));
}

} // namespace

GridBlock::~GridBlock() = default;

void GridBlock::recomputeBox()
{
    Aabb box = Aabb::empty();
    // With no members the box stays empty, and the cull passes over the block.
    for (const Visible* member : m_members) {
        member->extendAabb(box);
    }
    m_boxEntry->setAabb(box);
    m_dirty = false;
}

int GridState::groupStamp(int group) const
{
    // A group is a position in the last cull's list, not a block index.
    return group >= 0 && group < groupCount() ? m_visibleBlocks[static_cast<std::size_t>(group)]->stamp() : 0;
}

Core::ReferencedObject* GridState::groupBounds(int group)
{
    return group >= 0 && group < groupCount() ? m_visibleBlocks[static_cast<std::size_t>(group)]->boxEntry()
                                              : nullptr;
}

void GridState::collectGroup(int group, std::vector<Core::ReferencedObject*>& out) const
{
    if (group < 0 || group >= groupCount()) {
        return;
    }
    for (const Visible* member : m_visibleBlocks[static_cast<std::size_t>(group)]->members()) {
        out.push_back(member->userData());
    }
}

Grid::Grid(const Aabb& bounds, const Vector4& cell) : m_bounds(bounds), m_cell(cell)
{
    registerCreator(State::kTypeName, &createState);
    m_extent = bounds.max - bounds.min;
    m_extent.w = 1.0f;
    m_nx = cellCount(bounds.max.x - bounds.min.x, cell.x);
    m_nz = cellCount(bounds.max.z - bounds.min.z, cell.z);
    m_scale = {static_cast<float>(m_nx), 0.0f, static_cast<float>(m_nz), 0.0f};
    // The array keeps its size and place from here on; box entries and states hold pointers into
    // it.
    m_blocks = std::make_unique<GridBlock[]>(static_cast<std::size_t>(blockCount()));
    for (int i = 0; i < blockCount(); ++i) {
        GridBlock& block = m_blocks[static_cast<std::size_t>(i)];
        // The grid's own factory makes box entries of this class.
        block.m_boxEntry = Core::RefPtr<BasicAabbVisible>::adopt(
            static_cast<BasicAabbVisible*>(create(AabbVisible::kTypeName, nullptr).release()));
        // Starting from the empty box lets the first entry added set the extent alone.
        block.m_boxEntry->setAabb(Aabb::empty());
        block.m_boxEntry->setUserData(&block);
        block.m_boxEntry->setTransform(&block.m_transform);
    }
}

Grid::~Grid()
{
    // Entries outlive the grid: they must not tell it when they go.
    for (const auto& [entry, index] : m_entries) {
        setOwner(entry, nullptr);
    }
}

int Grid::blockIndexAt(float x, float z) const
{
    // With x bounds from −1050 to 1050 and 21 columns, x = 0 gives 0.5 · 21 = 10.5, which is
    // column 10.
    const float fx = (x - m_bounds.min.x) / m_extent.x * m_scale.x;
    const float fz = (z - m_bounds.min.z) / m_extent.z * m_scale.z;
    // Blocks are numbered row by row: column 3 of row 2 in a grid 21 wide is 2 · 21 + 3 = 45.
    return clampedIndex(fz, m_nz) * m_nx + clampedIndex(fx, m_nx);
}

int Grid::blockOf(const Visible* entry) const
{
    const auto it = m_entries.find(const_cast<Visible*>(entry));
    return it != m_entries.end() ? it->second : -1;
}

void Grid::add(Visible* entry)
{
    if (entry == nullptr) {
        return;
    }
    // An entry sits in one block of one structure: a block or structure it left behind would
    // keep its address after it is gone.
    if (entry->owner() != nullptr) {
        entry->owner()->remove(entry);
    }
    // The object's origin, not its box centre.
    const Vector4 origin = entry->transform() != nullptr ? entry->transform()->translation() : Vector4{};
    const int index = blockIndexAt(origin.x, origin.z);
    GridBlock& block = m_blocks[static_cast<std::size_t>(index)];
    // The box grows at once, so a ray query before the next cull can already reach the new entry.
    Aabb box = block.m_boxEntry->aabb();
    entry->extendAabb(box);
    block.m_boxEntry->setAabb(box);
    setOwner(entry, this);
    block.m_members.insert(entry);
    m_entries[entry] = index;
    ++block.m_stamp;
    block.m_dirty = true;
}

void Grid::update(Visible* entry)
{
    // Removing first lets the entry change blocks when its origin has moved. An entry this grid
    // did not hold is simply added, and one that stays in its block raises the stamp by two.
    remove(entry);
    add(entry);
}

void Grid::remove(Visible* entry)
{
    const auto it = m_entries.find(entry);
    if (it == m_entries.end()) {
        return;
    }
    GridBlock& block = m_blocks[static_cast<std::size_t>(it->second)];
    block.m_members.erase(entry);
    ++block.m_stamp;
    m_entries.erase(it);
    setOwner(entry, nullptr);
    // The box stays too large until the next cull, which may cost ray queries extra tests but
    // loses no hit.
    block.m_dirty = true;
}

void Grid::cull(State* state)
{
    auto* grid = dynamic_cast<GridState*>(state);
    if (grid == nullptr) {
        return;
    }
    grid->m_visibleBlocks.clear();
    const Planes& planes = grid->planes();
    for (int i = 0; i < blockCount(); ++i) {
        GridBlock& block = m_blocks[static_cast<std::size_t>(i)];
        if (block.m_dirty) {
            block.recomputeBox();
        }
        if (!block.box().isEmpty() && block.m_boxEntry->intersectsVolume(planes)) {
            // The state keeps plain pointers, so its groups must not be read after the grid is
            // gone.
            grid->m_visibleBlocks.push_back(&block);
        }
    }
}

bool Grid::queryBlock(const GridBlock& block, const Ray& ray, const Vector4& from, Hits& hits)
{
    Vector4 point;
    // The point on the box is not used; only hits on members are recorded.
    if (!block.m_boxEntry->intersectsRay(ray, point)) {
        return false;
    }
    bool hit = false;
    for (const Visible* member : block.m_members) {
        // The test stands before the earlier result so that it runs for every member; the other
        // way round, the first hit would stop later ones from being recorded.
        hit = testEntry(*member, ray, from, hits) || hit;
    }
    return hit;
}

bool Grid::rayQueryVisible(State* state, const Vector4& from, const Vector4& to, Hits& hits, bool sort)
{
    const auto* grid = dynamic_cast<const GridState*>(state);
    if (grid == nullptr) {
        return false;
    }
    const Ray ray = makeRay(from, to);
    bool hit = false;
    for (const GridBlock* block : grid->m_visibleBlocks) {
        hit = queryBlock(*block, ray, from, hits) || hit;
    }
    if (sort) {
        sortHits(hits);
    }
    return hit;
}

bool Grid::rayQuery(const Vector4& from, const Vector4& to, Hits& hits, bool sort)
{
    const Ray ray = makeRay(from, to);
    bool hit = false;
    // No cull is needed first: between culls the boxes only grow, so they still enclose their
    // members as long as moved entries were updated.
    for (int i = 0; i < blockCount(); ++i) {
        hit = queryBlock(m_blocks[static_cast<std::size_t>(i)], ray, from, hits) || hit;
    }
    if (sort) {
        sortHits(hits);
    }
    return hit;
}

} // namespace Visibility
