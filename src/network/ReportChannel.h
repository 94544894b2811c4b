#pragma once
#include <cstdint>

namespace Network {

// The report channel of everything the network code reports.
inline constexpr std::uint32_t kReportChannel = 30004;

} // namespace Network
