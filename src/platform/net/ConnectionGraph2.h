#pragma once
#include "platform/net/PluginInterface2.h"
#include "platform/net/RakNetGUID.h"
#include "platform/net/SystemAddress.h"

#include <vector>

namespace net {

// Keeps this peer's part of the connection graph: the systems connected to it with their
// addresses. It exchanges nothing with the other systems.
class ConnectionGraph2 : public PluginInterface2 {
public:
    struct Edge {
        RakNetGUID guid;
        SystemAddress address;
    };

    const std::vector<Edge>& GetConnectionList() const { return m_edges; }

    void OnNewConnection(const SystemAddress& systemAddress, RakNetGUID rakNetGUID, bool isIncoming) override;
    void OnClosedConnection(const SystemAddress& systemAddress, RakNetGUID rakNetGUID,
                            PI2_LostConnectionReason lostConnectionReason) override;
    void OnRakPeerShutdown() override { m_edges.clear(); }

private:
    std::vector<Edge> m_edges;
};

} // namespace net
