#pragma once
#include "database/GameNumbers.h"
#include "database/Traders/NameBytes.h"

#include <array>
#include <cstdint>
#include <vector>

namespace Database {

// How often the name generator has used each name: per name region three arrays of counters
// (first names, family names, convoy names), then one further array. A counter stops at 255.
struct NameUsage {
    static constexpr std::size_t kRegionCount = Database::kRegionCount;

    struct Region {
        std::vector<std::uint8_t> firstNames;
        std::vector<std::uint8_t> familyNames;
        std::vector<std::uint8_t> convoyNames;

        template <class Self, class V>
        static void fields(Self& self, V& v, std::uint32_t)
        {
            v.field(self.firstNames, self.familyNames, self.convoyNames);
        }
    };

    // How many names of each kind a region has.
    struct Counts {
        std::uint32_t firstNames = 0;
        std::uint32_t familyNames = 0;
        std::uint32_t convoyNames = 0;
    };

    // Every region gets as many 0 counters as it has names of each kind, the further array
    // extra of them.
    void reset(const std::array<Counts, kRegionCount>& counts, std::uint32_t extra);
    // The name bytes of a region's first and family name (a name outside the region's names
    // gives 0), counting both uses; a region above 7 gives (0, 0, 0).
    NameBytes use(std::uint32_t region, std::uint32_t firstName, std::uint32_t familyName);

    template <class Self, class V>
    static void fields(Self& self, V& v, std::uint32_t)
    {
        v.field(self.regions, self.extra);
    }

    std::array<Region, kRegionCount> regions;
    std::vector<std::uint8_t> extra;
};

} // namespace Database
