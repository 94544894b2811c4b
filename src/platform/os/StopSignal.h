#pragma once

namespace os {

// The request to end the program from outside (SIGINT, SIGTERM): once watched, a signal only
// raises a flag that the main loop polls, so the program ends through its own shutdown.
class StopSignal {
public:
    // Installs the handlers; false when the system refuses one.
    static bool watch();
    // Puts the previous handlers back.
    static void unwatch();
    static bool requested();
    static void reset();
    // Raises the flag as a signal would.
    static void request();
};

} // namespace os
