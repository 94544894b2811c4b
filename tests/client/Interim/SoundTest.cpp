// The client's sound front end: nothing while the sound is off; 3-D events started at their
// position whose handles move and stop them; the listener; the town-battle context.
#include "client/Interim/LoggedEvent.h"
#include "client/Interim/Sound.h"
#include "support/ClientServices.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Calls = std::vector<std::string>;

// The handle and the running event are set up so that a wrong action would show: the handle starts
// non-null and must be cleared, while the event is already playing and must go on.
TEST(SoundTest, EveryOperationDoesNothingWhileTheSoundIsOff)
{
    TestSupport::ClientServices services;
    Client::Sound sound;
    ASSERT_FALSE(sound.isOn());

    Core::RefPtr<Sound::EventBase> handle = Core::makeRef<Client::Interim::LoggedEvent>(99).get();
    sound.playEvent3d("vl/battle/atmo/shotOne", {1.0f, 2.0f, 3.0f, 1.0f}, &handle);
    EXPECT_FALSE(handle) << "an old handle is dropped, no event given";

    // Started directly on the event, because the sound front end would start nothing while it is
    // off.
    auto running = Core::makeRef<Client::Interim::LoggedEvent>(7);
    running->start();
    sound.stopEvent(running.get());
    EXPECT_TRUE(running->isPlaying());

    sound.setListener({1.0f, 2.0f, 3.0f, 1.0f}, {0.0f, 0.0f, 1.0f, 0.0f}, {0.0f, 1.0f, 0.0f, 0.0f});
    // The getters must still give their starting values, a zero position and no context, so the
    // setters stored nothing for later.
    EXPECT_EQ(sound.listener().position, (Sound::Vector4{}));
    sound.setSoundContext(Client::Sound::kContextTownBattle, 4);
    EXPECT_EQ(sound.soundContext(), Client::Sound::kNoContext);
    sound.playEvent("vl/ui/click");
    // Covers the whole test: none of the operations above may have left a line in the log of
    // calls.
    EXPECT_TRUE(services.calls().empty());
}

// Two events share one path, so a handle has to stand for a single start and not for the path.
// Moving and stopping the first must leave the second playing.
TEST(SoundTest, AStartedEventPlaysAtItsPositionAndItsHandleMovesAndStopsIt)
{
    TestSupport::ClientServices services;
    Client::Sound sound;
    sound.setOn(true);

    Core::RefPtr<Sound::EventBase> first;
    Core::RefPtr<Sound::EventBase> second;
    sound.playEvent3d("vl/town/bell", {1.0f, 2.0f, 3.0f, 1.0f}, &first);
    sound.playEvent3d("vl/town/bell", {4.0f, 0.0f, 6.0f, 1.0f}, &second);
    // The handle is optional: this event starts and is logged without the caller keeping anything.
    sound.playEvent3d("vl/battle/atmo/hitOne", {7.0f, 0.0f, 0.0f, 1.0f});
    ASSERT_TRUE(first && second);
    auto* one = dynamic_cast<Client::Interim::LoggedEvent*>(first.get());
    auto* two = dynamic_cast<Client::Interim::LoggedEvent*>(second.get());
    ASSERT_TRUE(one && two);
    EXPECT_NE(first->serial(), second->serial()) << "each start is an instance of its own";
    EXPECT_STREQ(first->path(), "vl/town/bell");
    EXPECT_TRUE(one->isPlaying());
    // The position went in with 1 as its fourth component and is stored with 0.
    EXPECT_EQ(one->position(), (Sound::Vector4{1.0f, 2.0f, 3.0f, 0.0f}));
    EXPECT_EQ(one->velocity(), (Sound::Vector4{}));

    // Moves the event through its own handle, past the sound front end, which is why the calls
    // expected below have no line for it.
    first->set3DAttributes({5.0f, 0.0f, 5.0f, 0.0f}, {1.0f, 0.0f, 0.0f, 0.0f}, {});
    EXPECT_EQ(one->position(), (Sound::Vector4{5.0f, 0.0f, 5.0f, 0.0f}));

    sound.stopEvent(first.get());
    sound.stopEvent(nullptr);
    EXPECT_FALSE(one->isPlaying());
    EXPECT_TRUE(two->isPlaying()) << "only the instance asked for stops";
    // Three starts and one stop. Stopping a null event is allowed and logs nothing.
    EXPECT_EQ(services.calls(), (Calls{"Sound::playEvent3d(vl/town/bell, 1, 2, 3)",
                                       "Sound::playEvent3d(vl/town/bell, 4, 0, 6)",
                                       "Sound::playEvent3d(vl/battle/atmo/hitOne, 7, 0, 0)",
                                       "Sound::stopEvent(" + std::to_string(first->serial()) + ")"}));

    // Holds a second reference to the same event, so that the handle is non-null going in. An
    // empty path clears it just as a switched-off sound does.
    Core::RefPtr<Sound::EventBase> none = second;
    sound.playEvent3d("", {}, &none);
    EXPECT_FALSE(none) << "no event has an empty path";
}

TEST(SoundTest, TheListenerTakesPositionForwardAndUpWithAZeroVelocity)
{
    Client::Sound sound;
    sound.setOn(true);
    // The position is passed with a fourth component of 1 and read back with 0, while forward and
    // up come back unchanged. The velocity is no parameter and stays zero.
    sound.setListener({10.0f, 50.0f, -20.0f, 1.0f}, {0.0f, -0.6f, 0.8f, 0.0f}, {0.0f, 0.8f, 0.6f, 0.0f});
    const Client::Sound::Listener& listener = sound.listener();
    EXPECT_EQ(listener.position, (Sound::Vector4{10.0f, 50.0f, -20.0f, 0.0f}));
    EXPECT_EQ(listener.velocity, (Sound::Vector4{}));
    EXPECT_EQ(listener.forward, (Sound::Vector4{0.0f, -0.6f, 0.8f, 0.0f}));
    EXPECT_EQ(listener.up, (Sound::Vector4{0.0f, 0.8f, 0.6f, 0.0f}));
}

TEST(SoundTest, ATownBattleBeginsWithItsContextAndEndsBackInTheTown)
{
    Client::Sound sound;
    sound.setOn(true);
    sound.setSoundContext(Client::Sound::kContextTownBattle, 12);
    // The contexts are compared with plain numbers, 2 for the town battle and 1 for the town, so
    // renumbering the constants fails here.
    EXPECT_EQ(sound.soundContext(), 2);
    EXPECT_EQ(sound.soundContextValue(), 12);
    sound.setSoundContext(Client::Sound::kContextTown, 12);
    EXPECT_EQ(sound.soundContext(), 1);
    // Switching off does not reset the context: 1 stays, and the sea map asked for afterwards is
    // ignored.
    sound.setOn(false);
    sound.setSoundContext(Client::Sound::kContextSeaMap, 0);
    EXPECT_EQ(sound.soundContext(), 1) << "kept while the sound is off";
}

} // namespace
