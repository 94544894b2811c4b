#pragma once
#include "core/RefPtr.h"
#include "database/Fleet/ShipYard.h"
#include "shared/DbAction/FieldAction.h"

namespace Shared {

// The ship on the slipway is finished: the yard's first order leaves the queue.
class DbActionShipCompleted : public FieldAction<DbActionShipCompleted> {
public:
    static constexpr Sv2ClActionType kType = Sv2ClActionType::ShipCompleted;
    // Applied at the flush: the yard's day queues it and then lays down the order behind it.
    static constexpr bool kExecuteAtOnce = false;

    DbActionShipCompleted() = default;
    explicit DbActionShipCompleted(Database::ShipYard* yard);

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
