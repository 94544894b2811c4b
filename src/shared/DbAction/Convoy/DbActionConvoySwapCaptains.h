#pragma once
#include "core/RefPtr.h"
#include "database/Convoy.h"
#include "shared/DbAction/ActionBase.h"

namespace Shared {

// Two convoys exchange their captains.
class DbActionConvoySwapCaptains : public Sv2ClAction {
public:
    static constexpr Sv2ClActionType kType = Sv2ClActionType::ConvoySwapCaptains;

    DbActionConvoySwapCaptains();
    DbActionConvoySwapCaptains(Database::Convoy* first, Database::Convoy* second);

    void execute(ActionContext& context) override;
    void write(Translation& translation, ActionWriter& out) const override;
    void read(Translation& translation, ActionReader& in) override;

private:
    Core::RefPtr<Database::Convoy> m_first;
    Core::RefPtr<Database::Convoy> m_second;
};

} // namespace Shared
