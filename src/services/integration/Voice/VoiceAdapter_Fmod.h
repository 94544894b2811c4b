#pragma once
// Connects the voice plug-in to the sound library: records from the first recording driver that
// delivers 16-bit PCM into a looping sound, and plays the received voices through a second
// looping sound. Every call into the sound library runs under the sound service's lock.

#include "platform/audio/AudioSystem.h"

#include <cstdint>
#include <memory>
#include <mutex>

namespace Network {
class System;
} // namespace Network

namespace Integration {

class RakVoice;

class VoiceAdapter_Fmod {
public:
    // Where the adapter reports what it found and what failed.
    static constexpr std::uint32_t kReportChannel = 0x7B75E24C;

    VoiceAdapter_Fmod() = default;
    ~VoiceAdapter_Fmod();
    VoiceAdapter_Fmod(const VoiceAdapter_Fmod&) = delete;
    VoiceAdapter_Fmod& operator=(const VoiceAdapter_Fmod&) = delete;

    // Makes both sounds (four of the plug-in's buffers long), starts the playback sound and
    // recording from the first driver with 16-bit PCM. False without such a driver or when the
    // sound library fails.
    bool SetupAdapter(RakVoice* plugin, audio::System* system, std::recursive_mutex* lock);
    // One frame: sends what was recorded since the last call to every connected peer of the
    // system (unless muted or not talking), then refills what was played with received voice.
    void update(Network::System& system);
    // Stops recording and playback, releases both sounds and the plug-in's buffers.
    void release();

    bool isMicMuted() const { return m_micMuted; }
    void setMicMuted(bool muted) { m_micMuted = muted; }
    bool isTalking() const { return m_talking; }
    void setTalking(bool talking) { m_talking = talking; }
    bool isSetUp() const { return m_recordSound != nullptr; }
    // Positions in PCM samples, each a whole number of frames.
    std::uint32_t lastRecordPosition() const { return m_lastRecordPosition; }
    std::uint32_t lastPlaybackPosition() const { return m_lastPlaybackPosition; }
    // The driver recording started on (-1: none).
    int recordDriver() const { return m_recordDriver; }

private:
    void updateRecording(Network::System& system);
    void updatePlayback();
    std::uint32_t frameSamples() const;

    RakVoice* m_plugin = nullptr;
    audio::System* m_system = nullptr;
    std::unique_ptr<audio::Sound> m_recordSound;
    std::unique_ptr<audio::Sound> m_playbackSound;
    std::unique_ptr<audio::Channel> m_playbackChannel;
    bool m_micMuted = false;
    bool m_talking = false;
    std::uint32_t m_lastRecordPosition = 0;
    std::uint32_t m_lastPlaybackPosition = 0;
    std::recursive_mutex* m_lock = nullptr;
    int m_recordDriver = -1;
};

} // namespace Integration
