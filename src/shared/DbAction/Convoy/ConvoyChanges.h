#pragma once
#include "database/Fleet/Convoy.h"

#include <cstdint>

namespace Shared {

// A convoy's order (the record's state), the one list every rule and action uses.
inline constexpr std::uint32_t kOrderNone = 0;
inline constexpr std::uint32_t kOrderTradingA = 1;   // computer trading
inline constexpr std::uint32_t kOrderTradingB = 2;   // computer trading
inline constexpr std::uint32_t kOrderTradeRoute = 3; // an automatic trade route
inline constexpr std::uint32_t kOrderPiracy = 4;     // blockades its target town on arrival
inline constexpr std::uint32_t kOrderGuarding = 5;   // defends a town
inline constexpr std::uint32_t kOrderRaider = 6;
inline constexpr std::uint32_t kOrderFollowing = 7; // pursues the convoy it follows
inline constexpr std::uint32_t kOrderEscort = 8;
inline constexpr std::uint32_t kOrderExpedition = 9;

// What a convoy in port is doing (the record's mode while it lies in a town), the one list the
// trading rules in port use.
inline constexpr std::uint32_t kInPortArrived = 0;       // trades on arrival
inline constexpr std::uint32_t kInPortRepairing = 1;
inline constexpr std::uint32_t kInPortReadyToLeave = 2;  // trading done
inline constexpr std::uint32_t kInPortIdle = 3;          // no trading in port
inline constexpr std::uint32_t kInPortWaitingForPort = 4;
inline constexpr std::uint32_t kInPortCargoOnTrek = 5;   // its cargo is on a land trek

// The convoy's state (the record's mode: 3 new, 6 blockading, 7 at sea) and order (the record's
// state, above) as the convoy actions change them, marked only on a real change.
class ConvoyChanges {
public:
    static constexpr std::uint32_t kStateNew = 3;
    static constexpr std::uint32_t kStateBlockading = 6;
    static constexpr std::uint32_t kStateAtSea = 7;
    static constexpr std::uint32_t kOrderNone = Shared::kOrderNone;
    static constexpr std::uint32_t kOrderGuarding = Shared::kOrderGuarding;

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
