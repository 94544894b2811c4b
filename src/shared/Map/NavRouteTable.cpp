/*
 * Sizes the route table for a node count, dropping earlier routes.
 */
#include "shared/Map/NavRouteTable.h"

namespace Shared {

void NavRouteTable::init(std::uint16_t nodeCount)
{
    size = nodeCount;
    // Widened before multiplying: 50000 x 50000 would overflow int.
    entries.assign(static_cast<std::size_t>(nodeCount) * nodeCount, NavRouteEntry{});
}

} // namespace Shared
