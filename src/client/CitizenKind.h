#pragma once
#include "services/serialization/Fields.h"

#include <cstdint>
#include <string>

namespace Client {

// One kind of townsfolk walker (or animal): its asset and how fast it walks.
struct CitizenKind {
    template <class Self, class V>
    static void fields(Self& self, V& v, std::uint32_t)
    {
        v.as(self.asset, Serialization::Stored<Serialization::ShortText>{});
        v.field(self.speed, self.delta, self.offset);
    }

    std::string asset;
    float speed = 1.0f;
    float delta = 0.0f;   // random spread of the speed
    std::int16_t offset = 0; // animation frames skipped at the start
};

} // namespace Client
