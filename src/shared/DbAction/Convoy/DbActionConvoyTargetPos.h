#pragma once
#include "core/RefPtr.h"
#include "database/Convoy.h"
#include "database/SeaMapCell.h"
#include "shared/DbAction/ActionBase.h"

namespace Shared {

// A convoy's target cell, without routing.
class DbActionConvoyTargetPos : public Sv2ClAction {
public:
    static constexpr Sv2ClActionType kType = Sv2ClActionType::ConvoyTargetPos;

    DbActionConvoyTargetPos();
    DbActionConvoyTargetPos(Database::Convoy* convoy, Database::SeaMapCell cell);

    void execute(ActionContext& context) override;
    void write(Translation& translation, ActionWriter& out) const override;
    void read(Translation& translation, ActionReader& in) override;

private:
    Core::RefPtr<Database::Convoy> m_convoy;
    Database::SeaMapCell m_cell;
};

} // namespace Shared
