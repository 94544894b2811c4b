#pragma once
#include "core/RefPtr.h"
#include "database/Trade/AutoTradeLogic.h"
#include "shared/DbAction/FieldAction.h"

#include <cstdint>

namespace Shared {

// A change of a trade route's stop list or of a stop's flags. Removing and moving stops let the
// applying side's sea map recompute the route's duration.
class DbActionAutoTradeChange : public FieldAction<DbActionAutoTradeChange> {
public:
    static constexpr Sv2ClActionType kType = Sv2ClActionType::AutoTradeChange;

    enum class Kind : std::uint8_t {
        RemoveStop = 0, // the stop at the value's low byte
        MoveStop = 1,   // from the low byte to the second byte
        SetFlag1 = 2,
        ClearFlag1 = 3,
        SetFlag2 = 4,
        ClearFlag2 = 5,
    };

    DbActionAutoTradeChange() = default;
    DbActionAutoTradeChange(Database::AutoTradeLogic* route, std::int32_t value, Kind kind);

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        v.id(self.m_route);
        v.field(self.m_value, self.m_kind);
    }

    void execute(ActionContext& context) override;

    Database::AutoTradeLogic* route() const { return m_route.get(); }
    std::int32_t value() const { return m_value; }
    // The kind byte as carried (kinds beyond the enumeration change nothing).
    std::uint8_t kind() const { return m_kind; }

private:
    Core::RefPtr<Database::AutoTradeLogic> m_route;
    std::int32_t m_value = 0;
    std::uint8_t m_kind = 0;
};

} // namespace Shared
