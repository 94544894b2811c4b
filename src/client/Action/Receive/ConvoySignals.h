#pragma once
// The GUI signals of the received convoy and cart-train actions.
#include <cstdint>

namespace Client::ConvoySignals {

// A convoy (or cart train) of the local player changed: (0, -1) its list, (-1, id) one of them.
constexpr std::uint32_t kChanged = 22;
constexpr std::int32_t kListChanged = 0;
constexpr std::int32_t kOneChanged = -1;
// The local player's presence in a town: 0 his first convoy arrived, 1 his last one left.
constexpr std::uint32_t kPresence = 23;
constexpr std::int32_t kArrived = 0;
constexpr std::int32_t kLeft = 1;
// The selected convoy or cart train started or ended a journey; a blockade ended.
constexpr std::uint32_t kJourney = 32;
// The selected cart train was renamed.
constexpr std::uint32_t kRenamed = 34;

} // namespace Client::ConvoySignals
