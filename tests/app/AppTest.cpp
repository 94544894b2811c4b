/*
 * Checks the application from mounting its archives through start-up and running frames to
 * shutdown. Each test starts a core over its own folder of files; the AppStart tests then build an
 * App on it, call Initialize with a chosen command line and read the results from the registry,
 * the recording window and device, and the app's objects. Initialize only queues the start-up
 * requests, so tests that need their effects call frame until initDone. The core is declared
 * before the app in each test and is therefore destroyed after it.
 */
#include "AppFixture.h"

#include "app/App.h"
#include "app/CommandLine.h"
#include "app/FukHelperHelper.h"
#include "app/InitRequestSingleton.h"
#include "app/InitRequests.h"
#include "client/Client.h"
#include "services/integration/ConsoleUtility.h"
#include "services/integration/Platform_Win32.h"
#include "client/CursorManager.h"
#include "core/Vfs/Buffer.h"
#include "core/Vfs/FsHandle.h"
#include "core/Vfs/FsRoot.h"
#include "core/Vfs/GenericManager.h"
#include "core/Vfs/httpd/Httpd.h"
#include "platform/render/RecordingDevice.h"
#include "platform/window/WindowMessages.h"
#include "render/Camera.h"
#include "render/Device_Dx9.h"
#include "shared/Data/Files/DataMgr.h"
#include "shared/Map/NavMap.h"
#include "shared/Sync/TimeInfo.h"
#include "support/ClientServices.h"
#include "support/FlatArchive.h"

#include "client/Ui/UiProxySet.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace {

using AppTest::StartedApplicationCore;

// Reads through the virtual file system, so the result shows which mounted source wins. A missing
// or unreadable file gives a marker text, which makes a comparison fail with a readable message
// instead of a crash.
std::string contentAt(const char* path)
{
    const Core::FsNode* node = Core::FsRoot::instance()->findNode(path);
    if (node == nullptr) {
        return "<none>";
    }
    const Core::RefPtr<Core::FsHandle> handle = node->open();
    const Core::RefPtr<Core::Buffer> all = handle ? handle->readAll() : nullptr;
    return all ? std::string(all->data(), all->size()) : "<unreadable>";
}

App::CommandLine line(std::vector<std::string_view> arguments) { return App::CommandLine::parse(arguments); }

// One frame of the main loop for the application: the core's tick, then its update. Between
// frames it waits for a read to end (the loads wait for reads), at most a short while.
// The frames the game's client has run its UI proxies in (none without a client).
std::uint32_t proxyFrames(App::App& app)
{
    // Zero has two meanings here, no client yet or a client that has run no frame, so a test that
    // relies on it checks the client separately.
    Client::ClientData* client = app.game().getClient();
    Client::UiProxySet* proxies = client != nullptr ? client->getUiProxies() : nullptr;
    return proxies != nullptr ? proxies->logbook().frames() : 0;
}

bool frame(App::App& app, const Shared::TimeInfo& time)
{
    const Core::GenericManager* manager = Core::GenericManager::instance();
    // Taken before the tick: a read that ends during this frame then already counts, and the wait
    // below need not sit out its limit.
    const std::uint64_t seen = manager->endedReads();
    TestSupport::StartedCore::frame();
    const bool goOn = app.update(time);
    if (!app.initDone()) {
        manager->waitForEndedReads(seen, 50);
    }
    return goOn;
}

TEST(AppArchives, AnOnlyNumberedArchiveIsMountedInFrontWhileTheDataArchiveStaysBehindLooseFiles)
{
    // Each file name tests one step of the order: a.txt is in all three places and comes from
    // dovar3, b.txt is loose and in dovar and comes from the folder, c.txt is only in dovar. The
    // text from loca shows that this archive is mounted as well.
    StartedApplicationCore core({
        {"dovar.fuk", TestSupport::flatArchive({{"a.txt", "dovar"}, {"b.txt", "dovar"}, {"c.txt", "dovar"}})},
        {"dovar3.fuk", TestSupport::flatArchive({{"a.txt", "dovar3"}})},
        {"loca.fuk", TestSupport::flatArchive({{"texts.txt", "loca"}})},
        {"a.txt", "loose"},
        {"b.txt", "loose"},
    });
    ASSERT_TRUE(core.started());
    App::App::mountArchives();
    EXPECT_EQ(contentAt("/a.txt"), "dovar3");
    EXPECT_EQ(contentAt("/b.txt"), "loose");
    EXPECT_EQ(contentAt("/c.txt"), "dovar");
    EXPECT_EQ(contentAt("/texts.txt"), "loca");
}

