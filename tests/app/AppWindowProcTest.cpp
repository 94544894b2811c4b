/*
 * Window messages are sent straight to the application's window procedure, and the result code,
 * the calls recorded on the test window, the quit requests and the device's state are checked. A
 * subscriber on the shared message delegate runs beside every test and notes what is broadcast and
 * when. The first test has no device yet, while the others call makeDevice first and look at how
 * sizing, Alt+Enter, activation and the cursor reach it. The message queue is shared by the
 * subscriber, which peeks without removing, and the tests, which take the quit requests out.
 */
#include "app/App.h"
#include "app/WindowMessageDelegate.h"
#include "platform/render/RecordingDevice.h"
#include "platform/window/WindowMessages.h"
#include "render/DeviceFixture.h"
#include "support/RecordedReports.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Records what the window-message delegate broadcasts, and whether the window procedure had
// handled the message yet when it did (by the quit request that WM_DESTROY makes).
class Broadcasts {
public:
    // The delegate is a global slot, so it has to be filled before anything can connect to it. As
    // a fixture member this object is built before SetUp runs and goes after TearDown, which keeps
    // the delegate in place for the whole test.
    Broadcasts()
    {
        App::windowMessageDelegate() = Core::makeRef<App::WindowMessageDelegate>();
        m_connection = App::windowMessageDelegate()->connect(this, &Broadcasts::onMessage);
    }
    ~Broadcasts()
    {
        // The connection is let go before the delegate it was made on.
        m_connection.reset();
        App::windowMessageDelegate().reset();
    }
    Broadcasts(const Broadcasts&) = delete;
    Broadcasts& operator=(const Broadcasts&) = delete;

    void onMessage(const tagMSG& message)
    {
        MSG waiting;
        // PM_NOREMOVE leaves a waiting quit request in the queue, so quitRequested() can still
        // find it afterwards. The message is read only if the peek succeeded, since it is
        // uninitialised otherwise.
        const bool quitWaiting = PeekMessageW(&waiting, nullptr, 0, 0, PM_NOREMOVE) && waiting.message == WM_QUIT;
        messages.push_back(message.message);
        handledBefore.push_back(quitWaiting);
        // The procedure receives a window, a message and two parameters, but no time or cursor
        // position, so these fields are expected to be zero.
        EXPECT_EQ(message.time, 0u);
        EXPECT_EQ(message.pt.x, 0);
        EXPECT_EQ(message.pt.y, 0);
    }

    std::vector<std::uint32_t> messages;
    std::vector<bool> handledBefore;

private:
    App::WindowMessageDelegate::ConnectionRef m_connection;
};

class AppWindowProc : public RenderTest::DeviceFixture {
protected:
    void SetUp() override
    {
        DeviceFixture::SetUp();
        window::resetMessages();
    }
    void TearDown() override
    {
        window::resetMessages();
        DeviceFixture::TearDown();
    }

    LRESULT send(std::uint32_t message, WPARAM wParam = 0, LPARAM lParam = 0)
    {
        return App::App::windowProc(&appWindow, message, wParam, lParam);
    }
    // Whether a quit request waits, taking it.
    static bool quitRequested()
    {
        // Taking the message out lets a test tell two requests apart: after one has been seen, the
        // next true needs a new one. A waiting message of another kind is taken too and gives
        // false.
        MSG message;
        return PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE) && message.message == WM_QUIT;
    }
    RECT client() const { return appWindow.clientRect(); }

    Broadcasts broadcasts;
};

