#include "app/WebFrontend.h"

#include "core/Core.h"
#include "core/CoreInternals.h"
#include "core/Messaging/MessageCentral.h"
#include "core/Messaging/MessageChannel.h"
#include "core/Messaging/MessageQueue.h"
#include "core/Messaging/ThreadSystemQueue.h"
#include "core/RefPtr.h"
#include "core/Registry.h"
#include "core/RegistryPage.h"
#include "core/StringDatabase.h"
#include "core/TaskScheduler.h"
#include "core/Vfs/FsRoot.h"
#include "core/Vfs/httpd/Httpd.h"
#include "platform/kit/MemoryRouter.h"
#include "platform/kit/SingletonList.h"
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

    // Core start-up: the string database and the message central outlive the memory system.
    auto* strings = new Core::StringDatabase();
    Core::StringDatabase::singletonRecord().instance = strings;
    auto* central = new Core::MessageCentral();
    Core::MessageCentral* previousCentral = Core::MessageCentral::installInstance(central);
    Core::Core core;
    kit::MemoryRouter::setCurrent(&core.initMemorySystem(Core::Core::memoryModeForCommandLine(commandLine)));
    auto systemQueue = Core::makeRef<Core::MessageQueue>(Core::MessageChannel::kSystem);
    Core::ThreadSystemQueue::set(systemQueue.get());
    auto internals = Core::makeRef<Core::CoreInternals>();
    Core::CoreInternals::replaceInstance(internals.get());
    auto scheduler = Core::makeRef<Core::TaskScheduler>(core);
    Core::TaskScheduler::replaceInstance(scheduler.get());
    auto root = Core::makeRef<Core::FsRoot>();
    Core::FsRoot::replaceInstance(root.get());
    root->initialize(core);
    auto* registry = new Core::Registry();
    Core::Registry::singletonRecord().instance = registry;

    // The command-line choices in the page "Application".
    registry->createApplicationPage();
    Core::RegistryPage& page = *registry->findPage(Core::Registry::kApplicationPage);
    page.setInt(strings->intern(Core::Registry::kHttpActive), options.httpActive ? 1 : 0);
    if (options.address) {
        page.setInt(strings->intern(Core::Httpd::kAddressKey), static_cast<std::int32_t>(*options.address));
    }
    if (options.port) {
        page.setInt(strings->intern(Core::Httpd::kPortKey), *options.port);
    }

    // The server; a setting it cannot use leaves the program running without it.
    auto server = Core::makeRef<Core::Httpd>();
    if (page.getInt(strings->intern(Core::Registry::kHttpActive), 0) != 0) {
        if (!options.error.empty()) {
            std::fprintf(stderr, "merchant: web server not started: %s\n", options.error.c_str());
        } else if (!server->start()) {
            std::fprintf(stderr, "merchant: web server not started: %s\n", server->startError().c_str());
        } else if (const auto address = server->localAddress()) {
            std::printf("merchant: web server on http://%s/ (Ctrl-C ends)\n", addressText(*address).c_str());
        }
        std::fflush(stdout);
    }

    // The frame loop.
    os::StopSignal::reset();
    os::StopSignal::watch();
    while (!os::StopSignal::requested()) {
        internals->tick();
        systemQueue->dispatchAll();
        os::sleepMs(kFrameSleepMs);
    }
    os::StopSignal::unwatch();

    // Shutdown, in the reverse order.
    server->stop();
    server.reset();
    Core::Registry::singletonRecord().instance = nullptr;
    registry->removeReference();
    Core::FsRoot::replaceInstance(nullptr);
    root.reset();
    Core::TaskScheduler::replaceInstance(nullptr);
    scheduler.reset();
    Core::CoreInternals::replaceInstance(nullptr);
    internals.reset();
    systemQueue->dispatchAll();
    Core::ThreadSystemQueue::release();
    systemQueue.reset();
    core.quitMemorySystem();
    Core::MessageCentral::installInstance(previousCentral);
    central->removeReference();
    Core::StringDatabase::singletonRecord().instance = nullptr;
    strings->removeReference();
    std::printf("merchant: stopped\n");
    return 0;
}

} // namespace App
