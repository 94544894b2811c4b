/*
 * Opens a punched route to one target GUID through a client plugin attached to a peer. When the
 * server accepts the connection, onServerConnected calls openNat, which asks for the route with
 * whatever m_target and m_server hold at that moment, so setTarget and setServer have to come
 * first. The outcome arrives later as a packet, which onFailure or onSuccess turns into a line on
 * standard output.
 */
#include "network/Utility/NatPunchthroughClientMgr.h"

#include "core/Report.h"
#include "network/ReportChannel.h"
#include "platform/net/MessageIdentifiers.h"
#include "platform/net/Packet.h"
#include "platform/net/RakPeerInterface.h"

#include <cinttypes>
#include <cstdio>
#include <string>

namespace Network {

namespace {

constexpr const char* kSourceFile = ".\\Utility\\NatPunchthroughClientMgr.cpp";

} // namespace

void NatPunchthroughClientMgr::attach(net::RakPeerInterface* peer)
{
    if (peer != nullptr) {
        peer->AttachPlugin(&m_client);
    }
}

void NatPunchthroughClientMgr::detach(net::RakPeerInterface* peer)
{
    if (peer != nullptr) {
        peer->DetachPlugin(&m_client);
    }
}

void NatPunchthroughClientMgr::onServerConnected(net::RakPeerInterface*, const net::Packet& packet)
{
    if (packet.guid.g != m_target) {
        openNat();
    }
}

void NatPunchthroughClientMgr::openNat()
{
    // Set before OpenNAT so that the client's messages about this attempt already come to this
    // object.
    m_client.SetDebugInterface(this);
    m_client.OpenNAT(net::RakNetGUID(m_target), m_server);
    // The GUID is unsigned but printed as signed: one with the top bit set shows as a negative
    // number.
    Core::raiseReport(kReportChannel, kSourceFile, __LINE__, "Network::NatPunchthroughClientMgr::openNat",
                      "opening nat %" PRId64, static_cast<std::int64_t>(m_target));
}

void NatPunchthroughClientMgr::setServer(const char* host, std::uint16_t port)
{
    net::SystemAddress address;
    // Text that does not parse leaves the unassigned address, replacing an earlier valid one.
    m_server = address.FromStringExplicitPort(host, port) ? address : net::UNASSIGNED_SYSTEM_ADDRESS;
    m_client.SetFacilitator(m_server);
}

void NatPunchthroughClientMgr::onFailure(const net::Packet& packet)
{
    if (packet.length == 0) {
        return;
    }
    const char* line = nullptr;
    switch (packet.data[0]) {
    case net::ID_NAT_TARGET_NOT_CONNECTED:
        line = "Failed: ID_NAT_TARGET_NOT_CONNECTED\n";
        break;
    case net::ID_NAT_TARGET_UNRESPONSIVE:
        line = "Failed: ID_NAT_TARGET_UNRESPONSIVE\n";
        break;
    case net::ID_NAT_CONNECTION_TO_TARGET_LOST:
        line = "Failed: ID_NAT_CONNECTION_TO_TARGET_LOST\n";
        break;
    case net::ID_NAT_PUNCHTHROUGH_FAILED:
        line = "Failed: ID_NAT_PUNCHTHROUGH_FAILED\n";
        break;
    default:
        return;
    }
    std::fputs(line, stdout);
    std::fflush(stdout);
}

void NatPunchthroughClientMgr::onSuccess(const net::Packet& packet)
{
    // A non-zero second byte marks the side that asked for the punch; a packet too short to hold
    // it is reported as the remote side's.
    const bool weAsked = packet.length >= 2 && packet.data[1] != 0;
    const std::string remote = packet.systemAddress.ToString(true);
    std::printf(weAsked ? "NAT punch success to remote system %s.\n" : "NAT punch success from remote system %s.\n",
                remote.c_str());
    std::fflush(stdout);
}

} // namespace Network
