#pragma once
#include "core/RefPtr.h"
#include "database/Events/Event.h"
#include "database/World/World.h"
#include "shared/DbAction/FieldAction.h"

#include <cstdint>

namespace Shared {

// A world event: a discovery or a research.
class DbActionEventWorldCreate : public FieldAction<DbActionEventWorldCreate> {
public:
    static constexpr Sv2ClActionType kType = Sv2ClActionType::EventWorldCreate;

    DbActionEventWorldCreate() = default;
    // A fresh event of the kind; none (and kind 0) for a kind without a record class.
    DbActionEventWorldCreate(Database::World* world, std::uint8_t kind, std::uint32_t dueTime);

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        v.field(self.m_kind);
        // The kind chooses the event's class; the event is entered once the fields behind its id
        // are read.
        v.custom(self, writeEvent, readEvent);
    }

    Database::Event* event() const { return m_event.get(); }
    Database::World* world() const { return m_world.get(); }

    void execute(ActionContext& context) override;

private:
    static void writeEvent(const DbActionEventWorldCreate& self, Translation& translation, ActionWriter& out);
    static void readEvent(DbActionEventWorldCreate& self, Translation& translation, ActionReader& in);

    Core::RefPtr<Database::Event> m_event;
    Core::RefPtr<Database::World> m_world;
    std::uint8_t m_kind = 0;
    std::uint32_t m_dueTime = Database::Event::kNotScheduled;
};

} // namespace Shared
