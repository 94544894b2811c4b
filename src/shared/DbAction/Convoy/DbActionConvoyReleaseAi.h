#pragma once
#include "core/RefPtr.h"
#include "database/EventHideoutRaid.h"
#include "shared/DbAction/ActionBase.h"

namespace Shared {

// A pirate raid ends: out of its town's events, its held records released; its id ends on both
// sides with the action.
class DbActionConvoyReleaseAi : public Sv2ClAction {
public:
    static constexpr Sv2ClActionType kType = Sv2ClActionType::ConvoyReleaseAi;

    DbActionConvoyReleaseAi();
    explicit DbActionConvoyReleaseAi(Database::EventHideoutRaid* raid);

    void execute(ActionContext& context) override;
    void write(Translation& translation, ActionWriter& out) const override;
    void read(Translation& translation, ActionReader& in) override;

private:
    Core::RefPtr<Database::EventHideoutRaid> m_raid;
};

} // namespace Shared
