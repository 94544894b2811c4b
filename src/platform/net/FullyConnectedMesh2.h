#pragma once
#include "platform/net/PluginInterface2.h"
#include "platform/net/RakNetGUID.h"

#include <vector>

namespace net {

// Keeps the systems of the mesh this peer takes part in: every system connected to it, in the
// order they joined. It exchanges nothing with the other systems.
class FullyConnectedMesh2 : public PluginInterface2 {
public:
    const std::vector<RakNetGUID>& GetParticipantList() const { return m_participants; }

    void OnNewConnection(const SystemAddress& systemAddress, RakNetGUID rakNetGUID, bool isIncoming) override;
    void OnClosedConnection(const SystemAddress& systemAddress, RakNetGUID rakNetGUID,
                            PI2_LostConnectionReason lostConnectionReason) override;
    void OnRakPeerShutdown() override { m_participants.clear(); }

private:
    std::vector<RakNetGUID> m_participants;
};

} // namespace net
