#pragma once
#include "core/RefPtr.h"
#include "database/Convoy.h"
#include "database/SeaMapCell.h"
#include "shared/DbAction/ActionBase.h"

namespace Shared {

class SeaMap;

// A convoy enters the sea map at a cell, at sea; in force before the actions queued after it.
class DbActionConvoyEnterMapAt : public Sv2ClAction {
public:
    static constexpr Sv2ClActionType kType = Sv2ClActionType::ConvoyEnterMapAt;

    explicit DbActionConvoyEnterMapAt(SeaMap* seaMap = nullptr);
    DbActionConvoyEnterMapAt(Database::Convoy* convoy, Database::SeaMapCell cell, SeaMap* seaMap);

    void execute(ActionContext& context) override;
    void write(Translation& translation, ActionWriter& out) const override;
    void read(Translation& translation, ActionReader& in) override;
    static constexpr bool kExecuteAtOnce = true;
    bool executeAtOnce() const override { return kExecuteAtOnce; }

private:
    SeaMap* m_seaMap = nullptr;
    Core::RefPtr<Database::Convoy> m_convoy;
    Database::SeaMapCell m_cell;
};

} // namespace Shared
