#pragma once
#include "core/RefPtr.h"
#include "platform/animation/Transform.h"
#include "render/Visibility/Base.h"
#include "render/Visibility/State.h"
#include "render/Visibility/Visible.h"

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace Visibility {

class Grid;

// One column of a grid over the ground plane, spanning all heights: its members and a box entry
// enclosing their world boxes (tight again at the first cull after a change). Lives inside its
// grid's array.
class GridBlock : public Core::ReferencedObject {
public:
    GridBlock() = default;
    ~GridBlock() override;

    BasicAabbVisible* boxEntry() const { return m_boxEntry.get(); }
    const std::unordered_set<Visible*>& members() const { return m_members; }
    int stamp() const { return m_stamp; }
    bool isDirty() const { return m_dirty; }
    const Aabb& box() const { return m_boxEntry->aabb(); }

private:
    friend class Grid;

    // Starts from the empty box and lets every member grow it; clears dirty.
    void recomputeBox();

    Core::RefPtr<BasicAabbVisible> m_boxEntry;
    std::unordered_set<Visible*> m_members;
    anim::Transform m_transform;
    int m_stamp = 0;
    bool m_dirty = false;
};

// A grid's culling state: one group per block that passed the last cull, in block order; every
// member of such a block counts as visible.
class GridState : public State {
public:
    int groupCount() const override { return static_cast<int>(m_visibleBlocks.size()); }
    int groupStamp(int group) const override;
    // The block's box entry; null past the groups.
    Core::ReferencedObject* groupBounds(int group) override;
    int groupSizeHint(int) const override { return 0; }
    void collectGroup(int group, std::vector<Core::ReferencedObject*>& out) const override;

    const std::vector<GridBlock*>& visibleBlocks() const { return m_visibleBlocks; }

private:
    friend class Grid;

    std::vector<GridBlock*> m_visibleBlocks;
};

// The culling structure for many objects: a regular grid of columns over x and z; each entry
// sits in the column under its object's origin (origins outside the bounds in the nearest edge
// column). Culls and ray queries test the column boxes first.
class Grid : public Base {
public:
    // The cell's x and z are each column's half size: bounds 2100 wide with cell 50 give 21
    // columns of 100.
    Grid(const Aabb& bounds, const Vector4& cell);
    ~Grid() override;

    // Null is ignored. An entry registered already (here or elsewhere) leaves its place first.
    void add(Visible* entry) override;
    void update(Visible* entry) override;
    void remove(Visible* entry) override;
    // The state must be a GridState; another state is left alone.
    void cull(State* state) override;
    bool rayQueryVisible(State* state, const Vector4& from, const Vector4& to, Hits& hits, bool sort) override;
    bool rayQuery(const Vector4& from, const Vector4& to, Hits& hits, bool sort) override;

    const Aabb& bounds() const { return m_bounds; }
    int columns() const { return m_nx; }
    int rows() const { return m_nz; }
    int blockCount() const { return m_nx * m_nz; }
    GridBlock& block(int index) const { return m_blocks[static_cast<std::size_t>(index)]; }
    // The block index of a registered entry; −1 for another.
    int blockOf(const Visible* entry) const;
    // The block index a point's x and z fall into.
    int blockIndexAt(float x, float z) const;

private:
    // Tests the block's members when the ray hits its box.
    static bool queryBlock(const GridBlock& block, const Ray& ray, const Vector4& from, Hits& hits);

    Aabb m_bounds;
    Vector4 m_cell;
    Vector4 m_extent;
    Vector4 m_scale;
    int m_nx = 0;
    int m_nz = 0;
    std::unique_ptr<GridBlock[]> m_blocks;
    std::unordered_map<Visible*, int> m_entries;
};

} // namespace Visibility
