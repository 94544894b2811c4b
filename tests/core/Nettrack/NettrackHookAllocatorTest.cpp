/*
 * Tests the allocator hook that reports a thread's memory calls, and the choice between a loaded
 * tracking library and the built-in client. Hooking puts a wrapper in place of the router's heap;
 * calls pass through it to the wrapped allocator and are reported to the current entry points,
 * here a test library that logs them. The tests read that log back as Call values and compare it
 * in order. Hooks belong to a thread and must be removed while the router still holds them.
 */
#include "core/Nettrack/Nettrack.h"
#include "core/Nettrack/NettrackHookAllocator.h"
#include "platform/os/Fatal.h"
#include "support/NettrackHookDouble.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace {

using Core::Nettrack;
using Core::NettrackHookAllocator;

// Hands out buffers rounded up to 64 bytes, so that the size asked for and the one handed out differ.
class RoundingAllocator final : public kit::MemoryAllocator {
public:
    void* blockAlloc(std::size_t numBytes) override { return kit::MallocAllocator::instance().blockAlloc(numBytes); }
    void blockFree(void* p, std::size_t numBytes) override { kit::MallocAllocator::instance().blockFree(p, numBytes); }
    // Writes the rounded size back to the caller: 100 becomes 163 / 64 * 64 = 128. Sizes that are
    // already multiples of 64 stay as they are.
    void* bufAlloc(std::size_t& numBytesInOut) override
    {
        numBytesInOut = (numBytesInOut + 63) / 64 * 64;
        return blockAlloc(numBytesInOut);
    }
};

// One logged call, 'a' for an allocation or 'r' for a release. The text is held as a string of its
// own, so a Call does not depend on the caller's buffer.
struct Call {
    char kind;
    const void* block;
    std::size_t size;
    std::uint32_t context = 0;
    std::string info;

    friend bool operator==(const Call&, const Call&) = default;
};

Call allocated(const void* block, std::size_t size, std::uint32_t context = 0, std::string info = {})
{
    return {'a', block, size, context, std::move(info)};
}

// A release is expected with size 0 and without labels.
Call released(const void* block) { return {'r', block, 0, 0, {}}; }

// Lets GoogleTest print readable calls when two lists differ.
std::ostream& operator<<(std::ostream& out, const Call& call)
{
    return out << call.kind << ' ' << call.block << ' ' << call.size << ' ' << call.context << " '" << call.info << "'";
}

std::vector<Call> doubleCalls()
{
    std::vector<Call> calls;
    for (std::size_t i = 0; i < nettrack_double_call_count(); ++i) {
        const NettrackHookCall call = nettrack_double_call(i);
        calls.push_back({call.kind, call.block, call.size, call.context, call.info});
    }
    return calls;
}

Core::NettrackSettings loopbackSettings(const char* hookModule)
{
    Core::NettrackSettings settings;
    settings.discoveryAddress = "127.0.0.1";
    settings.discoveryPort = 9; // nothing answers: records of the built-in client stay put
    settings.hookModule = hookModule;
    return settings;
}

class NettrackHookTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The log belongs to the library and not to the fixture, so calls from an earlier test
        // would otherwise still be in it.
        nettrack_double_reset();
        Nettrack::initialise(loopbackSettings("libnettrack_hook_double.so"));
    }
    void TearDown() override
    {
        // Does nothing if the test has already unhooked. Otherwise it takes the hook out while the
        // router and heap it refers to still exist.
        NettrackHookAllocator::unhookThread(m_router);
        Nettrack::shutdown();
    }

    RoundingAllocator m_heap;
    // Declared after the heap it refers to, so it is destroyed first.
    kit::MemoryRouter m_router{m_heap};
};

TEST(NettrackEntryPoints, ALoadedTrackingLibraryTakesOverAsASet)
{
    Nettrack::initialise(loopbackSettings("libnettrack_hook_double.so"));
    const Core::NettrackEntryPoints points = Nettrack::entryPoints();
    // All four pointers must come from the library; a mixture would split labels and allocations
    // between two trackers.
    EXPECT_EQ(points.setContext, &nettrack_setcontext);
    EXPECT_EQ(points.setInfo, &nettrack_setinfo);
    EXPECT_EQ(points.allocation, &nettrack_alloc);
    EXPECT_EQ(points.release, &nettrack_free);
    EXPECT_TRUE(Nettrack::isInitialised());

    Nettrack::shutdown();
    EXPECT_EQ(Nettrack::entryPoints().allocation, Nettrack::builtInEntryPoints().allocation);
    EXPECT_FALSE(Nettrack::isInitialised());
}

TEST(NettrackEntryPoints, BuiltInClientServesWhenNoCompleteLibraryIsLoaded)
{
    // Not loaded at all; loaded but without the exports (the C library).
    for (const char* module : {"libnettrack_hook.so", "libc.so.6"}) {
        // The second module does load, so it shows that finding a library is not enough: without
        // the exports the built-in set stays in use.
        Nettrack::initialise(loopbackSettings(module));
        const Core::NettrackEntryPoints points = Nettrack::entryPoints();
        const Core::NettrackEntryPoints builtIn = Nettrack::builtInEntryPoints();
        EXPECT_EQ(points.setContext, builtIn.setContext) << module;
        EXPECT_EQ(points.setInfo, builtIn.setInfo) << module;
        EXPECT_EQ(points.allocation, builtIn.allocation) << module;
        EXPECT_EQ(points.release, builtIn.release) << module;
        Nettrack::shutdown();
    }
}

