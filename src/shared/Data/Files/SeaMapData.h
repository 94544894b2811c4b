#pragma once
#include "services/serialization/Fields.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>

namespace Shared {

class IniValues;

// The constants of the strategic sea map ("/ini/seamapdata.ini"): movement speed and ranges of
// vision, crew per gun, the town view's anchor points, the map's size in the interface, sail
// angle limits, flotsam kinds with assets, probabilities and castaway rewards, storms, the flag
// asset and the band in which expeditions leave the map.
struct SeaMapData {
    static constexpr std::uint32_t kLayoutVersion = 1; // 0 lacks the castaway rewards
    static constexpr std::size_t kSails = 5;
    static constexpr std::size_t kFlotsamAssets = 5; // the last is never read
    enum Flotsam : std::size_t { Goods, Gold, Castaway, Map, kFlotsamKinds };

    // Speed factor, ranges of vision and interface speed set; the rest zero or empty until read.
    SeaMapData() = default;

    void read(const IniValues& ini);

    template <class Self, class V>
    static void fields(Self& self, V& v, std::uint32_t version)
    {
        using Serialization::Stored;
        using Serialization::TerminatedText;
        v.field(self.speedFactor, self.rangeOfVision1, self.rangeOfVision2, self.crewmenAtGun, self.anchorPointOffset,
                self.anchorPointLength, self.guiSpeedFactor, self.seaMapWidth, self.seaMapHeight, self.seaMapOffsetX,
                self.seaMapOffsetZ, self.stormSpeedMin, self.stormSpeedRange, self.stormSpeedRotation,
                self.stormRadiusMin, self.stormRadiusRange);
        v.as(self.stormAsset, Stored<TerminatedText>{});
        v.field(self.stormProbability, self.sailMaxAngles, self.sailMinAngles, self.flotsamProb);
        // A count of at most five, then the texts.
        std::uint32_t assets = kFlotsamAssets;
        v.field(assets);
        v.require(self, [&assets](const auto&) { return assets <= kFlotsamAssets; });
        for (std::size_t i = 0; i < std::min<std::size_t>(assets, kFlotsamAssets); ++i) {
            v.as(self.flotsamAssets[i], Stored<TerminatedText>{});
        }
        v.as(self.flagAsset, Stored<TerminatedText>{});
        v.field(self.expeditionYMin, self.expeditionYMax);
        v.since(version, 1, self.castawayReward, std::uint32_t{100});
        v.since(version, 1, self.castawayRewardHome, std::uint32_t{1000});
    }

    float speedFactor = 0.1f; // sea-map units per step and unit of ship speed
    std::uint16_t rangeOfVision1 = 8; // cells
    std::uint16_t rangeOfVision2 = 12;
    std::uint16_t crewmenAtGun = 0;
    float anchorPointOffset = 0.0f;
    float anchorPointLength = 0.0f;
    float guiSpeedFactor = 0.25f;
    std::uint32_t seaMapWidth = 0;
    std::uint32_t seaMapHeight = 0;
    std::uint32_t seaMapOffsetX = 0;
    std::uint32_t seaMapOffsetZ = 0;
    std::array<float, kSails> sailMaxAngles = {}; // radians
    std::array<float, kSails> sailMinAngles = {};
    std::array<std::string, kFlotsamAssets> flotsamAssets;
    std::array<std::uint8_t, kFlotsamKinds> flotsamProb = {}; // percent, in Flotsam order
    std::string stormAsset;
    float stormSpeedMin = 0.0f; // at least 0.1
    float stormSpeedRange = 0.0f;
    float stormSpeedRotation = 0.0f;
    std::uint16_t stormRadiusMin = 0;
    std::uint16_t stormRadiusRange = 0;
    std::uint8_t stormProbability = 0;
    std::string flagAsset;
    std::uint16_t expeditionYMin = 0;
    std::uint16_t expeditionYMax = 0;
    std::uint32_t castawayReward = 0;
    std::uint32_t castawayRewardHome = 0;
};

} // namespace Shared
