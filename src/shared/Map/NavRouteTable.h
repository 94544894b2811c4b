#pragma once
#include <cstdint>
#include <vector>

namespace Shared {

// The way from node i to node j: its length, the node after i, and whether i sees j.
struct NavRouteEntry {
    static constexpr std::uint16_t kNoNode = 0xFFFF;
    static constexpr float kUnreached = 1.0e9f;

    float distance = kUnreached; // cells
    std::uint16_t next = kNoNode;
    std::uint8_t direct = 0;

    template <class Self, class V>
    static void fields(Self& self, V& v, std::uint32_t)
    {
        v.field(self.distance, self.next, self.direct);
    }
};

// All-pairs shortest ways between the graph nodes, row-major (entry (i, j) at i x size + j).
struct NavRouteTable {
    std::uint16_t size = 0;
    std::vector<NavRouteEntry> entries;

    template <class Self, class V>
    static void fields(Self& self, V& v, std::uint32_t)
    {
        v.field(self.size, self.entries);
    }

    // Every entry unreached.
    void init(std::uint16_t nodeCount);
    NavRouteEntry& at(std::uint32_t i, std::uint32_t j) { return entries[static_cast<std::size_t>(i) * size + j]; }
    const NavRouteEntry& at(std::uint32_t i, std::uint32_t j) const
    {
        return entries[static_cast<std::size_t>(i) * size + j];
    }
};

} // namespace Shared
