#pragma once
#include "core/RefPtr.h"
#include "database/Fleet/ShipYard.h"
#include "database/Traders/Trader.h"
#include "shared/DbAction/FieldAction.h"

#include <cstdint>

namespace Shared {

// A building order at a shipyard whose yard building stands free. The order keeps the cost of
// its materials until the ship is laid down.
class DbActionShipBuild : public FieldAction<DbActionShipBuild> {
public:
    static constexpr Sv2ClActionType kType = Sv2ClActionType::ShipBuild;

    DbActionShipBuild() = default;
    DbActionShipBuild(Database::Trader* trader, Database::ShipYard* yard, std::uint32_t materialsCost,
                      std::uint8_t shipType, std::uint8_t duration);

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        v.ref(self.m_trader);
        v.ref(self.m_yard);
        v.field(self.m_materialsCost, self.m_shipType, self.m_duration);
    }

    void execute(ActionContext& context) override;

    Database::ShipYard* yard() const { return m_yard.get(); }

private:
    Core::RefPtr<Database::Trader> m_trader;
    Core::RefPtr<Database::ShipYard> m_yard;
    std::uint32_t m_materialsCost = 0;
    std::uint8_t m_shipType = 0;
    std::uint8_t m_duration = 0; // days
};

} // namespace Shared
