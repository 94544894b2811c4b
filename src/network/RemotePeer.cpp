/*
 * Compares two found hosts by GUID, port and address text, nothing else.
 */
#include "network/RemotePeer.h"

#include <cstring>

namespace Network {

bool RemotePeer::isSameHost(const RemotePeer& other) const
{
    return guid == other.guid && port == other.port && std::strncmp(address, other.address, sizeof address) == 0;
}

} // namespace Network
