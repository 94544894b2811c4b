/*
 * Checks class registration, window creation, the message queue and the cursor against a window
 * system that needs no display. The fixture installs a ScriptedSystem and registers "TestClass"
 * before each test, and undoes both afterwards. A test fills the system's input, PeekMessageW
 * draws it into the queue through pollMessages, and DispatchMessageW hands a message to
 * recordingProcedure. That procedure's calls land in a static list which the tests compare.
 */
#include "platform/window/WindowMessages.h"
#include "platform/window/WindowSystem.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

namespace {

// A window procedure is a plain function pointer with no object behind it, so its log is static.
// It outlives a test, which is why SetUp clears it.
std::vector<std::string>& procedureCalls()
{
    static std::vector<std::string> calls;
    return calls;
}

// Logs "message:wParam:lParam" in decimal. The result 7 tells a dispatch that reached the
// procedure from one that found none and gave 0.
LRESULT recordingProcedure(HWND, std::uint32_t message, WPARAM wParam, LPARAM lParam)
{
    procedureCalls().push_back(std::to_string(message) + ":" + std::to_string(wParam) + ":" + std::to_string(lParam));
    return 7;
}

// A window system whose input is a list the test fills.
class ScriptedSystem final : public window::WindowSystem {
public:
    std::unique_ptr<window::Window> createWindow(const window::WindowCreation& creation) override
    {
        created.push_back(creation);
        return std::make_unique<window::RecordingWindow>(creation.style, creation.outer);
    }
    // Hands the input over once: it is appended behind what already waits and then cleared, so a
    // second poll adds nothing. The count rises even when there was no input.
    void pollMessages(std::deque<tagMSG>& messages) override
    {
        ++polls;
        messages.insert(messages.end(), input.begin(), input.end());
        input.clear();
    }
    void showPointer(bool show) override { pointer.push_back(show); }
    bool isForeground(const window::Window*) const override { return true; }

    std::vector<window::WindowCreation> created;
    std::vector<tagMSG> input;
    std::vector<bool> pointer;
    int polls = 0;
};

class WindowMessagesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        window::resetMessages();
        procedureCalls().clear();
        m_previous = window::setWindowSystem(&system);
        WNDCLASSEXW windowClass;
        windowClass.cbSize = sizeof(WNDCLASSEXW);
        windowClass.style = CS_CLASSDC;
        windowClass.lpfnWndProc = &recordingProcedure;
        windowClass.lpszClassName = u"TestClass";
        ASSERT_NE(RegisterClassExW(&windowClass), 0);
    }
    void TearDown() override
    {
        // The class goes and the previous system returns before the fixture's own system member is
        // destroyed, so no later call can reach it through the installed pointer.
        UnregisterClassW(u"TestClass", nullptr);
        window::setWindowSystem(m_previous);
        window::resetMessages();
    }

    // lParam keeps the default of tagMSG, which the dispatch test sees as 0.
    static tagMSG input(HWND window, std::uint32_t id, WPARAM wParam)
    {
        tagMSG message;
        message.hwnd = window;
        message.message = id;
        message.wParam = wParam;
        return message;
    }

    ScriptedSystem system;

private:
    window::WindowSystem* m_previous = nullptr;
};

TEST_F(WindowMessagesTest, ClassesNeedANameAProcedureAndTheRecordSizeAndAreRegisteredOnce)
{
    WNDCLASSEXW windowClass;
    windowClass.cbSize = sizeof(WNDCLASSEXW);
    windowClass.lpfnWndProc = &recordingProcedure;
    windowClass.lpszClassName = u"TestClass";
    EXPECT_EQ(RegisterClassExW(&windowClass), 0) << "the name is taken";
    // Each step mends the fault of the one before and brings in a new one, so every refusal has a
    // single cause: the empty name, then the missing procedure, then the wrong record size.
    windowClass.lpszClassName = u"";
    EXPECT_EQ(RegisterClassExW(&windowClass), 0);
    windowClass.lpszClassName = u"Other";
    windowClass.lpfnWndProc = nullptr;
    EXPECT_EQ(RegisterClassExW(&windowClass), 0);
    windowClass.lpfnWndProc = &recordingProcedure;
    windowClass.cbSize = 4;
    EXPECT_EQ(RegisterClassExW(&windowClass), 0);
    EXPECT_EQ(RegisterClassExW(nullptr), 0);
    EXPECT_EQ(CreateWindowExW(0, u"Unknown", u"t", WS_OVERLAPPEDWINDOW, 0, 0, 10, 10, nullptr, nullptr, nullptr,
                              nullptr),
              nullptr);
}

