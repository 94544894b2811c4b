// The step timer over a counter that the test moves: step lengths and step seconds per speed,
// the cap on owed steps, pauses, the game seconds, and a server loop (a double of the server's
// driving code) that sets the speed, consumes the steps and keeps the backlog empty while it
// pre-simulates.
#include "shared/SharedFixture.h"

#include "core/RefPtr.h"
#include "platform/kit/TickSource.h"
#include "shared/Data/Files/DataMgr.h"
#include "shared/Sync/RtEventList.h"
#include "shared/Sync/StepTimer.h"
#include "shared/Sync/TimeInfo.h"

#include <memory>
#include <vector>

namespace {

using Shared::StepTimer;
using Shared::TimeInfo;

// A counter that moves only when told to.
class ManualClock : public kit::TickSource {
public:
    ManualClock(std::uint64_t frequency, std::uint64_t counter) : m_frequency(frequency), m_counter(counter) {}
    std::uint64_t tickCounter() const override { return m_counter; }
    std::uint64_t ticksPerSecond() const override { return m_frequency; }
    void advance(std::uint64_t ticks) { m_counter += ticks; }

private:
    std::uint64_t m_frequency;
    std::uint64_t m_counter;
};

constexpr std::uint64_t kFrequency = 1000000;

class StepTimerTest : public SharedTest::SharedFixture {
protected:
    void SetUp() override
    {
        SharedFixture::SetUp();
        auto clock = std::make_unique<ManualClock>(kFrequency, 5000);
        m_clock = clock.get();
        kit::TickSource::replaceInstance(std::move(clock));
        m_tables = Core::makeRef<Shared::DataMgr>();
        m_tables->gameRules.gameSpeeds = {0, 1, 10, 10, 10, 10, 10, 10, 10, 10, 10};
        m_start = m_clock->tickCounter();
    }
    void TearDown() override
    {
        kit::TickSource::replaceInstance(nullptr);
        SharedFixture::TearDown();
    }

    // Moves the counter on and takes a snapshot.
    const TimeInfo& elapse(std::uint64_t ticks)
    {
        m_clock->advance(ticks);
        m_time.update(m_start);
        return m_time;
    }

