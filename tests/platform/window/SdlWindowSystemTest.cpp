/*
 * Drives the Win32-style window calls over a real SDL window on the offscreen driver, in one run
 * from creation through a resize to a quit event. The started system is installed with
 * setWindowSystem, so the class, window and message calls that follow work on it. The message
 * queue is shared by the process and is reset before and after.
 */
#include "platform/window/SdlWindowSystem.h"
#include "platform/window/WindowMessages.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <vector>

namespace {

LRESULT ignoringProcedure(HWND, std::uint32_t, WPARAM, LPARAM) { return 0; }

// A real SDL window on the display-less video driver.
TEST(SdlWindowSystemTest, MakesWindowsThatKeepTheirFrameAndReportSizeChanges)
{
    // SDL picks its video driver when the video subsystem starts, so the hint has to come before
    // start.
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
    std::string failure;
    std::unique_ptr<window::SdlWindowSystem> system = window::SdlWindowSystem::start(failure);
    ASSERT_NE(system, nullptr) << failure;
    window::WindowSystem* previous = window::setWindowSystem(system.get());
    window::resetMessages();

    WNDCLASSEXW windowClass;
    windowClass.cbSize = sizeof(WNDCLASSEXW);
    windowClass.lpfnWndProc = &ignoringProcedure;
    windowClass.lpszClassName = u"SdlTestClass";
    ASSERT_NE(RegisterClassExW(&windowClass), 0);
    HWND window = CreateWindowExW(0, u"SdlTestClass", u"Caption", WS_OVERLAPPEDWINDOW, 100, 100, 300, 200, nullptr,
                                  nullptr, nullptr, nullptr);
    ASSERT_NE(window, nullptr);
    RECT client;
    ASSERT_TRUE(GetClientRect(window, &client));
    EXPECT_EQ(client.right, 300 - 16) << "the outer size less the sizing frame";
    EXPECT_EQ(client.bottom, 200 - 16 - 23) << "and the caption";

    ShowWindow(window, SW_SHOWNORMAL);
    // The outer size for a client area of 640 x 480.
    SetWindowPos(window, HWND_TOP, 0, 0, 656, 519, SWP_NOMOVE | SWP_NOZORDER);
    ASSERT_TRUE(GetClientRect(window, &client));
    // The frame is the one seen at creation: 656 - 16 = 640 and 519 - 16 - 23 = 480.
    EXPECT_EQ(client.right, 640);
    EXPECT_EQ(client.bottom, 480);

    // SDL answers the change at once; every waiting message is taken.
    std::vector<tagMSG> sizes;
    MSG message;
    // Draining the queue also matters further down, where the very next message has to be the
    // quit's WM_DESTROY.
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        if (message.message == WM_SIZE) {
            sizes.push_back(message);
        }
    }
    ASSERT_FALSE(sizes.empty());
    EXPECT_EQ(sizes.back().hwnd, window);
    EXPECT_EQ(sizes.back().lParam, MAKELPARAM(640, 480));

    // The process's quit request closes the main window.
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
    ASSERT_TRUE(PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(message.message, WM_DESTROY);
    EXPECT_EQ(message.hwnd, window);

    DestroyWindow(window);
    UnregisterClassW(u"SdlTestClass", nullptr);
    // The previous system goes back while this one still lives; the unique_ptr frees it when the
    // test ends.
    window::setWindowSystem(previous);
    window::resetMessages();
}

} // namespace
