// The sound-event layer on the null device: samples read through the file callbacks in blocks
// of 2048 bytes, category and event gains on the voices, the instance states, and OpenAL Soft's
// device where one opens.
#include "platform/audio/AudioSystem.h"
#include "platform/sound/NullDevice.h"
#include "platform/sound/SoundKit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>

namespace {

// A mono 16-bit WAV of the samples at 22050 Hz.
std::string wav(std::uint32_t samples)
{
    std::string bytes;
    // Shifts out the lowest byte first, so the header fields are little-endian, as WAV wants them,
    // whatever the host's byte order.
    auto u32 = [&](std::uint32_t v) {
        for (int i = 0; i < 4; ++i) {
            bytes.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
        }
    };
    auto u16 = [&](std::uint16_t v) {
        bytes.push_back(static_cast<char>(v & 0xFF));
        bytes.push_back(static_cast<char>(v >> 8));
    };
    bytes += "RIFF";
    // The RIFF size leaves out its own eight leading bytes: 36 more header bytes plus two per
    // sample, so 22050 samples give 44136.
    u32(36 + samples * 2);
    bytes += "WAVEfmt ";
    u32(16);
    u16(1);
    u16(1);
    u32(22050);
    // Bytes per second: 22050 samples of two bytes each. It has to agree with the rate above and
    // the block size and bit depth below.
    u32(44100);
    u16(2);
    u16(16);
    bytes += "data";
    u32(samples * 2);
    const std::size_t header = bytes.size();
    bytes.resize(header + std::size_t{samples} * 2);
    // Sample i holds the low 16 bits of i, least significant byte first: sample 258 becomes the
    // bytes 02 01.
    for (std::uint32_t i = 0; i < samples; ++i) {
        bytes[header + 2 * i] = static_cast<char>(i & 0xFF);
        bytes[header + 2 * i + 1] = static_cast<char>((i >> 8) & 0xFF);
    }
    return bytes;
}

// Files in memory behind the layer's file callbacks; the largest read asked for is kept.
struct MemoryFiles {
    // Everything is static because the callbacks are handed over as plain function pointers
    // without an object. The state therefore outlives each test, and SetUp has to reset it.
    static std::map<std::string, std::string>& files()
    {
        static std::map<std::string, std::string> made;
        return made;
    }
    static std::uint32_t& largestRead()
    {
        static std::uint32_t largest = 0;
        return largest;
    }
    // Points into the map's string instead of copying it. Adding another file leaves it valid,
    // since std::map keeps its nodes in place, but replacing or erasing the entry while a handle
    // is open would not.
    struct Open {
        const std::string* bytes;
        std::uint32_t position = 0;
    };
    // A hit hands out the byte count and a heap-allocated Open that close must delete; a miss
    // writes neither output.
    static int open(const char* name, int, std::uint32_t* size, void** handle, void**)
    {
        const auto it = files().find(name);
        if (it == files().end()) {
            return sndkit::ErrFileNotFound;
        }
        *size = static_cast<std::uint32_t>(it->second.size());
        *handle = new Open{&it->second};
        return sndkit::Ok;
    }
    static int close(void* handle, void*)
    {
        delete static_cast<Open*>(handle);
        return sndkit::Ok;
    }
    static int read(void* handle, void* buffer, std::uint32_t size, std::uint32_t* got, void*)
    {
        largestRead() = std::max(largestRead(), size);
        auto* file = static_cast<Open*>(handle);
        // The position never passes the end, because seek refuses that and a read advances by what
        // it copied, so the subtraction cannot wrap. The 44144 bytes of long.wav make 21 full
        // blocks of 2048 and a last one of 1136.
        const std::uint32_t n = std::min<std::uint32_t>(size, static_cast<std::uint32_t>(file->bytes->size()) - file->position);
        std::copy_n(file->bytes->data() + file->position, n, static_cast<char*>(buffer));
        file->position += n;
        *got = n;
        // The read that reaches the end already reports end of file, even when it filled the
        // buffer. A caller has to use the count in got before it acts on the result.
        return file->position < file->bytes->size() ? sndkit::Ok : sndkit::ErrFileEof;
    }
    static int seek(void* handle, std::uint32_t position, void*)
    {
        auto* file = static_cast<Open*>(handle);
        // Seeking exactly to the end is allowed; the next read then copies nothing and reports end
        // of file.
        if (position > file->bytes->size()) {
            return sndkit::ErrInvalidParam;
        }
        file->position = position;
        return sndkit::Ok;
    }
};

// Gives each test an initialised event system on a null device, with the in-memory files behind it
// and a small project loaded.
class KitTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Goes in before the system is created, so that the system gets this device. Ownership
        // leaves with the returned pointer; the fixture's raw pointer only observes, and is good
        // only while the new owner keeps the device.
        m_previous = sndkit::replaceDeviceFactory([this] {
            auto made = std::make_unique<sndkit::NullDevice>();
            device = made.get();
            return made;
        });
        // Assigning the whole map also drops files that an earlier test added, such as second.wav.
        MemoryFiles::files() = {{"long.wav", wav(22050)}};
        MemoryFiles::largestRead() = 0;
        ASSERT_EQ(sndkit::eventSystemCreate(&system), sndkit::Ok);
        sndkit::System* low = nullptr;
        system->getSystemObject(&low);
        // Set before init and load, so the samples come from memory. The 2048 is the block size
        // the first test holds the largest read against.
        low->setFileSystem(&MemoryFiles::open, &MemoryFiles::close, &MemoryFiles::read, &MemoryFiles::seek, 2048);
        ASSERT_EQ(system->init(32, sndkit::kInitNormal, nullptr, 0), sndkit::Ok);
        const std::string project = R"(<project name="t"><group path="g"/>
            <event path="g/long" group="g" category="music" sample="long.wav" volume="0.5"/>
            <event path="g/missing" group="g" category="fx" sample="missing.wav" length="300"/></project>)";
        // Loading succeeds although missing.wav is not among the files; the gap shows only in that
        // event's playback.
        ASSERT_EQ(system->load(project.data(), static_cast<std::uint32_t>(project.size()), nullptr), sndkit::Ok);
    }
    void TearDown() override
    {
        // Needs a live system, so a test that releases it early has to create another one.
        system->release();
        sndkit::replaceDeviceFactory(m_previous);
    }

    sndkit::EventSystem* system = nullptr;
    sndkit::NullDevice* device = nullptr;

