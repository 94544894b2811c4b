#pragma once
#include "core/RefPtr.h"
#include "shared/DbAction/ActionBase.h"

namespace Database {
class TrekBattle;
}

namespace Shared {

class SeaMap;

// Closes an attack on a land trek: the trek returns to the sea map where it stands.
class DbActionTrekBattleDestroy : public Sv2ClAction {
public:
    static constexpr Sv2ClActionType kType = Sv2ClActionType::TrekBattleDestroy;

    explicit DbActionTrekBattleDestroy(SeaMap* seaMap = nullptr);
    DbActionTrekBattleDestroy(SeaMap* seaMap, Database::TrekBattle* trekBattle);
    ~DbActionTrekBattleDestroy() override;

    void execute(ActionContext& context) override;
    void write(Translation& translation, ActionWriter& out) const override;
    void read(Translation& translation, ActionReader& in) override;

    Database::TrekBattle* trekBattle() const { return m_trekBattle.get(); }

private:
    SeaMap* m_seaMap;
    Core::RefPtr<Database::TrekBattle> m_trekBattle;
};

} // namespace Shared
