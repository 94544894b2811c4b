/*
 * Pairs a counted mission reference with one number and saves both behind the event head, mission
 * first.
 */
#pragma once
#include "database/Events/Event.h"

#include <cstdint>

namespace Database {

class Mission;

// Hands a mission's logic its timer value when due.
class EventMissionTimer : public Record<EventMissionTimer, Event> {
public:
    static constexpr const char* kTypeName = "EventMissionTimer";
    static constexpr std::uint32_t kTypeVersion = 0;
    static constexpr std::uint32_t kKind = 18;

    // Defined in the source file, where Mission is complete; the counted reference needs that to
    // release it.
    EventMissionTimer();
    ~EventMissionTimer() override;

    template <class Self, class V>
    static void fields(Self& self, V& v, std::uint32_t)
    {
        v.base(self);
        v.field(self.mission, self.timerValue);
    }

    Core::RefPtr<Mission> mission;
    std::uint32_t timerValue = 0;
};

} // namespace Database
