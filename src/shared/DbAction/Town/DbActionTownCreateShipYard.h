#pragma once
#include "core/RefPtr.h"
#include "database/Fleet/ShipYard.h"
#include "database/Towns/Town.h"
#include "shared/DbAction/FieldAction.h"

namespace Shared {

// A town's shipyard record.
class DbActionTownCreateShipYard : public FieldAction<DbActionTownCreateShipYard> {
public:
    static constexpr Sv2ClActionType kType = Sv2ClActionType::TownCreateShipYard;
    static constexpr bool kExecuteAtOnce = true;

    DbActionTownCreateShipYard() = default;
    // Left empty for a town that has a shipyard already.
    void set(Database::Town* town);

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        // A town id of 0 ends the action, an unmapped one does not: the reader goes by the id.
        bool goesOn = static_cast<bool>(self.m_town);
        v.custom(
            self, [](auto& s, Translation& translation, ActionWriter& out) { out.ref(translation, s.m_town.get()); },
            [&goesOn](auto& s, Translation& translation, ActionReader& in) {
                goesOn = in.refWithId(translation, s.m_town) != 0;
            });
        if (goesOn) {
            v.createdOrNone(self.m_yard);
        }
    }

    void execute(ActionContext& context) override;

    Database::Town* town() const { return m_town.get(); }
    Database::ShipYard* yard() const { return m_yard.get(); }

private:
    Core::RefPtr<Database::Town> m_town;
    Core::RefPtr<Database::ShipYard> m_yard;
};

} // namespace Shared
