#pragma once
#include "core/RefPtr.h"
#include "database/Building.h"
#include "shared/DbAction/ActionBase.h"

namespace Shared {

// A defence tower upgraded: kinds 1 and 4 give level 1, kinds 2 and 5 level 2.
// tower: held id (0xFFFFFFFF unmapped); upgrade kind u8
class DbActionUpgradeTower : public Sv2ClAction {
public:
    static constexpr Sv2ClActionType kType = Sv2ClActionType::UpgradeTower;

    DbActionUpgradeTower();
    DbActionUpgradeTower(Database::Building* tower, std::uint8_t kind);

    void execute(ActionContext& context) override;
    void write(Translation& translation, ActionWriter& out) const override;
    void read(Translation& translation, ActionReader& in) override;

private:
    Core::RefPtr<Database::Building> m_tower;
    std::uint8_t m_kind = 0;
};

} // namespace Shared
