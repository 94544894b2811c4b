/*
 * Lays out the punch-through messages in buffers of fixed size, so a receiver can compare the
 * length exactly and then read at the same offsets.
 */
#include "platform/net/NatPunchthroughProtocol.h"

#include "platform/net/MessageIdentifiers.h"
#include "platform/net/WireBytes.h"

namespace net {

std::vector<unsigned char> NatPunchthroughProtocol::guidMessage(unsigned char identifier, RakNetGUID guid)
{
    std::vector<unsigned char> out(kGuidMessageSize);
    out[0] = identifier;
    writeU64Le(&out[1], guid.g);
    return out;
}

std::vector<unsigned char> NatPunchthroughProtocol::connectAtTime(RakNetGUID other, const SystemAddress& otherAddress,
                                                                  bool requester)
{
    // Identifier 1, GUID 8, IPv4 4, port 2 and flag 1 make the 16 bytes.
    std::vector<unsigned char> out(kConnectAtTimeSize);
    out[0] = ID_NAT_CONNECT_AT_TIME;
    writeU64Le(&out[1], other.g);
    writeU32Le(&out[9], otherAddress.ipv4);
    writeU16Le(&out[13], otherAddress.port);
    out[15] = requester ? 1 : 0;
    return out;
}

std::vector<unsigned char> NatPunchthroughProtocol::probe(std::uint8_t kind, RakNetGUID sender)
{
    // The out-of-band identifier is not included; the receiver finds it in front of these 9 bytes.
    std::vector<unsigned char> out(kProbeSize);
    out[0] = kind;
    writeU64Le(&out[1], sender.g);
    return out;
}

} // namespace net
