#pragma once
#include "core/CountedSingleton.h"
#include "core/ReferencedObject.h"
#include "database/RuleValues.h"
#include "shared/Data/Files/BuildingData.h"
#include "shared/Data/Files/CameraViewData.h"
#include "shared/Data/Files/ChronicleData.h"
#include "shared/Data/Files/ExpeditionData.h"
#include "shared/Data/Files/GameRulesData.h"
#include "shared/Data/Files/GoodsPriceData.h"
#include "shared/Data/Files/HideoutSite.h"
#include "shared/Data/Files/LandRouteData.h"
#include "shared/Data/Files/MissionData.h"
#include "shared/Data/Files/ObstacleAsset.h"
#include "shared/Data/Files/RankRequirementData.h"
#include "shared/Data/Files/SeaBattleData.h"
#include "shared/Data/Files/SeaMapData.h"
#include "shared/Data/Files/ShipTypeData.h"
#include "shared/Data/Files/TownBattleData.h"
#include "shared/Data/Files/TownData.h"
#include "shared/Data/Files/TownMapData.h"
#include "shared/Data/Files/TradeSystemData.h"
#include "shared/Data/Files/UpgradeData.h"
#include "shared/Data/Files/WeatherKindData.h"

#include <array>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

namespace Core {
class Buffer;
}

namespace Shared {

// A table whose reader this program does not have: its version byte keeps the table's place in
// the cache, and a list of them is an empty list.
template <std::uint8_t kVersion>
struct UnreadTable {
    static constexpr std::uint32_t kLayoutVersion = kVersion;

