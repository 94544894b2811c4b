#pragma once
// Stand-in for the logbook proxy until the UI data layer exists: logs each call
// ("UiProxyLogbook::refresh").

namespace Client {

class UiProxyLogbook {
public:
    // The logbook's screens show the local player's entries anew.
    void refresh();
};

} // namespace Client
