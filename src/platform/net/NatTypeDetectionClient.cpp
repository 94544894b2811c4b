/*
 * Sends a connected server this peer's own port in a three-byte request; without a peer or a
 * connection it returns silently, so the caller gets no sign that nothing was sent.
 */
#include "platform/net/NatTypeDetectionClient.h"

#include "platform/net/MessageIdentifiers.h"
#include "platform/net/NatPunchthroughProtocol.h"
#include "platform/net/RakPeerInterface.h"
#include "platform/net/WireBytes.h"

namespace net {

void NatTypeDetectionClient::DetectNATType(const SystemAddress& serverAddress)
{
    if (rakPeerInterface == nullptr || rakPeerInterface->GetConnectionState(serverAddress) != IS_CONNECTED) {
        return;
    }
    // The peer's own GUID looks up its own address, of which only the port is sent.
    const SystemAddress own = rakPeerInterface->GetSystemAddressFromGuid(rakPeerInterface->GetMyGUID());
    unsigned char request[NatPunchthroughProtocol::kDetectionRequestSize];
    request[0] = ID_NAT_TYPE_DETECTION_REQUEST;
    writeU16Le(&request[1], own.port);
    rakPeerInterface->Send(reinterpret_cast<const char*>(request), sizeof request, HIGH_PRIORITY, RELIABLE_ORDERED, 0,
                           serverAddress, false);
}

} // namespace net
