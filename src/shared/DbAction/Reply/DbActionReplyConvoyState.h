#pragma once
#include "core/RefPtr.h"
#include "database/Fleet/Convoy.h"
#include "database/Traders/Trader.h"
#include "shared/DbAction/FieldAction.h"

#include <cstdint>
#include <utility>
#include <vector>

namespace Shared {

// The changed conditions of a trader's convoys, applied in stream order.
class DbActionReplyConvoyState : public FieldAction<DbActionReplyConvoyState> {
public:
    static constexpr Sv2ClActionType kType = Sv2ClActionType::ReplyConvoyState;
    static constexpr std::uint32_t kEnd = 0xFFFFFFFF;

    DbActionReplyConvoyState() = default;
    explicit DbActionReplyConvoyState(Database::Trader* trader);

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        // The writer takes the pairs from the trader's changed convoys, and the reader's list
        // ends at an id of 0 or below and skips ids of no convoy: no list form does so.
        v.custom(self, writeConditions, readConditions);
    }

    void execute(ActionContext& context) override;

    using Condition = std::pair<Core::RefPtr<Database::Convoy>, std::uint8_t>;
    const std::vector<Condition>& conditions() const { return m_conditions; }

private:
    static void writeConditions(const DbActionReplyConvoyState& self, Translation& translation, ActionWriter& out);
    static void readConditions(DbActionReplyConvoyState& self, Translation& translation, ActionReader& in);

    Core::RefPtr<Database::Trader> m_trader;
    std::vector<Condition> m_conditions; // as read
};

} // namespace Shared
