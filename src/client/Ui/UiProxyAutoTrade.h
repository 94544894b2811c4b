#pragma once
// The trade-route proxy: the trade-route editor's routes and stops. Only its place in the proxy
// set is built yet; its operations are logged ("UiProxyAutoTrade::close(0)").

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

private:
    ClientData* m_client = nullptr;
    float m_time = 0.0f;
    bool m_windowOpen = false;
};

} // namespace Client
