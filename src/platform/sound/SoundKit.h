#pragma once
// Our sound-event layer: an event system over a project of categories, groups and events (read
// from our ".fev" text), a low-level system of sounds, channels and channel groups, a music
// system with cues, and the device that makes them heard (OpenAL Soft in the game, a null device
// with a manual clock in tests). Files are read through the file callbacks the user installs on
// the low-level system; samples are decoded in blocks of 2048 bytes. Notifications reach the user
// through callbacks, which run inside EventSystem::update. One thread at a time calls the layer.

#include "platform/sound/Project.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace audio {
class System;
} // namespace audio

namespace sndkit {

// Results of the layer's calls.
enum Result : int {
    Ok = 0,
    ErrFileBad = 19,
    ErrFileEof = 22,
    ErrFileNotFound = 23,
    ErrFormat = 25,
    ErrInvalidHandle = 36,
    ErrInvalidParam = 37,
    ErrMemory = 44,
    ErrNetSocket = 53,
    ErrOutputInit = 62,
    ErrUninitialized = 67,
    ErrEventNotFound = 74,
    ErrEventInfoOnly = 75,
    ErrNoDriver = 80,
};

// The layer's own version; a device may report an older one.
inline constexpr std::uint32_t kVersion = 0x00043010u;
// The text of a result.
const char* errorString(int result);

// Output types.
inline constexpr int kOutputAuto = 0;
inline constexpr int kOutputNoSound = 2;
// Speaker modes.
inline constexpr int kSpeakerRaw = 0;
inline constexpr int kSpeakerMono = 1;
inline constexpr int kSpeakerStereo = 2;
inline constexpr int kSpeakerQuad = 3;
inline constexpr int kSpeakerSurround = 4;
inline constexpr int kSpeaker5Point1 = 5;
inline constexpr int kSpeaker7Point1 = 6;
// Driver capability: the driver is emulated in software.
inline constexpr std::uint32_t kCapsHardwareEmulated = 0x2u;
// Low-level init flags: a normal start; 0x20 also opens the profiling connection.
inline constexpr std::uint32_t kInitNormal = 0x01u;
inline constexpr std::uint32_t kInitEnableProfile = 0x20u;
// Event init flag: a profiling start.
inline constexpr std::uint32_t kEventInitProfile = 0x40u;
// getEvent modes: 0 the default; 4 info only; 6 info only and fail rather than read from disk.
inline constexpr int kEventModeDefault = 0;
inline constexpr int kEventModeInfoOnly = 4;
inline constexpr int kEventModeErrorOnDisk = 2;
// Event state bits.
inline constexpr std::uint32_t kStateReady = 0x01u;
inline constexpr std::uint32_t kStateLoading = 0x02u;
inline constexpr std::uint32_t kStateError = 0x04u;
inline constexpr std::uint32_t kStatePlaying = 0x08u;
inline constexpr std::uint32_t kStateChannelsActive = 0x10u;
// Event callback types.
inline constexpr int kEventSyncPoint = 0;
inline constexpr int kEventSoundDefStart = 1;
inline constexpr int kEventSoundDefEnd = 2;
inline constexpr int kEventStolen = 3;
inline constexpr int kEventFinished = 4;
inline constexpr int kEventNet = 5;
inline constexpr int kEventSoundDefCreate = 6;
inline constexpr int kEventSoundDefRelease = 7;
inline constexpr int kEventSoundDefInfo = 8;
inline constexpr int kEventStarted = 9;
// Music callback types.
inline constexpr int kMusicSegmentStart = 0;
inline constexpr int kMusicSegmentEnd = 1;
inline constexpr int kMusicReset = 4;
inline constexpr int kMusicPaused = 5;
// Channel callback types.
inline constexpr int kChannelEnd = 0;
// Sound modes.
inline constexpr std::uint32_t kModeCreateStream = 0x80u;
inline constexpr std::uint32_t kModeOpenMemory = 0x800u;
// Resource kinds of loadEventData.
inline constexpr int kResourceStreamsAndSamples = 0;
inline constexpr int kResourceStreams = 1;
inline constexpr int kResourceSamples = 2;
// Bytes the file callbacks are asked for at a time.
inline constexpr std::uint32_t kFileBlock = 2048;
// Sample formats.
inline constexpr int kFormatPcm16 = 2;
inline constexpr int kFormatPcmFloat = 5;

using FileOpenCallback = int (*)(const char* name, int unicode, std::uint32_t* fileSize, void** handle,
                                 void** userData);
using FileCloseCallback = int (*)(void* handle, void* userData);
using FileReadCallback = int (*)(void* handle, void* buffer, std::uint32_t size, std::uint32_t* bytesRead,
                                 void* userData);
using FileSeekCallback = int (*)(void* handle, std::uint32_t position, void* userData);

class Channel;
class ChannelGroup;
class Event;
class EventCategory;
class EventGroup;
class EventParameter;
class EventProject;
class EventSystem;
class MusicPrompt;
class MusicSystem;
class Sound;
class System;

using EventCallback = int (*)(Event* event, int type, void* parameter1, void* parameter2, void* userData);
using MusicCallback = int (*)(int type, void* parameter1, void* parameter2, void* userData);
using ChannelCallback = int (*)(Channel* channel, int type, void* parameter1, void* parameter2);
using SystemCallback = int (*)(System* system, int type, void* parameter1, void* parameter2);

struct Vector {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
};

// The allocation callbacks every allocation of the layer's objects goes through.
using AllocCallback = void* (*)(std::uint32_t size, std::uint32_t type, const char* source);
using ReallocCallback = void* (*)(void* pointer, std::uint32_t size, std::uint32_t type, const char* source);
using FreeCallback = void (*)(void* pointer, std::uint32_t type, const char* source);
inline constexpr std::uint32_t kMemoryAll = 0xFFFFFFFFu;
// Installs the callbacks (a pool is not supported: it must be none); none restores the C library.
int memoryInitialize(void* pool, int poolLength, AllocCallback alloc, ReallocCallback realloc, FreeCallback free,
                     std::uint32_t types);

// The base of the layer's objects: their memory comes from the installed callbacks.
class KitObject {
public:
    static void* operator new(std::size_t size);
    static void operator delete(void* pointer);

protected:
    ~KitObject() = default;
};

// What decoded samples may take: one sample (about three minutes of 48 kHz stereo), and all
// the samples an event system holds at once; a sample past either stays silent.
struct SampleLimits {
    static constexpr std::size_t kMaxDecodedBytes = 32u << 20;
    static constexpr std::size_t kMaxLoadedBytes = 256u << 20;
};

// Decoded 16-bit samples, interleaved by channel.
struct Sample {
    std::uint32_t rate = 0;
    std::uint32_t channels = 0;
    std::vector<std::int16_t> frames;
    std::uint32_t lengthMs() const;
};

// What the device is started with.
struct OutputSettings {
    int output = kOutputAuto;
    int speakerMode = kSpeakerStereo;
    int sampleRate = 48000;
    int format = kFormatPcm16;
    int resampler = 0;
    std::uint32_t dspBufferLength = 0;
    int dspBufferCount = 0;
    int maxChannels = 0;
    std::uint32_t flags = 0;
};

// A sample playing on the device.
class Voice {
public:
    virtual ~Voice() = default;
    virtual void setGain(float gain) = 0;
    virtual void setPitch(float pitch) = 0;
    virtual void setPaused(bool paused) = 0;
    virtual void setPosition(const Vector& position) = 0;
    // False once a sample that does not loop has played out.
    virtual bool isPlaying() const = 0;
};

// A driver as the device lists it.
struct Driver {
    std::string name;
    std::uint32_t caps = 0;
    int speakerMode = kSpeakerStereo; // the control panel's setting
};

// Where the layer is heard.
class Device {
public:
    virtual ~Device() = default;
    virtual std::uint32_t version() const = 0;
    virtual int driverCount() const = 0;
    virtual Driver driver(int index) const = 0;
    // 0 or the result of a failed start.
    virtual int open(const OutputSettings& settings) = 0;
    virtual void close() = 0;
    virtual bool isOpen() const = 0;
    // Milliseconds since the device was made.
    virtual std::uint64_t clockMs() const = 0;
    // A voice of the sample; none when the device is not open.
    virtual std::unique_ptr<Voice> play(const Sample& sample, bool loop, bool spatial) = 0;
    virtual void setListener(const Vector& position, const Vector& velocity, const Vector& forward,
                             const Vector& up) = 0;
    // Recording and playback of voice chat on the same device; none without.
    virtual audio::System* voiceSystem() = 0;
    // The result of opening the profiling connection (0: it opened; nothing is listened on).
    virtual int netInit(int /*port*/) { return Ok; }
};

// The device the next event system gets: a process-wide maker, by default the OpenAL device when
// one opens and the null device otherwise.
using DeviceFactory = std::function<std::unique_ptr<Device>()>;
DeviceFactory replaceDeviceFactory(DeviceFactory factory);
std::unique_ptr<Device> createDevice();
// OpenAL Soft's default output (with its capture devices for voice chat); none when it does not open.
std::unique_ptr<Device> openOpenAlDevice();

// Reads a sample through the file callbacks in blocks of kFileBlock; WAV and OGG.
int decodeFile(const char* name, FileOpenCallback open, FileCloseCallback close, FileReadCallback read,
               FileSeekCallback seek, Sample& sample);
int decodeMemory(const void* data, std::uint32_t size, Sample& sample);

class ChannelGroup : public KitObject {
public:
    explicit ChannelGroup(std::string name) : m_name(std::move(name)) {}
    ~ChannelGroup();
    int release();
    int setVolume(float volume);
    int getVolume(float* volume) const;
    int setPaused(bool paused);
    int getPaused(bool* paused) const;
    int setMute(bool mute);
    int getMute(bool* mute) const;
    int getNumGroups(int* count) const;
    int getNumChannels(int* count) const;
    int getName(char* name, int length) const;
    int getGroup(int index, ChannelGroup** group) const;
    int stop();
    int addGroup(ChannelGroup* group);

