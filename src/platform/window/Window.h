#pragma once
// The window seam: the window calls the renderer and the application make, shaped as the
// system's window calls so that their code reads the same. Behind it: the SDL window for
// players, the recording window for tests.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

struct RECT {
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::int32_t right = 0;
    std::int32_t bottom = 0;
};

struct POINT {
    std::int32_t x = 0;
    std::int32_t y = 0;
};

namespace window {

class Window;

} // namespace window

using HWND = window::Window*;

constexpr std::int32_t SW_HIDE = 0;
constexpr std::int32_t SW_SHOWNORMAL = 1;
constexpr std::int32_t SW_RESTORE = 9;

constexpr std::int32_t GWL_STYLE = -16;
constexpr std::int32_t GWL_EXSTYLE = -20;

// Where SetWindowPos puts the window in the stacking order.
constexpr std::int32_t HWND_TOP = 0;
constexpr std::int32_t HWND_TOPMOST = -1;
constexpr std::int32_t HWND_NOTOPMOST = -2;

constexpr std::uint32_t SWP_NOSIZE = 0x1;
constexpr std::uint32_t SWP_NOMOVE = 0x2;
constexpr std::uint32_t SWP_NOZORDER = 0x4;
constexpr std::uint32_t SWP_FRAMECHANGED = 0x20;

constexpr std::uint32_t WS_OVERLAPPED = 0x00000000u;
constexpr std::uint32_t WS_POPUP = 0x80000000u;
constexpr std::uint32_t WS_CLIPSIBLINGS = 0x04000000u;
constexpr std::uint32_t WS_BORDER = 0x00800000u;
constexpr std::uint32_t WS_DLGFRAME = 0x00400000u;
constexpr std::uint32_t WS_CAPTION = 0x00C00000u;
constexpr std::uint32_t WS_SYSMENU = 0x00080000u;
constexpr std::uint32_t WS_THICKFRAME = 0x00040000u;
constexpr std::uint32_t WS_MINIMIZEBOX = 0x00020000u;
constexpr std::uint32_t WS_MAXIMIZEBOX = 0x00010000u;
constexpr std::uint32_t WS_OVERLAPPEDWINDOW =
    WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX;
constexpr std::uint32_t WS_EX_TOPMOST = 0x00000008u;

namespace window {

// One top-level window (or the desktop).
class Window {
public:
    Window() = default;
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;
    virtual ~Window() = default;

    virtual std::uint32_t longValue(std::int32_t index) const = 0;
    virtual void setLongValue(std::int32_t index, std::uint32_t value) = 0;
    virtual void setPosition(std::int32_t insertAfter, std::int32_t x, std::int32_t y, std::int32_t width,
                             std::int32_t height, std::uint32_t flags) = 0;
    virtual void show(std::int32_t command) = 0;
    virtual void move(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height, bool repaint) = 0;
    virtual RECT clientRect() const = 0;
    // The outer frame in screen coordinates, as the display has placed the window.
    virtual RECT screenRect() const = 0;
    virtual void update() = 0;

    // Named properties (the renderer finds its device through "Device").
    void setProperty(const std::u16string& name, void* value) { m_properties[name] = value; }
    void* property(const std::u16string& name) const;
    void* removeProperty(const std::u16string& name);

private:
    std::map<std::u16string, void*> m_properties;
};

// A window that keeps its state and logs every call as one text line; tests read the log. The
// client area follows the outer size less the frame that adjustWindowRect adds for the style.
class RecordingWindow final : public Window {
public:
    explicit RecordingWindow(std::uint32_t style = WS_OVERLAPPEDWINDOW, RECT outer = {0, 0, 1280, 720});

    std::uint32_t longValue(std::int32_t index) const override;
    void setLongValue(std::int32_t index, std::uint32_t value) override;
    void setPosition(std::int32_t insertAfter, std::int32_t x, std::int32_t y, std::int32_t width,
                     std::int32_t height, std::uint32_t flags) override;
    void show(std::int32_t command) override;
    void move(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height, bool repaint) override;
    RECT clientRect() const override;
    RECT screenRect() const override { return m_outer; }
    void update() override;

    // Sets the client area's size as the user's resizing would (not logged).
    void setClientSize(std::int32_t width, std::int32_t height);
    RECT outerRect() const { return m_outer; }

    std::vector<std::string> calls;

private:
    void place(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height);

    std::uint32_t m_style;
    std::uint32_t m_exStyle = 0;
    RECT m_outer;
    std::int32_t m_clientWidth;
    std::int32_t m_clientHeight;
};

// The desktop window of the process (a recording window until a real one is installed).
Window* desktopWindow();
// Replaces the desktop window (null restores the built-in one); answers the previous one.
Window* setDesktopWindow(Window* window);

} // namespace window

// The frame the style adds around a client rectangle: a sizing frame of 8 or a thin border of 1
// on every side, and a caption of 23 above.
bool AdjustWindowRect(RECT* rect, std::uint32_t style, bool menu);
HWND GetDesktopWindow();
std::uint32_t SetWindowLongW(HWND window, std::int32_t index, std::uint32_t value);
std::uint32_t GetWindowLongW(HWND window, std::int32_t index);
bool SetWindowPos(HWND window, std::int32_t insertAfter, std::int32_t x, std::int32_t y, std::int32_t width,
                  std::int32_t height, std::uint32_t flags);
bool ShowWindow(HWND window, std::int32_t command);
bool MoveWindow(HWND window, std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height, bool repaint);
bool GetClientRect(HWND window, RECT* rect);
bool GetWindowRect(HWND window, RECT* rect);
bool UpdateWindow(HWND window);
bool SetPropW(HWND window, const char16_t* name, void* value);
void* GetPropW(HWND window, const char16_t* name);
void* RemovePropW(HWND window, const char16_t* name);
