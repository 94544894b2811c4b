// The client's sound front end over started core services: the start (once, only with sound on,
// with the language's projects linked over the common ones and the registry's speaker cap), the
// project's arrival that turns it on, and what it offers then: instances and the cache, volumes
// by group, mute (also asked for early), the listener, the ramps and the contexts.
#include "../ClientDataDouble.h"
#include "client/Sound/Atmo.h"
#include "client/Sound/Music.h"
#include "client/Sound/Sound.h"
#include "client/Sound/SoundState.h"
#include "client/UserOptions.h"
#include "core/Registry.h"
#include "core/RegistryPage.h"
#include "core/StringDatabase.h"
#include "core/Vfs/Buffer.h"
#include "core/Vfs/FsHandle.h"
#include "core/Vfs/FsNode.h"
#include "core/Vfs/FsRoot.h"
#include "core/Vfs/FsSoftLinkProvider.h"
#include "core/Vfs/GenericManager.h"
#include "platform/sound/SoundKit.h"
#include "sound/EventSystem/ChannelGroup.h"
#include "sound/EventSystem/Event.h"
#include "sound/EventSystem/EventCategory.h"
#include "sound/EventSystem/EventSystem.h"
#include "sound/EventSystem/EventSystem_Fmod.h"
#include "sound/EventSystem/System.h"
#include "sound/SoundSystem.h"
#include "support/NullSoundDevice.h"
#include "support/StartedCore.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace {

using TestSupport::FolderFiles;

// ActivateSound has to be this exact word, as the off cases at the end show. Project is a file
// name looked up under MediaPath, and the one MusicMenu event is the theme that the context test
// expects to hear once the main menu state is entered.
const char* kSoundIni = "[Init]\nActivateSound = true\nProject = vl.fev\nMediaPath = /sound/\n"
                        "[MusicMenu]\nFadeIn = 1\nEventCount = 1\nEvent0 = vl/menu/music/theme\n";

// The speech flag adds one group and one event and changes nothing else. A lookup of
// vl/video/voices/intro therefore tells which of the two projects the kit has loaded. The theme
// loops, so it is still playing however many frames a test needs to reach it, while a click ends
// after 100 ms.
std::string project(bool speech)
{
    std::string text = "<project name=\"vl\">\n  <group path=\"vl/ui\"/>\n  <group path=\"vl/menu/music\"/>\n";
    if (speech) {
        text += "  <group path=\"vl/video/voices\"/>\n";
    }
    text += "  <event path=\"vl/ui/click\" group=\"vl/ui\" category=\"fx\" length=\"100\" spatial=\"1\"/>\n"
            "  <event path=\"vl/menu/music/theme\" group=\"vl/menu/music\" category=\"music\" length=\"500\" loop=\"1\"/>\n";
    if (speech) {
        text += "  <event path=\"vl/video/voices/intro\" group=\"vl/video/voices\" category=\"speech\" length=\"300\"/>\n";
    }
    return text + "</project>\n";
}

// The dede folder holds files with the same names as the common ones, so a link has something to
// cover, and a text file that must not be linked. The ini text is a parameter so that the off
// cases can replace it and keep the same folder tree.
FolderFiles soundFiles(const std::string& ini = kSoundIni)
{
    return {{"ini/sound.ini", ini},
            {"sound/vl.fev", project(false)},
            {"sound/vl.fsb", "<bank/>"},
            {"sound/dede/vl.fev", project(true)},
            {"sound/dede/vl.fsb", "<bank><sample file=\"dede/intro.wav\"/></bank>"},
            {"sound/dede/readme.txt", "not a project"}};
}

// A missing node, a failed open and a failed read all give an empty string, so a comparison with a
// project's text fails as an ordinary expectation instead of dereferencing null.
std::string contentOf(const Core::FsNode* node)
{
    const Core::RefPtr<Core::FsHandle> handle = node != nullptr ? node->open() : Core::RefPtr<Core::FsHandle>();
    const Core::RefPtr<Core::Buffer> bytes = handle ? handle->readAll() : Core::RefPtr<Core::Buffer>();
    return bytes ? std::string(bytes->data(), bytes->size()) : std::string();
}