    // The gain after every parent's volume and mute.
    float effectiveGain() const;
    bool effectivePaused() const;
    ChannelGroup* parent() const { return m_parent; }
    void attach(Channel* channel);
    void detach(Channel* channel);

private:
    friend class System;
    std::string m_name;
    float m_volume = 1.0f;
    bool m_paused = false;
    bool m_mute = false;
    ChannelGroup* m_parent = nullptr;
    std::vector<ChannelGroup*> m_groups;
    std::vector<Channel*> m_channels;
};

class Sound : public KitObject {
public:
    int release();
    int getLength(std::uint32_t* length, int unitMs) const;
    int setDefaults(float frequency, float volume, float pan, int priority);
    int getDefaults(float* frequency, float* volume, float* pan, int* priority) const;
    int setLoopCount(int count);
    int getLoopCount(int* count) const;
    int setLoopPoints(std::uint32_t start, std::uint32_t end);
    int getLoopPoints(std::uint32_t* start, std::uint32_t* end) const;
    int set3DMinMaxDistance(float minimum, float maximum);
    int get3DMinMaxDistance(float* minimum, float* maximum) const;

    const Sample& sample() const { return m_sample; }

private:
    friend class System;
    Sound(System* system, Sample sample) : m_system(system), m_sample(std::move(sample)) {}
    ~Sound() = default;
    [[maybe_unused]] System* m_system;
    Sample m_sample;
    float m_frequency = 0.0f;
    float m_volume = 1.0f;
    float m_pan = 0.0f;
    int m_priority = 128;
    int m_loopCount = 0;
    std::uint32_t m_loopStart = 0;
    std::uint32_t m_loopEnd = 0;
    float m_minDistance = 1.0f;
    float m_maxDistance = 10000.0f;
};

class Channel : public KitObject {
public:
    int setVolume(float volume);
    int getVolume(float* volume) const;
    int setMute(bool mute);
    int getMute(bool* mute) const;
    int setPaused(bool paused);
    int getPaused(bool* paused) const;
    int setPriority(int priority);
    int getPriority(int* priority) const;
    int setChannelGroup(ChannelGroup* group);
    int getChannelGroup(ChannelGroup** group) const;
    int setLoopCount(int count);
    int getLoopCount(int* count) const;
    int isPlaying(bool* playing) const;
    int set3DConeOrientation(const Vector& orientation);
    int get3DConeOrientation(Vector* orientation) const;
    int set3DDopplerLevel(float level);
    int get3DDopplerLevel(float* level) const;
    int set3DPanLevel(float level);
    int get3DPanLevel(float* level) const;
    int set3DSpread(float angle);
    int get3DSpread(float* angle) const;
    int set3DAttributes(const Vector* position, const Vector* velocity);
    int get3DAttributes(Vector* position, Vector* velocity) const;
    int set3DConeSettings(float insideAngle, float outsideAngle, float outsideVolume);
    int get3DConeSettings(float* insideAngle, float* outsideAngle, float* outsideVolume) const;
    int set3DCustomRolloff(const Vector* points, int count);
    int get3DCustomRolloff(const Vector** points, int* count) const;
    int set3DMinMaxDistance(float minimum, float maximum);
    int get3DMinMaxDistance(float* minimum, float* maximum) const;
    int set3DOcclusion(float direct, float reverb);
    int get3DOcclusion(float* direct, float* reverb) const;
    int stop();
    int setUserData(void* data);
    int getUserData(void** data) const;
    int setCallback(ChannelCallback callback);

private:
    friend class System;
    friend class ChannelGroup;
    Channel(System* system, Sound* sound, std::unique_ptr<Voice> voice);
    ~Channel();
    void apply();
    [[maybe_unused]] System* m_system;
    [[maybe_unused]] Sound* m_sound;
    std::unique_ptr<Voice> m_voice;
    ChannelGroup* m_group = nullptr;
    float m_volume = 1.0f;
    bool m_mute = false;
    bool m_paused = false;
    bool m_stopped = false;
    int m_priority = 128;
    int m_loopCount = 0;
    Vector m_coneOrientation{0.0f, 0.0f, 1.0f};
    float m_doppler = 1.0f;
    float m_panLevel = 1.0f;
    float m_spread = 0.0f;
    Vector m_position;
    Vector m_velocity;
    float m_coneInside = 360.0f;
    float m_coneOutside = 360.0f;
    float m_coneOutsideVolume = 1.0f;
    std::vector<Vector> m_rolloff;
    float m_minDistance = 1.0f;
    float m_maxDistance = 10000.0f;
    float m_direct = 0.0f;
    float m_reverb = 0.0f;
    void* m_userData = nullptr;
    ChannelCallback m_callback = nullptr;
};

struct AdvancedSettings {
    int maxMpegCodecs = 16;
    int maxAdpcmCodecs = 32;
    int maxPcmCodecs = 16;
};

// The low-level system: device, files, sounds, channels and channel groups.
class System : public KitObject {
public:
    explicit System(Device* device);

