#pragma once
// Window messages and the calls that move them, shaped as the system's calls: window classes,
// window creation through the installed window system, the main thread's message queue and the
// window procedure. Messages come from posts and from the window system's input events.

#include "platform/window/Window.h"

#include <cstdint>

using WPARAM = std::uintptr_t;
using LPARAM = std::intptr_t;
using LRESULT = std::intptr_t;
using HCURSOR = void*;
using HDC = void*;
using WNDPROC = LRESULT (*)(HWND window, std::uint32_t message, WPARAM wParam, LPARAM lParam);

struct tagMSG {
    HWND hwnd = nullptr;
    std::uint32_t message = 0;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
    std::uint32_t time = 0;
    POINT pt;
};
using MSG = tagMSG;

struct WNDCLASSEXW {
    std::uint32_t cbSize = 0;
    std::uint32_t style = 0;
    WNDPROC lpfnWndProc = nullptr;
    std::int32_t cbClsExtra = 0;
    std::int32_t cbWndExtra = 0;
    void* hInstance = nullptr;
    void* hIcon = nullptr;
    HCURSOR hCursor = nullptr;
    void* hbrBackground = nullptr;
    const char16_t* lpszMenuName = nullptr;
    const char16_t* lpszClassName = nullptr;
    void* hIconSm = nullptr;
};

struct PAINTSTRUCT {
    HDC hdc = nullptr;
    bool fErase = false;
    RECT rcPaint;
};

constexpr std::uint32_t WM_DESTROY = 0x0002;
constexpr std::uint32_t WM_SIZE = 0x0005;
constexpr std::uint32_t WM_ACTIVATE = 0x0006;
constexpr std::uint32_t WM_PAINT = 0x000F;
constexpr std::uint32_t WM_QUIT = 0x0012;
constexpr std::uint32_t WM_SETCURSOR = 0x0020;
constexpr std::uint32_t WM_KEYDOWN = 0x0100;
constexpr std::uint32_t WM_KEYUP = 0x0101;
constexpr std::uint32_t WM_CHAR = 0x0102;
constexpr std::uint32_t WM_SYSKEYDOWN = 0x0104;
constexpr std::uint32_t WM_SYSKEYUP = 0x0105;
constexpr std::uint32_t WM_MOUSEMOVE = 0x0200;
constexpr std::uint32_t WM_LBUTTONDOWN = 0x0201;
constexpr std::uint32_t WM_LBUTTONUP = 0x0202;
constexpr std::uint32_t WM_RBUTTONDOWN = 0x0204;
constexpr std::uint32_t WM_RBUTTONUP = 0x0205;
constexpr std::uint32_t WM_MBUTTONDOWN = 0x0207;
constexpr std::uint32_t WM_MBUTTONUP = 0x0208;
constexpr std::uint32_t WM_MOUSEWHEEL = 0x020A;

// WM_SIZE
constexpr WPARAM SIZE_RESTORED = 0;
// WM_ACTIVATE
constexpr WPARAM WA_INACTIVE = 0;
constexpr WPARAM WA_ACTIVE = 1;
// WM_SETCURSOR: the pointer is over the client area.
constexpr std::uint32_t HTCLIENT = 1;
// One notch of the wheel.
constexpr std::int32_t WHEEL_DELTA = 120;

// Key-state bits of the mouse messages.
constexpr WPARAM MK_LBUTTON = 0x0001;
constexpr WPARAM MK_RBUTTON = 0x0002;
constexpr WPARAM MK_SHIFT = 0x0004;
constexpr WPARAM MK_CONTROL = 0x0008;
constexpr WPARAM MK_MBUTTON = 0x0010;

// Key-message lParam bits beside the repeat count (bits 0-15) and the scan code (16-23).
constexpr LPARAM KF_EXTENDED_BIT = 1 << 24;
constexpr LPARAM KF_ALTDOWN_BIT = 1 << 29;
constexpr LPARAM KF_REPEAT_BIT = 1 << 30;
constexpr LPARAM KF_UP_BIT = static_cast<LPARAM>(1u << 31);

constexpr std::uint32_t CS_CLASSDC = 0x0040;
constexpr std::uint32_t PM_NOREMOVE = 0x0000;
constexpr std::uint32_t PM_REMOVE = 0x0001;

