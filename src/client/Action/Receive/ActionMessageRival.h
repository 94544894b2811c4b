/*
 * Declares a received message whose field visitor fills the trader, the town and two plain values,
 * which execute later hands to the video proxy.
 */
#pragma once
#include "client/Action/Receive/ClientOnlyAction.h"
#include "core/RefPtr.h"
#include "database/Towns/Town.h"
#include "database/Traders/Trader.h"

#include <cstdint>

namespace Client {

// A rival's message for a trader's player: the local player's video proxy queues it with the
// town it concerns.
class ActionMessageRival : public ClientOnlyAction<ActionMessageRival> {
public:
    static constexpr Shared::Sv2ClActionType kType = Shared::Sv2ClActionType::MessageRival;
    static constexpr ReceiveContext kContext = ReceiveContext::Client;

    explicit ActionMessageRival(ClientData* client) : ReceivedAction(client) {}

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        // The visitor meets trader, town, value and flag in this order, so a reader that takes
        // them in sequence depends on it staying the same as the sender's.
        v.ref(self.m_trader);
        v.ref(self.m_town);
        v.field(self.m_value, self.m_flag);
    }

    void execute(Shared::ActionContext& context) override;

    Database::Trader* trader() const { return m_trader.get(); }
    Database::Town* town() const { return m_town.get(); }
    std::uint32_t value() const { return m_value; }
    std::uint8_t flag() const { return m_flag; }

private:
    Core::RefPtr<Database::Trader> m_trader;
    // May be null, in which case execute queues nothing.
    Core::RefPtr<Database::Town> m_town;
    std::uint32_t m_value = 0;
    std::uint8_t m_flag = 0;
};

} // namespace Client
