#pragma once
#include "client/Action/Receive/ClientOnlyAction.h"

#include <cstdint>

namespace Client {

// A selection of the player in a slot could not be made: that player's client shows user
// message 24 with the value.
class ActionMessageSelectionFailed : public ClientOnlyAction<ActionMessageSelectionFailed> {
public:
    static constexpr Shared::Sv2ClActionType kType = Shared::Sv2ClActionType::MessageSelectionFailed;
    static constexpr ReceiveContext kContext = ReceiveContext::Client;
    static constexpr std::uint32_t kMessageKind = 24;

    explicit ActionMessageSelectionFailed(ClientData* client) : ReceivedAction(client) {}

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        v.field(self.m_slot, self.m_value);
    }

    void execute(Shared::ActionContext& context) override;

    std::uint8_t slot() const { return m_slot; }
    std::uint8_t value() const { return m_value; }

private:
    std::uint8_t m_slot = 0;
    std::uint8_t m_value = 0;
};

} // namespace Client
