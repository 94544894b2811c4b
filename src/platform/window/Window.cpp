/*
 * Keeps a window's named properties, a window that logs its calls, the desktop window and the free
 * functions shaped as system calls. A free function checks its handle, then calls the window's
 * virtual method; in the recording window a move or resize goes on to place, which works out the
 * client area from the outer rectangle and the style's frame. Frame sizes here come from
 * AdjustWindowRect. The installed desktop window is shared state without a lock.
 */
#include "platform/window/Window.h"

#include <cstdio>

namespace window {

void* Window::property(const std::u16string& name) const
{
    const auto found = m_properties.find(name);
    return found != m_properties.end() ? found->second : nullptr;
}

void* Window::removeProperty(const std::u16string& name)
{
    const auto found = m_properties.find(name);
    if (found == m_properties.end()) {
        return nullptr;
    }
    // Copied out first, as erase invalidates the iterator. What the pointer refers to is not
    // freed; that stays with the caller.
    void* value = found->second;
    m_properties.erase(found);
    return value;
}

namespace {

// The pattern takes five signed values and then one unsigned, in that order; a shorter pattern
// leaves the last ones unused, as move's does.
std::string format(const char* pattern, std::int32_t a, std::int32_t b, std::int32_t c, std::int32_t d,
                   std::int32_t e, std::uint32_t f)
{
    char text[160];
    std::snprintf(text, sizeof text, pattern, a, b, c, d, e, f);
    return text;
}

// The frame AdjustWindowRect adds on each side: left, top, right, bottom.
RECT frameFor(std::uint32_t style)
{
    // From an empty rectangle at 0 the edges come out as offsets, left and top negative:
    // WS_OVERLAPPEDWINDOW gives {-8, -31, 8, 8}.
    RECT grown{0, 0, 0, 0};
    AdjustWindowRect(&grown, style, false);
    return grown;
}

} // namespace

RecordingWindow::RecordingWindow(std::uint32_t style, RECT outer) : m_style(style), m_outer(outer)
{
    // The default window, 1280 x 720 outside, loses 8 + 8 across and 31 + 8 down: its client area
    // is 1264 x 681.
    const RECT frame = frameFor(style);
    m_clientWidth = (outer.right - outer.left) - (frame.right - frame.left);
    m_clientHeight = (outer.bottom - outer.top) - (frame.bottom - frame.top);
}

std::uint32_t RecordingWindow::longValue(std::int32_t index) const
{
    return index == GWL_EXSTYLE ? m_exStyle : (index == GWL_STYLE ? m_style : 0u);
}

void RecordingWindow::setLongValue(std::int32_t index, std::uint32_t value)
{
    char text[64];
    std::snprintf(text, sizeof text, "SetWindowLongW(%d, 0x%08X)", index, value);
    calls.emplace_back(text);
    // A new style leaves the client size as it is until place next runs.
    if (index == GWL_STYLE) {
        m_style = value;
    } else if (index == GWL_EXSTYLE) {
        m_exStyle = value;
    }
}

void RecordingWindow::setPosition(std::int32_t insertAfter, std::int32_t x, std::int32_t y, std::int32_t width,
                                  std::int32_t height, std::uint32_t flags)
{
    calls.push_back(format("SetWindowPos(%d, %d, %d, %d, %d, 0x%X)", insertAfter, x, y, width, height, flags));
    // With both flags set the outer rectangle stays, yet place still fits the client area to the
    // current style: after a change from WS_OVERLAPPEDWINDOW to WS_POPUP, 1264 x 681 becomes 1280
    // x 720.
    const std::int32_t left = (flags & SWP_NOMOVE) == 0 ? x : m_outer.left;
    const std::int32_t top = (flags & SWP_NOMOVE) == 0 ? y : m_outer.top;
    const std::int32_t w = (flags & SWP_NOSIZE) == 0 ? width : m_outer.right - m_outer.left;
    const std::int32_t h = (flags & SWP_NOSIZE) == 0 ? height : m_outer.bottom - m_outer.top;
    place(left, top, w, h);
}

void RecordingWindow::place(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height)
{
    m_outer = RECT{x, y, x + width, y + height};
    const RECT frame = frameFor(m_style);
    m_clientWidth = width - (frame.right - frame.left);
    m_clientHeight = height - (frame.bottom - frame.top);
}

void RecordingWindow::show(std::int32_t command)
{
    calls.push_back("ShowWindow(" + std::to_string(command) + ")");
}

void RecordingWindow::move(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height, bool repaint)
{
    calls.push_back(format("MoveWindow(%d, %d, %d, %d, %d)", x, y, width, height, repaint ? 1 : 0, 0));
    place(x, y, width, height);
}

RECT RecordingWindow::clientRect() const { return RECT{0, 0, m_clientWidth, m_clientHeight}; }

void RecordingWindow::update() { calls.emplace_back("UpdateWindow()"); }

void RecordingWindow::setClientSize(std::int32_t width, std::int32_t height)
{
    m_clientWidth = width;
    m_clientHeight = height;
}

namespace {

Window*& installedDesktop()
{
    static Window* installed = nullptr;
    return installed;
}

} // namespace

Window* desktopWindow()
{
    if (installedDesktop() != nullptr) {
        return installedDesktop();
    }
    // Never deleted, so the pointer stays good to the end of the process. WS_POPUP has no frame:
    // the client area is the full 1920 x 1080.
    static RecordingWindow* builtIn = new RecordingWindow(WS_POPUP, RECT{0, 0, 1920, 1080});
    return builtIn;
}

Window* setDesktopWindow(Window* window)
{
    // Read through desktopWindow, so it is the built-in window rather than null when none was
    // installed. The new window is not owned and must outlive its installation.
    Window* previous = desktopWindow();
    installedDesktop() = window;
    return previous;
}

} // namespace window

