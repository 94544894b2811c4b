#pragma once
#include "platform/net/PluginInterface2.h"

namespace net {

// Answers type detection requests (NatPunchthroughProtocol.h). With one address to compare, it
// tells only whether the router kept the client's port: kept is "none", changed is "port
// restricted", the strictest type that still joins most others.
class NatTypeDetectionServer : public PluginInterface2 {
public:
    PluginReceiveResult OnReceive(Packet* packet) override;
};

} // namespace net
