// The sound service on the null device: start-up results and fall-backs, the event cache, kit
// callbacks as messages, the event project as a resource, the media path and the status page.
#include "core/Vfs/FsNode.h"
#include "core/Vfs/FsRoot.h"
#include "platform/sound/SoundKit.h"
#include "sound/EventManager.h"
#include "sound/EventSystem/EventGroup.h"
#include "sound/EventSystem/EventSystem.h"
#include "sound/EventSystem/EventSystem_Fmod.h"
#include "sound/EventSystem/System.h"
#include "sound/HttpSoundHandle.h"
#include "sound/MediaPath.h"
#include "sound/EventSystem/Channel.h"
#include "sound/EventSystem/Sound.h"
#include "sound/SoundResource.h"
#include "sound/SoundResourceManager.h"
#include "sound/SoundFixture.h"

namespace SoundTest {
namespace {

using Ids = std::vector<std::uint32_t>;

Ids idsOf(const std::vector<Posted>& posted)
{
    Ids ids;
    for (const auto& p : posted) {
        ids.push_back(p.id);
    }
    return ids;
}

class SoundSystemTest : public SoundFixture {};

TEST_F(SoundSystemTest, StartUpPicksTheFormatForTheDriverAndFallsBackAsItsResultsSay)
{
    struct Case {
        const char* what;
        sndkit::NullDevice::Script script;
        int cap;
        bool profiling;
        int result;
        const char* report; // none: no report
        int speakerMode;    // of the last start asked for (-1: none asked)
        int starts;
    };
    // The defaults describe a kit that starts well. The results are used up one per start, and a
    // start beyond the list succeeds: with {25} the 5.1 start fails and the stereo start after it
    // works, giving result 0 after two starts.
    auto script = [](std::vector<sndkit::Driver> drivers, std::deque<int> results = {}, std::uint32_t version = sndkit::kVersion,
                     int net = sndkit::Ok) {
        sndkit::NullDevice::Script s;
        s.drivers = std::move(drivers);
        s.openResults = std::move(results);
        s.version = version;
        s.netResult = net;
        return s;
    };
    const sndkit::Driver stereo{"null output", 0, sndkit::kSpeakerStereo};
    const sndkit::Driver surround{"null output", 0, sndkit::kSpeaker5Point1};
    // A failed start is tried once more, in stereo: {62, 62} ends in result 3 and {25, 25} in 7.
    // Error 53 from a start while profiling is reported and followed by a second start, which
    // succeeds, whereas a failing net connection comes after the one good start and gives 4.
    const Case cases[] = {
        {"a plain start", script({stereo}), 2, false, 0, nullptr, sndkit::kSpeakerStereo, 1},
        {"5.1 capped to stereo", script({surround}), 2, false, 0, nullptr, sndkit::kSpeakerStereo, 1},
        {"5.1 under a higher cap", script({surround}), 6, false, 0, nullptr, sndkit::kSpeaker5Point1, 1},
        {"an old kit", script({stereo}, {}, 0x00043003u), 2, false, 2,
         "SOUND ERROR!  You are using an old version of FMOD 00043003.  This program requires 00043004\n", -1, 0},
        {"no driver", script({}), 2, false, 1, "SOUND ERROR! no plugin drivers found.\n", -1, 0},
        {"no output device even in stereo", script({surround}, {62, 62}), 6, false, 3,
         "SOUND ERROR! no sound output device connected!\n", sndkit::kSpeakerStereo, 2},
        {"stereo after a failed start", script({surround}, {25}), 6, false, 0, nullptr, sndkit::kSpeakerStereo, 2},
        {"another start error", script({stereo}, {25, 25}), 2, false, 7, nullptr, sndkit::kSpeakerStereo, 2},
        {"a socket error while profiling", script({stereo}, {53}), 2, true, 0,
         "SOUND ERROR! net socket error! Disable profiling option.\n", sndkit::kSpeakerStereo, 2},
        {"no profiling connection", script({stereo}, {}, sndkit::kVersion, 53), 2, true, 4,
         "SOUND ERROR! no net event system available!\n", sndkit::kSpeakerStereo, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets its own device, report recorder and service, so that the counts of starts
        // and reports begin at nothing. The fixture's own service is not started in this test.
        TestSupport::NullSoundDevice scripted(c.script);
        TestSupport::RecordedReports recorded;
        auto tried = Core::makeRef<Sound::SoundSystem>();
        tried->setManualStep(true);
        EXPECT_EQ(tried->init(&core.core(), {}, c.cap, c.profiling), c.result);
        // A device has been made even where nothing was started, as with an old kit or no driver:
        // the version and the drivers are asked of it first.
        ASSERT_NE(scripted.last, nullptr);
        const auto opens = scripted.last->opens();
        ASSERT_EQ(static_cast<int>(opens.size()), c.starts);
        if (c.starts > 0) {
            EXPECT_EQ(opens.back().speakerMode, c.speakerMode);
        }
        if (c.report != nullptr) {
            EXPECT_EQ(TestSupport::RecordedReports::count(c.report), 1);
            EXPECT_TRUE(TestSupport::RecordedReports::said(".\\EventSystem\\EventSystem_Fmod("));
            EXPECT_TRUE(TestSupport::RecordedReports::said("Report from 'Sound::EventSystem_Fmod::init'"));
        } else {
            EXPECT_TRUE(TestSupport::RecordedReports::lines().empty());
        }
        EXPECT_EQ(tried->isInitialised(), c.result == 0);
        if (c.result == 1) {
            EXPECT_EQ(tried->lowLevelSystem()->getOutput(), sndkit::kOutputNoSound) << "the kit's output is off";
        }
        // A failed init leaves its event system in place, so a second init answers
        // kEventSystemExists rather than trying again; shutdown is what takes it down.
        if (c.result != 0) {
            EXPECT_EQ(tried->threadState(), Sound::SoundSystem::kThreadNotRunning) << "no thread";
            EXPECT_EQ(tried->init(&core.core(), {}, c.cap, c.profiling), Sound::SoundSystem::kEventSystemExists)
                << "the failed start's event system stays";
        }
        tried->shutdown(); // after a failed start it returns without waiting
        EXPECT_EQ(tried->eventSystem(), nullptr);
    }
}

TEST_F(SoundSystemTest, TheDriverFormatAndFlagsFollowTheDriversNameCapsAndProfiling)
{
    sndkit::NullDevice::Script script;
    // One driver brings three influences together, its name, its emulated-hardware flag and
    // profiling, so a single start shows their combined settings.
    script.drivers = {sndkit::Driver{"SigmaTel Audio", sndkit::kCapsHardwareEmulated, sndkit::kSpeakerStereo}};
    // The device made last is the one init uses, not the fixture's own.
    TestSupport::NullSoundDevice sigmatel(script);
    ASSERT_EQ(init(2, true), 0);
    const sndkit::OutputSettings settings = sigmatel.last->opens().at(0);
    EXPECT_EQ(settings.sampleRate, 48000);
    EXPECT_EQ(settings.format, sndkit::kFormatPcmFloat);
    EXPECT_EQ(settings.resampler, 1);
    EXPECT_EQ(settings.dspBufferLength, 1024u);
    EXPECT_EQ(settings.dspBufferCount, 10);
    EXPECT_EQ(settings.flags, 0x21u);
    EXPECT_EQ(sigmatel.last->netPort(), 17997) << "the default port, on the null connection: nothing listens";
}

TEST_F(SoundSystemTest, ASecondStartChangesNothingAndAStartWithoutOwnerStartsNothing)
{
    auto orphan = Core::makeRef<Sound::SoundSystem>();
    EXPECT_EQ(orphan->init(nullptr, {}, 2, false), Sound::SoundSystem::kNoLowLevelSystem);
    EXPECT_EQ(orphan->eventSystem(), nullptr);
    EXPECT_EQ(orphan->threadState(), Sound::SoundSystem::kThreadNotRunning);

    ASSERT_EQ(init(), 0);
    Sound::EventSystem* first = service->eventSystem();
    sndkit::NullDevice* made = device.last;
    EXPECT_EQ(init(), 0);
    EXPECT_EQ(service->eventSystem(), first);
    EXPECT_EQ(device.last, made) << "no second device";
    EXPECT_EQ(made->opens().size(), 1u);
}

TEST_F(SoundSystemTest, ShutdownRightAfterTheStartWaitsForTheThreadToStartAndToStop)
{
    ASSERT_EQ(init(), 0);
    // No step and no frame lies between, so the thread may not have run yet. kThreadLeft rather
    // than kThreadNotRunning shows that it was started and has ended.
    service->shutdown();
    EXPECT_EQ(service->threadState(), Sound::SoundSystem::kThreadLeft);
    EXPECT_EQ(service->eventSystem(), nullptr);
    EXPECT_EQ(service->masterChannelGroup(), nullptr);
}

TEST_F(SoundSystemTest, OperationsBeforeTheStartFindNothing)
{
    EXPECT_FALSE(service->getEvent(intern("vl/ui/click")));
    EXPECT_FALSE(service->findEvent(intern("vl/ui/click")));
    EXPECT_FALSE(service->loadEventGroup(intern("vl/ui")));
    EXPECT_EQ(service->requestResource("project.fev"), 0u);
    EXPECT_FALSE(service->masterChannelGroup());
    service->stopEvent(intern("vl/ui/click"));
    service->startEvent(nullptr);
    service->processLoaded();
    EXPECT_TRUE(messages().empty());
}

TEST_F(SoundSystemTest, TheCacheKeepsOneUsableInstancePerPathAndCachesNoMiss)
{
    ASSERT_EQ(init(), 0);
    const char* click = intern("vl/ui/click");
    // This miss comes before the load, and the same path is found after it: a cached miss would
    // hide the event for good.
    EXPECT_FALSE(service->findEvent(click)) << "until the project is loaded";
    ASSERT_TRUE(loadProject());

    const char* unknown = intern("vl/ui/nothing");
    EXPECT_FALSE(service->findEvent(unknown));
    EXPECT_FALSE(service->findEvent(unknown));
    EXPECT_EQ(service->eventManager()->size(), 0u) << "a miss is not cached";
    service->stopEvent(unknown);

    const Core::RefPtr<Sound::Event> cached = service->findEvent(click);
    ASSERT_TRUE(cached);
    EXPECT_EQ(service->findEvent(click), cached);
    EXPECT_EQ(cached->path(), click);

    // Its group's data goes: the instance is unusable, and the next look-up fetches a new one.
    service->eventSystem()->getGroup("vl/ui")->freeEventData();
    EXPECT_FALSE(cached->isUsable());
    // cached still holds the old instance, so its address cannot be used again and the comparison
    // below is sure to tell two instances apart.
    const Core::RefPtr<Sound::Event> fresh = service->findEvent(click);
    ASSERT_TRUE(fresh);
    EXPECT_NE(fresh, cached);
    EXPECT_TRUE(fresh->isUsable());
    EXPECT_NE(fresh->serial(), cached->serial());
}

TEST_F(SoundSystemTest, GetEventGivesANewInstanceEachTimeWhichStopEventDoesNotReach)
{
    ASSERT_EQ(init(), 0);
    ASSERT_TRUE(loadProject());
    const char* theme = intern("vl/town/music/theme");
    const Core::RefPtr<Sound::Event> one = service->getEvent(theme);
    const Core::RefPtr<Sound::Event> two = service->getEvent(theme);
    ASSERT_TRUE(one && two);
    EXPECT_NE(one->serial(), two->serial());
    EXPECT_EQ(one->path(), two->path());
    EXPECT_EQ(one->path(), theme);
    // The project gives 1000 for the theme; a looped event has no end, so its length is -1.
    EXPECT_EQ(one->length(), -1) << "a loop";
    EXPECT_FALSE(service->getEvent(intern("vl/none")));

    service->startEvent(one.get());
    // stopEvent works by path: it fetches the cached instance, here a third one that has not
    // played, and stops that. The one started above is unknown to the cache.
    service->stopEvent(theme);
    EXPECT_EQ(service->eventManager()->size(), 1u) << "the stop looked the path up through the cache";
    service->step();
    std::uint32_t state = 0;
    EXPECT_TRUE(one->isUsable());
    // 260 is the start of the event and 1028 the start of its sound; neither of the end messages,
    // 1284 or 516, follows.
    EXPECT_EQ(idsOf(messages()), (Ids{260, 1028})) << "the instance from getEvent plays on";
    (void)state;
}

TEST_F(SoundSystemTest, KitCallbacksArriveOnTheSoundQueueAtTheirTimes)
{
    ASSERT_EQ(init(), 0);
    ASSERT_TRUE(loadProject());
    const char* click = intern("vl/ui/click");
    const Core::RefPtr<Sound::Event> event = service->findEvent(click);
    ASSERT_TRUE(event);
    service->startEvent(event.get());
    service->step();
    EXPECT_EQ(messages(), (std::vector<Posted>{{260, click}, {1028, click}}));
    // The click is 100 ms long: at 99 nothing has ended, at 100 the sound ends (1284) and then the
    // event (516).
    device.last->advance(99);
    service->step();
    EXPECT_TRUE(messages().empty()) << "not before its length";
    device.last->advance(1);
    service->step();
    EXPECT_EQ(messages(), (std::vector<Posted>{{1284, click}, {516, click}}));
    EXPECT_TRUE(event->isUsable()) << "ready again";

    // The other callback types of events, as the kit would send them.
    struct Case {
        int type;
        std::uint32_t id;
        bool withPath;
    };
    // A row is the kit's callback type, the message id it turns into and whether the message
    // carries the event's path; type 3 comes without one.
    const Case cases[] = {{3, 772, false}, {5, 2308, true}, {6, 1540, true}, {7, 1796, true}, {8, 2052, true}};
    auto* kit = static_cast<Sound::EventSystem_Fmod*>(service->eventSystem())->kit();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        // Due at the present clock time, the callback is delivered by the very next step without
        // an advance.
        kit->schedule(device.last->clockMs(), "vl/ui/click", c.type);
        service->step();
        EXPECT_EQ(messages(), (std::vector<Posted>{{c.id, c.withPath ? click : nullptr}}));
    }
    kit->schedule(device.last->clockMs(), "vl/ui/click", 42);
    service->step();
    EXPECT_TRUE(messages().empty()) << "an unknown type posts nothing";
}

TEST_F(SoundSystemTest, ALoopTellsEachPassAndMusicCuesArriveAsSegmentMessages)
{
    ASSERT_EQ(init(), 0);
    ASSERT_TRUE(loadProject());
    const char* theme = intern("vl/town/music/theme");
    const Core::RefPtr<Sound::Event> event = service->findEvent(theme);
    service->startEvent(event.get());
    service->step();
    messages();
    // 1000 ms is the theme's declared length. The loop ends one pass and begins the next at the
    // same moment, so 1284 comes before 1028 and no 516 follows, as the event itself goes on.
    device.last->advance(1000);
    service->step();
    EXPECT_EQ(messages(), (std::vector<Posted>{{1284, theme}, {1028, theme}}));
    const Core::RefPtr<Sound::EventParameter> season = event->getParameter("season");
    ASSERT_TRUE(season);
    // The project limits season to 0 to 3, so 7 is stored as 3.
    season->setValue(7.0f);
    EXPECT_EQ(season->getValue(), 3.0f) << "held to its range";
    EXPECT_FALSE(event->getParameter("region"));

    Core::RefPtr<Sound::MusicSystem> music = service->eventSystem()->getMusicSystem();
    music->promptCue(12);
    service->step();
    std::vector<Posted> cue = messages();
    ASSERT_EQ(cue.size(), 1u);
    EXPECT_EQ(cue[0].id, 2564u);
    EXPECT_EQ(cue[0].value, 12u);
}

TEST_F(SoundSystemTest, LoadEventGroupLoadsTheSamplesOfAKnownGroup)
{
    ASSERT_EQ(init(), 0);
    ASSERT_TRUE(loadProject());
    EXPECT_TRUE(service->loadEventGroup(intern("vl/town/music")));
    EXPECT_EQ(service->eventSystem()->getGroup("vl/town/music")->getState(), static_cast<int>(sndkit::kStateReady));
    // getGroup gives an object even for an unknown path, so the state and not a null test tells
    // that the group is missing.
    EXPECT_EQ(service->eventSystem()->getGroup("vl/nothing")->getState(), 4) << "an empty wrapper";
    const Core::RefPtr<Sound::Event> theme = service->findEvent(intern("vl/town/music/theme"));
    service->startEvent(theme.get());
    const auto voices = device.last->voices();
    ASSERT_EQ(voices.size(), 1u);
    EXPECT_EQ(voices[0].lengthMs, 200u) << "the sample read through the file tree";
    EXPECT_TRUE(voices[0].loop);
}

TEST_F(SoundSystemTest, AProjectIsAcceptedThenHandedOverOnTheNextFrame)
{
    ASSERT_EQ(init(), 0);
    // Loaded already before it is asked for.
    Core::GenericManager* generic = Core::GenericManager::instance();
    // The id is the hash of the media path carried on into the hash of the name, so it matches the
    // service's own request only while the media path is "/sound/".
    const std::uint32_t id = Core::hashString(Core::hashString(0, "/sound/"), "project.fev");
    Core::RefPtr<Core::ResourceBase> early = generic->getResource(id);
    ASSERT_TRUE(early);
    // Loading it beforehand shows that a request still goes through both steps: 6404 when it is
    // accepted and 6660 when processLoaded hands it over.
    early->requestLoad();
    ASSERT_TRUE(framesUntil([&] { return early->isLoaded(); }));

    EXPECT_EQ(service->requestResource("project.fev"), id);
    EXPECT_EQ(messages(), (std::vector<Posted>{{6404, nullptr, id}}));
    EXPECT_EQ(service->requestedCount(), 1u);
    service->processLoaded();
    EXPECT_EQ(messages(), (std::vector<Posted>{{6660, nullptr, id}}));
    EXPECT_EQ(service->loadedCount(), 1u);
    EXPECT_TRUE(service->findEvent(intern("vl/ui/click")));

    EXPECT_EQ(service->requestResource("missing.fev"), 0u);
    EXPECT_TRUE(messages().empty()) << "a missing project is never handed over";
}

class RefusedProjectTest : public SoundFixture {
protected:
    // The event names group "a", which the project does not declare; that is what gets it refused.
    RefusedProjectTest() : SoundFixture({{"sound/project.fev", "<project name=\"x\"><event path=\"a/b\" group=\"a\"/></project>"}}) {}
};

TEST_F(RefusedProjectTest, ARefusedProjectIsStillHandedOverAndEveryLookUpFindsNothing)
{
    ASSERT_EQ(init(), 0);
    const std::uint32_t id = service->requestResource("project.fev");
    ASSERT_NE(id, 0u);
    ASSERT_TRUE(framesUntil([&] {
        service->processLoaded();
        // The request ends although the project is refused, so code that waits for 6660 gets it;
        // the refusal shows in the report and in the empty look-ups.
        return service->requestedCount() == 0;
    }));
    EXPECT_EQ(messages(), (std::vector<Posted>{{6404, nullptr, id}, {6660, nullptr, id}}));
    EXPECT_FALSE(service->findEvent(intern("a/b")));
    EXPECT_TRUE(TestSupport::RecordedReports::said("the event project was refused: event \"a/b\" in an unknown group"));
}

TEST_F(SoundSystemTest, TheMediaPathTakesAtMost128CharactersAndLongNamesAreNeverCut)
{
    const std::string taken(128, 'a');
    service->setMediaPath(taken.c_str());
    EXPECT_EQ(Sound::MediaPath::get(), taken);
    service->setMediaPath(std::string(129, 'b').c_str());
    EXPECT_EQ(Sound::MediaPath::get(), taken) << "the longer one is ignored";

    // "/sound/" and a name of 120 characters: 127 opens; one more is refused, never cut to 127.
    core.write("sound/" + std::string(120, 'n'), "x");
    service->setMediaPath("/sound/");
    ASSERT_EQ(init(), 0); // the file tree of the started core knows the file
    std::uint32_t size = 0;
    void* handle = nullptr;
    void* user = nullptr;
    const std::string fits(120, 'n');
    // Cut to 127 characters, this path would name the 120-letter file written above and open it.
    // Not found therefore proves that the name was refused whole.
    EXPECT_EQ(Sound::EventSystem_Fmod::fileOpen(std::string(121, 'n').c_str(), 0, &size, &handle, &user),
              sndkit::ErrFileNotFound);
    EXPECT_EQ(handle, nullptr);
    // A null name is answered with Ok and not as a missing file, whereas a null handle is an
    // invalid parameter to close, read and seek.
    EXPECT_EQ(Sound::EventSystem_Fmod::fileOpen(nullptr, 0, &size, &handle, &user), sndkit::Ok);
    EXPECT_EQ(Sound::EventSystem_Fmod::fileClose(nullptr, nullptr), sndkit::ErrInvalidParam);
    EXPECT_EQ(Sound::EventSystem_Fmod::fileRead(nullptr, nullptr, 1, nullptr, nullptr), sndkit::ErrInvalidParam);
    EXPECT_EQ(Sound::EventSystem_Fmod::fileSeek(nullptr, 0, nullptr), sndkit::ErrInvalidParam);
    EXPECT_EQ(Sound::EventSystem_Fmod::fileOpen("ui/click.wav", 0, &size, &handle, &user), sndkit::Ok);
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(size, static_cast<std::uint32_t>(wavFile(100).size()));
    char bytes[4] = {};
    std::uint32_t read = 0;
    EXPECT_EQ(Sound::EventSystem_Fmod::fileRead(handle, bytes, 4, &read, nullptr), sndkit::Ok);
    EXPECT_EQ(std::string(bytes, 4), "RIFF");
    // A seek to the very end is allowed; it is the read after it that reports the end of the file.
    EXPECT_EQ(Sound::EventSystem_Fmod::fileSeek(handle, size, nullptr), sndkit::Ok);
    EXPECT_EQ(Sound::EventSystem_Fmod::fileRead(handle, bytes, 4, &read, nullptr), sndkit::ErrFileEof);
    EXPECT_EQ(Sound::EventSystem_Fmod::fileClose(handle, nullptr), sndkit::Ok);
}

TEST_F(SoundSystemTest, TheStatusPageNeedsProfilingAndItsStyleSheet)
{
    ASSERT_EQ(init(2, true), 0);
    EXPECT_EQ(service->statusPage(), nullptr) << "no \"/xsl/sound.xsl\"";
    EXPECT_EQ(Core::FsRoot::instance()->findNode("/sound/debugger/sound.wac"), nullptr);
}

class StatusPageTest : public SoundFixture {
protected:
    // These files replace the default ones: the style sheet is there, the project and samples are
    // not.
    StatusPageTest() : SoundFixture({{"xsl/sound.xsl", "<xsl/>"}}) {}
};

TEST_F(StatusPageTest, WithProfilingAndItsStyleSheetThePageIsPublished)
{
    ASSERT_EQ(init(2, true), 0);
    Core::FsNode* page = Core::FsRoot::instance()->findNode("/sound/debugger/sound.wac");
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(service->statusPage(), page);
    EXPECT_TRUE(page->open()) << "each read makes a handle";

    auto quiet = Core::makeRef<Sound::SoundSystem>();
    quiet->setManualStep(true);
    EXPECT_EQ(quiet->init(&core.core(), {}, 2, false), 0);
    EXPECT_EQ(quiet->statusPage(), nullptr) << "only with profiling";
    // TearDown shuts down the fixture's service alone, so this one is stopped by hand.
    quiet->shutdown();
}

TEST_F(SoundSystemTest, TheMasterChannelGroupIsTheLowLevelSystems)
{
    ASSERT_EQ(init(), 0);
    Core::RefPtr<Sound::ChannelGroup> master = service->masterChannelGroup();
    ASSERT_TRUE(master);
    char name[16];
    master->getName(name, sizeof name);
    EXPECT_STREQ(name, "master");
    master->setVolume(0.5f);
    EXPECT_EQ(service->masterChannelGroup()->getVolume(), 0.5f);
}

} // namespace
} // namespace SoundTest

