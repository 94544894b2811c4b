#pragma once
#include "core/RefPtr.h"
#include "database/Events/EventHideoutRaid.h"
#include "shared/DbAction/FieldAction.h"

namespace Shared {

// A pirate raid ends: out of its town's events, its held records released; its id ends on both
// sides with the action.
class DbActionConvoyReleaseAi : public FieldAction<DbActionConvoyReleaseAi> {
public:
    static constexpr Sv2ClActionType kType = Sv2ClActionType::ConvoyReleaseAi;

    DbActionConvoyReleaseAi() = default;
    explicit DbActionConvoyReleaseAi(Database::EventHideoutRaid* raid);

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        v.gone(self.m_raid);
    }

    void execute(ActionContext& context) override;

private:
    Core::RefPtr<Database::EventHideoutRaid> m_raid;
};

} // namespace Shared
