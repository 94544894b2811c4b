#pragma once
#include "core/RefPtr.h"
#include "database/Convoy.h"
#include "shared/DbAction/ActionBase.h"

namespace Shared {

class SeaMap;

// A convoy stops where it is: its own cell becomes its target.
class DbActionConvoyStop : public Sv2ClAction {
public:
    static constexpr Sv2ClActionType kType = Sv2ClActionType::ConvoyStop;

    explicit DbActionConvoyStop(SeaMap* seaMap = nullptr);
    DbActionConvoyStop(Database::Convoy* convoy, SeaMap* seaMap);

    void execute(ActionContext& context) override;
    void write(Translation& translation, ActionWriter& out) const override;
    void read(Translation& translation, ActionReader& in) override;

private:
    SeaMap* m_seaMap = nullptr;
    Core::RefPtr<Database::Convoy> m_convoy;
};

} // namespace Shared
