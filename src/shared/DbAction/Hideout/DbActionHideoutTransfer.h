#pragma once
#include "core/RefPtr.h"
#include "database/Hideout.h"
#include "database/NameBytes.h"
#include "database/Trader.h"
#include "shared/DbAction/ActionBase.h"

#include <cstdint>

namespace Shared {

// trader id (0 none); hideout id (0 none); three name bytes u8; site u8. The hideout passes to a
// trader who becomes its clan pirate, and moves to a hideout site.
class DbActionHideoutTransfer : public Sv2ClAction {
public:
    static constexpr Sv2ClActionType kType = Sv2ClActionType::HideoutTransfer;

    DbActionHideoutTransfer();
    DbActionHideoutTransfer(Database::Trader* trader, Database::Hideout* hideout, const Database::NameBytes& bytes,
                            std::uint8_t site);

    // Both sides' executes call it before their own work.
    void apply();

    void execute(ActionContext&) override { apply(); }
    void write(Translation& translation, ActionWriter& out) const override;
    void read(Translation& translation, ActionReader& in) override;

private:
    Core::RefPtr<Database::Trader> m_trader;
    Core::RefPtr<Database::Hideout> m_hideout;
    Database::NameBytes m_bytes;
    std::uint8_t m_site = 0;
};

} // namespace Shared
