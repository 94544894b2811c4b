/*
 * Hands out the installed window system, or a recording one built on first request and kept until
 * the program ends, and sends focus questions to whichever is current.
 */
#include "platform/window/WindowSystem.h"

#include "platform/window/WindowMessages.h"

namespace window {

std::unique_ptr<Window> RecordingWindowSystem::createWindow(const WindowCreation& creation)
{
    return std::make_unique<RecordingWindow>(creation.style, creation.outer);
}

void RecordingWindowSystem::pollMessages(std::deque<tagMSG>&) {}

void RecordingWindowSystem::showPointer(bool) {}

bool RecordingWindowSystem::isForeground(const Window*) const { return m_foreground; }

namespace {

WindowSystem*& installedSystem()
{
    static WindowSystem* installed = nullptr;
    return installed;
}

} // namespace

WindowSystem& windowSystem()
{
    if (installedSystem() != nullptr) {
        return *installedSystem();
    }
    static RecordingWindowSystem recording;
    return recording;
}

WindowSystem* setWindowSystem(WindowSystem* system)
{
    // Asked before the change and never null: with nothing installed it is the recording system,
    // so handing the result back restores it.
    WindowSystem* previous = &windowSystem();
    installedSystem() = system;
    return previous;
}

bool isForegroundWindow(HWND window) { return windowSystem().isForeground(window); }

} // namespace window
