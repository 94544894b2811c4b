#pragma once
// What the registry makes the screens from: the client's proxy set and the client itself. Only
// the registry opens them; each screen is handed, at creation, a context of its own with the
// proxies and the few client services it uses.

namespace Client {
class ClientData;
class UiProxySet;
} // namespace Client

namespace NGFxGUI {

struct ScreenServices {
    Client::UiProxySet& proxies;
    // The client whose services (view manager, state manager, ...) the screens are given; null
    // where a screen is bound over proxies alone, as the movie checks bind them.
    Client::ClientData* client = nullptr;
};

} // namespace NGFxGUI
