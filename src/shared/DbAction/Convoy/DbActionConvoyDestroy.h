#pragma once
#include "core/RefPtr.h"
#include "database/Fleet/Convoy.h"
#include "database/Trade/AutoTradeLogic.h"
#include "database/Trade/GoodsContainer.h"
#include "shared/DbAction/FieldAction.h"

namespace Shared {

// The end of a convoy: off the sea map, a player's captain left in its location, its quick slots
// cleared, the convoy dissolved and its trade route emptied. The ids of convoy, cargo and trade
// route end on both sides with the action.
class DbActionConvoyDestroy : public FieldAction<DbActionConvoyDestroy> {
public:
    static constexpr Sv2ClActionType kType = Sv2ClActionType::ConvoyDestroy;

    DbActionConvoyDestroy() = default;
    explicit DbActionConvoyDestroy(Database::Convoy* convoy);

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        v.gone(self.m_convoy, self.m_convoyId);
        v.gone(self.m_cargo);
        v.gone(self.m_route);
    }

    void execute(ActionContext& context) override;

    Database::Convoy* convoy() const { return m_convoy.get(); }
    // The convoy's id as the stream carried it (a read convoy's own id ends with its mapping).
    std::uint32_t carriedConvoyId() const { return m_convoyId; }

private:
    Core::RefPtr<Database::Convoy> m_convoy;
    Core::RefPtr<Database::GoodsContainer> m_cargo;
    Core::RefPtr<Database::AutoTradeLogic> m_route;
    std::uint32_t m_convoyId = 0;
};

} // namespace Shared
