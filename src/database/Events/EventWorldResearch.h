/*
 * Adds one byte to what the base event record keeps. A visitor passed to fields() meets the base
 * part first and then the byte, whatever the record's version.
 */
#pragma once
#include "database/Events/Event.h"

#include <cstdint>

namespace Database {

// The world's research.
class EventWorldResearch : public Record<EventWorldResearch, Event> {
public:
    static constexpr const char* kTypeName = "EventWorldResearch";
    static constexpr std::uint32_t kTypeVersion = 0;
    static constexpr std::uint32_t kKind = 16;

    EventWorldResearch() : Record(kKind) {}

    template <class Self, class V>
    static void fields(Self& self, V& v, std::uint32_t)
    {
        v.base(self);
        v.field(self.value);
    }

    std::uint8_t value = 0;
};

} // namespace Database
