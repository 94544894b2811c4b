#pragma once
// The base of every music and atmosphere state: the events it started or holds, its fading flag
// (kept by its machine's fades), its sound data record and its subscriptions on the sound
// service's queue. Entering, updating and leaving are the concrete states' own. A dropped state
// stops its events (not immediately) and lets its subscriptions go.
#include "client/Sound/SoundDataMgr.h"
#include "core/Messaging/MessageQueue.h"
#include "core/RefPtr.h"
#include "core/ReferencedObject.h"

#include <cstdint>
#include <vector>

namespace Sound {
class Event;
} // namespace Sound

namespace Client {

class Sound;
class SoundStateMachine;

class SoundState : public Core::ReferencedObjectUnchecked {
public:
    // Context kinds.
    static constexpr std::int32_t kSeaMap = 0;
    static constexpr std::int32_t kTown = 1;
    static constexpr std::int32_t kTownBattle = 2;
    static constexpr std::int32_t kSeaBattle = 3;
    static constexpr std::int32_t kMainMenu = 4;

    SoundState(Sound& sound, SoundStateMachine& machine, std::int32_t kind);
    ~SoundState() override;

    virtual void enter() {}
    virtual void update(float /*time*/) {}
    virtual void leave() {}

    // Sets the volume of every event of the state.
    void setVolume(float value);

    std::int32_t kind() const { return m_kind; }
    bool isFading() const { return m_fading; }
    void setFading(bool fading) { m_fading = fading; }
    const std::vector<Core::RefPtr<::Sound::Event>>& events() const { return m_events; }
    const SoundDataMgr::AtmoRecord* atmoRecord() const { return m_atmo; }
    const SoundDataMgr::MusicRecord* musicRecord() const { return m_music; }

protected:
    // A delay timer: the first update's time is its start (a start of 0 is taken anew); it fires
    // at the first update whose time lies more than the delay after the start.
    static bool timerFires(float& start, float delay, float time);
    // Subscribes the method to the message id on the sound service's queue (none without one).
    template <class T>
    void subscribe(std::uint32_t id, T* object, void (T::*function)(const Core::Message&))
    {
        if (Core::MessageQueue* queue = serviceQueue()) {
            m_subscriptions.push_back(queue->connect(id, object, function));
        }
    }
    // Keeps the event (none is skipped).
    void hold(Core::RefPtr<::Sound::Event> event);
    // The cached events of the record's paths that the project has, in record order.
    void holdRecordEvents(const std::vector<const char*>& paths);

    Sound& m_sound;
    SoundStateMachine& m_machine;
    std::int32_t m_kind;
    std::vector<Core::RefPtr<::Sound::Event>> m_events;
    bool m_fading = false;
    const SoundDataMgr::AtmoRecord* m_atmo = nullptr;
    const SoundDataMgr::MusicRecord* m_music = nullptr;
    std::vector<Core::MessageQueue::ConnectionRef> m_subscriptions;

private:
    Core::MessageQueue* serviceQueue() const;
};

} // namespace Client
