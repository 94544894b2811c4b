#pragma once
#include "database/Chronicle.h"
#include "database/NameBytes.h"
#include "database/NameUsage.h"
#include "database/Record.h"
#include "database/RecordArray.h"
#include "database/Research.h"
#include "database/TownMarkerIndex.h"

#include <array>
#include <cstdint>
#include <span>

namespace Database {

class Flotsam;
class SeaBattle;
class Storm;
class Town;
class TrekBattle;

// The root of a game-state database: every record of a running game is reachable from it.
class World : public Record<World> {
public:
    static constexpr const char* kTypeName = "World";
    static constexpr std::uint32_t kTypeVersion = 4;

    World();
    ~World() override;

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
    const std::array<float, 5>& defaultPriceCurve() const { return m_defaultPriceCurve; }
    void setDefaultPriceCurve(const std::array<float, 5>& curve) { m_defaultPriceCurve = curve; }

    RecordArray<Town>& towns() { return m_towns; }
    const RecordArray<Town>& towns() const { return m_towns; }
    RecordArray<SeaBattle>& seaBattles() { return m_seaBattles; }
    const RecordArray<SeaBattle>& seaBattles() const { return m_seaBattles; }
    RecordArray<TrekBattle>& trekBattles() { return m_trekBattles; }
    const RecordArray<TrekBattle>& trekBattles() const { return m_trekBattles; }
    RecordArray<Storm>& storms() { return m_storms; }
    const RecordArray<Storm>& storms() const { return m_storms; }
    RecordArray<Flotsam>& flotsam() { return m_flotsam; }
    const RecordArray<Flotsam>& flotsam() const { return m_flotsam; }
    const Chronicle& chronicle() const { return m_chronicle; }
    const NameUsage& nameUsage() const { return m_nameUsage; }
    // Simulation steps since the start of the calendar.
    std::uint32_t worldTime() const { return m_worldTime; }
    void setWorldTime(std::uint32_t step) { m_worldTime = step; }
    TownMarkerIndex& markerIndex() { return m_markerIndex; }
    const TownMarkerIndex& markerIndex() const { return m_markerIndex; }
    Research& research() { return m_research; }
    const Research& research() const { return m_research; }

    template <class Self, class V>
    static void fields(Self& self, V& v, std::uint32_t)
    {
        v.base(self);
        v.field(self.m_towns, self.m_seaBattles, self.m_trekBattles, self.m_storms, self.m_flotsam);
        v.field(self.m_worldTime, self.m_nameUsage, self.m_markerIndex, self.m_chronicle, self.m_research);
    }

private:
    RecordArray<Town> m_towns;
    RecordArray<SeaBattle> m_seaBattles;
    RecordArray<TrekBattle> m_trekBattles;
    RecordArray<Storm> m_storms;
    RecordArray<Flotsam> m_flotsam;
    std::uint32_t m_worldTime = 0;
    NameUsage m_nameUsage;
    TownMarkerIndex m_markerIndex;
    Chronicle m_chronicle;
    Research m_research;
    std::array<float, 5> m_defaultPriceCurve = {1.0f, 1.0f, 1.0f, 1.0f, 1.0f};
};

} // namespace Database
