#pragma once
#include <cstdint>

namespace Client {

// A walk of a special citizen between two buildings of a town.
struct ProtagonistRoute {
    template <class Self, class V>
    static void fields(Self& self, V& v, std::uint32_t)
    {
        v.field(self.fromBuildingType, self.toBuildingType, self.specialCitizen, self.padding);
    }

    std::uint8_t fromBuildingType = 0;
    std::uint8_t toBuildingType = 0;
    std::uint8_t specialCitizen = 0; // index into the special citizens
    std::uint8_t padding = 0;        // stored as 0
};

} // namespace Client
