#pragma once
#include "core/RefPtr.h"
#include "database/Fleet/Convoy.h"
#include "database/SeaMap/Hideout.h"
#include "shared/DbAction/FieldAction.h"

namespace Shared {

// A convoy starts (or, without one, ends) the blockade of a hideout; towns are blockaded
// otherwise.
class DbActionHideoutBlockade : public FieldAction<DbActionHideoutBlockade> {
public:
    static constexpr Sv2ClActionType kType = Sv2ClActionType::HideoutBlockade;

    DbActionHideoutBlockade() = default;
    // Keeps both only for a location that is not a town.
    DbActionHideoutBlockade(Database::Hideout* location, Database::Convoy* convoy);

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        v.id(self.m_location);
        v.id(self.m_convoy);
    }

    void execute(ActionContext& context) override;

private:
    Core::RefPtr<Database::Hideout> m_location;
    Core::RefPtr<Database::Convoy> m_convoy;
};

} // namespace Shared
