#pragma once
#include "core/RefPtr.h"

#include <array>
#include <cstdint>
#include <vector>

namespace Database {
class Town;
} // namespace Database

namespace Client {

// Follows the situation in a town's streets: a siege, the plague or the rat plague. The town-life
// manager recomputes its walker targets when the mode changes.
class StreetState {
public:
    enum Mode : std::int32_t { kNormal = 0, kSiege = 1, kPlague = 2, kRats = 3, kUnbound = 4 };
    // Status word bits read here.
    static constexpr std::uint32_t kPlagueBit = 0x2;
    static constexpr std::uint32_t kRatsBit = 0x4;

    StreetState();
    ~StreetState();
    StreetState(const StreetState&) = delete;
    StreetState& operator=(const StreetState&) = delete;

    void bind(Database::Town* town);
    // Whether the mode differs from the one last taken; the new mode is taken when it does or
    // when forced. An unbound tracker answers false and turns kUnbound.
    bool update(bool force);
    void reset();
    Mode currentMode() const;

    Mode mode() const { return m_mode; }
    Database::Town* town() const { return m_town.get(); }

private:
    Core::RefPtr<Database::Town> m_town;
    Mode m_mode = kUnbound;
};

// Four weights per road junction of a town map, one per junction slot: the rat catcher's trail,
// read by the rats.
class JunctionWeights {
public:
    using Entry = std::array<std::uint16_t, 4>;
    static constexpr std::uint16_t kUntouched = 0xFFFF;
    static constexpr std::uint32_t kBound = 3;
    static constexpr std::uint32_t kReset = 4;

    JunctionWeights();
    ~JunctionWeights();
    JunctionWeights(const JunctionWeights&) = delete;
    JunctionWeights& operator=(const JunctionWeights&) = delete;

    // Sized to the town map's junctions, every new weight kUntouched.
    void bindJunctionWeights(Database::Town* town);
    // Entries of kUntouched appended up to the town map's current junction count.
    void extendJunctionWeights();
    void clearJunctionWeights();

    bool bound() const { return static_cast<bool>(m_town); }
    std::uint32_t state() const { return m_state; }
    std::vector<Entry>& entries() { return m_entries; }
    const std::vector<Entry>& entries() const { return m_entries; }

private:
    void growTo(std::size_t count);

    Core::RefPtr<Database::Town> m_town;
    std::uint32_t m_state = kReset;
    std::vector<Entry> m_entries;
};

} // namespace Client
