#pragma once
#include "database/Events/Event.h"

#include <cstdint>

namespace Database {

// A task of the elder man, run in stages; stage 4 ends it.
class EventWorldEldermanEvent : public Record<EventWorldEldermanEvent, Event> {
public:
    static constexpr const char* kTypeName = "EventWorldEldermanEvent";
    static constexpr std::uint32_t kTypeVersion = 0;
    static constexpr std::uint32_t kKind = 17;

    EventWorldEldermanEvent() : Record(kKind) {}

    template <class Self, class V>
    static void fields(Self& self, V& v, std::uint32_t)
    {
        v.base(self);
        v.field(self.taskKind, self.stage, self.valueA, self.valueB, self.waitingStep);
    }

    std::uint32_t taskKind = 0;
    std::uint32_t stage = 0; // 0..7
    std::uint32_t valueA = 0;
    std::uint32_t valueB = 0;
    std::uint32_t waitingStep = 0; // stage 5 waits for this world step
};

} // namespace Database
