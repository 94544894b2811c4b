/*
 * Tests the tracking client's batching, retry and drop rules without a network. Records go into
 * the client, which calls a fake link from the recording thread; the link appends accepted bytes
 * to a shared state, and readAll decodes them back into records for comparison. The clock is
 * replaced too, so retry timing depends on steps the test makes and not on real time. Tests
 * therefore call start() first, push enough records to cause a send, then read the stream.
 */
#include "core/Nettrack/NettrackClient.h"
#include "core/Nettrack/NettrackStreamReader.h"
#include "support/Eventually.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

using Core::NettrackClient;
using nettracktest::ReadRecord;

// A tracker that answers once `answering` is set and takes frames unless `stalled` is set;
// keeps every byte taken. A closed gate holds connect until it opens.
struct LinkState {
    bool answering = true;
    bool stalled = false;
    int connectAttempts = 0;
    std::vector<std::uint8_t> stream;

    std::mutex gateLock;
    std::condition_variable gateChanged;
    bool gateClosed = false;
    // Set on entering connect and never cleared, so it means that connect has been reached at
    // least once.
    bool connecting = false;

    void openGate()
    {
        const std::lock_guard guard(gateLock);
        gateClosed = false;
        gateChanged.notify_all();
    }
    bool isConnecting()
    {
        const std::lock_guard guard(gateLock);
        return connecting;
    }
};

class RecordingLink final : public Core::NettrackLink {
public:
    explicit RecordingLink(LinkState& state) : m_state(state) {}
    bool connect() override
    {
        {
            // The gate's lock lives in its own scope and is dropped while waiting, so
            // isConnecting() and openGate() can take it while connect is held up.
            std::unique_lock guard(m_state.gateLock);
            m_state.connecting = true;
            m_state.gateChanged.notify_all();
            // With the gate open, the default, the condition already holds and connect goes
            // straight on.
            m_state.gateChanged.wait(guard, [&] { return !m_state.gateClosed; });
        }
        ++m_state.connectAttempts;
        return m_state.answering;
    }
    // Takes the bytes whole or not at all, so a refused frame leaves no partial data in the
    // stream.
    bool send(std::span<const std::uint8_t> bytes) override
    {
        if (m_state.stalled) {
            return false;
        }
        m_state.stream.insert(m_state.stream.end(), bytes.begin(), bytes.end());
        return true;
    }

private:
    LinkState& m_state;
};

// Decodes the frames gathered so far and expects the stream to be used up, so a later call returns
// just what was sent in between. Frames with an empty packet yield no records and are counted if
// the caller asks.
std::vector<ReadRecord> readAll(LinkState& state, std::size_t* emptyFrames = nullptr)
{
    std::vector<ReadRecord> records;
    const auto frames = nettracktest::takeFrames(state.stream);
    EXPECT_TRUE(frames);
    EXPECT_TRUE(state.stream.empty()) << "a frame was cut";
    for (const nettracktest::ReadFrame& frame : frames.value_or(std::vector<nettracktest::ReadFrame>{})) {
        if (frame.packet.empty()) {
            if (emptyFrames != nullptr) {
                ++*emptyFrames;
            }
            continue;
        }
        const auto packet = nettracktest::readPacket(frame.packet);
        EXPECT_TRUE(packet);
        if (packet) {
            records.insert(records.end(), packet->begin(), packet->end());
        }
    }
    return records;
}

// Atomic because the client reads the clock on whichever thread records. It is a global because
// the clock is passed as a plain function.
std::atomic<std::uint32_t> g_nowMs{0};

std::uint32_t testClock() { return g_nowMs.load(); }

class NettrackClientTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_nowMs = 0xFFFFFC00u; // the clock wraps within the tests' steps
        m_client.replaceClock(&testClock);
    }
    void start() { m_client.start(std::make_unique<RecordingLink>(m_state)); }
    // Addresses run upwards from firstAddress, which lets a test tell from them which records
    // survived and in what order.
    void recordMany(std::uint32_t count, std::uint32_t firstAddress = 0)
    {
        for (std::uint32_t i = 0; i < count; ++i) {
            m_client.record(firstAddress + i, 16, 0, nullptr);
        }
    }

    // Declared before the client so that it is destroyed after it: the client owns a link that
    // refers to this state.
    LinkState m_state;
    NettrackClient m_client;
};

