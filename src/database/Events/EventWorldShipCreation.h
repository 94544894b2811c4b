#pragma once
#include "database/Events/Event.h"

#include <cstdint>

namespace Database {

// Gives the traders of the world's list new ships in turn.
class EventWorldShipCreation : public Record<EventWorldShipCreation, Event> {
public:
    static constexpr const char* kTypeName = "EventWorldShipCreation";
    static constexpr std::uint32_t kTypeVersion = 0;
    static constexpr std::uint32_t kKind = 13;

    EventWorldShipCreation() : Record(kKind) {}

    template <class Self, class V>
    static void fields(Self& self, V& v, std::uint32_t)
    {
        v.base(self);
        v.field(self.traderIndex);
    }

    std::uint8_t traderIndex = 0; // in the world's trader list
};

} // namespace Database
