/*
 * Reads the client's presentation record from a virtual file and serves look-ups on it. The caller
 * repeats init until it answers true: the first call subscribes to load notifications and requests
 * the file, then either that call or onResourceLoaded runs load. A load clears the record, fills
 * it from the archive, publishes the context parameters, rebuilds the name maps and only then sets
 * the ready flag. The getters return pointers into the record, so these last only until the next
 * load or clear. The state-set functions pass the loaded parameters on, either shared or as
 * copies.
 */
#include "client/ClientConfig.h"

#include "client/ClientData.h"
#include "client/View/ViewMatrixParameter.h"
#include "client/View/ViewVectorParameter.h"
#include "core/Hash.h"
#include "core/Messaging/Message.h"
#include "core/Messaging/ThreadSystemQueue.h"
#include "core/Report.h"
#include "core/Vfs/Buffer.h"
#include "core/Vfs/GenericManager.h"
#include "platform/kit/MemoryStreamReader.h"
#include "render/DeviceObjects/StateSet.h"
#include "render/Device.h"
#include "services/serialization/Archives/Binary/BinaryInArchive.h"
#include "services/serialization/ErrorCodes.h"
#include "services/serialization/TypeInfo.h"
#include "services/serialization/TypeLibrary.h"

#include <algorithm>
#include <cstring>

