/*
 * Checks which settings and sound systems the voice service's init accepts, what it reports, and
 * what state it leaves behind. No test here connects two parties: each builds a party, adjusts its
 * drivers or settings, calls init and reads the outcome from the plug-in, the adapter, the ring
 * system and the recorded reports. A failed init has to leave voice chat muted and idle, while a
 * sound service without a sound system still lets the network side start.
 */
#include "VoiceFixture.h"

#include "platform/audio/AudioSystem.h"

namespace {

using VoiceTest::Party;
using VoiceInitTest = VoiceTest::VoiceFixture;

TEST_F(VoiceInitTest, BufferSizeFollowsTheRateAndRatesWithoutABufferAreRefused)
{
    struct Case {
        std::uint32_t rate;
        bool started;
        std::uint32_t bufferBytes;
    };
    // The buffer covers the same 64 ms at each accepted rate: 2048 bytes are 1024 samples, and
    // 1024 / 16000 is 0.064 s. So 8000 Hz needs 1024 bytes and 32000 Hz needs 4096. A refused rate
    // leaves the size at 0.
    const Case cases[] = {{16000, true, 2048}, {8000, true, 1024}, {32000, true, 4096},
                          {0, false, 0},       {32001, false, 0},  {44100, false, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rate);
        std::unique_ptr<Party> p = party();
        EXPECT_EQ(p->voice->init(p->settings(c.rate)), c.started);
        EXPECT_EQ(p->voice->plugin().getBufferSizeBytes(), c.bufferBytes);
        if (c.started) {
            // Both looping sounds hold four buffers.
            ASSERT_TRUE(p->voice->adapter().isSetUp());
            EXPECT_EQ(p->voice->plugin().getSampleRate(), c.rate);
        }
    }
}

TEST_F(VoiceInitTest, WithoutA16BitRecordingDriverVoiceChatStaysOff)
{
    // Nothing to record from at all, and one driver whose capabilities lack 16-bit samples.
    const std::vector<std::vector<audio::RingDriver>> driverLists = {{}, {audio::RingDriver{0x8, 8000, 44100}}};
    for (const auto& drivers : driverLists) {
        SCOPED_TRACE(drivers.size());
        // Emptied for each list so that the counts of exactly 1 below belong to this round alone.
        TestSupport::RecordedReports::lines().clear();
        std::unique_ptr<Party> p = party(drivers);
        // Unmuted before init, so the muted state checked below must come from the failure.
        p->voice->setMicMuted(false);
        EXPECT_FALSE(p->voice->init(p->settings()));
        EXPECT_FALSE(p->voice->isInitialized());
        EXPECT_EQ(reportsContaining("No Recording Device found!"), 1);
        EXPECT_EQ(reportsContaining("An error occurred while initializing FMOD sounds.\n"), 1);
        // -1 means that recording was not started on a driver.
        EXPECT_EQ(p->ring->lastRecordDriver(), -1);
        // Off: muted, not talking, and the setters change nothing.
        p->voice->setTalking(true);
        EXPECT_TRUE(p->voice->isMicMuted());
        EXPECT_FALSE(p->voice->isTalking());
    }
    // Still there from the last round: the driver's index, its capabilities in hex and its rate
    // range.
    EXPECT_EQ(reportsContaining("0: 8, min:8000 max:44100"), 1);
}

TEST_F(VoiceInitTest, RecordsFromTheDriverItFound)
{
    // Driver 0 does not offer 16-bit samples, so the search has to go on and settle on index 1.
    std::unique_ptr<Party> p = party(std::vector<audio::RingDriver>{{0x2, 8000, 8000}, {audio::kCapsPcm16, 8000, 48000}});
    ASSERT_TRUE(p->voice->init(p->settings()));
    EXPECT_EQ(p->ring->lastRecordDriver(), 1);
    EXPECT_EQ(p->voice->adapter().recordDriver(), 1);
    EXPECT_EQ(reportsContaining("Testing Recording Devices:"), 1);
    EXPECT_EQ(reportsContaining("1: 10, min:8000 max:48000"), 1);
    EXPECT_EQ(reportsContaining("Record started. id: 1!"), 1);

    // Shutdown has to stop the recording as well as reset the plug-in, whose buffer size falls
    // back to 0.
    p->voice->shutdown();
    EXPECT_FALSE(p->ring->isRecording(1));
    EXPECT_FALSE(p->voice->isInitialized());
    EXPECT_EQ(p->voice->plugin().getBufferSizeBytes(), 0u);
}

TEST_F(VoiceInitTest, WithoutASoundServiceInitFailsAndWithoutASoundSystemItRunsSilent)
{
    std::unique_ptr<Party> none = party();
    Integration::Voice::Settings settings = none->settings();
    settings.sound = nullptr;
    EXPECT_FALSE(none->voice->init(settings));

    std::unique_ptr<Party> silent = party(std::nullopt);
    ASSERT_TRUE(silent->voice->init(silent->settings()));
    EXPECT_FALSE(silent->voice->adapter().isSetUp());
    // A port was assigned, so the network side runs although there is nothing to play or record
    // with.
    EXPECT_NE(silent->port, 0);
    silent->voice->update();
}

TEST_F(VoiceInitTest, PlugInSettingsHaveTheirDefaultsAndTheComplexityStaysBelowTen)
{
    std::unique_ptr<Party> p = party();
    ASSERT_TRUE(p->voice->init(p->settings()));
    EXPECT_TRUE(p->voice->isVoiceActivityDetectionOn());
    EXPECT_FALSE(p->voice->isNoiseFilterOn());
    EXPECT_FALSE(p->voice->isVariableBitRateOn());
    EXPECT_EQ(p->voice->getEncoderComplexity(), 2);
    // A value out of range is ignored and not clamped: the complexity stays 2 and does not become
    // 9.
    p->voice->setEncoderComplexity(10);
    EXPECT_EQ(p->voice->getEncoderComplexity(), 2);
    p->voice->setEncoderComplexity(9);
    EXPECT_EQ(p->voice->getEncoderComplexity(), 9);
    p->voice->setNoiseFilter(true);
    p->voice->setVariableBitRate(true);
    EXPECT_TRUE(p->voice->isNoiseFilterOn());
    EXPECT_TRUE(p->voice->isVariableBitRateOn());
    // Flags are kept for peers with a channel only.
    p->voice->setPeerFlag(42, true);
    EXPECT_FALSE(p->voice->getPeerFlag(42));
    EXPECT_FALSE(p->voice->hasActiveChannel());
    // There is no connection to peer 42, so the request is turned down at once.
    EXPECT_FALSE(p->voice->requestChannel(42));
}

// The machine's real sound library: no capture device behind the null output.
TEST_F(VoiceInitTest, OpenAlWithoutACaptureDeviceFailsWithTheSoundError)
{
    // Null when no output device can be opened; the test is then skipped, as that says nothing
    // about recording.
    std::unique_ptr<audio::System> system = audio::openOpenAlSystem();
    if (!system) {
        GTEST_SKIP() << "no OpenAL output device";
    }
    ASSERT_EQ(system->getRecordNumDrivers(), 0);
    // Built by hand because party() can only install a ring system; `ring` stays null here.
    Party p;
    startService(p, std::move(system));
    EXPECT_FALSE(p.voice->init(p.settings()));
    EXPECT_EQ(reportsContaining("No Recording Device found!"), 1);
    EXPECT_EQ(reportsContaining("An error occurred while initializing FMOD sounds.\n"), 1);
}

} // namespace
