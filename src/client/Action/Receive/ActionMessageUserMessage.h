#pragma once
#include "client/Action/Receive/ClientOnlyAction.h"
#include "core/RefPtr.h"
#include "database/Traders/Trader.h"

#include <cstdint>

namespace Client {

// A user message for a trader's player: the local player's messages proxy shows it and plays its
// sound. Kinds beyond the proxy's last are dropped.
class ActionMessageUserMessage : public ClientOnlyAction<ActionMessageUserMessage> {
public:
    static constexpr Shared::Sv2ClActionType kType = Shared::Sv2ClActionType::MessageUserMessage;
    static constexpr ReceiveContext kContext = ReceiveContext::Client;

    explicit ActionMessageUserMessage(ClientData* client) : ReceivedAction(client) {}

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        v.ref(self.m_trader);
        v.field(self.m_kind, self.m_second, self.m_third, self.m_value);
    }

    void execute(Shared::ActionContext& context) override;

    Database::Trader* trader() const { return m_trader.get(); }
    std::uint8_t kind() const { return m_kind; }
    std::uint8_t second() const { return m_second; }
    std::uint8_t third() const { return m_third; }
    std::uint32_t value() const { return m_value; }

private:
    Core::RefPtr<Database::Trader> m_trader;
    std::uint8_t m_kind = 0;
    std::uint8_t m_second = 0;
    std::uint8_t m_third = 0;
    std::uint32_t m_value = 0;
};

} // namespace Client
