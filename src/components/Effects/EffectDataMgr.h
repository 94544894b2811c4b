#pragma once
#include "core/Messaging/MessageQueue.h"
#include "core/RefPtr.h"
#include "core/ReferencedObject.h"
#include "core/Vfs/GenericResource.h"
#include "render/Particles/ParticleData.h"

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

namespace Core {
class Message;
} // namespace Core

namespace Components {

// Owns the particle data of every effect, keyed by the name hash of the effect's base name, and
// the effect-system settings of "/ini/effects.ini". Loads the ".effect" files of "/effects" and
// copies each one's records when it has loaded. Main thread only.
class EffectDataMgr : public Core::ReferencedObject {
public:
    static constexpr const char* kSettingsPath = "/ini/effects.ini";
    static constexpr const char* kSettingsSection = "EffectSystem";
    static constexpr const char* kEffectsFolder = "/effects";
    static constexpr const char* kEffectSuffix = ".effect";

    struct Settings {
        std::uint8_t loaded = 0;
        std::uint32_t maxParticles = 0;
        std::uint32_t ticksPerSec = 30;
    };

    // One effect's data and its file.
    struct EffectData : Render::ParticleData {
        Core::RefPtr<Core::GenericResource> resource;
    };

    EffectDataMgr();
    ~EffectDataMgr() override;

    // Asks for the settings file's load; its settings are read when it has loaded.
    void requestSettings();
    // Reads the settings from the loaded settings file.
    void loadSettings();
    // Asks for the load of every ".effect" file of "/effects" (the first of a base name wins).
    void loadEffects();
    // The effect's data, refreshed from its file when that is loaded; null (with a report) for an
    // unknown id. Owned by the manager.
    EffectData* particleData(std::uint32_t effectId);

    const Settings& settings() const { return m_settings; }
    // Load completions still awaited.
    std::int32_t pendingCount() const { return m_pendingCount; }

    void onResourceLoaded(const Core::Message& message);

    // The effect id of a file name: the name hash of the name up to its first ".".
    static std::uint32_t effectId(const char* fileName);

private:
    struct PendingFile {
        std::uint32_t resourceId;
        std::uint32_t effectId;
    };

    void copyFromFile(EffectData& data);

    Core::MessageQueue::ConnectionRef m_loadConnection;
    std::unordered_map<std::uint32_t, std::unique_ptr<EffectData>> m_records;
    std::vector<PendingFile> m_pendingFiles;
    std::int32_t m_pendingCount = 0;
    Settings m_settings;
    std::uint32_t m_settingsId = 0;
    Core::RefPtr<Core::GenericResource> m_settingsResource;
};

} // namespace Components
