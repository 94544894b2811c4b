#pragma once
#include "core/RefPtr.h"
#include "shared/DbAction/ActionBase.h"

namespace Database {
class ShipYard;
}

namespace Shared {

// The ship on the slipway is finished: the yard's first order leaves the queue.
// ref ShipYard (0 none)
class DbActionShipCompleted : public Sv2ClAction {
public:
    static constexpr Sv2ClActionType kType = Sv2ClActionType::ShipCompleted;

    DbActionShipCompleted();
    explicit DbActionShipCompleted(Database::ShipYard* yard);
    ~DbActionShipCompleted() override;

    void execute(ActionContext& context) override;
    void write(Translation& translation, ActionWriter& out) const override;
    void read(Translation& translation, ActionReader& in) override;
    static constexpr bool kExecuteAtOnce = true;
    bool executeAtOnce() const override { return kExecuteAtOnce; }

private:
    Core::RefPtr<Database::ShipYard> m_yard;
};

} // namespace Shared
