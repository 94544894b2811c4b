#pragma once
#include "core/RefPtr.h"
#include "sound/EventSystem/EventSystem.h"

#include <mutex>

namespace sndkit {
class EventSystem;
class Event;
} // namespace sndkit

namespace Sound {

class NetEventSystem;
class System_Fmod;

// The event system over our sound-event layer. Its start-up picks the speaker mode and format
// for the driver and falls back as the service's results say; its file callbacks read through
// the file tree under the media path; its callbacks turn kit notifications into messages on
// the "Sound" queue.
class EventSystem_Fmod : public EventSystem {
public:
    static constexpr std::uint32_t kReportChannel = 21543;
    static constexpr std::uint32_t kMinimumVersion = 0x00043004u;
    static constexpr const char* kSourceFile = ".\\EventSystem\\EventSystem_Fmod";
    static constexpr std::uint32_t kFileBlockAlign = 2048;

    // Takes over the kit event system (none: every operation does nothing).
    EventSystem_Fmod(sndkit::EventSystem* kit, std::recursive_mutex* lock);
    ~EventSystem_Fmod() override;

    int init(int maxChannels, int speakerModeCap, bool profiling) override;
    void setMessageQueue(Core::MessageQueue* queue) override { m_queue = queue; }
    void setMediaPath(const char* path) override;
    void setPluginPath(const char* path) override;
    bool load(const char* nameOrData, std::uint32_t size) override;
    bool unload() override;
    void preloadFSB(const char* path, Sound* sound) override;
    void preloadFSBFile(const char* path) override;
    bool unloadFSB(const char* path) override;
    Core::RefPtr<Event> getEvent(const char* path) override;
    bool hasEvent(const char* path) override;
    Core::RefPtr<EventGroup> getGroup(const char* name) override;
    Core::RefPtr<EventCategory> getMusicCategory() override;
    Core::RefPtr<EventCategory> getCategoryByIndex(int index) override;
    Core::RefPtr<EventCategory> getCategory(const char* name) override;
    int getNumCategories() override;
    int getNumEvents() override;
    int getNumProjects() override;
    int getNumReverbPresets() override;
    Core::RefPtr<MusicSystem> getMusicSystem() override;
    Core::RefPtr<System> getSystem() override;
    void getMemoryInfo(MemoryInfo& info) override;
    void update() override;
    void stopAllEvents(bool immediate) override;

    sndkit::EventSystem* kit() const { return m_kit; }
    Core::MessageQueue* messageQueue() const { return m_queue; }

    // The file callbacks (kit results).
    static int fileOpen(const char* name, int unicode, std::uint32_t* fileSize, void** handle, void** userData);
    static int fileClose(void* handle, void* userData);
    static int fileRead(void* handle, void* buffer, std::uint32_t size, std::uint32_t* bytesRead, void* userData);
    static int fileSeek(void* handle, std::uint32_t position, void* userData);
    // The event and music callbacks: user data is the target queue.
    static int eventCallback(sndkit::Event* event, int type, void* parameter1, void* parameter2, void* userData);
    static int musicCallback(int type, void* parameter1, void* parameter2, void* userData);

private:
    sndkit::EventSystem* m_kit;
    Core::RefPtr<NetEventSystem> m_net;
    Core::MessageQueue* m_queue = nullptr;
    Core::RefPtr<System_Fmod> m_system;
    std::recursive_mutex* m_lock;
    int m_serial = 0;
};

} // namespace Sound
