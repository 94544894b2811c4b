// The video queue over a client without sound: panel entries wait for the HUD and follow each
// other with the panel's signals, a dummy speech ends its entry five seconds after the video
// started (the real-time events' clock drives it), replays and the credits screen's questions,
// and the event requests' kinds and values; with the sound on, the kit's speech end reaches the
// queue from the sound's own message queue.
#include "client/Ui/UiProxyVideo.h"

#include "client/ActiveSound.h"
#include "client/Action/Send/SendActionQueue.h"
#include "client/ClientConfig.h"
#include "client/ClientContext.h"
#include "client/ClientDataDouble.h"
#include "client/GuiSignal.h"
#include "client/GuiSignalDispatcher.h"
#include "client/Sound/Sound.h"
#include "client/Sound/SoundDataMgr.h"
#include "client/State/StateMgr.h"
#include "client/Ui/UiProxySet.h"
#include "client/UserOptions.h"
#include "core/Messaging/MessageQueue.h"
#include "core/StringDatabase.h"
#include "shared/Sync/RtEventList.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace {

using Client::UiProxyVideo;

// Kept in this file's unnamed namespace, so it does not clash with a type of the same name in
// another test file.
struct Panel {
    std::int32_t value;
    std::int32_t serial;
    bool operator==(const Panel&) const = default;
};

// Has to stay beside Panel for GoogleTest to find it and print readable values when vectors
// differ.
void PrintTo(const Panel& panel, std::ostream* out) { *out << "73 (" << panel.value << ", " << panel.serial << ")"; }

// Carries just the services these tests need. There is no simulation and no translation, so
// requests that depend on a town or a mission have no place here.
class VideoClient : public ClientTest::ClientDataDouble {
public:
    Client::UiProxySet* getUiProxies() override { return &proxies; }
    Client::StateMgr* getStateMgr() override { return &state; }
    Client::SendActionQueue* getSendQueue() override { return &requests; }
    Client::RtEventList* getRtEvents() override { return &events; }
    Client::Sound* getSound() override { return &sound; }

    Client::SendActionQueue requests;
    Client::StateMgr state;
    Client::UiProxySet proxies;
    // The tests move this list's clock by hand with runDue. A dummy speech ends by it, so no real
    // time passes.
    Client::RtEventList events{*this};
    Client::Sound sound; // never started: speech is a dummy event
};

class UiProxyVideoTest : public ::testing::Test {
protected:
    // The path of the one tip that has a speech. The number at its end matches its place in the
    // list.
    static constexpr const char* kTip = "vl/speech/advisor/tip3";

    // Done here and not in a constructor because ASSERT_TRUE returns from the function, which a
    // constructor does not allow.
    void SetUp() override
    {
        client.messageQueue = queue.get();
        client.guiSignals = &signals;
        client.clientConfig = &config;
        client.userOptions = &options;
        signals.subscribe(*guiQueue);
        config.data.advisorVideo = "Advisor";
        config.data.creditsVideo = "Credits";
        // With 55 names, events 0 to 54 have a video. The case with event 60 relies on being
        // outside.
        config.data.eventVideos.assign(55, "Event");
        config.data.specialEventVideos.assign(55, "Special");
        config.data.tutorialVideos = {"Tutorial00"};
        auto data = Core::makeRef<Client::SoundDataMgr>();
        // Tips without a speech are refused, so queueTip and the tests keep to tip 3.
        data->tipSpeech.assign(32, nullptr);
        data->tipSpeech[3] = kTip;
        client.sound.setSoundData(data);
        // Connects the video proxy alone and not the whole set. TearDown resets it while the rest
        // of the client still exists.
        ASSERT_TRUE(video().connect(&client));
    }
    void TearDown() override { video().reset(); }

    UiProxyVideo& video() { return client.proxies.video(); }

    // The panel signals posted since the last call.
    std::vector<Panel> takePanels()
    {
        std::vector<Panel> panels;
        while (auto message = guiQueue->pop()) {
            const auto& signal = static_cast<const Client::GuiSignal&>(*message);
            if (signal.signal() == Client::GuiSignalId::VideoPanel) {
                panels.push_back({signal.a(), signal.b()});
            }
        }
        return panels;
    }
    // Returns the serial of the entry just added at the back. The HUD may be closed, in which case
    // the tip waits.
    std::int32_t queueTip()
    {
        EXPECT_TRUE(video().queueVideo(UiProxyVideo::kAdvisorTip, 3, 0));
        return video().entries().back().serial;
    }

