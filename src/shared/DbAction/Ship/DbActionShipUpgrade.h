#pragma once
#include "core/RefPtr.h"
#include "shared/DbAction/ActionBase.h"

#include <cstdint>

namespace Database {
class Ship;
}

namespace Shared {

// A ship upgraded to a level: its guns, gun crew, hull and capacity become those of the level.
// ref Ship; level u8
class DbActionShipUpgrade : public Sv2ClAction {
public:
    static constexpr Sv2ClActionType kType = Sv2ClActionType::ShipUpgrade;

    DbActionShipUpgrade();
    DbActionShipUpgrade(Database::Ship* ship, std::uint8_t level);
    ~DbActionShipUpgrade() override;

    void execute(ActionContext& context) override;
    void write(Translation& translation, ActionWriter& out) const override;
    void read(Translation& translation, ActionReader& in) override;
    static constexpr bool kExecuteAtOnce = true;
    bool executeAtOnce() const override { return kExecuteAtOnce; }

private:
    Core::RefPtr<Database::Ship> m_ship;
    std::uint8_t m_level = 0;
};

} // namespace Shared
