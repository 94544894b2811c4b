#pragma once
#include "core/RefPtr.h"
#include "database/Battles/TownBattle.h"
#include "database/Towns/Town.h"
#include "shared/DbAction/FieldAction.h"

#include <cstdint>

namespace Shared {

// The end of a siege: the surviving soldiers return to the sovereign's entry for the town, and
// battle, town and sovereign let go of each other.
class DbActionTownBattleRemove : public FieldAction<DbActionTownBattleRemove> {
public:
    static constexpr Sv2ClActionType kType = Sv2ClActionType::TownBattleRemove;

    DbActionTownBattleRemove() = default;
    // Holds the town's running battle and counts its soldiers still standing.
    explicit DbActionTownBattleRemove(Database::Town* town);

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        v.id(self.m_town);
        v.gone(self.m_battle);
        v.field(self.m_survivors);
    }

    void execute(ActionContext& context) override;

    std::uint16_t survivors() const { return m_survivors; }

    Database::Town* town() const { return m_town.get(); }

protected:
    ~DbActionTownBattleRemove() override;

private:
    Core::RefPtr<Database::Town> m_town;
    Core::RefPtr<Database::TownBattle> m_battle;
    std::uint16_t m_survivors = 0;
};

} // namespace Shared
