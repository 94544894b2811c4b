/*
 * Builds the address event; the copy stops one short of the zeroed buffer, keeping the text
 * terminated.
 */
#include "network/AddressMessage.h"

#include <cstring>

namespace Network {

AddressMessage::AddressMessage(std::uint8_t code, const char* address, std::uint16_t port)
    : NetMessage(code), m_port(port)
{
    if (address != nullptr) {
        std::strncpy(m_address, address, sizeof m_address - 1);
    }
}

} // namespace Network
