/*
 * Runs the windowed program on the calling thread, from core start-up to core shutdown. run()
 * prepares the core, the window and one AppBase, then repeats runPass(), which handles either a
 * single window message or a single frame. One reference count, taken before the application is
 * initialised, goes into each pass, so the shared time record measures from one fixed start. The
 * teardown is written out by hand because the application and the registry page must be let go
 * before the core shuts down.
 */
#include "app/Entry.h"

#include "app/App.h"
#include "app/CommandLine.h"
#include "app/CoreSession.h"
#include "app/ShaderCacheBuilder.h"
#include "app/WindowMessageDelegate.h"
#include "core/Core.h"
#include "core/CoreInternals.h"
#include "core/Messaging/Method.h"
#include "core/Registry.h"
#include "core/RegistryPage.h"
#include "core/StringDatabase.h"
#include "platform/kit/TickSource.h"
#include "platform/os/ProcessFolder.h"
#include "platform/window/WindowMessages.h"
#include "shared/Sync/TimeInfo.h"

#include <cstdio>

namespace App {

namespace {

// Gives the starting point for the time record; it is 0 when there is no clock.
std::uint64_t currentCount()
{
    const kit::TickSource* clock = kit::TickSource::instance();
    return clock != nullptr ? clock->tickCounter() : 0;
}

void setKey(Core::RegistryPage& page, const char* key, std::int32_t value)
{
    page.setInt(Core::StringDatabase::instance()->intern(key), value);
}

} // namespace

Entry::Pass Entry::runPass(AppBase& app, Shared::TimeInfo& time, std::uint64_t reference)
{
    MSG message;
    // The null window stands for the whole thread, so messages of its other windows and WM_QUIT
    // arrive here too. Messages take precedence over frames: with five waiting, five passes go by
    // before the next frame runs.
    if (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        if (message.message == WM_QUIT) {
            return Pass::Quit;
        }
        TranslateMessage(&message);
        DispatchMessageW(&message);
        return Pass::Message;
    }
    time.update(reference);
    if (const Core::CoreInternals* internals = Core::CoreInternals::instance()) {
        internals->tick();
    }
    if (!app.update(time)) {
        return Pass::Quit;
    }
    app.render();
    return Pass::Frame;
}

void Entry::writeApplicationKeys(Core::RegistryPage& page, const CommandLine& commandLine)
{
    setKey(page, Core::Registry::kMemoryMode, commandLine.memoryMode);
    setKey(page, Core::Registry::kNettrack, commandLine.nettrack ? 1 : 0);
    setKey(page, Core::Registry::kSafeMode, commandLine.safeMode ? 1 : 0);
    setKey(page, Core::Registry::kMaxSoundCfg, commandLine.maxSoundCfg);
    if (commandLine.shaderCompiler) {
        setKey(page, Core::Registry::kShaderCompiler, 1);
    }
}

void Entry::runMainLoop(AppBase& app, Shared::TimeInfo& time, std::uint64_t reference)
{
    while (runPass(app, time, reference) != Pass::Quit) {
    }
}

int Entry::run(const CommandLine& commandLine)
{
    // Done before the core exists, so its start-up already runs with the executable's folder as
    // the working folder.
    if (commandLine.commit) {
        os::setWorkingFolder(os::executableFolder());
    }
    Core::Core core;
    CoreSession::registerSingletons();
    if (!core.startup(commandLine.memoryMode, commandLine.nettrack)) {
        std::fprintf(stderr, "merchant: the core services could not start\n");
        // A failed start still gets its shutdown. No page, window or application exists yet, so
        // nothing else has to be undone.
        core.shutdown();
        return 1;
    }

    Core::Registry& registry = *Core::Registry::instance();
    registry.createApplicationPage();
    Core::RefPtr<Core::RegistryPage> page = registry.findPage(Core::Registry::kApplicationPage);
    writeApplicationKeys(*page, commandLine);

    // The delegate exists before the window because CreateWindowExW sends the first messages
    // before it returns. The application is connected only after Initialize(), so it is not handed
    // messages while it is still unprepared.
    windowMessageDelegate() = Core::makeRef<WindowMessageDelegate>();

    WNDCLASSEXW windowClass;
    windowClass.cbSize = sizeof(WNDCLASSEXW);
    windowClass.style = CS_CLASSDC;
    windowClass.lpfnWndProc = &App::windowProc;
    windowClass.lpszClassName = kWindowClass;
    RegisterClassExW(&windowClass);

    Core::RefPtr<AppBase> app;
    if (commandLine.shaderCompiler) {
        app = Core::makeRef<ShaderCacheBuilder>(core).get();
    } else {
        app = Core::makeRef<App>(core).get();
    }

    HWND window = CreateWindowExW(0, kWindowClass, kWindowTitle, WS_OVERLAPPEDWINDOW, kWindowX, kWindowY,
                                  kWindowWidth, kWindowHeight, GetDesktopWindow(), nullptr, nullptr, nullptr);
    const std::uint64_t reference = currentCount();
    Shared::TimeInfo time;
    time.update(reference);
    app->Initialize(window, commandLine, time);
    windowMessageConnection() =
        windowMessageDelegate()->connect(Core::Method<AppBase, const tagMSG&>(app.get(), &AppBase::onWindowMessage));

    runMainLoop(*app, time, reference);

    // Cut first, so that messages sent during shutdown() or by DestroyWindow() no longer reach the
    // application, which is released before the window goes.
    windowMessageConnection().reset();
    windowMessageDelegate().reset();
    app->shutdown();
    // Read after shutdown(), so the application can still settle its code there, and before the
    // reference to it is dropped.
    const int exitCode = app->exitCode();
    app.reset();
    page.reset();
    DestroyWindow(window);
    UnregisterClassW(kWindowClass, nullptr);
    core.shutdown();
    return exitCode;
}

} // namespace App
