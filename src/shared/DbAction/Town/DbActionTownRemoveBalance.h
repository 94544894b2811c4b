#pragma once
#include "core/RefPtr.h"
#include "database/MayorBalance.h"
#include "database/Town.h"
#include "shared/DbAction/ActionBase.h"

namespace Shared {

// A town's mayor balance taken away; the reader unmaps it at once.
// id Town
class DbActionTownRemoveBalance : public Sv2ClAction {
public:
    static constexpr Sv2ClActionType kType = Sv2ClActionType::TownRemoveBalance;

    DbActionTownRemoveBalance();
    explicit DbActionTownRemoveBalance(Database::Town* town);

    void execute(ActionContext& context) override;
    void write(Translation& translation, ActionWriter& out) const override;
    void read(Translation& translation, ActionReader& in) override;

private:
    Core::RefPtr<Database::Town> m_town;
    Core::RefPtr<Database::MayorBalance> m_unmapped; // the balance that leaves the Translation
};

} // namespace Shared
