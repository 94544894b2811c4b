/*
 * Carries a convoy id and a cell for execute to set as the target, where DbActionConvoyStop uses
 * the convoy's own cell and also asks the sea map for a route.
 */
#pragma once
#include "core/RefPtr.h"
#include "database/Fleet/Convoy.h"
#include "database/SeaMap/SeaMapCell.h"
#include "shared/DbAction/FieldAction.h"

namespace Shared {

// A convoy's target cell, without routing.
class DbActionConvoyTargetPos : public FieldAction<DbActionConvoyTargetPos> {
public:
    static constexpr Sv2ClActionType kType = Sv2ClActionType::ConvoyTargetPos;

    DbActionConvoyTargetPos() = default;
    DbActionConvoyTargetPos(Database::Convoy* convoy, Database::SeaMapCell cell);

    // The convoy comes before the cell in the stream, for writing and reading alike.
    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        v.id(self.m_convoy);
        v.field(self.m_cell);
    }

    void execute(ActionContext& context) override;

private:
    Core::RefPtr<Database::Convoy> m_convoy;
    Database::SeaMapCell m_cell;
};

} // namespace Shared
