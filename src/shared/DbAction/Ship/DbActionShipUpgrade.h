#pragma once
#include "core/RefPtr.h"
#include "database/Fleet/Ship.h"
#include "shared/DbAction/FieldAction.h"

#include <cstdint>

namespace Shared {

// A ship upgraded to a level: its guns, gun crew, hull and capacity become those of the level.
class DbActionShipUpgrade : public FieldAction<DbActionShipUpgrade> {
public:
    static constexpr Sv2ClActionType kType = Sv2ClActionType::ShipUpgrade;
    static constexpr bool kExecuteAtOnce = true;

    DbActionShipUpgrade() = default;
    DbActionShipUpgrade(Database::Ship* ship, std::uint8_t level);

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        v.ref(self.m_ship);
        v.field(self.m_level);
    }

    void execute(ActionContext& context) override;

    Database::Ship* ship() const { return m_ship.get(); }

private:
    Core::RefPtr<Database::Ship> m_ship;
    std::uint8_t m_level = 0;
};

} // namespace Shared
