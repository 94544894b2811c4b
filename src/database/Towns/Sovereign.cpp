/*
 * Holds a sovereign's mood, his per-town entries and his battle. The mood, always stored through
 * storeRatio once initialised, decides in setEntryValue how far a town's target drifts when a new
 * value arrives. Callers look an entry up by town index with findEntry and pass both back, so an
 * entry number that no longer fits the town is refused.
 */
#include "database/Towns/Sovereign.h"

#include "database/Battles/TownBattle.h"
#include "database/Towns/Town.h"
#include "database/World/World.h"

#include <algorithm>

namespace Database {

Sovereign::Sovereign() = default;

Sovereign::~Sovereign()
{
    // Releasing the pointer alone would leave the battle's own references in place, so it is told
    // to drop them first.
    if (m_townBattle) {
        m_townBattle->releaseAll();
    }
}

void Sovereign::initialize(std::uint8_t kind, const World* world, std::uint8_t region)
{
    m_region = region;
    m_kind = kind;
    m_ratio = 1.0f;
    m_townBattle.reset();
    m_battleStep = 0;
    if (world == nullptr) {
        return;
    }
    for (const Core::RefPtr<Town>& town : world->towns()) {
        if (town && town->region == region) {
            m_towns.push_back({0.0f, 0.0f, town->index});
        }
    }
}

void Sovereign::setRatio(float ratio)
{
    markChanged(kChangeRatio);
    storeRatio(ratio);
}

void Sovereign::setRatioKeepPrevious(float ratio)
{
    m_previousRatio = m_ratio;
    setRatio(ratio);
}

void Sovereign::addRatio(float delta)
{
    m_previousRatio = m_ratio;
    markChanged(kChangeRatio);
    storeRatio(m_ratio + delta);
}

// The step is a share of the new value, not of the gap. With value 100 and target 50, a mood of
// 0.1 gives 52, 0.3 gives 51, 0.5 leaves 50, 0.7 gives 49 and 0.9 gives 48.
void Sovereign::setEntryValue(std::uint32_t entry, std::uint8_t townIndex, float value)
{
    if (entry >= m_towns.size() || m_towns[entry].townIndex != townIndex) {
        return;
    }
    TownEntry& town = m_towns[entry];
    town.value = value;
    float& target = town.target;
    // A low mood raises the target towards a higher value, a middle one leaves it, a high one
    // lowers it.
    if (m_ratio < 0.2f) {
        if (value > target) {
            target += value * 0.02f;
        }
    } else if (m_ratio < 0.4f) {
        if (value > target) {
            target += value * 0.01f;
        }
    } else if (m_ratio >= 0.8f) {
        target -= value * 0.02f;
    } else if (m_ratio >= 0.6f) {
        target -= value * 0.01f;
    }
    target = std::max(target, kLowestTarget);
    markChanged(kChangeEntryTarget);
}

float Sovereign::getEntryValue(std::uint32_t entry) const { return entry < m_towns.size() ? m_towns[entry].value : 0.0f; }

float Sovereign::getEntryTarget(std::uint32_t entry) const
{
    return entry < m_towns.size() ? m_towns[entry].target : 0.0f;
}

void Sovereign::setEntryTarget(std::uint32_t entry, float target)
{
    if (entry >= m_towns.size()) {
        return;
    }
    m_towns[entry].target = target;
    markChanged(kChangeEntryTarget);
}

std::uint8_t Sovereign::findEntry(std::uint8_t townIndex) const
{
    // Stopping at 255 entries keeps each index within a byte and keeps 255 free to mean that
    // nothing was found.
    const std::size_t searched = std::min<std::size_t>(m_towns.size(), kNoEntry);
    for (std::size_t i = 0; i < searched; ++i) {
        if (m_towns[i].townIndex == townIndex) {
            return static_cast<std::uint8_t>(i);
        }
    }
    return kNoEntry;
}

// Scans every entry, so it also finds a town that findEntry misses beyond its limit.
bool Sovereign::hasTown(const Town* town) const
{
    return town != nullptr && std::any_of(m_towns.begin(), m_towns.end(),
                                          [town](const TownEntry& entry) { return entry.townIndex == town->index; });
}

void Sovereign::addTown(const Town* town)
{
    if (town != nullptr && !hasTown(town)) {
        m_towns.push_back({0.0f, 0.0f, town->index});
    }
}

void Sovereign::setTownBattle(TownBattle* battle, std::uint32_t step)
{
    m_townBattle = battle;
    m_battleStep = step;
}

void Sovereign::releaseContents()
{
    // The local reference keeps the battle alive until releaseAll has returned.
    if (const Core::RefPtr<TownBattle> battle = std::move(m_townBattle)) {
        battle->releaseAll();
    }
    m_towns.clear();
}

void Sovereign::storeRatio(float ratio)
{
    m_ratio = ratio;
    if (ratio < 0.0f) {
        m_ratio = 0.0f;
    } else if (ratio > 1.0f) {
        m_ratio = 1.0f;
    }
}

} // namespace Database
