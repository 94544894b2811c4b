#pragma once
#include "database/TownMap/TownSiteSet.h"
#include "services/serialization/Fields.h"

#include <array>
#include <cstdint>

namespace Shared {

// The fixed data of one town site: geography, symbols, production goods, land neighbours and
// flags. Asset names are interned.
struct TownData {
    // Layout 1 adds the land neighbours.
    static constexpr std::uint32_t kLayoutVersion = 1;

    static constexpr std::uint32_t kFlagRiver = 0x01;
    static constexpr std::uint32_t kFlagClosedWall = 0x02;
    static constexpr std::uint32_t kFlagTownlist1 = 0x04;
    static constexpr std::uint32_t kFlagImport = 0x08;
    static constexpr std::uint32_t kFlagNoHarbour = 0x10;
    static constexpr std::uint32_t kFlagWayTown = 0x20; // named as the fifth value of a countryway

    static constexpr std::size_t kMaxProductionGoods = 5;
    static constexpr std::uint8_t kNoGood = 255;

    // What the town list gives a town before its details are read: positions -1, no goods,
    // no neighbours, no flags, empty names. Needs the string database.
    TownData();

    template <class Self, class V>
    static void fields(Self& self, V& v, std::uint32_t version)
    {
        using Serialization::CountedText;
        using Serialization::Stored;
        v.version(0);
        v.field(self.approachX, self.approachY);
        v.version(0);
        v.field(self.symbolPosition[0], self.symbolPosition[1], self.symbolPosition[2], self.symbolPosition[3]);
        v.version(0);
        v.field(self.minimapX, self.minimapY);
        v.field(self.productionGoods);
        v.field(self.townFlags, self.region, self.townType, self.seaDirection, self.climate);
        v.as(self.symbolAsset, Stored<CountedText>{});
        v.as(self.terrainAsset, Stored<CountedText>{});
        v.version(0);
        v.field(self.terrainOffset[0], self.terrainOffset[1]);
        v.as(self.parameterSet, Stored<CountedText>{});
        if (version >= 1) {
            v.field(self.landNeighbours);
            v.onLoad(self, [](auto& town) { town.landNeighbours.updateEmpty(); });
        }
    }

    std::int16_t approachX = -1; // sea-map cell of the town's approach
    std::int16_t approachY = -1;
    std::array<float, 4> symbolPosition = {}; // x, y, z, 0
    std::int16_t minimapX = -1;
    std::int16_t minimapY = -1;
    std::array<std::uint8_t, kMaxProductionGoods> productionGoods; // goods indexes packed to the front
    Database::TownSiteSet landNeighbours; // towns joined to this one by a countryway
    std::uint32_t townFlags = 0;
    std::uint32_t region = 0;
    std::uint32_t townType = 0;
    std::uint8_t seaDirection = 0; // 0 to 7
    std::uint8_t climate = 0;
    const char* symbolAsset;
    const char* terrainAsset;
    std::array<float, 2> terrainOffset = {};
    const char* parameterSet;
};

} // namespace Shared