TEST_F(AppWindowProc, BeforeTheDeviceExistsOnlyTheCursorQuittingAndTheBroadcastWork)
{
    // 500x300 lies below the 640x480 that sizing enforces once there is a device, so an unchanged
    // client area shows that the bounds are not applied yet.
    appWindow.setClientSize(500, 300);
    EXPECT_EQ(send(WM_SIZE, SIZE_RESTORED, MAKELPARAM(500, 300)), 0);
    EXPECT_EQ(send(WM_ACTIVATE, WA_ACTIVE), 0);
    EXPECT_EQ(send(WM_SYSKEYDOWN, VK_RETURN), 0);
    EXPECT_EQ(send(WM_SETCURSOR), 1);
    EXPECT_EQ(send(WM_PAINT), 0);
    EXPECT_EQ(send(WM_KEYDOWN, 'A'), 0);
    EXPECT_TRUE(appWindow.calls.empty()) << "nothing was resized";
    EXPECT_EQ(client().right, 500);
    EXPECT_FALSE(quitRequested());
    EXPECT_TRUE(d3d::callLog().lines.empty());

    EXPECT_EQ(send(WM_SYSKEYDOWN, 'X'), 0) << "Alt with another key is swallowed";
    EXPECT_FALSE(quitRequested());
    EXPECT_EQ(send(WM_SYSKEYDOWN, VK_F4), 0);
    EXPECT_TRUE(quitRequested()) << "Alt+F4";
    // The request from Alt+F4 was taken just above, so the one found next can only come from
    // WM_DESTROY. The empty queue also makes the handledBefore check at the end meaningful.
    EXPECT_EQ(send(WM_DESTROY), 0);
    EXPECT_TRUE(quitRequested());

    // The list is in sending order and includes messages the procedure acts on itself. The three
    // WM_SYSKEYDOWN entries are Return, X and F4.
    const std::vector<std::uint32_t> expected = {WM_SIZE,       WM_ACTIVATE,   WM_SYSKEYDOWN, WM_SETCURSOR,
                                                 WM_PAINT,      WM_KEYDOWN,    WM_SYSKEYDOWN, WM_SYSKEYDOWN,
                                                 WM_DESTROY};
    EXPECT_EQ(broadcasts.messages, expected);
    EXPECT_FALSE(broadcasts.handledBefore.back()) << "WM_DESTROY was broadcast before it was handled";
}

TEST_F(AppWindowProc, SizingKeepsTheClientAreaWithinItsBoundsAndHandsTheRestToTheDevice)
{
    Render::DeviceSettings settings = settingsForWindow();
    makeDevice(&settings);
    ASSERT_EQ(GetPropW(&appWindow, App::App::kDeviceProperty), device.get());
    ASSERT_TRUE(device->isWindowed());

    // A result of 1 marks a size that had to be corrected, 0 one that was accepted as it was.
    struct Case {
        std::int32_t width;
        std::int32_t height;
        LRESULT result;
        std::int32_t clientWidth;
        std::int32_t clientHeight;
    };
    // Each side is held on its own between 640 and 1920 across and 480 and 1200 down, so 500x1300
    // becomes 640x1200. Compared as signed, -5 would end at 640 instead of 1920. The last row sits
    // exactly on the lower height bound, which is still allowed.
    const Case cases[] = {
        {500, 300, 1, 640, 480},
        {2000, 1300, 1, 1920, 1200},
        {500, 1300, 1, 640, 1200},
        {-5, 700, 1, 1920, 700}, // compared unsigned: far too wide
        {1024, 480, 0, 1024, 480},
    };
    for (const Case& c : cases) {
        // Cleared for each case, so the count of one below belongs to this size alone.
        appWindow.calls.clear();
        appWindow.setClientSize(c.width, c.height);
        EXPECT_EQ(send(WM_SIZE, SIZE_RESTORED, MAKELPARAM(c.width, c.height)), c.result) << c.width << "x" << c.height;
        EXPECT_EQ(client().right, c.clientWidth) << c.width << "x" << c.height;
        EXPECT_EQ(client().bottom, c.clientHeight) << c.width << "x" << c.height;
        if (c.result == 1) {
            ASSERT_EQ(appWindow.calls.size(), 1u);
            // 0x6 is SWP_NOMOVE (0x2) together with SWP_NOZORDER (0x4), so the correction changes
            // nothing but the size.
            EXPECT_NE(appWindow.calls[0].find("0x6)"), std::string::npos) << "position and order kept";
        }
    }

    // A size within the bounds becomes the windowed mode, vertical sync on.
    TestSupport::RecordedReports reports;
    // The reports are recorded only from here on, so nothing the table's sizes reported enters the
    // count of one line.
    appWindow.setClientSize(800, 600);
    EXPECT_EQ(send(WM_SIZE, SIZE_RESTORED, MAKELPARAM(800, 600)), 0);
    const Render::DisplayMode mode = device->getWindowedMode();
    EXPECT_EQ(mode.width, 800u);
    EXPECT_EQ(mode.height, 600u);
    EXPECT_EQ(mode.flags, Render::DisplayMode::kFlagVerticalSync);
    ASSERT_EQ(reports.lines().size(), 1u);
    EXPECT_NE(reports.lines()[0].find("Got displaymode switch( 800x600@"), std::string::npos) << reports.lines()[0];
    EXPECT_NE(reports.lines()[0].find(" windowed)"), std::string::npos);
    EXPECT_TRUE(device->isWindowed());
}