private:
    sndkit::DeviceFactory m_previous;
};

TEST_F(KitTest, ASampleIsReadInBlocksAndPlaysWithItsCategorysGain)
{
    sndkit::EventCategory* music = nullptr;
    ASSERT_EQ(system->getMusicCategory(&music), sndkit::Ok);
    // Set before the start, so the new voice begins at 0.5 * 0.5 = 0.25.
    music->setVolume(0.5f);
    sndkit::Event* event = nullptr;
    ASSERT_EQ(system->getEvent("g/long", 0, &event), sndkit::Ok);
    ASSERT_EQ(event->start(), sndkit::Ok);
    EXPECT_LE(MemoryFiles::largestRead(), 2048u);
    // Without this lower bound the check above would also pass if nothing had gone through the
    // callbacks.
    EXPECT_GT(MemoryFiles::largestRead(), 0u);
    auto voices = device->voices();
    ASSERT_EQ(voices.size(), 1u);
    EXPECT_EQ(voices[0].lengthMs, 1000u) << "the whole sample";
    EXPECT_FLOAT_EQ(voices[0].gain, 0.25f) << "the event's volume times its category's";
    event->setMute(true);
    EXPECT_FLOAT_EQ(device->voices()[0].gain, 0.0f);

    // Without a length of its own the event lasts as long as its sample.
    std::uint32_t state = 0;
    // One millisecond short of the end. Advancing moves the device's clock, and update then lets
    // the event follow it, so both calls come before each look at the state.
    device->advance(999);
    system->update();
    event->getState(&state);
    EXPECT_NE(state & sndkit::kStatePlaying, 0u);
    device->advance(1);
    system->update();
    event->getState(&state);
    // Compares the whole value where the check above masks one bit, so no playing flag may linger
    // beside ready.
    EXPECT_EQ(state, sndkit::kStateReady);
    // The device still lists a finished voice, marked as not alive, which is why index 0 can be
    // read here.
    EXPECT_FALSE(device->voices()[0].alive) << "its voice went";
    event->release(false, true);
}

TEST_F(KitTest, AnEventWhoseSampleIsMissingKeepsItsTimingSilently)
{
    sndkit::Event* event = nullptr;
    ASSERT_EQ(system->getEvent("g/missing", 0, &event), sndkit::Ok);
    ASSERT_EQ(event->start(), sndkit::Ok);
    // The start reported success, yet no voice was made; the event runs on the 300 ms length from
    // its project entry alone.
    EXPECT_TRUE(device->voices().empty());
    device->advance(300);
    system->update();
    std::uint32_t state = 0;
    event->getState(&state);
    EXPECT_EQ(state, sndkit::kStateReady);

    sndkit::Event* info = nullptr;
    // An info-only instance can be had for the same event, but refuses to start.
    ASSERT_EQ(system->getEvent("g/missing", sndkit::kEventModeInfoOnly, &info), sndkit::Ok);
    EXPECT_EQ(info->start(), sndkit::ErrEventInfoOnly);
    info->release(false, true);
    EXPECT_EQ(system->getEvent("g/none", 0, &info), sndkit::ErrEventNotFound);
    // The pointer still held the released instance, so this shows that a failed lookup clears it.
    EXPECT_EQ(info, nullptr);
    event->release(false, true);
}

TEST_F(KitTest, InstancesOutliveTheirSystemAsUnusableOnes)
{
    sndkit::Event* event = nullptr;
    ASSERT_EQ(system->getEvent("g/long", 0, &event), sndkit::Ok);
    event->start();
    // Released while the instance is still held. The instance then answers with an error state and
    // an invalid handle, and its holder still has to release it.
    system->release();
    system = nullptr;
    std::uint32_t state = 0;
    event->getState(&state);
    EXPECT_EQ(state, sndkit::kStateError);
    EXPECT_EQ(event->start(), sndkit::ErrInvalidHandle);
    event->release(false, true);
    ASSERT_EQ(sndkit::eventSystemCreate(&system), sndkit::Ok); // for the tear-down
}

