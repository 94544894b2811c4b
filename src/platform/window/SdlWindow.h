#pragma once
#include "platform/window/Window.h"

#include <cstdint>
#include <memory>
#include <string>

struct SDL_Window;

namespace window {

// A top-level window of SDL. SDL sizes and places the client area; the window keeps the outer
// frame as the style's frame around it (AdjustWindowRect), so that its calls answer as the
// recording window's do. Caption and sizing frame follow WS_CAPTION and WS_THICKFRAME;
// WS_EX_TOPMOST and HWND_TOPMOST keep it above other windows.
class SdlWindow final : public Window {
public:
    // Takes over the SDL window; it is destroyed with this object.
    SdlWindow(SDL_Window* window, std::uint32_t style, std::uint32_t exStyle);
    ~SdlWindow() override;

    std::uint32_t longValue(std::int32_t index) const override;
    void setLongValue(std::int32_t index, std::uint32_t value) override;
    void setPosition(std::int32_t insertAfter, std::int32_t x, std::int32_t y, std::int32_t width,
                     std::int32_t height, std::uint32_t flags) override;
    void show(std::int32_t command) override;
    void move(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height, bool repaint) override;
    RECT clientRect() const override;
    // The client area where the X server has it when the window is X's (window managers and full
    // screen move windows without SDL hearing of it at once), else where SDL has it, grown by the
    // style's frame.
    RECT screenRect() const override;
    void update() override;

    SDL_Window* sdlWindow() const { return m_window; }
    std::uint32_t sdlWindowId() const;
    // The window made for an SDL window id, or null.
    static SdlWindow* fromId(std::uint32_t windowId);

    // Makes the SDL window and sets it to the outer frame; none when SDL cannot make it.
    static std::unique_ptr<SdlWindow> create(const std::string& titleUtf8, std::uint32_t style, std::uint32_t exStyle,
                                             RECT outer);

private:
    void applyStyle();
    void place(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height, bool moveIt, bool sizeIt);

    SDL_Window* m_window;
    std::uint32_t m_style;
    std::uint32_t m_exStyle;
};

} // namespace window