TEST(AppArchives, ALaterNumberedArchiveOverridesAnEarlierOne)
{
    StartedApplicationCore core({
        {"dovar0.fuk", TestSupport::flatArchive({{"a.txt", "dovar0"}, {"b.txt", "dovar0"}})},
        {"dovar9.fuk", TestSupport::flatArchive({{"a.txt", "dovar9"}})},
    });
    ASSERT_TRUE(core.started());
    App::App::mountArchives();
    EXPECT_EQ(contentAt("/a.txt"), "dovar9");
    // The override works file by file: dovar9 has no b.txt, so the one in dovar0 still shows.
    EXPECT_EQ(contentAt("/b.txt"), "dovar0");
}

// The device script, call log and window messages are shared by the whole process, so they are
// reset before each test and, apart from the log, after it. The window and services are members
// and so outlive the core and app that a test body creates.
class AppStart : public ::testing::Test {
protected:
    void SetUp() override
    {
        d3d::resetScript();
        d3d::callLog().clear();
        window::resetMessages();
    }
    void TearDown() override
    {
        d3d::resetScript();
        window::resetMessages();
    }

    window::RecordingWindow window;
    Shared::TimeInfo time;
    TestSupport::ClientServices services;
};

TEST_F(AppStart, BuildingArchivesLeavesTheWebServerOffAndUsesTheNullDevice)
{
    StartedApplicationCore core(AppTest::ruleFiles());
    ASSERT_TRUE(core.started());
    auto app = Core::makeRef<App::App>(core.core());
    // The web frontend is asked for together with the archiver, to show that the archiver wins.
    app->Initialize(&window, line({"-archiver", "-webfrontend", "-httpaddress", "127.0.0.1", "-httpport", "0"}), time);

    // key() gives -1 for a missing entry, so the 0 expected below proves that the value was
    // written and not merely left out.
    EXPECT_EQ(StartedApplicationCore::key(Core::Registry::kBuildArchives), 1);
    EXPECT_EQ(StartedApplicationCore::key(Core::Registry::kHttpActive), 0);
    EXPECT_TRUE(app->archiver());
    EXPECT_FALSE(app->webFrontend());
    ASSERT_NE(app->httpd(), nullptr);
    EXPECT_FALSE(app->httpd()->localAddress().has_value()) << "not listening";

    ASSERT_NE(app->device(), nullptr);
    const d3d::RecordingDevice* recording = d3d::recordingDevice(app->device()->d3dDevice());
    ASSERT_NE(recording, nullptr);
    // Direct3D's NULLREF device draws nothing, which is enough for building archives.
    EXPECT_EQ(recording->deviceType(), D3DDEVTYPE_NULLREF);
    // The four requests of a normal start and the archive builder.
    EXPECT_EQ(app->requestCount(), 5u) << "the archive builder is queued last";
    app->shutdown();
}

TEST_F(AppStart, NetworkGamesReachTheLobbyServiceThatLobbyIniNames)
{
    TestSupport::FolderFiles files = AppTest::ruleFiles();
    // The file must be in the folder before the core starts over it. The expected values are read
    // straight after Initialize, without running a frame.
    files.emplace_back("ini/lobby.ini", "[Lobby]\nHost = 127.0.0.1\nPort = 61200\n");
    StartedApplicationCore core(files);
    ASSERT_TRUE(core.started());
    auto app = Core::makeRef<App::App>(core.core());
    app->Initialize(&window, line({"-archiver"}), time);
    EXPECT_EQ(app->game().networkConfig().lobbyHost, "127.0.0.1");
    EXPECT_EQ(app->game().networkConfig().lobbyPort, 61200);
    app->shutdown();
}

