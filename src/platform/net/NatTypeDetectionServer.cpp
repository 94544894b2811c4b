/*
 * Answers a detection request by comparing the port the client says it uses with the port its
 * packet came from. A client that reports 5000 and arrives from 5000 gets NAT_TYPE_NONE; one that
 * arrives from 61000 gets NAT_TYPE_PORT_RESTRICTED.
 */
#include "platform/net/NatTypeDetectionServer.h"

#include "platform/net/MessageIdentifiers.h"
#include "platform/net/NatPunchthroughProtocol.h"
#include "platform/net/NatTypeDetectionCommon.h"
#include "platform/net/RakPeerInterface.h"
#include "platform/net/WireBytes.h"

namespace net {

PluginReceiveResult NatTypeDetectionServer::OnReceive(Packet* packet)
{
    if (packet->length == 0 || packet->wasGeneratedLocally || packet->data[0] != ID_NAT_TYPE_DETECTION_REQUEST) {
        return RR_CONTINUE_PROCESSING;
    }
    // A request of another length gets no answer, yet it is still consumed below and does not
    // reach the owner.
    if (packet->length == NatPunchthroughProtocol::kDetectionRequestSize) {
        const std::uint16_t localPort = readU16Le(&packet->data[1]);
        const unsigned char answer[NatPunchthroughProtocol::kDetectionResultSize] = {
            ID_NAT_TYPE_DETECTION_RESULT,
            static_cast<unsigned char>(packet->systemAddress.port == localPort ? NAT_TYPE_NONE : NAT_TYPE_PORT_RESTRICTED)};
        rakPeerInterface->Send(reinterpret_cast<const char*>(answer), sizeof answer, HIGH_PRIORITY, RELIABLE_ORDERED,
                               0, packet->guid, false);
    }
    return RR_STOP_PROCESSING_AND_DEALLOCATE;
}

} // namespace net
