#pragma once
// The guild proxy: the guild hall's screens. Only its place in the proxy set is built yet; its
// operations are logged ("UiProxyGuild::close(0)").

namespace Client {

class ClientData;

class UiProxyGuild {
public:
    ClientData* client() const { return m_client; }
    void connect(ClientData* client);
    void setClient(ClientData* client) { m_client = client; }
    // Per frame, with the client time.
    void update(float time) { m_time = time; }
    float lastUpdate() const { return m_time; }
    bool isOpen() const { return m_open; }
    void setOpen(bool open) { m_open = open; }
    void close(bool open);

private:
    ClientData* m_client = nullptr;
    float m_time = 0.0f;
    bool m_open = false;
};

} // namespace Client
