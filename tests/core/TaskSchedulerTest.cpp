/*
 * Runs the task scheduler's worker and builder threads and checks that posted messages are handled
 * on the right thread, when due and once. Handlers write their results on those threads while the
 * test thread polls with eventually, so shared data goes through a mutex or an atomic. The fixture
 * installs a string database and a message central and starts the memory system before a scheduler
 * is made, then takes them down in reverse. The last test drives the frame tick and needs no
 * scheduler.
 */
#include "core/Core.h"
#include "core/CoreInternals.h"
#include "core/Messaging/Message.h"
#include "core/Messaging/MessageCentral.h"
#include "core/Messaging/MessageChannel.h"
#include "core/Messaging/MessageQueue.h"
#include "core/Messaging/ThreadSystemQueue.h"
#include "core/StringDatabase.h"
#include "core/TaskScheduler.h"
#include "platform/kit/MemoryRouter.h"
#include "platform/kit/SingletonList.h"
#include "platform/os/Clock.h"
#include "platform/os/Thread.h"
#include "support/Eventually.h"
#include "support/ReplacedInstance.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr std::uint32_t kWorkId = 0x0042;
constexpr std::uint32_t kConnectId = 0x0142;
constexpr std::uint32_t kSystemId = 0x0242;

// Its handlers run on the worker while the test reads from its own thread. The counts come from
// locking accessors, and a test that looks into the vectors directly has to take the mutex itself.
class Recorder {
public:
    void onWork(const Core::Message& message)
    {
        std::lock_guard lock(mutex);
        threads.push_back(os::currentThreadName());
        ids.push_back(message.id());
    }
    void onConnect(const Core::Message&)
    {
        // Runs on the worker: subscribe to the worker's own system queue.
        systemConnection = Core::ThreadSystemQueue::get()->connect(kSystemId, this, &Recorder::onSystem);
        // Set after the connection is stored: a test that sees it true can post to the system
        // channel knowing that the subscription exists.
        connected = true;
    }
    void onSystem(const Core::Message&)
    {
        std::lock_guard lock(mutex);
        systemThreads.push_back(os::currentThreadName());
    }
    std::size_t workCount()
    {
        std::lock_guard lock(mutex);
        return ids.size();
    }
    std::size_t systemCount()
    {
        std::lock_guard lock(mutex);
        return systemThreads.size();
    }

    std::mutex mutex;
    std::vector<std::string> threads;
    std::vector<std::string> systemThreads;
    std::vector<std::uint32_t> ids;
    std::atomic<bool> connected{false};
    // Written on the worker and reset by the tests once the scheduler is gone, so the two do not
    // touch it at the same time.
    Core::MessageQueue::ConnectionRef systemConnection;
};

class TaskSchedulerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        strings.emplace(Core::makeRef<Core::StringDatabase>().get());
        central.emplace(Core::makeRef<Core::MessageCentral>().get());
        kit::MemoryRouter::setCurrent(&core.initMemorySystem(Core::Core::kMemoryModeFreeList));
    }
    void TearDown() override
    {
        // The memory system quits while the string database and the message central are still
        // installed.
        core.quitMemorySystem();
        central.reset();
        strings.reset();
    }

    Core::Core core;
    // Optional, so that SetUp and TearDown decide when the replaced instances come and go, not the
    // order of the members.
    std::optional<TestSupport::ReplacedInstance<Core::StringDatabase>> strings;
    std::optional<TestSupport::ReplacedInstance<Core::MessageCentral>> central;
};

TEST_F(TaskSchedulerTest, DestroyingRightAfterConstructionStopsTheWorker)
{
    // The stop may arrive before the worker has got going; repeating it varies the timing.
    for (int i = 0; i < 20; ++i) {
        auto* scheduler = new Core::TaskScheduler(core);
        scheduler->removeReference(); // waits for the worker to start, stops it and joins it
    }
    // Back to 1, the fixture's own: the twenty schedulers have let go of the core.
    EXPECT_EQ(core.referenceCount(), 1);
}

TEST_F(TaskSchedulerTest, PostedWorkRunsOnTheWorkerThread)
{
    Recorder recorder;
    auto scheduler = Core::RefPtr<Core::TaskScheduler>::adopt(new Core::TaskScheduler(core));
    ASSERT_TRUE(TestSupport::eventually([&] { return scheduler->runState() == Core::TaskScheduler::Running; },
                                        "the worker running"));
    // Locals are destroyed in reverse order: this connection first, then the scheduler, and last
    // the recorder that the handler points at.
    auto connection = scheduler->queue().connect(kWorkId, &recorder, &Recorder::onWork);

    for (int i = 0; i < 3; ++i) {
        auto message = Core::makeRef<Core::Message>(kWorkId);
        scheduler->queue().postLocal(*message);
    }
    ASSERT_TRUE(TestSupport::eventually([&] { return recorder.workCount() == 3; }, "three messages worked"));
    std::lock_guard lock(recorder.mutex);
    for (const std::string& name : recorder.threads) {
        EXPECT_EQ(name, "worker");
    }
}

