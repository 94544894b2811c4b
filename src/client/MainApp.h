#pragma once
#include "core/ReferencedObject.h"

namespace Client {

class ClientData;

// The client of the lobby service: sign-in, matchmaking and the lobby's network connection.
class MainApp {
public:
    // One step of connecting to the lobby service; true once ready.
    bool init(ClientData* client);
    void update(float seconds);
    void shutdown();
};

} // namespace Client
