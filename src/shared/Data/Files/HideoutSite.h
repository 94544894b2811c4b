#pragma once
#include "services/serialization/Fields.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Shared {

class IniValues;

// A place where pirates may keep a hideout: its sea-map cell and the asset of its map symbol. A
// site's number is its position in the list.
struct HideoutSite {
    static constexpr const char* kNoAsset = "invalid";
    static constexpr std::uint32_t kMaxSites = 2000;

    // Reads "Hideout%u" from 0 on; the list ends before the first section without a "MapPosX"
    // from 0 to 2147483647.
    static std::vector<HideoutSite> read(const IniValues& ini);

    template <class Self, class V>
    static void fields(Self& self, V& v, std::uint32_t)
    {
        v.version(0);
        v.field(self.mapX, self.mapY);
        v.as(self.symbolAsset, Serialization::Stored<Serialization::ShortText>{});
    }

    std::int16_t mapX = -1;
    std::int16_t mapY = -1;
    std::string symbolAsset;

    bool operator==(const HideoutSite&) const = default;
};

} // namespace Shared
