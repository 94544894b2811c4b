#pragma once
#include "core/RefPtr.h"
#include "database/Fleet/Convoy.h"
#include "database/Fleet/Ship.h"
#include "database/Fleet/ShipYard.h"
#include "database/Traders/Trader.h"
#include "shared/DbAction/FieldAction.h"

namespace Shared {

// A ship changes hands at a shipyard: sold to the yard, or bought from it into the buyer's convoy
// or laid up in the yard's town for the buyer.
class DbActionShipTrade : public FieldAction<DbActionShipTrade> {
public:
    static constexpr Sv2ClActionType kType = Sv2ClActionType::ShipTrade;

    DbActionShipTrade() = default;

    // The ship's owner sells it, from its convoy if it sails in one.
    void setSale(Database::ShipYard* yard, Database::Ship* ship);
    void setPurchase(Database::Ship* ship, Database::ShipYard* yard, Database::Trader* buyer,
                     Database::Convoy* convoy);

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        v.ref(self.m_ship);
        v.ref(self.m_yard);
        v.ref(self.m_trader);
        v.ref(self.m_convoy);
        v.strictBool(self.m_sale);
    }

    void execute(ActionContext& context) override;

    bool sale() const { return m_sale; }
    Database::Ship* ship() const { return m_ship.get(); }

    Database::ShipYard* yard() const { return m_yard.get(); }
    Database::Trader* trader() const { return m_trader.get(); }
    Database::Convoy* convoy() const { return m_convoy.get(); }

private:
    void sell();
    void buy();

    Core::RefPtr<Database::Ship> m_ship;
    Core::RefPtr<Database::ShipYard> m_yard;
    Core::RefPtr<Database::Trader> m_trader;
    Core::RefPtr<Database::Convoy> m_convoy;
    bool m_sale = false;
};

} // namespace Shared
