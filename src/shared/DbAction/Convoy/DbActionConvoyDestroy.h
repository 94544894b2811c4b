#pragma once
#include "core/RefPtr.h"
#include "database/AutoTradeLogic.h"
#include "database/Convoy.h"
#include "database/GoodsContainer.h"
#include "shared/DbAction/ActionBase.h"

namespace Shared {

class SeaMap;

// The end of a convoy: off the sea map, a player's captain left in its location, its quick slots
// cleared, the convoy dissolved and its trade route emptied. The ids of convoy, cargo and trade
// route end on both sides with the action.
class DbActionConvoyDestroy : public Sv2ClAction {
public:
    static constexpr Sv2ClActionType kType = Sv2ClActionType::ConvoyDestroy;

    explicit DbActionConvoyDestroy(SeaMap* seaMap = nullptr);
    DbActionConvoyDestroy(Database::Convoy* convoy, SeaMap* seaMap);

    void execute(ActionContext& context) override;
    void write(Translation& translation, ActionWriter& out) const override;
    void read(Translation& translation, ActionReader& in) override;

private:
    SeaMap* m_seaMap = nullptr;
    Core::RefPtr<Database::Convoy> m_convoy;
    Core::RefPtr<Database::GoodsContainer> m_cargo;
    Core::RefPtr<Database::AutoTradeLogic> m_route;
};

} // namespace Shared