TEST_F(AppWindowProc, AltEnterTogglesFullScreenWhereSizingDoesNothing)
{
    Render::DeviceSettings settings = settingsForWindow();
    makeDevice(&settings);
    EXPECT_EQ(send(WM_SYSKEYDOWN, VK_RETURN), 0);
    EXPECT_FALSE(device->isWindowed());

    TestSupport::RecordedReports reports;
    // Calls made while switching to full screen are dropped, so the list shows only what WM_SIZE
    // causes. In windowed mode 500x300 would have been enlarged to 640x480.
    appWindow.calls.clear();
    appWindow.setClientSize(500, 300);
    EXPECT_EQ(send(WM_SIZE, SIZE_RESTORED, MAKELPARAM(500, 300)), 0);
    EXPECT_TRUE(appWindow.calls.empty());
    EXPECT_TRUE(reports.lines().empty()) << "no mode switch in full screen";

    EXPECT_EQ(send(WM_SYSKEYDOWN, VK_RETURN), 0);
    EXPECT_TRUE(device->isWindowed());
}

TEST_F(AppWindowProc, ActivationAndTheCursorGoToTheDevice)
{
    Render::DeviceSettings settings = settingsForWindow();
    makeDevice(&settings);
    std::vector<std::string> events;
    // Both callbacks append to the same vector, which preserves the order between the two
    // delegates.
    struct Listener {
        std::vector<std::string>* events;
        void activated(Render::Device*) { events->push_back("activated"); }
        void deactivated(Render::Device*) { events->push_back("deactivated"); }
    } listener{&events};
    // The connections are declared after the listener, so they are destroyed before it and before
    // the vector it writes to.
    const auto activated = device->activatedDelegate().connect(&listener, &Listener::activated);
    const auto deactivated = device->deactivatedDelegate().connect(&listener, &Listener::deactivated);

    // The values 1 and 2 both count as activation; a test for WA_ACTIVE alone would miss the
    // window being clicked.
    EXPECT_EQ(send(WM_ACTIVATE, WA_INACTIVE), 0);
    EXPECT_EQ(send(WM_ACTIVATE, WA_ACTIVE), 0);
    EXPECT_EQ(send(WM_ACTIVATE, 2), 0) << "activated by a click";
    EXPECT_EQ(events, (std::vector<std::string>{"deactivated", "activated", "activated"}));

    // The procedure answers 1 to WM_SETCURSOR even without a device, so the result proves little
    // here; the freshly cleared log shows that the device was reached.
    d3d::callLog().clear();
    EXPECT_EQ(send(WM_SETCURSOR, reinterpret_cast<WPARAM>(&appWindow), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE)), 1);
    EXPECT_TRUE(d3d::callLog().contains("ShowCursor(1)"));
}

} // namespace