    int release();
    int getVersion(std::uint32_t* version) const;
    int getNumDrivers(int* count) const;
    int getDriverCaps(int driver, std::uint32_t* caps, int* minFrequency, int* maxFrequency,
                      int* controlPanelSpeakerMode) const;
    int getDriverInfo(int driver, char* name, int length) const;
    int setOutput(int output);
    int getOutput(int* output) const;
    int setSpeakerMode(int mode);
    int getSpeakerMode(int* mode) const;
    int setDSPBufferSize(std::uint32_t length, int count);
    int setSoftwareFormat(int rate, int format, int outputChannels, int inputChannels, int resampler);
    int setSoftwareChannels(int count);
    int setHardwareChannels(int min2d, int max2d, int min3d, int max3d);
    int setStreamBufferSize(std::uint32_t size, int unit);
    int setFileSystem(FileOpenCallback open, FileCloseCallback close, FileReadCallback read, FileSeekCallback seek,
                      int blockAlign);
    int setUserData(void* data);
    int getUserData(void** data) const;
    int setCallback(SystemCallback callback);
    // The low-level system's own start: opens the device.
    int init(int maxChannels, std::uint32_t flags, void* driverData);
    int close();
    int update();
    int createSound(const char* nameOrData, std::uint32_t mode, std::uint32_t length, Sound** sound);
    int createStream(const char* name, std::uint32_t mode, std::uint32_t length, Sound** sound);
    int createChannelGroup(const char* name, ChannelGroup** group);
    int getMasterChannelGroup(ChannelGroup** group);
    int playSound(Sound* sound, bool paused, Channel** channel);
    int get3DSettings(float* doppler, float* distanceFactor, float* rolloff) const;
    int set3DSettings(float doppler, float distanceFactor, float rolloff);
    int get3DSpeakerPosition(int speaker, float* x, float* y, bool* active) const;
    int set3DSpeakerPosition(int speaker, float x, float y, bool active);
    int get3DNumListeners(int* count) const;
    int set3DNumListeners(int count);
    int get3DListenerAttributes(int listener, Vector* position, Vector* velocity, Vector* forward, Vector* up) const;
    int set3DListenerAttributes(int listener, const Vector* position, const Vector* velocity, const Vector* forward,
                                const Vector* up);
    int setAdvancedSettings(const AdvancedSettings& settings);
    int getAdvancedSettings(AdvancedSettings* settings) const;

