#include "app/WebFrontend.h"

#include "app/CoreSession.h"
#include "core/RefPtr.h"
#include "core/Registry.h"
#include "core/StringDatabase.h"
#include "core/Vfs/httpd/Httpd.h"
#include "core/CoreInternals.h"
#include "platform/os/Poller.h"
#include "platform/os/Socket.h"
#include "platform/os/StopSignal.h"

#include <cstdio>

namespace App {

namespace {

std::string addressText(const os::SocketAddress& address)
{
    char text[40];
    std::snprintf(text, sizeof(text), "%u.%u.%u.%u:%u", address.ipv4 >> 24, (address.ipv4 >> 16) & 0xFF,
                  (address.ipv4 >> 8) & 0xFF, address.ipv4 & 0xFF, address.port);
    return text;
}

} // namespace

int WebFrontend::run(const CommandLine& commandLine)
{
    CoreSession session(commandLine);
    if (!session.started()) {
        std::fprintf(stderr, "merchant: the core services could not start\n");
        return 1;
    }
    if (commandLine.httpAddress) {
        session.setInt(Core::Httpd::kAddressKey, static_cast<std::int32_t>(*commandLine.httpAddress));
    }
    if (commandLine.httpPort) {
        session.setInt(Core::Httpd::kPortKey, *commandLine.httpPort);
    }

    // The server; a setting it cannot use leaves the program running without it.
    auto server = Core::makeRef<Core::Httpd>();
    if (session.applicationPage().getInt(Core::StringDatabase::instance()->intern(Core::Registry::kHttpActive), 0) != 0) {
        if (!commandLine.error.empty()) {
            std::fprintf(stderr, "merchant: web server not started: %s\n", commandLine.error.c_str());
        } else if (!server->start()) {
            std::fprintf(stderr, "merchant: web server not started: %s\n", server->startError().c_str());
        } else if (const auto address = server->localAddress()) {
            std::printf("merchant: web server on http://%s/ (Ctrl-C ends)\n", addressText(*address).c_str());
        }
        std::fflush(stdout);
    }

    os::StopSignal::reset();
    os::StopSignal::watch();
    os::Poller poller;
    while (!os::StopSignal::requested()) {
        session.frame();
        // A stop signal breaks the wait off.
        if (const Core::CoreInternals* internals = Core::CoreInternals::instance()) {
            internals->waitForWork(poller, kMaxWaitMs);
        }
    }
    os::StopSignal::unwatch();

    server->stop();
    server.reset();
    std::printf("merchant: stopped\n");
    return 0;
}

} // namespace App
