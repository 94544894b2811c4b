#pragma once
#include "database/Fleet/Convoy.h"

#include <cstdint>

namespace Shared {

// The convoy's state (the record's mode: 3 new, 6 blockading, 7 at sea) and order (the record's
// state: 5 guarding a town) as the convoy actions change them, marked only on a real change.
class ConvoyChanges {
public:
    static constexpr std::uint32_t kStateNew = 3;
    static constexpr std::uint32_t kStateBlockading = 6;
    static constexpr std::uint32_t kStateAtSea = 7;
    static constexpr std::uint32_t kOrderNone = 0;
    static constexpr std::uint32_t kOrderGuarding = 5;

    static void setState(Database::Convoy& convoy, std::uint32_t state)
    {
        if (convoy.mode() != state) {
            convoy.setMode(state);
        }
    }
    static void setOrder(Database::Convoy& convoy, std::uint32_t order)
    {
        if (convoy.state() != order) {
            convoy.setState(order);
        }
    }
};

} // namespace Shared
