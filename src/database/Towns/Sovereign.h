#pragma once
#include "core/RefPtr.h"
#include "database/Record.h"

#include <cstdint>
#include <vector>

namespace Database {

class Town;
class TownBattle;
class World;

// The sovereign of a region: a mood between 0 and 1, two values per town of the region, and
// the town battle he is waging.
class Sovereign : public Record<Sovereign> {
public:
    static constexpr const char* kTypeName = "Sovereign";
    static constexpr std::uint32_t kTypeVersion = 1;

    static constexpr std::uint32_t kChangeRatio = 0x1;
    static constexpr std::uint32_t kChangeEntryTarget = 0x2;
    static constexpr std::uint8_t kNoEntry = 255;
    // The floor of an entry's target after a new value.
    static constexpr float kLowestTarget = 1.0f;

    struct TownEntry {
        float value = 0.0f;
        float target = 0.0f; // the second value
        std::uint8_t townIndex = 0;

        template <class Self, class V>
        static void fields(Self& self, V& v, std::uint32_t)
        {
            v.field(self.value, self.target, self.townIndex);
        }

        bool operator==(const TownEntry&) const = default;
    };

    Sovereign();
    ~Sovereign() override;

    // Rules the region of the world in full mood, with an entry for each of its towns in the
    // world's order, waging no battle.
    void initialize(std::uint8_t kind, const World* world, std::uint8_t region);
    // Each keeps the ratio within 0..1 and marks it changed.
    void setRatio(float ratio);
    void setRatioKeepPrevious(float ratio);
    void addRatio(float delta);
    // Takes the town's new value into the entry, moving its target by the mood: a low mood
    // raises it towards a higher value, a high mood lowers it, never below kLowestTarget.
    // Nothing when the entry is not the town's.
    void setEntryValue(std::uint32_t entry, std::uint8_t townIndex, float value);
    // 0 for an entry past the last.
    float getEntryValue(std::uint32_t entry) const;
    float getEntryTarget(std::uint32_t entry) const;
    void setEntryTarget(std::uint32_t entry, float target);
    // The first entry of the town index; kNoEntry when none is among the first 255.
    std::uint8_t findEntry(std::uint8_t townIndex) const;
    bool hasTown(const Town* town) const;
    // An entry for the town unless it has one.
    void addTown(const Town* town);
    // The daily step counts the days since the region's last mission offer in the kind.
    void setKind(std::uint8_t kind) { m_kind = kind; }
    // Wages the battle, begun at the step.
    void setTownBattle(TownBattle* battle, std::uint32_t step);
    // The town battle drops its references and is let go; the town entries are emptied.
    void releaseContents();

    float ratio() const { return m_ratio; }
    float previousRatio() const { return m_previousRatio; }
    std::uint32_t battleStep() const { return m_battleStep; }
    std::uint8_t region() const { return m_region; }
    std::uint8_t kind() const { return m_kind; }
    TownBattle* townBattle() const { return m_townBattle.get(); }
    const std::vector<TownEntry>& towns() const { return m_towns; }

    template <class Self, class V>
    static void fields(Self& self, V& v, std::uint32_t version)
    {
        v.base(self);
        v.field(self.m_ratio, self.m_previousRatio);
        v.since(version, 1, self.m_battleStep, 0u);
        v.field(self.m_region, self.m_kind, self.m_townBattle, self.m_towns);
    }

private:
    friend struct SyncBody<Sovereign>;

    void storeRatio(float ratio);

    float m_ratio = 0.0f; // 0..1
    float m_previousRatio = 0.0f; // before the last relative change
    std::uint32_t m_battleStep = 0; // when the town battle was attached
    std::uint8_t m_region = 0;
    std::uint8_t m_kind = 0; // 0..6; also the days since the region's last mission offer
    Core::RefPtr<TownBattle> m_townBattle;
    std::vector<TownEntry> m_towns;
};

} // namespace Database
