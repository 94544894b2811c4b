/*
 * Carries a town, its new balance record and a period byte, filled by set() or read through
 * fields(), until execute() applies them.
 */
#pragma once
#include "core/RefPtr.h"
#include "database/Towns/MayorBalance.h"
#include "database/Towns/Town.h"
#include "shared/DbAction/FieldAction.h"

#include <cstdint>

namespace Shared {

// The mayor's balance sheet of a town.
class DbActionTownCreateBalance : public FieldAction<DbActionTownCreateBalance> {
public:
    static constexpr Sv2ClActionType kType = Sv2ClActionType::TownCreateBalance;

    DbActionTownCreateBalance() = default;
    void set(Database::Town* town, std::uint8_t period);

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        // Writer and reader share this one list, so the order of the calls is the wire order and a
        // change moves both sides together.
        v.id(self.m_town);
        v.createdOrNone(self.m_balance);
        v.field(self.m_period);
    }

    void execute(ActionContext& context) override;

    Database::Town* town() const { return m_town.get(); }
    Database::MayorBalance* balance() const { return m_balance.get(); }

private:
    Core::RefPtr<Database::Town> m_town;
    Core::RefPtr<Database::MayorBalance> m_balance;
    std::uint8_t m_period = 0;
};

} // namespace Shared
