#pragma once
#include "database/Events/Event.h"

#include <cstdint>

namespace Database {

class Convoy;

// A named pirate who sails out again some time after each defeat.
class EventWorldBunteKuh : public Record<EventWorldBunteKuh, Event> {
public:
    static constexpr const char* kTypeName = "EventWorldBunteKuh";
    static constexpr std::uint32_t kTypeVersion = 0;
    static constexpr std::uint32_t kKind = 12;

    EventWorldBunteKuh();
    ~EventWorldBunteKuh() override;

    template <class Self, class V>
    static void fields(Self& self, V& v, std::uint32_t)
    {
        v.base(self);
        v.field(self.earliestStep, self.value, self.pirateConvoy, self.secondConvoy);
    }

    std::uint32_t earliestStep = 0; // world step before which a run only waits
    std::uint32_t value = 0;
    Core::RefPtr<Convoy> pirateConvoy;
    Core::RefPtr<Convoy> secondConvoy;
};

} // namespace Database
