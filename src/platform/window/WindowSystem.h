#pragma once
#include "platform/window/Window.h"

#include <cstdint>
#include <deque>
#include <memory>
#include <string>

struct tagMSG;

namespace window {

// What a window needs at creation: the caption, the style and the outer frame's place and size.
struct WindowCreation {
    std::u16string title;
    std::uint32_t style = 0;
    std::uint32_t exStyle = 0;
    RECT outer;
};

// Where windows and input come from: SDL for players, the recording system for tests and for a
// machine without a display.
class WindowSystem {
public:
    WindowSystem() = default;
    WindowSystem(const WindowSystem&) = delete;
    WindowSystem& operator=(const WindowSystem&) = delete;
    virtual ~WindowSystem() = default;

    // A new hidden window, or none.
    virtual std::unique_ptr<Window> createWindow(const WindowCreation& creation) = 0;
    // Appends the messages of the input events waiting now, in their order.
    virtual void pollMessages(std::deque<tagMSG>& messages) = 0;
    // Shows or hides the system pointer over the windows.
    virtual void showPointer(bool show) = 0;
    // Whether the window has the user's input focus.
    virtual bool isForeground(const Window* window) const = 0;
    // The pointer's position in screen coordinates.
    virtual POINT cursorPosition() const { return {}; }
    // Whether the user has swapped the left and right mouse buttons.
    virtual bool buttonsSwapped() const { return false; }
};

// Makes recording windows and has no input.
class RecordingWindowSystem final : public WindowSystem {
public:
    std::unique_ptr<Window> createWindow(const WindowCreation& creation) override;
    void pollMessages(std::deque<tagMSG>& messages) override;
    void showPointer(bool show) override;
    bool isForeground(const Window* window) const override;
    POINT cursorPosition() const override { return m_cursor; }
    bool buttonsSwapped() const override { return m_buttonsSwapped; }

    // Where the pointer stands and whether the buttons are swapped, as a test says.
    void setCursorPosition(POINT cursor) { m_cursor = cursor; }
    void setButtonsSwapped(bool swapped) { m_buttonsSwapped = swapped; }

    // Every recording window is in the foreground until a test says otherwise.
    void setForeground(bool foreground) { m_foreground = foreground; }

private:
    bool m_foreground = true;
    POINT m_cursor;
    bool m_buttonsSwapped = false;
};

// The installed window system (the recording one until another is installed).
WindowSystem& windowSystem();
// Installs a window system (null restores the recording one); answers the previous one. The
// caller keeps it alive while installed.
WindowSystem* setWindowSystem(WindowSystem* system);
// Whether the window has the user's input focus in the installed window system.
bool isForegroundWindow(HWND window);

} // namespace window
