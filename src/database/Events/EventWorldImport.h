#pragma once
#include "database/Events/Event.h"

#include <cstdint>

namespace Database {

// Imports of one good: a balance that grows daily and is delivered to a market in parts.
class EventWorldImport : public Record<EventWorldImport, Event> {
public:
    static constexpr const char* kTypeName = "EventWorldImport";
    static constexpr std::uint32_t kTypeVersion = 0;
    static constexpr std::uint32_t kKind = 9;

    EventWorldImport() : Record(kKind) {}

    template <class Self, class V>
    static void fields(Self& self, V& v, std::uint32_t)
    {
        v.base(self);
        v.field(self.good, self.balance);
    }

    std::uint32_t good = 0; // 0..19
    std::int32_t balance = 0; // never below -1000
};

} // namespace Database
