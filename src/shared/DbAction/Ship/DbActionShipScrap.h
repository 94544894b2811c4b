#pragma once
#include "core/RefPtr.h"
#include "database/Fleet/Ship.h"
#include "database/Fleet/ShipYard.h"
#include "shared/DbAction/FieldAction.h"

namespace Shared {

// A ship broken up, from a yard's offer or from wherever it lies. Its id ends on both sides.
class DbActionShipScrap : public FieldAction<DbActionShipScrap> {
public:
    static constexpr Sv2ClActionType kType = Sv2ClActionType::ShipScrap;

    DbActionShipScrap() = default;
    DbActionShipScrap(Database::Ship* ship, Database::ShipYard* yard);

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        v.gone(self.m_ship);
        v.id(self.m_yard);
    }

    void execute(ActionContext& context) override;

    Database::Ship* ship() const { return m_ship.get(); }
    Database::ShipYard* yard() const { return m_yard.get(); }

private:
    Core::RefPtr<Database::Ship> m_ship;
    Core::RefPtr<Database::ShipYard> m_yard;
};

} // namespace Shared
