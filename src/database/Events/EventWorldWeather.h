/*
 * Adds one 32-bit number to what the base event record keeps. A visitor passed to fields() meets
 * the base part first and then the number, whatever the record's version.
 */
#pragma once
#include "database/Events/Event.h"

#include <cstdint>

namespace Database {

// The world's weather.
class EventWorldWeather : public Record<EventWorldWeather, Event> {
public:
    static constexpr const char* kTypeName = "EventWorldWeather";
    static constexpr std::uint32_t kTypeVersion = 0;
    static constexpr std::uint32_t kKind = 10;

    EventWorldWeather() : Record(kKind) {}

    template <class Self, class V>
    static void fields(Self& self, V& v, std::uint32_t)
    {
        v.base(self);
        v.field(self.value);
    }

    std::uint32_t value = 0;
};

} // namespace Database
