#pragma once
#include "database/Events/Event.h"

#include <cstdint>

namespace Database {

// The world election; the record holds only its schedule.
class EventWorldElection : public Record<EventWorldElection, Event> {
public:
    static constexpr const char* kTypeName = "EventWorldElection";
    static constexpr std::uint32_t kTypeVersion = 0;
    static constexpr std::uint32_t kKind = 8;

    EventWorldElection() : Record(kKind) {}

    template <class Self, class V>
    static void fields(Self& self, V& v, std::uint32_t)
    {
        v.base(self);
    }
};

} // namespace Database
