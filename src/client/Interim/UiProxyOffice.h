#pragma once
// Stand-in for the trading-office proxy until the UI data layer exists: the office it shows (the
// local player's office in the town it shows), which tests set, and whether its screen is open
// (changes logged: "UiProxyOffice::setOpen(0)").

#include "core/RefPtr.h"
#include "database/Traders/Office.h"

namespace Client {

class UiProxyOffice {
public:
    // True when the office is the one the proxy shows.
    bool showsOffice(const Database::Office* office) const { return office != nullptr && office == m_shown.get(); }
    Database::Office* shownOffice() const { return m_shown.get(); }
    void showOffice(Database::Office* office) { m_shown = office; }
    bool isOpen() const { return m_open; }
    void setOpen(bool open);

private:
    Core::RefPtr<Database::Office> m_shown;
    bool m_open = false;
};

} // namespace Client
