#pragma once
#include "database/GameNumbers.h"

#include <array>
#include <cstdint>
#include <vector>

namespace Shared {

class IniValues;

// An overseas destination of expeditions. Goods are 0 to 19, 20 is none.
struct ExpeditionPort {
    template <class Self, class V>
    static void fields(Self& self, V& v, std::uint32_t)
    {
        v.field(self.posX, self.posY, self.distance, self.exports, self.imports, self.region);
    }

    std::int16_t posX = 0; // on the expedition map
    std::int16_t posY = 0;
    std::int16_t distance = 100;
    std::array<std::uint8_t, 2> exports = {20, 20};
    std::array<std::uint8_t, 2> imports = {20, 20};
    std::uint8_t region = 0;

    bool operator==(const ExpeditionPort&) const = default;
};

// The regions beyond the sea map and the destinations expeditions reach there
// ("/ini/expedition.ini").
struct ExpeditionData {
    static constexpr std::uint32_t kLayoutVersion = 1; // 0 lacks the port-size factor

    void read(const IniValues& ini);

    template <class Self, class V>
    static void fields(Self& self, V& v, std::uint32_t version)
    {
        v.field(self.ports, self.explorationDist, self.defaultDuration, self.mapSizeX, self.mapSizeY,
                self.regionCount, self.iconPosition);
        v.since(version, 1, self.portSizeFactor, 0.6f);
    }

    std::vector<ExpeditionPort> ports;
    std::uint32_t explorationDist = 25;
    std::uint16_t defaultDuration = 17;
    std::uint16_t mapSizeX = 537;
    std::uint16_t mapSizeY = 251;
    std::uint8_t regionCount = 6;
    std::array<float, 4> iconPosition = {35.0f, 0.0f, 470.0f, 1.0f}; // x, 0, y, 1
    float portSizeFactor = 0.6f;
};

} // namespace Shared
