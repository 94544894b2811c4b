#pragma once
#include "core/RefPtr.h"
#include "database/SeaMap/Hideout.h"
#include "database/Traders/NameBytes.h"
#include "database/Traders/Trader.h"
#include "shared/DbAction/FieldAction.h"

#include <cstdint>

namespace Shared {

// The hideout passes to a trader who becomes its clan pirate, and moves to a hideout site of the
// rule tables.
class DbActionHideoutTransfer : public FieldAction<DbActionHideoutTransfer> {
public:
    static constexpr Sv2ClActionType kType = Sv2ClActionType::HideoutTransfer;

    DbActionHideoutTransfer() = default;
    DbActionHideoutTransfer(Database::Trader* trader, Database::Hideout* hideout, const Database::NameBytes& bytes,
                            std::uint8_t site);

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        v.id(self.m_trader);
        v.id(self.m_hideout);
        v.field(self.m_bytes, self.m_site);
    }

    // Both sides' executes call it before their own work.
    void apply(ActionContext& context);

    void execute(ActionContext& context) override { apply(context); }

    const Database::NameBytes& name() const { return m_bytes; }
    std::uint8_t site() const { return m_site; }

private:
    Core::RefPtr<Database::Trader> m_trader;
    Core::RefPtr<Database::Hideout> m_hideout;
    Database::NameBytes m_bytes;
    std::uint8_t m_site = 0;
};

} // namespace Shared