    Core::RefPtr<Core::MessageQueue> queue = Core::makeRef<Core::MessageQueue>();
    Core::RefPtr<Core::MessageQueue> guiQueue = Core::makeRef<Core::MessageQueue>();
    Client::GuiSignalDispatcher signals;
    Client::ClientConfig config;
    Client::UserOptions options;
    // Declared last, so it is destroyed before the queues and settings it points to.
    VideoClient client;
};

// Follows two tips through one panel: 0 opens it for the first, 2 hands it to the second, and 1
// ends it when no entry is left.
TEST_F(UiProxyVideoTest, PanelEntriesWaitForTheHudAndFollowEachOtherInTheOpenPanel)
{
    const std::int32_t first = queueTip();
    const std::int32_t second = queueTip();
    EXPECT_TRUE(takePanels().empty()) << "the HUD is closed";
    EXPECT_EQ(video().currentSerial(), 0);

    // Opening the HUD starts the first waiting entry. The second stays behind it without a signal.
    video().activate();
    EXPECT_EQ(takePanels(), (std::vector<Panel>{{0, first}}));
    EXPECT_EQ(video().currentSerial(), first);

    video().onVideoEnded(first);
    EXPECT_EQ(takePanels(), (std::vector<Panel>{{2, second}})) << "no end signal: the panel stays open";
    video().onVideoEnded(second);
    EXPECT_EQ(takePanels(), (std::vector<Panel>{{1, second}}));
    EXPECT_TRUE(video().entries().empty());
    EXPECT_EQ(video().nextSerial(), second + 1) << "serials are never reused";
}

// The time counts from the report that the video started, not from the queueing. Without that
// report there would be no start to count from.
TEST_F(UiProxyVideoTest, WithoutSoundATipsSpeechEndsItFiveSecondsAfterTheVideoStarted)
{
    video().activate();
    const std::int32_t tip = queueTip();
    takePanels();
    // Sets the clock to 10 before the video starts, so the end is due at 15. A count from zero
    // would end the tip too early and fail the first check.
    client.events.runDue(10.0f);
    video().onVideoStarted(tip);
    client.events.runDue(14.9f);
    // The event posts a message and does not end the entry itself, so the queue has to be
    // dispatched before the result can be seen.
    queue->dispatchAll();
    EXPECT_EQ(video().currentSerial(), tip) << "before the five seconds";

    client.events.runDue(15.0f);
    queue->dispatchAll();
    EXPECT_EQ(takePanels(), (std::vector<Panel>{{1, tip}}));
    EXPECT_TRUE(video().entries().empty());

    // A speech stopped before its time posts nothing.
    const std::int32_t again = queueTip();
    video().onVideoStarted(again);
    video().endEntry(again, false);
    // The second speech started at 15 and would have been due at 20, so 30 is well past it.
    client.events.runDue(30.0f);
    queue->dispatchAll();
    EXPECT_TRUE(video().entries().empty());
}

// The tutorial starts although the HUD is closed and a tip was queued before it. That leaves the
// tip as an entry which exists but is not current, as the first replay call needs.
TEST_F(UiProxyVideoTest, AReplayNeedsTheCurrentEntryAndATutorialsOldSpeechOnlyMarksItShown)
{
    const std::int32_t waiting = queueTip(); // waits: the HUD is closed
    video().playTutorial(0);
    const std::int32_t tutorial = video().currentSerial();
    ASSERT_NE(tutorial, 0);
    EXPECT_TRUE(video().holdsPause());
    EXPECT_EQ(video().currentTutorialVideo(), (std::pair<std::int32_t, std::int32_t>{tutorial, 0}));

    takePanels();
    video().replay(waiting);
    EXPECT_FALSE(guiQueue->pop()) << "not the current entry";
    video().replay(tutorial);
    auto message = guiQueue->pop();
    ASSERT_TRUE(message);
    EXPECT_EQ(static_cast<const Client::GuiSignal&>(*message).signal(), Client::GuiSignalId::VideoReplay);
    EXPECT_FALSE(video().entries().front().shown);

    video().onVideoEnded(tutorial);
    EXPECT_FALSE(video().holdsPause());
    // Leaves open whether the tip is still waiting. What counts is that the tutorial itself is
    // gone.
    EXPECT_TRUE(video().entries().empty() || video().entries().front().serial == waiting);
}

