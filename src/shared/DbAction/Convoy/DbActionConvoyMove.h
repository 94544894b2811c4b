#pragma once
#include "core/RefPtr.h"
#include "database/Fleet/Convoy.h"
#include "database/SeaMap/SeaMapCell.h"
#include "database/Towns/Town.h"
#include "shared/DbAction/FieldAction.h"

namespace Shared {

// A convoy sets out for a town or a cell: out of port when it lies in one, then routed by the
// cached town route (from one town to another) or through the navigation map.
class DbActionConvoyMove : public FieldAction<DbActionConvoyMove> {
public:
    static constexpr Sv2ClActionType kType = Sv2ClActionType::ConvoyMove;

    DbActionConvoyMove() = default;
    DbActionConvoyMove(Database::Convoy* convoy, Database::Town* target, Database::SeaMapCell cell);

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        v.ref(self.m_convoy);
        v.id(self.m_target);
        v.field(self.m_cell);
    }

    void execute(ActionContext& context) override;

    Database::Convoy* convoy() const { return m_convoy.get(); }

    Database::Town* target() const { return m_target.get(); }

private:
    Core::RefPtr<Database::Convoy> m_convoy;
    Core::RefPtr<Database::Town> m_target;
    Database::SeaMapCell m_cell; // used without a target town
};

} // namespace Shared