TEST_F(AppStart, TheWebFrontendListensAndTheDeviceAndCameraAreSetUp)
{
    StartedApplicationCore core(AppTest::ruleFiles());
    ASSERT_TRUE(core.started());
    auto app = Core::makeRef<App::App>(core.core());
    // Port 0 lets the system pick a free port, so the test cannot collide with another listener;
    // only the address is compared below.
    app->Initialize(&window, line({"-webfrontend", "-httpaddress", "127.0.0.1", "-httpport", "0"}), time);

    EXPECT_EQ(StartedApplicationCore::key(Core::Registry::kBuildArchives), 0);
    EXPECT_EQ(StartedApplicationCore::key(Core::Registry::kHttpActive), 1);
    ASSERT_TRUE(app->httpd()->localAddress().has_value());
    // The address as one number with the first part highest: 0x7F is 127, then 0, 0 and 1, which
    // is 127.0.0.1.
    EXPECT_EQ(app->httpd()->localAddress()->ipv4, 0x7F000001u);
    EXPECT_EQ(app->requestCount(), 4u);

    // The window is shown before the device sets itself up on it.
    ASSERT_FALSE(window.calls.empty());
    EXPECT_EQ(window.calls.front(), "ShowWindow(1)");
    EXPECT_EQ(GetPropW(&window, App::App::kDeviceProperty), app->device());
    const d3d::RecordingDevice* recording = d3d::recordingDevice(app->device()->d3dDevice());
    ASSERT_NE(recording, nullptr);
    EXPECT_EQ(recording->deviceType(), D3DDEVTYPE_HAL);
    EXPECT_EQ(recording->presentParameters().hDeviceWindow, &window);

    EXPECT_NE(Core::FsRoot::instance()->findNode("/backdrop.vsh"), nullptr) << "the built-in effect has its shaders";
    EXPECT_NE(Core::FsRoot::instance()->findNode("/backdrop.psh"), nullptr);

    const Render::Camera& camera = *app->camera();
    EXPECT_EQ(camera.aspect, 1.0f);
    EXPECT_EQ(camera.position.y, 15.0f);
    EXPECT_EQ(camera.position.z, -12.0f);
    EXPECT_EQ(camera.target.y, 5.0f);
    app->shutdown();
    EXPECT_FALSE(app->httpd()->localAddress().has_value()) << "stopped at shutdown";
}

