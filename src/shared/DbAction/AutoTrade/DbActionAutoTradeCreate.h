#pragma once
#include "core/RefPtr.h"
#include "shared/DbAction/ActionBase.h"

#include <cstdint>

namespace Database {
class AutoTradeLogic;
class Convoy;
class Trek;
} // namespace Database

namespace Shared {

// A new trade route named after its number, given to a convoy or a trek without one.
// id Convoy (0 none); id Trek (0 none); new AutoTradeLogic; route number u32
class DbActionAutoTradeCreate : public Sv2ClAction {
public:
    static constexpr Sv2ClActionType kType = Sv2ClActionType::AutoTradeCreate;
    static constexpr const char* kDefaultNameId = "ID_GUI_ROUTE_DEFAULT_NAME";

    DbActionAutoTradeCreate();
    DbActionAutoTradeCreate(Database::Convoy* convoy, std::uint32_t number);
    DbActionAutoTradeCreate(Database::Trek* trek, std::uint32_t number);
    ~DbActionAutoTradeCreate() override;

    void execute(ActionContext& context) override;
    void write(Translation& translation, ActionWriter& out) const override;
    void read(Translation& translation, ActionReader& in) override;
    static constexpr bool kExecuteAtOnce = true;
    bool executeAtOnce() const override { return kExecuteAtOnce; }

    Database::AutoTradeLogic* route() const { return m_route.get(); }

private:
    Core::RefPtr<Database::Convoy> m_convoy;
    Core::RefPtr<Database::Trek> m_trek;
    Core::RefPtr<Database::AutoTradeLogic> m_route;
    std::uint32_t m_number = 0;
};

} // namespace Shared