class SoundFrontEndTest : public ::testing::Test {
protected:
    // The client double only holds pointers to the core and the options, so both are set here,
    // before a test calls init. The language deDE is what leads to the folder dede. Manual
    // stepping is chosen before the start too, so a test that needs the sound service to move on
    // calls its step itself.
    explicit SoundFrontEndTest(const FolderFiles& files = soundFiles(), sndkit::NullDevice::Script script = {})
        : core(files), device(std::move(script))
    {
        client.core = &core.core();
        client.userOptions = &options;
        options.current.values.game.language = "deDE";
        sound.setManualStep(true);
    }
    // A fatal failure here makes the test framework skip the test body, so no test runs over a
    // core that did not start.
    void SetUp() override { ASSERT_TRUE(core.started()); }
    // Shuts the sound down while the core, the device and the client are still alive. Some tests
    // have already shut it down themselves, so a second shutdown has to stay harmless.
    void TearDown() override { sound.shutdown(); }

    static const char* intern(const char* text) { return Core::StringDatabase::instance()->intern(text); }
    static Core::FsNode* node(const char* path) { return Core::FsRoot::instance()->findNode(path); }

    // Frames of the front end (reads on the worker are waited for) until the condition holds.
    bool framesUntil(const std::function<bool()>& condition)
    {
        // Each round runs one core frame and one front end frame, then tests the condition, for at
        // most 200 rounds. The count of ended reads is taken before the frames, so a read that
        // ends during them is already above that count when the wait starts.
        Core::GenericManager* generic = Core::GenericManager::instance();
        for (int i = 0; i < 200; ++i) {
            const std::uint64_t seen = generic != nullptr ? generic->endedReads() : 0;
            TestSupport::StartedCore::frame();
            frame();
            if (condition()) {
                return true;
            }
            // Waits only when the condition does not hold yet, which lets the worker finish a read
            // before the next frame looks for its result.
            if (generic != nullptr) {
                generic->waitForEndedReads(seen, 50);
            }
        }
        return condition();
    }
    // One frame: the front end's update at a later time.
    void frame()
    {
        // The update is given an absolute time in seconds, not a step. The first frame passes 1.1,
        // the next 1.2, and fades and ramps measure from the time of their own first update.
        time += 0.1f;
        sound.update(time, true);
    }
    // Started and on.
    ::testing::AssertionResult start()
    {
        // A true from init is not enough to go on: it is also the answer when sound is switched
        // off. The wait for isOn is what proves that the project was loaded, and the returned
        // result names the step that failed.
        if (!sound.init(&client)) {
            return ::testing::AssertionFailure() << "init";
        }
        if (!framesUntil([&] { return sound.isOn(); })) {
            return ::testing::AssertionFailure() << "the project never arrived";
        }
        return ::testing::AssertionSuccess();
    }
    // The kit's instances of the path and whether each plays.
    std::vector<bool> instancesOf(const char* path) const
    {
        std::vector<bool> found;
        // The cast is unchecked and the service is dereferenced, so this may only be called
        // between a successful start and the shutdown.
        auto* events = static_cast<Sound::EventSystem_Fmod*>(sound.getSoundService()->eventSystem());
        for (sndkit::Event* event : events->kit()->instances()) {
            std::uint32_t state = 0;
            event->getState(&state);
            if (event->definition().path == path) {
                // One entry for each instance, so the size counts them and the value tells whether
                // each plays. An instance that exists but is stopped, such as a cached one, gives
                // false.
                found.push_back((state & sndkit::kStatePlaying) != 0);
            }
        }
        return found;
    }
    Core::RefPtr<Sound::EventCategory> category(const char* name) const
    {
        return sound.getSoundService()->eventSystem()->getCategory(name);
    }

    // Members are destroyed in reverse order, so the sound goes first and the client, options,
    // device and core it works with outlive it. Keep the sound below them.
    TestSupport::StartedCore core;
    TestSupport::NullSoundDevice device;
    Client::UserOptions options;
    ClientTest::ClientDataDouble client;
    Client::Sound sound;
    float time = 1.0f;
};