TEST_F(NettrackHookTest, ReportsEveryBlockAndBufferWithTheSizeAskedFor)
{
    NettrackHookAllocator::hookThread(m_router);
    kit::MemoryAllocator& heap = m_router.heap();
    // The heap must now be the hook. If it were still the plain allocator, the calls below would
    // go unreported.
    ASSERT_NE(&heap, &m_heap);

    void* block = heap.blockAlloc(40);
    heap.blockFree(block, 40);
    heap.blockFree(nullptr, 0);

    // The variable carries the request in and the granted size out. The log must show the 100
    // asked for, although it holds 128 afterwards.
    std::size_t size = 100;
    void* buffer = heap.bufAlloc(size);
    EXPECT_EQ(size, 128u) << "the wrapped allocator says what it handed out";
    std::size_t grown = 300;
    void* moved = heap.bufRealloc(buffer, size, grown);
    std::size_t fresh = 50;
    // Resizing a null buffer is a plain allocation, so one call is logged and no release.
    void* created = heap.bufRealloc(nullptr, 0, fresh);
    heap.bufFree(moved, grown);
    heap.bufFree(created, fresh);
    heap.bufFree(nullptr, 0);

    // Seven memory calls with a real block give eight entries, because the resize of an existing
    // buffer counts as a release and an allocation. Freeing null adds none.
    const std::vector<Call> expected{
        allocated(block, 40),   released(block),
        allocated(buffer, 100), released(buffer), // a resize reports the release first
        allocated(moved, 300),  allocated(created, 50),
        released(moved),        released(created),
    };
    EXPECT_EQ(doubleCalls(), expected);
}

TEST_F(NettrackHookTest, LabelsOfTheThreadTravelWithItsAllocations)
{
    NettrackHookAllocator::hookThread(m_router);
    Nettrack::setContext(0xFF800001u);
    Nettrack::setInfo("ui/map.dds");
    void* block = m_router.heap().blockAlloc(8);
    // Labels are cleared after the allocation; the logged call must still carry the values that
    // were set when it was made.
    Nettrack::setInfo(nullptr);
    Nettrack::setContext(0);
    m_router.heap().blockFree(block, 8);

    const std::vector<Call> expected{allocated(block, 8, 0xFF800001u, "ui/map.dds"), released(block)};
    EXPECT_EQ(doubleCalls(), expected);
}

TEST_F(NettrackHookTest, UnhookingPutsTheWrappedAllocatorBack)
{
    EXPECT_EQ(NettrackHookAllocator::threadHook(), nullptr);
    NettrackHookAllocator::hookThread(m_router);
    ASSERT_NE(NettrackHookAllocator::threadHook(), nullptr);
    EXPECT_EQ(&NettrackHookAllocator::threadHook()->wrapped(), &m_heap);

    NettrackHookAllocator::unhookThread(m_router);
    EXPECT_EQ(&m_router.heap(), &m_heap);
    EXPECT_EQ(NettrackHookAllocator::threadHook(), nullptr);
    // Memory still works through the router after unhooking, but the log must stay empty.
    void* block = m_router.heap().blockAlloc(8);
    m_router.heap().blockFree(block, 8);
    EXPECT_TRUE(doubleCalls().empty());

    NettrackHookAllocator::unhookThread(m_router); // nothing hooked: nothing happens
    EXPECT_EQ(&m_router.heap(), &m_heap);
}

TEST_F(NettrackHookTest, EachThreadKeepsItsOwnHook)
{
    NettrackHookAllocator::hookThread(m_router);
    std::thread other([] {
        RoundingAllocator heap;
        kit::MemoryRouter router(heap);
        // The main thread is hooked at this moment, yet this thread must see no hook of its own.
        EXPECT_EQ(NettrackHookAllocator::threadHook(), nullptr);
        NettrackHookAllocator::hookThread(router);
        void* block = router.heap().blockAlloc(12);
        router.heap().blockFree(block, 12);
        NettrackHookAllocator::unhookThread(router);
        EXPECT_EQ(&router.heap(), &heap);
    });
    other.join();
    EXPECT_EQ(&NettrackHookAllocator::threadHook()->wrapped(), &m_heap);
    // Both calls come from the other thread; the main thread is hooked but has allocated nothing
    // through its router.
    EXPECT_EQ(doubleCalls().size(), 2u);
}

TEST_F(NettrackHookTest, HookingAThreadTwiceIsAFatalError)
{
    NettrackHookAllocator::hookThread(m_router);
    // The failing call runs in a child process, so this process keeps its single hook and TearDown
    // can remove it normally.
    EXPECT_EXIT(NettrackHookAllocator::hookThread(m_router), ::testing::ExitedWithCode(os::kFatalExitCode),
                "already hooked");
}

TEST_F(NettrackHookTest, UnhookingARouterWhoseHeapWasReplacedAgainIsAFatalError)
{
    NettrackHookAllocator::hookThread(m_router);
    RoundingAllocator other;
    // replaceHeap returns the heap that was in place, here the hook, which is kept so it can be
    // put back.
    kit::MemoryAllocator& hook = m_router.replaceHeap(other);
    EXPECT_EXIT(NettrackHookAllocator::unhookThread(m_router), ::testing::ExitedWithCode(os::kFatalExitCode),
                "not this thread's tracking hook");
    // Restores the hook, since TearDown's unhookThread would otherwise meet the same fatal error
    // in the test process itself.
    m_router.replaceHeap(hook);
}

} // namespace
