#include "core/Nettrack/Nettrack.h"
#include "core/Nettrack/NettrackClient.h"
#include "core/Nettrack/NettrackHookAllocator.h"
#include "core/Nettrack/NettrackTrackerDouble.h"
#include "support/Eventually.h"

#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <future>
#include <latch>
#include <map>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;
using Core::Nettrack;
using Core::NettrackHookAllocator;
using nettracktest::ReadRecord;
using nettracktest::TrackerDouble;

const std::vector<std::uint8_t> kDiscoveryDatagram{0x00, 0x00, 0x0D, 0xF0};

// Points discovery at the port this tracker listens on, so a test finds its own tracker and no
// other.
Core::NettrackSettings settingsFor(const TrackerDouble& tracker)
{
    Core::NettrackSettings settings;
    settings.discoveryAddress = "127.0.0.1";
    settings.discoveryPort = tracker.port();
    return settings;
}

// Records carry 32-bit addresses, so expectations keep the low half of a pointer: 0x7F0012345678
// becomes 0x12345678.
std::uint32_t low32(const void* p) { return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(p)); }

// A thread as the system sets one up with tracking on: its own router, hooked while it runs.
class HookedThreadRouter {
public:
    // The router is made current before it is hooked, and the destructor goes the other way round,
    // so the hook is gone before the router stops being current.
    HookedThreadRouter()
    {
        kit::MemoryRouter::setCurrent(&m_router);
        NettrackHookAllocator::hookThread(m_router);
    }
    ~HookedThreadRouter()
    {
        NettrackHookAllocator::unhookThread(m_router);
        kit::MemoryRouter::setCurrent(nullptr);
    }
    kit::MemoryAllocator& heap() { return m_router.heap(); }

private:
    kit::MemoryRouter m_router{kit::MallocAllocator::instance()};
};

std::atomic<std::uint32_t> g_nowMs{0};

std::uint32_t testClock() { return g_nowMs.load(); }

class NettrackFeedTest : public ::testing::Test {
protected:
    // The test clock stands still unless a test moves it, so discovery is not retried just because
    // a run is slow.
    void SetUp() override { Nettrack::builtInClient().replaceClock(&testClock); }
    void TearDown() override
    {
        // Shut down first, so the client no longer records when its clock is changed. This also
        // runs after a failed assertion has left the test early.
        Nettrack::shutdown();
        Nettrack::builtInClient().replaceClock(nullptr);
    }
};

