/*
 * Hands hand-built packets straight to a voice plug-in's OnReceive, with no network behind it, and
 * checks the verdict, the channel state and the sound mixed from it. The fixture starts the
 * plug-in at 16000 Hz with 2048-byte buffers and a peer check that admits one guid. A test goes
 * through receive(), which wraps raw bytes in a packet. Order matters: a voice frame counts once a
 * channel request with the matching rate has been accepted.
 */
#include "platform/audio/SpeexCodec.h"
#include "platform/net/MessageIdentifiers.h"
#include "services/integration/Voice/RakVoice.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace {

using Integration::RakVoice;

constexpr std::uint64_t kPeer = 77;

// A packet from a remote peer with the bytes.
struct Incoming {
    // The packet keeps a raw pointer into `data`, so it may be used only while this object lives
    // and its vector is not resized.
    explicit Incoming(std::vector<std::uint8_t> bytes, std::uint64_t from = kPeer) : data(std::move(bytes))
    {
        packet.data = data.data();
        packet.length = static_cast<unsigned int>(data.size());
        packet.guid = net::RakNetGUID(from);
        packet.systemAddress = net::SystemAddress(0x7F000001u, 5000);
    }
    std::vector<std::uint8_t> data;
    net::Packet packet;
};

// Builds a five-byte message: the identifier, then the rate with its low byte first. 16000 is
// 0x3E80, so the rate bytes are 0x80, 0x3E, 0, 0.
std::vector<std::uint8_t> withRate(std::uint8_t identifier, std::uint32_t rate)
{
    return {identifier, static_cast<std::uint8_t>(rate), static_cast<std::uint8_t>(rate >> 8),
            static_cast<std::uint8_t>(rate >> 16), static_cast<std::uint8_t>(rate >> 24)};
}

class RakVoiceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(voice.init(16000, 2048));
        // The check goes by guid and ignores the address, so a test plays a stranger just by
        // sending from 78.
        voice.setPeerCheck([](std::uint64_t guid, const net::SystemAddress&) { return guid == kPeer; });
    }
    net::PluginReceiveResult receive(std::vector<std::uint8_t> bytes, std::uint64_t from = kPeer)
    {
        Incoming incoming(std::move(bytes), from);
        return voice.OnReceive(&incoming.packet);
    }

    RakVoice voice;
};

TEST_F(RakVoiceTest, ChannelRequestsAreReadCheckedAndOnlyAdmittedPeersGetAChannel)
{
    struct Case {
        const char* what;
        std::vector<std::uint8_t> bytes;
        std::uint64_t from;
    };
    // "short" has 3 bytes and "long" has 6, on either side of the 5 of a proper request; both
    // begin with the right rate, so their length is what gets them refused.
    const std::vector<Case> refused = {
        {"short", {net::ID_RAKVOICE_OPEN_CHANNEL_REQUEST, 0x80, 0x3E}, kPeer},
        {"long", {net::ID_RAKVOICE_OPEN_CHANNEL_REQUEST, 0x80, 0x3E, 0, 0, 0}, kPeer},
        {"other rate", withRate(net::ID_RAKVOICE_OPEN_CHANNEL_REQUEST, 8000), kPeer},
        {"stranger", withRate(net::ID_RAKVOICE_OPEN_CHANNEL_REQUEST, 16000), 78},
        {"unasked reply", withRate(net::ID_RAKVOICE_OPEN_CHANNEL_REPLY, 16000), kPeer},
        {"close without channel", {net::ID_RAKVOICE_CLOSE_CHANNEL}, kPeer},
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(receive(c.bytes, c.from), net::RR_STOP_PROCESSING_AND_DEALLOCATE);
        EXPECT_FALSE(voice.isAnyChannelActive());
    }
    // Other packets pass on untouched.
    EXPECT_EQ(receive({net::ID_USER_PACKET_ENUM, 1}), net::RR_CONTINUE_PROCESSING);

    // An accepted request is passed on instead of being consumed, and so is the close of a channel
    // that is open; the same close was stopped above while there was no channel.
    EXPECT_EQ(receive(withRate(net::ID_RAKVOICE_OPEN_CHANNEL_REQUEST, 16000)), net::RR_CONTINUE_PROCESSING);
    EXPECT_TRUE(voice.isChannelActive(kPeer));
    EXPECT_EQ(receive({net::ID_RAKVOICE_CLOSE_CHANNEL}), net::RR_CONTINUE_PROCESSING);
    EXPECT_FALSE(voice.isAnyChannelActive());
}

