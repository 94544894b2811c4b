#pragma once
#include "platform/net/RakNetGUID.h"
#include "platform/net/SystemAddress.h"

#include <memory>

namespace net {

// One message handed out by the peer's Receive: its bytes (the first is the identifier), the
// sender and whether the peer or a plug-in made it here rather than a remote system sending it.
// Made by RakPeerInterface::AllocatePacket and given back with DeallocatePacket.
struct Packet {
    SystemAddress systemAddress;
    RakNetGUID guid;
    unsigned int length = 0;
    unsigned char* data = nullptr;
    bool wasGeneratedLocally = false;

    std::unique_ptr<unsigned char[]> storage; // owns data
};

} // namespace net
