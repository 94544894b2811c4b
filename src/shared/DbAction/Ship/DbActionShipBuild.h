#pragma once
#include "core/RefPtr.h"
#include "shared/DbAction/ActionBase.h"

#include <cstdint>

namespace Database {
class ShipYard;
class Trader;
} // namespace Database

namespace Shared {

// A building order at a shipyard whose yard building stands free. The order keeps the cost of
// its materials until the ship is laid down.
// ref Trader; ref ShipYard; materials cost u32; ship type u8; duration u8 (days)
class DbActionShipBuild : public Sv2ClAction {
public:
    static constexpr Sv2ClActionType kType = Sv2ClActionType::ShipBuild;

    DbActionShipBuild();
    DbActionShipBuild(Database::Trader* trader, Database::ShipYard* yard, std::uint32_t materialsCost,
                      std::uint8_t shipType, std::uint8_t duration);
    ~DbActionShipBuild() override;

    void execute(ActionContext& context) override;
    void write(Translation& translation, ActionWriter& out) const override;
    void read(Translation& translation, ActionReader& in) override;

private:
    Core::RefPtr<Database::Trader> m_trader;
    Core::RefPtr<Database::ShipYard> m_yard;
    std::uint32_t m_materialsCost = 0;
    std::uint8_t m_shipType = 0;
    std::uint8_t m_duration = 0;
};

} // namespace Shared
