// The client's real-time events on the test client's clock: the autosave, the delayed end of a
// sound event and the end of a user-message block.
#include "client/Action/Receive/RtEventAutosave.h"
#include "client/Action/Receive/RtEventSound.h"
#include "client/Action/Receive/RtEventUserMessageBlock.h"
#include "client/Ui/Observation.h"
#include "client/Ui/UiProxySet.h"
#include "client/Simulation/Simulation.h"
#include "client/State/StateMgr.h"
#include "client/UserOptions.h"
#include "database/Battles/SeaBattle.h"
#include "database/World/World.h"
#include "ActiveSound.h"
#include "core/StringDatabase.h"
#include "sound/EventMsg.h"
#include "sound/EventSystem/Event.h"
#include "sound/EventSystem/EventSystem.h"
#include "sound/SoundSystem.h"
#include "support/NullSoundDevice.h"
#include "support/ClientHarness.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

// Puts real-time events into the client's list and checks when they run, what they do and whether
// they stay. harness.advance() moves the test clock and the next harness.frame() runs the events
// that are due, so each wait in a test is an advance followed by a frame. pending() counts the
// events left, and head() gives access to the next due time. The autosave fixture adds a world, an
// interval and a sink for the sent requests; the sound and message block tests use the client as
// it starts.
class RtEventTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(harness.start());
        harness.frame();
    }

    Client::Client::Data& client() { return *harness.client; }
    Client::RtEventList& events() { return *client().getRtEvents(); }
    Client::UiProxyMessages& messages() { return client().getUiProxies()->messages(); }

    std::size_t pending() const
    {
        std::size_t count = 0;
        for (auto* event = harness.client->getRtEvents()->head(); event != nullptr; event = event->next()) {
            ++count;
        }
        return count;
    }

    // The end notices of sound events that reached the client's queue, by handle.
    void listenForEndNotices()
    {
        // Only messages with the id of kEnded reach the handler, which is what makes its
        // static_cast to EventMsg right.
        m_connection = client().getMessageQueue()->connect(Sound::EventMsg::idOf(Sound::EventMsg::kEnded), this,
                                                           &RtEventTest::onEndNotice);
    }
    void onEndNotice(const Core::Message& message)
    {
        const auto& notice = static_cast<const Sound::EventMsg&>(message);
        EXPECT_EQ(notice.subType(), Sound::EventMsg::kEnded);
        ended.push_back(notice.path());
    }

    TestSupport::ClientHarness harness;
    std::vector<const char*> ended;

private:
    // Declared after the harness, so it is destroyed first, before the client whose queue it is
    // connected to.
    Core::MessageQueue::ConnectionRef m_connection;
};

// The autosave on a client that holds a world; each frame's requests are sent as the game sends
// them.
class RtEventAutosaveTest : public RtEventTest {
protected:
    static constexpr std::int32_t kInterval = 480;

    void SetUp() override
    {
        RtEventTest::SetUp();
        world = Core::makeRef<Database::World>();
        client().getSimulation()->setWorld(world.get());
        client().getUserOptions()->current.values.game.autosaveTimer = kInterval;
        client().getSendQueue()->setSink(
            [this](std::vector<std::uint8_t> stream) { sent.push_back(std::move(stream)); });
        setSlot(Client::RtEventAutosave::kHostSlot);
        // As the state manager starts it when the game is ready.
        events().insert(Core::RefPtr<Client::RtEventList::Event>::adopt(
            new Client::RtEventAutosave(events().now() + static_cast<float>(kInterval))));
    }

    void setSlot(std::uint8_t slot) { client().getStateMgr()->observation().setLocalPlayerSlot(slot); }

    // The clock moves on; a frame of the client, whose requests the game then sends.
    void after(float seconds)
    {
        // The order matters: the clock moves, the frame runs the due event, which queues its
        // request, and send() passes that to the sink. Without the last step sent would stay
        // empty.
        harness.advance(seconds);
        harness.frame();
        client().getSendQueue()->send();
    }

    // Autosave requests: the save request, slot 0, the autosave flag.
    static std::vector<std::vector<std::uint8_t>> saves(std::size_t count)
    {
        return std::vector<std::vector<std::uint8_t>>(count, std::vector<std::uint8_t>{6, 0, 1});
    }

    Core::RefPtr<Database::World> world;
    std::vector<std::vector<std::uint8_t>> sent;
};

