/*
 * Checks the window functions that work without a window system: the frame arithmetic, the call
 * log of RecordingWindow with its properties, and the replaceable desktop window. A
 * RecordingWindow is passed as the handle itself, so the calls act on it and the test reads its
 * log directly.
 */
#include "platform/window/Window.h"

#include <gtest/gtest.h>

namespace {

TEST(WindowTest, AdjustWindowRectGrowsByTheStylesFrame)
{
    struct Case {
        std::uint32_t style;
        bool menu;
        RECT expected;
    };
    // From {100, 100, 1380, 820} the overlapped style adds 8 on each side and 23 more on top: 100
    // - 8 - 23 = 69. A menu takes another 20, giving 49. A bare popup adds nothing, and WS_BORDER
    // adds 1 all round.
    const Case cases[] = {
        {WS_OVERLAPPEDWINDOW, false, {92, 69, 1388, 828}},
        {WS_CLIPSIBLINGS | WS_OVERLAPPEDWINDOW, true, {92, 49, 1388, 828}},
        {WS_POPUP | WS_CLIPSIBLINGS | WS_SYSMENU | WS_MINIMIZEBOX, false, {100, 100, 1380, 820}},
        {WS_POPUP | WS_BORDER, false, {99, 99, 1381, 821}},
    };
    for (const Case& c : cases) {
        RECT rect{100, 100, 1380, 820};
        ASSERT_TRUE(AdjustWindowRect(&rect, c.style, c.menu));
        EXPECT_EQ(rect.left, c.expected.left) << std::hex << c.style;
        EXPECT_EQ(rect.top, c.expected.top) << std::hex << c.style;
        EXPECT_EQ(rect.right, c.expected.right) << std::hex << c.style;
        EXPECT_EQ(rect.bottom, c.expected.bottom) << std::hex << c.style;
    }
}

TEST(WindowTest, RecordingWindowLogsCallsAndKeepsItsClientArea)
{
    window::RecordingWindow window(WS_OVERLAPPEDWINDOW, RECT{0, 0, 1296, 759});
    RECT client;
    ASSERT_TRUE(GetClientRect(&window, &client));
    // 1296 - 16 = 1280, and 759 - 16 - 23 = 720.
    EXPECT_EQ(client.right, 1280);
    EXPECT_EQ(client.bottom, 720);

    EXPECT_EQ(SetWindowLongW(&window, GWL_STYLE, WS_POPUP), WS_OVERLAPPEDWINDOW);
    SetWindowPos(&window, HWND_TOP, 5, 6, 0, 0, SWP_NOSIZE | SWP_FRAMECHANGED);
    MoveWindow(&window, 0, 0, 800, 600, true);
    ShowWindow(&window, SW_RESTORE);
    UpdateWindow(&window);
    // The log keeps arguments as passed, even the size that SWP_NOSIZE makes meaningless. 0x21 is
    // SWP_NOSIZE (0x1) with SWP_FRAMECHANGED (0x20).
    const std::vector<std::string> expected = {"SetWindowLongW(-16, 0x80000000)", "SetWindowPos(0, 5, 6, 0, 0, 0x21)",
                                               "MoveWindow(0, 0, 800, 600, 1)", "ShowWindow(9)", "UpdateWindow()"};
    EXPECT_EQ(window.calls, expected);
    ASSERT_TRUE(GetClientRect(&window, &client));
    EXPECT_EQ(client.right, 800) << "a popup has no frame";
    EXPECT_EQ(client.bottom, 600);

    int device = 0;
    EXPECT_TRUE(SetPropW(&window, u"Device", &device));
    EXPECT_EQ(GetPropW(&window, u"Device"), &device);
    EXPECT_EQ(RemovePropW(&window, u"Device"), &device);
    EXPECT_EQ(GetPropW(&window, u"Device"), nullptr);
    EXPECT_FALSE(SetPropW(nullptr, u"Device", &device));
}

TEST(WindowTest, TheDesktopWindowCanBeReplaced)
{
    HWND builtIn = GetDesktopWindow();
    ASSERT_NE(builtIn, nullptr);
    window::RecordingWindow replacement;
    EXPECT_EQ(window::setDesktopWindow(&replacement), builtIn);
    EXPECT_EQ(GetDesktopWindow(), &replacement);
    // Null brings the built-in window back, and has to do so before the local replacement is
    // destroyed.
    window::setDesktopWindow(nullptr);
    EXPECT_EQ(GetDesktopWindow(), builtIn);
}

} // namespace
