/*
 * Each update first settles what the last pass found, then makes a new pass over m_input. New
 * entries join m_map and vanished ones leave it only at the start of the next update, so a
 * building is counted one pass after it is first seen. m_pass flips with every update, and a
 * tracked entry whose flag differs after the pass was not seen in it. Entries come from m_pool and
 * return through m_free, while m_types holds each type's counts and position.
 */
#include "client/Sound/TownObserver.h"

#include "core/Report.h"
#include "database/TownMap/Building.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace Client {

TownObserver::TownObserver() : SoundObserver(kKind)
{
    for (std::size_t i = 0; i < kInitialEntries; ++i) {
        m_pool.push_back(std::make_unique<Entry>());
    }
    // The lowest index is taken first.
    for (std::size_t i = kInitialEntries; i-- > 0;) {
        m_free.push_back(static_cast<std::int32_t>(i));
    }
}

TownObserver::~TownObserver() = default;

// The fraction is cut off and the low 32 bits are kept: x 100 and z 50.5 give 1638450, and a whole
// of -1 wraps to 4294967295.
std::uint32_t TownObserver::positionKey(float x, float z)
{
    const float value = x * 16384.0f + z;
    // Positions come with the world (from a peer in a joined game): one outside the integer
    // range, or not a number, gets the key of its bound instead of an undefined conversion.
    constexpr float kLimit = 9223372036854775808.0f; // 2^63
    // 2^63 itself does not fit the signed type, hence >=; -2^63 does, hence the strict <.
    const std::int64_t whole = std::isnan(value)  ? 0
                               : value >= kLimit  ? std::numeric_limits<std::int64_t>::max()
                               : value < -kLimit  ? std::numeric_limits<std::int64_t>::min()
                                                  : static_cast<std::int64_t>(value);
    return static_cast<std::uint32_t>(static_cast<std::uint64_t>(whole));
}

void TownObserver::update()
{
    // Read before the merge, so activity lags: a building first seen in update 1 joins the map in
    // update 2 and makes the observer active in update 3.
    m_active = !m_map.empty();
    for (Entry* entry : m_newEntries) {
        m_map[entry->key] = entry;
    }
    m_newEntries.clear();
    for (Entry* entry : m_goneEntries) {
        m_map.erase(entry->key);
        if (entry->type >= 0 && static_cast<std::size_t>(entry->type) < kTypeCount) {
            m_types[static_cast<std::size_t>(entry->type)].previousCount = 0;
        }
        entry->type = 0;
        entry->key = 0;
        entry->inUse = false;
        m_free.push_back(entry->poolIndex);
    }
    m_goneEntries.clear();
    // One bit is enough, because entries missed by a pass leave the map before the flag takes
    // their value again.
    m_pass = !m_pass;
    checkForNewBuildings();
}

TownObserver::Entry* TownObserver::takeFreeEntry()
{
    // Growth is by one: with the 32 initial entries in use, the next gets index 32.
    if (m_free.empty()) {
        m_pool.push_back(std::make_unique<Entry>());
        m_pool.back()->poolIndex = static_cast<std::int32_t>(m_pool.size() - 1);
        return m_pool.back().get();
    }
    const std::int32_t index = m_free.back();
    m_free.pop_back();
    Entry* entry = m_pool[static_cast<std::size_t>(index)].get();
    entry->poolIndex = index;
    return entry;
}

void TownObserver::checkForNewBuildings()
{
    for (TypeRecord& record : m_types) {
        record.countedThisPass = false;
    }
    for (const Database::Building* building : m_input) {
        if (building == nullptr) {
            continue;
        }
        const std::uint8_t type = building->type;
        if (type >= kTypeCount) {
            Core::raiseReport(kReportChannel, ".\\Sound\\TownObserver", __LINE__,
                              "Client::TownObserver::checkForNewBuildings", "%s", kInvalidTypeReport);
            continue;
        }
        const Database::Vector2 centre = building->plot.getCentre();
        const std::uint32_t key = positionKey(centre.x, centre.y);
        if (const auto found = m_map.find(key); found != m_map.end()) {
            Entry& entry = *found->second;
            entry.pass = m_pass;
            TypeRecord& record = m_types[static_cast<std::size_t>(entry.type)];
            // The first building of a type in a pass finds the record still valid and starts the
            // recount; the following ones add to it.
            if (record.valid) {
                record.previousCount = record.currentCount;
                record.currentCount = 0;
                record.position = {};
                record.valid = false;
            }
            record.countedThisPass = true;
            record.position.x += entry.position.x;
            record.position.y += entry.position.y;
            record.position.z += entry.position.z;
            record.position.w += entry.position.w;
            ++record.currentCount;
            continue;
        }
        // A building listed twice in one pass is one new entry.
        if (std::any_of(m_newEntries.begin(), m_newEntries.end(), [&](const Entry* e) { return e->key == key; })) {
            continue;
        }
        Entry* entry = takeFreeEntry();
        entry->position = {centre.x, 0.0f, centre.y, 0.0f};
        entry->type = type;
        entry->pass = m_pass;
        entry->key = key;
        entry->inUse = true;
        // Counted from the next pass on.
        m_newEntries.push_back(entry);
    }
    // The list must be filled again before the next update, or that pass treats all tracked
    // buildings as vanished.
    m_input.clear();

    for (const auto& [key, entry] : m_map) {
        if (!entry->inUse || entry->pass == m_pass || entry->type < 0 ||
            static_cast<std::size_t>(entry->type) >= kTypeCount) {
            continue;
        }
        TypeRecord& record = m_types[static_cast<std::size_t>(entry->type)];
        // A type recounted in this pass counts only the buildings seen in it already.
        if (!record.countedThisPass) {
            record.previousCount = record.currentCount;
            --record.currentCount;
            record.position = {};
            record.valid = false;
        }
        // Only noted here, since erasing would break the loop over the map.
        m_goneEntries.push_back(entry);
    }

    for (TypeRecord& record : m_types) {
        // Sums become means: two buildings at x 10 and 30 give 40 / 2 = 20.
        if (record.currentCount > 0) {
            if (record.currentCount != 1) {
                const float count = static_cast<float>(record.currentCount);
                record.position.x /= count;
                record.position.y /= count;
                record.position.z /= count;
                record.position.w /= count;
            }
            record.valid = true;
        }
    }
}

} // namespace Client
