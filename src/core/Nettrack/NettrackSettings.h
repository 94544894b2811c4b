#pragma once
#include "core/Nettrack/NettrackProtocol.h"

#include <cstdint>
#include <string>

namespace Core {

// Where allocation tracking looks for its tracker and for a tracking library that takes over.
struct NettrackSettings {
    // Dotted IPv4 address the discovery datagram goes to.
    std::string discoveryAddress = "255.255.255.255";
    std::uint16_t discoveryPort = NettrackProtocol::kDiscoveryPort;
    // A module of this name already loaded into the process supplies the entry points.
    std::string hookModule = "libnettrack_hook.so";
};

} // namespace Core