TEST_F(TaskSchedulerTest, TheBuilderWorksBesideTheWorker)
{
    // A build on the builder that lasts until the worker has done its own work: on one thread
    // the two would never both finish.
    struct Crossing {
        void onBuild(const Core::Message&)
        {
            builderThread = os::currentThreadName();
            // The wait below gives up this lock while it sleeps, so onWork can take it and set
            // workerDone. It returns the value of that flag: true once the work is done, false if
            // the 20 seconds run out first.
            std::unique_lock lock(mutex);
            // Bounded only so that a failure ends the test instead of hanging it.
            sawWork = changed.wait_for(lock, std::chrono::seconds(20), [&] { return workerDone; });
            // Set last, because the test reads the plain members once it sees this atomic true.
            // That covers sawWork and builderThread, and after a successful wait workerThread too,
            // which was written before workerDone was set under the mutex.
            buildDone = true;
        }
        void onWork(const Core::Message&)
        {
            workerThread = os::currentThreadName();
            std::lock_guard lock(mutex);
            workerDone = true;
            changed.notify_all();
        }
        std::mutex mutex;
        std::condition_variable changed;
        bool workerDone = false;
        bool sawWork = false;
        std::atomic<bool> buildDone{false};
        std::string builderThread;
        std::string workerThread;
    } crossing;
    auto scheduler = Core::RefPtr<Core::TaskScheduler>::adopt(new Core::TaskScheduler(core));
    auto build = scheduler->builderQueue().connect(kWorkId, &crossing, &Crossing::onBuild);
    auto work = scheduler->queue().connect(kWorkId, &crossing, &Crossing::onWork);
    scheduler->builderQueue().postLocal(*Core::makeRef<Core::Message>(kWorkId));
    ASSERT_TRUE(TestSupport::eventually([&] { return scheduler->builderRunState() == Core::TaskScheduler::Running; },
                                        "the builder running"));
    // Posted after the build, so on a shared thread this message would sit behind the blocked
    // onBuild and sawWork would end up false.
    scheduler->queue().postLocal(*Core::makeRef<Core::Message>(kWorkId));
    ASSERT_TRUE(TestSupport::eventually([&] { return crossing.buildDone.load(); }, "the build finished"));
    EXPECT_TRUE(crossing.sawWork) << "the worker's work waited behind the build";
    EXPECT_EQ(crossing.builderThread, "builder");
    EXPECT_EQ(crossing.workerThread, "worker");
    // Lets go of the scheduler while the connections and crossing still exist; left to the end of
    // the scope, the connections would go first.
    scheduler.reset();
}

TEST_F(TaskSchedulerTest, TimedMessagesAreDeliveredOnceDue)
{
    Recorder recorder;
    auto scheduler = Core::RefPtr<Core::TaskScheduler>::adopt(new Core::TaskScheduler(core));
    auto connection = scheduler->queue().connect(kWorkId, &recorder, &Recorder::onWork);
    // The far-off message has an id of its own that is also connected to onWork, so an early
    // delivery would show up in the ids compared at the end.
    auto laterConnection = scheduler->queue().connect(kWorkId | 0x10000, &recorder, &Recorder::onWork);
    const std::uint32_t now = os::processClockMs();
    auto later = Core::makeRef<Core::Message>(kWorkId | 0x10000);
    auto due = Core::makeRef<Core::Message>(kWorkId);
    // The later message is posted first, so the due one must not wait behind it.
    scheduler->postAt(now + 3600 * 1000, *later); // an hour away
    scheduler->postAt(now, *due);                  // due time equal to the clock
    ASSERT_TRUE(TestSupport::eventually([&] { return recorder.workCount() == 1; }, "the due message worked"));
    // A message due now, delivered on a later pass of the worker: by then that pass has kept the
    // hour-away one back and has not handed the first one over again.
    constexpr std::uint32_t kPassId = 0x0342;
    // A separate recorder keeps the marker message out of the ids under test.
    Recorder laterPass;
    auto passConnection = scheduler->queue().connect(kPassId, &laterPass, &Recorder::onWork);
    scheduler->postAt(os::processClockMs(), *Core::makeRef<Core::Message>(kPassId));
    ASSERT_TRUE(TestSupport::eventually([&] { return laterPass.workCount() == 1; }, "a later pass of the worker"));
    std::lock_guard lock(recorder.mutex);
    // Exactly one entry: the due message once, and no trace of the hour-away one.
    EXPECT_EQ(recorder.ids, std::vector<std::uint32_t>{kWorkId});
}

