/*
 * Fills and resets a peer's address fields, keeping the address text zero-terminated within its 16
 * bytes.
 */
#include "network/PeerAddress.h"

#include <cstring>

namespace Network {

void PeerAddress::setAddress(const char* text)
{
    std::memset(address, 0, sizeof address);
    if (text != nullptr) {
        std::strncpy(address, text, sizeof address - 1);
    }
}

void PeerAddress::clear() { *this = PeerAddress(); }

} // namespace Network