    Device* device() const { return m_device; }
    const OutputSettings& outputSettings() const { return m_output; }
    int softwareChannels() const { return m_softwareChannels; }
    const int* hardwareChannels() const { return m_hardwareChannels; }
    // Reads a file through the installed callbacks; 23 without them.
    int decode(const char* name, Sample& sample) const;
    bool isStarted() const { return m_started; }
    void forget(Channel* channel);

private:
    friend class EventSystem;
    ~System();

    Device* m_device;
    OutputSettings m_output;
    bool m_started = false;
    int m_softwareChannels = 64;
    int m_hardwareChannels[4] = {0, 0, 0, 0};
    std::uint32_t m_streamBufferSize = 16384;
    FileOpenCallback m_open = nullptr;
    FileCloseCallback m_close = nullptr;
    FileReadCallback m_read = nullptr;
    FileSeekCallback m_seek = nullptr;
    void* m_userData = nullptr;
    SystemCallback m_callback = nullptr;
    ChannelGroup* m_master = nullptr;
    std::vector<Channel*> m_channels;
    float m_doppler = 1.0f;
    float m_distanceFactor = 1.0f;
    float m_rolloff = 1.0f;
    struct Speaker {
        float x = 0.0f;
        float y = 0.0f;
        bool active = true;
    };
    Speaker m_speakers[8];
    int m_listeners = 1;
    struct Listener {
        Vector position, velocity, forward{0.0f, 0.0f, 1.0f}, up{0.0f, 1.0f, 0.0f};
    };
    Listener m_listener[4];
    AdvancedSettings m_advanced;
};

struct EventInfo {
    std::int32_t memoryUsed = 0;
    std::int32_t positionMs = 0;
    std::int32_t lengthMs = 0; // the third member: -1 for a loop
    std::int32_t channelsPlaying = 0;
    std::int32_t instancesActive = 0;
    std::int32_t maxWaveBanks = 0;
};

// Properties of an event by index.
inline constexpr int kPropertyVolume = 0;
inline constexpr int kPropertyPitch = 1;
inline constexpr int kPropertyMinDistance = 2;
inline constexpr int kPropertyMaxDistance = 3;
inline constexpr int kPropertyPriority = 4;
inline constexpr int kPropertyCount = 5;
const char* propertyName(int index);

class EventParameter : public KitObject {
public:
    int setValue(float value);
    int getValue(float* value) const;
    int getRange(float* minimum, float* maximum) const;
    int getMemoryInfo(std::uint32_t* used) const;
    const std::string& name() const { return m_definition->name; }

private:
    friend class Event;
    explicit EventParameter(const ParameterDefinition* definition)
        : m_definition(definition), m_value(definition->minimum)
    {
    }
    ~EventParameter() = default;
    const ParameterDefinition* m_definition;
    float m_value;
};

class Event : public KitObject {
public:
    int release(bool freeEventData, bool waitUntilReady);
    int start();
    int stop(bool immediate);
    int getState(std::uint32_t* state) const;
    int getInfo(int* index, char** name, EventInfo* info);
    int setUserData(void* data);
    int getUserData(void** data) const;
    int setCallback(EventCallback callback, void* userData);
    int setVolume(float volume);
    int getVolume(float* volume) const;
    int setPitch(float pitch);
    int getPitch(float* pitch) const;
    int setPaused(bool paused);
    int getPaused(bool* paused) const;
    int setMute(bool mute);
    int getMute(bool* mute) const;
    int set3DAttributes(const Vector* position, const Vector* velocity, const Vector* orientation);
    int get3DAttributes(Vector* position, Vector* velocity, Vector* orientation) const;
    int set3DOcclusion(float direct, float reverb);
    int get3DOcclusion(float* direct, float* reverb) const;
    int setPropertyByIndex(int index, const void* value, bool thisInstance);
    int setProperty(const char* name, const void* value, bool thisInstance);
    int getPropertyByIndex(int index, void* value, bool thisInstance) const;
    int getProperty(const char* name, void* value, bool thisInstance) const;
    int getCategory(EventCategory** category) const;
    int getChannelGroup(ChannelGroup** group);
    int getNumParameters(int* count) const;
    int getNumProperties(int* count) const;
    int getParameterByIndex(int index, EventParameter** parameter);
    int getParameter(const char* name, EventParameter** parameter);
    int getMemoryInfo(std::uint32_t* used) const;

