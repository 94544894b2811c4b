#pragma once
#include <array>
#include <cstdint>

namespace Database {

class GoodsContainer;

// The last eight load percentages of a convoy or trek, newest first.
using LoadHistory = std::array<std::uint8_t, 8>;

// Shifts the cargo's fill in percent in as the newest entry, the oldest falling out: the total
// times 100 over the capacity (the total times 100 without a capacity), kept to its low byte.
void recordLoad(LoadHistory& history, const GoodsContainer& cargo);

} // namespace Database
