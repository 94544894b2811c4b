#pragma once
#include "core/RefPtr.h"
#include "database/Battles/TownBattle.h"
#include "database/GameNumbers.h"
#include "database/RecordArray.h"
#include "database/TownMap/Building.h"
#include "database/Towns/Town.h"
#include "shared/DbAction/ActionContext.h"
#include "shared/DbAction/FieldAction.h"

#include <cstdint>

namespace Shared {

struct TownBattleData;

// The start of a siege: a new town battle for the town, aimed at a gate of its wall, with the
// town's towers defending it and the soldiers its sovereign holds ready for it.
class DbActionTownBattleCreate : public FieldAction<DbActionTownBattleCreate> {
public:
    static constexpr Sv2ClActionType kType = Sv2ClActionType::TownBattleCreate;
    // Road types of the wall rings; the outer ring of the same level is 16 above.
    static constexpr std::uint32_t kFirstRing = 2;
    static constexpr std::uint32_t kLastRing = 4;
    static constexpr std::uint32_t kOuterRing = 16;

    DbActionTownBattleCreate() = default;

    // Chooses gate and towers on the wall ring of road type ringType and takes the soldiers
    // from the sovereign's entry for the town; a battle is made only when there are soldiers.
    void set(Database::Town* town, std::uint32_t ringType, bool flag, const DataMgr& rules);
    // Ties battle, town and sovereign together; walkers and towers only where the battle has none.
    void apply(const DataMgr& rules);

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        v.ref(self.m_town);
        v.createdOrNone(self.m_battle);
        v.ref(self.m_gate);
        v.field(self.m_soldiers, self.m_flag);
        v.template refs<std::uint32_t>(self.m_towers);
    }

    void execute(ActionContext& context) override { apply(context.rules()); }

    Database::TownBattle* battle() const { return m_battle.get(); }
    Database::Building* gate() const { return m_gate.get(); }
    const Database::RecordArray<Database::Building>& towers() const { return m_towers; }
    std::uint16_t soldiers() const { return m_soldiers; }

protected:
    ~DbActionTownBattleCreate() override;

private:
    void prepareBattle(const TownBattleData& rules);

    Core::RefPtr<Database::Town> m_town;
    Core::RefPtr<Database::TownBattle> m_battle;
    Core::RefPtr<Database::Building> m_gate;
    Database::RecordArray<Database::Building> m_towers;
    std::uint16_t m_soldiers = 0;
    bool m_flag = false;
};

} // namespace Shared
