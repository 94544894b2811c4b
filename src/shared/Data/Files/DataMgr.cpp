/*
 * Loads the rule tables from their binary cache, writes that cache, and answers lookups by
 * mission, ship type and start town. Loading is a step function that is called again until it
 * returns true: one call requests the file, later calls wait for it, and the call that finds it
 * loaded hands the bytes to loadCache. Saving and loading run the same field list behind a leading
 * version byte, so the two stay in step as long as new fields go through that list with their
 * version.
 */
#include "shared/Data/Files/DataMgr.h"

#include "core/Hash.h"
#include "core/RefPtr.h"
#include "core/Report.h"
#include "core/Vfs/Buffer.h"
#include "core/Vfs/GenericManager.h"
#include "core/Vfs/GenericResource.h"
#include "database/TownMap/TownSiteSet.h"
#include "platform/kit/ArrayStreamWriter.h"
#include "platform/kit/MemoryStreamReader.h"
#include "services/serialization/Archives/Binary/BinaryInArchive.h"
#include "services/serialization/Archives/Binary/BinaryOutArchive.h"
#include "services/serialization/Fields.h"

namespace Shared {

// The cache requested from the resource manager and not yet read.
struct DataMgr::PendingLoad {
    // Kept between calls of load so that each step asks about the same request.
    Core::RefPtr<Core::GenericResource> resource;
};

DataMgr::DataMgr() = default;

DataMgr::~DataMgr()
{
    // Only the installed object clears the rule values; another DataMgr going away leaves them as
    // they are.
    if (&RuleValues::current() == this) {
        RuleValues::install(nullptr);
    }
}

bool DataMgr::load()
{
    DataMgr* data = instance();
    if (data == nullptr) {
        CORE_ERROR(kRuleTableErrorCode, "Shared::DataMgr::load", "the rule tables have no instance to load into");
    }
    // Towns mark the finished load, since loadCache refuses a cache without them.
    if (!data->towns.empty()) {
        return true;
    }
    if (!data->m_pendingLoad) {
        Core::GenericManager* manager = Core::GenericManager::instance();
        Core::RefPtr<Core::ResourceBase> resource =
            manager != nullptr ? manager->getResource(Core::hashString(0, kCachePath)) : Core::RefPtr<Core::ResourceBase>();
        if (!resource) {
            CORE_ERROR(kRuleTableErrorCode, "Shared::DataMgr::load", "%s not found", kCachePath);
        }
        auto pending = std::make_unique<PendingLoad>();
        pending->resource = static_cast<Core::GenericResource*>(resource.get());
        pending->resource->requestLoad();
        data->m_pendingLoad = std::move(pending);
        return false;
    }
    Core::GenericResource& resource = *data->m_pendingLoad->resource;
    if (resource.hasFailed()) {
        CORE_ERROR(kRuleTableErrorCode, "Shared::DataMgr::load", "%s could not be read", kCachePath);
    }
    if (!resource.isLoaded()) {
        return false;
    }
    const Core::RefPtr<Core::Buffer> bytes = resource.buffer();
    // The local reference named resource points into the pending load and must not be used after
    // this. The buffer stays alive through bytes.
    data->m_pendingLoad.reset();
    if (!bytes) {
        CORE_ERROR(kRuleTableErrorCode, "Shared::DataMgr::load", "%s could not be read", kCachePath);
    }
    data->loadCache(reinterpret_cast<const std::uint8_t*>(bytes->data()), bytes->size(), kCachePath);
    // Once per process: the town bit sets of the game-state database are sized from it.
    Database::TownSiteSet::setSiteCount(static_cast<std::uint32_t>(data->towns.size()));
    return false; // the next step finds the towns
}

std::vector<std::uint8_t> DataMgr::saveCache() const
{
    std::vector<std::uint8_t> bytes;
    kit::ArrayStreamWriter stream(bytes);
    Serialization::BinaryOutArchive archive(stream, Serialization::BinaryOutArchive::Delivery::Staged);
    archive.saveScalar(static_cast<std::uint8_t>(kTypeVersion));
    Serialization::FieldWriter writer(archive);
    fields(*this, writer, kTypeVersion);
    archive.finish();
    return bytes;
}

void DataMgr::loadCache(const std::uint8_t* bytes, std::size_t size, const char* path)
{
    kit::MemoryStreamReader stream(bytes, size);
    Serialization::BinaryInArchive archive(stream, Serialization::ReadMode::Checked);
    const auto version = archive.loadScalar<std::uint8_t>();
    // If even the version byte could not be read, this test is skipped and the damage report below
    // speaks instead.
    if (!archive.failed() && version > kTypeVersion) {
        CORE_ERROR(kRuleTableErrorCode, "Shared::DataMgr::loadCache",
                   "%s has rule-table version %u; this program reads versions up to %u", path, version, kTypeVersion);
    }
    Serialization::FieldReader reader(archive);
    // The version picks the fields: a version 1 cache brings the chronicle but neither landRoutes
    // nor scenarioTownSets.
    fields(*this, reader, version);
    if (archive.failed()) {
        CORE_ERROR(kRuleTableErrorCode, "Shared::DataMgr::loadCache", "%s is damaged: %s at byte %llu", path,
                   archive.result().describe(), static_cast<unsigned long long>(archive.result().offset()));
    }
    if (towns.empty()) {
        CORE_ERROR(kRuleTableErrorCode, "Shared::DataMgr::loadCache", "%s holds no towns", path);
    }
    // townCount returns the size as a byte, and 255 is the largest that fits.
    if (towns.size() > kMaxTowns) {
        CORE_ERROR(kRuleTableErrorCode, "Shared::DataMgr::loadCache", "%s holds %zu towns; at most %u", path,
                   towns.size(), kMaxTowns);
    }
}

const MissionData* DataMgr::missionByHash(std::uint32_t key) const
{
    // The index holds positions, so it must be rebuilt after missions is reordered or shortened.
    // The returned pointer lasts only while the list is unchanged.
    const auto found = missionIndex.find(key);
    return found != missionIndex.end() ? &missions[found->second] : nullptr;
}

void DataMgr::rebuildMissionIndex()
{
    missionIndex.clear();
    for (std::size_t position = 0; position < missions.size(); ++position) {
        missionIndex[missionNameHash(missions[position].name)] = position;
    }
}

const ShipTypeData* DataMgr::shipType(std::uint32_t index) const
{
    return index < shipTypes.size() ? &shipTypes[index] : nullptr;
}

std::uint8_t DataMgr::startTown(std::uint32_t set, std::uint32_t n) const
{
    // Both sets share one order, whose entries may themselves be 255, so a valid n can also give
    // no town.
    if (set <= 1) {
        return n < initialTownOrder.size() ? initialTownOrder[n] : kNoTown;
    }
    if (set > kScenarioSets + 1) {
        return kNoTown;
    }
    // Set 2 is the first mask and set 7 the last, at position 5.
    const std::uint64_t members = scenarioTownSets[set - 2];
    std::uint32_t found = 0;
    // The mask has 64 bits, and a shift by 64 or more would be undefined, so towns from index 64
    // on cannot be members.
    for (std::size_t town = 0; town < towns.size() && town < 64; ++town) {
        // The counter advances only on members, because && skips it for a clear bit. With towns 1,
        // 2 and 4 in the mask and n = 2, it stands at 0, 1 and 2 on them, and town 4 is returned.
        if ((members >> town & 1) != 0 && found++ == n) {
            return static_cast<std::uint8_t>(town);
        }
    }
    return kNoTown;
}

} // namespace Shared
