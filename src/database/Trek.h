#pragma once
#include "database/Record.h"

#include <cstdint>

namespace Database {

// A cart caravan of a trader that travels overland between towns.
class Trek : public Record<Trek> {
public:
    static constexpr const char* kTypeName = "Trek";
    static constexpr std::uint32_t kTypeVersion = 5;

    template <class Self, class V>
    static void fields(Self& self, V& v, std::uint32_t)
    {
        v.base(self);
    }
};

} // namespace Database