// Virtual-key codes (letters and digits are their upper-case ASCII codes).
constexpr std::uint32_t VK_BACK = 0x08;
constexpr std::uint32_t VK_TAB = 0x09;
constexpr std::uint32_t VK_RETURN = 0x0D;
constexpr std::uint32_t VK_SHIFT = 0x10;
constexpr std::uint32_t VK_CONTROL = 0x11;
constexpr std::uint32_t VK_MENU = 0x12;
constexpr std::uint32_t VK_PAUSE = 0x13;
constexpr std::uint32_t VK_CAPITAL = 0x14;
constexpr std::uint32_t VK_ESCAPE = 0x1B;
constexpr std::uint32_t VK_SPACE = 0x20;
constexpr std::uint32_t VK_PRIOR = 0x21;
constexpr std::uint32_t VK_NEXT = 0x22;
constexpr std::uint32_t VK_END = 0x23;
constexpr std::uint32_t VK_HOME = 0x24;
constexpr std::uint32_t VK_LEFT = 0x25;
constexpr std::uint32_t VK_UP = 0x26;
constexpr std::uint32_t VK_RIGHT = 0x27;
constexpr std::uint32_t VK_DOWN = 0x28;
constexpr std::uint32_t VK_SNAPSHOT = 0x2C;
constexpr std::uint32_t VK_INSERT = 0x2D;
constexpr std::uint32_t VK_DELETE = 0x2E;
constexpr std::uint32_t VK_NUMPAD0 = 0x60;
constexpr std::uint32_t VK_MULTIPLY = 0x6A;
constexpr std::uint32_t VK_ADD = 0x6B;
constexpr std::uint32_t VK_SUBTRACT = 0x6D;
constexpr std::uint32_t VK_DECIMAL = 0x6E;
constexpr std::uint32_t VK_DIVIDE = 0x6F;
constexpr std::uint32_t VK_F1 = 0x70;
constexpr std::uint32_t VK_F4 = 0x73;
constexpr std::uint32_t VK_F12 = 0x7B;
constexpr std::uint32_t VK_NUMLOCK = 0x90;
constexpr std::uint32_t VK_SCROLL = 0x91;
constexpr std::uint32_t VK_OEM_1 = 0xBA;      // ;:
constexpr std::uint32_t VK_OEM_PLUS = 0xBB;   // =+
constexpr std::uint32_t VK_OEM_COMMA = 0xBC;  // ,<
constexpr std::uint32_t VK_OEM_MINUS = 0xBD;  // -_
constexpr std::uint32_t VK_OEM_PERIOD = 0xBE; // .>
constexpr std::uint32_t VK_OEM_2 = 0xBF;      // /?
constexpr std::uint32_t VK_OEM_3 = 0xC0;      // `~
constexpr std::uint32_t VK_OEM_4 = 0xDB;      // [{
constexpr std::uint32_t VK_OEM_5 = 0xDC;      // \|
constexpr std::uint32_t VK_OEM_6 = 0xDD;      // ]}
constexpr std::uint32_t VK_OEM_7 = 0xDE;      // '"

constexpr LPARAM MAKELPARAM(std::int32_t low, std::int32_t high)
{
    return static_cast<LPARAM>((static_cast<std::uint32_t>(low) & 0xFFFFu) |
                               ((static_cast<std::uint32_t>(high) & 0xFFFFu) << 16));
}

// The class's name, procedure and style are kept; 0 when the record is unusable or a class of
// that name exists already, else the class's atom.
std::uint16_t RegisterClassExW(const WNDCLASSEXW* windowClass);
bool UnregisterClassW(const char16_t* className, void* instance);
// A hidden window of a registered class, made by the installed window system (the recording one
// unless another is installed); the size and position are those of the outer frame. None
// without the class or when the window system cannot make it.
HWND CreateWindowExW(std::uint32_t exStyle, const char16_t* className, const char16_t* title, std::uint32_t style,
                     std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height, HWND parent,
                     void* menu, void* instance, void* parameter);
// Frees a window made by CreateWindowExW; its messages still queued lose their window.
bool DestroyWindow(HWND window);

// The next message of the main thread: posted messages first, then the quit request, then the
// messages of the window system's input events. False when there is none.
bool PeekMessageW(MSG* message, HWND window, std::uint32_t filterMin, std::uint32_t filterMax,
                  std::uint32_t removeFlags);
// Characters arrive as messages of their own from the window system's text input: nothing to do.
bool TranslateMessage(const MSG* message);
// Calls the procedure of the message's window class; 0 for a message without a known window.
LRESULT DispatchMessageW(const MSG* message);
bool PostMessageW(HWND window, std::uint32_t message, WPARAM wParam, LPARAM lParam);
// Asks for WM_QUIT (wParam = the exit code) once the posted messages are taken.
void PostQuitMessage(std::int32_t exitCode);
LRESULT DefWindowProcW(HWND window, std::uint32_t message, WPARAM wParam, LPARAM lParam);
HDC BeginPaint(HWND window, PAINTSTRUCT* paint);
bool EndPaint(HWND window, const PAINTSTRUCT* paint);
// The window's pointer image; null hides the system pointer in the client area where the window
// system can. Answers the previous one.
HCURSOR SetCursor(HCURSOR cursor);
// The pointer's position in screen coordinates, as the installed window system has it.
bool GetCursorPos(POINT* point);
// Moves a point of the window's client area into screen coordinates.
bool ClientToScreen(HWND window, POINT* point);
constexpr std::int32_t SM_SWAPBUTTON = 23;
// SM_SWAPBUTTON: non-zero when the user has swapped the left and right mouse buttons. Other
// metrics answer 0.
std::int32_t GetSystemMetrics(std::int32_t index);
// The tick count: milliseconds of the process clock, as the input devices stamp their records.
std::uint32_t GetTickCount();

namespace window {

// Empties the main thread's queue and drops a quit request (tests).
void resetMessages();
// The procedure of a window made by CreateWindowExW, or null.
WNDPROC windowProcedure(HWND window);

} // namespace window
