#pragma once
#include <cstdint>

namespace Core {
class RegistryPage;
} // namespace Core

namespace Shared {
struct TimeInfo;
} // namespace Shared

namespace App {

class AppBase;
struct CommandLine;

// The windowed program: brings the core up with the command line's settings in the registry
// page "Application", registers the main window's class and creates the window, the
// application (the game's, or the shader-cache builder with "-app compiler") and runs the main
// loop until the window or the application asks to quit; then takes everything down again.
class Entry {
public:
    static constexpr const char16_t* kWindowClass = u"Velmora4";
    static constexpr const char16_t* kWindowTitle = u"Merchant House";
    static constexpr std::int32_t kWindowX = 100;
    static constexpr std::int32_t kWindowY = 100;
    static constexpr std::int32_t kWindowWidth = 300;
    static constexpr std::int32_t kWindowHeight = 200;

    // What one pass of the main loop did.
    enum class Pass {
        Message, // took one window message and handed it to its window
        Frame,   // no message waited: the frame ran
        Quit,    // took WM_QUIT, or the application's update asked to end
    };

    // The process's exit code: the application's, 1 when the core cannot start.
    static int run(const CommandLine& commandLine);

    // The command line's keys of the page "Application": "MemoryMode", "Nettrack", "SafeMode" and
    // "maxSoundCfg", and "ShaderCompiler" only with "-app compiler".
    static void writeApplicationKeys(Core::RegistryPage& page, const CommandLine& commandLine);

    // One pass: a waiting message is taken and dispatched and nothing else happens; otherwise the
    // time record is brought up to now (since the reference count), the core's per-frame tick
    // runs, then the application's update and, when it asks to go on, its render.
    static Pass runPass(AppBase& app, Shared::TimeInfo& time, std::uint64_t reference);
    // Passes until one quits.
    static void runMainLoop(AppBase& app, Shared::TimeInfo& time, std::uint64_t reference);
};

} // namespace App
