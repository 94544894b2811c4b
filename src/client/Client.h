#pragma once
#include "client/ClientData.h"
#include "core/ReferencedObject.h"

namespace Client::Client {

// The client object: everything the player's side of a game needs, updated and drawn once per
// frame on the main thread.
class Data : public ClientData, public Core::ReferencedObjectUnchecked {
public:
    // The frame's views, overlays and GUI, ended on the device.
    void draw();
};

} // namespace Client::Client
