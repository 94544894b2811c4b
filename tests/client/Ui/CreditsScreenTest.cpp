// The full-screen videos in the client: the state manager's way out of the boot state queues the
// boot video, its window opens the credits screen of the bundled movie, which plays the video
// from its bundled descriptor by the movie clock, and the video's end closes the window with the
// main menu current. The campaign's intro plays the same way with its subtitles in the info
// tooltip of the main overlay.
#include "client/ClientConfig.h"
#include "client/State/StateMgr.h"
#include "client/Ui/UiProxySet.h"
#include "client/Ui/UiProxyVideo.h"
#include "core/Vfs/ArrayBuffer.h"
#include "core/Vfs/FsMemoryProvider.h"
#include "core/Vfs/FsRoot.h"
#include "l10n/L10nLib.h"
#include "l10n/TableFixtures.h"
#include "services/gui/Elements/GuiVideo.h"
#include "services/gui/GuiClassRegistry.h"
#include "services/gui/GuiCredits.h"
#include "services/gui/GuiMovieBase.h"
#include "services/gui/GuiTooltipp.h"
#include "services/gui/VideoHost.h"
#include "support/ProxyFixture.h"
#include "support/TooltipOverlay.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

using Client::StateMgr;
using Client::UiProxyVideo;
using Lines = std::vector<std::string>;

// Drives the movie player and the state manager in fixed steps of movie time and watches what
// full-screen videos do to windows, tooltip and state queue. The constructor puts the descriptors,
// the config and the text table in place, with the config and the file tree filled before the
// proxies connect. A test then queues a video through the state manager or the video proxy, and
// processing the window requests opens the credits window. From there runUntilTheCreditsClose
// alternates player updates with window requests, since playback runs in the player while the
// window is opened and closed through the state manager. Both sides share the video proxy's
// entries, which are empty again once a video has ended.
class CreditsScreenTest : public ClientTest::ProxyFixture {
protected:
    CreditsScreenTest()
    {
        NGFxGUI::registerGuiClasses(*player);
        TestSupport::TooltipOverlay::registerWith(*player);
        // The file loading sits in a void helper because gtest's ASSERT macros return from the
        // function and so can't be used in a constructor. A failed assertion there leaves just the
        // helper; the rest of the constructor still runs.
        addVideos();
        config.data.bootVideo = "video/boot.vid";
        config.data.introVideo = "video/intro.vid";
        // The two numbers are start and end in seconds, not start and duration: 0.5 to 2.5 is
        // shown for two seconds. The gap from 2.5 to 3.0 makes the tooltip go blank between the
        // two texts.
        config.data.introSubtitles = {{0.5f, 2.5f, "ID_SUB_INTRO_00"}, {3.0f, 4.0f, "ID_SUB_INTRO_01"}};
        client.clientConfig = &config;
        connectProxies();
        // m_table is a member with its own initializer, so its bytes are ready before the
        // constructor body runs and stay in place as long as the fixture.
        m_texts = NL10nIntern::CL10nLib::instance().loadMemory(m_table.data(), m_table.size());
    }
    // The text library is one instance shared by the whole process, so the table has to be
    // unloaded by its handle or its texts would still be there for later tests.
    void TearDown() override
    {
        NL10nIntern::CL10nLib::instance().unload(m_texts);
        ProxyFixture::TearDown();
    }

    // The bundled video descriptors in the file tree's "video" folder.
    void addVideos()
    {
        Core::FsRoot* tree = Core::FsRoot::instance();
        ASSERT_NE(tree, nullptr);
        const auto folder = Core::FsNode::Link::adopt(new Core::FsNode(m_provider.get(), 0, true, "video"));
        ASSERT_TRUE(Core::FsNode::insertInto(folder.get(), Core::FsNode::kInsertBehind, tree->root()));
        for (const char* name : {"boot.vid", "intro.vid"}) {
            // Reads the real descriptor from the source tree, in binary mode so that no byte is
            // translated. A missing file yields no bytes, which the assertion below reports with
            // the file's name.
            std::ifstream in(std::filesystem::path(MERCHANT_SOURCE_DIR) / "data" / "video" / name, std::ios::binary);
            std::vector<char> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
            ASSERT_FALSE(bytes.empty()) << name;
            // The fixture keeps its own reference to the buffer, because the node is created from
            // a plain pointer to it and is read long after this loop.
            m_buffers.push_back(Core::RefPtr<Core::Buffer>::adopt(new Core::ArrayBuffer<char>(std::move(bytes))));
            const auto node = Core::FsMemoryProvider::createNode(m_buffers.back().get(), m_provider.get(), name);
            ASSERT_TRUE(Core::FsNode::insertInto(node.get(), Core::FsNode::kInsertBehind, folder.get()));
        }
    }

