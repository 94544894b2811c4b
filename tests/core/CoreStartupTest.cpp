/*
 * Starts the whole core and shuts it down again, checking which services exist at each stage and
 * in what order the registered singletons are made and released. The fixture swaps the
 * process-wide singleton list for one of its own, with a marker registered before the core's
 * records and, in one test, another after them. The markers write to a shared event log, from
 * which the order is read. One test covers a full start, the other a start in which a singleton
 * cannot be made.
 */
#include "Vfs/VfsFixture.h"
#include "core/Core.h"
#include "core/CoreInternals.h"
#include "core/CoreSingletons.h"
#include "core/Messaging/MessageCentral.h"
#include "core/Messaging/ThreadSystemQueue.h"
#include "core/Registry.h"
#include "core/StringDatabase.h"
#include "core/TaskScheduler.h"
#include "core/TsError.h"
#include "core/Vfs/Buffer.h"
#include "core/Vfs/FsHandle.h"
#include "core/Vfs/FsNode.h"
#include "core/Vfs/FsRoot.h"
#include "core/Vfs/GenericManager.h"
#include "core/Vfs/HavokFileManager.h"
#include "platform/kit/Error.h"
#include "platform/kit/JobThreadPool.h"
#include "platform/kit/MemoryRouter.h"
#include "platform/kit/SingletonList.h"
#include "platform/kit/TickSource.h"
#include "platform/os/Clock.h"
#include "platform/os/SystemInfo.h"
#include "support/Eventually.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A global because the create and release callbacks are plain function pointers and carry no
// context. SetUp empties it for each test.
std::vector<std::string> g_events;

// The number stored in the object is its tag: releaseInt prints it, so the log tells which marker
// was released.
void* createFirst()
{
    g_events.push_back("create first");
    return new int(1);
}
void* createLast()
{
    g_events.push_back("create last");
    return new int(2);
}
// Returning null is how a record reports that its singleton could not be made.
void* createNever() { return nullptr; }
void releaseInt(void* p)
{
    // Whether the core's own singletons are still there tells where in the order we are.
    g_events.push_back("release " + std::to_string(*static_cast<int*>(p)) +
                       (Core::StringDatabase::instance() ? " before strings" : " after strings"));
    delete static_cast<int*>(p);
}

// Runs the test with a singleton list of its own and a working folder of its own.
class CoreStartupTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_events.clear();
        // Takes the other records off the list from the head on and remembers them in that order.
        // The head has to be removed each time for the loop to advance.
        while (kit::SingletonRecord* r = kit::SingletonList::head()) {
            m_others.push_back(r);
            kit::SingletonList::remove(*r);
        }
        // Pushed ahead of the core's records, so it ends up behind them in the list: it is created
        // after them and released before them.
        kit::SingletonList::push(m_first);
        Core::registerCoreSingletons();
        Core::registerCoreSingletons(); // a second registration changes nothing
    }
    void TearDown() override
    {
        // Takes this test's records off first, because m_first and m_last are members of the
        // fixture and disappear with it.
        while (kit::SingletonRecord* r = kit::SingletonList::head()) {
            kit::SingletonList::remove(*r);
        }
        // Each push goes to the head, so the records are put back in reverse. If they were taken
        // off as A, B, C, pushing C, B, A leaves A at the head again.
        for (auto it = m_others.rbegin(); it != m_others.rend(); ++it) {
            kit::SingletonList::push(**it);
        }
    }

    kit::SingletonRecord m_first{"First", &createFirst, &releaseInt};
    kit::SingletonRecord m_last{"Last", &createLast, &releaseInt};
    VfsTest::TempFolder m_folder;
    // Built from the path of m_folder, so it must be declared after it. It is then also destroyed
    // first, while the folder still exists.
    VfsTest::WorkingFolder m_working{m_folder.path()};
    std::vector<kit::SingletonRecord*> m_others;
};

// Reads a file through the core's own tree. The two placeholder texts keep a missing node apart
// from one that cannot be opened or read, so a failed comparison shows which it was.
std::string readFile(const char* path)
{
    Core::FsNode* node = Core::FsRoot::instance()->findNode(path);
    if (node == nullptr) {
        return "<missing>";
    }
    auto handle = node->open();
    auto buffer = handle ? handle->readAll() : nullptr;
    return buffer ? std::string(buffer->data(), buffer->size()) : "<unreadable>";
}

