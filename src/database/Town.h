#pragma once
#include "database/Hideout.h"

#include <cstdint>

namespace Database {

// A town: a place with a market, offices, buildings and a town map.
class Town : public Record<Town, Hideout> {
public:
    static constexpr const char* kTypeName = "Town";
    static constexpr std::uint32_t kTypeVersion = 5;

    template <class Self, class V>
    static void fields(Self& self, V& v, std::uint32_t)
    {
        v.base(self);
    }
};

} // namespace Database
