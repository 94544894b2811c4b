#pragma once
#include "core/RefPtr.h"
#include "database/MayorBalance.h"
#include "database/Town.h"
#include "shared/DbAction/ActionBase.h"

namespace Shared {

// The mayor's balance sheet of a town.
// id Town; new MayorBalance (0 none); period u8
class DbActionTownCreateBalance : public Sv2ClAction {
public:
    static constexpr Sv2ClActionType kType = Sv2ClActionType::TownCreateBalance;

    DbActionTownCreateBalance();
    void set(Database::Town* town, std::uint8_t period);

    void execute(ActionContext& context) override;
    void write(Translation& translation, ActionWriter& out) const override;
    void read(Translation& translation, ActionReader& in) override;

private:
    Core::RefPtr<Database::Town> m_town;
    Core::RefPtr<Database::MayorBalance> m_balance;
    std::uint8_t m_period = 0;
};

} // namespace Shared