TEST_F(NettrackFeedTest, HookedThreadsFeedTheTrackerFoundOnLoopback)
{
    TrackerDouble tracker;
    Nettrack::initialise(settingsFor(tracker));
    const auto startSeconds = static_cast<std::uint32_t>(std::time(nullptr));

    // 4 threads x 38 blocks x 2 records: exactly two batches of 152.
    constexpr int kThreads = 4;
    constexpr int kBlocks = 38;
    // Sizes on both sides of the one-byte and two-byte limits, 255 and 65535, plus small ones.
    // Zero is left out because a record of size 0 stands for a release.
    const std::size_t sizes[] = {16, 253, 254, 255, 256, 65534, 65535, 65536, 1};
    std::map<std::uint32_t, std::vector<ReadRecord>> expected;
    std::mutex expectedLock;
    std::latch ready(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            HookedThreadRouter router;
            const std::uint32_t context = 0x100u + static_cast<std::uint32_t>(t);
            std::vector<ReadRecord> mine;
            Nettrack::setContext(context);
            // Holds the threads until all four are hooked, so that they really record at the same
            // time.
            ready.arrive_and_wait();
            for (int i = 0; i < kBlocks; ++i) {
                // Threads start at different places in the list: thread 2 begins with 254, thread
                // 0 with 16.
                const std::size_t size = sizes[static_cast<std::size_t>(i + t) % std::size(sizes)];
                const char* info = i % 2 == 0 ? "ini/goods.xml" : nullptr;
                Nettrack::setInfo(info);
                void* block = router.heap().blockAlloc(size);
                // Cleared before the block is freed, so the release is recorded without a text,
                // while the context still applies to it.
                Nettrack::setInfo(nullptr);
                router.heap().blockFree(block, size);
                // Two records per block: the allocation with its size, then the release with size
                // 0.
                mine.push_back({low32(block), static_cast<std::uint32_t>(size), context, info ? info : ""});
                mine.push_back({low32(block), 0, context, ""});
            }
            Nettrack::setContext(0);
            const std::lock_guard guard(expectedLock);
            expected[context] = std::move(mine);
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    // The threads recorded on while one of them looked for the tracker, so the batches need not
    // end with the last record: fillers of their own context push the rest out.
    constexpr std::uint32_t kFillerContext = 0xF111;
    int filler = 0;
    Nettrack::setContext(kFillerContext);
    // Adds records until a batch goes out and leaves the buffer empty. If the threads' records
    // have all gone already, no filler is made.
    while (Nettrack::builtInClient().pendingRecords() != 0) {
        Nettrack::allocation(&filler, 1);
    }
    Nettrack::setContext(0);
    EXPECT_EQ(Nettrack::builtInClient().droppedRecords(), 0u);
    // At least 304 and not exactly, since fillers may have arrived as well.
    ASSERT_TRUE(TestSupport::eventually([&] { return tracker.recordCount() >= kThreads * kBlocks * 2; },
                                        "every thread's records at the tracker"));

    Nettrack::shutdown();
    EXPECT_TRUE(TestSupport::eventually([&] { return tracker.closedConnections() > 0; },
                                        "the feed closed by shutdown"));
    tracker.stop();

    EXPECT_FALSE(tracker.streamWasMalformed());
    EXPECT_EQ(tracker.connections(), 1u);
    EXPECT_EQ(tracker.emptyFrames(), 0u);
    EXPECT_GE(tracker.frames(), 2u);

    const auto datagrams = tracker.discoveryDatagrams();
    // One discovery sends three datagrams, so three in all means that the tracker was found at the
    // first attempt.
    ASSERT_EQ(datagrams.size(), 3u);
    for (const auto& datagram : datagrams) {
        EXPECT_EQ(datagram, kDiscoveryDatagram);
    }
    for (const os::SocketAddress& sender : tracker.discoverySenders()) {
        EXPECT_EQ(sender.ipv4, os::kLoopbackIpv4);
    }

    const std::vector<std::uint8_t> hello = tracker.hello();
    ASSERT_EQ(hello.size(), 13u);
    EXPECT_EQ(std::vector<std::uint8_t>(hello.begin(), hello.begin() + 8),
              (std::vector<std::uint8_t>{0x00, 0x0D, 0x30, 0x50, 0x66, 0x00, 0x00, 0x00}));
    // Puts the time together with the highest byte first: bytes 01 02 03 04 give 0x01020304.
    const std::uint32_t helloSeconds = (std::uint32_t{hello[8]} << 24) | (std::uint32_t{hello[9]} << 16) |
                                       (std::uint32_t{hello[10]} << 8) | hello[11];
    // The hello must carry a time from this run; the minute above the start leaves room for a slow
    // machine.
    EXPECT_GE(helloSeconds, startSeconds);
    EXPECT_LE(helloSeconds, startSeconds + 60);
    EXPECT_EQ(hello[12], 0);

    // Threads interleave; each thread's own records arrive in its order.
    std::map<std::uint32_t, std::vector<ReadRecord>> received;
    // A context belongs to one thread, 0x100 to 0x103, so sorting by it undoes the interleaving
    // while keeping each thread's order.
    for (const ReadRecord& record : tracker.records()) {
        received[record.context].push_back(record);
    }
    received.erase(kFillerContext);
    EXPECT_EQ(received, expected);
}

TEST_F(NettrackFeedTest, DiscoveryIsRetriedWhileNoTrackerAnswers)
{
    // This tracker receives datagrams but does not answer until setAnswering(true).
    TrackerDouble tracker(false);
    Nettrack::initialise(settingsFor(tracker));
    std::vector<ReadRecord> expected;
    {
        HookedThreadRouter router;
        // 76 blocks with two records each make 152, which is enough to start the first discovery.
        for (int i = 0; i < 76; ++i) {
            void* block = router.heap().blockAlloc(32);
            router.heap().blockFree(block, 32);
            expected.push_back({low32(block), 32, 0, ""});
            expected.push_back({low32(block), 0, 0, ""});
        }
        EXPECT_EQ(Nettrack::builtInClient().pendingRecords(), 152u) << "kept while no tracker answers";
        EXPECT_EQ(tracker.discoveryDatagrams().size(), 3u);

        tracker.setAnswering(true);
        // Moves the clock a full interval on, so the next record may start another discovery.
        g_nowMs += Core::NettrackClient::kDiscoveryIntervalMs;
        // A size beyond 32 bits is capped rather than read as a release.
        int marker = 0;
        // The low 32 bits of this size are 0, the size that marks a release, so cutting it down
        // would change the record's meaning. It must arrive as 0xFFFFFFFF.
        Nettrack::allocation(&marker, std::size_t{1} << 32);
        expected.push_back({low32(&marker), 0xFFFFFFFFu, 0, ""});
    }
    EXPECT_EQ(Nettrack::builtInClient().pendingRecords(), 0u);
    ASSERT_TRUE(TestSupport::eventually([&] { return tracker.recordCount() >= expected.size(); },
                                        "the marked records at the tracker"));
    Nettrack::shutdown();
    tracker.stop();

    // Two discoveries of three datagrams, one unanswered and one answered.
    EXPECT_EQ(tracker.discoveryDatagrams().size(), 6u);
    EXPECT_EQ(tracker.connections(), 1u);
    EXPECT_EQ(tracker.records(), expected);
}

TEST_F(NettrackFeedTest, ATrackerThatNeverReadsHoldsUpNoAllocatingThread)
{
    TrackerDouble tracker;
    // The connection is still accepted, but its data is left unread, so the buffers between the
    // two ends fill up.
    tracker.setReading(false);
    Nettrack::initialise(settingsFor(tracker));
    // Info texts that do not compress: some 3 MB of frames, far more than the connection's
    // buffers hold.
    std::mt19937 random(5);
    std::vector<std::string> infos(64);
    for (std::string& info : infos) {
        for (int c = 0; c < 63; ++c) {
            info.push_back(static_cast<char>('!' + random() % 90));
        }
    }
    constexpr int kRecords = 40000;
    std::promise<void> done;
    std::thread allocating([&] {
        int block = 0;
        for (int i = 0; i < kRecords; ++i) {
            // The texts are complete before the thread starts and are not changed afterwards, so
            // these pointers stay valid while the thread uses them.
            Nettrack::setInfo(infos[static_cast<std::size_t>(i) % infos.size()].c_str());
            Nettrack::allocation(&block, 100000);
        }
        Nettrack::setInfo(nullptr);
        done.set_value();
    });
    // Measures whether the allocating thread finishes by itself; the tracker is stopped only after
    // this wait.
    EXPECT_EQ(done.get_future().wait_for(20s), std::future_status::ready) << "a send waited for the tracker";
    tracker.stop(); // closing the connection frees a sender that waits
    allocating.join();

    EXPECT_EQ(tracker.connections(), 1u);
    const std::uint64_t dropped = Nettrack::builtInClient().droppedRecords();
    // Some records are lost once the buffers are full, but not all of them, because the earlier
    // batches were accepted.
    EXPECT_GT(dropped, 0u);
    EXPECT_LT(dropped, static_cast<std::uint64_t>(kRecords));
}

TEST_F(NettrackFeedTest, BuiltInEntryPointsRecordOnlyWhileInitialised)
{
    TrackerDouble tracker(false);
    int block = 0;
    // Called before initialise(): the entry point may be used, but must leave no record.
    Nettrack::allocation(&block, 4);
    EXPECT_EQ(Nettrack::builtInClient().pendingRecords(), 0u);

    Nettrack::initialise(settingsFor(tracker));
    Nettrack::release(nullptr);
    EXPECT_EQ(Nettrack::builtInClient().pendingRecords(), 0u) << "no record for a null block";
    Nettrack::allocation(&block, 4);
    Nettrack::release(&block);
    EXPECT_EQ(Nettrack::builtInClient().pendingRecords(), 2u);

    // Initialising again without a shutdown in between must throw away the two records still
    // waiting.
    Nettrack::initialise(settingsFor(tracker));
    EXPECT_EQ(Nettrack::builtInClient().pendingRecords(), 0u) << "initialising empties the buffer";
    Nettrack::shutdown();
    Nettrack::allocation(&block, 4);
    EXPECT_EQ(Nettrack::builtInClient().pendingRecords(), 0u);
}

} // namespace
