#pragma once
#include "database/Record.h"

#include <cstdint>

namespace Database {

// A building on a town map.
class Building : public Record<Building> {
public:
    static constexpr const char* kTypeName = "Building";
    static constexpr std::uint32_t kTypeVersion = 1;

    template <class Self, class V>
    static void fields(Self& self, V& v, std::uint32_t)
    {
        v.base(self);
    }
};

} // namespace Database
