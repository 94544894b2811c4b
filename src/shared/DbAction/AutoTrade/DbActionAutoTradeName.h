#pragma once
#include "core/RefPtr.h"
#include "database/Trade/AutoTradeLogic.h"
#include "shared/DbAction/FieldAction.h"

#include <string_view>
#include <vector>

namespace Shared {

// A trade route's new name (a text to show, at most 1024 units).
class DbActionAutoTradeName : public FieldAction<DbActionAutoTradeName> {
public:
    static constexpr Sv2ClActionType kType = Sv2ClActionType::AutoTradeName;

    DbActionAutoTradeName() = default;
    DbActionAutoTradeName(Database::AutoTradeLogic* route, std::u16string_view name);

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        v.id(self.m_route);
        v.template list<std::uint32_t>(self.m_name);
    }

    void execute(ActionContext& context) override;

    Database::AutoTradeLogic* route() const { return m_route.get(); }

private:
    Core::RefPtr<Database::AutoTradeLogic> m_route;
    std::vector<char16_t> m_name; // the units and one terminating 0
};

} // namespace Shared