    const EventDefinition& definition() const { return m_definition; }
    // Marks the instance unusable: its data went.
    void invalidate();
    // One step of the clock (milliseconds since the device was made).
    void advance(std::uint64_t now);
    // Fires a callback of the type as the layer would.
    void fire(int type, void* parameter1 = nullptr, void* parameter2 = nullptr);

private:
    friend class EventSystem;
    Event(EventSystem* system, const EventDefinition* definition, bool infoOnly);
    ~Event();
    void endPlay(bool finished);
    void applyGain();

    EventSystem* m_system;
    const EventDefinition m_definition; // a copy: the instance may outlive its project
    std::uint32_t m_state = kStateReady;
    bool m_infoOnly;
    void* m_userData = nullptr;
    EventCallback m_callback = nullptr;
    void* m_callbackData = nullptr;
    float m_properties[kPropertyCount];
    bool m_paused = false;
    bool m_mute = false;
    Vector m_position;
    Vector m_velocity;
    Vector m_orientation;
    float m_direct = 0.0f;
    float m_reverb = 0.0f;
    std::vector<EventParameter*> m_parameters;
    ChannelGroup* m_group = nullptr;
    std::unique_ptr<Voice> m_voice;
    std::uint64_t m_soundStart = 0;
    bool m_pendingStart = false;
};

class EventCategory : public KitObject {
public:
    int getCategoryByIndex(int index, EventCategory** category) const;
    int getCategory(const char* name, EventCategory** category) const;
    int getChannelGroup(ChannelGroup** group) const;
    int getInfo(int* index, char** name) const;
    int setMute(bool mute);
    int getMute(bool* mute) const;
    int getNumCategories(int* count) const;
    int getNumEvents(int* count) const;
    int setPaused(bool paused);
    int getPaused(bool* paused) const;
    int setPitch(float pitch);
    int getPitch(float* pitch) const;
    int setVolume(float volume);
    int getVolume(float* volume) const;
    int stopAllEvents();
    int getMemoryInfo(std::uint32_t* used) const;

