/*
 * Runs one network peer with three plug-ins that do the service's work: punch-through, NAT type
 * detection and the lobby. start builds and opens the peer, update drains its packets and must be
 * called again and again, and shutdown takes it down. The methods go by the peer pointer: null
 * means not started.
 */
#include "platform/net/lobby/LobbyServer.h"

#include "platform/net/Packet.h"
#include "platform/net/RakPeer.h"
#include "platform/net/WireBytes.h"

namespace net {

LobbyServer::LobbyServer() = default;

LobbyServer::~LobbyServer() { shutdown(); }

bool LobbyServer::start(const Settings& settings)
{
    if (m_peer != nullptr) {
        return false;
    }
    // Always the network peer: the service is what tests talk to over loopback.
    m_peer = std::make_unique<RakPeer>();
    m_lobby.setKeys(settings.keys ? *settings.keys : lobby2::KeyPair::generate());
    m_punchthrough = std::make_unique<NatPunchthroughServer>(settings.punchTargetAnswerMs);
    // Attached before Startup, so that no packet arrives ahead of the plug-ins.
    m_peer->AttachPlugin(m_punchthrough.get());
    m_peer->AttachPlugin(&m_typeDetection);
    m_peer->AttachPlugin(&m_lobby);
    const SocketDescriptor socket(settings.port, settings.bindAddress.c_str());
    if (m_peer->Startup(settings.maxConnections, &socket, 1, 0) != RAKNET_STARTED) {
        // Drops the peer made above, so that start can be tried again after a failure.
        shutdown();
        return false;
    }
    m_peer->SetTimeoutTime(settings.timeoutMs, UNASSIGNED_SYSTEM_ADDRESS);
    m_peer->SetMaximumIncomingConnections(static_cast<unsigned short>(settings.maxConnections));
    return true;
}

void LobbyServer::update()
{
    if (m_peer == nullptr) {
        return;
    }
    // What the plug-ins leave needs no answer, but for a system asking for its GUID as seen here.
    while (Packet* packet = m_peer->Receive()) {
        // Packets the peer made itself are left out, so that a one-byte notice of its own is not
        // taken for a request.
        if (packet->length == 1 && packet->data[0] == kGuidRequest && !packet->wasGeneratedLocally) {
            unsigned char answer[9] = {kGuidAnswer};
            writeU64Le(&answer[1], packet->guid.g);
            m_peer->Send(reinterpret_cast<const char*>(answer), sizeof answer, IMMEDIATE_PRIORITY, RELIABLE_ORDERED, 0,
                         packet->guid, false);
        }
        // Given back after the answer, which still reads the packet's GUID.
        m_peer->DeallocatePacket(packet);
    }
}

void LobbyServer::shutdown()
{
    if (m_peer == nullptr) {
        return;
    }
    m_peer->Shutdown(0, 0, LOW_PRIORITY);
    // The peer was given a bare pointer to the punch-through plug-in, so it must go before that
    // object does.
    m_peer.reset();
    m_punchthrough.reset();
}

bool LobbyServer::isRunning() const { return m_peer != nullptr && m_peer->IsActive(); }

std::uint16_t LobbyServer::port() const
{
    return m_peer != nullptr ? m_peer->GetSystemAddressFromGuid(m_peer->GetMyGUID()).port : 0;
}

lobby2::PublicKey LobbyServer::publicKey() const
{
    return m_lobby.keys() ? m_lobby.keys()->publicKey : lobby2::PublicKey{};
}

RakNetGUID LobbyServer::guid() const { return m_peer != nullptr ? m_peer->GetMyGUID() : UNASSIGNED_RAKNET_GUID; }

} // namespace net
