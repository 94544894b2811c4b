#pragma once
#include "core/RefPtr.h"
#include "core/ReferencedObject.h"

#include <cstdint>
#include <vector>

namespace Database {
class DecoObject;
} // namespace Database

namespace Client {

class TownView;

// A coarse grid of cells over the town, each holding the decoration records that stand in it.
class ObjectGrid : public Core::ReferencedObjectUnchecked {
public:
    ObjectGrid();
    ~ObjectGrid() override;

private:
    std::vector<std::vector<Core::RefPtr<Database::DecoObject>>> m_cells;
};

// At town entry: the town's decoration records (the static data's fixed props of the region row,
// the town map's own and a few random ones), their grid, the switchable ones and the objects the
// user's density option allows.
void buildDecorationLayer(TownView& view, std::uint32_t regionRow);

} // namespace Client
