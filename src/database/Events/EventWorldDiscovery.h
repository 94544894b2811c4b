#pragma once
#include "database/Events/Event.h"

#include <cstdint>

namespace Database {

// A discovery in the world; the record holds only its schedule.
class EventWorldDiscovery : public Record<EventWorldDiscovery, Event> {
public:
    static constexpr const char* kTypeName = "EventWorldDiscovery";
    static constexpr std::uint32_t kTypeVersion = 0;
    static constexpr std::uint32_t kKind = 15;

    EventWorldDiscovery() : Record(kKind) {}

    template <class Self, class V>
    static void fields(Self& self, V& v, std::uint32_t)
    {
        v.base(self);
    }
};

} // namespace Database
