/*
 * Holds a counted reference to a trader beside the base event data. Trader is only declared ahead
 * here, so the constructor and destructor are defined in the source file, which includes the full
 * class.
 */
#pragma once
#include "database/Events/Event.h"

#include <cstdint>

namespace Database {

class Trader;

// Brings the next pirate clan into the world.
class EventWorldPirateClanRespawn : public Record<EventWorldPirateClanRespawn, Event> {
public:
    static constexpr const char* kTypeName = "EventWorldPirateClanRespawn";
    static constexpr std::uint32_t kTypeVersion = 0;
    static constexpr std::uint32_t kKind = 11;

    EventWorldPirateClanRespawn();
    ~EventWorldPirateClanRespawn() override;

    template <class Self, class V>
    static void fields(Self& self, V& v, std::uint32_t)
    {
        v.base(self);
        v.field(self.pirates);
    }

    Core::RefPtr<Trader> pirates;
};

} // namespace Database
