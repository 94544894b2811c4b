/*
 * Presents an SDL window through Win32-style calls for styles, placement and visibility. Callers
 * give and receive outer rectangles, frame included, while SDL works with the client area, so
 * create, place and screenRect convert between the two using the frame that the current style
 * implies. The stored style words are the source of truth: setters change them first and
 * applyStyle then pushes them to SDL. Each object owns its SDL window and registers itself in that
 * window's data, which is how fromId finds it again.
 */
#include "platform/window/SdlWindow.h"

#include <SDL.h>

#include <algorithm>

// Last: X's headers define macros (None, Bool, Status) that other headers' names would meet.
#include <SDL_syswm.h>

namespace window {

namespace {

constexpr const char* kWindowDataName = "merchant.window";

// The frame the style adds on each side (left and top negative).
RECT frameOf(std::uint32_t style)
{
    RECT frame{0, 0, 0, 0};
    AdjustWindowRect(&frame, style, false);
    return frame;
}

} // namespace

// Takes ownership of the window, which must not be null. SDL keeps the raw address of this object,
// so the object must stay where it is for its whole life.
SdlWindow::SdlWindow(SDL_Window* window, std::uint32_t style, std::uint32_t exStyle)
    : m_window(window), m_style(style), m_exStyle(exStyle)
{
    SDL_SetWindowData(m_window, kWindowDataName, this);
    applyStyle();
}

SdlWindow::~SdlWindow()
{
    // The link is cleared first so that fromId cannot return this object while its window is being
    // destroyed.
    SDL_SetWindowData(m_window, kWindowDataName, nullptr);
    SDL_DestroyWindow(m_window);
}

std::unique_ptr<SdlWindow> SdlWindow::create(const std::string& titleUtf8, std::uint32_t style,
                                             std::uint32_t exStyle, RECT outer)
{
    // The frame's left and top are negative, so subtracting them moves the client origin inward.
    // With a frame of -8, -31, 8, 8, an outer rectangle of 100, 100, 900, 700 gives a 784 by 561
    // client area at 108, 131.
    const RECT frame = frameOf(style);
    const int width = std::max(1, (outer.right - outer.left) - (frame.right - frame.left));
    const int height = std::max(1, (outer.bottom - outer.top) - (frame.bottom - frame.top));
    // The window starts hidden, so the constructor sets its style before show makes it visible.
    SDL_Window* made = SDL_CreateWindow(titleUtf8.c_str(), outer.left - frame.left, outer.top - frame.top, width,
                                        height, SDL_WINDOW_HIDDEN | SDL_WINDOW_OPENGL);
    if (made == nullptr) {
        return nullptr;
    }
    return std::make_unique<SdlWindow>(made, style, exStyle);
}

std::uint32_t SdlWindow::sdlWindowId() const { return SDL_GetWindowID(m_window); }

// Gives null both for an unknown id and for an SDL window that no SdlWindow has registered.
SdlWindow* SdlWindow::fromId(std::uint32_t windowId)
{
    SDL_Window* window = SDL_GetWindowFromID(windowId);
    return window != nullptr ? static_cast<SdlWindow*>(SDL_GetWindowData(window, kWindowDataName)) : nullptr;
}

std::uint32_t SdlWindow::longValue(std::int32_t index) const
{
    return index == GWL_EXSTYLE ? m_exStyle : (index == GWL_STYLE ? m_style : 0u);
}

void SdlWindow::setLongValue(std::int32_t index, std::uint32_t value)
{
    if (index == GWL_STYLE) {
        m_style = value;
    } else if (index == GWL_EXSTYLE) {
        m_exStyle = value;
    } else {
        return;
    }
    applyStyle();
}

void SdlWindow::applyStyle()
{
    // WS_CAPTION is made of two bits, WS_BORDER and WS_DLGFRAME, so both must be set; a plain
    // non-zero test would also accept WS_BORDER alone.
    SDL_SetWindowBordered(m_window, (m_style & WS_CAPTION) == WS_CAPTION ? SDL_TRUE : SDL_FALSE);
    SDL_SetWindowResizable(m_window, (m_style & WS_THICKFRAME) != 0 ? SDL_TRUE : SDL_FALSE);
    SDL_SetWindowAlwaysOnTop(m_window, (m_exStyle & WS_EX_TOPMOST) != 0 ? SDL_TRUE : SDL_FALSE);
}

void SdlWindow::place(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height, bool moveIt,
                      bool sizeIt)
{
    // Uses the stored style, so any style change must be saved before placing. A size smaller than
    // the frame is raised to 1: width 10 with a 16-wide frame would otherwise be -6.
    const RECT frame = frameOf(m_style);
    if (sizeIt) {
        SDL_SetWindowSize(m_window, std::max(1, width - (frame.right - frame.left)),
                          std::max(1, height - (frame.bottom - frame.top)));
    }
    if (moveIt) {
        SDL_SetWindowPosition(m_window, x - frame.left, y - frame.top);
    }
}

void SdlWindow::setPosition(std::int32_t insertAfter, std::int32_t x, std::int32_t y, std::int32_t width,
                            std::int32_t height, std::uint32_t flags)
{
    // Only the two topmost values alter the stored bit, and longValue reports the change
    // afterwards. Other insertAfter values leave it as it was.
    if ((flags & SWP_NOZORDER) == 0) {
        if (insertAfter == HWND_TOPMOST) {
            m_exStyle |= WS_EX_TOPMOST;
        } else if (insertAfter == HWND_NOTOPMOST) {
            m_exStyle &= ~WS_EX_TOPMOST;
        }
    }
    if ((flags & SWP_FRAMECHANGED) != 0 || (flags & SWP_NOZORDER) == 0) {
        applyStyle();
    }
    place(x, y, width, height, (flags & SWP_NOMOVE) == 0, (flags & SWP_NOSIZE) == 0);
}

void SdlWindow::show(std::int32_t command)
{
    if (command == SW_HIDE) {
        SDL_HideWindow(m_window);
        return;
    }
    SDL_ShowWindow(m_window);
    if (command == SW_RESTORE) {
        SDL_RestoreWindow(m_window);
    }
}

void SdlWindow::move(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height, bool)
{
    place(x, y, width, height, true, true);
}

RECT SdlWindow::clientRect() const
{
    int width = 0;
    int height = 0;
    SDL_GetWindowSize(m_window, &width, &height);
    return RECT{0, 0, width, height};
}

RECT SdlWindow::screenRect() const
{
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    SDL_GetWindowPosition(m_window, &x, &y);
    SDL_GetWindowSize(m_window, &width, &height);
#if defined(SDL_VIDEO_DRIVER_X11)
    SDL_SysWMinfo info;
    // SDL requires the version to be filled in before the query, and refuses the call otherwise.
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(m_window, &info) == SDL_TRUE && info.subsystem == SDL_SYSWM_X11) {
        ::Display* display = info.info.x11.display;
        XWindowAttributes attributes;
        ::Window child = 0;
        int left = 0;
        int top = 0;
        // Asks the X server where the client area's corner lies on the root window. Both calls
        // must succeed before anything is replaced; otherwise the values from SDL stand.
        if (XGetWindowAttributes(display, info.info.x11.window, &attributes) != 0 &&
            XTranslateCoordinates(display, info.info.x11.window, attributes.root, 0, 0, &left, &top, &child) != 0) {
            x = left;
            y = top;
            width = attributes.width;
            height = attributes.height;
        }
    }
#endif
    RECT rect{x, y, x + width, y + height};
    // Grows the client area back to the outer rectangle, the reverse of create: 784 by 561 at 108,
    // 131 with the frame above returns 100, 100, 900, 700.
    AdjustWindowRect(&rect, m_style, false);
    return rect;
}

void SdlWindow::update() {}

} // namespace window
