/*
 * Carries the removal of one event from the world's list, naming the event and the world it
 * belongs to. The field list serves writing, reading and reference collection alike, so its order
 * is also the order of the data.
 */
#pragma once
#include "core/RefPtr.h"
#include "database/Events/Event.h"
#include "database/World/World.h"
#include "shared/DbAction/FieldAction.h"

namespace Shared {

// The event leaves the world's list; the others keep their order.
class DbActionEventWorldDestroy : public FieldAction<DbActionEventWorldDestroy> {
public:
    static constexpr Sv2ClActionType kType = Sv2ClActionType::EventWorldDestroy;

    DbActionEventWorldDestroy() = default;
    DbActionEventWorldDestroy(Database::World* world, Database::Event* event);

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        v.gone(self.m_event);
        v.id(self.m_world);
    }

    void execute(ActionContext& context) override;

    Database::Event* event() const { return m_event.get(); }
    Database::World* world() const { return m_world.get(); }

private:
    // A reference of its own, so event() still works after execute has taken the event off the
    // list.
    Core::RefPtr<Database::Event> m_event;
    Core::RefPtr<Database::World> m_world;
};

} // namespace Shared