    UiProxyVideo& video() { return client.proxies.video(); }
    bool windowOpen(std::uint32_t window) const { return windowMovie(window) != nullptr; }
    // Null when the window is closed, and also when the cast finds that the active screen is no
    // credits screen, so tests assert on the result before using it.
    NGFxGUI::GuiCredits* creditsScreen() const
    {
        const NGFxGUI::GuiMovieBase* movie = windowMovie(UiProxyVideo::kCreditsWindow);
        return movie != nullptr ? NGFxGUI::guiCast<NGFxGUI::GuiCredits>(movie->activeScreen()) : nullptr;
    }
    static std::string infoSeen()
    {
        NGFxGUI::GuiTooltipp* info = NGFxGUI::GuiTooltipp::infoTooltip();
        // The tooltip counts as shown when its parent clip is both visible and not fully
        // transparent. An absent alpha falls back to 0.0 and so reads as hidden, and the negated
        // comparison treats NaN the same way.
        if (info == nullptr || !info->getVariableBool("_parent._visible") ||
            !(info->getVariableNumber("_parent._alpha", 0.0) > 0.0)) {
            return "";
        }
        const std::u16string_view text = info->text();
        // Copies each UTF-16 unit into one char, which is right for ASCII texts such as the two in
        // m_table; a text with other characters would come out garbled.
        return std::string(text.begin(), text.end());
    }

    // Runs the client's frames (the GUI by the movie clock, then the state manager) until the
    // credits window has closed; the info tooltip's text at each change ("" while hidden).
    Lines runUntilTheCreditsClose()
    {
        Lines seen;
        // The cap of 1000 frames is 250 seconds of movie time, so a video that doesn't end makes
        // the test fail below instead of hanging.
        for (int frame = 0; frame < 1000 && windowOpen(UiProxyVideo::kCreditsWindow); ++frame) {
            player->update(kFrame);
            // Adds to the running total without resetting it, so a test that measures one video
            // sets played itself beforehand.
            played += kFrame;
            const std::string now = infoSeen();
            // The first frame is recorded whatever it shows, later ones when the text differs from
            // the last entry. Ten frames of the same subtitle therefore give one entry.
            if (seen.empty() || seen.back() != now) {
                seen.push_back(now);
            }
            // Comes after the text is read, so a frame's text is sampled before its window
            // requests are carried out.
            state().processWindowRequests();
        }
        // EXPECT rather than ASSERT, since gtest's fatal assertions need a function that returns
        // void.
        EXPECT_FALSE(windowOpen(UiProxyVideo::kCreditsWindow)) << "the video's end closes the window";
        return seen;
    }

    // A quarter second has an exact binary value, so played adds up without rounding: 32 frames
    // are exactly 8.0.
    static constexpr float kFrame = 0.25f;
    float played = 0.0f; // seconds of frames run
    Client::ClientConfig config;
    Core::RefPtr<Core::FsMemoryProvider> m_provider = Core::makeRef<Core::FsMemoryProvider>();
    std::vector<Core::RefPtr<Core::Buffer>> m_buffers;
    const l10ntest::Bytes m_table = l10ntest::buildTable(
        l10ntest::Layout::Wide, {{"ID_SUB_INTRO_00", u"The Hanse"}, {"ID_SUB_INTRO_01", u"Lubeck"}});
    NL10nIntern::TableHandle m_texts{};
};

TEST_F(CreditsScreenTest, TheBootVideoPlaysOnTheCreditsScreenAndHandsOverToTheMainMenu)
{
    state().requestState(StateMgr::kMainMenu);
    state().update();
    ASSERT_EQ(state().currentState(), StateMgr::kMainMenu);
    ASSERT_EQ(video().entries().size(), 1u);
    const std::int32_t boot = video().entries().front().serial;
    ASSERT_TRUE(windowOpen(UiProxyVideo::kCreditsWindow));
    NGFxGUI::GuiCredits* screen = creditsScreen();
    ASSERT_NE(screen, nullptr) << "the movie's class makes the credits screen";
    EXPECT_EQ(screen->currentVideo(), boot);
    ASSERT_NE(NGFxGUI::GuiTooltipp::infoTooltip(), nullptr) << "the main overlay is open";
    // Takes out the sound contexts gathered while the state changed, so the check at the end sees
    // what the video's end adds.
    takeSoundContexts();

    // One frame is run by hand to look at the video while it plays. Setting played to kFrame
    // counts that frame in the total.
    player->update(kFrame);
    played = kFrame;
    EXPECT_EQ(screen->video()->videoWidth(), 1280) << "the bundled descriptor plays";
    // The picture is scaled to a width of 1920 with its proportions kept: 1920 * 720 / 1280 gives
    // a height of 1080.
    EXPECT_NEAR(screen->video()->getVariableNumber("_height", 0.0), 1920 * 720.0 / 1280, 1e-9);

    const Lines seen = runUntilTheCreditsClose();
    EXPECT_EQ(seen, Lines{""}) << "the boot video has no subtitles";
    // The tolerance is two frames, because the end can be noticed no finer than a frame step.
    EXPECT_NEAR(played, 8.0f, 0.5f) << "the descriptor's eight seconds";
    EXPECT_TRUE(video().entries().empty());
    EXPECT_EQ(state().currentState(), StateMgr::kMainMenu);
    EXPECT_EQ(takeSoundContexts(), (std::vector<std::int32_t>{Client::Sound::kContextMainMenu}));
}

