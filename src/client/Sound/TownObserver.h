#pragma once
// Sorts the buildings in view by building type: an entry per building position, kept from the
// pass after the building is first seen to the pass after it vanished, and per type the count of
// visible buildings of this pass and the last and their mean position. The atmosphere places one
// looping 3-D event per type at that position.
#include "client/Sound/SoundObserver.h"
#include "sound/EventSystem/Types.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

namespace Client {

class TownObserver : public SoundObserver {
public:
    static constexpr std::int32_t kKind = 1; // the town
    static constexpr std::size_t kTypeCount = 50;
    static constexpr std::size_t kInitialEntries = 32;
    static constexpr std::uint32_t kReportChannel = 8710;
    static constexpr const char* kInvalidTypeReport = "ERROR: invalid data type in town observer found!\n";

    struct Entry {
        ::Sound::Vector4 position; // x, 0, z, 0
        std::int32_t type = 0;
        std::int32_t poolIndex = 0;
        bool pass = false;
        bool inUse = false;
        std::uint32_t key = 0;
    };
    struct TypeRecord {
        std::int32_t previousCount = 0;
        std::int32_t currentCount = 0;
        ::Sound::Vector4 position; // the sum while counting, the mean once valid
        bool valid = false;
        bool countedThisPass = false;
    };

    TownObserver();
    ~TownObserver() override;

    void update() override;

    // The low 32 bits of the 64-bit integer of x * 16384 + z.
    static std::uint32_t positionKey(float x, float z);

    const TypeRecord& typeRecord(std::size_t type) const { return m_types[type]; }
    std::size_t trackedCount() const { return m_map.size(); }
    std::size_t poolSize() const { return m_pool.size(); }

private:
    void checkForNewBuildings();
    Entry* takeFreeEntry();

    std::vector<Entry*> m_newEntries;
    std::vector<Entry*> m_goneEntries;
    std::vector<std::int32_t> m_free;          // indices into the pool
    std::vector<std::unique_ptr<Entry>> m_pool; // entries keep their places as it grows
    std::unordered_map<std::uint32_t, Entry*> m_map;
    bool m_pass = true;
    std::array<TypeRecord, kTypeCount> m_types{};
};

} // namespace Client