bool AdjustWindowRect(RECT* rect, std::uint32_t style, bool menu)
{
    if (rect == nullptr) {
        return false;
    }
    std::int32_t side = 0;
    // The sizing frame takes precedence: WS_OVERLAPPEDWINDOW also holds the border bits but gets
    // 8, not 9.
    if ((style & WS_THICKFRAME) != 0) {
        side = 8;
    } else if ((style & (WS_BORDER | WS_DLGFRAME)) != 0) {
        side = 1;
    }
    // WS_CAPTION is WS_BORDER and WS_DLGFRAME together, so both bits must be set; one alone gives
    // a border of 1 and no caption.
    const std::int32_t caption = (style & WS_CAPTION) == WS_CAPTION ? 23 : 0;
    const std::int32_t menuBar = menu ? 20 : 0;
    rect->left -= side;
    rect->right += side;
    rect->top -= side + caption + menuBar;
    rect->bottom += side;
    return true;
}

HWND GetDesktopWindow() { return window::desktopWindow(); }

std::uint32_t SetWindowLongW(HWND window, std::int32_t index, std::uint32_t value)
{
    if (window == nullptr) {
        return 0;
    }
    // Read before the write replaces it. 0 can also mean an index the window does not keep.
    const std::uint32_t previous = window->longValue(index);
    window->setLongValue(index, value);
    return previous;
}

std::uint32_t GetWindowLongW(HWND window, std::int32_t index)
{
    return window != nullptr ? window->longValue(index) : 0u;
}

bool SetWindowPos(HWND window, std::int32_t insertAfter, std::int32_t x, std::int32_t y, std::int32_t width,
                  std::int32_t height, std::uint32_t flags)
{
    if (window == nullptr) {
        return false;
    }
    window->setPosition(insertAfter, x, y, width, height, flags);
    return true;
}

bool ShowWindow(HWND window, std::int32_t command)
{
    if (window == nullptr) {
        return false;
    }
    window->show(command);
    return true;
}

bool MoveWindow(HWND window, std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height, bool repaint)
{
    if (window == nullptr) {
        return false;
    }
    window->move(x, y, width, height, repaint);
    return true;
}

bool GetClientRect(HWND window, RECT* rect)
{
    if (window == nullptr || rect == nullptr) {
        return false;
    }
    *rect = window->clientRect();
    return true;
}

bool GetWindowRect(HWND window, RECT* rect)
{
    if (window == nullptr || rect == nullptr) {
        return false;
    }
    *rect = window->screenRect();
    return true;
}

bool UpdateWindow(HWND window)
{
    if (window == nullptr) {
        return false;
    }
    window->update();
    return true;
}

bool SetPropW(HWND window, const char16_t* name, void* value)
{
    if (window == nullptr || name == nullptr) {
        return false;
    }
    window->setProperty(name, value);
    return true;
}

void* GetPropW(HWND window, const char16_t* name)
{
    // The name is tested first because a std::u16string cannot be built from a null pointer.
    return window != nullptr && name != nullptr ? window->property(name) : nullptr;
}

void* RemovePropW(HWND window, const char16_t* name)
{
    return window != nullptr && name != nullptr ? window->removeProperty(name) : nullptr;
}
