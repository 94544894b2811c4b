#pragma once
#include "core/RefPtr.h"
#include "database/Fleet/ShipYard.h"
#include "shared/DbAction/FieldAction.h"

namespace Shared {

// The ship on the slipway is laid down: its order no longer holds the materials' cost.
class DbActionShipLayedDown : public FieldAction<DbActionShipLayedDown> {
public:
    static constexpr Sv2ClActionType kType = Sv2ClActionType::ShipLayedDown;
    // Applied at the flush, after a completion queued before it: it lays down the new first order.
    static constexpr bool kExecuteAtOnce = false;

    DbActionShipLayedDown() = default;
    explicit DbActionShipLayedDown(Database::ShipYard* yard);

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        v.ref(self.m_yard);
    }

    void execute(ActionContext& context) override;

    Database::ShipYard* yard() const { return m_yard.get(); }

private:
    Core::RefPtr<Database::ShipYard> m_yard;
};

} // namespace Shared
