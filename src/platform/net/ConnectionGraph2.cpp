/*
 * Mirrors the peer's connection events in a list of edges: a new connection appends one, a closed
 * one removes every edge with its GUID, whatever the address.
 */
#include "platform/net/ConnectionGraph2.h"

#include <algorithm>

namespace net {

void ConnectionGraph2::OnNewConnection(const SystemAddress& systemAddress, RakNetGUID rakNetGUID, bool)
{
    m_edges.push_back(Edge{rakNetGUID, systemAddress});
}

void ConnectionGraph2::OnClosedConnection(const SystemAddress&, RakNetGUID rakNetGUID, PI2_LostConnectionReason)
{
    m_edges.erase(std::remove_if(m_edges.begin(), m_edges.end(), [&](const Edge& e) { return e.guid == rakNetGUID; }),
                  m_edges.end());
}

} // namespace net
