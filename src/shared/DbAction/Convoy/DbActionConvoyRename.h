#pragma once
#include "core/RefPtr.h"
#include "core/WideString.h"
#include "database/Convoy.h"
#include "shared/DbAction/ActionBase.h"

#include <cstdint>

namespace Shared {

// A convoy takes a name slot, and a player's convoy the custom name in that slot.
class DbActionConvoyRename : public Sv2ClAction {
public:
    static constexpr Sv2ClActionType kType = Sv2ClActionType::ConvoyRename;

    DbActionConvoyRename();
    DbActionConvoyRename(Database::Convoy* convoy, std::uint16_t slot, const Core::WideString& name);

    void execute() override;
    void write(Translation& translation, ActionWriter& out) const override;
    void read(Translation& translation, ActionReader& in) override;

private:
    Core::RefPtr<Database::Convoy> m_convoy;
    std::uint16_t m_slot = 0;
    Core::WideString m_name;
};

} // namespace Shared
