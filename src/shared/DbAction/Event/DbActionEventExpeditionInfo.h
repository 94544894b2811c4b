#pragma once
#include "core/RefPtr.h"
#include "database/EventWorldExpedition.h"
#include "shared/DbAction/ActionBase.h"

namespace Shared {

// expedition id. A returned expedition's report has been given.
class DbActionEventExpeditionInfo : public Sv2ClAction {
public:
    static constexpr Sv2ClActionType kType = Sv2ClActionType::EventExpeditionInfo;

    DbActionEventExpeditionInfo();
    explicit DbActionEventExpeditionInfo(Database::EventWorldExpedition* expedition);

    void execute(ActionContext& context) override;
    void write(Translation& translation, ActionWriter& out) const override;
    void read(Translation& translation, ActionReader& in) override;

private:
    Core::RefPtr<Database::EventWorldExpedition> m_expedition;
};

} // namespace Shared
