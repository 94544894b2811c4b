#pragma once
#include "database/Events/Event.h"

#include <cstdint>

namespace Database {

// The pause after a mission of a kind has ended, before the next of that kind.
class EventMissionIdle : public Record<EventMissionIdle, Event> {
public:
    static constexpr const char* kTypeName = "EventMissionIdle";
    static constexpr std::uint32_t kTypeVersion = 0;
    static constexpr std::uint32_t kKind = 19;

    EventMissionIdle() : Record(kKind) {}

    template <class Self, class V>
    static void fields(Self& self, V& v, std::uint32_t)
    {
        v.base(self);
        v.field(self.missionKindKey, self.missionValue);
    }

    static constexpr std::uint32_t kNone = 0xFFFFFFFF;

    std::uint32_t missionKindKey = kNone;
    std::uint32_t missionValue = kNone;
};

} // namespace Database
