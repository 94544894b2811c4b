#pragma once
#include "core/RefPtr.h"
#include "database/Fleet/Convoy.h"
#include "database/Fleet/Trek.h"
#include "database/Trade/AutoTradeLogic.h"
#include "shared/DbAction/FieldAction.h"

#include <cstdint>
#include <vector>

namespace Shared {

// A whole trade route replaced by the one a route file body holds, for a convoy or a trek. The
// body is read checked into a fresh route first: a damaged one changes nothing.
class DbActionAutoTradeRoute : public FieldAction<DbActionAutoTradeRoute> {
public:
    static constexpr Sv2ClActionType kType = Sv2ClActionType::AutoTradeRoute;

    DbActionAutoTradeRoute() = default;
    // The content in the route-file form, its towns named as the owner's world numbers them.
    DbActionAutoTradeRoute(Database::Convoy* convoy, Database::AutoTradeLogic* route,
                           const Database::AutoTradeRoute& content);
    DbActionAutoTradeRoute(Database::Trek* trek, Database::AutoTradeLogic* route,
                           const Database::AutoTradeRoute& content);
    // A body already in the route-file form (as a client sends it), for the convoy or else the trek.
    DbActionAutoTradeRoute(Database::Convoy* convoy, Database::Trek* trek, Database::AutoTradeLogic* route,
                           std::vector<std::uint8_t> body);

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        v.id(self.m_convoy);
        v.id(self.m_trek);
        v.id(self.m_route);
        v.template list<std::uint32_t>(self.m_body);
    }

    // The effect both sides apply.
    void apply();

    void execute(ActionContext&) override { apply(); }

    const std::vector<std::uint8_t>& body() const { return m_body; }
    Database::Convoy* convoy() const { return m_convoy.get(); }
    Database::Trek* trek() const { return m_trek.get(); }
    Database::AutoTradeLogic* route() const { return m_route.get(); }

private:
    Core::RefPtr<Database::Convoy> m_convoy;
    Core::RefPtr<Database::Trek> m_trek;
    Core::RefPtr<Database::AutoTradeLogic> m_route;
    std::vector<std::uint8_t> m_body;
};

} // namespace Shared
