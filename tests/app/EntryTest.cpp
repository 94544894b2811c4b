/*
 * Drives the application's entry point at three levels: passes of the main loop, whole program
 * runs of the shader compiler, and the writing of command-line keys to the registry's application
 * page. In the loop tests a window's messages reach a counting application through the global
 * window-message delegate, so a pass is judged by what was counted. The program runs use relative
 * paths, so each test first moves the process into a folder of its own and then looks at the exit
 * code and the archive.
 */
#include "AppFixture.h"

#include "app/App.h"
#include "app/AppBase.h"
#include "app/CommandLine.h"
#include "app/Entry.h"
#include "app/WindowMessageDelegate.h"
#include "core/Messaging/Method.h"
#include "platform/os/Fatal.h"
#include "platform/window/WindowMessages.h"
#include "shared/Sync/TimeInfo.h"
#include "support/ClientServices.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// An application that counts what the loop asks of it.
class CountingApp : public App::AppBase {
public:
    void Initialize(HWND, const App::CommandLine&, const Shared::TimeInfo&) override {}
    void onInitialized() override {}
    bool update(const Shared::TimeInfo&) override
    {
        ++updates;
        return goOn;
    }
    void render() override { ++renders; }
    void shutdown() override {}
    void onWindowMessage(const tagMSG& message) override { heard.push_back(message.message); }

    int updates = 0;
    int renders = 0;
    bool goOn = true;
    std::vector<std::uint32_t> heard;
};

// The message queue and the delegate outlive a single test, so SetUp starts from an empty queue
// and TearDown leaves neither messages nor a delegate to the next one.
class EntryLoop : public ::testing::Test {
protected:
    void SetUp() override
    {
        window::resetMessages();
        App::windowMessageDelegate() = Core::makeRef<App::WindowMessageDelegate>();
        // The connection is stored globally but points at app, a member of this fixture, so it has
        // to be dropped before the fixture goes.
        App::windowMessageConnection() = App::windowMessageDelegate()->connect(
            Core::Method<App::AppBase, const tagMSG&>(&app, &App::AppBase::onWindowMessage));
        WNDCLASSEXW windowClass;
        windowClass.cbSize = sizeof(WNDCLASSEXW);
        windowClass.style = CS_CLASSDC;
        windowClass.lpfnWndProc = &App::App::windowProc;
        windowClass.lpszClassName = App::Entry::kWindowClass;
        ASSERT_NE(RegisterClassExW(&windowClass), 0);
        window = CreateWindowExW(0, App::Entry::kWindowClass, App::Entry::kWindowTitle, WS_OVERLAPPEDWINDOW, 100, 100,
                                 300, 200, nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(window, nullptr);
    }
    void TearDown() override
    {
        // The window goes first: a window class can be unregistered only when no window of it is
        // left, and destroying a window still sends messages to its procedure while the delegate
        // is in place.
        DestroyWindow(window);
        UnregisterClassW(App::Entry::kWindowClass, nullptr);
        App::windowMessageConnection().reset();
        App::windowMessageDelegate().reset();
        window::resetMessages();
    }

    App::Entry::Pass pass() { return App::Entry::runPass(app, time, 0); }

    CountingApp app;
    Shared::TimeInfo time;
    HWND window = nullptr;
};

// Two posted messages take two passes without an update. The third pass finds none waiting and
// runs a frame, for one update and one render; the fourth updates again, gets false and ends, so
// the counts finish at 2 and 1.
TEST_F(EntryLoop, AWaitingMessageTakesThePassAndFramesRunOnlyWhenNoneWaits)
{
    PostMessageW(window, WM_PAINT, 0, 0);
    PostMessageW(window, WM_KEYDOWN, 'A', 0);
    EXPECT_EQ(pass(), App::Entry::Pass::Message);
    EXPECT_EQ(app.updates, 0);
    EXPECT_EQ(pass(), App::Entry::Pass::Message);
    EXPECT_EQ(app.updates, 0);
    EXPECT_EQ(app.heard, (std::vector<std::uint32_t>{WM_PAINT, WM_KEYDOWN})) << "through the window-message delegate";

    EXPECT_EQ(pass(), App::Entry::Pass::Frame);
    EXPECT_EQ(app.updates, 1);
    EXPECT_EQ(app.renders, 1);

    app.goOn = false;
    EXPECT_EQ(pass(), App::Entry::Pass::Quit);
    EXPECT_EQ(app.updates, 2);
    EXPECT_EQ(app.renders, 1) << "no render after the update asked to end";
}

TEST_F(EntryLoop, TheLoopEndsWithTheQuitThatClosingTheWindowRequests)
{
    PostMessageW(window, WM_DESTROY, 0, 0);
    App::Entry::runMainLoop(app, time, 0);
    // WM_DESTROY stands alone here, so the quit request that follows it is not passed on to the
    // application.
    EXPECT_EQ(app.heard, std::vector<std::uint32_t>{WM_DESTROY});
    EXPECT_EQ(app.updates, 0) << "the quit request is taken before a frame runs";
}

// A working folder of the test's own for the whole program's run.
class ProgramFolder {
public:
    ProgramFolder()
    {
        // The random number keeps the folders of different processes apart, the counter those
        // within one process.
        static std::atomic<int> counter{0};
        m_path = fs::temp_directory_path() /
                 ("merchant-entry-" + std::to_string(std::random_device()()) + "-" + std::to_string(counter++));
        fs::create_directories(m_path);
        m_previous = fs::current_path();
        fs::current_path(m_path);
    }
    ~ProgramFolder()
    {
        fs::current_path(m_previous);
        // With an error code the removal reports failure instead of throwing out of the
        // destructor; a folder that cannot be removed is left behind.
        std::error_code ignored;
        fs::remove_all(m_path, ignored);
    }
    ProgramFolder(const ProgramFolder&) = delete;
    ProgramFolder& operator=(const ProgramFolder&) = delete;

