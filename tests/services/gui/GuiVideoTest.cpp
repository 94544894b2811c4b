// The video element over the fixture movie's clip "player.video" and the runtime's net stream
// playing the descriptors of tests/fixtures/gui/video: track choices wait for the open report,
// the stream's status becomes GUI messages, and the time point fires once.
#include "ControlFixture.h"

#include "services/gui/Elements/GuiVideo.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace GuiTest {
namespace {

using NGFxGUI::GuiVideo;

constexpr std::int32_t kVideoId = 740;
constexpr const char* kClip = "_level0.screen.player.video";

class GuiVideoTest : public ControlFixture {
protected:
    // The fixture files serve as the stream's source, and an empty result reports a missing file.
    // The log is cleared last, so that calls made while the video was created do not count in a
    // test.
    GuiVideoTest()
    {
        view().setFileSource([](std::string_view name) -> std::optional<std::string> {
            const std::string bytes = fixtureBytes(std::string(name));
            return bytes.empty() ? std::nullopt : std::optional<std::string>(bytes);
        });
        video = screen->createVideo(kClip, kVideoId);
        EXPECT_NE(video, nullptr);
        watch(kVideoId);
        view().clearCallLog();
    }

    // The calls into the movie whose method names the text.
    Lines calls(const std::string& text) const
    {
        Lines found;
        std::copy_if(view().callLog().begin(), view().callLog().end(), std::back_inserter(found),
                     [&text](const std::string& call) { return call.find(text) != std::string::npos; });
        return found;
    }

public:
    // These are public because each TEST_F body is a class derived from this one, and such a class
    // may not form &GuiVideoTest::onTime for a protected member.
    void onTime(float seconds) { times.push_back(seconds); }
    void onLine(const std::string& line) { subtitles.push_back(line); }

protected:

