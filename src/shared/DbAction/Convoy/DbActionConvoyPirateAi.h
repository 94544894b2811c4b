#pragma once
#include "core/RefPtr.h"
#include "database/Events/EventHideoutRaid.h"
#include "database/Fleet/Convoy.h"
#include "database/Towns/Town.h"
#include "shared/DbAction/FieldAction.h"

namespace Shared {

// A pirate raid from a town or a hideout starts: a new raid event joins the base's events (again,
// when it is there already) and is due one step later.
class DbActionConvoyPirateAi : public FieldAction<DbActionConvoyPirateAi> {
public:
    static constexpr Sv2ClActionType kType = Sv2ClActionType::ConvoyPirateAi;

    DbActionConvoyPirateAi() = default;
    // Creates the raid record.
    DbActionConvoyPirateAi(Database::Convoy* convoy, Database::Hideout* base, Database::Town* related);

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        v.id(self.m_convoy);
        v.id(self.m_base);
        v.id(self.m_related);
        v.created(self.m_raid);
    }

    void execute(ActionContext& context) override;

    Database::Hideout* base() const { return m_base.get(); }
    Database::EventHideoutRaid* raid() const { return m_raid.get(); }

private:
    Core::RefPtr<Database::Convoy> m_convoy;
    Core::RefPtr<Database::Hideout> m_base;
    Core::RefPtr<Database::Town> m_related;
    Core::RefPtr<Database::EventHideoutRaid> m_raid;
};

} // namespace Shared