TEST_F(SoundFrontEndTest, TheStartLinksTheLanguagesProjectsOverTheCommonOnesAndHappensOnce)
{
    const Core::FsNode* common = node("/sound/vl.fev");
    ASSERT_NE(common, nullptr);
    ASSERT_TRUE(sound.init(&client));
    EXPECT_TRUE(sound.isInitialised());
    // Init returns before the project has been read, so initialised and on are two separate
    // states, and only later frames lead from the first to the second.
    EXPECT_FALSE(sound.isOn()) << "until the project is with the kit";
    EXPECT_EQ(sound.languageFolder(), "dede");
    for (const char* name : {"/sound/vl.fev", "/sound/vl.fsb"}) {
        const Core::FsNode* linked = node(name);
        ASSERT_NE(linked, nullptr) << name;
        // The path stays the same after linking, so the provider behind the node is what tells a
        // link from the plain file.
        EXPECT_NE(dynamic_cast<Core::FsSoftLinkProvider*>(linked->provider()), nullptr) << name;
    }
    EXPECT_EQ(contentOf(node("/sound/vl.fev")), project(true)) << "the link opens the language's file";
    EXPECT_EQ(node("/sound/readme.txt"), nullptr) << "only projects and banks are linked";
    ASSERT_NE(sound.getMusic(), nullptr);
    ASSERT_NE(sound.getAtmo(), nullptr);
    Sound::SoundSystem* service = sound.getSoundService();
    EXPECT_NE(sound.projectResourceId(), 0u);

    EXPECT_TRUE(sound.init(&client)) << "a second start answers true";
    EXPECT_EQ(sound.getSoundService(), service) << "and does nothing";

    ASSERT_TRUE(framesUntil([&] { return sound.isOn(); }));
    EXPECT_TRUE(sound.getEvent(intern("vl/video/voices/intro"))) << "the language's project was loaded";
}

TEST_F(SoundFrontEndTest, TheLanguageFolderIsTwoToFourLettersInLowerCase)
{
    struct Case {
        const char* language;
        const char* folder;
    };
    // The last letters case is three bytes long, so its length is allowed and only the check for
    // letters can refuse it. The same holds for ../x and de/x, which have four characters and
    // would otherwise put path parts into the folder name. The cases d and deDEx fail by length
    // alone, one below and one above the range.
    const Case cases[] = {{"deDE", "dede"}, {"enUS", "enus"}, {"de", "de"}, {"ABCD", "abcd"},   {"d", ""},
                          {"deDEx", ""},    {"../x", ""},     {"de/x", ""}, {"d\xC3\xA9", ""}, {"", ""}};
    for (const Case& c : cases) {
        EXPECT_EQ(Client::Sound::languageFolderOf(c.language), c.folder) << c.language;
    }

    // A language that names no folder links nothing.
    options.current.values.game.language = "..";
    ASSERT_TRUE(start());
    EXPECT_EQ(sound.languageFolder(), "");
    EXPECT_EQ(dynamic_cast<Core::FsSoftLinkProvider*>(node("/sound/vl.fev")->provider()), nullptr);
    EXPECT_FALSE(sound.getEvent(intern("vl/video/voices/intro"))) << "the common project has no speech";
}

