#pragma once
#include "core/ReferencedObject.h"

namespace net {
class RakPeerInterface;
}

namespace Network {

// The place where a system's connections as a whole would be secured. It keeps nothing; its set-up
// does nothing, and no system asks for it. The lobby connection is sealed by the lobby client and
// service themselves (platform/net/lobby/LobbyChannel.h); the game's own connections keep their
// wire forms.
class Encryption : public Core::ReferencedObject {
public:
    void setup(net::RakPeerInterface* peer, bool host, bool option);
};

} // namespace Network