    ManualClock* m_clock = nullptr;
    Core::RefPtr<Shared::DataMgr> m_tables;
    std::uint64_t m_start = 0;
    TimeInfo m_time;
};

TEST_F(StepTimerTest, StepLengthAndSecondsFollowTheSpeedValue)
{
    struct Case {
        std::int32_t index;
        std::uint32_t speed;
        std::uint8_t battleSteps;
        std::uint64_t length;
        float seconds;
    };
    const std::vector<Case> cases = {
        {2, 10, 20, 100000, 6553.0f / 65536.0f}, // 0.1 s as a 16-bit fixed-point quotient
        {6, 10, 20, kFrequency * 10 / 200, 3276.0f / 65536.0f},
        {10, 7, 3, kFrequency * 10 / 21, 31207.0f / 65536.0f},
        {1, 3, 20, 333333, 21845.0f / 65536.0f},
        {0, 0, 20, StepTimer::kNoStep, 3.40282e38f},          // paused: no step is ever owed
        {5, 0x80000000, 20, StepTimer::kNoStep, 3.40282e38f}, // negative as a signed value
        {3, 2000000, 20, 1, 0.0f},                            // faster than the counter: a step a tick
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        m_tables->gameRules.gameSpeeds[static_cast<std::size_t>(c.index)] = c.speed;
        m_tables->seaBattle.stepsPerSec = c.battleSteps;
        StepTimer timer(*m_tables);
        timer.setSpeed(c.index);
        EXPECT_TRUE(timer.speedChanged());
        timer.update(elapse(0), false);
        EXPECT_EQ(timer.stepLength(), c.length);
        EXPECT_EQ(bits(timer.stepSeconds()), bits(c.seconds));
    }
}

TEST_F(StepTimerTest, ALongFrameOwesNoMoreThanTheStepLimit)
{
    StepTimer timer(*m_tables);
    timer.setSpeed(2);
    timer.update(elapse(0), false);
    timer.update(elapse(10 * kFrequency), false);
    EXPECT_EQ(timer.backlog(), 50u * 100000u);

    int steps = 0;
    while (timer.takeStep()) {
        ++steps;
    }
    EXPECT_EQ(steps, 50);
    EXPECT_EQ(timer.stepsTaken(), 50);
    EXPECT_EQ(timer.backlog(), 0u);

    // Short frames add up, with the remainder carried.
    timer.update(elapse(250000), false);
    EXPECT_EQ(timer.stepsTaken(), 0);
    EXPECT_EQ(timer.backlog(), 250000u);
    EXPECT_TRUE(timer.takeStep());
    EXPECT_TRUE(timer.takeStep());
    EXPECT_FALSE(timer.takeStep());
    timer.update(elapse(50000), false);
    EXPECT_EQ(timer.backlog(), 100000u);
}

TEST_F(StepTimerTest, PausedOrAtSpeedZeroTheTimeIsDropped)
{
    StepTimer timer(*m_tables);
    timer.setSpeed(2);
    timer.update(elapse(0), false);
    timer.update(elapse(150000), false);
    ASSERT_TRUE(timer.takeStep());
    const float gameSeconds = timer.gameSeconds();

    timer.update(elapse(3 * kFrequency), true);
    EXPECT_EQ(timer.last(), 3150000u);
    EXPECT_EQ(timer.stepsTaken(), 0);
    EXPECT_EQ(timer.backlog(), 50000u);
    EXPECT_EQ(bits(timer.gameSeconds()), bits(gameSeconds));

    timer.setSpeed(0);
    timer.update(elapse(5 * kFrequency), false);
    EXPECT_EQ(timer.stepLength(), StepTimer::kNoStep);
    EXPECT_EQ(timer.backlog(), 50000u) << "the backlog does not grow";
    EXPECT_FALSE(timer.takeStep());
    EXPECT_EQ(timer.last(), 8150000u);
}

TEST_F(StepTimerTest, OnlySpeedsOfTheTableAreSet)
{
    StepTimer timer(*m_tables);
    EXPECT_EQ(timer.speedIndex(), StepTimer::kSpeedUnset);
    timer.update(elapse(kFrequency), false);
    EXPECT_EQ(timer.backlog(), 0u) << "no speed yet";
    EXPECT_EQ(timer.stepLength(), 1u);

    for (const std::int32_t index : {11, 12, -1, 1000}) {
        timer.setSpeed(index);
        EXPECT_EQ(timer.speedIndex(), StepTimer::kSpeedUnset) << index;
        EXPECT_FALSE(timer.speedChanged());
    }
    timer.setSpeed(10);
    EXPECT_EQ(timer.speedIndex(), 10);
    EXPECT_TRUE(timer.speedChanged());
}

TEST_F(StepTimerTest, GameSecondsCountRealTimeScaledByTheSpeed)
{
    StepTimer timer(*m_tables);
    timer.setSpeed(2);
    timer.update(elapse(0), false);
    timer.update(elapse(kFrequency), false);
    EXPECT_EQ(bits(timer.gameSeconds()), bits(1.0f)) << "ten steps a second is real time";

    m_tables->gameRules.gameSpeeds[1] = 40;
    timer.setSpeed(1);
    timer.update(elapse(kFrequency / 2), false);
    EXPECT_EQ(timer.stepLength(), kFrequency / 40);
    EXPECT_EQ(bits(timer.gameSeconds()), bits(3.0f)) << "then half a second at four times the speed";
}

TEST_F(StepTimerTest, TheSnapshotCountsFromItsStartAndWraps)
{
    TimeInfo time;
    time.update(m_start);
    EXPECT_EQ(time.ticks, 0u);
    EXPECT_EQ(time.frequency, kFrequency);
    m_clock->advance(2500000);
    time.update(m_start);
    EXPECT_EQ(time.ticks, 2500000u);
    EXPECT_EQ(bits(time.seconds), bits(2.5f));

    time.update(m_start + 2500001); // a start after the counter: the difference wraps
    EXPECT_EQ(time.ticks, ~std::uint64_t{0});

    kit::TickSource::replaceInstance(std::make_unique<ManualClock>(3, 10));
    time.update(0);
    EXPECT_EQ(bits(time.seconds), bits(static_cast<float>(10.0L / 3.0L)));

    kit::TickSource::replaceInstance(std::make_unique<ManualClock>(0, 10));
    time.update(0);
    EXPECT_EQ(time.ticks, 10u) << "a counter without frequency leaves the snapshot";
    kit::TickSource::replaceInstance(nullptr);
    time.update(0);
    EXPECT_EQ(time.frequency, 3u);
}

// What the server asks of the timer: its constructor sets speed 2, each frame it updates the
// snapshot and the timer and runs every owed step, then its due real-time events; while it
// pre-simulates it keeps the backlog empty and takes the rules' step limit.
class ServerLoop {
public:
    ServerLoop(const Shared::DataMgr& rules, std::uint64_t start)
        : m_rules(rules), m_start(start), m_timer(rules)
    {
        m_timer.setSpeed(2);
    }

