#pragma once
#include "core/RefPtr.h"
#include "database/SeaMapCell.h"
#include "shared/DbAction/ActionBase.h"

#include <cstdint>

namespace Database {
class Trek;
class TrekBattle;
class World;
} // namespace Database

namespace Shared {

class SeaMap;

// Opens an attack on a land trek: the battle is due half a day later and marks the trek's cell
// on the sea map, from which the trek is taken while it lasts.
class DbActionTrekBattleCreate : public Sv2ClAction {
public:
    static constexpr Sv2ClActionType kType = Sv2ClActionType::TrekBattleCreate;

    explicit DbActionTrekBattleCreate(SeaMap* seaMap = nullptr);
    // Creates the trek battle when a world is given; the cell is the trek's.
    DbActionTrekBattleCreate(SeaMap* seaMap, Database::World* world, Database::Trek* trek, float value,
                             std::uint8_t flag);
    ~DbActionTrekBattleCreate() override;

    void execute(ActionContext& context) override;
    void write(Translation& translation, ActionWriter& out) const override;
    void read(Translation& translation, ActionReader& in) override;
    bool executeAtOnce() const override { return true; }

    Database::TrekBattle* trekBattle() const { return m_trekBattle.get(); }

private:
    SeaMap* m_seaMap;
    Core::RefPtr<Database::TrekBattle> m_trekBattle;
    Core::RefPtr<Database::World> m_world;
    Core::RefPtr<Database::Trek> m_trek;
    Database::SeaMapCell m_cell;
    float m_value = 0.0f;
    std::uint8_t m_flag = 0;
};

} // namespace Shared
