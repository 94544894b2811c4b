#pragma once
#include "core/RefPtr.h"
#include "shared/DbAction/ActionBase.h"

#include <cstdint>
#include <utility>
#include <vector>

namespace Database {
class Convoy;
class Trader;
} // namespace Database

namespace Shared {

// The changed conditions of a trader's convoys, applied in stream order.
// pairs of id Convoy (above 0) and condition u8, ended by u32 -1 (any id of 0 or below ends them)
class DbActionReplyConvoyState : public Sv2ClAction {
public:
    static constexpr Sv2ClActionType kType = Sv2ClActionType::ReplyConvoyState;
    static constexpr std::uint32_t kEnd = 0xFFFFFFFF;

    DbActionReplyConvoyState();
    explicit DbActionReplyConvoyState(Database::Trader* trader);
    ~DbActionReplyConvoyState() override;

    void execute(ActionContext& context) override;
    void write(Translation& translation, ActionWriter& out) const override;
    void read(Translation& translation, ActionReader& in) override;

    using Condition = std::pair<Core::RefPtr<Database::Convoy>, std::uint8_t>;
    const std::vector<Condition>& conditions() const { return m_conditions; }

private:
    Core::RefPtr<Database::Trader> m_trader;
    std::vector<Condition> m_conditions; // as read
};

} // namespace Shared
