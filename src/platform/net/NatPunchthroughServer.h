#pragma once
#include "platform/net/PluginInterface2.h"
#include "platform/net/RakNetGUID.h"

#include <cstdint>
#include <vector>

namespace net {

// The facilitator of punch-through (NatPunchthroughProtocol.h): pairs a requester with its
// target when both are connected here and the target answers in time.
class NatPunchthroughServer : public PluginInterface2 {
public:
    // How long the target has to take part before the requester hears 65.
    explicit NatPunchthroughServer(std::uint32_t targetAnswerMs = 2000) : m_targetAnswerMs(targetAnswerMs) {}

    void Update() override;
    PluginReceiveResult OnReceive(Packet* packet) override;
    void OnClosedConnection(const SystemAddress& systemAddress, RakNetGUID rakNetGUID,
                            PI2_LostConnectionReason lostConnectionReason) override;
    void OnRakPeerShutdown() override { m_sessions.clear(); }

private:
    struct Session {
        RakNetGUID requester;
        RakNetGUID target;
        std::uint64_t deadline = 0;
    };

    void onRequest(const Packet& packet);
    void onTargetAnswer(const Packet& packet);
    void tell(RakNetGUID to, const std::vector<unsigned char>& bytes);

    std::vector<Session> m_sessions;
    std::uint32_t m_targetAnswerMs;
};

} // namespace net