TEST_F(SoundFrontEndTest, OnceOnTheServicePlaysInstancesAndTheCacheAndDropsFinishedOnes)
{
    ASSERT_TRUE(start());
    const char* click = intern("vl/ui/click");
    sound.playEvent("vl/ui/click");
    sound.playEvent("vl/ui/click");
    // An unknown path must neither fail nor add an instance, so the count below stays at two.
    sound.playEvent("vl/ui/nothing");
    EXPECT_EQ(instancesOf(click), (std::vector<bool>{true, true})) << "two independent instances";

    // This makes a third instance of the click, one that the front end keeps and that does not
    // play until startEvent is called on it.
    const Core::RefPtr<Sound::Event> cached = sound.getEvent(click);
    ASSERT_TRUE(cached);
    EXPECT_EQ(sound.getEvent(click), cached) << "the same cached instance";
    EXPECT_FALSE(cached->isPlaying());
    sound.startEvent(cached.get());
    EXPECT_TRUE(cached->isPlaying());
    sound.stopEvent(cached.get());
    EXPECT_FALSE(cached->isPlaying());

    Core::RefPtr<Sound::Event> placed;
    sound.playEvent3d("vl/ui/click", {1.0f, 2.0f, 3.0f, 1.0f}, &placed);
    ASSERT_TRUE(placed);
    Sound::Vector4 position;
    Sound::Vector4 velocity;
    Sound::Vector4 orientation;
    placed->get3DAttributes(position, velocity, orientation);
    // The position went in with a fourth component of 1 and comes back with 0: only x, y and z
    // reach the event.
    EXPECT_EQ(position, (Sound::Vector4{1.0f, 2.0f, 3.0f, 0.0f}));
    EXPECT_EQ(velocity, Sound::Vector4{});
    EXPECT_EQ(orientation, (Sound::Vector4{0.0f, 1.0f, 0.0f, 0.0f}));
    // The out pointer still holds the event placed above, so an empty result shows that the call
    // overwrote it and did not merely leave it alone.
    sound.playEvent3d("vl/ui/nothing", {}, &placed);
    EXPECT_FALSE(placed) << "the out place is emptied for an unknown path";

    // The one-shots play out (100 ms) and go.
    device.last->advance(100);
    // Three one-shots have just reached their end: the two clicks and the placed one. The step
    // lets the service notice this, and the frame after it lets the front end drop them. The
    // cached instance was stopped but is kept, hence a single false.
    sound.getSoundService()->step();
    frame();
    EXPECT_EQ(instancesOf(click), (std::vector<bool>{false})) << "only the cached instance is left";
}

TEST_F(SoundFrontEndTest, VolumeGroupsReachTheirCategoriesAndTheMasterChannels)
{
    ASSERT_TRUE(start());
    const Core::RefPtr<Sound::ChannelGroup> channels = sound.getSoundService()->masterChannelGroup();
    struct Case {
        std::int32_t group;
        const char* category; // none: only the master channels
        bool channels;
    };
    // Groups 0 to 3 each set one category, 4 sets only the master channels, and 5 sets the master
    // category and the channels together. Numbers outside that range act like 5: group 9 or -1 at
    // 0.5 puts both the master category and the channels at 0.5.
    const Case cases[] = {{0, "music", false}, {1, "atmo", false},  {2, "fx", false},    {3, "speech", false},
                          {4, nullptr, true},  {5, "master", true}, {9, "master", true}, {-1, "master", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.group);
        for (const char* name : {"master", "music", "atmo", "fx", "speech", "voice"}) {
            // Everything goes back to 1 before each case, so a 0.5 found afterwards can only come
            // from this case's call.
            category(name)->setVolume(1.0f);
        }
        channels->setVolume(1.0f);
        sound.setVolume(c.group, 0.5f);
        for (const char* name : {"master", "music", "atmo", "fx", "speech", "voice"}) {
            // The null test comes first because a string must not be built from a null pointer.
            // For group 4 it makes the expected volume 1 for every category, and voice is expected
            // to stay at 1 in all cases.
            const bool set = c.category != nullptr && std::string(c.category) == name;
            EXPECT_FLOAT_EQ(category(name)->getVolume(), set ? 0.5f : 1.0f) << name;
        }
        EXPECT_FLOAT_EQ(channels->getVolume(), c.channels ? 0.5f : 1.0f);
    }
}

TEST_F(SoundFrontEndTest, AMuteAskedForEarlyWaitsForTheProject)
{
    ASSERT_TRUE(sound.init(&client));
    sound.setMute(true);
    EXPECT_TRUE(sound.isMuteRequested());
    // The request is only remembered at this point. The category and the channel group already
    // exist but stay unmuted until the sound turns on, when the remembered request is applied to
    // both.
    EXPECT_FALSE(category("master")->getMute());
    EXPECT_FALSE(sound.getSoundService()->masterChannelGroup()->getMute());
    ASSERT_TRUE(framesUntil([&] { return sound.isOn(); }));
    EXPECT_TRUE(category("master")->getMute());
    EXPECT_TRUE(sound.getSoundService()->masterChannelGroup()->getMute());
    sound.setMute(false);
    EXPECT_FALSE(category("master")->getMute());
    EXPECT_FALSE(sound.getSoundService()->masterChannelGroup()->getMute());
}

