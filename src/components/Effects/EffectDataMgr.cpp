/*
 * Loads the particle settings and the effect files of one folder and keeps a record for each
 * effect, found by the hash of its base name. Loading is asynchronous: requestSettings and
 * loadEffects ask for the resources, and onResourceLoaded copies the contents in when the load
 * message arrives. Records are made before their files are read, so an effect can be known and
 * still be unfilled. Particle systems hold addresses inside the records, so later copies overwrite
 * them in place and never resize their lists.
 */
#include "components/Effects/EffectDataMgr.h"

#include "components/Effects/EffectFile.h"
#include "components/Effects/EffectHandle.h"
#include "core/Hash.h"
#include "core/IniDocument.h"
#include "core/Messaging/ThreadSystemQueue.h"
#include "core/Report.h"
#include "core/Vfs/Buffer.h"
#include "core/Vfs/FsNode.h"
#include "core/Vfs/FsRoot.h"
#include "core/Vfs/GenericManager.h"
#include "core/Vfs/ResourceManagerBase.h"

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>

namespace Components {

namespace {

// The reference passes from one pointer type to the other without a change of count: release gives
// it up and adopt takes it over. The cast relies on the generic manager handing out nothing but
// generic resources.
Core::RefPtr<Core::GenericResource> resourceOf(std::uint32_t id)
{
    Core::GenericManager* manager = Core::GenericManager::instance();
    if (manager == nullptr) {
        return {};
    }
    Core::RefPtr<Core::ResourceBase> resource = manager->getResource(id);
    return Core::RefPtr<Core::GenericResource>::adopt(static_cast<Core::GenericResource*>(resource.release()));
}

} // namespace

EffectDataMgr::EffectDataMgr() = default;

EffectDataMgr::~EffectDataMgr()
{
    m_records.clear();
    m_settingsResource.reset();
    m_loadConnection.reset();
}

// Cuts at the first dot, so "fire.effect" and "fire.effect.xml" give the same id; a name without a
// dot is hashed whole. The name must not be null.
std::uint32_t EffectDataMgr::effectId(const char* fileName)
{
    const std::string_view name(fileName);
    const std::string base(name.substr(0, name.find('.')));
    return Core::hashString(0, base.c_str());
}

void EffectDataMgr::requestSettings()
{
    m_settingsId = Core::hashString(0, kSettingsPath);
    m_settingsResource = resourceOf(m_settingsId);
    if (m_settingsResource) {
        m_settingsResource->requestLoad();
    }
}

void EffectDataMgr::loadSettings()
{
    Core::IniDocument ini;
    if (m_settingsResource && m_settingsResource->isLoaded()) {
        if (const Core::RefPtr<Core::Buffer> bytes = m_settingsResource->buffer()) {
            ini.parse(bytes->size(), bytes->data());
        }
    }
    ini.getUIntArray(kSettingsSection, "MaxParticles", &m_settings.maxParticles, 1, 0);
    ini.getUIntArray(kSettingsSection, "TicksPerSec", &m_settings.ticksPerSec, 1, 30);
    // Set even when the file is missing or has no bytes, since EffectSystem waits for this mark
    // before it configures the particle manager.
    m_settings.loaded = 1;
}

void EffectDataMgr::loadEffects()
{
    Core::FsRoot* root = Core::FsRoot::instance();
    const Core::FsNode* folder = root != nullptr ? root->findNodeByHash(Core::hashString(0, kEffectsFolder)) : nullptr;
    if (folder == nullptr) {
        return;
    }
    // Connected before the first load is requested, so that no completion can be missed.
    if (Core::MessageQueue* queue = Core::ThreadSystemQueue::get()) {
        m_loadConnection = queue->connect(Core::ResourceManagerBase::kLoadDoneId, this, &EffectDataMgr::onResourceLoaded);
    }
    constexpr std::string_view suffix = kEffectSuffix;
    for (const Core::FsNode* child = folder->firstChild(); child != nullptr; child = child->nextSibling()) {
        if (!std::string_view(child->name()).ends_with(suffix)) {
            continue;
        }
        const std::uint32_t id = effectId(child->name());
        // Names that differ only after their first dot share an id; the first one in folder order
        // keeps the record and the others are not requested.
        if (m_records.contains(id)) {
            continue;
        }
        auto data = std::make_unique<EffectData>();
        data->resource = resourceOf(child->pathHash());
        if (data->resource) {
            data->resource->requestLoad();
        }
        m_pendingFiles.push_back({child->pathHash(), id});
        ++m_pendingCount;
        // The record is stored even if no resource was found, so particleData knows the effect but
        // has no file to copy from.
        m_records.emplace(id, std::move(data));
    }
}

// The message arrives for any finished resource, so the id is matched against the settings and the
// listed effect files; others are ignored.
void EffectDataMgr::onResourceLoaded(const Core::Message& message)
{
    const std::uint32_t id = static_cast<const Core::ResourceManagerBase::LoadDoneMessage&>(message).resourceId();
    if (m_settingsResource && id == m_settingsId) {
        loadSettings();
    }
    const auto pending = std::find_if(m_pendingFiles.begin(), m_pendingFiles.end(),
                                      [id](const PendingFile& file) { return file.resourceId == id; });
    if (pending != m_pendingFiles.end()) {
        // Called for its side effect: it copies the newly loaded file into the record.
        particleData(pending->effectId);
        --m_pendingCount;
    }
}

// Null means an unknown id, not an effect that is still loading; for that one the record is
// returned as it stands. Each call that finds the resource loaded copies the file again, so a
// lookup can change the record's contents but not its address.
EffectDataMgr::EffectData* EffectDataMgr::particleData(std::uint32_t effectId)
{
    const auto found = m_records.find(effectId);
    if (found == m_records.end()) {
        // The id is printed as the signed number it is in the report's text.
        Core::raiseReport(EffectHandle::kReportChannel, "EffectDataMgr", __LINE__,
                          "Components::EffectDataMgr::particleData", "Asset id not found in particleData( %d )\n",
                          static_cast<int>(effectId));
        return nullptr;
    }
    EffectData& data = *found->second;
    if (data.resource && data.resource->isLoaded()) {
        copyFromFile(data);
    }
    return &data;
}

void EffectDataMgr::copyFromFile(EffectData& data)
{
    const Core::RefPtr<Core::Buffer> bytes = data.resource->buffer();
    const bool first = data.loaded == 0;
    std::string error = "the file has no bytes";
    std::optional<EffectFile> file;
    if (bytes) {
        file = EffectFile::read(bytes->data(), bytes->size(), error);
    }
    // A reload is read with the counts of the first copy; a file too short for them is refused.
    if (file && !first && (file->forces.size() < data.forces.size() || file->emitters.size() < data.emitters.size())) {
        error = "the reloaded file holds fewer records than the first";
        file.reset();
    }
    // A refused file leaves the record as it was. If it was the first, loaded stays 0 and the next
    // attempt counts as the first again.
    if (!file) {
        Core::raiseReport(EffectHandle::kReportChannel, "EffectDataMgr", __LINE__,
                          "Components::EffectDataMgr::particleData", "Effect file %u is damaged: %s\n",
                          data.resource->id(), error.c_str());
        return;
    }
    data.system = file->system;
    // Sized on the first copy only, because a later resize could move records whose addresses
    // emitters and forces hold. With three emitters at first, a reload with five fills those three
    // and ignores the other two.
    if (first) {
        data.forces.resize(file->forces.size());
        data.emitters.resize(file->emitters.size());
    }
    std::copy_n(file->forces.begin(), data.forces.size(), data.forces.begin());
    for (std::size_t i = 0; i < data.emitters.size(); ++i) {
        // Saved before the record is overwritten. A reload flips the old value, 0 to 1 and
        // anything else to 0, so it differs after every reload whatever the file holds.
        const std::uint8_t toggle = data.emitters[i].reloadToggle;
        data.emitters[i] = file->emitters[i];
        if (!first) {
            data.emitters[i].reloadToggle = toggle == 0 ? 1 : 0;
        }
    }
    data.animator = file->animator;
    data.loaded = 1;
}

} // namespace Components
