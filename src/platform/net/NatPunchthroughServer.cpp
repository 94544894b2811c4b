/*
 * Brings two connected systems together without taking part in their probing. A request opens a
 * session and asks the target; the target's echo closes it and sends each side the other's
 * address. A session lives only between those two messages, and ends early when its deadline
 * passes in Update or either side disconnects. Whichever of these comes first removes it, so the
 * others find nothing to report.
 */
#include "platform/net/NatPunchthroughServer.h"

#include "platform/net/GetTime.h"
#include "platform/net/MessageIdentifiers.h"
#include "platform/net/NatPunchthroughProtocol.h"
#include "platform/net/RakPeerInterface.h"
#include "platform/net/WireBytes.h"

namespace net {

void NatPunchthroughServer::Update()
{
    const std::uint64_t now = GetTime();
    for (std::size_t i = 0; i < m_sessions.size();) {
        if (now < m_sessions[i].deadline) {
            ++i;
            continue;
        }
        // Copied because the erase destroys the entry while its GUIDs are still needed; i stays,
        // as the next session moves into its slot.
        const Session session = m_sessions[i];
        m_sessions.erase(m_sessions.begin() + static_cast<std::ptrdiff_t>(i));
        tell(session.requester, NatPunchthroughProtocol::guidMessage(ID_NAT_TARGET_UNRESPONSIVE, session.target));
    }
}

PluginReceiveResult NatPunchthroughServer::OnReceive(Packet* packet)
{
    // Notifications made by this peer itself are not requests from a remote system.
    if (packet->length == 0 || packet->wasGeneratedLocally) {
        return RR_CONTINUE_PROCESSING;
    }
    switch (packet->data[0]) {
    case ID_NAT_PUNCHTHROUGH_REQUEST:
        onRequest(*packet);
        return RR_STOP_PROCESSING_AND_DEALLOCATE;
    case ID_NAT_GET_MOST_RECENT_PORT:
        onTargetAnswer(*packet);
        return RR_STOP_PROCESSING_AND_DEALLOCATE;
    default:
        return RR_CONTINUE_PROCESSING;
    }
}

void NatPunchthroughServer::onRequest(const Packet& packet)
{
    if (packet.length != NatPunchthroughProtocol::kGuidMessageSize) {
        return;
    }
    const RakNetGUID requester = packet.guid;
    const RakNetGUID target(readU64Le(&packet.data[1]));
    // A system asking for itself gets the same answer as one asking for an absent target.
    if (target == requester || rakPeerInterface->GetConnectionState(target) != IS_CONNECTED) {
        tell(requester, NatPunchthroughProtocol::guidMessage(ID_NAT_TARGET_NOT_CONNECTED, target));
        return;
    }
    for (const Session& session : m_sessions) {
        // Both directions count as the same pair: while A waits for B, a request from B for A is
        // refused too.
        if ((session.requester == requester && session.target == target) ||
            (session.requester == target && session.target == requester)) {
            tell(requester, NatPunchthroughProtocol::guidMessage(ID_NAT_ALREADY_IN_PROGRESS, target));
            return;
        }
    }
    // With the default of 2000 ms, a request at 5000 expires at the first Update from 7000 on.
    m_sessions.push_back(Session{requester, target, GetTime() + m_targetAnswerMs});
    tell(target, NatPunchthroughProtocol::guidMessage(ID_NAT_GET_MOST_RECENT_PORT, requester));
}

void NatPunchthroughServer::onTargetAnswer(const Packet& packet)
{
    if (packet.length != NatPunchthroughProtocol::kGuidMessageSize) {
        return;
    }
    const RakNetGUID requester(readU64Le(&packet.data[1]));
    for (auto it = m_sessions.begin(); it != m_sessions.end(); ++it) {
        // The sender has to be the target of that very session, so an echo that is late or comes
        // from a third system has no effect.
        if (it->requester != requester || it->target != packet.guid) {
            continue;
        }
        // Erased before the lookup, so the session is over even if the requester's address is no
        // longer known. The iterator is invalid from here on.
        m_sessions.erase(it);
        const SystemAddress requesterAddress = rakPeerInterface->GetSystemAddressFromGuid(requester);
        const SystemAddress targetAddress = packet.systemAddress;
        if (requesterAddress == UNASSIGNED_SYSTEM_ADDRESS) {
            return;
        }
        // The flag is true for the requester alone, which lets each client tell its role in the
        // result it hands out.
        tell(requester, NatPunchthroughProtocol::connectAtTime(packet.guid, targetAddress, true));
        tell(packet.guid, NatPunchthroughProtocol::connectAtTime(requester, requesterAddress, false));
        return;
    }
}

void NatPunchthroughServer::OnClosedConnection(const SystemAddress&, RakNetGUID rakNetGUID, PI2_LostConnectionReason)
{
    for (std::size_t i = 0; i < m_sessions.size();) {
        const Session session = m_sessions[i];
        if (session.requester != rakNetGUID && session.target != rakNetGUID) {
            ++i;
            continue;
        }
        m_sessions.erase(m_sessions.begin() + static_cast<std::ptrdiff_t>(i));
        // If the requester left, the session just goes; the target is told nothing and holds no
        // punch yet.
        if (session.target == rakNetGUID) {
            tell(session.requester,
                 NatPunchthroughProtocol::guidMessage(ID_NAT_CONNECTION_TO_TARGET_LOST, session.target));
        }
    }
}

void NatPunchthroughServer::tell(RakNetGUID to, const std::vector<unsigned char>& bytes)
{
    rakPeerInterface->Send(reinterpret_cast<const char*>(bytes.data()), static_cast<int>(bytes.size()), HIGH_PRIORITY,
                           RELIABLE_ORDERED, 0, to, false);
}

} // namespace net