TEST_F(RakVoiceTest, VoiceFramesFromStrangersOrOfBadSizeAreDroppedAndGoodOnesAreMixed)
{
    audio::SpeexEncoder encoder(16000);
    std::vector<std::int16_t> loud(encoder.frameSize());
    // A square wave of 40 samples, 20 up and 20 down, which is 400 Hz at 16000 Hz.
    for (std::size_t i = 0; i < loud.size(); ++i) {
        loud[i] = static_cast<std::int16_t>(i % 40 < 20 ? 9000 : -9000);
    }
    std::vector<std::uint8_t> encoded;
    ASSERT_TRUE(encoder.encode(loud, encoded));
    std::vector<std::uint8_t> frame(1 + encoded.size());
    frame[0] = net::ID_RAKVOICE_DATA;
    std::copy(encoded.begin(), encoded.end(), frame.begin() + 1);

    // Filled with ones so that 1024 zeros afterwards prove that silence was written over the whole
    // buffer. 1024 samples of 16 bits are the 2048 bytes given to init.
    std::vector<std::int16_t> out(1024, 1);
    // Without a channel the frame is dropped.
    EXPECT_EQ(receive(frame), net::RR_STOP_PROCESSING_AND_DEALLOCATE);
    voice.receiveFrame(out);
    EXPECT_EQ(std::count(out.begin(), out.end(), 0), 1024);

    ASSERT_EQ(receive(withRate(net::ID_RAKVOICE_OPEN_CHANNEL_REQUEST, 16000)), net::RR_CONTINUE_PROCESSING);
    // One byte of this is the identifier, which leaves a payload one byte over kMaxFrameBytes.
    std::vector<std::uint8_t> oversized(audio::SpeexDecoder::kMaxFrameBytes + 2, 0x5A);
    oversized[0] = net::ID_RAKVOICE_DATA;
    std::vector<std::uint8_t> garbage{net::ID_RAKVOICE_DATA, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    const std::vector<std::vector<std::uint8_t>> bad = {{net::ID_RAKVOICE_DATA}, oversized, garbage};
    for (const auto& bytes : bad) {
        EXPECT_EQ(receive(bytes), net::RR_STOP_PROCESSING_AND_DEALLOCATE);
        EXPECT_EQ(receive(bytes, 78), net::RR_STOP_PROCESSING_AND_DEALLOCATE);
    }
    voice.receiveFrame(out); // whatever the garbage decoded to is let go
    for (int i = 0; i < 8; ++i) {
        receive(frame);
    }
    voice.receiveFrame(out);
    const auto loudest = std::max_element(out.begin(), out.end());
    // The codec is lossy, so the test asks for clearly audible sound and not for the 9000 that
    // went in.
    EXPECT_GT(*loudest, 1000);
}

TEST_F(RakVoiceTest, InitRefusesBuffersItCannotUse)
{
    RakVoice other;
    EXPECT_FALSE(other.init(0, 2048));
    EXPECT_FALSE(other.init(16000, 0));
    // An odd size cannot hold a whole number of 16-bit samples.
    EXPECT_FALSE(other.init(16000, 2047));
    EXPECT_TRUE(other.init(16000, 2048));
    EXPECT_EQ(other.getBufferSizeBytes(), 2048u);
}

} // namespace
