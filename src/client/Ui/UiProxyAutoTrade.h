#pragma once
// The trade-route proxy: the trade-route editor's routes and stops. Only its place in the proxy
// set is built yet; its operations are logged ("UiProxyAutoTrade::close(0)").

#include <cstdint>

namespace Client {

class ClientData;

class UiProxyAutoTrade {
public:
    ClientData* client() const { return m_client; }
    void connect(ClientData* client);
    // Per frame, with the client time.
    void update(float time) { m_time = time; }
    float lastUpdate() const { return m_time; }
    bool isWindowOpen() const { return m_windowOpen; }
    void setWindowOpen(bool open) { m_windowOpen = open; }
    void close(bool open);
    void reset();
    // The answers to the saved-route questions (logged): give the chosen saved route to the
    // selected convoy or cart train, delete it, write over it; and the chosen route (-1 none).
    void loadSelectedRoute();
    void deleteRoute();
    void confirmOverwrite();
    std::int32_t chosenRoute() const { return m_chosenRoute; }
    void setChosenRoute(std::int32_t index) { m_chosenRoute = index; }

private:
    ClientData* m_client = nullptr;
    float m_time = 0.0f;
    bool m_windowOpen = false;
    std::int32_t m_chosenRoute = -1;
};

} // namespace Client
