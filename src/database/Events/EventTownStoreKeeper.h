#pragma once
#include "database/Events/Event.h"

#include <cstdint>

namespace Database {

class StoreKeeper;

// Lets a town's store keeper act daily while the town and the schedule alone hold the event.
class EventTownStoreKeeper : public Record<EventTownStoreKeeper, Event> {
public:
    static constexpr const char* kTypeName = "EventTownStoreKeeper";
    static constexpr std::uint32_t kTypeVersion = 0;
    static constexpr std::uint32_t kKind = 4;
    // Its town's event list and its run-time event.
    static constexpr std::uint32_t kRunningHolders = 2;

    EventTownStoreKeeper();
    ~EventTownStoreKeeper() override;

    // After a run: due a day later while only its holders keep it and it has a store keeper,
    // else ended.
    void scheduleNextRun();

    template <class Self, class V>
    static void fields(Self& self, V& v, std::uint32_t)
    {
        v.base(self);
        v.field(self.storeKeeper);
    }

    Core::RefPtr<StoreKeeper> storeKeeper;
};

} // namespace Database
