#pragma once
#include "core/RefPtr.h"
#include "database/Event.h"

#include <cstdint>

namespace Shared {

// Which record class belongs to which event kind, for the actions that create event records: a
// town's events and the world's plain events. A kind without a class gives none.
struct EventRecordKinds {
    static Core::RefPtr<Database::Event> createTownEvent(std::uint32_t kind);
    static Core::RefPtr<Database::Event> createWorldEvent(std::uint32_t kind);
};

} // namespace Shared
