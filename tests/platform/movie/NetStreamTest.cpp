// Video descriptors and the net stream that plays them by the movie clock: the reports of the
// open, the time, pause, loop, the end and close, and a file that is missing or refused.
#include "MovieFiles.h"

#include "platform/movie/NetStream.h"
#include "platform/movie/VideoDescriptor.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

namespace MovieTest {
namespace {

using movie::Value;

// Checks video descriptors first on their own, as text and as the game's files, and then through a
// movie view that plays them. initVideo names the inner clip "video", but the stream, the track
// list and the video's size appear on its parent "player", while the reports name the inner clip.
// play only asks for a file; the next advance looks it up in the file source, opens or refuses it
// and reports, and later advances move the stream's time.
constexpr const char* kMovie = R"(<movie>
  <clip name="player" width="320" height="180">
    <clip name="video" width="320" height="180"/>
  </clip>
</movie>)";

// The size differs from the clip's 320 by 180 on purpose for the checks: the reported size has to
// come from here.
constexpr const char* kShort = R"(<video duration="20" width="640" height="360" subtitles="1">
  <audio name="Speech"/><audio name="Music"/>
</video>)";

// A file that can't be opened gives an empty string, which the reader refuses, so a missing file
// shows up as a failed check with its name.
std::string sourceFile(const std::string& relative)
{
    std::ifstream file(std::string(MERCHANT_SOURCE_DIR) + "/" + relative, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

TEST(VideoDescriptorTest, ReadsTheVideoAndRefusesWhatIsNotOne)
{
    const movie::VideoReadResult good = movie::readVideoDescriptor(kShort, std::strlen(kShort));
    ASSERT_TRUE(good.ok) << good.error;
    EXPECT_DOUBLE_EQ(good.video.duration, 20.0);
    EXPECT_EQ(good.video.width, 640);
    EXPECT_EQ(good.video.height, 360);
    EXPECT_EQ(good.video.subtitleTracks, 1);
    EXPECT_EQ(good.video.audioTracks, (std::vector<std::string>{"Speech", "Music"}));

    // With 65 tracks the list is over the reader's limit, although each track by itself is well
    // formed.
    const std::string tooMany = "<video>" + [] {
        std::string tracks;
        for (int i = 0; i < 65; ++i) {
            tracks += "<audio name=\"t\"/>";
        }
        return tracks;
    }() + "</video>";
    // Refused are wrong or unclosed elements, unknown attributes and children, a missing track
    // name and values out of range. 1e400 is too large for a double, and "12s" has characters
    // after the number. The explicit length 9 keeps the zero byte after the eight characters of
    // "<video/>", which a plain C string would lose. The last entry is well formed but too long.
    const std::string refused[] = {
        "",
        "<movie/>",
        "<video duration=\"-1\"/>",
        "<video duration=\"1e400\"/>",
        "<video duration=\"12s\"/>",
        "<video width=\"0\"/>",
        "<video height=\"9000\"/>",
        "<video colour=\"1\"/>",
        "<video><subtitle/></video>",
        "<video><audio/></video>",
        "<video><audio name=\"a\" lang=\"en\"/></video>",
        "<video>",
        std::string("<video/>\0", 9),
        tooMany,
        "<video>" + std::string(70000, ' ') + "</video>",
    };
    for (const std::string& text : refused) {
        const movie::VideoReadResult result = movie::readVideoDescriptor(text.data(), text.size());
        EXPECT_FALSE(result.ok) << text.substr(0, 60);
        // A refusal must also say why, since the message is what a failed load has to show.
        EXPECT_FALSE(result.error.empty()) << text.substr(0, 60);
    }
}

TEST(VideoDescriptorTest, TheGamesVideosAreDescribed)
{
    for (const char* name : {"data/video/boot.vid", "data/video/intro.vid"}) {
        const std::string bytes = sourceFile(name);
        const movie::VideoReadResult result = movie::readVideoDescriptor(bytes.data(), bytes.size());
        EXPECT_TRUE(result.ok) << name << ": " << result.error;
        EXPECT_GT(result.video.duration, 0.0) << name;
    }
    const std::string ini = sourceFile("data/ini/client.ini");
    EXPECT_NE(ini.find("Boot = video/boot.vid"), std::string::npos);
    EXPECT_NE(ini.find("Intro = video/intro.vid"), std::string::npos);
}

// Every video the client configuration names has a descriptor that reads.
TEST(VideoDescriptorTest, EveryConfiguredVideoHasADescriptor)
{
    const std::string ini = sourceFile("data/ini/client.ini");
    const std::size_t section = ini.find("[Videos]");
    ASSERT_NE(section, std::string::npos);
    // If no section follows, this is npos and the loop below runs to the end of the text.
    const std::size_t end = ini.find("\n[", section + 1);
    std::size_t found = 0;
    for (std::size_t at = ini.find("video/", section); at != std::string::npos && at < end;
         at = ini.find("video/", at + 1)) {
        // The name runs from "video/" to the end of its line. It already holds the folder, so only
        // "data/" goes in front.
        const std::string name = ini.substr(at, ini.find('\n', at) - at);
        const std::string bytes = sourceFile("data/" + name);
        const movie::VideoReadResult result = movie::readVideoDescriptor(bytes.data(), bytes.size());
        EXPECT_TRUE(result.ok) << name << ": " << result.error;
        EXPECT_GT(result.video.duration, 0.0) << name;
        ++found;
    }
    // Without this the test would pass when the loop found no names at all.
    EXPECT_GT(found, 2u);
}

class NetStreamTest : public ::testing::Test {
protected:
    NetStreamTest()
    {
        view.setExternalInterface(&calls);
        // The lookup happens when a stream opens, so it sees the map as it is then. files is
        // declared before view and so outlives the view that calls this.
        view.setFileSource([this](std::string_view name) -> std::optional<std::string> {
            const auto found = files.find(std::string(name));
            return found != files.end() ? std::optional<std::string>(found->second) : std::nullopt;
        });
        view.invoke("initVideo", {Value::fromUtf8("_level0.player.video")});
        calls.take();
    }

    // Each call has to be accepted, even a play of a missing file, because that failure is only
    // told later as a report.
    void stream(const char* method, std::initializer_list<Value> args)
    {
        EXPECT_TRUE(view.invoke(std::string("_level0.player._videoNetStream.") + method, args)) << method;
    }
    double time() const { return view.getVariable("_level0.player._videoNetStream.time").toNumber(); }

    std::map<std::string, std::string> files{{"video/short.vid", kShort}, {"video/bad.vid", "<video duration=\"x\"/>"}};
    movie::MovieView view{readText(kMovie)};
    RecordedCalls calls;
};

TEST_F(NetStreamTest, AnOpenedStreamReportsAndPlaysByTheClock)
{
    EXPECT_TRUE(view.getVariable("_level0.player._videoNetStream").isObject());
    stream("setOpenTimeout", {Value(0.0)});
    stream("play", {Value::fromUtf8("video/short.vid")});
    EXPECT_TRUE(calls.take().empty()) << "the stream opens with the next advance";
    // Opening uses up this advance: its half second isn't played, so the time below is still 0.
    // The size is reported before the start, so a script knows it when playing begins.
    view.advance(0.5f);
    EXPECT_EQ(calls.take(), (std::vector<std::string>{"_level0.player.video 22, 640, 360", "_level0.player.video 16",
                                                      "_level0.player.video 23, \"status\", \"NetStream.Play.Start\""}));
    EXPECT_DOUBLE_EQ(view.getVariable("_level0.player._videoInfo.width").toNumber(), 640.0);
    EXPECT_DOUBLE_EQ(view.getVariable("_level0.player._videoInfo.height").toNumber(), 360.0);
    EXPECT_EQ(view.getVariable("_level0.player._audioTracks").arraySize(), 2u);
    EXPECT_EQ(view.getVariable("_level0.player._audioTracks").arrayAt(1), Value::fromUtf8("Music"));
    EXPECT_DOUBLE_EQ(time(), 0.0);

    view.advance(5.0f);
    EXPECT_DOUBLE_EQ(time(), 5.0);
    stream("pause", {Value(true)});
    view.advance(3.0f);
    EXPECT_DOUBLE_EQ(time(), 5.0) << "paused";
    stream("pause", {Value(false)});
    // The second number is the largest 32-bit unsigned value. Neither this call nor the clear
    // disturbs the clock or sends a report.
    EXPECT_TRUE(view.invoke("_level0.player.setAudioTrack", {Value(1.0), Value(4294967295.0)}));
    EXPECT_TRUE(view.invoke("_level0.player.video.clear", {}));
    // The three paused seconds are lost, not caught up: 5 + 10 = 15.
    view.advance(10.0f);
    EXPECT_DOUBLE_EQ(time(), 15.0);
    EXPECT_TRUE(calls.take().empty());
    // 15 + 10 would be 25, but the time stays at the duration of 20 and the end is reported.
    view.advance(10.0f);
    EXPECT_DOUBLE_EQ(time(), 20.0) << "the end";
    EXPECT_EQ(calls.take(), (std::vector<std::string>{"_level0.player.video 23, \"status\", \"NetStream.Play.Stop\""}));
    view.advance(10.0f);
    EXPECT_TRUE(calls.take().empty()) << "the end is told once";
}

TEST_F(NetStreamTest, ALoopStartsAgainAndACloseEndsTheStream)
{
    stream("play", {Value::fromUtf8("video/short.vid")});
    // The loop is set after play but before the advance that opens the file, and it still holds
    // for the opened stream.
    view.setVariable("_level0.player._videoNetStream.loop", Value(true));
    view.advance(0.1f);
    calls.take();
    // The time past the end is carried over: 25 - 20 = 5.
    view.advance(25.0f);
    EXPECT_DOUBLE_EQ(time(), 5.0);
    EXPECT_TRUE(calls.take().empty()) << "a loop does not stop";
    // Closing puts the time back to 0 and sends no report; later advances no longer move it.
    stream("close", {});
    EXPECT_DOUBLE_EQ(time(), 0.0);
    view.advance(5.0f);
    EXPECT_DOUBLE_EQ(time(), 0.0);
    EXPECT_TRUE(calls.take().empty());
}

TEST_F(NetStreamTest, AMissingOrRefusedFileIsAnError)
{
    // A name that isn't in the map, a file the reader refuses and an empty name all end in the
    // same error, so a script can't tell them apart.
    for (const char* name : {"video/none.vid", "video/bad.vid", ""}) {
        stream("play", {Value::fromUtf8(name)});
        view.advance(0.1f);
        EXPECT_EQ(calls.take(),
                  (std::vector<std::string>{"_level0.player.video 23, \"error\", \"NetStream.Play.StreamNotFound\""}))
            << name;
        view.advance(1.0f);
        EXPECT_DOUBLE_EQ(time(), 0.0);
    }
    // The name played next worked with the source in place, so its single report comes from the
    // missing source alone.
    view.setFileSource(nullptr);
    stream("play", {Value::fromUtf8("video/short.vid")});
    view.advance(0.1f);
    EXPECT_EQ(calls.take().size(), 1u) << "without a file source nothing is found";
}

TEST_F(NetStreamTest, OnlyAClipWithAParentGetsAStreamAndOnlyOne)
{
    view.invoke("initVideo", {Value::fromUtf8("_level0.player.video")});
    stream("play", {Value::fromUtf8("video/short.vid")});
    view.advance(0.1f);
    // One opening sends three reports; a second stream on the same clip would add its own.
    EXPECT_EQ(calls.take().size(), 3u) << "a second initVideo makes no second stream";
    // The root has no parent to hold a stream. The call still returns true, so only the missing
    // member shows that nothing was made.
    EXPECT_TRUE(view.invoke("initVideo", {Value::fromUtf8("_level0")}));
    EXPECT_TRUE(view.getVariable("_level0._videoNetStream").isUndefined());
    // The method belongs to the parent "player", not to the clip that shows the video.
    EXPECT_FALSE(view.invoke("_level0.player.video.setAudioTrack", {}));
}

} // namespace
} // namespace MovieTest
