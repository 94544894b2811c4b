/*
 * Declares the action that carries an error code to a trade route. It names the carriers and not
 * the route, so the route is looked up when the action executes, and the code lands on whichever
 * route the carrier has by then.
 */
#pragma once
#include "core/RefPtr.h"
#include "database/Fleet/Convoy.h"
#include "database/Fleet/Trek.h"
#include "shared/DbAction/FieldAction.h"

#include <cstdint>

namespace Shared {

// The convoy AI's report about the trade route of a convoy, or else of a trek.
class DbActionAutoTradeError : public FieldAction<DbActionAutoTradeError> {
public:
    static constexpr Sv2ClActionType kType = Sv2ClActionType::AutoTradeError;

    DbActionAutoTradeError() = default;
    DbActionAutoTradeError(Database::Convoy* convoy, Database::Trek* trek, std::uint8_t code);

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        // Both carriers are written even when one is null, which keeps the layout fixed.
        v.ref(self.m_convoy);
        v.ref(self.m_trek);
        v.field(self.m_code);
    }

    void execute(ActionContext& context) override;

    Database::Convoy* convoy() const { return m_convoy.get(); }
    std::uint8_t code() const { return m_code; }

private:
    Core::RefPtr<Database::Convoy> m_convoy;
    Core::RefPtr<Database::Trek> m_trek;
    std::uint8_t m_code = 0;
};

} // namespace Shared
