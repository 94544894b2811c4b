#pragma once
// Stand-in for the logbook proxy until the UI data layer exists: logs each call
// ("UiProxyLogbook::refresh").

#include <cstdint>

namespace Client {

class ClientData;

class UiProxyLogbook {
public:
    // The logbook's screens show the local player's entries anew.
    void refresh();
    // The advisor notification has been seen (logged "UiProxyLogbook::acknowledgeAdvisor").
    void acknowledgeAdvisor();
    ClientData* client() const { return m_client; }
    void setClient(ClientData* client) { m_client = client; }
    // Per frame.
    void update() { ++m_frames; }
    std::uint32_t frames() const { return m_frames; }

private:
    ClientData* m_client = nullptr;
    std::uint32_t m_frames = 0;
};

} // namespace Client