TEST_F(SoundFrontEndTest, TheListenerAndTheRampsFollowTheirCallers)
{
    ASSERT_TRUE(start());
    sound.setListener({1.0f, 2.0f, 3.0f, 1.0f}, {0.0f, 0.0f, 1.0f, 0.0f}, {0.0f, 1.0f, 0.0f, 0.0f});
    Sound::Vector4 position;
    Sound::Vector4 velocity;
    Sound::Vector4 forward;
    Sound::Vector4 up;
    sound.getSoundService()->lowLevelSystem()->get3DListenerAttributes(0, position, velocity, forward, up);
    EXPECT_EQ(position, (Sound::Vector4{1.0f, 2.0f, 3.0f, 0.0f}));
    EXPECT_EQ(velocity, Sound::Vector4{});
    EXPECT_EQ(forward, (Sound::Vector4{0.0f, 0.0f, 1.0f, 0.0f}));
    EXPECT_EQ(up, (Sound::Vector4{0.0f, 1.0f, 0.0f, 0.0f}));

    sound.fadeVolume(2.0f, 0.5f);
    EXPECT_EQ(sound.getMusic()->rampMode(), Client::SoundStateMachine::kRampDown);
    EXPECT_EQ(sound.getAtmo()->rampMode(), Client::SoundStateMachine::kRampDown);
    frame();
    frame();
    frame(); // 0.2 s of 2 s
    // The first of the three frames only sets the ramp's start, so 0.2 s have passed. That is a
    // tenth of the 2 s, and a tenth of the way from 1.0 to 0.5 is 0.95.
    EXPECT_NEAR(sound.getMusic()->volumeFactor(), 0.95f, 1e-5f);
    sound.fadeVolume(1.0f, 1.0f);
    // The direction comes from comparing the target with the factor reached so far: 1.0 is above
    // 0.95, so the same call that ramped down now ramps up.
    EXPECT_EQ(sound.getMusic()->rampMode(), Client::SoundStateMachine::kRampUp) << "the target lies above";
}

TEST_F(SoundFrontEndTest, FadingAllGroupsDimsEachFromItsLevelAndTheFadeBackRestoresTheLevels)
{
    ASSERT_TRUE(start());
    sound.setVolume(Client::Sound::kGroupMusic, 0.5f);
    sound.setVolume(Client::Sound::kGroupMaster, 0.8f);
    const auto volumes = [&] {
        std::vector<float> found;
        for (const char* name : {"music", "atmo", "fx", "speech", "master"}) {
            found.push_back(category(name)->getVolume());
        }
        return found;
    };
    // The size check inside returns from this lambda only, and works only because the lambda
    // returns nothing. The order of the wanted values is that of the names above: music, atmo, fx,
    // speech, master.
    const auto expectVolumes = [&](const std::vector<float>& wanted, const char* when) {
        const std::vector<float> found = volumes();
        ASSERT_EQ(found.size(), wanted.size());
        for (std::size_t i = 0; i < wanted.size(); ++i) {
            EXPECT_NEAR(found[i], wanted[i], 1e-5f) << when << ", group " << i;
        }
    };

    sound.fadeAll(2.0f, 0.1f);
    expectVolumes({0.5f, 1.0f, 1.0f, 1.0f, 0.8f}, "before a frame");
    sound.update(10.0f, true); // the fade takes this frame's time as its start
    expectVolumes({0.5f, 1.0f, 1.0f, 1.0f, 0.8f}, "at the start");
    sound.update(11.0f, true);
    // One of the 2 seconds has passed, so the factor is half way from 1.0 to 0.1, which is 0.55.
    // The music has a level of 0.5 and gets 0.5 times 0.55, or 0.275.
    expectVolumes({0.275f, 0.55f, 0.55f, 0.55f, 0.8f}, "half way");
    // This time lies half a second past the end of the fade, and the factor stays at its target of
    // 0.1 instead of running on below it.
    sound.update(12.5f, true);
    expectVolumes({0.05f, 0.1f, 0.1f, 0.1f, 0.8f}, "at the end, the master untouched");
    EXPECT_FLOAT_EQ(sound.groupFade(Client::Sound::kGroupAtmo), 0.1f);
    // The group fade and the volume ramp of the state machines are separate factors: fadeAll works
    // on the categories, while fadeVolume works on the machines.
    EXPECT_FLOAT_EQ(sound.getMusic()->volumeFactor(), 1.0f) << "the machines keep their own volume";

    sound.setVolume(Client::Sound::kGroupFx, 0.6f);
    // The level and the fade are kept apart, so 0.6 is stored as the level and the category gets
    // 0.6 times 0.1, or 0.06. That is why the fade back ends at 0.6 for this group and not at 1.0.
    expectVolumes({0.05f, 0.1f, 0.06f, 0.1f, 0.8f}, "a level set while dimmed is dimmed too");

    sound.fadeAll(2.0f, 1.0f);
    sound.update(20.0f, true);
    sound.update(22.0f, true);
    expectVolumes({0.5f, 1.0f, 0.6f, 1.0f, 0.8f}, "back at the levels");
    EXPECT_FLOAT_EQ(sound.groupFade(Client::Sound::kGroupMusic), 1.0f);
}

