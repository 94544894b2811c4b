#pragma once
#include "core/RefPtr.h"
#include "database/Battles/TrekBattle.h"
#include "shared/DbAction/FieldAction.h"

namespace Shared {

// Closes an attack on a land trek: the trek returns to the sea map where it stands.
class DbActionTrekBattleDestroy : public FieldAction<DbActionTrekBattleDestroy> {
public:
    static constexpr Sv2ClActionType kType = Sv2ClActionType::TrekBattleDestroy;

    DbActionTrekBattleDestroy() = default;
    explicit DbActionTrekBattleDestroy(Database::TrekBattle* trekBattle);
    ~DbActionTrekBattleDestroy() override;

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        v.gone(self.m_trekBattle);
    }

    void execute(ActionContext& context) override;

    Database::TrekBattle* trekBattle() const { return m_trekBattle.get(); }

private:
    Core::RefPtr<Database::TrekBattle> m_trekBattle;
};

} // namespace Shared
