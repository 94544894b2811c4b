#pragma once
#include "client/Action/Receive/ClientOnlyAction.h"
#include "core/RefPtr.h"
#include "database/Traders/Trader.h"

#include <cstdint>

namespace Client {

// An event video for one trader's player, or without a trader for every player. Video 5 naming the
// local player with his home town's index in its parameter also gives an advisor hint.
class ActionMessageVideo : public ClientOnlyAction<ActionMessageVideo> {
public:
    static constexpr Shared::Sv2ClActionType kType = Shared::Sv2ClActionType::MessageVideo;
    static constexpr ReceiveContext kContext = ReceiveContext::Client;
    static constexpr std::uint32_t kHomeTownVideo = 5;
    static constexpr std::uint32_t kHomeTownHint = 9;

    explicit ActionMessageVideo(ClientData* client) : ReceivedAction(client) {}

    // The trader's id is kept as it came: 0 names every player, an id the client does not hold
    // names a trader that is not the local player.
    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        v.id(self.m_trader, self.m_traderId);
        v.field(self.m_video, self.m_parameter);
    }

    void execute(Shared::ActionContext& context) override;

    Database::Trader* trader() const { return m_trader.get(); }
    std::uint32_t video() const { return m_video; }
    std::uint32_t parameter() const { return m_parameter; }

private:
    Core::RefPtr<Database::Trader> m_trader;
    std::uint32_t m_traderId = 0;
    std::uint32_t m_video = 0;
    std::uint32_t m_parameter = 0;
};

} // namespace Client
