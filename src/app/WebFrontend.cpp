/*
 * Runs the core services and the web server without a game until a stop signal comes. run() puts
 * the command line's address settings into the registry page before it starts the server, then
 * alternates one session frame with one bounded wait. Sockets, watches and posted messages end
 * that wait early. The way down detaches the post listener and stops the server while the session
 * still lives, as the session is declared first and so destroyed last.
 */
#include "app/WebFrontend.h"

#include "app/CoreSession.h"
#include "core/CoreInternals.h"
#include "core/Messaging/MessageQueue.h"
#include "core/Messaging/ThreadSystemQueue.h"
#include "core/RefPtr.h"
#include "core/Registry.h"
#include "core/RegistryPage.h"
#include "core/StringDatabase.h"
#include "core/Vfs/httpd/Httpd.h"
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

// Ends the wait between frames when a message is posted to the main thread's queue (the
// worker's answers, for one). Never destroyed: a post may still be on its way at the end.
class PostWake : public Core::MessageQueue::PostListener {
public:
    void onPosted() override { signal.raise(); }
    os::WakeSignal signal;
};

} // namespace

int WebFrontend::run(const CommandLine& commandLine)
{
    CoreSession session(commandLine);
    if (!session.started()) {
        std::fprintf(stderr, "merchant: the core services could not start\n");
        return 1;
    }
    writeAddressSettings(session.applicationPage(), commandLine);

    auto server = Core::makeRef<Core::Httpd>();
    // The registry page decides, not the command line directly; without the key the default 0
    // leaves the server off.
    if (session.applicationPage().getInt(Core::StringDatabase::instance()->intern(Core::Registry::kHttpActive), 0) != 0) {
        startServer(*server, commandLine);
    }

    // Reset comes before watch, so that a request left from earlier does not end the loop at its
    // first check.
    os::StopSignal::reset();
    os::StopSignal::watch();
    static PostWake* const postWake = new PostWake();
    Core::MessageQueue* const mainQueue = Core::ThreadSystemQueue::get();
    if (mainQueue != nullptr) {
        mainQueue->setPostListener(postWake);
    }
    os::Poller poller;
    while (!os::StopSignal::requested()) {
        session.frame();
        // A stop signal breaks the wait off.
        if (const Core::CoreInternals* internals = Core::CoreInternals::instance()) {
            // Collected anew after each frame, because the frame can open and close what there is
            // to wait for.
            poller.clear();
            internals->collectWaits(poller);
            poller.watchRead(postWake->signal.handle());
            poller.limitWaitMs(kMaxWaitMs);
            poller.wait();
            // Cleared between the wait and the next frame. A message posted during that frame
            // raises the signal again and cuts the next wait short; clearing after the frame would
            // lose that wake and delay the message by up to kMaxWaitMs.
            postWake->signal.clear();
        }
    }
    if (mainQueue != nullptr) {
        mainQueue->setPostListener(nullptr);
    }
    os::StopSignal::unwatch();

    server->stop();
    server.reset();
    std::printf("merchant: stopped\n");
    return 0;
}

void WebFrontend::writeAddressSettings(Core::RegistryPage& page, const CommandLine& commandLine)
{
    Core::StringDatabase& strings = *Core::StringDatabase::instance();
    if (commandLine.httpAddress) {
        page.setInt(strings.intern(Core::Httpd::kAddressKey), static_cast<std::int32_t>(*commandLine.httpAddress));
    }
    if (commandLine.httpPort) {
        page.setInt(strings.intern(Core::Httpd::kPortKey), *commandLine.httpPort);
    }
}

bool WebFrontend::startServer(Core::Httpd& server, const CommandLine& commandLine)
{
    bool started = false;
    // An error in the command line keeps the server down without trying the settings in the page.
    if (!commandLine.error.empty()) {
        std::fprintf(stderr, "merchant: web server not started: %s\n", commandLine.error.c_str());
    } else if (!server.start()) {
        std::fprintf(stderr, "merchant: web server not started: %s\n", server.startError().c_str());
    } else {
        started = true;
        if (const auto address = server.localAddress()) {
            std::printf("merchant: web server on http://%s/ (Ctrl-C ends)\n", addressText(*address).c_str());
        }
    }
    // Output to a pipe or file is buffered, and the loop that follows may run for long: the flush
    // shows the address at once.
    std::fflush(stdout);
    return started;
}

} // namespace App