namespace Client {

namespace {

// Placeholder that clear writes into the asset and effect names, so a name that was not loaded
// reads as this text and not as an empty string.
const char* const kInvalid = "invalid";
const char* const kDefaultTownSet = "set_default_town";

// The look-up by type makes repeated calls harmless: a second ClientConfig runs registerTypes
// again and finds each type already keyed.
template <class T>
void registerOnce(Serialization::TypeLibrary& library)
{
    if (!library.keyFor(typeid(T)).has_value()) {
        library.registerType<T>();
    }
}

// The result borrows the string's storage and is valid only as long as that string is unchanged.
const char* textOrNull(const std::string& text) { return text.empty() ? nullptr : text.c_str(); }

} // namespace

// The hash is taken once and serves twice: init finds the resource by it, and onResourceLoaded
// recognises its own notification by it. Types are registered here so that they are known before a
// load has to construct them.
ClientConfig::ClientConfig() : m_pathHash(Core::hashString(0, kPath)) { registerTypes(); }

ClientConfig::~ClientConfig() = default;

void ClientConfig::registerTypes()
{
    Serialization::TypeLibrary* library = Serialization::TypeLibrary::instance();
    if (library == nullptr) {
        return;
    }
    Render::StateSet::registerType();
    registerOnce<ViewVectorParameter>(*library);
    registerOnce<ViewMatrixParameter>(*library);
    registerOnce<TimeData>(*library);
    registerOnce<ParameterSetting>(*library);
    registerOnce<ParameterSet>(*library);
}

bool ClientConfig::init(ClientData* client)
{
    if (m_ready) {
        return true;
    }
    // Set before any load can run, because publishing the parameters and posting the loaded
    // message both reach the device and the queue through it.
    m_client = client;
    data.contextParameters = Core::makeRef<Render::StateSet>();
    // Holding the resource marks the request as made, so later calls neither subscribe nor request
    // again and just report the ready flag.
    if (!m_file) {
        Core::GenericManager* manager = Core::GenericManager::instance();
        Core::RefPtr<Core::ResourceBase> resource = manager != nullptr ? manager->getResource(m_pathHash) : nullptr;
        if (!resource) {
            CORE_ERROR(kErrorChannel, "Client::ClientConfig::init", "/ini/clientdata.dat is missing!");
        }
        m_file = static_cast<Core::GenericResource*>(resource.get());
        // Subscribed also when the file is there already: a changed file is loaded again.
        if (Core::MessageQueue* queue = Core::ThreadSystemQueue::get()) {
            m_loadConnection =
                queue->connect(Core::ResourceManagerBase::kLoadDoneId, this, &ClientConfig::onResourceLoaded);
        }
        if (m_file->isLoaded()) {
            // Already resident: no load notification will come for it.
            load();
            announceLoaded();
        } else {
            // Requested after the subscription above, so the notification cannot arrive before
            // there is a handler for it.
            m_file->requestLoad();
        }
    }
    return m_ready;
}

// Load notifications for other resources arrive here too, so both the id and the manager must
// match before the record is replaced. As the subscription is kept, a later notification for the
// same file runs the whole load again.
void ClientConfig::onResourceLoaded(const Core::Message& message)
{
    const auto& done = static_cast<const Core::ResourceManagerBase::LoadDoneMessage&>(message);
    if (!m_file || done.resourceId() != m_pathHash || done.manager() != m_file->manager()) {
        return;
    }
    load();
    announceLoaded();
}

// Posts to the client's own queue, whereas load notifications come in through the thread's system
// queue. Both callers run it after load, so the record is already filled when the message goes
// out. Loading from bytes directly does not announce anything.
void ClientConfig::announceLoaded() const
{
    Core::MessageQueue* queue = m_client != nullptr ? m_client->getMessageQueue() : nullptr;
    if (queue != nullptr) {
        queue->post(*Core::makeRef<Core::Message>(kLoadedMessageId));
    }
}

void ClientConfig::load()
{
    const Core::RefPtr<Core::Buffer> bytes = m_file ? m_file->buffer() : Core::RefPtr<Core::Buffer>();
    if (!bytes) {
        CORE_ERROR(kErrorChannel, "Client::ClientConfig::load", "%s could not be read", kPath);
    }
    load(reinterpret_cast<const std::uint8_t*>(bytes->data()), bytes->size(), kPath);
}

void ClientConfig::load(const std::uint8_t* bytes, std::size_t size, const char* path)
{
    // Clearing first gives every field its default, so a field the reader leaves untouched does
    // not keep a value from an earlier load.
    clear();
    Serialization::LoadResult result;
    {
        kit::MemoryStreamReader stream(bytes, size);
        Serialization::BinaryInArchive archive(stream, Serialization::ReadMode::Checked);
        // The file's version is capped at the newest one known here: a file stamped kFileVersion +
        // 2 is read with the kFileVersion layout, while a lower number is passed on as it is.
        const std::uint8_t version = std::min(archive.loadScalar<std::uint8_t>(), ClientConfigData::kFileVersion);
        Serialization::FieldReader reader(archive);
        ClientConfigData::fields(data, reader, version);
        // Fields are read without a check after each one. The archive's result is examined once at
        // the end, and it is copied out because the archive ends with this block.
        result = archive.result();
    }
    if (!result.ok()) {
        // Drops whatever was read before the error, so no half-filled record stays behind.
        clear();
        switch (result.error()) {
        case Serialization::LoadError::UnknownType:
            CORE_ERROR(Serialization::kSerializationErrorCode, "Serialization::TypeLibrary::loadConstruct",
                       "Failed to load_construct object. Type unknown!");
        case Serialization::LoadError::UnregisteredImport:
            CORE_ERROR(Serialization::kMissingImportErrorCode, "Client::ClientConfig::load",
                       "You did not register a needed import!");
        default:
            CORE_ERROR(kErrorChannel, "Client::ClientConfig::load", "%s is damaged: %s at byte %llu", path,
                       result.describe(), static_cast<unsigned long long>(result.offset()));
        }
    }
    publishContextParameters();
    rebuildLookups();
    m_ready = true;
}

void ClientConfig::clear()
{
    // The whole record is replaced first; the assignments below then set the defaults that differ
    // from a freshly constructed one. In the other order they would be lost.
    data = ClientConfigData();
    data.quaywallAsset = kInvalid;
    data.soldierAsset = kInvalid;
    data.ramAsset = kInvalid;
    for (auto* effects : {&data.constructionEffects, &data.destructionEffects, &data.placementEffects}) {
        effects->fill(kInvalid);
    }
    data.citizenSpeed = 1.0f;
    data.marketVisitsMin = 5;
    data.marketVisitsMax = 5;
    data.beggarsMax = 50;
    data.townRoadWidthScale = 8.0f;
    data.townRoadBorderFrac = 0.5f;
    data.landRouteWidthScale = 8.0f;
    data.landRouteBorderFrac = 0.5f;
    // The maps hold references to the old record's objects, so they have to be emptied along with
    // it.
    timeDataByName.clear();
    parameterSetsByName.clear();
    crittersByName.clear();
}

void ClientConfig::publishContextParameters() const
{
    // Without a client or a device nothing is published, and the parameters stay reachable only
    // through the record.
    Render::Device* device = m_client != nullptr ? m_client->getDevice() : nullptr;
    if (device == nullptr || !data.contextParameters) {
        return;
    }
    const Render::StateSet::ParameterMap& parameters = data.contextParameters->parameters();
    for (const auto& parameter : parameters) {
        // Only the vector parameters are connected to the device; the others go straight to the
        // shared set below.
        if (auto* vector = dynamic_cast<ViewVectorParameter*>(parameter.get())) {
            vector->connect(device);
        }
    }
    if (Render::StateSet* global = device->getDefaultStateSet()) {
        for (const auto& parameter : parameters) {
            // The set receives the record's own objects and not copies, so a value changed on one
            // of them is seen through the device's set as well.
            global->add(parameter.get());
        }
    }
}

// Relies on clear having emptied the maps: try_emplace never overwrites, so a leftover entry would
// win over the newly loaded one. Null entries in the record are skipped.
void ClientConfig::rebuildLookups()
{
    // A name stored twice answers with its first entry.
    for (const auto& timeData : data.timeData) {
        if (timeData) {
            timeDataByName.try_emplace(timeData->name, timeData);
        }
    }
    for (const auto& set : data.parameterSets) {
        if (set) {
            parameterSetsByName.try_emplace(set->name, set);
        }
    }
    for (const CritterEntry& critter : data.critters) {
        crittersByName.try_emplace(critter.name, critter.value);
    }
}

// An index equal to the list's size is already outside: with three videos, 2 is the last valid
// index and 3 gives null.
const char* ClientConfig::getEventVideo(std::uint32_t index, bool special) const
{
    const std::vector<std::string>& videos = special ? data.specialEventVideos : data.eventVideos;
    return index < videos.size() ? textOrNull(videos[index]) : nullptr;
}

const char* ClientConfig::getRivalVideo(std::uint32_t rival, bool first) const
{
    return rival < ClientConfigData::kRivals ? textOrNull(data.rivalVideos[rival][first ? 0 : 1]) : nullptr;
}

// The effect getters index their arrays with this result and make no check of their own, so every
// type must map to a valid footprint. Unlisted types therefore fall to 3x3. For example, 44 gives
// Cells2x2, 41 gives Cells6x2 and 99 gives Cells3x3.
std::size_t ClientConfig::footprintOf(std::uint32_t buildingType)
{
    switch (buildingType) {
    case 20: // crane
    case 30: // monument
    case 35: // small fountain
    case 42: // the defence towers and the wall
    case 43:
    case 44:
    case 45:
    case 46:
        return ClientConfigData::Cells2x2;
    case 23: // town hall
    case 25: // shipyard
        return ClientConfigData::Cells6x6;
    case 24: // church
        return ClientConfigData::Cells6x10;
    case 26: // tavern, guild, market hall, builder
    case 27:
    case 28:
    case 29:
        return ClientConfigData::Cells4x4;
    case 41: // gate
        return ClientConfigData::Cells6x2;
    default:
        return ClientConfigData::Cells3x3;
    }
}

// Unlike the video getters, the three effect getters never return null: a slot left at its default
// gives "invalid", and an empty name gives an empty string.
const char* ClientConfig::getConstructionEffect(std::uint32_t buildingType) const
{
    return data.constructionEffects[footprintOf(buildingType)].c_str();
}

const char* ClientConfig::getDestructionEffect(std::uint32_t buildingType) const
{
    return data.destructionEffects[footprintOf(buildingType)].c_str();
}

const char* ClientConfig::getPlacementEffect(std::uint32_t buildingType) const
{
    return data.placementEffects[footprintOf(buildingType)].c_str();
}

std::uint32_t ClientConfig::workerKindFromName(const char* text)
{
    // Tested first because strcmp must not be given a null pointer. The comparisons below are
    // exact and case-sensitive, so "worker_tool" yields None.
    if (text == nullptr) {
        return WorkerAnimation::None;
    }
    if (std::strcmp(text, "WORKER_TOOL") == 0) {
        return WorkerAnimation::WorkerWithTool;
    }
    if (std::strcmp(text, "WORKER_NO_TOOL") == 0) {
        return WorkerAnimation::WorkerWithoutTool;
    }
    if (std::strcmp(text, "WORKER_CARRY") == 0) {
        return WorkerAnimation::CarryingWorker;
    }
    return WorkerAnimation::None;
}

const ClientConfigData::SubtitleList* ClientConfig::getTutorialSubtitles(std::uint32_t index) const
{
    return index < data.tutorialSubtitles.size() ? &data.tutorialSubtitles[index] : nullptr;
}

const Subtitle* ClientConfig::getAdvisorTipSubtitle(std::uint32_t index) const
{
    return index < data.advisorTipSubtitles.size() ? &data.advisorTipSubtitles[index] : nullptr;
}

const Subtitle* ClientConfig::getRivalSubtitle(std::uint32_t rival, std::uint32_t line) const
{
    // The rival is tested before the line, since the second test already indexes the list by
    // rival.
    if (rival >= data.rivalSubtitles.size() || line >= data.rivalSubtitles[rival].size()) {
        return nullptr;
    }
    return &data.rivalSubtitles[rival][line];
}

// The parameters are shared with the record, so a later change of value shows in every set filled
// this way. Use cloneContextParameters for a set that needs values of its own.
void ClientConfig::addContextParameters(Render::StateSet* stateSet) const
{
    if (stateSet == nullptr || !data.contextParameters) {
        return;
    }
    for (const auto& parameter : data.contextParameters->parameters()) {
        stateSet->add(parameter.get());
    }
}

void ClientConfig::cloneContextParameters(Render::StateSet* stateSet) const
{
    // The record's own set is refused because the loop below would otherwise add to the collection
    // it is walking.
    if (stateSet == nullptr || !data.contextParameters || stateSet == data.contextParameters.get()) {
        return;
    }
    for (const auto& parameter : data.contextParameters->parameters()) {
        // Any vector or matrix data parameter is matched by its base class and comes out as the
        // view type; a parameter of another kind is left out. The copies are not connected to the
        // device here.
        if (const auto* vector = dynamic_cast<const Render::VectorDataParameter*>(parameter.get())) {
            stateSet->add(Core::makeRef<ViewVectorParameter>(vector->getName(), vector->getValue()).get());
        } else if (const auto* matrix = dynamic_cast<const Render::MatrixDataParameter*>(parameter.get())) {
            stateSet->add(Core::makeRef<ViewMatrixParameter>(matrix->getName(), matrix->getValue()).get());
        }
    }
}

// The curve comes from the configuration but the parameter from the caller's set, matched by name,
// so the curve is paired with the caller's own object. Settings whose name the set lacks are
// skipped. The target is not cleared, so a second call with the same set appends the same pairs
// again.
void ClientConfig::bindDefaultTownSet(std::vector<Core::RefPtr<ParameterSetting>>& target,
                                      const Render::StateSet* stateSet) const
{
    const auto found = parameterSetsByName.find(kDefaultTownSet);
    if (stateSet == nullptr || found == parameterSetsByName.end()) {
        return;
    }
    for (const auto& setting : found->second->settings) {
        if (!setting || !setting->parameter) {
            continue;
        }
        if (Render::BaseParameter* own = stateSet->find(setting->parameter->getName())) {
            target.push_back(Core::makeRef<ParameterSetting>(own, setting->timeData.get()));
        }
    }
}

void ClientConfig::addParametersToObject(const Render::StateSet* stateSet, Render::StateSet* objectStateSet)
{
    if (stateSet == nullptr || objectStateSet == nullptr) {
        return;
    }
    // The parameters are gathered in full before the first one is added, so the source is no
    // longer being walked while the object's set grows.
    std::vector<Render::BaseParameter*> parameters;
    stateSet->collectParameters(parameters);
    for (Render::BaseParameter* parameter : parameters) {
        objectStateSet->add(parameter);
    }
}

} // namespace Client
