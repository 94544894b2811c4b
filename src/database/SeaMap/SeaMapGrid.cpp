/*
 * Puts a node into a proximity list in two steps: it is linked at the anchor, then walks to its
 * sorted place.
 */
#include "database/SeaMap/SeaMapGrid.h"

#include "database/SeaMap/SeaMapNode.h"

namespace Database {

void SeaMapGrid::moveNode(SeaMapCell cell, SeaMapNode& anchor, SeaMapNode& node, std::int16_t listId, float heading)
{
    node.placeBefore(anchor, cell, listId, heading);
    node.resort();
}

} // namespace Database
