#pragma once
#include "core/RefPtr.h"
#include "shared/DbAction/ActionBase.h"

#include <cstdint>
#include <vector>

namespace Database {
class AutoTradeLogic;
class AutoTradeRoute;
class Convoy;
class Trek;
} // namespace Database

namespace Shared {

// A whole trade route replaced by the one a route file body holds, for a convoy or a trek. The
// body is read checked into a fresh route first: a damaged one changes nothing.
// id Convoy; id Trek; id AutoTradeLogic; byte count u32; that many bytes
class DbActionAutoTradeRoute : public Sv2ClAction {
public:
    static constexpr Sv2ClActionType kType = Sv2ClActionType::AutoTradeRoute;

    DbActionAutoTradeRoute();
    // The content in the route-file form, its towns named as the owner's world numbers them.
    DbActionAutoTradeRoute(Database::Convoy* convoy, Database::AutoTradeLogic* route,
                           const Database::AutoTradeRoute& content);
    DbActionAutoTradeRoute(Database::Trek* trek, Database::AutoTradeLogic* route,
                           const Database::AutoTradeRoute& content);
    ~DbActionAutoTradeRoute() override;

    // The effect both sides apply.
    void apply();

    void execute(ActionContext&) override { apply(); }
    void write(Translation& translation, ActionWriter& out) const override;
    void read(Translation& translation, ActionReader& in) override;

    const std::vector<std::uint8_t>& body() const { return m_body; }

private:
    Core::RefPtr<Database::Convoy> m_convoy;
    Core::RefPtr<Database::Trek> m_trek;
    Core::RefPtr<Database::AutoTradeLogic> m_route;
    std::vector<std::uint8_t> m_body;
};

} // namespace Shared
