#pragma once
#include "database/GameNumbers.h"
#include "shared/Data/Files/BuildingVariant.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace Shared {

class IniValues;

// The building types (0 to 49, 50 the decorations) and their visual variants, one variant list
// for the whole map (0) and one per region (1 to 7); the construction-site assets; the town type
// of each building type; the residential values and the production space factor.
struct BuildingData {
    static constexpr std::uint32_t kLayoutVersion = 1;

    static constexpr std::size_t kTypes = Database::BuildingType::kDeco + 1; // with the decorations
    static constexpr std::uint32_t kDecoration = Database::BuildingType::kDeco;
    static constexpr std::size_t kLists = 8;
    static constexpr std::size_t kSites = 8;
    static constexpr std::uint8_t kNoTownType = 255;

    // The building keys in type order ("DECO" last).
    static const std::array<const char*, kTypes> kBuildingKeys;
    // The construction-site keys in field order.
    static const std::array<const char*, kSites> kSiteKeys;

    // Fills the record from "/ini/buildings.ini".
    void read(const IniValues& ini);

    // The asset of a type's variant in a region's list; a number beyond the type's variants
    // gives its last; "invalid" (interned) when there is no such entry.
    const char* variantAsset(std::uint32_t buildingType, std::uint32_t region, std::int32_t variant) const;
    // The placement flags of a decoration in a region's list; 0 when there is none.
    std::uint32_t decoFlags(std::uint32_t decoration, std::uint32_t region) const;
    // The type 0 to 49 whose key is the text, 50 when none.
    static std::uint32_t buildingTypeByName(const char* text);

    template <class Self, class V>
    static void fields(Self& self, V& v, std::uint32_t version)
    {
        using Serialization::Stored;
        using Serialization::TerminatedText;
        for (const std::size_t site : {0, 1, 5, 6, 7}) {
            v.as(self.siteAsset[site], Stored<TerminatedText>{});
        }
        if (version >= 1) {
            for (const std::size_t site : {2, 3, 4}) {
                v.as(self.siteAsset[site], Stored<TerminatedText>{});
            }
        }
        v.field(self.variants, self.variantStart, self.renters, self.rent, self.fillRate, self.upkeep, self.townType,
                self.spaceFactor);
    }

    std::array<std::string, kSites> siteAsset;
    std::array<std::vector<BuildingVariant>, kLists> variants;
    std::array<std::uint16_t, kTypes + 1> variantStart = {}; // the last entry is the count
    std::array<std::uint8_t, 3> renters = {};
    std::array<std::uint8_t, 3> rent = {};
    std::uint8_t fillRate = 0;
    std::array<std::uint8_t, 10> upkeep = {};
    std::array<std::uint8_t, kTypes - 1> townType = {};
    float spaceFactor = 0.0f;
};

} // namespace Shared