    const std::string& name() const { return m_name; }
    EventCategory* parent() const { return m_parent; }
    float effectiveGain() const;
    bool effectivePaused() const;
    float effectivePitch() const;

private:
    friend class EventSystem;
    EventCategory(EventSystem* system, std::string name, int index) : m_system(system), m_name(std::move(name)), m_index(index) {}
    ~EventCategory();
    EventSystem* m_system;
    std::string m_name;
    int m_index;
    EventCategory* m_parent = nullptr;
    std::vector<EventCategory*> m_children;
    ChannelGroup* m_group = nullptr;
    float m_volume = 1.0f;
    float m_pitch = 0.0f;
    bool m_paused = false;
    bool m_mute = false;
};

class EventGroup : public KitObject {
public:
    int loadEventData(int resource, int mode);
    int freeEventData(Event* event, bool waitUntilReady);
    int getGroupByIndex(int index, bool cacheEvents, EventGroup** group) const;
    int getGroup(const char* name, bool cacheEvents, EventGroup** group) const;
    int getEvent(const char* name, int mode, Event** event);
    int getEventByIndex(int index, int mode, Event** event);
    int getPropertyByIndex(int index, void* value) const;
    int getProperty(const char* name, void* value) const;
    int getState(std::uint32_t* state) const;
    int getNumEvents(int* count) const;
    int getNumGroups(int* count) const;
    int getNumProperties(int* count) const;
    int getMemoryInfo(std::uint32_t* used) const;

