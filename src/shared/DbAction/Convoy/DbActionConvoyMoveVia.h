#pragma once
#include "core/RefPtr.h"
#include "database/Convoy.h"
#include "database/Town.h"
#include "shared/DbAction/ActionBase.h"

namespace Shared {

class SeaMap;

// A convoy heads for a target town by way of another town: the target stays its goal while its
// route leads to the via town. The execute is the server's; the client's class has its own.
class DbActionConvoyMoveVia : public Sv2ClAction {
public:
    static constexpr Sv2ClActionType kType = Sv2ClActionType::ConvoyMoveVia;

    explicit DbActionConvoyMoveVia(SeaMap* seaMap = nullptr);
    DbActionConvoyMoveVia(Database::Convoy* convoy, Database::Town* via, Database::Town* target, SeaMap* seaMap);

    void execute(ActionContext& context) override;
    void write(Translation& translation, ActionWriter& out) const override;
    void read(Translation& translation, ActionReader& in) override;

private:
    SeaMap* m_seaMap = nullptr;
    Core::RefPtr<Database::Convoy> m_convoy;
    Core::RefPtr<Database::Town> m_via;
    Core::RefPtr<Database::Town> m_target;
};

} // namespace Shared
