#pragma once
#include "database/Record.h"

#include <cstdint>

namespace Database {

// The keeper of a trading office's store, who trades on the owner's behalf.
class StoreKeeper : public Record<StoreKeeper> {
public:
    static constexpr const char* kTypeName = "StoreKeeper";
    static constexpr std::uint32_t kTypeVersion = 2;

    template <class Self, class V>
    static void fields(Self& self, V& v, std::uint32_t)
    {
        v.base(self);
    }
};

} // namespace Database
