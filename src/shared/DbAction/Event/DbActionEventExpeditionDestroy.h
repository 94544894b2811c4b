#pragma once
#include "core/RefPtr.h"
#include "database/Events/EventWorldExpedition.h"
#include "database/World/World.h"
#include "shared/DbAction/FieldAction.h"

namespace Shared {

// The expedition leaves the world's events (those of its trader's world without a world) and
// lets go of what it holds.
class DbActionEventExpeditionDestroy : public FieldAction<DbActionEventExpeditionDestroy> {
public:
    static constexpr Sv2ClActionType kType = Sv2ClActionType::EventExpeditionDestroy;

    DbActionEventExpeditionDestroy() = default;
    DbActionEventExpeditionDestroy(Database::World* world, Database::EventWorldExpedition* expedition);

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        v.id(self.m_world);
        v.gone(self.m_expedition);
    }

    void execute(ActionContext& context) override;

private:
    Core::RefPtr<Database::World> m_world;
    Core::RefPtr<Database::EventWorldExpedition> m_expedition;
};

} // namespace Shared