// The credits screen passes no serial and asks for its entry, so the answer has to be unambiguous.
// With a second entry in the queue it is -1.
TEST_F(UiProxyVideoTest, TheCreditsScreenFindsItsEntryOnlyWhenItIsTheOnlyOne)
{
    // The test relies on the boot state counting as front end, so this is checked before the
    // credits are asked for.
    ASSERT_NE(client.state.currentState() & Client::StateMgr::kFrontEndMask, 0u) << "the boot state";
    video().playCredits();
    ASSERT_EQ(video().entries().size(), 1u);
    EXPECT_EQ(video().creditsVideo(), video().entries().front().serial);

    queueTip();
    EXPECT_EQ(video().creditsVideo(), -1) << "two entries";
    video().clearAll();
    EXPECT_TRUE(video().entries().empty());
}

// Each case sets the option, empties the queue and asks for one event. The event and value must
// come back unchanged in the entry, whatever kind was chosen.
TEST_F(UiProxyVideoTest, EventSpeechesTakeTheirKindFromTheEventAndNeedTheOption)
{
    struct Case {
        std::int32_t event;
        std::int32_t value;
        bool eventVideos;
        std::int32_t kind; // -1: nothing queued
    };
    // 0x103 is bit 8 plus 3, so event 5 becomes special, while a plain 3 leaves it an ordinary
    // event. Event 6 is special with no bit set.
    const Case cases[] = {
        {5, 0x103, true, UiProxyVideo::kSpecialEvent}, // bit 8: the special video
        {5, 3, true, UiProxyVideo::kEvent},
        {6, 0, true, UiProxyVideo::kSpecialEvent},
        {30, 1, true, UiProxyVideo::kEvent}, // no speech path: an event still queues
        {5, 3, false, -1},
        {60, 0, true, -1}, // no video for the number
    };
    for (const Case& c : cases) {
        options.current.values.game.eventVideosEnabled = c.eventVideos;
        video().clearAll();
        video().playEventSpeech(c.event, c.value);
        if (c.kind < 0) {
            EXPECT_TRUE(video().entries().empty()) << c.event << ", " << c.value;
            continue;
        }
        ASSERT_EQ(video().entries().size(), 1u) << c.event << ", " << c.value;
        const Client::UiVideoEntry& entry = video().entries().front();
        EXPECT_EQ(entry.kind, c.kind) << c.event << ", " << c.value;
        EXPECT_EQ(entry.a, c.event);
        EXPECT_EQ(entry.b, c.value);
        EXPECT_EQ(entry.audioTrack, -1);
    }
}

TEST_F(UiProxyVideoTest, TheVideoInfoGivesTheLowerCaseNameAndTheLoopOfTheKind)
{
    // Changed after the proxy was connected, which shows that the name is not fixed at that point.
    config.data.advisorVideo = "Videos/ADVISOR.bik";
    queueTip();
    Client::UiVideoInfo info;
    ASSERT_TRUE(video().videoInfo(video().entries().front().serial, info));
    EXPECT_EQ(info.video, "videos/advisor.bik");
    EXPECT_TRUE(info.loop) << "a talking head";
    EXPECT_TRUE(info.caption.isEmpty());
    // A serial that belongs to no entry is answered with false.
    EXPECT_FALSE(video().videoInfo(-5, info));

    options.current.values.game.eventVideosEnabled = true;
    video().clearAll();
    video().playEventSpeech(30, 0);
    ASSERT_TRUE(video().videoInfo(video().entries().front().serial, info));
    EXPECT_FALSE(info.loop);
    EXPECT_TRUE(info.caption.isEmpty()) << "event 30 has no caption";
}

} // namespace

// The same client with the sound front end on: the kit's speech ends on its own queue.
class SoundVideoClient : public ClientTest::ClientDataDouble {
public:
    // No send queue and no real-time events are overridden here. The speech's end has to come from
    // the kit and not from the dummy's clock.
    Client::UiProxySet* getUiProxies() override { return &proxies; }
    Client::StateMgr* getStateMgr() override { return &state; }
    Client::Sound* getSound() override { return &sound; }

    Client::StateMgr state;
    Client::UiProxySet proxies;
    Client::Sound sound;
};