TEST_F(RtEventAutosaveTest, TheHostsClientAsksEveryIntervalAndAJoinedOneNever)
{
    const float start = events().now();
    // 479 s fall one short of the interval; at exactly 480 s the event is due and runs.
    after(479.0f);
    EXPECT_TRUE(sent.empty());
    after(1.0f);
    EXPECT_EQ(sent, saves(1));
    // A run leaves one event for the next time, due 2 * 480 = 960 s after the start, so the timers
    // neither pile up nor run out.
    ASSERT_EQ(pending(), 1u);
    EXPECT_EQ(events().head()->dueTime(), start + 960.0f);
    after(480.0f);
    EXPECT_EQ(sent, saves(2));

    setSlot(1);
    after(480.0f);
    after(480.0f);
    EXPECT_EQ(sent, saves(2)) << "a joined player's client sends nothing";
    ASSERT_EQ(pending(), 1u) << "but the timer goes on";
    // Four intervals have passed, 1920 s, so the next is due at 2400 s. The silent runs moved the
    // timer on just as the saving ones did.
    EXPECT_EQ(events().head()->dueTime(), start + 5 * 480.0f);
}

TEST_F(RtEventAutosaveTest, NoneDuringARealTimeBattleTheNextAnIntervalLater)
{
    auto battle = Core::makeRef<Database::SeaBattle>();
    // The last argument decides here: kUndecided makes the battle real-time, a result of 1 does
    // not.
    battle->initialize(world.get(), nullptr, nullptr, 0, Database::SeaBattle::kUndecided);
    ASSERT_TRUE(battle->realTime());
    auto fought = Core::makeRef<Database::SeaBattle>();
    fought->initialize(world.get(), nullptr, nullptr, 0, 1);
    ASSERT_FALSE(fought->realTime());
    // The real-time battle goes in last so that pop_back() below takes it out and leaves the
    // fought one.
    world->seaBattles().push_back(fought);
    world->seaBattles().push_back(battle);

    after(480.0f);
    EXPECT_TRUE(sent.empty());
    // The try at 480 s was skipped and the clock now stands at 959 s. The battle is taken away
    // here, and the request still waits for the next due time, 960 s.
    after(479.0f);
    world->seaBattles().pop_back();
    EXPECT_TRUE(sent.empty()) << "no try between the intervals";
    after(1.0f);
    EXPECT_EQ(sent, saves(1)) << "a battle that is not real-time holds nothing up";
}

TEST_F(RtEventAutosaveTest, EndsWithoutAWorldOrWhenSwitchedOff)
{
    struct Case {
        const char* what;
        bool leaveWorld;
        std::int32_t interval;
    };
    for (const Case c : {Case{"the game left", true, kInterval}, Case{"autosave switched off", false, 0}}) {
        SCOPED_TRACE(c.what);
        sent.clear();
        // Each round needs exactly one timer waiting: SetUp() made the first, and the end of a
        // round makes the next.
        ASSERT_EQ(pending(), 1u);
        client().getUserOptions()->current.values.game.autosaveTimer = c.interval;
        if (c.leaveWorld) {
            client().getSimulation()->reset();
        }
        // The event looks at the world and the interval when it runs, not when it is made, so a
        // change after the insert still ends the timer.
        after(480.0f);
        EXPECT_TRUE(sent.empty());
        EXPECT_EQ(pending(), 0u) << "the timer ended";
        after(480.0f);
        EXPECT_TRUE(sent.empty());

        // The next game's timer.
        if (c.leaveWorld) {
            // Only the first case loses its world. The second needs one again, or its timer would
            // end for the wrong reason.
            world = Core::makeRef<Database::World>();
            client().getSimulation()->setWorld(world.get());
        }
        client().getUserOptions()->current.values.game.autosaveTimer = kInterval;
        events().insert(Core::RefPtr<Client::RtEventList::Event>::adopt(
            new Client::RtEventAutosave(events().now() + static_cast<float>(kInterval))));
    }
}

