#pragma once
#include "core/RefPtr.h"
#include "database/Fleet/Convoy.h"
#include "database/Fleet/Ship.h"
#include "database/SeaMap/Hideout.h"
#include "shared/DbAction/FieldAction.h"

#include <cstdint>

namespace Shared {

// A ship moves into a convoy or is laid up at a town or hideout. It leaves its convoy or its
// laid-up list (and the yard's offer) first.
class DbActionShipTransfer : public FieldAction<DbActionShipTransfer> {
public:
    static constexpr Sv2ClActionType kType = Sv2ClActionType::ShipTransfer;
    static constexpr bool kExecuteAtOnce = true;

    DbActionShipTransfer() = default;
    DbActionShipTransfer(Database::Ship* ship, Database::Convoy* convoy);
    // Notes the convoy the ship is in now.
    DbActionShipTransfer(Database::Ship* ship, Database::Hideout* location);

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        v.ref(self.m_ship);
        v.id(self.m_convoy);
        v.id(self.m_location);
        v.field(self.m_previousConvoyId);
    }

    void execute(ActionContext& context) override;

    std::uint32_t previousConvoyId() const { return m_previousConvoyId; }

    Database::Ship* ship() const { return m_ship.get(); }
    Database::Convoy* convoy() const { return m_convoy.get(); }
    Database::Hideout* location() const { return m_location.get(); }

private:
    Core::RefPtr<Database::Ship> m_ship;
    Core::RefPtr<Database::Convoy> m_convoy;
    Core::RefPtr<Database::Hideout> m_location;
    std::uint32_t m_previousConvoyId = 0; // carried for the client
};

} // namespace Shared
