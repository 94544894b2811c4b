/*
 * Keeps a marker word, a byte and a key row for each town, plus a table of world values, and
 * records what has changed. Setters write the value, then raise a bit in the shared change word;
 * the per-town ones also enter the town in a change set. Out-of-range indices are ignored by the
 * setters, so the arrays must be sized by initialize or grow first.
 */
#include "database/TownMap/TownMarkerIndex.h"

namespace Database {

TownMarkerIndex::TownMarkerIndex() : m_worldValues(kWorldValueCount, 0)
{
    m_changedTowns.updateEmpty();
    m_secondSet.updateEmpty();
}

void TownMarkerIndex::initialize(const RowTable& rows, const FiveValues& values)
{
    const std::uint32_t sites = TownSiteSet::siteCount();
    m_markers.assign(sites, 0);
    m_townBytes.assign(sites, kNewTownByte);
    m_townKeys.rows.assign(sites, RowTable::Row{});
    // Sites beyond the supplied rows keep a blank row, and surplus rows are ignored. The change
    // sets are cleared below, but the change word and the world values are left as they are.
    for (std::size_t i = 0; i < sites && i < rows.rows.size(); ++i) {
        m_townKeys.rows[i] = rows.rows[i];
    }
    m_fiveValues = values;
    m_changedTowns.clearAll();
    m_secondSet.clearAll();
}

void TownMarkerIndex::grow(const RowTable& rows, std::size_t n)
{
    // Each array is extended on its own from its current length, so existing entries are kept and
    // nothing ever shrinks. No change is recorded for the added entries.
    while (m_markers.size() < n) {
        m_markers.push_back(0);
    }
    while (m_townBytes.size() < n) {
        m_townBytes.push_back(kNewTownByte);
    }
    while (m_townKeys.rows.size() < n) {
        const std::size_t i = m_townKeys.rows.size();
        m_townKeys.rows.push_back(i < rows.rows.size() ? rows.rows[i] : RowTable::Row{});
    }
}

void TownMarkerIndex::markerChanged(std::uint32_t town)
{
    m_changedTowns.set(town);
    m_changeWord |= kMarkersChanged;
}

void TownMarkerIndex::setTownByte(std::uint32_t town, std::uint8_t byte)
{
    if (town < m_townBytes.size() && m_townBytes[town] != byte) {
        m_townBytes[town] = byte;
        // The set keeps only the town sites; the bytes of the others go with no change.
        m_secondSet.set(town);
        m_changeWord |= kTownBytesChanged;
    }
}

void TownMarkerIndex::setWorldValue(std::uint32_t i, std::uint32_t value)
{
    if (i < m_worldValues.size() && m_worldValues[i] != value) {
        m_worldValues[i] = value;
        m_changeWord |= kWorldValuesChanged;
    }
}

void TownMarkerIndex::setBit(std::uint32_t town, std::uint16_t bits, bool on)
{
    if (town >= m_markers.size()) {
        return;
    }
    const std::uint16_t old = m_markers[town];
    // The mask may carry several bits. Turning on 0x0003 over 0x0001 gives 0x0003 and counts as a
    // change; doing it again does not.
    m_markers[town] = static_cast<std::uint16_t>(on ? (old | bits) : (old & ~bits));
    if (m_markers[town] != old) {
        markerChanged(town);
    }
}

void TownMarkerIndex::setMarker(std::uint32_t town, std::uint16_t value)
{
    if (town >= m_markers.size()) {
        return;
    }
    // Unlike setBit, this reports a change even when the value is the same.
    m_markers[town] = value;
    markerChanged(town);
}

std::uint16_t TownMarkerIndex::sizeClassOf(std::uint32_t population)
{
    // Upper limits are inclusive: 3000 gives 0x0800 and 3001 gives 0x1800. Each class keeps the
    // bits of the one below and adds one.
    if (population <= 1000) {
        return 0;
    }
    if (population <= 3000) {
        return 0x0800;
    }
    if (population <= 6000) {
        return 0x1800;
    }
    if (population <= 10000) {
        return 0x3800;
    }
    return 0x7800;
}

void TownMarkerIndex::setSizeClass(std::uint32_t town, std::uint32_t population)
{
    if (town >= m_markers.size()) {
        return;
    }
    const std::uint16_t old = m_markers[town];
    // The old class is masked out first because the classes share bits; merely adding bits would
    // leave a town shrinking from 0x3800 to 0x1800 in the larger class.
    const auto updated = static_cast<std::uint16_t>((old & ~kSizeClassMask) | sizeClassOf(population));
    if (updated != old) {
        m_markers[town] = updated;
        markerChanged(town);
    }
}

} // namespace Database
