#pragma once
#include "database/Record.h"
#include "database/RecordArray.h"
#include "database/SeaMap/SeaMapCell.h"
#include "database/TownMap/TownMarkerIndex.h"
#include "database/TownMap/TownSiteSet.h"
#include "database/Towns/Statistics.h"
#include "database/Trade/GoodsContainer.h"
#include "database/Traders/NameBytes.h"
#include "database/Traders/NameUsage.h"
#include "database/World/Chronicle.h"
#include "database/World/Research.h"

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace Database {

class Event;
class Flotsam;
class Hideout;
class HideoutData;
class Mission;
class PirateInfo;
class Port;
class SeaBattle;
class Sovereign;
class Storm;
class Town;
class Trader;
class TrekBattle;

// The missions of the world: the running missions, the finished ones, the mission events the
// server takes its timers from, and one word per town. Layout 0 had no finished list.
struct MissionBlock {
    static constexpr std::uint8_t kLayoutVersion = 1;

    template <class Self, class V>
    static void fields(Self& self, V& v, std::uint32_t layout)
    {
        v.field(self.missions);
        if (layout >= 1) {
            v.field(self.finishedMissions);
        }
        v.field(self.events, self.townWords);
    }

    RecordArray<Mission> missions; // running
    RecordArray<Mission> finishedMissions;
    RecordArray<Event> events;
    std::vector<std::uint32_t> townWords; // one per town of the world
};

// The pirates' records: their traders in three lists, their hideouts, their common stock, a
// value, and the clan infos of ended clans.
struct PirateBlock {
    static constexpr std::size_t kTraderLists = 3;

    template <class Self, class V>
    static void fields(Self& self, V& v, std::uint32_t)
    {
        v.field(self.traders[0], self.traders[1], self.traders[2], self.hideouts, self.stock, self.value,
                self.clanHistory);
    }

    std::array<RecordArray<Trader>, kTraderLists> traders;
    RecordArray<Hideout> hideouts;
    GoodsContainer stock; // saved as its whole body behind a version byte
    std::uint32_t value = 0;
    RecordArray<PirateInfo> clanHistory;
};

// The root of a game-state database: every record of a running game is reachable from it.
class World : public Record<World> {
public:
    static constexpr const char* kTypeName = "World";
    static constexpr std::uint32_t kTypeVersion = 4;

    // Settings flags.
    static constexpr std::uint32_t kCampaignFlag = 0x1; // the campaign stage is 1
    static constexpr std::uint32_t kDifficultyMask = 0x6;
    static constexpr std::uint32_t kDifficultyShift = 1;
    static constexpr std::uint32_t kActivityShift = 3;
    static constexpr std::uint32_t kActivityMask = 0x18;
    static constexpr std::uint32_t kMissionAccomplishedFlag = 0x20;
    static constexpr std::uint32_t kRandomProductionFlag = 0x40;
    static constexpr std::uint32_t kFirstGoodFlagShift = 12;
    // The highest difficulty and activity level a new world is given.
    static constexpr std::uint32_t kMaxSetting = 2;

    // Bits of the marker index's change word that the site operations set.
    static constexpr std::uint32_t kResearchSitesChanged = 0x8;
    static constexpr std::uint32_t kResearchedSitesChanged = 0x10;
    static constexpr std::uint32_t kThirdSitesChanged = 0x20;

    // The flag word of the world's research (its third 16-bit value): bit 0x20 asks for the
    // convoys' speeds to be refreshed. Raising a bit sets the world's change bit 0x40.
    static constexpr std::uint16_t kConvoySpeedsFlag = 0x20;
    static constexpr std::uint32_t kChangeStateFlags = 0x40;

    // Sites at or above it belong to no town.
    static constexpr std::uint32_t kNoSite = 255;

    World();
    ~World() override;

    // The marker index for the town sites from the towns table; the campaign stage stored;
    // difficulty and activity (3 and above taken as 2), the campaign flag and random production
    // ORed into the settings flags.
    void initializeSettings(const RowTable& towns, const TownMarkerIndex::FiveValues& worldValues,
                            std::uint32_t difficulty, std::uint8_t campaignStage, std::uint32_t activity,
                            bool randomProduction);
    // Nothing for a town already listed.
    void addTown(Town* town);
    void markSiteForResearch(std::uint32_t site);
    void unmarkSiteForResearch(std::uint32_t site);
    void completeSiteResearch(std::uint32_t site);
    // The sites under research become these.
    void replaceResearchSites(const TownSiteSet& sites);
    // A site joins the third set (no check of its range).
    void addThirdSite(std::uint8_t site);
    // Whole seconds; nothing for zero or less.
    void addPlayTime(float seconds);
    // Breaks the reference cycles between the world's records so that releasing frees them.
    void destroyContents();

    void addChronicleEntry(const ChronicleEntry& entry);
    // Drops the entries older than the lifetime of their kind (lifetimes by kind byte), then
    // all but the newest 250.
    void pruneChronicle(std::span<const std::uint32_t> lifetimes, std::uint32_t now);
    // Counters for every name of every region (0 each), and extra further counters.
    void resetNameUsage(const std::array<NameUsage::Counts, NameUsage::kRegionCount>& counts, std::uint32_t extra);
    // The name bytes of a region's names, counting their use.
    NameBytes useName(std::uint32_t region, std::uint32_t firstName, std::uint32_t familyName);

    // The price curve of the goods that no production entry of a market prices; the rules set it
    // when they create the world.
    // The price curve of every market good without a curve of its own. The save form keeps it as
    // the marker index's five values (the factors' bits): setting it writes them, loading reads
    // it back from them (a world whose five values were never set keeps the flat curve).
    const std::array<float, 5>& defaultPriceCurve() const { return m_defaultPriceCurve; }
    void setDefaultPriceCurve(const std::array<float, 5>& curve);

    RecordArray<HideoutData>& locationData() { return m_locationData; }
    const RecordArray<HideoutData>& locationData() const { return m_locationData; }
    RecordArray<Town>& towns() { return m_towns; }
    const RecordArray<Town>& towns() const { return m_towns; }
    RecordArray<Trader>& traders() { return m_traders; }
    const RecordArray<Trader>& traders() const { return m_traders; }
    RecordArray<SeaBattle>& seaBattles() { return m_seaBattles; }
    const RecordArray<SeaBattle>& seaBattles() const { return m_seaBattles; }
    RecordArray<TrekBattle>& trekBattles() { return m_trekBattles; }
    const RecordArray<TrekBattle>& trekBattles() const { return m_trekBattles; }
    RecordArray<Event>& worldEvents() { return m_worldEvents; }
    const RecordArray<Event>& worldEvents() const { return m_worldEvents; }
    RecordArray<Sovereign>& sovereigns() { return m_sovereigns; }
    const RecordArray<Sovereign>& sovereigns() const { return m_sovereigns; }
    RecordArray<Storm>& storms() { return m_storms; }
    const RecordArray<Storm>& storms() const { return m_storms; }
    RecordArray<Flotsam>& flotsam() { return m_flotsam; }
    const RecordArray<Flotsam>& flotsam() const { return m_flotsam; }
    RecordArray<Port>& ports() { return m_ports; }
    const RecordArray<Port>& ports() const { return m_ports; }
    Dataset* specialRecord() const { return m_specialRecord.get(); }
    void setSpecialRecord(Dataset* record) { m_specialRecord = record; }

    // Simulation steps since the start of the calendar.
    std::uint32_t worldTime() const { return m_worldTime; }
    void setWorldTime(std::uint32_t step) { m_worldTime = step; }
    std::uint32_t valueE() const { return m_valueE; }
    void setValueE(std::uint32_t value) { m_valueE = value; }
    std::uint8_t flagF() const { return m_flagF; }
    void setFlagF(std::uint8_t flag) { m_flagF = flag; }
    std::uint32_t valueG() const { return m_valueG; }
    void setValueG(std::uint32_t value) { m_valueG = value; }

    TownSiteSet& researchSites() { return m_researchSites; }
    const TownSiteSet& researchSites() const { return m_researchSites; }
    TownSiteSet& researchedSites() { return m_researchedSites; }
    const TownSiteSet& researchedSites() const { return m_researchedSites; }
    TownSiteSet& thirdSites() { return m_thirdSites; }
    const TownSiteSet& thirdSites() const { return m_thirdSites; }
    NameUsage& nameUsage() { return m_nameUsage; }
    const NameUsage& nameUsage() const { return m_nameUsage; }
    MissionBlock& missionBlock() { return m_missions; }
    const MissionBlock& missionBlock() const { return m_missions; }
    TownMarkerIndex& markerIndex() { return m_markerIndex; }
    const TownMarkerIndex& markerIndex() const { return m_markerIndex; }
    const Chronicle& chronicle() const { return m_chronicle; }
    PirateBlock& pirates() { return m_pirates; }
    const PirateBlock& pirates() const { return m_pirates; }
    Statistics& statistics() { return m_statistics; }
    const Statistics& statistics() const { return m_statistics; }
    std::uint16_t stateFlags() const { return m_research.valueC; }
    // Sets the flag and the change bit; nothing when it is set already. True when it was clear.
    bool raiseStateFlag(std::uint16_t flag);
    Research& research() { return m_research; }
    const Research& research() const { return m_research; }
    std::vector<SeaMapCell>& cells() { return m_cells; }
    const std::vector<SeaMapCell>& cells() const { return m_cells; }

    std::uint32_t settingsFlags() const { return m_settingsFlags; }
    void setSettingsFlags(std::uint32_t flags) { m_settingsFlags = flags; }
    // Bits 1-2 of the settings flags: the level (0..2) by which the rules pick per-level values.
    std::uint32_t difficulty() const { return (m_settingsFlags & kDifficultyMask) >> kDifficultyShift; }
    // Bits 3-4 of the settings flags: how active the pirates are (0..2).
    std::uint32_t activityLevel() const { return (m_settingsFlags & kActivityMask) >> kActivityShift; }
    // 0 a free game, 1 the campaign, 2..7 the scenarios.
    std::uint8_t campaignStage() const { return m_campaignStage; }
    void setCampaignStage(std::uint8_t value) { m_campaignStage = value; }
    std::uint32_t playTime() const { return m_playTime; }
    // The body read came from a newer version of the system: nothing of it was read.
    bool isRefused() const { return m_refused != 0; }

    template <class Self, class V>
    static void fields(Self& self, V& v, std::uint32_t version)
    {
        if (version > kTypeVersion) {
            v.onLoad(self, [](auto& world) { world.m_refused = 1; });
            return;
        }
        v.onLoad(self, [](auto& world) { world.m_refused = 0; });
        v.base(self);
        v.field(self.m_locationData, self.m_towns, self.m_traders, self.m_seaBattles);
        v.since(version, 4, self.m_trekBattles);
        v.field(self.m_worldEvents, self.m_sovereigns, self.m_storms, self.m_flotsam, self.m_ports, self.m_specialRecord);
        v.field(self.m_worldTime, self.m_valueE, self.m_flagF, self.m_valueG);
        if (version >= 1) {
            v.field(self.m_researchSites, self.m_researchedSites);
        } else {
            v.convert(self, Serialization::Stored<std::uint32_t>{},
                      [](auto& world, std::uint32_t word) { world.m_researchSites.setWord(0, word); });
            v.convert(self, Serialization::Stored<std::uint32_t>{},
                      [](auto& world, std::uint32_t word) { world.m_researchedSites.setWord(0, word); });
        }
        v.onLoad(self, [](auto& world) {
            world.m_researchSites.updateEmpty();
            world.m_researchedSites.updateEmpty();
        });
        v.since(version, 2, self.m_thirdSites);
        v.field(self.m_nameUsage, self.m_missions, self.m_markerIndex, self.m_chronicle, self.m_pirates,
                self.m_statistics, self.m_research, self.m_cells, self.m_settingsFlags, self.m_playTime);
        if (version >= 3) {
            v.field(self.m_campaignStage);
        } else {
            v.onLoad(self, [](auto& world) { world.m_campaignStage = world.m_settingsFlags & kCampaignFlag; });
        }
        v.onLoad(self, [](auto& world) { world.readPriceCurve(); });
    }

private:
    bool occupiedByTown(std::uint32_t site) const;
    // The default price curve from the marker index's five values, unless none was ever set.
    void readPriceCurve();

    RecordArray<HideoutData> m_locationData;
    RecordArray<Town> m_towns;
    RecordArray<Trader> m_traders;
    RecordArray<SeaBattle> m_seaBattles;
    RecordArray<TrekBattle> m_trekBattles;
    RecordArray<Event> m_worldEvents;
    RecordArray<Sovereign> m_sovereigns;
    RecordArray<Storm> m_storms;
    RecordArray<Flotsam> m_flotsam;
    RecordArray<Port> m_ports;
    Core::RefPtr<Dataset> m_specialRecord;
    std::uint32_t m_worldTime = 0;
    std::uint32_t m_valueE = 0;
    std::uint8_t m_flagF = 0;
    std::uint32_t m_valueG = 0;
    TownSiteSet m_researchSites;
    TownSiteSet m_researchedSites;
    TownSiteSet m_thirdSites;
    NameUsage m_nameUsage;
    MissionBlock m_missions;
    TownMarkerIndex m_markerIndex;
    Chronicle m_chronicle;
    PirateBlock m_pirates;
    Statistics m_statistics;
    Research m_research;
    std::vector<SeaMapCell> m_cells;
    std::uint32_t m_settingsFlags = 0;
    std::uint32_t m_playTime = 0; // whole seconds
    std::uint8_t m_campaignStage = 0;
    std::uint8_t m_refused = 0;
    std::array<float, 5> m_defaultPriceCurve = {1.0f, 1.0f, 1.0f, 1.0f, 1.0f};
};

} // namespace Database
