#pragma once
#include "core/ReferencedObject.h"

namespace net {
class RakPeerInterface;
}

namespace Network {

// The place where connections would be secured. It keeps nothing; its set-up does nothing.
class Encryption : public Core::ReferencedObject {
public:
    void setup(net::RakPeerInterface* peer, bool host, bool option);
};

} // namespace Network
