#pragma once
#include "core/RefPtr.h"
#include "shared/DbAction/ActionBase.h"

#include <string>

namespace Database {
class AutoTradeLogic;
}

namespace Shared {

// A trade route's new name (a text to show, at most 1024 units).
// id AutoTradeLogic; unit count u32; that many u16 units, the last one 0
class DbActionAutoTradeName : public Sv2ClAction {
public:
    static constexpr Sv2ClActionType kType = Sv2ClActionType::AutoTradeName;

    DbActionAutoTradeName();
    DbActionAutoTradeName(Database::AutoTradeLogic* route, std::u16string_view name);
    ~DbActionAutoTradeName() override;

    void execute(ActionContext& context) override;
    void write(Translation& translation, ActionWriter& out) const override;
    void read(Translation& translation, ActionReader& in) override;

private:
    Core::RefPtr<Database::AutoTradeLogic> m_route;
    std::u16string m_name; // without the terminating 0
};

} // namespace Shared
