/*
 * Holds an empty definition, so calling the set-up changes no connection.
 */
#include "network/Encryption.h"

namespace Network {

void Encryption::setup(net::RakPeerInterface*, bool, bool) {}

} // namespace Network