namespace SoundTest {
namespace {

// Wakes the test when the service's thread posts.
class PostWaiter : public Core::MessageQueue::PostListener {
public:
    // Runs on the posting thread. The count is raised under the lock and the waiter woken after
    // its release, so it does not wake only to block on it.
    void onPosted() override
    {
        {
            const std::lock_guard guard(m_lock);
            ++m_posts;
        }
        m_posted.notify_all();
    }
    // Waits until the thread has posted `count` messages in all (a guard of seconds against a
    // lost thread).
    bool waitForPosts(std::uint64_t count)
    {
        // The total is compared, not the wake-up, so posts that came before the wait are counted
        // and a stray wake-up does no harm. After 20 seconds the result is whether the count has
        // been reached.
        std::unique_lock lock(m_lock);
        return m_posted.wait_for(lock, std::chrono::seconds(20), [&] { return m_posts >= count; });
    }
    // Take this before starting an event: waitForPosts counts from the beginning, so a caller
    // passes this value plus the posts it expects.
    std::uint64_t posts()
    {
        const std::lock_guard guard(m_lock);
        return m_posts;
    }

private:
    std::mutex m_lock;
    std::condition_variable m_posted;
    std::uint64_t m_posts = 0;
};

class FreeRunningTest : public SoundFixture {
protected:
    void SetUp() override
    {
        // The base SetUp turns manual stepping on, so it is turned off after it, and before the
        // test calls init.
        SoundFixture::SetUp();
        service->setManualStep(false);
    }
};

// Installs the waiter for the test's length; on every way out the thread stops before the
// waiter goes, so the thread never posts into a waiter that is gone.
class ListeningService {
public:
    // The service is kept by reference and the queue gets the waiter's address, so both have to
    // outlive this object.
    ListeningService(Sound::SoundSystem& service, PostWaiter& waiter) : m_service(service)
    {
        m_service.messageQueue().setPostListener(&waiter);
    }
    ~ListeningService() { stop(); }
    ListeningService(const ListeningService&) = delete;
    ListeningService& operator=(const ListeningService&) = delete;
    // Runs a second time from the destructor when a test has called it, so both calls have to bear
    // repeating. The order matters: the thread ends first, then the listener is taken off.
    void stop()
    {
        m_service.shutdown();
        m_service.messageQueue().setPostListener(nullptr);
    }

private:
    Sound::SoundSystem& m_service;
};

TEST_F(FreeRunningTest, TheThreadUpdatesTheKitOnItsOwnWhileTheMainThreadPlays)
{
    ASSERT_EQ(init(), 0);
    ASSERT_TRUE(loadProject());
    // Declared before listening, and so destroyed after it has stopped the thread.
    PostWaiter waiter;
    ListeningService listening(*service, waiter);
    const char* click = intern("vl/ui/click");
    const auto postedIds = [&] {
        std::string text;
        for (const auto& posted : messages()) {
            text += std::to_string(posted.id) + " ";
        }
        return text;
    };
    for (int round = 0; round < 3; ++round) {
        const Core::RefPtr<Sound::Event> event = service->findEvent(click);
        ASSERT_TRUE(event);
        // Taken before the start, because the thread may post before startEvent has returned.
        const std::uint64_t seen = waiter.posts();
        service->startEvent(event.get());
        // The whole 100 ms pass in one go, perhaps before the thread has seen the start; waiting
        // for four posts keeps the rounds from mixing.
        device.last->advance(100);
        // Started, sound started, sound ended, finished: four posts from the thread.
        if (!waiter.waitForPosts(seen + 4)) {
            // The clock is read before the stop, while the service still runs, and the queue after
            // it, when the thread can add nothing more.
            const std::uint64_t clock = device.last->clockMs();
            listening.stop();
            FAIL() << "round " << round << ": " << waiter.posts() - seen << " of 4 posts; posted so far: "
                   << postedIds() << "; clock " << clock << " ms";
        }
    }
    // Stopped before the queue is emptied, so the list is complete and no thread adds to it: three
    // rounds of 260, 1028, 1284, 516.
    listening.stop();
    std::vector<std::uint32_t> ids;
    for (const auto& posted : messages()) {
        ids.push_back(posted.id);
    }
    EXPECT_EQ(ids, (std::vector<std::uint32_t>{260, 1028, 1284, 516, 260, 1028, 1284, 516, 260, 1028, 1284, 516}));
}

} // namespace
} // namespace SoundTest

