#pragma once
#include "database/GameNumbers.h"
#include "database/TownMap/RowTable.h"
#include "database/TownMap/TownSiteSet.h"

#include <array>
#include <cstdint>
#include <vector>

namespace Database {

template <class R>
struct SyncBody;
class World;

// The world's per-town bookkeeping: a 16-bit marker word per town site (state bits of the town
// and its size class), the towns whose marker changed, a byte and a row of five keys per town,
// and values of the world. Its change word is the synchronisation's (not saved).
class TownMarkerIndex {
public:
    // Change word; the world adds its site sets' bits (World::kResearchSitesChanged, ...).
    static constexpr std::uint32_t kWorldValuesChanged = 0x1;
    static constexpr std::uint32_t kMarkersChanged = 0x2;
    static constexpr std::uint32_t kTownBytesChanged = 0x4; // the town bytes of the second set's towns
    static constexpr std::uint16_t kSizeClassMask = 0x7800;
    static constexpr std::uint8_t kNewTownByte = kNoGood; // a new town wants no good
    static constexpr std::size_t kWorldValueCount = 20;

    using FiveValues = std::array<std::uint32_t, 5>;

    TownMarkerIndex();

    // For every town site: marker 0, town byte 20 and the site's row of the rule table (zeros
    // where the table has none); the five values copied; both sets cleared.
    void initialize(const RowTable& rows, const FiveValues& values);
    // Appends markers 0, town bytes 20 and rows of the table until each array has n entries.
    void grow(const RowTable& rows, std::size_t n);

    // Sets or clears bits of the town's marker; a change is recorded.
    void setBit(std::uint32_t town, std::uint16_t bits, bool on);
    // Replaces the town's marker, recorded whether or not it changed.
    void setMarker(std::uint32_t town, std::uint16_t value);
    // The size class of a population: 0 up to 1000, then 0x0800, 0x1800, 0x3800 up to 3000,
    // 6000 and 10000 citizens, 0x7800 above.
    void setSizeClass(std::uint32_t town, std::uint32_t population);
    static std::uint16_t sizeClassOf(std::uint32_t population);
    // A changed byte of a town joins the second set and marks the town bytes.
    void setTownByte(std::uint32_t town, std::uint8_t byte);
    // A changed value of the world marks the world values.
    void setWorldValue(std::uint32_t i, std::uint32_t value);

    std::uint32_t changeWord() const { return m_changeWord; }
    void markChanged(std::uint32_t bits) { m_changeWord |= bits; }
    void clearChangeWord() { m_changeWord = 0; }
    std::uint16_t marker(std::uint32_t town) const { return town < m_markers.size() ? m_markers[town] : 0; }
    const std::vector<std::uint16_t>& markers() const { return m_markers; }
    const std::vector<std::uint32_t>& worldValues() const { return m_worldValues; }
    std::vector<std::uint32_t>& worldValues() { return m_worldValues; }
    const std::vector<std::uint8_t>& townBytes() const { return m_townBytes; }
    std::vector<std::uint8_t>& townBytes() { return m_townBytes; }
    const RowTable& townKeys() const { return m_townKeys; }
    const FiveValues& fiveValues() const { return m_fiveValues; }
    void setFiveValues(const FiveValues& values) { m_fiveValues = values; }
    TownSiteSet& changedTowns() { return m_changedTowns; }
    const TownSiteSet& changedTowns() const { return m_changedTowns; }
    TownSiteSet& secondSet() { return m_secondSet; }
    const TownSiteSet& secondSet() const { return m_secondSet; }

    template <class Self, class V>
    static void fields(Self& self, V& v, std::uint32_t)
    {
        v.field(self.m_worldValues, self.m_markers, self.m_townBytes, self.m_townKeys.rows);
        v.nested(self.m_fiveValues);
    }

private:
    friend struct SyncBody<World>;

    // The town's marker changed: recorded in the changed towns and the change word.
    void markerChanged(std::uint32_t town);

    std::uint32_t m_changeWord = 0;
    std::vector<std::uint32_t> m_worldValues;
    TownSiteSet m_changedTowns;
    std::vector<std::uint16_t> m_markers;
    TownSiteSet m_secondSet;
    std::vector<std::uint8_t> m_townBytes;
    RowTable m_townKeys;
    FiveValues m_fiveValues = {};
};

} // namespace Database
