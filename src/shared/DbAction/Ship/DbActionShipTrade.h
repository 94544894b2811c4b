#pragma once
#include "core/RefPtr.h"
#include "shared/DbAction/ActionBase.h"

namespace Database {
class Convoy;
class Ship;
class ShipYard;
class Trader;
} // namespace Database

namespace Shared {

// A ship changes hands at a shipyard: sold to the yard, or bought from it into the buyer's convoy
// or laid up in the yard's town for the buyer.
// ref Ship; ref ShipYard; ref Trader (0 none); ref Convoy (0 none); sale bool
class DbActionShipTrade : public Sv2ClAction {
public:
    static constexpr Sv2ClActionType kType = Sv2ClActionType::ShipTrade;

    DbActionShipTrade();
    ~DbActionShipTrade() override;

    // The ship's owner sells it, from its convoy if it sails in one.
    void setSale(Database::ShipYard* yard, Database::Ship* ship);
    void setPurchase(Database::Ship* ship, Database::ShipYard* yard, Database::Trader* buyer,
                     Database::Convoy* convoy);

    void execute(ActionContext& context) override;
    void write(Translation& translation, ActionWriter& out) const override;
    void read(Translation& translation, ActionReader& in) override;

    bool sale() const { return m_sale; }

private:
    void sell();
    void buy();

    Core::RefPtr<Database::Ship> m_ship;
    Core::RefPtr<Database::ShipYard> m_yard;
    Core::RefPtr<Database::Convoy> m_convoy;
    Core::RefPtr<Database::Trader> m_trader;
    bool m_sale = false;
};

} // namespace Shared
