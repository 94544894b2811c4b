#pragma once
// What the views, the UI proxies and the screens may reach of the client object: the client's
// copy of the game and the ways back to the server and to the player. An accessor answers none
// while its part does not exist.

namespace Shared {
class Translation;
template <class Owner>
class RtEventList;
} // namespace Shared

namespace Client {

class ClientConfig;
class ClientData;
class GuiSignalDispatcher;
class SendActionQueue;
class Simulation;

using RtEventList = Shared::RtEventList<ClientData>;

class ClientContext {
public:
    ClientContext() = default;
    ClientContext(const ClientContext&) = delete;
    ClientContext& operator=(const ClientContext&) = delete;
    virtual ~ClientContext() = default;

    // The client simulation: the world, its time and the client's sea map (read only by callers).
    virtual Simulation* getSimulation() = 0;
    // Requests to the server.
    virtual SendActionQueue* getSendQueue() = 0;
    // Network ids to the client's records and back.
    virtual Shared::Translation* getTranslation() = 0;
    virtual ClientConfig* getClientConfig() = 0;
    // Events the client's update runs when they are due (client time in seconds).
    virtual RtEventList* getRtEvents() = 0;
    // The way of the client's GUI signals to the GUI.
    virtual GuiSignalDispatcher* getGuiSignals() = 0;
};

} // namespace Client