TEST_F(CreditsScreenTest, TheIntroShowsItsSubtitlesInTheInfoTooltipAndStartsTheGameWhenItEnds)
{
    goTo(StateMgr::kMainMenu);
    // The boot video uses the same credits window, so it has to finish first; otherwise the next
    // loop would be watching the wrong video.
    runUntilTheCreditsClose(); // the boot video's
    video().playIntro();
    state().processWindowRequests();
    ASSERT_NE(creditsScreen(), nullptr);
    ASSERT_NE(NGFxGUI::GuiTooltipp::infoTooltip(), nullptr);
    EXPECT_TRUE(state().stateQueue().empty()) << "the game waits for the intro";

    const Lines seen = runUntilTheCreditsClose();
    // The first frame, at 0.25 s, lies before the first subtitle, hence the leading blank. Then
    // come the text from 0.5 to 2.5, the gap, the text from 3.0 to 4.0, and the blank after it.
    EXPECT_EQ(seen, (Lines{"", "The Hanse", "", "Lubeck", ""}));
    EXPECT_TRUE(video().entries().empty());
    // Initialising the game must come before the town in the queue, and neither is queued before
    // the intro has ended.
    EXPECT_EQ(state().stateQueue(), (std::vector<std::uint32_t>{StateMgr::kInitGame, StateMgr::kTown}));
}

TEST_F(CreditsScreenTest, TheCancelKeySkipsTheBootVideo)
{
    state().requestState(StateMgr::kMainMenu);
    state().update();
    NGFxGUI::GuiCredits* screen = creditsScreen();
    ASSERT_NE(screen, nullptr);
    player->update(kFrame);
    EXPECT_TRUE(screen->onKeyPress(NGFxGUI::GuiCredits::kCancelKey));
    // The key press reports that it was handled; the window is expected to be gone after the state
    // manager's update, with no further player frame needed.
    state().update();
    EXPECT_FALSE(windowOpen(UiProxyVideo::kCreditsWindow));
    EXPECT_TRUE(video().entries().empty());
    EXPECT_EQ(state().currentState(), StateMgr::kMainMenu);
}

TEST_F(CreditsScreenTest, TheVideoHostTimesSubtitlesByDurationAndReadsThePauseSignal)
{
    goTo(StateMgr::kMainMenu);
    runUntilTheCreditsClose(); // the boot video's
    video().playIntro();
    NGFxGUI::VideoHost* host = player->videoHost;
    ASSERT_NE(host, nullptr) << "the connected aggregate installs it";
    // The host names the current video by the serial of its proxy entry, and that serial is the
    // key for videoInfo.
    const std::int32_t intro = host->fullScreenVideo();
    EXPECT_EQ(intro, video().entries().front().serial);
    NGFxGUI::VideoPlayInfo info;
    ASSERT_TRUE(host->videoInfo(intro, info));
    EXPECT_EQ(info.video, "video/intro.vid");
    ASSERT_EQ(info.subtitles.size(), 2u);
    EXPECT_EQ(info.subtitles[0].start, 0.5f);
    EXPECT_EQ(info.subtitles[0].duration, 2.0f) << "from 0.5 to 2.5";
    EXPECT_EQ(info.subtitles[1].duration, 1.0f);
    EXPECT_EQ(info.subtitles[1].textId, "ID_SUB_INTRO_01");
    // One past the intro's serial belongs to no entry, so the lookup has to answer false.
    EXPECT_FALSE(host->videoInfo(intro + 1, info));

    // The rows hold a signal, its first argument, whether the host recognises it as a pause
    // signal, and the pause state it then reports: 1 pauses, 0 resumes, and another signal id is
    // refused.
    const struct {
        Client::GuiSignalId signal;
        std::int32_t a;
        bool read;
        bool paused;
    } cases[] = {{Client::GuiSignalId::VideoPause, 1, true, true},
                 {Client::GuiSignalId::VideoPause, 0, true, false},
                 {Client::GuiSignalId::VideoPanel, 1, false, false}};
    for (const auto& c : cases) {
        const auto signal = Core::makeRef<Client::GuiSignal>(c.signal, c.a, 0, 0);
        // Starts as the opposite of the expected value, so a call that returns true without
        // writing its output is caught.
        bool paused = !c.paused;
        EXPECT_EQ(host->readPauseSignal(*signal, paused), c.read) << static_cast<int>(c.signal) << " " << c.a;
        if (c.read) {
            EXPECT_EQ(paused, c.paused);
        }
    }

    // The host pointer taken above must not be used after this, since the player has given it up
    // along with the proxies.
    client.proxies.reset();
    EXPECT_EQ(player->videoHost, nullptr) << "the reset takes it out";
}

} // namespace
