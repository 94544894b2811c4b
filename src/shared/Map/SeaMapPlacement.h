#pragma once

namespace Shared {

// How a sea map places the nodes of the world it indexes. A world of the side's own (a new or a
// loaded game) has them put at their cells: the positions become the cells, and towns, storms,
// flotsam and hideouts face 0. A client's copy of a world the server has indexed keeps every
// node's position and heading as the copy brings them, so that it saves as the server's does.
enum class SeaMapPlacement { AtCells, AsCopied };

} // namespace Shared
