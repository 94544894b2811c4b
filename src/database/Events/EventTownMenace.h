/*
 * Adds a single number to what the base event record keeps. A visitor passed to fields() gets the
 * base part first and the number after it, in that fixed order.
 */
#pragma once
#include "database/Events/Event.h"

#include <cstdint>

namespace Database {

// A menace of a town.
class EventTownMenace : public Record<EventTownMenace, Event> {
public:
    static constexpr const char* kTypeName = "EventTownMenace";
    static constexpr std::uint32_t kTypeVersion = 0;
    static constexpr std::uint32_t kKind = 21;

    EventTownMenace() : Record(kKind) {}

    template <class Self, class V>
    static void fields(Self& self, V& v, std::uint32_t)
    {
        v.base(self);
        v.field(self.value);
    }

    std::uint32_t value = 0;
};

} // namespace Database
