#pragma once
#include "core/RefPtr.h"
#include "database/Traders/Trader.h"
#include "shared/DbAction/FieldAction.h"

namespace Shared {

// A pirate trader leaves the world's pirate lists, and a clan its hideout; then the trader is
// taken apart.
class DbActionPirateDestroy : public FieldAction<DbActionPirateDestroy> {
public:
    static constexpr Sv2ClActionType kType = Sv2ClActionType::PirateDestroy;

    DbActionPirateDestroy() = default;
    explicit DbActionPirateDestroy(Database::Trader* trader);

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        v.gone(self.m_trader);
    }

    void execute(ActionContext& context) override;

    Database::Trader* trader() const { return m_trader.get(); }

private:
    Core::RefPtr<Database::Trader> m_trader;
};

} // namespace Shared
