#include "app/Archiver.h"
#include "app/CommandLine.h"
#include "app/CoreSession.h"
#include "app/Entry.h"
#include "app/HeadlessRun.h"
#include "app/RuleTables.h"
#include "app/WebFrontend.h"
#include "l10n/L10n.h"
#include "platform/input/SdlBackend.h"
#include "platform/render/RecordingDevice.h"
#include "platform/window/SdlWindowSystem.h"

#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#ifndef MERCHANT_VERSION
#define MERCHANT_VERSION "0.0.0"
#endif

namespace {
// Frames after which start-up stops waiting for the rule tables (they load within a few).
constexpr int kMaxRuleTableFrames = 60000;

// The game without a window: the core comes up over the working folder, with the user's folder and
// the main string table, the rule tables are built from "/ini", a new game runs unattended for the
// days asked and is saved, and everything goes down again.
int runHeadlessGame(const App::CommandLine& commandLine)
{
    App::CoreSession session(commandLine);
    if (!session.started()) {
        std::fprintf(stderr, "merchant: the core services could not start\n");
        return 1;
    }
    std::printf("Merchant House %s\n", MERCHANT_VERSION);
    std::printf("ID_TEST: %s\n", Core::fromTextId("ID_TEST").toUtf8Buffer().c_str());
    std::printf("user folder: %s\n", session.userFolderMounted() ? "mounted at /user" : "not available");
    App::RuleTables::initialize();
    const Shared::DataMgr* rules = App::RuleTables::load(session, kMaxRuleTableFrames);
    if (rules == nullptr) {
        std::fprintf(stderr, "merchant: the rule tables did not load\n");
        return 1;
    }
    std::printf("data: %zu towns, %zu goods, %zu sea nodes\n", App::RuleTables::townCount(*rules),
                App::RuleTables::goodsCount(*rules), App::RuleTables::seaNodeCount());
    std::fflush(stdout);
    const int result = App::runHeadless(session, commandLine, *rules, App::RuleTables::navMap());
    App::RuleTables::shutdown();
    return result;
}

} // namespace

int main(int argc, char** argv)
{
    const std::vector<std::string_view> arguments(argv + 1, argv + argc);
    const App::CommandLine commandLine = App::CommandLine::parse(arguments);
    if (commandLine.version) {
        std::printf("merchant %s\n", MERCHANT_VERSION);
        return 0;
    }
    if (commandLine.headless) {
        return runHeadlessGame(commandLine);
    }

    // The window opens on a display; the shader compiler needs none (its window is then never
    // seen).
    std::string failure = "neither DISPLAY nor WAYLAND_DISPLAY nor SDL_VIDEODRIVER is set";
    std::unique_ptr<window::SdlWindowSystem> display;
    if (window::SdlWindowSystem::displayAvailable()) {
        display = window::SdlWindowSystem::start(failure);
    }
    if (display || commandLine.shaderCompiler) {
        // The archiver's recording device keeps no call log here: nobody reads it.
        d3d::callLog().enabled = false;
        window::setWindowSystem(display.get());
        int exitCode = 0;
        if (display) {
            // The input devices read the window's events: keyboard, mouse and game controllers.
            input::SdlBackend inputBackend;
            const input::ScopedBackend installed(inputBackend);
            exitCode = App::Entry::run(commandLine);
        } else {
            exitCode = App::Entry::run(commandLine);
        }
        window::setWindowSystem(nullptr);
        return exitCode;
    }

    if (commandLine.buildArchives) {
        return App::runArchiver(commandLine);
    }
    if (commandLine.httpActive) {
        return App::WebFrontend::run(commandLine);
    }
    std::printf("merchant: no display (%s): running the game without a window\n", failure.c_str());
    std::fflush(stdout);
    return runHeadlessGame(commandLine);
}
