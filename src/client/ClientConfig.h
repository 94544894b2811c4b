#pragma once
#include "client/ClientConfigData.h"
#include "client/CritterEntry.h"
#include "client/Subtitle.h"
#include "client/View/ParameterSet.h"
#include "client/View/ParameterSetting.h"
#include "client/View/TimeData.h"
#include "core/Messaging/MessageQueue.h"
#include "core/RefPtr.h"
#include "core/Vfs/GenericResource.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace Core {
class Message;
}

namespace Render {
class StateSet;
}

namespace Client {

class ClientData;

// The client's read-only presentation data, loaded once at start-up from "/ini/clientdata.dat":
// the context parameters every shader sees, their curves and parameter sets, townsfolk, roads,
// asset, effect and video names, worker animations, subtitles and interface colours. Views,
// town life and interface code read the record directly or through the look-ups below.
// Main thread only.
class ClientConfig {
public:
    static constexpr const char* kPath = "/ini/clientdata.dat";
    // Site code of its fatal reports.
    static constexpr std::uint32_t kErrorChannel = 30000;
    // Posted to the client's queue once a load has filled the record.
    static constexpr std::uint32_t kLoadedMessageId = 5641;

    template <class T>
    using ByName = std::map<std::string, T, std::less<>>;

    // Registers the stored types of the configuration with the type library.
    ClientConfig();
    ~ClientConfig();
    ClientConfig(const ClientConfig&) = delete;
    ClientConfig& operator=(const ClientConfig&) = delete;

    // Registers "ViewVectorParameter", "ViewMatrixParameter", "TimeData", "ParameterSetting" and
    // "ParameterSet" (and the state set they are stored in) unless they are registered already.
    // Nothing without a type library.
    static void registerTypes();

    // Asks for "/ini/clientdata.dat" once and reads it when it is there; called each frame
    // until it answers true. A missing file is a fatal report.
    bool init(ClientData* client);
    // Reads the resource's bytes (see load of bytes).
    void load();
    // Clears the record, reads the bytes of a clientdata file into it, hands the context
    // parameters to the client's device and rebuilds the look-ups. Damaged bytes are a fatal
    // report naming `path`.
    void load(const std::uint8_t* bytes, std::size_t size, const char* path = kPath);
    // The defaults of a record before loading; releases every object and look-up.
    void clear();
    bool isReady() const { return m_ready; }

    // Null for an index outside the array and for an empty name.
    const char* getEventVideo(std::uint32_t index, bool special) const;
    // The rival's first or second clip; null for a rival outside 0..7 and for an empty name.
    const char* getRivalVideo(std::uint32_t rival, bool first) const;
    // The effect of the building type's footprint.
    const char* getConstructionEffect(std::uint32_t buildingType) const;
    const char* getDestructionEffect(std::uint32_t buildingType) const;
    const char* getPlacementEffect(std::uint32_t buildingType) const;
    // The footprint index (ClientConfigData::Footprint) of a building type.
    static std::size_t footprintOf(std::uint32_t buildingType);
    // "WORKER_TOOL" 2, "WORKER_NO_TOOL" 3, "WORKER_CARRY" 4, anything else 0.
    static std::uint32_t workerKindFromName(const char* text);
    // Null outside the arrays.
    const ClientConfigData::SubtitleList* getTutorialSubtitles(std::uint32_t index) const;
    const Subtitle* getAdvisorTipSubtitle(std::uint32_t index) const;
    const Subtitle* getRivalSubtitle(std::uint32_t rival, std::uint32_t line) const;

    // Adds the context parameters themselves to the set; nothing for no set.
    void addContextParameters(Render::StateSet* stateSet) const;
    // Adds a copy of each context parameter (same kind, name and current value) to the set,
    // unless it is the configuration's own.
    void cloneContextParameters(Render::StateSet* stateSet) const;
    // Pairs each parameter of the set that "set_default_town" names with that setting's curve
    // and appends the pairs to the target.
    void bindDefaultTownSet(std::vector<Core::RefPtr<ParameterSetting>>& target,
                            const Render::StateSet* stateSet) const;
    // Adds every parameter of one set to a render object's state set.
    static void addParametersToObject(const Render::StateSet* stateSet, Render::StateSet* objectStateSet);

    ByName<Core::RefPtr<TimeData>> timeDataByName;
    ByName<Core::RefPtr<ParameterSet>> parameterSetsByName;
    ByName<std::uint32_t> crittersByName;
    ClientConfigData data;

private:
    void onResourceLoaded(const Core::Message& message);
    // Posts "configuration loaded" to the client's queue.
    void announceLoaded() const;
    // Subscribes the view vector parameters to the frame start and adds every context
    // parameter to the device's global state set.
    void publishContextParameters() const;
    void rebuildLookups();

    ClientData* m_client = nullptr;
    Core::RefPtr<Core::GenericResource> m_file;
    std::uint32_t m_pathHash;
    bool m_ready = false;
    Core::MessageQueue::ConnectionRef m_loadConnection;
};

} // namespace Client
