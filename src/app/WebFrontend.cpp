#include "app/WebFrontend.h"

#include "core/Core.h"
#include "core/CoreInternals.h"
#include "core/CoreSingletons.h"
#include "core/Messaging/MessageQueue.h"
#include "core/Messaging/ThreadSystemQueue.h"
#include "core/RefPtr.h"
#include "core/Registry.h"
#include "core/RegistryPage.h"
#include "core/StringDatabase.h"
#include "core/Vfs/httpd/Httpd.h"
#include "platform/os/Clock.h"
#include "platform/os/Socket.h"
#include "platform/os/StopSignal.h"

#include <algorithm>
#include <charconv>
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

bool WebFrontend::requested(const std::vector<std::string_view>& arguments)
{
    return std::find(arguments.begin(), arguments.end(), kOption) != arguments.end();
}

WebFrontend::Options WebFrontend::parse(const std::vector<std::string_view>& arguments)
{
    Options options;
    bool archiver = false;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string_view argument = arguments[i];
        if (argument == kOption) {
            options.httpActive = true;
        } else if (argument == kArchiverOption) {
            archiver = true;
        } else if (argument == kAddressOption || argument == kPortOption) {
            if (i + 1 >= arguments.size()) {
                options.error = std::string(argument) + " needs a value";
                continue;
            }
            const std::string_view value = arguments[++i];
            if (argument == kAddressOption) {
                options.address = os::parseIpv4(value);
                if (!options.address) {
                    options.error = std::string(argument) + " takes an IPv4 address such as 127.0.0.1";
                }
                continue;
            }
            std::int32_t port = -1;
            const auto [end, failure] = std::from_chars(value.data(), value.data() + value.size(), port);
            if (failure != std::errc() || end != value.data() + value.size() || port < 0 || port > 0xFFFF) {
                options.error = std::string(argument) + " takes a port number from 0 to 65535";
                continue;
            }
            options.port = port;
        }
    }
    // Building archives leaves the web server off.
    options.httpActive = options.httpActive && !archiver;
    return options;
}

int WebFrontend::run(const std::vector<std::string_view>& arguments)
{
    const Options options = parse(arguments);
    std::string commandLine;
    for (const std::string_view argument : arguments) {
        commandLine.append(argument).append(" ");
    }

    Core::registerCoreSingletons();
    Core::Core core;
    if (!core.startup(Core::Core::memoryModeForCommandLine(commandLine), false)) {
        std::fprintf(stderr, "merchant: the core services could not start\n");
        core.shutdown();
        return 1;
    }

    // The command-line choices in the page "Application".
    Core::Registry& registry = *Core::Registry::instance();
    Core::StringDatabase& strings = *Core::StringDatabase::instance();
    registry.createApplicationPage();
    Core::RegistryPage& page = *registry.findPage(Core::Registry::kApplicationPage);
    page.setInt(strings.intern(Core::Registry::kHttpActive), options.httpActive ? 1 : 0);
    if (options.address) {
        page.setInt(strings.intern(Core::Httpd::kAddressKey), static_cast<std::int32_t>(*options.address));
    }
    if (options.port) {
        page.setInt(strings.intern(Core::Httpd::kPortKey), *options.port);
    }

    // The server; a setting it cannot use leaves the program running without it.
    auto server = Core::makeRef<Core::Httpd>();
    if (page.getInt(strings.intern(Core::Registry::kHttpActive), 0) != 0) {
        if (!options.error.empty()) {
            std::fprintf(stderr, "merchant: web server not started: %s\n", options.error.c_str());
        } else if (!server->start()) {
            std::fprintf(stderr, "merchant: web server not started: %s\n", server->startError().c_str());
        } else if (const auto address = server->localAddress()) {
            std::printf("merchant: web server on http://%s/ (Ctrl-C ends)\n", addressText(*address).c_str());
        }
        std::fflush(stdout);
    }

    // The frame loop: the per-frame tick, then the main thread's messages.
    const Core::CoreInternals& internals = *Core::CoreInternals::instance();
    Core::MessageQueue& systemQueue = *Core::ThreadSystemQueue::get();
    os::StopSignal::reset();
    os::StopSignal::watch();
    while (!os::StopSignal::requested()) {
        internals.tick();
        systemQueue.dispatchAll();
        os::sleepMs(kFrameSleepMs);
    }
    os::StopSignal::unwatch();

    server->stop();
    server.reset();
    core.shutdown();
    std::printf("merchant: stopped\n");
    return 0;
}

} // namespace App
