#include "platform/net/SystemAddress.h"

#include <enet/enet.h>

#include <arpa/inet.h>
#include <cstdio>

namespace net {

bool SystemAddress::FromStringExplicitPort(const char* host, std::uint16_t portNumber)
{
    if (host == nullptr || host[0] == '\0') {
        return false;
    }
    ENetAddress resolved{};
    if (enet_address_set_host(&resolved, host) != 0) {
        return false;
    }
    ipv4 = ntohl(resolved.host);
    port = portNumber;
    return true;
}

std::string SystemAddress::ToString(bool writePort) const
{
    char text[32];
    if (writePort) {
        std::snprintf(text, sizeof text, "%u.%u.%u.%u:%u", ipv4 >> 24, (ipv4 >> 16) & 0xFFu, (ipv4 >> 8) & 0xFFu,
                      ipv4 & 0xFFu, static_cast<unsigned>(port));
    } else {
        std::snprintf(text, sizeof text, "%u.%u.%u.%u", ipv4 >> 24, (ipv4 >> 16) & 0xFFu, (ipv4 >> 8) & 0xFFu,
                      ipv4 & 0xFFu);
    }
    return text;
}

} // namespace net
