/*
 * Runs the main thread's messages and owns the windows created here. A registered class gives its
 * procedure to the windows made from it; PeekMessageW hands out posts, the quit request and the
 * window system's input in that order, and DispatchMessageW finds the procedure by the message's
 * handle. They share one MessageState, where postLock guards the posts and the quit request and
 * the rest belongs to the main thread. A class must be registered before a window of it is
 * created.
 */
#include "platform/window/WindowMessages.h"

#include "platform/os/Clock.h"
#include "platform/window/WindowSystem.h"

#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace {

struct ClassRecord {
    WNDCLASSEXW description;
    std::uint16_t atom = 0;
};

// Owns the window and holds its own copy of the class's procedure, so dispatch goes on after
// UnregisterClassW.
struct WindowRecord {
    std::unique_ptr<window::Window> window;
    WNDPROC procedure = nullptr;
};

// The main thread's message state. Posts may come from any thread; everything else is used on
// the main thread.
struct MessageState {
    std::map<std::u16string, ClassRecord> classes;
    std::uint16_t nextAtom = 0xC000;
    std::map<HWND, WindowRecord> windows;
    std::mutex postLock;
    std::deque<tagMSG> posted;          // under postLock
    bool quitRequested = false;         // under postLock
    std::int32_t quitCode = 0;          // under postLock
    std::deque<tagMSG> input;           // from the window system
    HCURSOR cursor = nullptr;
    bool pointerShown = true;
};

MessageState& state()
{
    // Never freed, so calls made while static objects are torn down still find it. Its
    // initialization is thread-safe, which PostMessageW needs as it may be the first call.
    static MessageState* const messages = new MessageState();
    return *messages;
}

// Without remove the message is copied and stays queued. For posted, the caller holds postLock.
bool takeFront(std::deque<tagMSG>& queue, MSG* message, bool remove)
{
    if (queue.empty()) {
        return false;
    }
    *message = queue.front();
    if (remove) {
        queue.pop_front();
    }
    return true;
}

} // namespace

std::uint16_t RegisterClassExW(const WNDCLASSEXW* windowClass)
{
    if (windowClass == nullptr || windowClass->cbSize != sizeof(WNDCLASSEXW) || windowClass->lpfnWndProc == nullptr ||
        windowClass->lpszClassName == nullptr || windowClass->lpszClassName[0] == u'\0') {
        return 0;
    }
    MessageState& messages = state();
    const auto [place, added] = messages.classes.try_emplace(windowClass->lpszClassName);
    if (!added) {
        return 0;
    }
    place->second.description = *windowClass;
    // The caller's string may not outlive this call; the map's key does, and its address holds
    // until the class is erased.
    place->second.description.lpszClassName = place->first.c_str();
    place->second.atom = messages.nextAtom++;
    return place->second.atom;
}

bool UnregisterClassW(const char16_t* className, void*)
{
    return className != nullptr && state().classes.erase(className) != 0;
}

HWND CreateWindowExW(std::uint32_t exStyle, const char16_t* className, const char16_t* title, std::uint32_t style,
                     std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height, HWND, void*, void*,
                     void*)
{
    MessageState& messages = state();
    if (className == nullptr) {
        return nullptr;
    }
    const auto found = messages.classes.find(className);
    if (found == messages.classes.end()) {
        return nullptr;
    }
    window::WindowCreation creation;
    creation.title = title != nullptr ? title : u"";
    creation.style = style;
    creation.exStyle = exStyle;
    creation.outer = RECT{x, y, x + width, y + height};
    std::unique_ptr<window::Window> made = window::windowSystem().createWindow(creation);
    if (!made) {
        return nullptr;
    }
    // Taken before the move, which leaves made null.
    HWND handle = made.get();
    messages.windows[handle] = WindowRecord{std::move(made), found->second.description.lpfnWndProc};
    return handle;
}

bool DestroyWindow(HWND window)
{
    MessageState& messages = state();
    const auto found = messages.windows.find(window);
    if (found == messages.windows.end()) {
        return false;
    }
    // Queued messages stay but lose their handle before the window is freed: a later window may
    // get the same address and would receive them.
    const auto orphan = [window](std::deque<tagMSG>& queue) {
        for (tagMSG& message : queue) {
            if (message.hwnd == window) {
                message.hwnd = nullptr;
            }
        }
    };
    orphan(messages.input);
    {
        std::lock_guard lock(messages.postLock);
        orphan(messages.posted);
    }
    messages.windows.erase(found);
    return true;
}

