/*
 * Exercises the audio layer in four parts: the wrapping sample buffer, the Speex encoder and
 * decoder, a system that captures and plays through sounds in memory, and the OpenAL one. The
 * buffer and ring tests use sounds of 8 and 4 samples, so each wrap can be followed by hand. The
 * ring system is driven by explicit capture and play calls and its results are exact, whereas
 * OpenAL plays in its own time and has to be polled. The codec is lossy, so its output is judged
 * by loudness and not sample by sample.
 */
#include "platform/audio/AudioSystem.h"
#include "platform/audio/RingSystem.h"
#include "platform/audio/SpeexCodec.h"
#include "support/Eventually.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace {

// A 440 Hz sine of amplitude 8000 at 16000 samples a second. Taken at 8000 or 32000 the same
// samples are a tone of 220 or 880 Hz, which the loudness check can use just as well.
std::vector<std::int16_t> tone(std::size_t count)
{
    std::vector<std::int16_t> samples(count);
    for (std::size_t i = 0; i < count; ++i) {
        samples[i] = static_cast<std::int16_t>(8000.0 * std::sin(2.0 * 3.14159265358979 * 440.0 * static_cast<double>(i) / 16000.0));
    }
    return samples;
}

TEST(SoundTest, LockedRegionsWrapPastTheEnd)
{
    audio::Sound sound(16000, 8);
    struct Case {
        std::uint32_t offset, count;
        std::size_t firstAt, first, second;
    };
    // An offset past the end wraps (10 on 8 samples starts at 2), and a count above the size is
    // cut to the whole sound: 20 from 5 gives 3 samples to the end and 5 from the start.
    const Case cases[] = {{0, 8, 0, 8, 0}, {6, 4, 6, 2, 2}, {10, 3, 2, 3, 0}, {5, 20, 5, 3, 5}, {3, 0, 3, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.offset << "+" << c.count);
        const audio::Sound::Region region = sound.lock(c.offset, c.count);
        EXPECT_EQ(region.first.size(), c.first);
        EXPECT_EQ(region.second.size(), c.second);
        if (!region.first.empty()) {
            EXPECT_EQ(region.first.data(), sound.samples().data() + c.firstAt);
        }
        if (!region.second.empty()) {
            EXPECT_EQ(region.second.data(), sound.samples().data());
        }
    }
}

TEST(SpeexCodecTest, FramesSurviveTheRoundTripAndSilenceIsHeldBackWithVoiceActivityDetection)
{
    const std::uint32_t rates[] = {8000, 16000, 32000};
    const std::uint32_t frames[] = {160, 320, 640};
    // Each frame size is 20 ms of its rate, for example 320 / 16000 s.
    for (std::size_t r = 0; r < 3; ++r) {
        SCOPED_TRACE(rates[r]);
        audio::SpeexEncoder encoder(rates[r]);
        audio::SpeexDecoder decoder(rates[r]);
        ASSERT_EQ(encoder.frameSize(), frames[r]);
        ASSERT_EQ(decoder.frameSize(), frames[r]);
        const std::vector<std::int16_t> input = tone(encoder.frameSize() * 6);
        std::vector<std::int16_t> output(decoder.frameSize());
        int loudest = 0;
        std::vector<std::uint8_t> encoded;
        for (std::size_t at = 0; at < input.size(); at += encoder.frameSize()) {
            // Without voice activity detection encode must hand out a packet for each frame; false
            // means that nothing is to be sent.
            ASSERT_TRUE(encoder.encode(std::span<const std::int16_t>(input).subspan(at, encoder.frameSize()), encoded));
            ASSERT_LE(encoded.size(), audio::SpeexDecoder::kMaxFrameBytes);
            ASSERT_TRUE(decoder.decode(encoded, output));
            for (const std::int16_t s : output) {
                loudest = std::max(loudest, std::abs(static_cast<int>(s)));
            }
        }
        EXPECT_GT(loudest, 2000);
    }

    audio::SpeexEncoder encoder(16000);
    encoder.setVoiceActivityDetection(true);
    const std::vector<std::int16_t> silence(encoder.frameSize() * 20, 0);
    std::vector<std::uint8_t> encoded;
    int sent = 0;
    for (std::size_t at = 0; at < silence.size(); at += encoder.frameSize()) {
        sent += encoder.encode(std::span<const std::int16_t>(silence).subspan(at, encoder.frameSize()), encoded) ? 1 : 0;
    }
    EXPECT_EQ(sent, 0);
    EXPECT_TRUE(encoded.empty());
}

