#pragma once
#include "core/RefPtr.h"
#include "shared/DbAction/ActionBase.h"

namespace Database {
class Ship;
class ShipYard;
} // namespace Database

namespace Shared {

// A ship broken up, from a yard's offer or from wherever it lies. Its id ends on both sides.
// ship id (then unmapped); id ShipYard (0 none)
class DbActionShipScrap : public Sv2ClAction {
public:
    static constexpr Sv2ClActionType kType = Sv2ClActionType::ShipScrap;

    DbActionShipScrap();
    DbActionShipScrap(Database::Ship* ship, Database::ShipYard* yard);
    ~DbActionShipScrap() override;

    void execute(ActionContext& context) override;
    void write(Translation& translation, ActionWriter& out) const override;
    void read(Translation& translation, ActionReader& in) override;

private:
    Core::RefPtr<Database::Ship> m_ship;
    Core::RefPtr<Database::ShipYard> m_yard;
};

} // namespace Shared
