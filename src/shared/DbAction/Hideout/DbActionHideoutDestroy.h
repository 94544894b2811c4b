#pragma once
#include "core/RefPtr.h"
#include "database/SeaMap/Hideout.h"
#include "shared/DbAction/FieldAction.h"

namespace Shared {

// The hideout leaves its world's hideouts and lets go of what lies there; its resident loses
// his home.
class DbActionHideoutDestroy : public FieldAction<DbActionHideoutDestroy> {
public:
    static constexpr Sv2ClActionType kType = Sv2ClActionType::HideoutDestroy;

    DbActionHideoutDestroy() = default;
    explicit DbActionHideoutDestroy(Database::Hideout* hideout);

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        v.gone(self.m_hideout);
    }

    void execute(ActionContext& context) override;

private:
    Core::RefPtr<Database::Hideout> m_hideout;
};

} // namespace Shared
