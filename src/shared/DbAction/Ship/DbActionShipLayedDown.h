#pragma once
#include "core/RefPtr.h"
#include "shared/DbAction/ActionBase.h"

namespace Database {
class ShipYard;
}

namespace Shared {

// The ship on the slipway is laid down: its order no longer holds the materials' cost.
// ref ShipYard
class DbActionShipLayedDown : public Sv2ClAction {
public:
    static constexpr Sv2ClActionType kType = Sv2ClActionType::ShipLayedDown;

    DbActionShipLayedDown();
    explicit DbActionShipLayedDown(Database::ShipYard* yard);
    ~DbActionShipLayedDown() override;

    void execute(ActionContext& context) override;
    void write(Translation& translation, ActionWriter& out) const override;
    void read(Translation& translation, ActionReader& in) override;
    static constexpr bool kExecuteAtOnce = true;
    bool executeAtOnce() const override { return kExecuteAtOnce; }

private:
    Core::RefPtr<Database::ShipYard> m_yard;
};

} // namespace Shared
