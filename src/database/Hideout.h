#pragma once
#include "database/Record.h"
#include "database/SeaMapNode.h"

#include <cstdint>

namespace Database {

// A place on the world map: a pirate hideout, and the base of a town.
class Hideout : public Record<Hideout> {
public:
    static constexpr const char* kTypeName = "Hideout";
    static constexpr std::uint32_t kTypeVersion = 0;
    static constexpr std::uint8_t kNoIndex = 255;

    template <class Self, class V>
    static void fields(Self& self, V& v, std::uint32_t)
    {
        v.base(self);
        v.field(self.mapNode, self.index, self.region);
    }

    SeaMapNode mapNode;
    std::uint8_t index = kNoIndex; // among the world's towns or hideouts; a town's site
    std::uint8_t region = 0;
};

} // namespace Database
