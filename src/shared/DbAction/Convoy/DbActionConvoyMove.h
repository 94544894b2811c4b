#pragma once
#include "core/RefPtr.h"
#include "database/Convoy.h"
#include "database/SeaMapCell.h"
#include "database/Town.h"
#include "shared/DbAction/ActionBase.h"

namespace Shared {

class SeaMap;

// A convoy sets out for a town or a cell: out of port when it lies in one, then routed by the
// cached town route (from one town to another) or through the navigation map.
class DbActionConvoyMove : public Sv2ClAction {
public:
    static constexpr Sv2ClActionType kType = Sv2ClActionType::ConvoyMove;

    explicit DbActionConvoyMove(SeaMap* seaMap = nullptr);
    DbActionConvoyMove(Database::Convoy* convoy, Database::Town* target, Database::SeaMapCell cell, SeaMap* seaMap);

    void execute(ActionContext& context) override;
    void write(Translation& translation, ActionWriter& out) const override;
    void read(Translation& translation, ActionReader& in) override;

private:
    SeaMap* m_seaMap = nullptr;
    Core::RefPtr<Database::Convoy> m_convoy;
    Core::RefPtr<Database::Town> m_target;
    Database::SeaMapCell m_cell; // used without a target town
};

} // namespace Shared
