#pragma once
#include "database/Events/Event.h"

#include <cstdint>

namespace Database {

// Clears or sets status bits of its town when due, then leaves the town's list.
class EventTownStatus : public Record<EventTownStatus, Event> {
public:
    static constexpr const char* kTypeName = "EventTownStatus";
    static constexpr std::uint32_t kTypeVersion = 0;
    static constexpr std::uint32_t kKind = 1;

    EventTownStatus() : Record(kKind) {}

    template <class Self, class V>
    static void fields(Self& self, V& v, std::uint32_t)
    {
        v.base(self);
        v.field(self.setBits, self.clearBits);
    }

    std::uint32_t setBits = 0;
    std::uint32_t clearBits = 0; // wins over setBits
};

} // namespace Database
