#pragma once
#include "services/serialization/Fields.h"
#include "shared/Data/Files/GunPosition.h"
#include "shared/Data/Files/ShipSection.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace Shared {

// One ship type: prices and building materials, capacity, hit points, speeds and handling, the
// hull and sail geometry of every upgrade level, the gun positions by gun group, the sail kinds
// and textures, and the assets that show it.
struct ShipTypeData {
    static constexpr std::size_t kMaterials = 8;
    static constexpr std::uint8_t kNoGood = 255;
    static constexpr std::size_t kGunGroups = 4;
    static constexpr std::uint32_t kGunSlots = 32;
    static constexpr std::uint8_t kSailKinds = 5;
    static constexpr const char* kNoAsset = "invalid";

    // Twice the number of the type's gun positions in the group.
    std::uint8_t gunCount(std::uint32_t group) const;
    // The capacity lost at an upgrade level 1 to the number of levels; 0 for any other level.
    std::int16_t capacityLoss(std::uint8_t level) const;

    template <class Self, class V>
    static void fields(Self& self, V& v, std::uint32_t)
    {
        using Serialization::ShortText;
        using Serialization::Stored;
        v.field(self.costs, self.totalCosts, self.materialGoods, self.materialAmounts, self.capacity, self.maxHp,
                self.maxSailHp, self.dailyCosts, self.speedMin, self.speedMax, self.manoeuvrability, self.riverValue,
                self.upgradeLevels, self.sections);
        v.as(self.battleAsset, Stored<ShortText>{});
        v.as(self.seaMapAsset, Stored<ShortText>{});
        v.field(self.gunPositions, self.initialShip, self.sailTypes);
        v.as(self.sailTextures, Stored<ShortText>{});
        v.field(self.capacityLosses);
    }

    std::uint32_t costs = 10000;
    std::uint32_t totalCosts = 20000; // with the materials
    std::array<std::uint8_t, kMaterials> materialGoods = {kNoGood, kNoGood, kNoGood, kNoGood,
                                                          kNoGood, kNoGood, kNoGood, kNoGood};
    std::array<std::int16_t, kMaterials> materialAmounts = {};
    std::int16_t capacity = 100;
    std::uint32_t maxHp = 0;
    std::uint32_t maxSailHp = 0;
    std::int16_t dailyCosts = 0;
    std::uint8_t speedMin = 20;
    std::uint8_t speedMax = 28;
    std::uint8_t manoeuvrability = 60;
    std::uint8_t riverValue = 0; // never 0 in a type that was read
    std::uint8_t upgradeLevels = 255;
    std::uint8_t initialShip = 0;
    std::string battleAsset = kNoAsset;
    std::string seaMapAsset = kNoAsset;
    std::vector<ShipSection> sections;        // upgrade levels 0 to upgradeLevels
    std::vector<std::int16_t> capacityLosses; // upgrade levels 1 to upgradeLevels
    std::vector<GunPosition> gunPositions;
    std::vector<std::uint8_t> sailTypes;   // each below 5
    std::vector<std::string> sailTextures; // one per sail type
};

} // namespace Shared