namespace SoundTest {
namespace {

TEST_F(SoundSystemTest, ALowLevelSoundPlaysOnAChannelWhoseEndIsPosted)
{
    ASSERT_EQ(init(), 0);
    Sound::System* system = service->lowLevelSystem();
    const std::string bytes = wavFile(100);
    // Made from bytes in memory, past the event project and the file tree; the length of 100 ms
    // comes from the WAV's 2205 samples at 22050 Hz.
    Core::RefPtr<Sound::Sound> sound = system->createSound(bytes.data(), static_cast<std::uint32_t>(bytes.size()), false);
    ASSERT_TRUE(sound);
    EXPECT_EQ(sound->getLength(), 100u);
    EXPECT_FALSE(system->createSound("garbage", 7, false)) << "bytes that are no sample";
    Core::RefPtr<Sound::Channel> channel = system->playSound(sound.get());
    ASSERT_TRUE(channel);
    EXPECT_TRUE(channel->getPaused()) << "started paused";
    // No time has passed since the start, so the 100 ms sound still plays at 99 and ends at 100,
    // which posts 4868.
    channel->setPaused(false);
    device.last->advance(99);
    service->step();
    EXPECT_TRUE(messages().empty());
    EXPECT_TRUE(channel->isPlaying());
    device.last->advance(1);
    service->step(); // the event system's update also updates its low-level system
    EXPECT_EQ(idsOf(messages()), (Ids{4868}));
    EXPECT_FALSE(channel->isPlaying());
}

TEST_F(SoundSystemTest, TheSoundResourceManagerMakesALowLevelSoundOfAFile)
{
    ASSERT_EQ(init(), 0);
    Sound::SoundResourceManager* manager = service->resourceManager();
    ASSERT_NE(manager, nullptr);
    EXPECT_EQ(manager->managerId(), 0xFF80000Eu);
    EXPECT_FALSE(manager->getResource(Core::hashString(0, "/sound/none.wav"))) << "no file, no resource";
    // The hash runs over the full path; the manager does not put the media path in front as the
    // service does for its project.
    const std::uint32_t id = Core::hashString(0, "/sound/ui/click.wav");
    Core::RefPtr<Core::ResourceBase> resource = manager->getResource(id);
    ASSERT_TRUE(resource);
    EXPECT_NE(dynamic_cast<Sound::SoundResource*>(resource.get()), nullptr);
    // requestLoad only starts the load; the sound is looked at after frames have brought the
    // resource to loaded.
    ASSERT_TRUE(resource->requestLoad());
    ASSERT_TRUE(framesUntil([&] { return resource->isLoaded(); }));
    // The manager made this resource, so its record is a SoundData and the static cast holds.
    const auto& record = static_cast<Sound::SoundResourceManager::SoundData&>(resource->record());
    ASSERT_TRUE(record.sound());
    EXPECT_EQ(record.sound()->getLength(), 100u);
}

} // namespace
} // namespace SoundTest
