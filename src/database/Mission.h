#pragma once
#include "database/Record.h"

#include <cstdint>

namespace Database {

// A mission given to a player, with its logic's state.
class Mission : public Record<Mission> {
public:
    static constexpr const char* kTypeName = "Mission";
    static constexpr std::uint32_t kTypeVersion = 0;

    template <class Self, class V>
    static void fields(Self& self, V& v, std::uint32_t)
    {
        v.base(self);
    }
};

} // namespace Database
