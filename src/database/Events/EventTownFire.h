#pragma once
#include "database/Events/Event.h"
#include "database/RecordArray.h"

#include <array>
#include <cstdint>

namespace Database {

class Building;

// A fire in a town: the fire handler moves the town's buildings between four lists as the fire
// spreads and burns out, stage by stage (0 to 3).
class EventTownFire : public Record<EventTownFire, Event> {
public:
    static constexpr const char* kTypeName = "EventTownFire";
    static constexpr std::uint32_t kTypeVersion = 0;
    static constexpr std::uint32_t kKind = 20;
    static constexpr std::size_t kListCount = 4;

    EventTownFire();
    ~EventTownFire() override;

    // The lists stay when the event releases its held records: only its destructor lets them go.
    template <class Self, class V>
    static void fields(Self& self, V& v, std::uint32_t)
    {
        v.base(self);
        v.field(self.fireCounter, self.stage);
        for (auto& list : self.lists) {
            v.kept(list);
        }
        v.field(self.endTime);
    }

    std::uint8_t fireCounter = 0;
    std::uint32_t stage = 0; // 0..3
    std::array<RecordArray<Building>, kListCount> lists;
    std::uint32_t endTime = 0; // world step
};

} // namespace Database
