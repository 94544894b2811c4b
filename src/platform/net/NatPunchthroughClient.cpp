/*
 * Runs the client's half of a punch-through as a list of punches, one per partner. OpenNAT only
 * sends the request; a punch starts when the facilitator's go arrives in OnReceive, which sends
 * the first probe at once. From then on Update repeats probes and ends punches at their deadline,
 * while incoming probes are answered and the first answer marks success. Results reach the owner
 * as packets pushed into the peer's own queue, so Update has to be called regularly for failures
 * to be reported.
 */
#include "platform/net/NatPunchthroughClient.h"

#include "platform/net/GetTime.h"
#include "platform/net/MessageIdentifiers.h"
#include "platform/net/NatPunchthroughDebugInterface.h"
#include "platform/net/NatPunchthroughProtocol.h"
#include "platform/net/RakPeerInterface.h"
#include "platform/net/WireBytes.h"

#include <cinttypes>
#include <cstdarg>
#include <cstdio>

namespace net {

bool NatPunchthroughClient::OpenNAT(RakNetGUID destination, const SystemAddress& facilitator)
{
    // Stored before the connection check, so a call that returns false still changes whose
    // messages are taken.
    m_facilitator = facilitator;
    if (rakPeerInterface == nullptr || rakPeerInterface->GetConnectionState(facilitator) != IS_CONNECTED) {
        debugText("Punch-through to %" PRIu64 " not requested: not connected to the facilitator.", destination.g);
        return false;
    }
    const std::vector<unsigned char> request =
        NatPunchthroughProtocol::guidMessage(ID_NAT_PUNCHTHROUGH_REQUEST, destination);
    const bool sent = rakPeerInterface->Send(reinterpret_cast<const char*>(request.data()),
                                             static_cast<int>(request.size()), HIGH_PRIORITY, RELIABLE_ORDERED, 0,
                                             facilitator, false) != 0;
    debugText("Punch-through to %" PRIu64 " requested from %s%s", destination.g, facilitator.ToString(true).c_str(),
              sent ? "." : ": the request could not be sent.");
    return sent;
}

void NatPunchthroughClient::Update()
{
    if (rakPeerInterface == nullptr) {
        return;
    }
    const std::uint64_t now = GetTime();
    for (std::size_t i = 0; i < m_punches.size();) {
        Punch& punch = m_punches[i];
        // With the default timing, a go at 1000 ms gives probes at 1000, 1050, 1100 and so on, and
        // the punch ends at 6000. One that succeeded ends silently, since its result was handed
        // out earlier.
        if (now >= punch.deadline) {
            if (!punch.succeeded) {
                debugText("Punch-through to %" PRIu64 " failed: no answer from %s.", punch.partner.g,
                          punch.partnerAddress.ToString(true).c_str());
                Packet* packet = rakPeerInterface->AllocatePacket(1);
                packet->data[0] = ID_NAT_PUNCHTHROUGH_FAILED;
                packet->systemAddress = punch.partnerAddress;
                packet->guid = punch.partner;
                rakPeerInterface->PushBackPacket(packet, false);
            }
            // The next punch moves into slot i, so i stays; the reference punch must not be used
            // after this.
            m_punches.erase(m_punches.begin() + static_cast<std::ptrdiff_t>(i));
            continue;
        }
        if (!punch.succeeded && now >= punch.nextProbe) {
            sendProbe(NatPunchthroughProtocol::kProbe, punch.partnerAddress);
            // Counted from now, not from the missed time, so a late Update sends one probe instead
            // of a burst: due at 100 but run at 180, the next is due at 230.
            punch.nextProbe = now + m_timing.probeIntervalMs;
        }
        ++i;
    }
}

PluginReceiveResult NatPunchthroughClient::OnReceive(Packet* packet)
{
    // An empty packet has no identifier to read.
    if (packet->length == 0) {
        return RR_CONTINUE_PROCESSING;
    }
    switch (packet->data[0]) {
    case ID_NAT_CONNECT_AT_TIME:
        return onConnectAtTime(*packet);
    case ID_NAT_GET_MOST_RECENT_PORT:
        return onMostRecentPortRequest(*packet);
    case ID_OUT_OF_BAND_INTERNAL:
        return onOutOfBand(*packet);
    default:
        return RR_CONTINUE_PROCESSING;
    }
}

PluginReceiveResult NatPunchthroughClient::onConnectAtTime(const Packet& packet)
{
    // The exact size makes the fixed offsets below valid. A message that fails the test is
    // consumed as well, so it does not reach the owner.
    if (packet.length != NatPunchthroughProtocol::kConnectAtTimeSize || packet.wasGeneratedLocally ||
        packet.systemAddress != m_facilitator) {
        return RR_STOP_PROCESSING_AND_DEALLOCATE;
    }
    Punch punch;
    punch.partner = RakNetGUID(readU64Le(&packet.data[1]));
    punch.partnerAddress = SystemAddress(readU32Le(&packet.data[9]), readU16Le(&packet.data[13]));
    punch.requester = packet.data[15] != 0;
    const std::uint64_t now = GetTime();
    punch.deadline = now + m_timing.giveUpMs;
    punch.nextProbe = now + m_timing.probeIntervalMs;
    debugText("Punching %s to reach %" PRIu64 ".", punch.partnerAddress.ToString(true).c_str(), punch.partner.g);
    sendProbe(NatPunchthroughProtocol::kProbe, punch.partnerAddress);
    // A second go for the same partner restarts its punch with a new deadline and succeeded
    // cleared, so the list holds one entry per partner.
    for (Punch& existing : m_punches) {
        if (existing.partner == punch.partner) {
            existing = punch;
            return RR_STOP_PROCESSING_AND_DEALLOCATE;
        }
    }
    m_punches.push_back(punch);
    return RR_STOP_PROCESSING_AND_DEALLOCATE;
}

PluginReceiveResult NatPunchthroughClient::onMostRecentPortRequest(const Packet& packet)
{
    // A request from any other system is consumed without an echo.
    if (packet.length == NatPunchthroughProtocol::kGuidMessageSize && !packet.wasGeneratedLocally &&
        packet.systemAddress == m_facilitator) {
        // Echo the request: the facilitator learns that we take part.
        rakPeerInterface->Send(reinterpret_cast<const char*>(packet.data), static_cast<int>(packet.length),
                               HIGH_PRIORITY, RELIABLE_ORDERED, 0, packet.guid, false);
    }
    return RR_STOP_PROCESSING_AND_DEALLOCATE;
}

PluginReceiveResult NatPunchthroughClient::onOutOfBand(const Packet& packet)
{
    // The identifier stands before the probe, so the packet has 1 + 9 = 10 bytes, with the kind at
    // 1 and the GUID at 2. Other out-of-band data passes on, as it may belong to someone else.
    if (packet.length != 1 + NatPunchthroughProtocol::kProbeSize ||
        (packet.data[1] != NatPunchthroughProtocol::kProbe && packet.data[1] != NatPunchthroughProtocol::kProbeAnswer)) {
        return RR_CONTINUE_PROCESSING;
    }
    // The punch is found by the GUID inside the probe, not by the address, so a partner seen at
    // another port than the facilitator named still matches.
    const RakNetGUID sender(readU64Le(&packet.data[2]));
    for (Punch& punch : m_punches) {
        if (punch.partner != sender) {
            continue;
        }
        if (packet.data[1] == NatPunchthroughProtocol::kProbe) {
            // Goes to where the probe came from, and also after our own success: the partner may
            // still be waiting for its answer.
            sendProbe(NatPunchthroughProtocol::kProbeAnswer, packet.systemAddress);
        } else if (!punch.succeeded) {
            // Set before the result is queued, so further answers to repeated probes yield no
            // second success.
            punch.succeeded = true;
            debugText("Punch-through to %" PRIu64 " succeeded at %s.", sender.g,
                      packet.systemAddress.ToString(true).c_str());
            Packet* success = rakPeerInterface->AllocatePacket(2);
            success->data[0] = ID_NAT_PUNCHTHROUGH_SUCCEEDED;
            success->data[1] = punch.requester ? 1 : 0;
            // The address that answered, which may differ from partnerAddress, is the one the
            // owner gets.
            success->systemAddress = packet.systemAddress;
            success->guid = sender;
            rakPeerInterface->PushBackPacket(success, false);
        }
        break;
    }
    return RR_STOP_PROCESSING_AND_DEALLOCATE;
}

void NatPunchthroughClient::sendProbe(std::uint8_t kind, const SystemAddress& to)
{
    const std::vector<unsigned char> probe = NatPunchthroughProtocol::probe(kind, rakPeerInterface->GetMyGUID());
    rakPeerInterface->SendOutOfBand(to.ToString(false).c_str(), to.port, reinterpret_cast<const char*>(probe.data()),
                                    static_cast<std::uint32_t>(probe.size()));
}

void NatPunchthroughClient::debugText(const char* format, ...)
{
    if (m_debug == nullptr) {
        return;
    }
    // Longer texts are cut to 255 characters and the terminator.
    char text[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    m_debug->OnClientMessage(text);
}

} // namespace net
