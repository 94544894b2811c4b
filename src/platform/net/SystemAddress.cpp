/*
 * Turns host text into an IPv4 address and port, and back into text. Dotted addresses are parsed
 * directly; other names go through a replaceable resolver, shared by the process behind a lock.
 * Addresses are held in host byte order.
 */
#include "platform/net/SystemAddress.h"

#include <enet/enet.h>

#include <arpa/inet.h>
#include <cstdio>
#include <mutex>
#include <utility>

namespace net {

namespace {

std::optional<std::uint32_t> systemResolve(const char* host)
{
    ENetAddress resolved{};
    if (enet_address_set_host(&resolved, host) != 0) {
        return std::nullopt;
    }
    return ntohl(resolved.host);
}

std::mutex g_resolverLock;
HostResolver g_resolver = systemResolve;

// Returns a copy, so a slow lookup runs without holding the lock and a replacement meanwhile
// doesn't disturb it.
HostResolver currentResolver()
{
    const std::lock_guard guard(g_resolverLock);
    return g_resolver;
}

} // namespace

HostResolver replaceHostResolver(HostResolver resolver)
{
    const std::lock_guard guard(g_resolverLock);
    HostResolver previous = std::exchange(g_resolver, resolver ? std::move(resolver) : HostResolver(systemResolve));
    return previous;
}

bool SystemAddress::FromStringExplicitPort(const char* host, std::uint16_t portNumber)
{
    if (host == nullptr || host[0] == '\0') {
        return false;
    }
    in_addr dotted{};
    std::optional<std::uint32_t> resolved;
    if (inet_pton(AF_INET, host, &dotted) == 1) {
        resolved = ntohl(dotted.s_addr);
    } else {
        resolved = currentResolver()(host);
    }
    if (!resolved) {
        return false;
    }
    // Written only after success: a failed lookup leaves the old address and port untouched.
    ipv4 = *resolved;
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
