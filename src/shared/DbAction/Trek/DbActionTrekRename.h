#pragma once
#include "core/RefPtr.h"
#include "core/WideString.h"
#include "database/Trader.h"
#include "database/Trek.h"
#include "shared/DbAction/ActionBase.h"

#include <cstdint>

namespace Shared {

// A trek takes a name slot, and a player's trek the custom name in that slot.
class DbActionTrekRename : public Sv2ClAction {
public:
    static constexpr Sv2ClActionType kType = Sv2ClActionType::TrekRename;

    DbActionTrekRename();
    DbActionTrekRename(Database::Trek* trek, const Core::WideString& name, std::uint16_t slot);

    void execute(ActionContext& context) override;
    void write(Translation& translation, ActionWriter& out) const override;
    void read(Translation& translation, ActionReader& in) override;

private:
    Core::RefPtr<Database::Trek> m_trek;
    Core::RefPtr<Database::Trader> m_owner;
    std::uint16_t m_slot = 0;
    Core::WideString m_name;
};

} // namespace Shared
