#pragma once
#include "platform/net/PluginInterface2.h"
#include "platform/net/RakNetGUID.h"
#include "platform/net/SystemAddress.h"

#include <cstdint>
#include <vector>

namespace net {

class NatPunchthroughDebugInterface;

// The client side of punch-through (NatPunchthroughProtocol.h): asks the facilitator for a route
// to a GUID, takes part when the facilitator asks on another's behalf, probes the partner and
// hands out 69 or 68. Failures the facilitator reports (64 to 67) pass on to the owner.
class NatPunchthroughClient : public PluginInterface2 {
public:
    struct Timing {
        std::uint32_t probeIntervalMs = 50;
        std::uint32_t giveUpMs = 5000; // from the facilitator's go to 68
    };

    // Sends the request; false when the facilitator is not connected. The facilitator becomes
    // the one whose messages are taken.
    bool OpenNAT(RakNetGUID destination, const SystemAddress& facilitator);
    // The system whose punch-through messages are taken; those of others are dropped.
    void SetFacilitator(const SystemAddress& facilitator) { m_facilitator = facilitator; }
    void SetDebugInterface(NatPunchthroughDebugInterface* debugInterface) { m_debug = debugInterface; }
    void SetTiming(const Timing& timing) { m_timing = timing; }

    void Update() override;
    PluginReceiveResult OnReceive(Packet* packet) override;
    void OnRakPeerShutdown() override { m_punches.clear(); }

private:
    struct Punch {
        RakNetGUID partner;
        SystemAddress partnerAddress;
        bool requester = false;
        bool succeeded = false;    // kept until the deadline to answer the partner's probes
        std::uint64_t deadline = 0;
        std::uint64_t nextProbe = 0;
    };

    PluginReceiveResult onConnectAtTime(const Packet& packet);
    PluginReceiveResult onMostRecentPortRequest(const Packet& packet);
    PluginReceiveResult onOutOfBand(const Packet& packet);
    void sendProbe(std::uint8_t kind, const SystemAddress& to);
    void debugText(const char* format, ...) __attribute__((format(printf, 2, 3)));

    std::vector<Punch> m_punches;
    SystemAddress m_facilitator;
    Timing m_timing;
    NatPunchthroughDebugInterface* m_debug = nullptr;
};

} // namespace net
