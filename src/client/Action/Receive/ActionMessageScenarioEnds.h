#pragma once
#include "client/Action/Receive/ClientOnlyAction.h"

#include <cstdint>

namespace Client {

// A scenario ended with a score: a score better than the best one kept for its game mode is kept
// and the progress file written at once.
class ActionMessageScenarioEnds : public ClientOnlyAction<ActionMessageScenarioEnds> {
public:
    static constexpr Shared::Sv2ClActionType kType = Shared::Sv2ClActionType::MessageScenarioEnds;
    static constexpr ReceiveContext kContext = ReceiveContext::Client;

    explicit ActionMessageScenarioEnds(ClientData* client) : ReceivedAction(client) {}

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        v.field(self.m_gameMode, self.m_score);
    }

    void execute(Shared::ActionContext& context) override;

    std::uint8_t gameMode() const { return m_gameMode; }
    std::int32_t score() const { return m_score; }

private:
    std::uint8_t m_gameMode = 0;
    std::int32_t m_score = 0;
};

} // namespace Client
