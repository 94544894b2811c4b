#pragma once
#include "core/RefPtr.h"
#include "database/SeaMap/Storm.h"
#include "shared/DbAction/FieldAction.h"

namespace Shared {

// A storm leaves the sea map and the world; its id ends on both sides with the action.
class DbActionGameStormRemove : public FieldAction<DbActionGameStormRemove> {
public:
    static constexpr Sv2ClActionType kType = Sv2ClActionType::GameStormRemove;

    DbActionGameStormRemove() = default;
    explicit DbActionGameStormRemove(Database::Storm* storm);

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        v.gone(self.m_storm);
    }

    void execute(ActionContext& context) override;

    Database::Storm* storm() const { return m_storm.get(); }

private:
    Core::RefPtr<Database::Storm> m_storm;
};

} // namespace Shared
