#pragma once
#include "core/RefPtr.h"
#include "database/Dataset.h"
#include "services/serialization/Fields.h"

#include <cstdint>

namespace Database {

// Binds a record to a value and a time in a town battle (the ram's entries).
struct TownBattleEntry {
    static constexpr std::uint8_t kLayoutVersion = 1;
    static constexpr std::uint32_t kNoTime = 0x7FFFFFFF;
    static constexpr std::int16_t kNoIndex = -1;
    // The value of an entry stored before entries had one.
    static constexpr float kOlderValue = 50.0f;

    // Holds the record at the value, from time 0.
    void set(Dataset* held, std::int16_t heldIndex, float heldValue);
    // Holds nothing, at no time.
    void reset();
    // Lets go of the record: no index, last 0; value and time stay.
    void drop();

    template <class Self, class V>
    static void fields(Self& self, V& v, std::uint32_t version)
    {
        v.field(self.record);
        v.since(version, 1, self.value, kOlderValue);
        v.field(self.time, self.index, self.last);
        v.onLoad(self, [](auto& entry) {
            if (!entry.record) {
                entry.index = kNoIndex;
            }
        });
    }

    Core::RefPtr<Dataset> record;
    float value = 0.0f;
    std::uint32_t time = kNoTime;
    std::int16_t index = kNoIndex;
    std::uint16_t last = 0;
};

} // namespace Database
