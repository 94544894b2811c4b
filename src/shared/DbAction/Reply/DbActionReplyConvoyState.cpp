/*
 * Passes convoy conditions as pairs of id and byte up to an end mark. The writer takes them from
 * the trader's convoys, while the reader fills m_conditions, which execute applies; an action that
 * was built from a trader and not read therefore changes nothing.
 */
#include "shared/DbAction/Reply/DbActionReplyConvoyState.h"

namespace Shared {

DbActionReplyConvoyState::DbActionReplyConvoyState(Database::Trader* trader) : m_trader(trader) {}

void DbActionReplyConvoyState::execute(ActionContext&)
{
    for (const Condition& condition : m_conditions) {
        condition.first->setCondition(condition.second);
    }
}

void DbActionReplyConvoyState::writeConditions(const DbActionReplyConvoyState& self, Translation&, ActionWriter& out)
{
    if (self.m_trader) {
        for (const Core::RefPtr<Database::Convoy>& convoy : self.m_trader->convoys) {
            // An id of 0 or below would end the reader's loop early, so such a convoy is left out.
            if (convoy && (convoy->changeBits() & Database::Convoy::kChangeCondition) != 0 &&
                static_cast<std::int32_t>(convoy->id()) > 0) {
                out.u32(convoy->id());
                out.u8(convoy->condition());
            }
        }
    }
    // As signed this is -1, which stops the reader; it is written without a trader too.
    out.u32(kEnd);
}

void DbActionReplyConvoyState::readConditions(DbActionReplyConvoyState& self, Translation& translation,
                                              ActionReader& in)
{
    for (std::uint32_t id = in.u32(); static_cast<std::int32_t>(id) > 0 && !in.failed(); id = in.u32()) {
        // Read before the lookup, so that an unknown id does not shift the stream.
        const std::uint8_t condition = in.u8();
        auto* convoy = dynamic_cast<Database::Convoy*>(translation.find(id));
        if (convoy != nullptr && !in.failed()) {
            self.m_conditions.emplace_back(convoy, condition);
        }
    }
}

} // namespace Shared
