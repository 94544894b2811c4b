#pragma once
#include "core/RefPtr.h"
#include "shared/DbAction/ActionBase.h"

#include <cstdint>

namespace Database {
class Hideout;
class Ship;
class Trader;
} // namespace Database

namespace Shared {

// A new ship of a type, laid up at a town or hideout for its owner, with the type's guns, crew,
// capacity, speed and hull.
// ship type u8 (255: nothing follows); new Ship; id location; id Trader; flag bool
class DbActionCreateShip : public Sv2ClAction {
public:
    static constexpr Sv2ClActionType kType = Sv2ClActionType::CreateShip;
    static constexpr std::uint8_t kNoShip = 255;

    DbActionCreateShip();
    // Creates the ship when an owner and a location are given and the type exists.
    DbActionCreateShip(Database::Trader* owner, Database::Hideout* location, std::uint32_t shipType, bool flag);
    ~DbActionCreateShip() override;

    // Fills an action that holds no ship yet with a ship the rules have made.
    void set(Database::Ship* ship, Database::Trader* owner, Database::Hideout* location, std::uint32_t shipType,
             bool flag);

    void execute(ActionContext& context) override;
    void write(Translation& translation, ActionWriter& out) const override;
    void read(Translation& translation, ActionReader& in) override;
    static constexpr bool kExecuteAtOnce = true;
    bool executeAtOnce() const override { return kExecuteAtOnce; }

    Database::Ship* ship() const { return m_ship.get(); }
    std::uint8_t shipType() const { return m_shipType; }
    bool flag() const { return m_flag; }

private:
    Core::RefPtr<Database::Ship> m_ship;
    Core::RefPtr<Database::Hideout> m_location;
    Core::RefPtr<Database::Trader> m_owner;
    std::uint8_t m_shipType = kNoShip;
    bool m_flag = false; // carried for the client
};

} // namespace Shared
