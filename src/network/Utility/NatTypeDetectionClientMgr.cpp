/*
 * Asks the server which kind of NAT this system sits behind and reports the answer.
 * onServerConnected starts the detection with the address stored by setServer, so setServer has to
 * be called before it. The answer arrives later as a packet in onResult, which checks it, keeps
 * the type for natType and lists the types it can connect to.
 */
#include "network/Utility/NatTypeDetectionClientMgr.h"

#include "core/Report.h"
#include "network/ReportChannel.h"
#include "platform/net/Packet.h"
#include "platform/net/RakPeerInterface.h"

namespace Network {

namespace {

constexpr const char* kSourceFile = ".\\Utility\\NatTypeDetectionClientMgr.cpp";
constexpr const char* kOnResult = "Network::NatTypeDetectionClientMgr::onResult";

} // namespace

void NatTypeDetectionClientMgr::attach(net::RakPeerInterface* peer)
{
    if (peer != nullptr) {
        peer->AttachPlugin(&m_client);
    }
}

void NatTypeDetectionClientMgr::detach(net::RakPeerInterface* peer)
{
    if (peer != nullptr) {
        peer->DetachPlugin(&m_client);
    }
}

void NatTypeDetectionClientMgr::onServerConnected(net::RakPeerInterface* peer, const net::Packet&)
{
    // Covers a client that is not attached to this peer, for instance because detach was called
    // since; the comparison avoids attaching it a second time.
    if (peer != nullptr && m_client.GetRakPeerInterface() != peer) {
        peer->AttachPlugin(&m_client);
    }
    m_client.DetectNATType(m_server);
}

void NatTypeDetectionClientMgr::setServer(const char* host, std::uint16_t port)
{
    net::SystemAddress address;
    // The client is not told here: the address is handed over at the next onServerConnected.
    m_server = address.FromStringExplicitPort(host, port) ? address : net::UNASSIGNED_SYSTEM_ADDRESS;
}

void NatTypeDetectionClientMgr::onResult(const net::Packet& packet)
{
    // The type comes from the server: a short answer or a type outside the table is refused.
    if (packet.length < 2 || packet.data[1] >= net::NAT_TYPE_COUNT) {
        // A type of -1 in this report means the packet had no type byte. m_natType keeps its
        // earlier value, since it is written only after this check.
        Core::raiseReport(kReportChannel, kSourceFile, __LINE__, kOnResult,
                          "refused a NAT type detection result of %u bytes (type %d)\n", packet.length,
                          packet.length >= 2 ? packet.data[1] : -1);
        return;
    }
    m_natType = packet.data[1];
    const auto type = static_cast<net::NATTypeDetectionResult>(m_natType);
    Core::raiseReport(kReportChannel, kSourceFile, __LINE__, kOnResult, "NAT Type is %s (%s)\n",
                      net::NATTypeDetectionResultToString(type), net::NATTypeDetectionResultToStringFriendly(type));
    Core::raiseReport(kReportChannel, kSourceFile, __LINE__, kOnResult,
                      "Using NATPunchthrough can connect to systems using:\n");
    // Tries the detected type against each type below NAT_TYPE_COUNT, its own included, and
    // reports one line per type that can be reached.
    for (int other = 0; other < net::NAT_TYPE_COUNT; ++other) {
        const auto otherType = static_cast<net::NATTypeDetectionResult>(other);
        if (net::CanConnect(type, otherType)) {
            Core::raiseReport(kReportChannel, kSourceFile, __LINE__, kOnResult, "%s",
                              net::NATTypeDetectionResultToString(otherType));
        }
    }
    if (type == net::NAT_TYPE_PORT_RESTRICTED || type == net::NAT_TYPE_SYMMETRIC) {
        Core::raiseReport(kReportChannel, kSourceFile, __LINE__, kOnResult,
                          "Note: Your router must support UPNP or have the user manually forward ports.\n");
        Core::raiseReport(kReportChannel, kSourceFile, __LINE__, kOnResult,
                          "Otherwise not all connections may coremotmplete.\n");
    }
}

} // namespace Network
