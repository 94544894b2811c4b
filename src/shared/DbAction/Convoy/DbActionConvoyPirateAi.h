#pragma once
#include "core/RefPtr.h"
#include "database/Convoy.h"
#include "database/EventHideoutRaid.h"
#include "database/Town.h"
#include "shared/DbAction/ActionBase.h"

namespace Shared {

// A pirate raid on a town starts: a new raid event joins the town's events (again, when it is
// there already) and is due one step later.
class DbActionConvoyPirateAi : public Sv2ClAction {
public:
    static constexpr Sv2ClActionType kType = Sv2ClActionType::ConvoyPirateAi;

    DbActionConvoyPirateAi();
    // Creates the raid record.
    DbActionConvoyPirateAi(Database::Convoy* convoy, Database::Town* town, Database::Town* related);

    void execute(ActionContext& context) override;
    void write(Translation& translation, ActionWriter& out) const override;
    void read(Translation& translation, ActionReader& in) override;

    Database::EventHideoutRaid* raid() const { return m_raid.get(); }

private:
    Core::RefPtr<Database::Convoy> m_convoy;
    Core::RefPtr<Database::Town> m_town;
    Core::RefPtr<Database::Town> m_related;
    Core::RefPtr<Database::EventHideoutRaid> m_raid;
};

} // namespace Shared
