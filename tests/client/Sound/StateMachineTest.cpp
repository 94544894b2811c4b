// The sound state machines: the order in which queued states are entered, updated, left and
// dropped; the fades and the volume ramp, their factors over time and what the events of the
// current state get from them.
#include "../ActiveSound.h"
#include "../ClientDataDouble.h"
#include "client/Sound/Sound.h"
#include "client/Sound/SoundState.h"
#include "client/Sound/SoundStateMachine.h"
#include "core/StringDatabase.h"
#include "sound/EventSystem/Event.h"
#include "support/Singletons.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <utility>
#include <string>
#include <vector>

namespace {

using Client::SoundState;
using Client::SoundStateMachine;
using Log = std::vector<std::string>;

// A machine without states of its own.
class TestMachine final : public SoundStateMachine {
public:
    using SoundStateMachine::SoundStateMachine;
    Core::RefPtr<SoundState> createState(std::int32_t, std::int32_t) override { return {}; }
};

// A state that writes what happens to it; its leave fades out over its own time, and its enter
// holds the given event when the sound has one.
class NotingState final : public SoundState {
public:
    NotingState(Client::Sound& sound, SoundStateMachine& machine, std::string name, Log& log, float fadeOut = 0.0f,
                const char* event = nullptr)
        : SoundState(sound, machine, kSeaMap), m_name(std::move(name)), m_log(log), m_fadeOut(fadeOut), m_event(event)
    {
    }
    ~NotingState() override { m_log.push_back("drop " + m_name); }

    void enter() override
    {
        m_log.push_back("enter " + m_name);
        if (m_event != nullptr) {
            hold(m_machine.playEvent(m_event));
        }
    }
    void update(float time) override { m_log.push_back("update " + m_name + " " + std::to_string(static_cast<int>(time))); }
    void leave() override
    {
        m_log.push_back("leave " + m_name);
        if (m_fadeOut > 0.0f) {
            m_machine.fadeOut(m_fadeOut);
        }
    }

private:
    std::string m_name;
    Log& m_log;
    float m_fadeOut;
    const char* m_event;
};

class StateMachineTest : public ::testing::Test {
protected:
    Core::RefPtr<SoundState> state(const std::string& name, float fadeOut = 0.0f, const char* event = nullptr)
    {
        return Core::RefPtr<SoundState>::adopt(new NotingState(sound, *machine, name, log, fadeOut, event));
    }
    Log take() { return std::exchange(log, {}); }

