/*
 * Drives NettrackClient through a fake link that needs no network and decodes what it sends with
 * the stream reader. Records go into the client, RecordingLink appends the sent bytes to
 * LinkState, and readAll turns them back into records to compare with the input. LinkState also
 * controls whether a connection succeeds and counts the attempts. The tests rely on a batch
 * threshold: 151 records wait, and the next one triggers connecting and sending.
 */
#include "core/NettrackClient.h"
#include "core/NettrackStreamReader.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

using Core::NettrackClient;
using nettracktest::ReadRecord;

// A tracker that answers once `answering` is set; keeps every byte sent to it.
struct LinkState {
    bool answering = true;
    int connectAttempts = 0;
    bool connected = false;
    std::vector<std::uint8_t> stream;
};

// Refers to a LinkState owned by the fixture, so a test can still inspect it after the client has
// taken ownership of the link.
class RecordingLink final : public Core::NettrackLink {
public:
    explicit RecordingLink(LinkState& state) : m_state(state) {}
    bool isConnected() const override { return m_state.connected; }
    bool connect() override
    {
        ++m_state.connectAttempts;
        m_state.connected = m_state.answering;
        return m_state.connected;
    }
    void send(std::span<const std::uint8_t> bytes) override
    {
        m_state.stream.insert(m_state.stream.end(), bytes.begin(), bytes.end());
    }

private:
    LinkState& m_state;
};

// Empties state.stream as it reads, so a second call returns only what was sent since. Bytes left
// over mean that the client sent part of a frame.
std::vector<ReadRecord> readAll(LinkState& state, std::size_t* emptyFrames = nullptr)
{
    std::vector<ReadRecord> records;
    const auto frames = nettracktest::takeFrames(state.stream);
    EXPECT_TRUE(frames);
    EXPECT_TRUE(state.stream.empty()) << "a frame was cut";
    // A failed EXPECT does not leave the function, so an empty list stands in when there are no
    // frames.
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

class NettrackClientTest : public ::testing::Test {
protected:
    void start() { m_client.start(std::make_unique<RecordingLink>(m_state)); }

    // Declared before m_client so that it is destroyed after it: the client's link holds a
    // reference to this state.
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
        // Mixes the record forms: every third record is a release, and the other sizes run from
        // 500 to 74500, passing from two-byte to four-byte encoding at i = 133.
        const std::uint32_t size = (i % 3 == 0) ? 0 : i * 500;
        m_client.record(0x40000000u + i, size, i % 4, i % 5 == 0 ? "texture.dds" : nullptr);
        expected.push_back({0x40000000u + i, size, i % 4, i % 5 == 0 ? "texture.dds" : ""});
    }
    EXPECT_EQ(m_client.pendingRecords(), 151u);
    EXPECT_EQ(m_state.connectAttempts, 0);
    EXPECT_TRUE(m_state.stream.empty());

    // This is record 152. It connects, and it goes out together with those that were waiting.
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
    // These 151 releases bring the total to 152, which makes the client send.
    for (std::uint32_t i = 0; i < 151; ++i) {
        m_client.record(2, 0, 0, nullptr);
    }
    const std::vector<ReadRecord> records = readAll(m_state);
    ASSERT_EQ(records.size(), 152u);
    EXPECT_EQ(records[0].info, std::string(63, 'q'));
}

TEST_F(NettrackClientTest, WithoutATrackerRecordsStayAndTheBufferNeverOverruns)
{
    m_state.answering = false;
    start();
    for (std::uint32_t i = 0; i < 900; ++i) {
        m_client.record(i, 16, 0, nullptr);
    }
    // Every record beyond 151 retries the discovery; beyond 835 records the newest are dropped.
    EXPECT_EQ(m_state.connectAttempts, 900 - 151);
    EXPECT_EQ(m_client.pendingRecords(), NettrackClient::kRecordCapacity);
    EXPECT_TRUE(m_state.stream.empty());

    // The buffer is still full, so record 5000 is itself dropped, yet it triggers the attempt that
    // now succeeds. The tracker gets the oldest records, with addresses from 0 up to
    // kRecordCapacity - 1.
    m_state.answering = true;
    m_client.record(5000, 16, 0, nullptr);
    EXPECT_EQ(m_client.pendingRecords(), 0u);
    const std::vector<ReadRecord> records = readAll(m_state);
    ASSERT_EQ(records.size(), NettrackClient::kRecordCapacity);
    for (std::uint32_t i = 0; i < records.size(); ++i) {
        EXPECT_EQ(records[i].address, i);
    }
}

TEST_F(NettrackClientTest, BatchThatDoesNotCompressIsSentInSmallerPacketsNotLost)
{
    start();
    std::mt19937 random(11);
    std::vector<ReadRecord> expected;
    std::vector<Core::NettrackRecord> asRecorded;
    for (int i = 0; i < 152; ++i) {
        std::string info;
        for (int c = 0; c < 63; ++c) {
            info.push_back(static_cast<char>('!' + random() % 90));
        }
        const std::uint32_t address = random();
        // Sizes from 70000 up take four bytes, and the | 1u below keeps the context from being 0
        // and left out. With 63 characters of text, each record has the full 77 bytes.
        const std::uint32_t size = 70000 + random() % 1000000;
        const std::uint32_t context = random() | 1u;
        m_client.record(address, size, context, info.c_str());
        expected.push_back({address, size, context, info});
        Core::NettrackRecord record{address, size, context, {}};
        // copy writes no terminator; the empty braces above have already zeroed the text.
        info.copy(record.info.data(), info.size());
        asRecorded.push_back(record);
    }
    std::vector<std::uint8_t> firstPacket;
    Core::NettrackProtocol::buildPacket(asRecorded, firstPacket);
    // Confirms that the input really reaches the case under test: the first packet built from
    // these same records gives a frame without data. Otherwise the checks below could pass without
    // any splitting.
    ASSERT_FALSE(Core::NettrackProtocol::frameHasData(Core::NettrackProtocol::framePacket(firstPacket, 0)))
        << "the batch must be one that does not compress";

    std::size_t emptyFrames = 0;
    EXPECT_EQ(readAll(m_state, &emptyFrames), expected);
    // An empty frame here would mean that the client had sent a packet whose records never reached
    // the tracker.
    EXPECT_EQ(emptyFrames, 0u);
}

TEST_F(NettrackClientTest, StopDropsPendingRecordsAndIgnoresLaterOnes)
{
    start();
    // Ten records are far below the threshold, so they are still waiting when stop is called.
    for (int i = 0; i < 10; ++i) {
        m_client.record(1, 1, 0, nullptr);
    }
    m_client.stop();
    EXPECT_EQ(m_client.pendingRecords(), 0u);
    m_client.record(1, 1, 0, nullptr);
    EXPECT_EQ(m_client.pendingRecords(), 0u);
}

} // namespace
