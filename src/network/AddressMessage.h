#pragma once
#include "network/NetMessage.h"

#include <cstdint>

namespace Network {

// An event about a system named by its address: dotted IPv4 text and port.
class AddressMessage : public NetMessage {
public:
    // Copies at most 15 characters of the text and the terminating zero.
    AddressMessage(std::uint8_t code, const char* address, std::uint16_t port);

    const char* address() const { return m_address; }
    std::uint16_t port() const { return m_port; }

private:
    char m_address[16] = {};
    std::uint16_t m_port;
};

} // namespace Network
