#pragma once
#include "core/ReferencedObject.h"
#include "platform/window/Window.h"

struct tagMSG;

namespace Shared {
struct TimeInfo;
} // namespace Shared

namespace App {

struct CommandLine;

// What the process entry drives: the game's application, or the shader-cache builder.
class AppBase : public Core::ReferencedObject {
public:
    // The time record is the entry's and stays valid for the whole run.
    virtual void Initialize(HWND window, const CommandLine& commandLine, const Shared::TimeInfo& time) = 0;
    // Once the application's start-up work is done.
    virtual void onInitialized() = 0;
    // One frame; false ends the main loop.
    virtual bool update(const Shared::TimeInfo& time) = 0;
    virtual void render() = 0;
    virtual void shutdown() = 0;
    // Every message of the main window, from the window-message delegate.
    virtual void onWindowMessage(const tagMSG& message) = 0;
    // The process's exit code once the main loop has ended.
    virtual int exitCode() const { return 0; }
};

} // namespace App
