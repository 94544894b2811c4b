#pragma once
#include "app/CommandLine.h"

#include <cstdint>

namespace Core {
class Httpd;
class RegistryPage;
} // namespace Core

namespace App {

// The program with "-webfrontend": starts the core services (the file tree over the working
// folder, the resource managers with their status pages), puts the address settings into the
// registry page "Application", serves the file tree over HTTP and runs the frame loop until
// SIGINT or SIGTERM, then takes everything down again. Between frames it waits for the
// server's sockets, the folder watches and messages posted to the main thread, at most
// kMaxWaitMs (the bound of the time-outs and of the work that has nothing to wait for).
class WebFrontend {
public:
    static constexpr std::int32_t kMaxWaitMs = 50;

    // Runs until stopped; the process exit code.
    static int run(const CommandLine& commandLine);

    // Puts the command line's address and port for the server into the page "Application".
    static void writeAddressSettings(Core::RegistryPage& page, const CommandLine& commandLine);
    // Starts the server, saying where it listens or why it does not; a setting it cannot use
    // leaves the program running without it.
    static bool startServer(Core::Httpd& server, const CommandLine& commandLine);
};

} // namespace App
