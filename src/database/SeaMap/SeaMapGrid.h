#pragma once
#include "database/SeaMap/SeaMapCell.h"

#include <cstdint>

namespace Database {

class SeaMapNode;

// The database's side of the sea map's proximity lists: putting a node into a list.
class SeaMapGrid {
public:
    // Takes the node out of its list, puts it at the cell (its position the cell as floats)
    // with the heading, links it directly before anchor in list listId and re-sorts it.
    static void moveNode(SeaMapCell cell, SeaMapNode& anchor, SeaMapNode& node, std::int16_t listId, float heading);
};

} // namespace Database
