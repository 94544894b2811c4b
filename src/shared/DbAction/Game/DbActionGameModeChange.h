#pragma once
#include "core/RefPtr.h"
#include "database/World/World.h"
#include "shared/DbAction/FieldAction.h"

namespace Shared {

// Clears the world's campaign stage unless its campaign flag is set.
class DbActionGameModeChange : public FieldAction<DbActionGameModeChange> {
public:
    static constexpr Sv2ClActionType kType = Sv2ClActionType::GameModeChange;

    DbActionGameModeChange() = default;
    explicit DbActionGameModeChange(Database::World* world);

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        v.id(self.m_world);
    }

    void execute(ActionContext& context) override;

private:
    Core::RefPtr<Database::World> m_world;
};

} // namespace Shared
