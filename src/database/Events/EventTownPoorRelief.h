#pragma once
#include "database/Events/Event.h"

#include <cstdint>

namespace Database {

// A poor relief in a town: runs once to start and once to end.
class EventTownPoorRelief : public Record<EventTownPoorRelief, Event> {
public:
    static constexpr const char* kTypeName = "EventTownPoorRelief";
    static constexpr std::uint32_t kTypeVersion = 0;
    static constexpr std::uint32_t kKind = 6;

    EventTownPoorRelief() : Record(kKind) {}

    template <class Self, class V>
    static void fields(Self& self, V& v, std::uint32_t)
    {
        v.base(self);
        v.field(self.running);
    }

    std::uint8_t running = 0;
};

} // namespace Database
