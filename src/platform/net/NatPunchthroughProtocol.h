#pragma once
#include "platform/net/RakNetGUID.h"
#include "platform/net/SystemAddress.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace net {

// The punch-through exchange between two systems connected to one facilitator (the lobby
// server). Over the connections to the facilitator, reliable and in order (integers little-endian):
//   requester -> server  60 ID_NAT_PUNCHTHROUGH_REQUEST   target GUID (8)
//   server -> target     62 ID_NAT_GET_MOST_RECENT_PORT   requester GUID (8)
//   target -> server     62                              requester GUID (8): the target takes part
//   server -> both       61 ID_NAT_CONNECT_AT_TIME        other GUID (8), other address as the
//                                                        server sees it (IPv4 4, port 2), requester flag (1)
//   server -> requester  64, 65, 66, 67                  target GUID (8): not connected, unresponsive,
//                                                        connection to target lost, already in progress
// Then the two send each other probes out of band on their connection sockets: kind (1 probe,
// 2 answer), GUID of the sender (8). Every probe is answered; an answer proves the route both
// ways. Each side's plug-in then hands out, made locally, 69 ID_NAT_PUNCHTHROUGH_SUCCEEDED with
// the requester flag (1) from the partner's address and GUID, or 68 ID_NAT_PUNCHTHROUGH_FAILED
// when no answer came in time.
//
// NAT type detection: client -> server 92 ID_NAT_TYPE_DETECTION_REQUEST with the client's local
// port (2); server -> client 93 ID_NAT_TYPE_DETECTION_RESULT with the type (1).
struct NatPunchthroughProtocol {
    static constexpr std::size_t kGuidMessageSize = 9;
    static constexpr std::size_t kConnectAtTimeSize = 16;
    static constexpr std::size_t kProbeSize = 9;
    static constexpr std::size_t kDetectionRequestSize = 3;
    static constexpr std::size_t kDetectionResultSize = 2;
    static constexpr std::uint8_t kProbe = 1;
    static constexpr std::uint8_t kProbeAnswer = 2;

    // Identifier and GUID: 60, 62, 64 to 67.
    static std::vector<unsigned char> guidMessage(unsigned char identifier, RakNetGUID guid);
    static std::vector<unsigned char> connectAtTime(RakNetGUID other, const SystemAddress& otherAddress,
                                                    bool requester);
    static std::vector<unsigned char> probe(std::uint8_t kind, RakNetGUID sender);
};

} // namespace net
