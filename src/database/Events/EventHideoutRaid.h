#pragma once
#include "database/Events/Event.h"

#include <cstdint>

namespace Database {

class Convoy;

// A raid from a town or hideout: the raiding convoy, three records the raid rules choose, the
// raid state and the values the rules keep with it.
class EventHideoutRaid : public Record<EventHideoutRaid, Event> {
public:
    static constexpr const char* kTypeName = "EventHideoutRaid";
    static constexpr std::uint32_t kTypeVersion = 1;
    static constexpr std::uint32_t kKind = 7;
    static constexpr std::int16_t kNoValue = -1;

    EventHideoutRaid();
    ~EventHideoutRaid() override;

    template <class Self, class V>
    static void fields(Self& self, V& v, std::uint32_t version)
    {
        v.base(self);
        v.field(self.convoy, self.secondRecord, self.thirdRecord, self.fourthRecord, self.raidState);
        v.version(0);
        v.field(self.valueA, self.valueB, self.valueC, self.byteA);
        v.since(version, 1, self.lastValue, kNoValue);
    }

    Core::RefPtr<Convoy> convoy;
    Core::RefPtr<Dataset> secondRecord;
    Core::RefPtr<Dataset> thirdRecord;
    Core::RefPtr<Dataset> fourthRecord;
    std::uint32_t raidState = 0;
    std::int16_t valueA = kNoValue;
    std::int16_t valueB = kNoValue;
    std::uint32_t valueC = 0;
    std::uint8_t byteA = 0;
    std::int16_t lastValue = kNoValue;
};

} // namespace Database
