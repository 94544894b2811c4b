#pragma once
#include "platform/window/SdlEventTranslator.h"
#include "platform/window/WindowSystem.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

union SDL_Event;

namespace window {

// Sees every SDL event that the window system takes from SDL's queue, before it becomes a
// window message (main thread). The input backend reads the keyboard, the mouse and the
// controllers this way.
class SdlEventTap {
public:
    virtual void onSdlEvent(const SDL_Event& event) = 0;

protected:
    ~SdlEventTap() = default;
};

// Windows and input of SDL's video subsystem, on the main thread. SDL picks its video driver
// (SDL_VIDEODRIVER chooses one, "offscreen" runs without a display).
class SdlWindowSystem final : public WindowSystem {
public:
    ~SdlWindowSystem() override;

    // Starts SDL's video; none when it cannot, with SDL's reason in `failure`.
    static std::unique_ptr<SdlWindowSystem> start(std::string& failure);
    // Whether there is a display to open windows on: a video driver named, or an X or Wayland
    // display.
    static bool displayAvailable();

    std::unique_ptr<Window> createWindow(const WindowCreation& creation) override;
    void pollMessages(std::deque<tagMSG>& messages) override;
    void showPointer(bool show) override;
    bool isForeground(const Window* window) const override;
    // Over one of its windows, that window's client corner plus the pointer's place in it (so
    // that it agrees with ClientToScreen), else SDL's global position. The X server maps swapped
    // buttons before SDL sees them, so buttonsSwapped stays false.
    POINT cursorPosition() const override;

    // Taps see the events of every SDL window system, in the order they were added.
    static void addEventTap(SdlEventTap* tap);
    static void removeEventTap(SdlEventTap* tap);

private:
    SdlWindowSystem();
    HWND windowOf(std::uint32_t windowId) const;

    SdlEventTranslator m_translator;
    // SDL ids of the windows made, oldest first; the first still open is the main window.
    std::vector<std::uint32_t> m_windowIds;
};

} // namespace window