TEST(SpeexCodecTest, DecoderRefusesEmptyAndOversizedFramesAndSurvivesGarbage)
{
    audio::SpeexDecoder decoder(16000);
    // The 7s show whether a refused frame touched the output.
    std::vector<std::int16_t> output(decoder.frameSize(), 7);
    EXPECT_FALSE(decoder.decode({}, output));
    const std::vector<std::uint8_t> oversized(audio::SpeexDecoder::kMaxFrameBytes + 1, 0x11);
    EXPECT_FALSE(decoder.decode(oversized, output));
    EXPECT_EQ(output[0], 7);
    std::vector<std::int16_t> small(decoder.frameSize() - 1);
    EXPECT_FALSE(decoder.decode(std::vector<std::uint8_t>{1, 2, 3}, small));
    // A generator with a fixed seed, so each run feeds the same bytes, in lengths from 1 to 100.
    std::uint32_t seed = 12345;
    for (int round = 0; round < 200; ++round) {
        std::vector<std::uint8_t> bytes(1 + round % 100);
        for (std::uint8_t& b : bytes) {
            seed = seed * 1103515245u + 12345u;
            b = static_cast<std::uint8_t>(seed >> 16);
        }
        decoder.decode(bytes, output); // either refused or decoded into the frame: never beyond it
    }
}

TEST(RingSystemTest, CaptureWrapsInTheRecordSoundAndPlaybackReadsItsSound)
{
    audio::RingSystem system;
    std::unique_ptr<audio::Sound> record;
    ASSERT_EQ(system.createSound(16000, 4, record), audio::Result::ok);
    EXPECT_FALSE(system.capture(0, std::vector<std::int16_t>{1}));
    ASSERT_EQ(system.recordStart(0, *record, true), audio::Result::ok);
    EXPECT_EQ(system.recordStart(1, *record, true), audio::Result::noDriver);
    // Six samples into a sound of four: 5 and 6 overwrite 1 and 2, and the position ends at 6 mod
    // 4 = 2.
    ASSERT_TRUE(system.capture(0, std::vector<std::int16_t>{1, 2, 3, 4, 5, 6}));
    std::uint32_t position = 0;
    ASSERT_EQ(system.getRecordPosition(0, position), audio::Result::ok);
    EXPECT_EQ(position, 2u);
    EXPECT_EQ(std::vector<std::int16_t>(record->samples().begin(), record->samples().end()),
              (std::vector<std::int16_t>{5, 6, 3, 4}));

    std::unique_ptr<audio::Channel> channel;
    record->setLoop(true);
    ASSERT_EQ(system.playSound(*record, false, channel), audio::Result::ok);
    // The loop flag lets six samples be read from four: after the end reading goes on with 5 and
    // 6, which leaves the channel at 2 as well.
    EXPECT_EQ(system.play(6), (std::vector<std::int16_t>{5, 6, 3, 4, 5, 6}));
    ASSERT_EQ(channel->getPosition(position), audio::Result::ok);
    EXPECT_EQ(position, 2u);
}

// OpenAL Soft held to its null output (the test's environment): output without capture devices,
// and a playing sound whose position moves on as the mixer consumes it.
TEST(OpenAlSystemTest, NullOutputPlaysAndHasNoRecordingDriver)
{
    std::unique_ptr<audio::System> system = audio::openOpenAlSystem();
    if (!system) {
        GTEST_SKIP() << "no OpenAL output device";
    }
    EXPECT_EQ(system->getRecordNumDrivers(), 0);
    std::uint32_t caps = 0;
    int low = 0;
    int high = 0;
    EXPECT_EQ(system->getRecordDriverCaps(0, caps, low, high), audio::Result::noDriver);
    std::unique_ptr<audio::Sound> sound;
    ASSERT_EQ(system->createSound(16000, 4096, sound), audio::Result::ok);
    sound->setLoop(true);
    std::unique_ptr<audio::Channel> channel;
    ASSERT_EQ(system->playSound(*sound, false, channel), audio::Result::ok);
    std::uint32_t position = 0;
    EXPECT_TRUE(TestSupport::eventually([&] {
        channel->getPosition(position);
        return position != 0;
    }, "the playback position to move"));
    // The position moves on in blocks of 1024 samples, a quarter of the sound, so it is a multiple
    // at whatever moment it is read.
    EXPECT_EQ(position % 1024, 0u);
    channel->stop();
    EXPECT_FALSE(channel->isPlaying());
}

} // namespace
