#pragma once
#include "core/RefPtr.h"
#include "database/Fleet/Ship.h"
#include "database/SeaMap/Hideout.h"
#include "database/Traders/Trader.h"
#include "shared/DbAction/FieldAction.h"

#include <cstdint>

namespace Shared {

class DataMgr;

// A new ship of a type, laid up at a town or hideout for its owner, with the type's guns, crew,
// capacity, speed and hull.
class DbActionCreateShip : public FieldAction<DbActionCreateShip> {
public:
    static constexpr Sv2ClActionType kType = Sv2ClActionType::CreateShip;
    static constexpr bool kExecuteAtOnce = true;
    static constexpr std::uint8_t kNoShip = Database::Ship::kNoType;

    DbActionCreateShip() = default;
    // Creates the ship when an owner and a location are given and the rules know the type.
    DbActionCreateShip(const DataMgr& rules, Database::Trader* owner, Database::Hideout* location,
                       std::uint32_t shipType, bool flag);

    // Fills an action that holds no ship yet with a ship the rules have made.
    void set(const DataMgr& rules, Database::Ship* ship, Database::Trader* owner, Database::Hideout* location,
             std::uint32_t shipType, bool flag);

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        v.field(self.m_shipType);
        if (self.m_shipType == kNoShip) {
            return;
        }
        v.created(self.m_ship);
        v.id(self.m_location);
        v.id(self.m_owner);
        v.field(self.m_flag);
    }

    void execute(ActionContext& context) override;

    Database::Ship* ship() const { return m_ship.get(); }
    std::uint8_t shipType() const { return m_shipType; }
    bool flag() const { return m_flag; }

    Database::Hideout* location() const { return m_location.get(); }
    Database::Trader* owner() const { return m_owner.get(); }

private:
    Core::RefPtr<Database::Ship> m_ship;
    Core::RefPtr<Database::Hideout> m_location;
    Core::RefPtr<Database::Trader> m_owner;
    std::uint8_t m_shipType = kNoShip; // kNoShip while the action holds no ship
    bool m_flag = false; // carried for the client
};

} // namespace Shared