TEST_F(TaskSchedulerTest, TheWorkerDispatchesItsOwnSystemQueue)
{
    Recorder recorder;
    auto scheduler = Core::RefPtr<Core::TaskScheduler>::adopt(new Core::TaskScheduler(core));
    // ThreadSystemQueue::get() gives the queue of the calling thread, so the test cannot subscribe
    // for the worker directly. This message carries the call over: onConnect runs on the worker
    // and connects onSystem there.
    auto connection = scheduler->queue().connect(kConnectId, &recorder, &Recorder::onConnect);
    scheduler->queue().postLocal(*Core::makeRef<Core::Message>(kConnectId));
    ASSERT_TRUE(TestSupport::eventually([&] { return recorder.connected.load(); }, "the connect message"));

    // The main thread's "!System!" queue shares the channel with the worker's.
    auto mainSystem = Core::makeRef<Core::MessageQueue>(Core::MessageChannel::kSystem);
    // Unlike the local posts above, this one has to reach another queue on the same channel.
    mainSystem->post(*Core::makeRef<Core::Message>(kSystemId));
    ASSERT_TRUE(TestSupport::eventually([&] { return recorder.systemCount() == 1; }, "the system message"));
    {
        std::lock_guard lock(recorder.mutex);
        EXPECT_EQ(recorder.systemThreads[0], "worker");
    }
    scheduler.reset(); // the worker's queue goes with its thread
    // The connection outlives the queue it was made on and is let go afterwards.
    recorder.systemConnection.reset();
}

// With an idle wait of an hour, only the wake-up of each kind of post gets the worker going
// again: a post to its queue, a timed post that is due, a post to the "!System!" channel, and
// the stop (destroying it returns without waiting out the hour).
TEST_F(TaskSchedulerTest, ASleepingWorkerWakesForEveryKindOfPostAndForItsStop)
{
    constexpr std::uint32_t kHourMs = 3600 * 1000;
    Recorder recorder;
    auto scheduler = Core::RefPtr<Core::TaskScheduler>::adopt(new Core::TaskScheduler(core, kHourMs));
    ASSERT_TRUE(TestSupport::eventually([&] { return scheduler->runState() == Core::TaskScheduler::Running; },
                                        "the worker running"));
    auto connection = scheduler->queue().connect(kWorkId, &recorder, &Recorder::onWork);
    auto connectConnection = scheduler->queue().connect(kConnectId, &recorder, &Recorder::onConnect);
    for (std::size_t round = 1; round <= 3; ++round) {
        scheduler->queue().postLocal(*Core::makeRef<Core::Message>(kWorkId));
        // Waiting for the count before the next post gives the worker time to go back to its idle
        // wait, so a round can test a wake-up and not just a longer batch.
        ASSERT_TRUE(TestSupport::eventually([&] { return recorder.workCount() == round; }, "a posted message"));
    }
    scheduler->postAt(os::processClockMs(), *Core::makeRef<Core::Message>(kWorkId));
    // Three rounds plus the timed message make four.
    ASSERT_TRUE(TestSupport::eventually([&] { return recorder.workCount() == 4; }, "a due timed message"));

    scheduler->queue().postLocal(*Core::makeRef<Core::Message>(kConnectId));
    ASSERT_TRUE(TestSupport::eventually([&] { return recorder.connected.load(); }, "the connect message"));
    auto mainSystem = Core::makeRef<Core::MessageQueue>(Core::MessageChannel::kSystem);
    mainSystem->post(*Core::makeRef<Core::Message>(kSystemId));
    ASSERT_TRUE(TestSupport::eventually([&] { return recorder.systemCount() == 1; }, "a system message"));

    scheduler.reset();
    recorder.systemConnection.reset();
    // The stop also gave back the scheduler's reference to the core.
    EXPECT_EQ(core.referenceCount(), 1);
}

TEST(CoreInternals, EveryHandlerReceivesTheFrameTickArgument)
{
    struct Handler {
        void onTick(std::uint32_t argument) { arguments.push_back(argument); }
        std::vector<std::uint32_t> arguments;
    } handler;
    auto internals = Core::makeRef<Core::CoreInternals>();
    auto connection = internals->updateDelegate().connect(&handler, &Handler::onTick);
    // Two ticks give two arguments; the third, sent after the connection is reset, adds nothing.
    internals->tick();
    internals->tick();
    EXPECT_EQ(handler.arguments, (std::vector<std::uint32_t>{0xFFFFFFFFu, 0xFFFFFFFFu}));
    connection.reset();
    internals->tick();
    EXPECT_EQ(handler.arguments.size(), 2u);

    Core::CoreInternals::replaceInstance(internals.get());
    EXPECT_EQ(Core::CoreInternals::instance(), internals.get());
    // Cleared before internals goes out of scope, so the global does not keep pointing at it.
    Core::CoreInternals::replaceInstance(nullptr);
    EXPECT_EQ(Core::CoreInternals::instance(), nullptr);
}

} // namespace