TEST(SampleDecodeTest, ASampleIsDecodedUpToItsCapAndOneSampleMoreIsRefused)
{
    // The limit is in bytes and the cases count 16-bit samples, hence the division.
    constexpr auto kCap = static_cast<std::uint32_t>(sndkit::SampleLimits::kMaxDecodedBytes / sizeof(std::int16_t));
    struct Case {
        std::uint32_t samples;
        int result;
    };
    // The accepted file is itself 44 header bytes larger than the cap, so the limit applies to the
    // decoded data and not to the file.
    for (const Case& c : {Case{kCap, sndkit::Ok}, Case{kCap + 1, sndkit::ErrFormat}}) {
        const std::string bytes = wav(c.samples);
        sndkit::Sample sample;
        EXPECT_EQ(sndkit::decodeMemory(bytes.data(), static_cast<std::uint32_t>(bytes.size()), sample), c.result)
            << c.samples;
        // A refused decode leaves no partial frames behind.
        EXPECT_EQ(sample.frames.size(), c.result == sndkit::Ok ? c.samples : 0u) << c.samples;
    }
}

TEST_F(KitTest, ASamplePastTheSystemsBudgetStaysSilentAndAFreedOneMakesRoom)
{
    const std::size_t oneSample = 22050 * sizeof(std::int16_t);
    // One sample takes 44100 bytes and the budget is 66150, so one fits and two, at 88200, do not.
    system->setSampleBudget(oneSample + oneSample / 2);
    MemoryFiles::files()["second.wav"] = wav(22050);
    const std::string project = R"(<project name="u"><group path="h"/>
        <event path="h/second" group="h" category="fx" sample="second.wav"/></project>)";
    // Loads beside the first project; events of both are found afterwards.
    ASSERT_EQ(system->load(project.data(), static_cast<std::uint32_t>(project.size()), nullptr), sndkit::Ok);

    sndkit::Event* first = nullptr;
    ASSERT_EQ(system->getEvent("g/long", 0, &first), sndkit::Ok);
    ASSERT_EQ(first->start(), sndkit::Ok);
    EXPECT_EQ(system->sampleBytes(), oneSample);
    sndkit::Event* second = nullptr;
    ASSERT_EQ(system->getEvent("h/second", 0, &second), sndkit::Ok);
    // Going over the budget is no error for the caller: the event starts without a voice, and the
    // byte count stays at one sample.
    ASSERT_EQ(second->start(), sndkit::Ok);
    EXPECT_EQ(device->voices().size(), 1u) << "the second sample does not fit beside the first";
    EXPECT_EQ(system->sampleBytes(), oneSample);
    first->release(false, true);
    second->release(false, true);

    // With both groups' data freed, the second sample fits.
    for (const char* path : {"g", "h"}) {
        sndkit::EventGroup* group = nullptr;
        ASSERT_EQ(system->getGroup(path, false, &group), sndkit::Ok) << path;
        group->freeEventData(nullptr, true);
    }
    EXPECT_EQ(system->sampleBytes(), 0u);
    // Takes a fresh instance, as the earlier one was released. Its start loads the sample, so the
    // earlier refusal does not stick.
    ASSERT_EQ(system->getEvent("h/second", 0, &second), sndkit::Ok);
    ASSERT_EQ(second->start(), sndkit::Ok);
    EXPECT_EQ(system->sampleBytes(), oneSample);
    // Looks at the newest voice, since voices that ended can still stand earlier in the list.
    EXPECT_TRUE(device->voices().back().alive);
    second->release(false, true);
}

TEST(OpenAlDeviceTest, TheDefaultOutputPlaysSamplesAndServesVoiceChat)
{
    std::unique_ptr<sndkit::Device> device = sndkit::openOpenAlDevice();
    // A machine without an output device skips the test instead of failing it.
    if (!device) {
        GTEST_SKIP() << "no OpenAL output device";
    }
    EXPECT_NE(device->voiceSystem(), nullptr) << "voice chat records and plays through the same device";
    ASSERT_EQ(device->driverCount(), 1);
    EXPECT_EQ(device->open(sndkit::OutputSettings{}), sndkit::Ok);
    sndkit::Sample sample;
    sample.rate = 22050;
    sample.channels = 1;
    // 2205 frames at 22050 Hz are 100 ms of silence.
    sample.frames.assign(2205, 0);
    std::unique_ptr<sndkit::Voice> voice = device->play(sample, true, true);
    ASSERT_TRUE(voice);
    voice->setGain(0.5f);
    voice->setPosition({1.0f, 2.0f, 3.0f});
    device->setListener({}, {}, {0.0f, 0.0f, -1.0f}, {0.0f, 1.0f, 0.0f});
    EXPECT_TRUE(voice->isPlaying());
    // The voice is destroyed while its device is still open.
    voice.reset();
    device->close();
}

} // namespace
