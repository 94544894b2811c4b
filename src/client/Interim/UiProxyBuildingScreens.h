#pragma once
// A stand-in for the logbook window's proxy, whose own piece comes later: its place in the
// proxy set, the client pointer first, an open flag for its screen and the close the set makes,
// logged ("UiProxyLogbookWindow::close(3)").

#include <cstdint>
#include <string>

namespace Client {

class ClientData;

namespace Interim {

void logProxyCall(const char* proxy, const std::string& operation);

} // namespace Interim

// The logbook window, closed on a page.
class UiProxyLogbookWindow {
public:
    ClientData* client() const { return m_client; }
    void setClient(ClientData* client)
    {
        m_client = client;
        m_open = false;
    }
    bool isOpen() const { return m_open; }
    void setOpen(bool open) { m_open = open; }
    void close(std::int32_t page);

private:
    ClientData* m_client = nullptr;
    bool m_open = false;
};

} // namespace Client