TEST_F(SoundFrontEndTest, AContextAskedForBeforeTheProjectIsSetOnItsArrival)
{
    ASSERT_TRUE(sound.init(&client));
    // False means the context was not set now, yet the request is kept and carried out when the
    // project arrives.
    EXPECT_FALSE(sound.setSoundContext(Client::Sound::kContextMainMenu, 0));
    ASSERT_TRUE(framesUntil([&] { return sound.isOn(); }));
    // A second wait is needed because a state machine does not enter a queued state at once: one
    // update notes the switch and a later one enters the state.
    ASSERT_TRUE(framesUntil([&] {
        const Client::SoundState* state = sound.getMusic()->currentState();
        return state != nullptr && state->kind() == Client::SoundState::kMainMenu;
    }));
    EXPECT_EQ(instancesOf("vl/menu/music/theme"), (std::vector<bool>{true})) << "the main menu's theme plays";
    EXPECT_EQ(sound.getAtmo()->currentState()->kind(), Client::SoundState::kMainMenu);

    // The answer is true only when both the music and the atmosphere take the context. A false
    // does not mean that nothing happened: here the music has queued its state all the same, so a
    // caller cannot treat it as undone.
    EXPECT_FALSE(sound.setSoundContext(Client::Sound::kContextTownBattle, 3)) << "the atmosphere has no town battle";
    EXPECT_EQ(sound.getMusic()->queuedCount(), 1u) << "the music took it";
    EXPECT_EQ(sound.getAtmo()->queuedCount(), 0u);
    // A number that is no context is refused, while the sea map below is accepted because both
    // machines have a state for it.
    EXPECT_FALSE(sound.setSoundContext(7, 0));
    EXPECT_TRUE(sound.setSoundContext(Client::Sound::kContextSeaMap, 0));

    sound.shutdown();
    EXPECT_FALSE(sound.isOn());
    EXPECT_FALSE(sound.isInitialised());
    EXPECT_EQ(sound.getSoundService(), nullptr);
    EXPECT_EQ(sound.getMusic(), nullptr);
    EXPECT_FALSE(sound.setSoundContext(Client::Sound::kContextSeaMap, 0));
}

// Sound is off unless ActivateSound is exactly "true": nothing starts and "/sound" stays as it is.
class SoundOffTest : public ::testing::TestWithParam<const char*> {};