// The queue is connected before the sound is active, so it has to receive the speech's end
// although the sound came later.
TEST(UiProxyVideoSoundTest, TheKitsSpeechEndEndsTheEntryOnceTheSoundHasBecomeActive)
{
    constexpr const char* kTip = "vl/speech/advisor/tip3";
    SoundVideoClient client;
    auto queue = Core::makeRef<Core::MessageQueue>();
    auto guiQueue = Core::makeRef<Core::MessageQueue>();
    Client::GuiSignalDispatcher signals;
    signals.subscribe(*guiQueue);
    Client::ClientConfig config;
    config.data.advisorVideo = "Advisor";
    client.messageQueue = queue.get();
    client.guiSignals = &signals;
    client.clientConfig = &config;
    UiProxyVideo& video = client.proxies.video();
    // The queue joins at the client's start, before the sound's project is with the kit.
    ASSERT_TRUE(video.connect(&client));
    // Defines the tip's event with a length of 1000 and switches the sound on, after the proxy has
    // connected.
    ClientTest::ActiveSound sound(client.sound, client, {ClientTest::EventDefinition{kTip, 1000, false}},
                                  ClientTest::ActiveSound::kSoundOn);
    ASSERT_TRUE(client.sound.isOn());
    Client::SoundDataMgr* data = client.sound.soundData();
    ASSERT_NE(data, nullptr);
    data->tipSpeech.assign(32, nullptr);
    Core::StringDatabase* strings = Core::StringDatabase::instance();
    // The path is interned where a string database exists, otherwise the literal stands in for it.
    data->tipSpeech[3] = strings != nullptr ? strings->intern(kTip) : kTip;

    video.activate();
    ASSERT_TRUE(video.queueVideo(UiProxyVideo::kAdvisorTip, 3, 0));
    const std::int32_t tip = video.currentSerial();
    ASSERT_NE(tip, 0);
    video.onVideoStarted(tip);
    // At most 20 steps of 100 cover twice the speech's 1000. The limit makes a lost end fail the
    // expectation below and not hang the test.
    for (int step = 0; step < 20 && !video.entries().empty(); ++step) {
        // The order matters: the kit moves on, the sound's update picks up what ended, and the
        // dispatch then delivers it to the video queue.
        sound.advanceKit(100);
        client.sound.update(0.0f, false);
        queue->dispatchAll();
    }
    EXPECT_TRUE(video.entries().empty()) << "the speech's end reached the queue";
    // The client is declared first here and so outlives the queue, the signals and the config. The
    // proxy lets go of them while they still exist.
    video.reset();
}

// A replay starts a second speech while the first is still running, so two ends arrive. The first
// marks the entry as shown, and neither removes it.
TEST(UiProxyVideoSoundTest, AfterATutorialsReplayTheEndOfTheOldSpeechOnlyMarksItShown)
{
    constexpr const char* kSpeech = "vl/speech/tutorial/t00";
    SoundVideoClient client;
    auto queue = Core::makeRef<Core::MessageQueue>();
    auto guiQueue = Core::makeRef<Core::MessageQueue>();
    Client::GuiSignalDispatcher signals;
    signals.subscribe(*guiQueue);
    Client::ClientConfig config;
    config.data.tutorialVideos = {"Tutorial00"};
    client.messageQueue = queue.get();
    client.guiSignals = &signals;
    client.clientConfig = &config;
    UiProxyVideo& video = client.proxies.video();
    ASSERT_TRUE(video.connect(&client));
    ClientTest::ActiveSound sound(client.sound, client, {ClientTest::EventDefinition{kSpeech, 1000, false}},
                                  ClientTest::ActiveSound::kSoundOn);
    Client::SoundDataMgr* data = client.sound.soundData();
    ASSERT_NE(data, nullptr);
    Core::StringDatabase* strings = Core::StringDatabase::instance();
    data->tutorialSpeech = {strings != nullptr ? strings->intern(kSpeech) : kSpeech};

    video.playTutorial(0);
    const std::int32_t tutorial = video.currentSerial();
    ASSERT_NE(tutorial, 0);
    ASSERT_TRUE(video.entries().front().speech) << "with the sound on a tutorial speaks";
    video.onVideoStarted(tutorial);
    // Lets the first speech run for 100 before the replay, so that its end comes before the end of
    // the new one.
    sound.advanceKit(100);
    client.sound.update(0.0f, false);
    video.replay(tutorial);
    // The replay leaves the entry not shown. Only then does the mark checked below prove that the
    // old speech's end arrived.
    ASSERT_FALSE(video.entries().front().shown);
    for (int step = 0; step < 30 && !video.entries().front().shown; ++step) {
        sound.advanceKit(100);
        client.sound.update(0.0f, false);
        queue->dispatchAll();
    }
    ASSERT_EQ(video.entries().size(), 1u);
    EXPECT_TRUE(video.entries().front().shown) << "the old speech's end";
    EXPECT_EQ(video.currentSerial(), tutorial) << "a tutorial's speech never ends it";
    // Another 30 steps of 100 go well beyond the second speech's 1000, so its end has come as well
    // when the entry is checked again.
    for (int step = 0; step < 30; ++step) {
        sound.advanceKit(100);
        client.sound.update(0.0f, false);
        queue->dispatchAll();
    }
    EXPECT_EQ(video.currentSerial(), tutorial) << "nor does the new one's";
    video.reset();
}
