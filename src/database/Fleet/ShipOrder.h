#pragma once
#include "core/RefPtr.h"
#include "database/Dataset.h"

#include <cstdint>

namespace Database {

// An order in a shipyard's building queue.
struct ShipOrder {
    template <class Self, class V>
    static void fields(Self& self, V& v, std::uint32_t)
    {
        v.field(self.orderer, self.duration, self.value, self.flag);
    }

    Core::RefPtr<Dataset> orderer; // the record that placed the order
    std::uint32_t duration = 0;    // world steps
    std::uint32_t value = 0;
    std::uint8_t flag = 0;
};

} // namespace Database