TEST_F(WindowMessagesTest, WindowsComeFromTheWindowSystemAndDispatchToTheirClassProcedure)
{
    HWND window = CreateWindowExW(0, u"TestClass", u"Caption", WS_OVERLAPPEDWINDOW, 100, 100, 300, 200,
                                  GetDesktopWindow(), nullptr, nullptr, nullptr);
    ASSERT_NE(window, nullptr);
    ASSERT_EQ(system.created.size(), 1u);
    EXPECT_EQ(system.created[0].title, u"Caption");
    EXPECT_EQ(system.created[0].outer.left, 100);
    // The outer rectangle holds edges, not a size: top 100 plus height 200 gives bottom 300.
    EXPECT_EQ(system.created[0].outer.bottom, 300);
    EXPECT_EQ(window::windowProcedure(window), &recordingProcedure);

    const tagMSG message = input(window, WM_PAINT, 3);
    EXPECT_EQ(DispatchMessageW(&message), 7);
    // WM_PAINT is 15, followed by wParam 3 and the default lParam 0.
    EXPECT_EQ(procedureCalls(), std::vector<std::string>{"15:3:0"});
    const tagMSG threadMessage = input(nullptr, WM_PAINT, 3);
    EXPECT_EQ(DispatchMessageW(&threadMessage), 0) << "no window, no procedure";

    EXPECT_TRUE(DestroyWindow(window));
    // The handle is stale by now: a second destroy reports failure, and the window no longer has a
    // procedure.
    EXPECT_FALSE(DestroyWindow(window));
    EXPECT_EQ(window::windowProcedure(window), nullptr);
}

TEST_F(WindowMessagesTest, PostedMessagesComeFirstThenTheQuitRequestThenInput)
{
    HWND window = CreateWindowExW(0, u"TestClass", u"", WS_OVERLAPPEDWINDOW, 0, 0, 300, 200, nullptr, nullptr,
                                  nullptr, nullptr);
    system.input = {input(window, WM_KEYDOWN, 'A'), input(window, WM_CHAR, 'a')};
    // The calls run against the expected order on purpose: input is ready first, then quit is
    // requested, then WM_SIZE is posted. The size still comes out first and the quit second.
    PostQuitMessage(3);
    PostMessageW(window, WM_SIZE, 0, MAKELPARAM(640, 480));

    MSG message;
    ASSERT_TRUE(PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE));
    EXPECT_EQ(message.message, WM_SIZE) << "peeking leaves the message";
    std::vector<std::uint32_t> taken;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        taken.push_back(message.message);
        if (message.message == WM_QUIT) {
            EXPECT_EQ(message.wParam, 3u);
        }
    }
    EXPECT_EQ(taken, (std::vector<std::uint32_t>{WM_SIZE, WM_QUIT, WM_KEYDOWN, WM_CHAR}));
    // The peek that ended the loop found nothing and left the record as it was, so it still holds
    // the last message taken.
    EXPECT_EQ(message.message, WM_CHAR);
    DestroyWindow(window);
}

TEST_F(WindowMessagesTest, InputIsPolledOnlyWhenTheQueueIsEmptyAndADestroyedWindowsMessagesLoseIt)
{
    HWND window = CreateWindowExW(0, u"TestClass", u"", WS_OVERLAPPEDWINDOW, 0, 0, 300, 200, nullptr, nullptr,
                                  nullptr, nullptr);
    system.input = {input(window, WM_KEYDOWN, 'A'), input(window, WM_KEYUP, 'A')};
    MSG message;
    // This one poll brings both key messages into the queue, so the next peek can be served
    // without polling.
    ASSERT_TRUE(PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(system.polls, 1);
    DestroyWindow(window);
    ASSERT_TRUE(PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(system.polls, 1) << "the second message was waiting already";
    EXPECT_EQ(message.message, WM_KEYUP);
    // Destroying the window keeps its waiting message but clears the handle in it, so a dispatch
    // finds no window to call.
    EXPECT_EQ(message.hwnd, nullptr);
    EXPECT_FALSE(PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(system.polls, 2);
}

TEST_F(WindowMessagesTest, SetCursorShowsThePointerOnlyWithACursorAndTellsOnlyChanges)
{
    int image = 0;
    // SetCursor returns the cursor set before. The first null already hides the pointer, the
    // second changes nothing and is not passed on, so four calls leave three entries.
    EXPECT_EQ(SetCursor(nullptr), nullptr);
    EXPECT_EQ(SetCursor(nullptr), nullptr);
    EXPECT_EQ(SetCursor(&image), nullptr);
    EXPECT_EQ(SetCursor(nullptr), &image);
    EXPECT_EQ(system.pointer, (std::vector<bool>{false, true, false}));
    SetCursor(&image);
}

} // namespace
