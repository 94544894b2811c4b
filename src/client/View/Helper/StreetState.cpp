/*
 * Two small trackers tied to a town through a counted reference. One reduces the town's condition
 * to a single mode and reports when it changes; the other keeps a table of weights that is sized
 * from the town's road junctions and has to be extended when their number grows.
 */
#include "client/View/Helper/StreetState.h"

#include "database/Towns/Town.h"

namespace Client {

StreetState::StreetState() = default;
StreetState::~StreetState() = default;
void StreetState::bind(Database::Town* town) { m_town = town; }

JunctionWeights::JunctionWeights() = default;
JunctionWeights::~JunctionWeights() = default;

// The order of the tests is the precedence: a siege hides both plagues, and a flag word of 0x6,
// with both bits set, gives kPlague.
StreetState::Mode StreetState::currentMode() const
{
    if (!m_town) {
        return kUnbound;
    }
    if (m_town->townBattle) {
        return kSiege;
    }
    const std::uint32_t status = m_town->status.flagWord;
    if ((status & kPlagueBit) != 0) {
        return kPlague;
    }
    if ((status & kRatsBit) != 0) {
        return kRats;
    }
    return kNormal;
}

bool StreetState::update(bool force)
{
    if (!m_town) {
        m_mode = kUnbound;
        return false;
    }
    const Mode now = currentMode();
    const bool changed = now != m_mode;
    if (force || changed) {
        m_mode = now;
    }
    return changed;
}

void StreetState::reset()
{
    m_town = nullptr;
    m_mode = kUnbound;
}

void JunctionWeights::growTo(std::size_t count)
{
    if (m_entries.size() < count) {
        m_entries.resize(count, Entry{kUntouched, kUntouched, kUntouched, kUntouched});
    }
}

void JunctionWeights::bindJunctionWeights(Database::Town* town)
{
    m_town = town;
    m_state = kBound;
    const std::size_t count = town != nullptr ? town->map.roads().junctionCount() : 0;
    m_entries.resize(count, Entry{kUntouched, kUntouched, kUntouched, kUntouched});
}

void JunctionWeights::extendJunctionWeights()
{
    if (m_town) {
        growTo(m_town->map.roads().junctionCount());
    }
}

void JunctionWeights::clearJunctionWeights()
{
    m_town = nullptr;
    m_state = kReset;
    // Swapping with an empty vector gives the memory back, which clear() need not do.
    std::vector<Entry>().swap(m_entries);
}

} // namespace Client
