// The full-screen video screen over the bundled credits movie, its video played from the bundled
// descriptors by the movie clock, the bundled main overlay giving the tooltips, and a video queue
// of the test's that notes what the screen tells it.
#include "GuiFixture.h"

#include "platform/movie/MovieReader.h"
#include "services/gui/Elements/GuiVideo.h"
#include "services/gui/GuiClassRegistry.h"
#include "services/gui/GuiCredits.h"
#include "services/gui/GuiTooltipp.h"
#include "support/TooltipOverlay.h"
#include "services/gui/VideoHost.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

namespace GuiTest {
namespace {

using NGFxGUI::GuiCredits;
using NGFxGUI::GuiTooltipp;
using NGFxGUI::GuiVideo;

// The whole file under the data directory as bytes. A file that cannot be opened gives an empty
// string and no failure here, which the file source set in open() relies on to tell a missing
// file.
std::string dataFile(const std::string& relative)
{
    std::ifstream in(std::string(MERCHANT_SOURCE_DIR) + "/data/" + relative, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A movie that cannot be read fails the test without stopping it and gives null, with the reader's
// error in the failure text.
std::unique_ptr<movie::MovieView> viewOf(const std::string& bytes)
{
    movie::MovieReadResult result = movie::readMovie(bytes.data(), bytes.size());
    EXPECT_TRUE(result.movie) << result.error;
    return result.movie ? std::make_unique<movie::MovieView>(result.movie) : nullptr;
}

// The bundled credits movie with the line that holds the text taken out.
std::string creditsMovieWithout(const std::string& text)
{
    std::string bytes = dataFile("ui/GuiCredits.swf");
    if (text.empty()) {
        return bytes;
    }
    // Text that is not in the movie fails the test here, so a case cannot pass on a movie that
    // still has the clip it meant to lose.
    const std::size_t at = bytes.find(text);
    EXPECT_NE(at, std::string::npos) << text;
    if (at == std::string::npos) {
        return bytes;
    }
    // When no line break comes before the text, rfind gives npos and the added 1 wraps it to 0,
    // the start of the file. The erased range includes the line's own break, so no blank line
    // stays behind.
    const std::size_t begin = bytes.rfind('\n', at) + 1;
    const std::size_t end = bytes.find('\n', at);
    bytes.erase(begin, end - begin + 1);
    return bytes;
}

// A queue with at most one due entry; it notes the screen's reports ("started 5", "ended -1").
class FakeQueue : public NGFxGUI::VideoHost {
public:
    std::int32_t fullScreenVideo() override { return due; }
    // A serial without an entry in infos leaves info untouched and answers false. That is how a
    // test makes a video that is due but has no information.
    bool videoInfo(std::int32_t serial, NGFxGUI::VideoPlayInfo& info) override
    {
        const auto found = infos.find(serial);
        if (found == infos.end()) {
            return false;
        }
        info = found->second;
        return true;
    }
    void onVideoStarted(std::int32_t serial) override { notes.push_back("started " + std::to_string(serial)); }
    void onVideoEnded(std::int32_t serial) override
    {
        notes.push_back("ended " + std::to_string(serial));
        // Ending the due video takes it off the queue, so a test that needs it again must set due
        // anew. Reports with 0 or -1 are noted but leave due as it is.
        if (serial == due && serial > 0) {
            due = -1;
        }
    }
    bool readPauseSignal(const Core::Message& message, bool& paused) override
    {
        if (message.id() != NGFxGUI::kVideoPauseSignalMessage) {
            return false;
        }
        // The state comes from pauseFlag and not from the message, so a test sets the flag first
        // and can post one and the same message for both pause and resume.
        paused = pauseFlag;
        return true;
    }

    // The notes since the last call. The swap leaves the list empty, so each check sees just what
    // happened after the one before it.
    Lines take()
    {
        Lines taken;
        taken.swap(notes);
        return taken;
    }

    // The serial the screen finds due, -1 for none. The screen reads it while it opens, so tests
    // set it before open().
    std::int32_t due = -1;
    std::map<std::int32_t, NGFxGUI::VideoPlayInfo> infos;
    bool pauseFlag = false;
    Lines notes;
};

// Texts are their ids.
class IdTexts : public NGFxGUI::TooltipHost {
public:
    // Each char is widened by itself, which gives the right text for the plain ASCII ids used
    // here.
    std::u16string text(const char* id) override { return std::u16string(id, id + std::char_traits<char>::length(id)); }
};

class CreditsTest : public ::testing::Test {
protected:
    static constexpr std::int32_t kBoot = 7;
    static constexpr std::int32_t kIntro = 8;

    CreditsTest()
    {
        // The tooltips' host, the player's video queue and the state hook are in place before any
        // movie loads, since a screen may use them as soon as it opens.
        GuiTooltipp::setHost(&texts);
        player->videoHost = &queue;
        player->stateHook = [this](std::int32_t state) { states.push_back(state); };
        // The overlay is loaded before any credits movie because the info tooltip that shows the
        // subtitles lives in it.
        overlayMovie->attachView(viewOf(dataFile("ui/GuiMainOverlay.swf")));
        overlayMovie->addElement(Core::makeRef<TestSupport::TooltipOverlay>("_level0.overlay").get(),
                                 NGFxGUI::crc32("_level0.overlay"));
        EXPECT_TRUE(overlayMovie->onLoaded());
        queue.infos[kBoot] = {"video/boot.vid", false, 0, -1, {}};
        // Each subtitle has its start, its duration and its text id: the first is seen from 0.5 to
        // 2.5 seconds, the second from 3.0 to 4.0.
        queue.infos[kIntro] = {"video/intro.vid", false, 1, 2, {{0.5f, 2.0f, "ID_SUB_INTRO_00"}, {3.0f, 1.0f, "ID_SUB_INTRO_01"}}};
    }

    ~CreditsTest() override
    {
        // The credits movie goes first: its screen hides the tooltips on release and needs the
        // overlay and the text host for that. Both are closed here while the queue and the states
        // list still exist, as the release reports to them.
        movie->close();
        overlayMovie->close();
        GuiTooltipp::setHost(nullptr);
    }

    // Opens the credits screen over the movie text; init's answer.
    bool open(const std::string& bytes = dataFile("ui/GuiCredits.swf"))
    {
        // The order matters: the view must be there before the file source can be set on it, and
        // the screen must be registered under its path's key before onLoaded, which opens it and
        // gives the answer.
        movie->attachView(viewOf(bytes));
        movie->instance()->setFileSource([](std::string_view name) -> std::optional<std::string> {
            const std::string found = dataFile(std::string(name));
            // dataFile gives an empty string for a missing file, so an empty file counts as
            // missing too.
            return found.empty() ? std::nullopt : std::optional<std::string>(found);
        });
        // The temporary reference ends with this statement. From then on the movie keeps the
        // element alive and screen is a plain pointer into it.
        screen = static_cast<GuiCredits*>(movie->addElement(Core::makeRef<GuiCredits>("_level0.credits").get(),
                                                            NGFxGUI::crc32("_level0.credits")));
        return movie->onLoaded();
    }

    // The movie clock on by the seconds, in steps, as the player runs it; the info tooltip's
    // text at each change of what is seen ("" while it is hidden).
    Lines play(float seconds, float step = 0.25f)
    {
        Lines seen;
        // A step of 0.25 is exact in binary, so the count of steps is exact as well: one second is
        // four steps, with no extra one from rounding.
        for (float t = 0; t < seconds; t += step) {
            // Both the movie object and its view are advanced. The queues are emptied in the same
            // step, so the stream's reports have reached the screen before the tooltip is looked
            // at.
            movie->advance(step);
            movie->instance()->advance(step);
            movie->queue().dispatchAll();
            player->messageQueue().dispatchAll();
            const std::string now = infoShown() ? narrow(GuiTooltipp::infoTooltip()->text()) : "";
            // The first sample is always noted, so a call that begins in the middle of a subtitle
            // lists that subtitle first. After that, equal samples in a row count once.
            if (seen.empty() || seen.back() != now) {
                seen.push_back(now);
            }
        }
        return seen;
    }

    static std::string narrow(std::u16string_view text) { return std::string(text.begin(), text.end()); }
    double number(const std::string& path) const { return movie->instance()->getVariable(path).toNumber(); }
    double streamTime() const { return number("_level0.credits.dialog.group_video._videoNetStream.time"); }
    // The tooltip counts as shown if it is both visible and not fully transparent. The type is
    // checked first, so a variable that is not a Boolean reads as hidden.
    bool infoShown() const
    {
        const movie::Value visible = overlayMovie->instance()->getVariable("_level0.overlay.tooltipp_info._visible");
        return visible.isBool() && visible.toBool() &&
               overlayMovie->instance()->getVariable("_level0.overlay.tooltipp_info._alpha").toNumber() > 0;
    }

    void setDisplay(std::int32_t width, std::int32_t height)
    {
        // The size and scale are set before the message is dispatched, because whoever handles it
        // reads the new values from the player.
        player->displayWidth = width;
        player->displayHeight = height;
        player->uiScale = NGFxGUI::CGFxPlayer::uiScaleFor(width, height);
        const auto changed = Core::makeRef<Core::Message>(NGFxGUI::CGFxPlayer::kViewportChangedMessage);
        player->messageQueue().post(*changed);
        player->messageQueue().dispatchAll();
    }

    struct Box {
        double x, y, width, height;
    };
    Box box(const std::string& path) const
    {
        return {number(path + "._x"), number(path + "._y"), number(path + "._width"), number(path + "._height")};
    }

    // The text host, the queue and the states list are declared before the player and the movies.
    // Members are destroyed in reverse order, so these outlive the objects that hold plain
    // pointers to them.
    IdTexts texts;
    FakeQueue queue;
    std::vector<std::int32_t> states;
    TestSupport::RecordedReports reports;
    // Must stay above the two movies, whose initializers take the player's pointer.
    Core::RefPtr<NGFxGUI::CGFxPlayer> player = Core::makeRef<NGFxGUI::CGFxPlayer>();
    Core::RefPtr<NGFxGUI::GuiMovieBase> overlayMovie = Core::makeRef<NGFxGUI::GuiMovieBase>(0, 5, nullptr, player.get());
    Core::RefPtr<NGFxGUI::GuiMovieBase> movie = Core::makeRef<NGFxGUI::GuiMovieBase>(0, 5, nullptr, player.get());
    // Set by open() and owned by the movie, so it must not be used once that movie is closed or
    // replaced.
    GuiCredits* screen = nullptr;
};

TEST_F(CreditsTest, TheScreenOpensOnlyWithItsBackgroundAndVideoClips)
{
    const struct {
        const char* without;
        bool opens;
    } cases[] = {{"", true}, {"name=\"video\"", false}, {"name=\"bg\"", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.without);
        // Each case gets a new movie, as the one before it has been closed.
        movie = Core::makeRef<NGFxGUI::GuiMovieBase>(0, 5, nullptr, player.get());
        states.clear();
        EXPECT_EQ(open(creditsMovieWithout(c.without)), c.opens);
        EXPECT_EQ(movie->activeScreen() == screen, c.opens);
        // The state is announced on a successful opening; a refused one leaves the player's state
        // alone.
        EXPECT_EQ(states, c.opens ? std::vector<std::int32_t>{GuiCredits::kStateCredits} : std::vector<std::int32_t>{});
        movie->close();
    }

    // The movie's class name makes the screen through the registry.
    NGFxGUI::registerGuiClasses(*player);
    // The factory returns a plain pointer whose reference passes to the caller; adopt takes it
    // over without counting it a second time.
    const auto made = Core::RefPtr<NGFxGUI::GuiElement>::adopt(player->createByFactory("GuiCredits", "_level0.credits"));
    ASSERT_TRUE(made);
    EXPECT_NE(made->cast(GuiCredits::kTypeId), nullptr);
    EXPECT_NE(made->cast(NGFxGUI::GuiScreen::kTypeId), nullptr);
}

TEST_F(CreditsTest, TheDueVideoPlaysWithItsTrackAndSubtitlesAndReportsItsStartAndEnd)
{
    queue.due = kIntro;
    ASSERT_TRUE(open());
    EXPECT_EQ(screen->currentVideo(), kIntro);
    EXPECT_TRUE(GuiTooltipp::infoTooltip()->isBusy()) << "the subtitles hold the info tooltip";
    // Opening alone reports nothing. The start is reported once the stream really plays, in the
    // first steps below.
    EXPECT_TRUE(queue.take().empty());

    EXPECT_EQ(play(1.0f), (Lines{"", "ID_SUB_INTRO_00"}));
    EXPECT_EQ(queue.take(), (Lines{"started 8"}));
    // These four seconds run from 1.0 to 5.0: the first line until 2.5, the gap until 3.0, the
    // second line until 4.0, then nothing.
    EXPECT_EQ(play(4.0f), (Lines{"ID_SUB_INTRO_00", "", "ID_SUB_INTRO_01", ""}));
    // Long enough to run past the end of the intro, since the end report must come from the stream
    // itself.
    play(30.0f);
    EXPECT_EQ(queue.take(), (Lines{"ended 8"})) << "the stream's end";
    EXPECT_FALSE(GuiTooltipp::infoTooltip()->isBusy());
}

TEST_F(CreditsTest, WithoutADueVideoTheRememberedOneIsReportedEnded)
{
    const struct {
        const char* what;
        // The value 42 has no entry in infos, so videoInfo answers false and the screen treats it
        // as if nothing were due.
        std::int32_t due;
    } cases[] = {{"none due", -1}, {"due without information", 42}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        movie = Core::makeRef<NGFxGUI::GuiMovieBase>(0, 5, nullptr, player.get());
        queue.due = c.due;
        ASSERT_TRUE(open());
        EXPECT_EQ(screen->currentVideo(), 0);
        // The remembered serial of a new screen is 0, and that is what gets reported, not the due
        // one. The queue's due entry stays, as 0 does not match it.
        EXPECT_EQ(queue.take(), (Lines{"ended 0"}));
        play(1.0f);
        EXPECT_TRUE(queue.take().empty()) << "nothing plays";
        movie->close();
        // Drops whatever the closing reports, so the next case starts with an empty list.
        queue.take();
    }
}

TEST_F(CreditsTest, TheVideoKeepsItsAspectCentredOnTheScreen)
{
    queue.due = kBoot;
    // The video is 16:9. At 1600 by 1200 the full width gives a height of 1600 * 9 / 16 = 900,
    // leaving 300 for two bands of 150. At 683 by 512 the scale is one half, so the screen is 1366
    // by 1024 units, the video 768.375 high and each band 127.8125.
    const struct {
        const char* what;
        std::int32_t width, height; // pixels
        Box video;                  // movie units
        double screenWidth, screenHeight;
    } cases[] = {
        {"4:3: full width, bands above and below", 1600, 1200, {0, 150, 1600, 900}, 1600, 1200},
        {"21:9: full height, bands left and right", 2520, 1080, {300, 0, 1920, 1080}, 2520, 1080},
        {"a 4:3 screen at half scale: equal bands in movie units", 683, 512, {0, 127.8125, 1366, 768.375}, 1366, 1024},
        {"16:10 at the stage's size", 1920, 1200, {0, 60, 1920, 1080}, 1920, 1200},
    };
    // Set before opening to check the first layout: a square video in 1920 by 1200 is 1200 wide
    // and starts at (1920 - 1200) / 2 = 360.
    setDisplay(1920, 1200);
    ASSERT_TRUE(open());
    const Box unknown = box(GuiCredits::kVideoPath);
    EXPECT_EQ(unknown.width, 1200) << "before the stream reports its size the video counts as square";
    EXPECT_EQ(unknown.x, 360);
    // One step is enough for the stream to report its size; the cases below need the real aspect.
    play(0.25f);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        setDisplay(c.width, c.height);
        const Box video = box(GuiCredits::kVideoPath);
        EXPECT_NEAR(video.x, c.video.x, 1e-6);
        EXPECT_NEAR(video.y, c.video.y, 1e-6);
        EXPECT_NEAR(video.width, c.video.width, 1e-6);
        EXPECT_NEAR(video.height, c.video.height, 1e-6);
        const Box background = box(GuiCredits::kBackgroundPath);
        EXPECT_EQ(background.x, 0);
        EXPECT_EQ(background.y, 0);
        EXPECT_EQ(background.width, c.screenWidth) << "the background covers the screen";
        EXPECT_EQ(background.height, c.screenHeight);
        EXPECT_EQ(number("_level0.credits.dialog._x"), 0);
        EXPECT_EQ(number("_level0.credits.dialog._y"), 0);
    }
}

TEST_F(CreditsTest, OnlyTheScreensOwnVideoElementReportsToTheQueue)
{
    queue.due = kBoot;
    ASSERT_TRUE(open());
    // This element belongs to the same screen and its messages run through the same queue, so the
    // screen has to tell the two apart by the element.
    GuiVideo* other = screen->createVideo("_level0.window.title", 999);
    ASSERT_NE(other, nullptr);
    for (std::int32_t kind : {GuiVideo::kPlayStarted, GuiVideo::kPlayStopped, GuiVideo::kStreamError}) {
        other->post(kind);
    }
    movie->queue().dispatchAll();
    EXPECT_TRUE(queue.take().empty()) << "another element's video";

    GuiVideo* own = screen->video();
    // The messages are posted by hand in place of a playing stream, which makes the reports
    // independent of the movie clock.
    own->post(GuiVideo::kPlayStarted);
    own->post(GuiVideo::kPlayStopped);
    movie->queue().dispatchAll();
    EXPECT_EQ(queue.take(), (Lines{"started 7", "ended 7"}));
    // The end report before this took the video off the queue, so it is made due again.
    queue.due = kBoot;
    // An error is reported with the serial the queue has due at that moment, not with the screen's
    // remembered one, which is why the second error below gives -1.
    own->post(GuiVideo::kStreamError);
    movie->queue().dispatchAll();
    EXPECT_EQ(queue.take(), (Lines{"ended 7"})) << "an error ends the queue's due video";
    own->post(GuiVideo::kStreamError);
    movie->queue().dispatchAll();
    EXPECT_EQ(queue.take(), (Lines{"ended -1"})) << "none due any more";

    // The cancel key forgets the video: the element's reports go nowhere after it.
    EXPECT_TRUE(screen->onKeyPress(GuiCredits::kCancelKey));
    queue.take();
    for (std::int32_t kind : {GuiVideo::kPlayStarted, GuiVideo::kPlayStopped, GuiVideo::kStreamError}) {
        own->post(kind);
    }
    movie->queue().dispatchAll();
    EXPECT_TRUE(queue.take().empty());
}

TEST_F(CreditsTest, ARightReleaseOrTheCancelKeyEndsTheVideoAndItsSubtitles)
{
    const struct {
        const char* what;
        bool key;
    } cases[] = {{"right button", false}, {"cancel key", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        movie = Core::makeRef<NGFxGUI::GuiMovieBase>(0, 5, nullptr, player.get());
        queue.due = kIntro;
        ASSERT_TRUE(open());
        EXPECT_EQ(play(1.0f), (Lines{"", "ID_SUB_INTRO_00"}));
        queue.take();
        const double before = streamTime();
        if (c.key) {
            EXPECT_TRUE(screen->onKeyPress(GuiCredits::kCancelKey)) << "handled";
            EXPECT_EQ(screen->currentVideo(), 0);
        } else {
            screen->onMouseUp(1, 10, 10);
            // The press with button 1 must leave the video running, or the right release after it
            // would prove nothing.
            EXPECT_TRUE(queue.take().empty()) << "the left button does nothing";
            screen->onMouseUp(GuiCredits::kRightButton, 10, 10);
        }
        EXPECT_EQ(queue.take(), (Lines{"ended 8"}));
        EXPECT_FALSE(screen->subtitles()->isActive());
        EXPECT_FALSE(GuiTooltipp::infoTooltip()->isBusy());
        EXPECT_FALSE(infoShown());
        EXPECT_TRUE(GuiTooltipp::infoTooltip()->text().empty() || narrow(GuiTooltipp::infoTooltip()->text()) == " ")
            << "the line's text is gone";
        EXPECT_LE(streamTime(), before);
        // Time passes after the video was ended, to show that the clock no longer moves the
        // stream.
        play(2.0f);
        EXPECT_EQ(streamTime(), 0) << "the stream is closed";
        movie->close();
        queue.take();
    }

    // With nothing due the opening reports the remembered serial 0 as ended; that note is taken
    // away before the keys are tried.
    movie = Core::makeRef<NGFxGUI::GuiMovieBase>(0, 5, nullptr, player.get());
    queue.due = -1;
    ASSERT_TRUE(open());
    queue.take();
    EXPECT_FALSE(screen->onKeyPress(GuiCredits::kCancelKey)) << "no video: the key is not the screen's";
    EXPECT_FALSE(screen->onKeyPress(0x1234));
    EXPECT_TRUE(queue.take().empty());
}

TEST_F(CreditsTest, TheScreensReleaseEndsTheVideoAndHidesTheTooltips)
{
    queue.due = kIntro;
    ASSERT_TRUE(open());
    play(1.0f);
    // The mouse tooltip is shown as well, so the release has two tooltips to hide and not just the
    // one with the subtitles.
    GuiTooltipp::showAtMouse(GuiTooltipp::mouseTooltip(), Core::WideString(u"mouse"), -1);
    ASSERT_TRUE(infoShown());
    queue.take();
    // Forgets the state announced on opening, leaving the list for what the release announces.
    states.clear();

    movie->close();
    EXPECT_EQ(queue.take(), (Lines{"ended 8"}));
    EXPECT_EQ(states, (std::vector<std::int32_t>{GuiCredits::kStateNone}));
    EXPECT_FALSE(infoShown());
    EXPECT_FALSE(GuiTooltipp::infoTooltip()->isBusy()) << "the subtitles let the info tooltip go";
    const movie::Value mouseVisible = overlayMovie->instance()->getVariable("_level0.overlay.tooltipp._visible");
    // A variable that is undefined or false both count as hidden.
    EXPECT_FALSE(mouseVisible.isBool() && mouseVisible.toBool());
}

TEST_F(CreditsTest, ThePauseSignalPausesAndResumesTheVideo)
{
    queue.due = kBoot;
    ASSERT_TRUE(open());
    play(1.0f);
    const double at = streamTime();
    EXPECT_GT(at, 0);
    const auto pause = Core::makeRef<Core::Message>(NGFxGUI::kVideoPauseSignalMessage);
    queue.pauseFlag = true;
    player->messageQueue().post(*pause);
    // Dispatched before the clock moves on, so the pause holds from the very next step.
    player->messageQueue().dispatchAll();
    play(1.0f);
    EXPECT_EQ(streamTime(), at);
    queue.pauseFlag = false;
    player->messageQueue().post(*pause);
    player->messageQueue().dispatchAll();
    play(1.0f);
    // The stream goes on from where it stood, without making up the paused second. The exact
    // comparison holds because the steps of 0.25 add up without rounding.
    EXPECT_EQ(streamTime(), at + 1.0);
}

} // namespace
} // namespace GuiTest
