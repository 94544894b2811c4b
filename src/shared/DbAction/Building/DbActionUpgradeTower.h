/*
 * Declares the action that raises a tower's level. It carries the tower by the id the writer
 * holds, and one byte for the kind, which execute turns into a state.
 */
#pragma once
#include "core/RefPtr.h"
#include "database/TownMap/Building.h"
#include "shared/DbAction/Building/HeldId.h"
#include "shared/DbAction/FieldAction.h"

#include <cstdint>

namespace Shared {

// A defence tower upgraded: kinds 1 and 4 give level 1, kinds 2 and 5 level 2.
class DbActionUpgradeTower : public FieldAction<DbActionUpgradeTower> {
public:
    static constexpr Sv2ClActionType kType = Sv2ClActionType::UpgradeTower;

    DbActionUpgradeTower() = default;
    DbActionUpgradeTower(Database::Building* tower, std::uint8_t kind);

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        heldId(v, self.m_tower);
        v.field(self.m_kind);
    }

    void execute(ActionContext& context) override;

    Database::Building* tower() const { return m_tower.get(); }

private:
    Core::RefPtr<Database::Building> m_tower;
    // No level belongs to 0, so an action left at its default changes nothing.
    std::uint8_t m_kind = 0;
};

} // namespace Shared
