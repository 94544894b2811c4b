#pragma once
#include "core/RefPtr.h"
#include "database/Events/Event.h"
#include "shared/DbAction/ActionReader.h"
#include "shared/DbAction/ActionWriter.h"

#include <cstdint>

namespace Shared {

// Which record class belongs to which event kind, for the actions that create event records: a
// town's events and the world's plain events. A kind without a class gives none.
struct EventRecordKinds {
    static Core::RefPtr<Database::Event> createTownEvent(std::uint32_t kind);
    static Core::RefPtr<Database::Event> createWorldEvent(std::uint32_t kind);

    // The event part of a creation action, behind its kind byte: the event as a new record (0 for
    // none), its holder's id and its due time.
    template <class Holder>
    static void writeCreated(Database::Event* event, const Holder* holder, std::uint32_t dueTime,
                             Translation& translation, ActionWriter& out)
    {
        if (event != nullptr) {
            out.created(translation, *event);
        } else {
            out.u32(0);
        }
        out.id(holder);
        out.u32(dueTime);
    }

    // Reads it back: the kind read before chooses the record class, which is entered under its id
    // once the fields behind the id are read; a kind without a class leaves no event and kind 0.
    template <class Holder>
    static void readCreated(Core::RefPtr<Database::Event>& event, Core::RefPtr<Holder>& holder, std::uint32_t& dueTime,
                            std::uint8_t& kind, Core::RefPtr<Database::Event> (*create)(std::uint32_t),
                            Translation& translation, ActionReader& in)
    {
        const std::uint32_t id = in.u32();
        in.id(translation, holder);
        dueTime = in.u32();
        if (in.failed()) {
            return;
        }
        Core::RefPtr<Database::Event> created = create(kind);
        if (!created) {
            kind = 0;
            return;
        }
        if (id >= 1 && !in.enter(translation, id, *created)) {
            return;
        }
        event = std::move(created);
    }
};

} // namespace Shared