    GuiVideo* video = nullptr;
    std::vector<float> times;
    Lines subtitles;
};

// Choices made during opening are stored and the later one replaces the earlier: (2, 0) is not
// sent, (1, -1) is. Once the stream is open, each choice goes out directly, which makes the second
// call in the log.
TEST_F(GuiVideoTest, TrackChoicesWaitForTheOpenStream)
{
    video->play("video/short.vid", false);
    EXPECT_EQ(calls("_videoNetStream.play"),
              (Lines{"_level0.screen.player.video._parent._videoNetStream.play(\"video/short.vid\")"}));
    EXPECT_EQ(view().getVariable("_level0.screen.player._videoNetStream.loop"), movie::Value(false));
    video->setAudioTrack(2, 0);
    video->setAudioTrack(1, -1);
    EXPECT_TRUE(calls("setAudioTrack").empty()) << "the stream is opening";
    EXPECT_TRUE(video->isOpening());

    // The stream opens on the movie's clock, so nothing is reported until the clock moves.
    view().advance(0.1f);
    EXPECT_EQ(calls("setAudioTrack"), (Lines{"_level0.screen.player.video._parent.setAudioTrack(1, 4.29497e+09)"}))
        << "once, with the last values (-1 as 4294967295)";
    EXPECT_DOUBLE_EQ(view().getVariable("_level0.screen.player._videoNetStream.subtitleTrack").toNumber(), 0.0);
    EXPECT_FALSE(video->isOpening());
    EXPECT_EQ(video->videoWidth(), 640);
    EXPECT_EQ(video->videoHeight(), 360);
    EXPECT_EQ(video->audioTracks().arraySize(), 2u);
    EXPECT_EQ(dispatch(), (Lines{"41", "41", "37"})) << "opened (22 and 16), then playing";

    video->setAudioTrack(0, 0);
    EXPECT_EQ(calls("setAudioTrack").size(), 2u) << "an open stream takes the choice at once";
}

// The level is looked at before the code: "NetStream.Play.Start" is heard as a status but ignored
// as a warning, and an error gives 40 whatever its code says.
TEST_F(GuiVideoTest, TheStreamsStatusBecomesMessages)
{
    const struct {
        const char* level;
        const char* code;
        Lines heard;
    } cases[] = {
        {"status", "NetStream.Play.Start", {"37"}},
        {"status", "NetStream.Play.Stop", {"38"}},
        {"status", "NetStream.Seek.Notify", {"39"}},
        {"status", "NetStream.Buffer.Full", {}},
        {"error", "NetStream.Play.StreamNotFound", {"40"}},
        {"error", "anything", {"40"}},
        {"warning", "NetStream.Play.Start", {}},
    };
    for (const auto& c : cases) {
        // The first argument selects the kind of call: 23 brings a level and a code, while 21 in
        // the last test brings a subtitle line.
        call(kClip, {movie::Value(23), movie::Value::fromUtf8(c.level), movie::Value::fromUtf8(c.code)});
        EXPECT_EQ(dispatch(), c.heard) << c.level << " " << c.code;
    }
    video->play("video/none.vid", true);
    view().advance(0.1f);
    EXPECT_EQ(dispatch(), (Lines{"40"})) << "a missing file";
    // A failed open does not end the opening state, so track choices would go on waiting.
    EXPECT_TRUE(video->isOpening());
}

// The steps add up to 12 seconds, just short of the point at 12.5. The next half second reaches
// it, and the further second to 13.5 must not fire it again.
TEST_F(GuiVideoTest, TheTimePointFiresOnceWhenTheStreamReachesIt)
{
    const auto connection = video->timeDelegate().connect(static_cast<GuiVideoTest*>(this), &GuiVideoTest::onTime);
    video->play("video/short.vid", false);
    // This first step opens the stream and leaves its time at 0, so the sums below start from
    // there.
    view().advance(0.1f);
    video->setTimePoint(12.5f);
    for (const float step : {5.0f, 5.0f, 2.0f}) {
        view().advance(step);
        video->update(step);
    }
    EXPECT_TRUE(times.empty()) << "12 seconds in";
    view().advance(0.5f);
    video->update(0.5f);
    view().advance(1.0f);
    video->update(1.0f);
    EXPECT_EQ(times, (std::vector<float>{12.5f}));
    video->setTimePoint(1.0f);
    // A negative time clears the point. The point at 1.0 was already behind the stream's time, so
    // without this the update could fire it.
    video->setTimePoint(-1.0f);
    video->update(0.0f);
    EXPECT_EQ(times.size(), 1u) << "a cleared point does not fire";

    // Ten more seconds run past the end of the video. dispatch() gives everything since the start,
    // so the opening messages come before the stop.
    view().advance(10.0f);
    EXPECT_EQ(dispatch(), (Lines{"41", "41", "37", "38"})) << "the end of the video";
}

// A paused stream keeps its time at 0 although the clock runs for three seconds, and the same
// three seconds count once it goes on. Closing resets the time and puts the video back into the
// opening state.
TEST_F(GuiVideoTest, PauseCloseClearAndSubtitlesReachTheMovieAndTheScreen)
{
    const auto connection = video->subtitleDelegate().connect(static_cast<GuiVideoTest*>(this), &GuiVideoTest::onLine);
    video->play("video/short.vid", true);
    view().advance(0.1f);
    video->setPaused(true);
    view().advance(3.0f);
    EXPECT_DOUBLE_EQ(view().getVariable("_level0.screen.player._videoNetStream.time").toNumber(), 0.0);
    video->setPaused(false);
    view().advance(3.0f);
    EXPECT_DOUBLE_EQ(view().getVariable("_level0.screen.player._videoNetStream.time").toNumber(), 3.0);
    video->clear();
    EXPECT_EQ(calls(".clear"), (Lines{"_level0.screen.player.video.clear()"}));
    video->close();
    EXPECT_TRUE(video->isOpening());
    EXPECT_DOUBLE_EQ(view().getVariable("_level0.screen.player._videoNetStream.time").toNumber(), 0.0);
    call(kClip, {movie::Value(21), movie::Value::fromUtf8("Welcome to Lubeck")});
    EXPECT_EQ(subtitles, (Lines{"Welcome to Lubeck"}));
    video->play("", false);
    EXPECT_TRUE(calls("play(\"\")").empty()) << "no name plays nothing";
}

} // namespace
} // namespace GuiTest
