#pragma once
// Stand-in for the trading-office proxy until the UI data layer exists: the office it shows (the
// local player's office in the town it shows), which tests set, and whether its screen is open
// (changes logged: "UiProxyOffice::setOpen(0)").

#include "core/RefPtr.h"
#include "database/Traders/Office.h"

namespace Client {

class ClientData;

class UiProxyOffice {
public:
    // Moves the player's home office to the chosen town and tells so (logged); comes with the office proxy.
    void moveHomeOffice();
    // True when the office is the one the proxy shows.
    bool showsOffice(const Database::Office* office) const { return office != nullptr && office == m_shown.get(); }
    Database::Office* shownOffice() const { return m_shown.get(); }
    void showOffice(Database::Office* office) { m_shown = office; }
    bool isOpen() const { return m_open; }
    void setOpen(bool open);

    ClientData* client() const { return m_client; }
    void setClient(ClientData* client) { m_client = client; }
    // Closes the office's screen (logged "UiProxyOffice::close(0)").
    void close(bool open);
    // No client and no office.
    void clear()
    {
        m_client = nullptr;
        m_shown = nullptr;
    }

private:
    ClientData* m_client = nullptr;
    Core::RefPtr<Database::Office> m_shown;
    bool m_open = false;
};

} // namespace Client
