#pragma once
#include "core/RefPtr.h"
#include "database/SeaMap/Flotsam.h"
#include "shared/DbAction/FieldAction.h"

namespace Shared {

// Flotsam leaves the sea map and the world; its id ends on both sides with the action.
class DbActionGameFlotsamRemove : public FieldAction<DbActionGameFlotsamRemove> {
public:
    static constexpr Sv2ClActionType kType = Sv2ClActionType::GameFlotsamRemove;

    DbActionGameFlotsamRemove() = default;
    explicit DbActionGameFlotsamRemove(Database::Flotsam* flotsam);

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        v.gone(self.m_flotsam);
    }

    void execute(ActionContext& context) override;

    Database::Flotsam* flotsam() const { return m_flotsam.get(); }

private:
    Core::RefPtr<Database::Flotsam> m_flotsam;
};

} // namespace Shared
