#pragma once
#include "database/Events/Event.h"

#include <cstdint>

namespace Database {

// The upgrade of a town; the record holds only its schedule.
class EventTownUpgrade : public Record<EventTownUpgrade, Event> {
public:
    static constexpr const char* kTypeName = "EventTownUpgrade";
    static constexpr std::uint32_t kTypeVersion = 0;
    static constexpr std::uint32_t kKind = 3;

    EventTownUpgrade() : Record(kKind) {}

    template <class Self, class V>
    static void fields(Self& self, V& v, std::uint32_t)
    {
        v.base(self);
    }
};

} // namespace Database