TEST_F(CoreStartupTest, BringsTheCoreUpAndDownInItsOrder)
{
    m_folder.write("readme.txt", "hello");
    // Pushed after the core's records and so at the head of the list: created first and released
    // last.
    kit::SingletonList::push(m_last);
    {
        Core::Core core;
        ASSERT_TRUE(core.startup(Core::Core::kMemoryModeChecking, false));
        EXPECT_EQ(core.memoryMode(), Core::Core::kMemoryModeChecking);
        EXPECT_EQ(kit::MemoryRouter::current(), core.mainRouter());

        // Created from the head of the list: the last registered first.
        EXPECT_EQ(g_events, (std::vector<std::string>{"create last", "create first"}));
        EXPECT_NE(Core::StringDatabase::instance(), nullptr);
        EXPECT_NE(Core::MessageCentral::instance(), nullptr);
        EXPECT_NE(Core::Registry::instance(), nullptr);

        const unsigned processors = os::processorCount();
        ASSERT_NE(core.jobThreadPool(), nullptr);
        // One thread fewer than there are processors, so 8 processors give 7 threads. With a
        // single processor the pool still exists but has no threads. The comparison also keeps a
        // count of 0 from becoming -1.
        EXPECT_EQ(core.jobThreadPool()->threadCount(), processors > 1 ? static_cast<int>(processors) - 1 : 0);
        EXPECT_NE(Core::CoreInternals::instance(), nullptr);
        EXPECT_NE(Core::ThreadSystemQueue::get(), nullptr);
        ASSERT_NE(Core::TaskScheduler::instance(), nullptr);
        // The scheduler reaches its running state on a thread of its own, some time after startup
        // has returned, so the state is polled instead of being read once.
        EXPECT_TRUE(TestSupport::eventually(
            [] { return Core::TaskScheduler::instance()->runState() == Core::TaskScheduler::Running; },
            "the task scheduler running"));
        EXPECT_EQ(Core::TaskScheduler::instance()->runState(), Core::TaskScheduler::Running);
        // The type matters and not just the presence: the core has to have installed its own error
        // handler.
        EXPECT_NE(dynamic_cast<Core::TsError*>(kit::Error::instance()), nullptr);
        EXPECT_NE(kit::TickSource::instance(), nullptr);

        // The tree holds the working folder, the built-in resources and the managers' pages.
        EXPECT_EQ(readFile("/readme.txt"), "hello");
        EXPECT_NE(Core::FsRoot::instance()->findNode("/default.vsh"), nullptr);
        EXPECT_EQ(readFile("/resourcemanager/genericmanager.xml"),
                  "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><manager budget=\"0\" usage=\"0\"><resources /></manager>");
        EXPECT_NE(Core::HavokFileManager::instance(), nullptr);

        // Shut down explicitly while the object is still in scope. The log is compared after the
        // scope has ended and holds each release once, so the destructor must not release anything
        // a second time.
        core.shutdown();
        EXPECT_FALSE(core.isStarted());
    }
    // Released in registration order: "First" before the core's, "Last" after them.
    EXPECT_EQ(g_events, (std::vector<std::string>{"create last", "create first", "release 1 before strings",
                                                  "release 2 after strings"}));
    // Each service must have cleared its global pointer, or a later startup in the same process
    // would find a stale one.
    EXPECT_EQ(Core::TaskScheduler::instance(), nullptr);
    EXPECT_EQ(Core::GenericManager::instance(), nullptr);
    EXPECT_EQ(Core::HavokFileManager::instance(), nullptr);
    EXPECT_EQ(Core::FsRoot::instance(), nullptr);
    EXPECT_EQ(Core::CoreInternals::instance(), nullptr);
    EXPECT_EQ(Core::MessageCentral::instance(), nullptr);
    EXPECT_EQ(Core::StringDatabase::instance(), nullptr);
    EXPECT_EQ(Core::Registry::instance(), nullptr);
    EXPECT_EQ(Core::ThreadSystemQueue::get(), nullptr);
    EXPECT_EQ(kit::Error::instance(), nullptr);
    EXPECT_EQ(kit::TickSource::instance(), nullptr);
    EXPECT_EQ(kit::MemoryRouter::current(), nullptr);
}

// A failed startup is not an empty one: the error handler, the file tree, its managers and the
// tick source are still set up, while whatever depends on threads is left out.
TEST_F(CoreStartupTest, WhenTheSingletonsCannotAllBeMadeNoThreadsStartButTheTreeDoes)
{
    // Has no release callback, as there will be nothing to release. Pushed last, it stands at the
    // head of the list and is the first one tried.
    kit::SingletonRecord never{"Never", &createNever, nullptr};
    kit::SingletonList::push(never);
    {
        Core::Core core;
        EXPECT_FALSE(core.startup(Core::Core::kMemoryModeFreeList, false));
        EXPECT_EQ(core.jobThreadPool(), nullptr);
        EXPECT_EQ(Core::TaskScheduler::instance(), nullptr);
        EXPECT_EQ(Core::ThreadSystemQueue::get(), nullptr);
        EXPECT_EQ(Core::CoreInternals::instance(), nullptr);
        EXPECT_NE(kit::Error::instance(), nullptr);
        EXPECT_NE(Core::FsRoot::instance(), nullptr);
        EXPECT_NE(Core::GenericManager::instance(), nullptr);
        EXPECT_NE(Core::HavokFileManager::instance(), nullptr);
        EXPECT_NE(kit::TickSource::instance(), nullptr);
        // Still called after the failed startup, since the parts that were set up have to be taken
        // down. The checks below show that they are.
        core.shutdown();
    }
    EXPECT_EQ(Core::FsRoot::instance(), nullptr);
    EXPECT_EQ(Core::StringDatabase::instance(), nullptr);
}

} // namespace
