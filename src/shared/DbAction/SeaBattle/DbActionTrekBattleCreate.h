#pragma once
#include "core/RefPtr.h"
#include "database/Battles/TrekBattle.h"
#include "database/Fleet/Trek.h"
#include "database/SeaMap/SeaMapCell.h"
#include "database/World/World.h"
#include "shared/DbAction/FieldAction.h"

#include <cstdint>

namespace Shared {

// Opens an attack on a land trek: the battle is due half a day later and marks the trek's cell
// on the sea map, from which the trek is taken while it lasts.
class DbActionTrekBattleCreate : public FieldAction<DbActionTrekBattleCreate> {
public:
    static constexpr Sv2ClActionType kType = Sv2ClActionType::TrekBattleCreate;
    static constexpr bool kExecuteAtOnce = true;

    DbActionTrekBattleCreate() = default;
    // Creates the trek battle when a world is given; the cell is the trek's.
    DbActionTrekBattleCreate(Database::World* world, Database::Trek* trek, float value, std::uint8_t flag);
    ~DbActionTrekBattleCreate() override;

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        v.createdOrNone(self.m_trekBattle);
        v.id(self.m_world);
        v.id(self.m_trek);
        v.field(self.m_cell, self.m_value, self.m_flag);
    }

    void execute(ActionContext& context) override;

    Database::TrekBattle* trekBattle() const { return m_trekBattle.get(); }

    Database::Trek* trek() const { return m_trek.get(); }

private:
    Core::RefPtr<Database::TrekBattle> m_trekBattle;
    Core::RefPtr<Database::World> m_world;
    Core::RefPtr<Database::Trek> m_trek;
    Database::SeaMapCell m_cell;
    float m_value = 0.0f;
    std::uint8_t m_flag = 0;
};

} // namespace Shared