// Follows one start-up frame by frame, then one normal frame, then the shutdown. The exact frame
// count is left open because it depends on when reads end.
TEST_F(AppStart, TheStartUpRequestsRunOneStepPerFrameAndTheGameUpdatesFromTheFrameAfter)
{
    StartedApplicationCore core(AppTest::ruleFiles());
    ASSERT_TRUE(core.started());
    auto app = Core::makeRef<App::App>(core.core());
    app->Initialize(&window, line({}), time);
    // The larger picture of the budget is checked in two places: the start-up value here and the
    // running value once the requests are done.
    EXPECT_EQ(Core::GenericManager::instance()->budget(), App::App::kStartupBudget);
    ASSERT_EQ(app->requestCount(), 4u);

    // A second request for an object already queued is refused.
    EXPECT_FALSE(app->addInitRequest(std::make_unique<App::InitRequestSingleton<Shared::NavMap>>()));
    EXPECT_FALSE(app->addInitRequest(
        std::make_unique<App::InitRequest1<Client::CursorManager, Core::RefPtr<Render::Device>>>(
            app->cursorManager(), Core::RefPtr<Render::Device>(app->device()))));
    // The refused requests left nothing behind in the queue.
    EXPECT_EQ(app->requestCount(), 4u);

    bool cursorsStarted = false;
    bool rulesInWhenCursorsStarted = false;
    std::size_t previous = 0;
    int frames = 0;
    // The limit turns a start-up that never ends into a failed test instead of a hang.
    for (; frames < 20000 && !app->initDone(); ++frames) {
        EXPECT_TRUE(frame(*app, time));
        // From request 1, the next frame may show 1 again or 2, but not 3.
        EXPECT_LE(app->currentRequest(), previous + 1) << "one request finishes per frame at most";
        previous = app->currentRequest();
        // Cursor 0 is taken as the sign that the cursors have started. The flag keeps this to the
        // first such frame, since the rule data must be captured then and not at the end, when it
        // would be loaded in any order.
        if (!cursorsStarted && app->cursorManager()->currentCursor() == 0) {
            cursorsStarted = true;
            // Two nodes come from the two marked pixels of the 4 x 2 image, and three towns from
            // "towns = 3" in the fixture's town list.
            rulesInWhenCursorsStarted = Shared::NavMap::instance()->nodes.size() == 2 &&
                                        Shared::DataMgr::instance()->towns.size() == 3;
        }
    }
    ASSERT_TRUE(app->initDone()) << "after " << frames << " frames";
    EXPECT_TRUE(rulesInWhenCursorsStarted) << "the navigation map and rule tables load first";
    ASSERT_FALSE(services.calls().empty());
    EXPECT_EQ(app->cursorManager()->device(), app->device()) << "the cursors started with the device";
    EXPECT_EQ(app->game().getClient()->getServerAccess(), &app->game()) << "the game made its client";
    // The client's existence was checked just above, so this 0 really means that no frame has run.
    EXPECT_EQ(proxyFrames(*app), 0u) << "the frame that finished the last request did not update the game";
    EXPECT_NE(app->game().getClient()->getPlatform()->getConsoleUtility(), nullptr)
        << "the client object finished its start";
    EXPECT_EQ(Core::GenericManager::instance()->budget(), App::App::kRunningBudget);
    // OpenAL Soft's null output here: voice chat has a sound system to record and play through.
    EXPECT_NE(app->game().getClient()->getSound()->getSoundSystem(), nullptr);

    // Exactly one frame more, which must take the count from 0 to 1.
    EXPECT_TRUE(frame(*app, time));
    EXPECT_EQ(proxyFrames(*app), 1u) << "the game's frame updates its client";

    // The app reference is still held after this call, so the released state can be read from its
    // objects.
    app->shutdown();
    EXPECT_EQ(app->cursorManager()->device(), nullptr) << "the cursors let the device go";
    EXPECT_EQ(app->game().getClient()->getServerAccess(), nullptr) << "the game shut its client down";
    EXPECT_TRUE(Shared::NavMap::instance()->nodes.empty()) << "the navigation data is dropped";
}

TEST_F(AppStart, BuildingArchivesEndsTheProcessOnTheFrameAfterTheStartUpWithTheBuildersOutcome)
{
    TestSupport::FolderFiles files = AppTest::ruleFiles();
    // The description file lists the extension .txt, and note.txt beside it gives the builder
    // something to pack.
    files.emplace_back("pack/pack.fukdesc", ".txt\n");
    files.emplace_back("pack/note.txt", "inside");
    StartedApplicationCore core(files);
    ASSERT_TRUE(core.started());
    auto app = Core::makeRef<App::App>(core.core());
    // Being optional, it tells "not ended" apart from an end with exit code 0.
    std::optional<int> ended;
    // Set before the first frame; the function only records the exit code, so the test goes on and
    // can check it.
    app->setTerminate([&ended](int exitCode) { ended = exitCode; });
    app->Initialize(&window, line({"-archiver"}), time);

    for (int frames = 0; frames < 20000 && !app->initDone(); ++frames) {
        frame(*app, time);
    }
    ASSERT_TRUE(app->initDone());
    ASSERT_NE(app->archiveBuilder(), nullptr);
    EXPECT_TRUE(app->archiveBuilder()->finished());
    // The frame that completes the start-up must not end the process; the single frame after it
    // must.
    EXPECT_FALSE(ended.has_value());
    frame(*app, time);
    ASSERT_TRUE(ended.has_value());
    EXPECT_EQ(*ended, 0);
    // The ending frame did not update the game's client.
    EXPECT_EQ(proxyFrames(*app), 0u);
    EXPECT_TRUE(std::filesystem::exists(core.folder() / "pack" / "pack.fuk"));
    app->shutdown();
}

} // namespace