    void frame(bool paused)
    {
        m_time.update(m_start);
        m_timer.update(m_time, paused);
        if (m_preSimulating) {
            m_timer.clearBacklog();
            m_timer.setStepLimit(m_rules.gameRules.stepLimit);
        }
        while (m_timer.takeStep()) {
            ++m_steps;
        }
        m_events.runDue(m_time.seconds);
    }

    void setPreSimulating(bool on) { m_preSimulating = on; }
    StepTimer& timer() { return m_timer; }
    Shared::RtEventList<ServerLoop>& events() { return m_events; }
    int steps() const { return m_steps; }

private:
    const Shared::DataMgr& m_rules;
    std::uint64_t m_start;
    TimeInfo m_time;
    StepTimer m_timer;
    Shared::RtEventList<ServerLoop> m_events{*this};
    bool m_preSimulating = false;
    int m_steps = 0;
};

// Counts its runs and asks to run again a second later.
class Heartbeat : public Shared::RtEvent<ServerLoop> {
public:
    explicit Heartbeat(int& runs) : RtEvent(1.0f), m_runs(runs) {}
    float run(ServerLoop&, float now) override
    {
        ++m_runs;
        return now + 1.0f;
    }

private:
    int& m_runs;
};

TEST_F(StepTimerTest, TheServerRunsTheStepsOwedAndItsEvents)
{
    m_tables->gameRules.stepLimit = 7;
    ServerLoop server(*m_tables, m_start);
    int beats = 0;
    server.events().insert(Core::RefPtr<Shared::RtEvent<ServerLoop>>::adopt(new Heartbeat(beats)));

    server.frame(false);
    m_clock->advance(350000);
    server.frame(false);
    EXPECT_EQ(server.steps(), 3);
    EXPECT_EQ(beats, 0);

    // Pre-simulating: real time owes nothing, and the limit comes from the rules.
    server.setPreSimulating(true);
    m_clock->advance(3 * kFrequency);
    server.frame(false);
    EXPECT_EQ(server.steps(), 3);
    EXPECT_EQ(server.timer().stepLimit(), 7u);
    EXPECT_EQ(beats, 1) << "the events run on real time";

    server.setPreSimulating(false);
    m_clock->advance(kFrequency / 2);
    server.frame(false);
    EXPECT_EQ(server.steps(), 8);
    m_clock->advance(10 * kFrequency);
    server.frame(false);
    EXPECT_EQ(server.steps(), 15) << "at most the rules' limit after a long frame";
    EXPECT_EQ(beats, 2);

    m_clock->advance(kFrequency);
    server.frame(true);
    EXPECT_EQ(server.steps(), 15) << "paused";
    EXPECT_EQ(beats, 3);
}

} // namespace
