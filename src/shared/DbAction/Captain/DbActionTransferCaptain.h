#pragma once
#include "core/RefPtr.h"
#include "database/Captain.h"
#include "database/Convoy.h"
#include "database/Town.h"
#include "shared/DbAction/ActionBase.h"

namespace Shared {

// A captain goes to wait in a town, or takes command of a convoy.
class DbActionTransferCaptain : public Sv2ClAction {
public:
    static constexpr Sv2ClActionType kType = Sv2ClActionType::TransferCaptain;

    DbActionTransferCaptain();
    DbActionTransferCaptain(Database::Captain* captain, Database::Town* town, Database::Convoy* convoy);

    void execute(ActionContext& context) override;
    void write(Translation& translation, ActionWriter& out) const override;
    void read(Translation& translation, ActionReader& in) override;

private:
    Core::RefPtr<Database::Captain> m_captain;
    Core::RefPtr<Database::Town> m_town;
    Core::RefPtr<Database::Convoy> m_convoy;
};

} // namespace Shared
