#pragma once
#include "platform/net/PluginInterface2.h"
#include "platform/net/SystemAddress.h"

namespace net {

// Asks a connected detection server what kind of router is in front of this system; the
// server's answer (93, the type in byte 1) passes on to the owner.
class NatTypeDetectionClient : public PluginInterface2 {
public:
    // Nothing is sent while the server is not connected.
    void DetectNATType(const SystemAddress& serverAddress);
};

} // namespace net