TEST_F(RtEventTest, ASoundEventEndsAfterItsDelayUnlessPausedAgain)
{
    listenForEndNotices();
    EXPECT_EQ(Sound::EventMsg::idOf(Sound::EventMsg::kEnded), 0x204u);
    struct Case {
        const char* what;
        bool pausedAgain;
        bool ended;
    };
    // A speech event of a sound service of its own.
    TestSupport::NullSoundDevice device;
    const auto service = Core::makeRef<Sound::SoundSystem>();
    service->setManualStep(true);
    ASSERT_EQ(service->init(Core::Core::instance(), {}, 2, false), Sound::SoundSystem::kOk);
    const std::string project = ClientTest::projectOf({{"vl/ui/video"}});
    ASSERT_TRUE(service->eventSystem()->load(project.c_str(), static_cast<std::uint32_t>(project.size())));
    for (const Case c : {Case{"played on", false, true}, Case{"paused again", true, false}}) {
        SCOPED_TRACE(c.what);
        ended.clear();
        const Core::RefPtr<Sound::Event> sound = service->getEvent(Core::StringDatabase::instance()->intern("vl/ui/video"));
        ASSERT_TRUE(sound);
        // What the video proxy does when it starts a sound while the sound output is off.
        sound->setPaused(false);
        events().insert(Core::RefPtr<Client::RtEventList::Event>::adopt(
            new Client::RtEventSound(sound.get(), events().now() + Client::RtEventSound::kDelaySeconds)));
        // One reference is the test's own and one the event's, so the sound cannot go away while
        // its end is still due.
        EXPECT_EQ(sound->referenceCount(), 2u) << "the event holds the sound";

        harness.advance(2.5f);
        harness.frame();
        // The pause state changes 2.5 s after the insert, halfway through the delay. What counts
        // is the state when the event runs at 5 s: a sound paused by then gets no end notice.
        sound->setPaused(c.pausedAgain);
        harness.advance(2.0f);
        harness.frame();
        // A notice posted in one frame is delivered in the next, so a second frame is run here;
        // otherwise a notice posted too early would go unseen.
        harness.frame();
        EXPECT_TRUE(ended.empty()) << "not before 5 s";
        EXPECT_EQ(pending(), 1u);

        harness.advance(0.5f);
        harness.frame(); // the event runs and posts
        harness.frame(); // the client's queue delivers
        // Vectors of const char* compare addresses, so the notice must carry the very pointer that
        // path() returns, not just equal text.
        EXPECT_EQ(ended, c.ended ? std::vector<const char*>{sound->path()} : std::vector<const char*>{})
            << "the notice names the event's path";
        EXPECT_EQ(pending(), 0u) << "it runs once";
        EXPECT_EQ(sound->referenceCount(), 1u) << "and lets the sound go";
    }
}

TEST_F(RtEventTest, AMessageBlockEndsAtTheFirstRunAtOrAfterItsTime)
{
    messages().blockMessage(7, 3.0f);
    EXPECT_TRUE(messages().isBlocked(7));
    EXPECT_FALSE(messages().isBlocked(6));
    ASSERT_EQ(pending(), 1u);
    const float due = events().head()->dueTime();
    EXPECT_EQ(due, events().now() + 3.0f);

    harness.advance(1.0f);
    harness.frame();
    // At 1 s a block of 10 s would run to 11 s; it is ignored, and the block ends at 3 s as first
    // set.
    messages().blockMessage(7, 10.0f);
    EXPECT_EQ(pending(), 1u) << "blocking a blocked kind again makes no second event";
    EXPECT_EQ(events().head()->dueTime(), due) << "and keeps its end";

    harness.advance(1.5f);
    harness.frame();
    EXPECT_TRUE(messages().isBlocked(7));
    harness.advance(0.5f);
    harness.frame();
    EXPECT_FALSE(messages().isBlocked(7)) << "cleared at 3 s";
    EXPECT_EQ(pending(), 0u);

    messages().blockMessage(7, 1.0f);
    EXPECT_TRUE(messages().isBlocked(7)) << "a cleared kind can be blocked again";
    EXPECT_EQ(pending(), 1u);
}

TEST_F(RtEventTest, MessageBlocksOfOtherKindsAndTimes)
{
    struct Case {
        std::uint32_t kind;
        float seconds;
        bool blocked;
        std::size_t events;
    };
    const std::vector<Case> cases{
        {0, 2.0f, true, 1},   // the first kind
        {50, 2.0f, true, 1},  // the last kind
        {51, 2.0f, false, 0}, // beyond the kinds: ignored
        {9, 0.0f, false, 0},  // no time: nothing to block
        {9, -1.0f, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        events().clear();
        // A time of 0 lifts a block the kind may still have, since the event that would have ended
        // it was just cleared.
        messages().blockMessage(c.kind, 0.0f);
        messages().blockMessage(c.kind, c.seconds);
        EXPECT_EQ(messages().isBlocked(c.kind), c.blocked);
        EXPECT_EQ(pending(), c.events);
    }

    // A block ended early by a time of 0 leaves its event, which then ends nothing new.
    events().clear();
    messages().blockMessage(3, 2.0f);
    messages().blockMessage(3, 0.0f);
    EXPECT_FALSE(messages().isBlocked(3));
    EXPECT_EQ(pending(), 1u);
    harness.advance(2.0f);
    harness.frame();
    EXPECT_FALSE(messages().isBlocked(3));
    EXPECT_EQ(pending(), 0u);
}

} // namespace