bool PeekMessageW(MSG* message, HWND, std::uint32_t, std::uint32_t, std::uint32_t removeFlags)
{
    if (message == nullptr) {
        return false;
    }
    MessageState& messages = state();
    const bool remove = (removeFlags & PM_REMOVE) != 0;
    {
        std::lock_guard lock(messages.postLock);
        if (takeFront(messages.posted, message, remove)) {
            return true;
        }
        // Reached with no posts left. The request is a flag, so it stays pending until a call with
        // PM_REMOVE takes it.
        if (messages.quitRequested) {
            *message = MSG{};
            message->message = WM_QUIT;
            message->wParam = static_cast<WPARAM>(messages.quitCode);
            if (remove) {
                messages.quitRequested = false;
            }
            return true;
        }
    }
    // The window system is polled once earlier input is used up. postLock is released by now: it
    // is not recursive, and an event tap that calls PostMessageW would lock it a second time.
    if (messages.input.empty()) {
        window::windowSystem().pollMessages(messages.input);
    }
    return takeFront(messages.input, message, remove);
}

bool TranslateMessage(const MSG*) { return false; }

LRESULT DispatchMessageW(const MSG* message)
{
    if (message == nullptr) {
        return 0;
    }
    // Looked up in the map without touching the window itself, so a null or unknown handle ends in
    // 0.
    const WNDPROC procedure = window::windowProcedure(message->hwnd);
    return procedure != nullptr ? procedure(message->hwnd, message->message, message->wParam, message->lParam) : 0;
}

bool PostMessageW(HWND window, std::uint32_t message, WPARAM wParam, LPARAM lParam)
{
    MessageState& messages = state();
    std::lock_guard lock(messages.postLock);
    // time and pt keep their defaults of 0. The handle is not checked here; an unknown one is
    // sorted out at dispatch.
    tagMSG posted;
    posted.hwnd = window;
    posted.message = message;
    posted.wParam = wParam;
    posted.lParam = lParam;
    messages.posted.push_back(posted);
    return true;
}

void PostQuitMessage(std::int32_t exitCode)
{
    MessageState& messages = state();
    std::lock_guard lock(messages.postLock);
    // Calls made before WM_QUIT is taken merge into one, with the last exit code.
    messages.quitRequested = true;
    messages.quitCode = exitCode;
}

LRESULT DefWindowProcW(HWND, std::uint32_t, WPARAM, LPARAM) { return 0; }

HDC BeginPaint(HWND window, PAINTSTRUCT* paint)
{
    if (window == nullptr || paint == nullptr) {
        return nullptr;
    }
    *paint = PAINTSTRUCT{};
    // The whole client area counts as due for painting. There is no device context, so the result
    // is null here too.
    paint->rcPaint = window->clientRect();
    return nullptr;
}

bool EndPaint(HWND window, const PAINTSTRUCT* paint) { return window != nullptr && paint != nullptr; }

HCURSOR SetCursor(HCURSOR cursor)
{
    MessageState& messages = state();
    const HCURSOR previous = messages.cursor;
    messages.cursor = cursor;
    const bool show = cursor != nullptr;
    // The window system hears only of changes between null and non-null: at the start an image
    // sends nothing, and a null after it hides the pointer.
    if (show != messages.pointerShown) {
        messages.pointerShown = show;
        window::windowSystem().showPointer(show);
    }
    return previous;
}

bool GetCursorPos(POINT* point)
{
    if (point == nullptr) {
        return false;
    }
    *point = window::windowSystem().cursorPosition();
    return true;
}

bool ClientToScreen(HWND window, POINT* point)
{
    if (window == nullptr || point == nullptr) {
        return false;
    }
    // The outer frame less the frame the style adds leaves the client area's corner.
    const RECT outer = window->screenRect();
    // Left and top of the frame are zero or negative, so subtracting them moves inward: an outer
    // corner of (100, 50) with WS_OVERLAPPEDWINDOW puts the client corner at (108, 81), and the
    // point (10, 10) lands at (118, 91).
    RECT frame{0, 0, 0, 0};
    AdjustWindowRect(&frame, window->longValue(GWL_STYLE), false);
    point->x += outer.left - frame.left;
    point->y += outer.top - frame.top;
    return true;
}

std::int32_t GetSystemMetrics(std::int32_t index)
{
    return index == SM_SWAPBUTTON && window::windowSystem().buttonsSwapped() ? 1 : 0;
}

std::uint32_t GetTickCount() { return os::processClockMs(); }

namespace window {

void resetMessages()
{
    MessageState& messages = state();
    // Cleared without the lock, as input is the main thread's alone. Classes, windows and the
    // cursor are kept.
    messages.input.clear();
    std::lock_guard lock(messages.postLock);
    messages.posted.clear();
    messages.quitRequested = false;
    messages.quitCode = 0;
}

WNDPROC windowProcedure(HWND window)
{
    MessageState& messages = state();
    const auto found = messages.windows.find(window);
    return found != messages.windows.end() ? found->second.procedure : nullptr;
}

} // namespace window