    TestSupport::FreshSingletons singletons;
    ClientTest::ClientDataDouble client;
    Client::Sound sound; // off: the machine's own rules need no sound
    Log log;
    Core::RefPtr<TestMachine> machine = Core::makeRef<TestMachine>(sound, &client);
};

TEST_F(StateMachineTest, StatesQueuedBeforeTheFirstSwitchAreEnteredFirstThenLastPushed)
{
    EXPECT_FALSE(machine->push({}));
    EXPECT_EQ(machine->queuedCount(), 0u) << "none is refused";
    ASSERT_TRUE(machine->push(state("A")));
    ASSERT_TRUE(machine->push(state("B")));
    ASSERT_TRUE(machine->push(state("C")));
    for (int t = 1; t <= 12; ++t) {
        machine->update(static_cast<float>(t));
    }
    Log entered;
    for (const std::string& line : take()) {
        if (line.rfind("enter", 0) == 0) {
            entered.push_back(line);
        }
    }
    EXPECT_EQ(entered, (Log{"enter A", "enter C", "enter B"}));
    EXPECT_EQ(machine->queuedCount(), 0u);
}

TEST_F(StateMachineTest, APushedStateWaitsForTheCurrentOneToBeLeftAndToFadeOut)
{
    machine->push(state("A", 2.0f));
    machine->update(1.0f); // the switch is noted
    machine->update(2.0f); // A is entered
    EXPECT_EQ(take(), (Log{"enter A"}));
    machine->update(3.0f);
    EXPECT_EQ(take(), (Log{"update A 3"}));

    machine->push(state("B"));
    machine->update(4.0f);
    EXPECT_EQ(take(), (Log{"update A 4"})) << "updated once more in the frame it was pushed in";
    machine->update(5.0f);
    EXPECT_EQ(take(), (Log{"leave A"}));
    EXPECT_EQ(machine->outgoingState(), machine->currentState());
    EXPECT_TRUE(machine->isFading());
    machine->update(6.0f);
    EXPECT_TRUE(take().empty()) << "no updates while fading out";
    machine->update(7.0f); // the fade of 2 s from 5 ends
    EXPECT_FALSE(machine->isFading());
    EXPECT_TRUE(take().empty());
    machine->update(8.0f);
    EXPECT_EQ(take(), (Log{"drop A", "enter B"})) << "dropped, and the next one entered in the same update";
    machine->update(9.0f);
    EXPECT_EQ(take(), (Log{"update B 9"}));
    machine.reset();
    EXPECT_EQ(take(), (Log{"drop B"}));
}

TEST_F(StateMachineTest, DestroyingAMachineReleasesItsCurrentAndQueuedStates)
{
    machine->push(state("A"));
    machine->update(1.0f);
    machine->update(2.0f);
    machine->push(state("B"));
    machine->push(state("C"));
    take();
    machine.reset();
    Log dropped = take();
    std::sort(dropped.begin(), dropped.end());
    EXPECT_EQ(dropped, (Log{"drop A", "drop B", "drop C"}));
}

TEST_F(StateMachineTest, FadesMoveTheFactorFromTheirStartOverTheirDuration)
{
    machine->push(state("A", 2.0f));
    machine->update(1.0f);
    machine->update(2.0f);
    machine->fadeIn(1.0f);
    machine->update(10.0f); // the fade's start
    EXPECT_FLOAT_EQ(machine->fadeFactor(), 0.0f);
    machine->update(10.5f);
    EXPECT_FLOAT_EQ(machine->fadeFactor(), 0.5f);

    // A state pushed while the fade-in runs: the leave fades out from where the fade-in is.
    machine->push(state("B"));
    machine->update(10.5f);
    machine->update(20.0f); // left: a fade-out of 2 s from 0.5 starts
    EXPECT_EQ(machine->fadeMode(), SoundStateMachine::kFadeOut);
    EXPECT_FLOAT_EQ(machine->fadeFactor(), 0.5f);
    machine->update(21.0f);
    EXPECT_FLOAT_EQ(machine->fadeFactor(), 0.25f);
    EXPECT_TRUE(machine->currentState()->isFading());
    machine->update(22.0f);
    EXPECT_FLOAT_EQ(machine->fadeFactor(), 0.0f);
    EXPECT_EQ(machine->fadeMode(), SoundStateMachine::kNone);

    // A fade-in rises from 0 whatever the factor it starts at.
    machine->update(23.0f); // B entered
    machine->fadeIn(4.0f);
    machine->update(30.0f);
    machine->update(31.0f);
    EXPECT_FLOAT_EQ(machine->fadeFactor(), 0.25f);
}

TEST_F(StateMachineTest, AFadeOrARampOfNoLengthEndsAtItsFirstUpdate)
{
    machine->push(state("A"));
    machine->update(1.0f);
    machine->update(2.0f);
    machine->fadeIn(0.0f);
    machine->startRamp(SoundStateMachine::kRampDown, 0.0f, 1.0f, 0.25f);
    machine->update(3.0f);
    EXPECT_EQ(machine->fadeMode(), SoundStateMachine::kNone);
    EXPECT_FLOAT_EQ(machine->fadeFactor(), 1.0f);
    EXPECT_FALSE(machine->currentState()->isFading());
    EXPECT_EQ(machine->rampMode(), SoundStateMachine::kNone);
    EXPECT_FLOAT_EQ(machine->volumeFactor(), 0.25f);

    machine->fadeOut(0.0f);
    machine->update(4.0f);
    EXPECT_EQ(machine->fadeMode(), SoundStateMachine::kNone);
    EXPECT_FLOAT_EQ(machine->fadeFactor(), 0.0f);
}

TEST_F(StateMachineTest, TheRampSetsTheEventsOfTheCurrentStateToVolumeTimesFade)
{
    // The machine plays through a sound that is on.
    ClientTest::ActiveSound on(sound, client, std::vector<std::string>{"vl/test/loop"});
    const char* loop = Core::StringDatabase::instance()->intern("vl/test/loop");
    machine->push(state("A", 0.0f, loop));
    machine->update(1.0f);
    machine->update(2.0f);
    ASSERT_EQ(machine->currentState()->events().size(), 1u);
    const Core::RefPtr<Sound::Event> event = machine->currentState()->events()[0];
    EXPECT_TRUE(event->isPlaying());
    EXPECT_FLOAT_EQ(event->getVolume(), 1.0f) << "outside a fade: its own volume times the volume factor";

    machine->fadeIn(1.0f);
    machine->update(10.0f);
    machine->update(10.5f);
    EXPECT_FLOAT_EQ(event->getVolume(), 0.5f);
    machine->update(11.0f);
    EXPECT_FLOAT_EQ(event->getVolume(), 1.0f);

    // A ramp from 1.0 to 0.0 over 4 s, and a fade-out of 2 s from its second second on.
    machine->startRamp(SoundStateMachine::kRampDown, 4.0f, 1.0f, 0.0f);
    machine->update(20.0f);
    EXPECT_FLOAT_EQ(event->getVolume(), 1.0f);
    machine->fadeOut(2.0f);
    machine->update(21.0f);
    EXPECT_FLOAT_EQ(machine->volumeFactor(), 0.75f);
    EXPECT_FLOAT_EQ(event->getVolume(), 0.75f);
    machine->update(22.0f);
    EXPECT_FLOAT_EQ(machine->volumeFactor(), 0.5f);
    EXPECT_FLOAT_EQ(machine->fadeFactor(), 0.5f);
    EXPECT_FLOAT_EQ(event->getVolume(), 0.25f) << "0.5 times the fade factor";
    machine->update(24.0f);
    EXPECT_EQ(machine->rampMode(), SoundStateMachine::kNone);
    EXPECT_FLOAT_EQ(machine->volumeFactor(), 0.0f) << "the ramp ends at its target";
    EXPECT_EQ(event->getVolume(), 0.0f);
    machine.reset();
}

} // namespace