TEST_F(NettrackClientTest, RecordsBeforeStartAreIgnored)
{
    m_client.record(1, 10, 0, nullptr);
    EXPECT_EQ(m_client.pendingRecords(), 0u);
    EXPECT_FALSE(m_client.isStarted());
}

TEST_F(NettrackClientTest, TheRecordAfter151SendsTheWholeBatchInOrder)
{
    start();
    std::vector<ReadRecord> expected;
    for (std::uint32_t i = 0; i < 151; ++i) {
        // Mixes zero sizes with sizes on both sides of 16 bits: i = 131 gives 65500 and i = 133
        // gives 66500.
        const std::uint32_t size = (i % 3 == 0) ? 0 : i * 500;
        m_client.record(0x40000000u + i, size, i % 4, i % 5 == 0 ? "texture.dds" : nullptr);
        expected.push_back({0x40000000u + i, size, i % 4, i % 5 == 0 ? "texture.dds" : ""});
    }
    EXPECT_EQ(m_client.pendingRecords(), 151u);
    EXPECT_EQ(m_state.connectAttempts, 0);
    EXPECT_TRUE(m_state.stream.empty());

    // Record 152 triggers the send and travels in the same batch, which is why it is added to the
    // expected list.
    m_client.record(7, 8, 9, nullptr);
    expected.push_back({7, 8, 9, ""});
    EXPECT_EQ(m_client.pendingRecords(), 0u);
    EXPECT_EQ(m_state.connectAttempts, 1);
    EXPECT_EQ(readAll(m_state), expected);
}

TEST_F(NettrackClientTest, InfoTextIsCutTo63Characters)
{
    start();
    const std::string longInfo(90, 'q');
    m_client.record(1, 100, 0, longInfo.c_str());
    // The long record plus these 151 make 152, just enough to send the batch.
    for (std::uint32_t i = 0; i < 151; ++i) {
        m_client.record(2, 0, 0, nullptr);
    }
    const std::vector<ReadRecord> records = readAll(m_state);
    ASSERT_EQ(records.size(), 152u);
    EXPECT_EQ(records[0].info, std::string(63, 'q'));
}

TEST_F(NettrackClientTest, WithoutATrackerRecordsStayAndDiscoveryIsSpacedInTime)
{
    m_state.answering = false;
    start();
    recordMany(900);
    // One discovery for the first full batch; beyond 835 records the newest are dropped and counted.
    EXPECT_EQ(m_state.connectAttempts, 1);
    // The 152nd record makes the first attempt. The clock then stands still, so the other 748
    // cause no further one; 835 records are kept and 65 counted as dropped.
    EXPECT_EQ(m_client.pendingRecords(), NettrackClient::kRecordCapacity);
    EXPECT_EQ(m_client.droppedRecords(), 900 - NettrackClient::kRecordCapacity);
    EXPECT_TRUE(m_state.stream.empty());

    // The next attempt waits for the interval, across the clock's wrap.
    g_nowMs += NettrackClient::kDiscoveryIntervalMs - 1;
    // One millisecond short of the interval: the record is dropped because the buffer is full, and
    // no attempt is made.
    recordMany(1, 900);
    EXPECT_EQ(m_state.connectAttempts, 1);
    g_nowMs += 1;
    recordMany(1, 901);
    EXPECT_EQ(m_state.connectAttempts, 2);
    // Records 900 and 901 both found the buffer full, so the count rises from 65 to 67, even
    // though the second one set off an attempt.
    EXPECT_EQ(m_client.droppedRecords(), 902 - NettrackClient::kRecordCapacity);

    m_state.answering = true;
    // The tracker would answer now, but the interval since the second attempt has not passed, so
    // connect is not tried.
    recordMany(1, 5000);
    EXPECT_EQ(m_state.connectAttempts, 2);
    g_nowMs += NettrackClient::kDiscoveryIntervalMs;
    recordMany(1, 5000);
    EXPECT_EQ(m_state.connectAttempts, 3);
    EXPECT_EQ(m_client.pendingRecords(), 0u);
    const std::vector<ReadRecord> records = readAll(m_state);
    ASSERT_EQ(records.size(), NettrackClient::kRecordCapacity);
    // The oldest records, 0 to 834, are the ones kept. Address 5000 is missing although its record
    // triggered the send, because the buffer was full when it came.
    for (std::uint32_t i = 0; i < records.size(); ++i) {
        EXPECT_EQ(records[i].address, i);
    }
}

