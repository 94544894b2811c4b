#pragma once
#include "services/serialization/Fields.h"

#include <array>
#include <cstdint>

namespace Shared {

// The fixed data of one town site: geography, symbols, production goods and flags. Asset
// names are interned.
struct TownData {
    static constexpr std::uint32_t kLayoutVersion = 0;

    static constexpr std::uint32_t kFlagRiver = 0x01;
    static constexpr std::uint32_t kFlagClosedWall = 0x02;
    static constexpr std::uint32_t kFlagTownlist1 = 0x04;
    static constexpr std::uint32_t kFlagImport = 0x08;
    static constexpr std::uint32_t kFlagNoHarbour = 0x10;
    static constexpr std::uint32_t kFlagWayTown = 0x20; // named as the fifth value of a countryway

    static constexpr std::size_t kMaxProductionGoods = 5;
    static constexpr std::uint8_t kNoGood = 255;

    // What the town list gives a town before its details are read: positions -1, no goods,
    // no flags, empty names. Needs the string database.
    TownData();

    template <class Self, class V>
    static void fields(Self& self, V& v, std::uint32_t)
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
    }

    std::int16_t approachX = -1; // sea-map cell of the town's approach
    std::int16_t approachY = -1;
    std::array<float, 4> symbolPosition = {}; // x, y, z, 0
    std::int16_t minimapX = -1;
    std::int16_t minimapY = -1;
    std::array<std::uint8_t, kMaxProductionGoods> productionGoods; // goods indexes packed to the front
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