    void write(const std::string& relative, const std::string& bytes) const
    {
        fs::create_directories((m_path / relative).parent_path());
        std::ofstream(m_path / relative, std::ios::binary) << bytes;
    }
    std::string read(const std::string& relative) const
    {
        std::ifstream in(m_path / relative, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    const fs::path& path() const { return m_path; }

private:
    fs::path m_path;
    fs::path m_previous;
};

int runProgram(std::vector<std::string_view> arguments) { return App::Entry::run(App::CommandLine::parse(arguments)); }

// Nothing in the test makes the out folder, so the program has to. Names and contents are searched
// as plain bytes, which works only while the archive stores them uncompressed.
TEST(EntryProgram, TheShaderCompilerArchivesTheShadersAndEndsTheLoopWithExitCodeZero)
{
    ProgramFolder folder;
    folder.write("shader/water.vsh", "vertex");
    folder.write("shader/water.vshi", "instanced");
    folder.write("shader/water.psh", "pixel");
    folder.write("shader/water.fx", "source");
    EXPECT_EQ(runProgram({"-app", "compiler", "-D", "FOG", "-D", "LEVEL=2", "-o", "out/sc_test.fuk"}), 0);

    const std::string archive = folder.read("out/sc_test.fuk");
    ASSERT_GE(archive.size(), 16u);
    EXPECT_EQ(archive.substr(0, 4), std::string("\x78\x56\x34\x12", 4));
    for (const char* name : {"water.vsh", "water.vshi", "water.psh", "vertex", "instanced", "pixel"}) {
        EXPECT_NE(archive.find(name), std::string::npos) << name;
    }
    EXPECT_EQ(archive.find("water.fx"), std::string::npos) << "sources stay out";
}

TEST(EntryProgram, TheShaderCompilerArchivesTheShadersMadeBesideASource)
{
    ProgramFolder folder;
    // Only the source is written, so the three shader files found in the archive must have been
    // made by the program from sky.fx.
    folder.write("shader/sky.fx", "source");
    EXPECT_EQ(runProgram({"-app", "compiler", "-D", "FOG", "-o", "sc_sky.fuk"}), 0);

    const std::string archive = folder.read("sc_sky.fuk");
    for (const char* name : {"sky.vsh", "sky.vshi", "sky.psh"}) {
        EXPECT_NE(archive.find(name), std::string::npos) << name;
    }
}

TEST(EntryProgram, TheShaderCompilerNeedsItsFolderAndAnOutFile)
{
    {
        ProgramFolder folder;
        // A fatal error ends the process, so EXPECT_EXIT runs the program in a child. The folder
        // is empty here; the second case has a shader, which leaves the missing -o as its only
        // error.
        EXPECT_EXIT(runProgram({"-app", "compiler", "-o", "f.fuk"}), ::testing::ExitedWithCode(os::kFatalExitCode),
                    "ShaderCacheBuilder\\([0-9]+\\) : Error in 'ShaderCacheBuilder::Initialize' :\n"
                    "shader dir not found");
    }
    {
        ProgramFolder folder;
        folder.write("shader/water.vsh", "vertex");
        EXPECT_EXIT(runProgram({"-app", "compiler", "-D", "FOG"}), ::testing::ExitedWithCode(os::kFatalExitCode),
                    "no -o \\(out file\\)");
    }
}

TEST(EntryProgram, AShaderArchiveThatCannotBeWrittenIsAFailure)
{
    ProgramFolder folder;
    // The shader folder exists but holds nothing to archive, which gives exit code 1 and no file
    // rather than the fatal exit.
    folder.write("shader/notes.txt", "no shader here");
    EXPECT_EQ(runProgram({"-app", "compiler", "-o", "sc_0.fuk"}), 1);
    EXPECT_FALSE(fs::exists(folder.path() / "sc_0.fuk"));
    folder.write("shader/water.vsh", "vertex");
    EXPECT_EQ(runProgram({"-app", "compiler", "-o", "../sc_0.fuk"}), 1) << "only inside the working folder";
    EXPECT_FALSE(fs::exists(folder.path().parent_path() / "sc_0.fuk"));
}

} // namespace

namespace {

TEST(EntryKeys, TheCommandLineFillsThePageApplication)
{
    AppTest::StartedApplicationCore core({});
    ASSERT_TRUE(core.started());
    Core::RegistryPage& page = *Core::Registry::instance()->findPage(Core::Registry::kApplicationPage);
    App::Entry::writeApplicationKeys(page, App::CommandLine::parse({}));
    EXPECT_EQ(core.key(Core::Registry::kMemoryMode), 0);
    EXPECT_EQ(core.key(Core::Registry::kNettrack), 0);
    EXPECT_EQ(core.key(Core::Registry::kSafeMode), 0);
    EXPECT_EQ(core.key(Core::Registry::kMaxSoundCfg), 6);
    // Without "-app compiler" the key is absent, which is not the same as a stored 0.
    EXPECT_FALSE(page.hasValue(Core::StringDatabase::instance()->intern(Core::Registry::kShaderCompiler)));

    App::Entry::writeApplicationKeys(
        page, App::CommandLine::parse({"-d", "-nettrack", "-safe", "-sound51", "-sound20", "-app", "compiler"}));
    EXPECT_EQ(core.key(Core::Registry::kMemoryMode), 1);
    EXPECT_EQ(core.key(Core::Registry::kNettrack), 1);
    EXPECT_EQ(core.key(Core::Registry::kSafeMode), 1);
    // With both sound switches given, the later -sound20 decides the value.
    EXPECT_EQ(core.key(Core::Registry::kMaxSoundCfg), 2);
    EXPECT_EQ(core.key(Core::Registry::kShaderCompiler), 1);
}

} // namespace