    const std::string& path() const { return m_path; }
    // Whether its samples are in memory.
    bool isLoaded() const { return m_loaded; }

private:
    friend class EventSystem;
    EventGroup(EventSystem* system, std::string path) : m_system(system), m_path(std::move(path)) {}
    ~EventGroup() = default;
    EventSystem* m_system;
    std::string m_path;
    std::vector<EventGroup*> m_groups;
    std::vector<const EventDefinition*> m_events;
    bool m_loaded = false;
};

class MusicPrompt : public KitObject {
public:
    int release();
    int begin();
    int end();
    int isActive(bool* active) const;
    int getMemoryInfo(std::uint32_t* used) const;

private:
    friend class MusicSystem;
    MusicPrompt(MusicSystem* music, std::uint32_t cue) : m_music(music), m_cue(cue) {}
    ~MusicPrompt() = default;
    MusicSystem* m_music;
    std::uint32_t m_cue;
    bool m_active = false;
};

class MusicSystem : public KitObject {
public:
    int getMute(bool* mute) const;
    int setMute(bool mute);
    int getPaused(bool* paused) const;
    int setPaused(bool paused);
    int getVolume(float* volume) const;
    int setVolume(float volume);
    int promptCue(std::uint32_t cue);
    int prepareCue(std::uint32_t cue, MusicPrompt** prompt);
    int setParameterValue(std::uint32_t id, float value);
    int getParameterValue(std::uint32_t id, float* value) const;
    int reset();
    int loadSoundData(int resource, int mode);
    int freeSoundData(bool waitUntilReady);
    int setCallback(MusicCallback callback, void* userData);
    int getMemoryInfo(std::uint32_t* used) const;

    // Calls the callback at once (inside the event system's update).
    void fire(int type, void* parameter1 = nullptr, void* parameter2 = nullptr);

private:
    friend class EventSystem;
    friend class MusicPrompt;
    explicit MusicSystem(EventSystem* system) : m_system(system) {}
    ~MusicSystem() = default;
    void queue(int type, std::uint32_t parameter);
    EventSystem* m_system;
    bool m_mute = false;
    bool m_paused = false;
    float m_volume = 1.0f;
    std::map<std::uint32_t, float> m_parameters;
    MusicCallback m_callback = nullptr;
    void* m_callbackData = nullptr;
};

class EventProject : public KitObject {
public:
    int stopAllEvents(bool immediate);
    const Project& project() const { return m_project; }

private:
    friend class EventSystem;
    EventProject(EventSystem* system, Project project) : m_system(system), m_project(std::move(project)) {}
    ~EventProject() = default;
    EventSystem* m_system;
    Project m_project;
};

// The event system: made by eventSystemCreate, ended by release.
class EventSystem : public KitObject {
public:
    int release();
    int init(int maxChannels, std::uint32_t flags, void* driverData, std::uint32_t eventFlags);
    int getSystemObject(System** system);
    int setMediaPath(const char* path);
    int setPluginPath(const char* path);
    // From memory (data with the load info's length) or by file name.
    int load(const char* nameOrData, std::uint32_t memoryLength, EventProject** project);
    int unload();
    int preloadFSB(const char* name, int streamInstance, Sound* sound);
    int unloadFSB(const char* name, int streamInstance);
    int getEvent(const char* path, int mode, Event** event);
    int getGroup(const char* name, bool cacheEvents, EventGroup** group);
    int getMusicCategory(EventCategory** category);
    int getCategoryByIndex(int index, EventCategory** category);
    int getCategory(const char* name, EventCategory** category);
    int getNumCategories(int* count) const;
    int getNumEvents(int* count) const;
    int getNumProjects(int* count) const;
    int getNumReverbPresets(int* count) const;
    int getMusicSystem(MusicSystem** music);
    int getMemoryInfo(std::uint32_t* used) const;
    int getProjectByIndex(int index, EventProject** project);
    int update();

