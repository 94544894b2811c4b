/*
 * Tracks the connected GUIDs in join order: a GUID reported again while present keeps its place,
 * and removing one leaves the order of the others as it was.
 */
#include "platform/net/FullyConnectedMesh2.h"

#include <algorithm>

namespace net {

void FullyConnectedMesh2::OnNewConnection(const SystemAddress&, RakNetGUID rakNetGUID, bool)
{
    if (std::find(m_participants.begin(), m_participants.end(), rakNetGUID) == m_participants.end()) {
        m_participants.push_back(rakNetGUID);
    }
}

void FullyConnectedMesh2::OnClosedConnection(const SystemAddress&, RakNetGUID rakNetGUID, PI2_LostConnectionReason)
{
    m_participants.erase(std::remove(m_participants.begin(), m_participants.end(), rakNetGUID), m_participants.end());
}

} // namespace net
