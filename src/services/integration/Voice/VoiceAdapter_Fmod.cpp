/*
 * Moves voice between two looping sounds and the plug-in. SetupAdapter makes the sounds, starts
 * playback and picks a recording driver; from then on update hands newly recorded samples to
 * sendFrame for the connected peers and lets receiveFrame refill the part of the playback sound
 * that has just been played. Both directions work in whole plug-in buffers and remember where they
 * stopped. A non-null m_lock marks an adapter that still has something to release.
 */
#include "services/integration/Voice/VoiceAdapter_Fmod.h"

#include "core/Report.h"
#include "network/System.h"
#include "platform/net/RakPeerInterface.h"
#include "services/integration/Voice/RakVoice.h"

#include <vector>

namespace Integration {

namespace {

constexpr const char* kSetup = "Integration::VoiceAdapter_Fmod::SetupAdapter";

// Calls `each` with every whole frame of the region, in order.
template <class Each>
void forEachFrame(const audio::Sound::Region& region, std::uint32_t frame, Each each)
{
    // A locked stretch that runs past the end of the looping sound comes in two parts, the second
    // from its start. A rest shorter than a frame at the end of a part is left out.
    for (const std::span<std::int16_t> part : {region.first, region.second}) {
        for (std::size_t at = 0; at + frame <= part.size(); at += frame) {
            each(part.subspan(at, frame));
        }
    }
}

} // namespace

VoiceAdapter_Fmod::~VoiceAdapter_Fmod() { release(); }

std::uint32_t VoiceAdapter_Fmod::frameSamples() const { return m_plugin->getBufferSizeBytes() / 2; }

bool VoiceAdapter_Fmod::SetupAdapter(RakVoice* plugin, audio::System* system, std::recursive_mutex* lock)
{
    // A buffer size of 0 would make frameSamples() 0, and the update steps take positions modulo
    // that value.
    if (plugin == nullptr || system == nullptr || lock == nullptr || plugin->getBufferSizeBytes() == 0) {
        return false;
    }
    const std::lock_guard<std::recursive_mutex> guard(*lock);
    release();
    m_plugin = plugin;
    m_system = system;
    // Has to be set before the sounds are made: release() returns at once while m_lock is null, so
    // the failure paths below would clean up nothing.
    m_lock = lock;
    // Four buffers of 16-bit samples.
    const std::uint32_t length = 4 * plugin->getBufferSizeBytes() / 2;
    if (system->createSound(plugin->getSampleRate(), length, m_recordSound) != audio::Result::ok ||
        system->createSound(plugin->getSampleRate(), length, m_playbackSound) != audio::Result::ok) {
        release();
        return false;
    }
    m_playbackSound->setLoop(true);
    if (system->playSound(*m_playbackSound, false, m_playbackChannel) != audio::Result::ok) {
        release();
        return false;
    }

    CORE_REPORT(kReportChannel, kSetup, "Testing Recording Devices:");
    const int drivers = system->getRecordNumDrivers();
    for (int driver = 0; driver < drivers; ++driver) {
        std::uint32_t caps = 0;
        int minFrequency = 0;
        int maxFrequency = 0;
        if (system->getRecordDriverCaps(driver, caps, minFrequency, maxFrequency) != audio::Result::ok) {
            continue;
        }
        CORE_REPORT(kReportChannel, kSetup, "%d: %x, min:%d max:%d\n", driver, caps, minFrequency, maxFrequency);
        if ((caps & audio::kCapsPcm16) == 0) {
            continue;
        }
        // Records from the driver found (not simply the first one listed).
        if (system->recordStart(driver, *m_recordSound, true) != audio::Result::ok) {
            // A suitable driver that fails to start ends the search; later drivers are not tried.
            CORE_REPORT(kReportChannel, kSetup, "Record start failed!");
            release();
            return false;
        }
        m_recordDriver = driver;
        CORE_REPORT(kReportChannel, kSetup, "Record started. id: %d!", driver);
        return true;
    }
    CORE_REPORT(kReportChannel, kSetup, "No Recording Device found!");
    release();
    return false;
}

void VoiceAdapter_Fmod::update(Network::System& system)
{
    if (m_lock == nullptr || !isSetUp()) {
        return;
    }
    const std::lock_guard<std::recursive_mutex> guard(*m_lock);
    updateRecording(system);
    updatePlayback();
}

void VoiceAdapter_Fmod::updateRecording(Network::System& system)
{
    std::uint32_t position = 0;
    if (m_system->getRecordPosition(m_recordDriver, position) != audio::Result::ok) {
        return;
    }
    const std::uint32_t frame = frameSamples();
    // Rounds down to a whole frame, so a half-recorded one waits for a later call: with frames of
    // 1024 samples, position 1500 becomes 1024.
    position -= position % frame;
    if (!m_micMuted && m_talking && position != m_lastRecordPosition) {
        const std::uint32_t length = m_recordSound->lengthSamples();
        // Adding the length first keeps the unsigned difference from wrapping below zero: with
        // length 4096, last position 3072 and new position 1024, the count is 2048.
        const std::uint32_t count = (position + length - m_lastRecordPosition) % length;
        const audio::Sound::Region region = m_recordSound->lock(m_lastRecordPosition, count);
        std::vector<std::uint64_t> peers;
        if (net::RakPeerInterface* peer = system.peer()) {
            for (unsigned int i = 0; i < peer->NumberOfConnections(); ++i) {
                peers.push_back(peer->GetGUIDFromIndex(i).g);
            }
        }
        forEachFrame(region, frame, [&](std::span<const std::int16_t> samples) {
            for (const std::uint64_t guid : peers) {
                // The result is ignored: a connected peer without an open channel just gets
                // nothing.
                m_plugin->sendFrame(guid, samples);
            }
        });
    }
    // Moves on while muted or silent too, so what was recorded then is not sent once talking
    // starts.
    m_lastRecordPosition = position;
}

void VoiceAdapter_Fmod::updatePlayback()
{
    std::uint32_t position = 0;
    if (!m_playbackChannel || m_playbackChannel->getPosition(position) != audio::Result::ok) {
        return;
    }
    const std::uint32_t frame = frameSamples();
    position -= position % frame;
    if (position != m_lastPlaybackPosition) {
        const std::uint32_t length = m_playbackSound->lengthSamples();
        const std::uint32_t count = (position + length - m_lastPlaybackPosition) % length;
        const audio::Sound::Region region = m_playbackSound->lock(m_lastPlaybackPosition, count);
        // Writes behind the play position, so these samples are heard when the loop comes round
        // again. receiveFrame writes silence where no voice arrived, which keeps old speech from
        // repeating.
        forEachFrame(region, frame, [&](std::span<std::int16_t> samples) { m_plugin->receiveFrame(samples); });
    }
    m_lastPlaybackPosition = position;
}

void VoiceAdapter_Fmod::release()
{
    if (m_lock == nullptr) {
        return;
    }
    const std::lock_guard<std::recursive_mutex> guard(*m_lock);
    if (m_system != nullptr && m_recordDriver >= 0 && m_system->isRecording(m_recordDriver)) {
        m_system->recordStop(m_recordDriver);
    }
    if (m_playbackChannel && m_playbackChannel->isPlaying()) {
        m_playbackChannel->stop();
    }
    m_playbackChannel.reset();
    m_recordSound.reset();
    m_playbackSound.reset();
    if (m_plugin != nullptr) {
        m_plugin->deinit();
    }
    m_recordDriver = -1;
    m_lastRecordPosition = 0;
    m_lastPlaybackPosition = 0;
    // Makes a second release() do nothing and stops update(). The guard holds its own reference to
    // the mutex, so it still unlocks correctly after this.
    m_lock = nullptr;
}

} // namespace Integration