    // Every event instance of the system (infos included).
    const std::vector<Event*>& instances() const { return m_instances; }
    Device* device() const { return m_device.get(); }
    System* lowLevel() const { return m_system; }
    bool isStarted() const { return m_started; }
    const std::string& mediaPath() const { return m_mediaPath; }
    EventCategory* category(const std::string& name) const;
    EventGroup* group(const std::string& path) const;
    // Makes a callback happen in the next update at or after the device time: an event callback
    // for the first instance of the path (none: the music system's callback).
    void schedule(std::uint64_t atMs, std::string path, int type, std::uint32_t parameter = 0);
    // Loads the samples of the events (once each); one that would take the decoded samples
    // past the budget stays silent.
    void loadSamples(const std::vector<const EventDefinition*>& events);
    // The decoded bytes the loaded samples may hold together (SampleLimits::kMaxLoadedBytes
    // unless set lower) and what they hold now.
    void setSampleBudget(std::size_t bytes) { m_sampleBudget = std::min(bytes, SampleLimits::kMaxLoadedBytes); }
    std::size_t sampleBytes() const { return m_sampleBytes; }
    const Sample* sampleOf(const EventDefinition& event) const;
    void freeSamples(const std::vector<const EventDefinition*>& events);
    void forget(Event* event);
    // Why the last project was refused.
    const std::string& lastError() const { return m_lastError; }

private:
    friend int eventSystemCreate(EventSystem** system);
    friend class MusicSystem;
    explicit EventSystem(std::unique_ptr<Device> device);
    ~EventSystem();
    void addCategory(const CategoryDefinition& definition);
    void clearProjects();

    std::unique_ptr<Device> m_device;
    System* m_system = nullptr;
    bool m_started = false;
    std::string m_mediaPath;
    std::string m_pluginPath;
    std::vector<EventProject*> m_projects;
    std::vector<EventCategory*> m_categories; // in index order; 0 is "master"
    std::vector<EventGroup*> m_groups;
    std::map<std::string, const EventDefinition*> m_events;
    std::map<std::string, Sample> m_samples; // by sample file
    std::size_t m_sampleBudget = SampleLimits::kMaxLoadedBytes;
    std::size_t m_sampleBytes = 0; // decoded bytes of m_samples
    std::vector<Event*> m_instances;
    MusicSystem* m_music = nullptr;
    struct Scheduled {
        std::uint64_t atMs;
        std::string path;
        int type;
        std::uint32_t parameter;
    };
    // Music cues are queued from the main thread while the update runs on the sound thread.
    std::mutex m_scheduledLock;
    std::deque<Scheduled> m_scheduled;
    std::string m_lastError;
};

int eventSystemCreate(EventSystem** system);

// The profiling connection: a null object here (nothing is listened on).
inline constexpr int kNetDefaultPort = 17997;
inline constexpr std::uint32_t kNetVersion = 0x00043010u;
int netEventSystemInit(EventSystem* system, int port);
int netEventSystemUpdate();
int netEventSystemShutdown();
int netEventSystemGetVersion(std::uint32_t* version);

} // namespace sndkit
