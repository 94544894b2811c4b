#pragma once
// A good or a place of the store keeper's settings on the wire: one byte. A checked stream
// holding one above kLast is refused.
#include "shared/DbAction/ActionReader.h"
#include "shared/DbAction/ActionWriter.h"

#include <cstdint>

namespace Shared {

template <std::uint8_t kLast>
struct StoreKeeperIndex {
    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        // A peer's value beyond the list refuses its stream: no form checks a value's range.
        v.custom(self, write, read);
    }

    std::uint8_t value = 0;

private:
    static void write(const StoreKeeperIndex& self, Translation&, ActionWriter& out) { out.u8(self.value); }
    static void read(StoreKeeperIndex& self, Translation&, ActionReader& in)
    {
        self.value = in.u8();
        if (self.value > kLast && in.checked()) {
            in.refuse(ActionStreamError::Malformed);
        }
    }
};

} // namespace Shared
