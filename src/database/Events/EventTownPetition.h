#pragma once
#include "database/Events/Event.h"

#include <cstdint>

namespace Database {

// A petition in a town; the record holds only its schedule.
class EventTownPetition : public Record<EventTownPetition, Event> {
public:
    static constexpr const char* kTypeName = "EventTownPetition";
    static constexpr std::uint32_t kTypeVersion = 0;
    static constexpr std::uint32_t kKind = 5;

    EventTownPetition() : Record(kKind) {}

    template <class Self, class V>
    static void fields(Self& self, V& v, std::uint32_t)
    {
        v.base(self);
    }
};

} // namespace Database