TEST_F(NettrackClientTest, BatchThatDoesNotCompressIsSentInSmallerPacketsNotLost)
{
    start();
    // A fixed seed makes the batch the same on each run, so the precondition checked below does
    // not come and go.
    std::mt19937 random(11);
    std::vector<ReadRecord> expected;
    std::vector<Core::NettrackRecord> asRecorded;
    for (int i = 0; i < 152; ++i) {
        std::string info;
        // 63 characters is the longest text the client keeps, so nothing is cut and the expected
        // records can hold the text unchanged.
        for (int c = 0; c < 63; ++c) {
            info.push_back(static_cast<char>('!' + random() % 90));
        }
        const std::uint32_t address = random();
        const std::uint32_t size = 70000 + random() % 1000000;
        const std::uint32_t context = random() | 1u;
        m_client.record(address, size, context, info.c_str());
        expected.push_back({address, size, context, info});
        Core::NettrackRecord record{address, size, context, {}};
        info.copy(record.info.data(), info.size());
        asRecorded.push_back(record);
    }
    std::vector<std::uint8_t> firstPacket;
    Core::NettrackProtocol::buildPacket(asRecorded, firstPacket);
    // Builds the same batch as a single packet and requires its frame to come out without data.
    // Otherwise the test would pass without the client ever having to split the batch.
    ASSERT_FALSE(Core::NettrackProtocol::frameHasData(Core::NettrackProtocol::framePacket(firstPacket, 0)))
        << "the batch must be one that does not compress";

    std::size_t emptyFrames = 0;
    EXPECT_EQ(readAll(m_state, &emptyFrames), expected);
    EXPECT_EQ(emptyFrames, 0u);
}

TEST_F(NettrackClientTest, OtherThreadsRecordWhileOneLooksForTheTracker)
{
    m_state.gateClosed = true;
    start();
    // The last of these 152 records starts the discovery, so this thread stops inside connect with
    // its batch still waiting.
    std::thread finder([&] { recordMany(152); });
    ASSERT_TRUE(TestSupport::eventually([&] { return m_state.isConnecting(); }, "the client inside connect"));
    // The finder waits in connect: the lock is free for everyone else.
    std::promise<void> recorded;
    std::thread other([&] {
        recordMany(100, 1000);
        recorded.set_value();
    });
    // Checked while the gate is still closed: the other thread must finish its 100 records
    // although connect has not returned.
    EXPECT_EQ(recorded.get_future().wait_for(std::chrono::seconds(10)), std::future_status::ready)
        << "recording waited for the discovery";
    m_state.openGate();
    finder.join();
    other.join();

    // The batch that the discovery found waiting went out whole.
    EXPECT_EQ(m_state.connectAttempts, 1);
    EXPECT_EQ(m_client.pendingRecords(), 0u);
    // The 152 waiting records and the 100 added meanwhile all go out after the one connect.
    EXPECT_EQ(readAll(m_state).size(), 252u);
}

TEST_F(NettrackClientTest, WhileTheTrackerTakesNothingRecordsAreDroppedAndCounted)
{
    start();
    recordMany(152);
    const std::size_t first = readAll(m_state).size();
    EXPECT_EQ(first, 152u);

    m_state.stalled = true;
    // Three full batches of 152. A refused batch is dropped and counted as a whole, so nothing
    // stays pending.
    recordMany(152 * 3, 1000);
    EXPECT_EQ(m_client.pendingRecords(), 0u);
    EXPECT_EQ(m_client.droppedRecords(), 152u * 3);
    EXPECT_TRUE(m_state.stream.empty());

    m_state.stalled = false;
    recordMany(152, 2000);
    const std::vector<ReadRecord> records = readAll(m_state);
    ASSERT_EQ(records.size(), 152u);
    EXPECT_EQ(records.front().address, 2000u);
    EXPECT_EQ(m_client.droppedRecords(), 152u * 3);
    // A refused send does not cost the connection: the later batch goes out over the same link
    // without another connect.
    EXPECT_EQ(m_state.connectAttempts, 1);
}

TEST_F(NettrackClientTest, StopDropsPendingRecordsAndIgnoresLaterOnes)
{
    start();
    for (int i = 0; i < 10; ++i) {
        m_client.record(1, 1, 0, nullptr);
    }
    m_client.stop();
    EXPECT_EQ(m_client.pendingRecords(), 0u);
    m_client.record(1, 1, 0, nullptr);
    EXPECT_EQ(m_client.pendingRecords(), 0u);
}

} // namespace
