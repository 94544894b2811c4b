#pragma once
#include "services/serialization/Fields.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Shared {

class IniValues;

// The asset of one kind of sea-battle obstacle; a kind is its position in the list.
struct ObstacleAsset {
    static constexpr const char* kNoAsset = "invalid";
    static constexpr std::uint32_t kMaxKinds = 100;

    // Reads "Obstacle%02u" "Asset" for kinds 0 to 99: the list starts at the first section that
    // names an asset, and a kind without one repeats the last asset named before it.
    static std::vector<ObstacleAsset> read(const IniValues& ini);

    template <class Self, class V>
    static void fields(Self& self, V& v, std::uint32_t)
    {
        v.as(self.asset, Serialization::Stored<Serialization::ShortText>{});
    }

    std::string asset = kNoAsset; // an empty name in the cache reads back as this

    bool operator==(const ObstacleAsset&) const = default;
};

} // namespace Shared
