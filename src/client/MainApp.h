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
    // Queues the request that updates the hosted match's data with the lobby service.
    void requestUpdateMatchData();
    void shutdown();
};

} // namespace Client