TEST_P(SoundOffTest, NothingStartsAndNothingUnderTheSoundFolderIsTouched)
{
    TestSupport::StartedCore core(soundFiles(GetParam()));
    ASSERT_TRUE(core.started());
    TestSupport::NullSoundDevice device;
    Client::UserOptions options;
    options.current.values.game.language = "deDE";
    ClientTest::ClientDataDouble client;
    client.core = &core.core();
    client.userOptions = &options;
    Client::Sound sound;
    // The node is remembered before the start, so finding the same pointer afterwards shows that
    // no link took its place.
    const Core::FsNode* common = Core::FsRoot::instance()->findNode("/sound/vl.fev");
    // True here means that nothing went wrong, not that sound is running, so callers have to ask
    // isInitialised or isOn for that.
    EXPECT_TRUE(sound.init(&client));
    EXPECT_TRUE(sound.init(&client));
    EXPECT_FALSE(sound.isInitialised());
    EXPECT_EQ(sound.getSoundService(), nullptr);
    EXPECT_EQ(device.last, nullptr) << "no device was made";
    EXPECT_EQ(Core::FsRoot::instance()->findNode("/sound/vl.fev"), common);
    sound.update(1.0f, true);
    EXPECT_FALSE(sound.isOn());
    EXPECT_FALSE(sound.setSoundContext(Client::Sound::kContextMainMenu, 0));
    EXPECT_FALSE(sound.getEvent(Core::StringDatabase::instance()->intern("vl/ui/click")));
    // From here on the calls only have to return: without a service there is nothing to play, set,
    // mute or fade, and callers need not ask first whether sound is on.
    sound.playEvent("vl/ui/click");
    sound.setVolume(5, 0.5f);
    sound.setMute(true);
    sound.fadeVolume(1.0f, 0.0f);
    EXPECT_EQ(sound.getSoundSystem(), nullptr) << "voice chat has nothing to play through";
}

// The match is on case and spelling, so True and 1 leave the sound off just as a missing key does.
INSTANTIATE_TEST_SUITE_P(SoundData, SoundOffTest,
                         ::testing::Values("[Init]\nActivateSound = True\nProject = vl.fev\nMediaPath = /sound/\n",
                                           "[Init]\nActivateSound = 1\nProject = vl.fev\nMediaPath = /sound/\n",
                                           "[Init]\nProject = vl.fev\nMediaPath = /sound/\n", ""));

// A driver that could play 5.1: the registry's cap lowers the speaker mode asked for.
class SpeakerCapTest : public SoundFrontEndTest {
protected:
    // Static because the constructor calls it to build the base's argument, when the object itself
    // does not exist yet.
    static sndkit::NullDevice::Script surround()
    {
        sndkit::NullDevice::Script script;
        script.drivers = {sndkit::Driver{"surround", 0, sndkit::kSpeaker5Point1}};
        return script;
    }
    SpeakerCapTest() : SoundFrontEndTest(soundFiles(), surround()) {}
};

TEST_F(SpeakerCapTest, TheRegistrysMaxSoundCfgCapsTheSpeakerMode)
{
    Core::Registry::instance()->createApplicationPage();
    Core::RegistryPage* page = Core::Registry::instance()->findPage(Core::Registry::kApplicationPage);
    ASSERT_NE(page, nullptr);
    const char* key = intern(Core::Registry::kMaxSoundCfg);
    // Any value already on the page would act as a cap, so the key is removed before the first
    // start to measure the case without one.
    page->removeValue(key);
    ASSERT_TRUE(sound.init(&client));
    ASSERT_FALSE(device.last->opens().empty());
    EXPECT_EQ(device.last->opens().back().speakerMode, sndkit::kSpeaker5Point1) << "no key: at most 5.1";
    // The shutdown is needed between the two starts, since init does nothing while the sound is
    // initialised and the new cap would not be read.
    sound.shutdown();

    page->setInt(key, 2); // -sound20
    ASSERT_TRUE(sound.init(&client));
    // The last opening is the one made by the second start. The driver still offers 5.1, so stereo
    // can only come from the registry value.
    EXPECT_EQ(device.last->opens().back().speakerMode, sndkit::kSpeakerStereo);
    page->removeValue(key);
}

} // namespace