    template <class Self, class V>
    static void fields(Self&, V&, std::uint32_t)
    {
    }
};

// All static game data in one read-only singleton that server, rules, client and missions read
// without locks. It is filled once at start-up by loading "/ini/constdata.dat" (load), whose
// content the file tree generates from the ini files under "/ini" (DataMgrHandle) or takes from
// a stored copy. The same field list is the cache body and the body of the registered type.
// It gives the game-state database its rule values once the program installs it; rule code gets
// it from its caller.
class DataMgr : public Core::ReferencedObjectUnchecked,
                public Core::CountedSingleton<DataMgr, Core::SingletonCreation::ByList>,
                public Database::RuleValues {
public:
    static constexpr const char* kSingletonName = "DataMgr";
    static constexpr const char* kTypeName = "DataMgr";
    static constexpr std::uint32_t kTypeVersion = 3;
    using FieldOwner = DataMgr;

    static constexpr const char* kCachePath = "/ini/constdata.dat";
    // Site code of the rule tables' fatal reports (the rule-table folder and data).
    static constexpr std::uint32_t kRuleTableErrorCode = 10004;
    // Town indexes are bytes and 255 is no town.
    static constexpr std::uint32_t kMaxTowns = 255;
    static constexpr std::uint8_t kNoTown = 255;
    static constexpr std::size_t kScenarioSets = 6;

    DataMgr();
    // Takes itself out of the rule values where it is the installed one.
    ~DataMgr() override;

    // One step of the start-up load into the singleton; true once it holds the tables. Requests
    // the cache from the general resource manager, then reads it when it has arrived. A cache
    // that cannot be read, is damaged or holds no towns (or more than 255) is a fatal report
    // naming the file.
    static bool load();

    // The cache: the version byte (3), then the body.
    std::vector<std::uint8_t> saveCache() const;
    // Reads a cache into this object; every member the cache's version lacks keeps its value.
    // Damage, a version newer than 3, no towns or more than 255 are fatal reports naming the path.
    void loadCache(const std::uint8_t* bytes, std::size_t size, const char* path);

    // Start towns: for sets 0 and 1 entry n of the "Initial" order, for sets 2 to 7 the n-th
    // town (ascending index) of scenario set (set - 1); 255 when there is none.
    std::uint8_t startTown(std::uint32_t set, std::uint32_t n) const;
    // The ship type at the index; null beyond the list.
    const ShipTypeData* shipType(std::uint32_t index) const;
    // The good's standard price in the expedition's request (flag set) or standard percentage.
    std::int32_t expeditionPrice(std::uint32_t good, bool request) const
    {
        return goodsPrices.expeditionPrice(good, request);
    }

    // The type-name hash of a mission name, the key of the mission index.
    static std::uint32_t missionNameHash(const char* name) { return MissionData::hashName(name); }
    // The mission whose key is the name's hash; null when none is.
    const MissionData* missionByName(const char* name) const { return missionByHash(missionNameHash(name)); }
    const MissionData* missionByHash(std::uint32_t key) const;
    // Enters every mission in list order under a fresh hash of its name; of two equal names the
    // later one stays.
    void rebuildMissionIndex();

    // The rule values of the game-state database.
    std::int32_t standardPrice(std::uint32_t good) const override { return goodsPrices.standardPrice(good); }
    std::uint8_t townCount() const override { return static_cast<std::uint8_t>(towns.size()); }

    // Sailors that serve one gun.
    std::uint16_t crewmenAtGun() const { return seaMapMovement.crewmenAtGun; }
    // The sea-map data's speed factor: map cells a convoy of speed 1 covers in one step.
    float seaMapSpeedFactor() const { return seaMapMovement.speedFactor; }
    // The number of levels of the ship upgrade table.
    std::uint32_t upgradeLevelCount() const { return static_cast<std::uint32_t>(upgradeTables.shipUpgrades.size()); }
    // The price of an upgrade to the level in percent of the ship's building cost; 0 beyond the
    // table.
    std::uint32_t pricePerCent(std::uint32_t level) const
    {
        return level < upgradeTables.shipUpgrades.size() ? upgradeTables.shipUpgrades[level].pricePerCent : 0;
    }

    template <class Self, class V>
    static void fields(Self& self, V& v, std::uint32_t version)
    {
        v.field(self.shipTypes, self.towns, self.goodsPrices, self.seaMapMovement, self.cameraViews, self.tradeSystem,
                self.townMaps, self.rankRequirements, self.gameRules, self.buildings, self.seaBattle,
                self.obstacleAssets, self.initialTownOrder, self.upgradeTables, self.townBattle);
        v.nested(self.missions);
        v.repair(self, [](DataMgr& data) { data.rebuildMissionIndex(); });
        v.field(self.weatherKinds, self.hideoutSites, self.regions);
        v.since(version, 1, self.chronicle);
        v.since(version, 2, self.landRoutes);
        v.since(version, 3, self.scenarioTownSets);
    }

    std::vector<ShipTypeData> shipTypes;
    std::vector<TownData> towns; // one per town index
    GoodsPriceData goodsPrices;
    SeaMapData seaMapMovement;
    CameraViewData cameraViews;
    TradeSystemData tradeSystem;
    TownMapData townMaps;
    RankRequirementData rankRequirements;
    GameRulesData gameRules;
    BuildingData buildings;
    SeaBattleData seaBattle;
    std::vector<ObstacleAsset> obstacleAssets; // by obstacle kind, at most 100
    std::vector<std::uint8_t> initialTownOrder; // town index per position of "Initial", 255 for none
    UpgradeData upgradeTables;
    TownBattleData townBattle;
    std::vector<MissionData> missions;
    std::unordered_map<std::uint32_t, std::size_t> missionIndex; // key to position in missions; not stored
    WeatherKindData weatherKinds;
    std::vector<HideoutSite> hideoutSites; // by site number, at most 2000
    ExpeditionData regions;
    ChronicleData chronicle;
    LandRouteData landRoutes;
    std::array<std::uint64_t, kScenarioSets> scenarioTownSets = {}; // bit i: town i is in the set

private:
    struct PendingLoad;
    std::unique_ptr<PendingLoad> m_pendingLoad;
};

} // namespace Shared
