#pragma once
// How much each peer may chat. A peer's lines come as a burst, then so many more a second; a
// line past that is not relayed. A peer that keeps sending past it (so many lines refused with
// no pause of kForgiveSeconds between two of them) is to be disconnected. Time is the server's
// frame time; a clock that goes back gains no lines. The host's own client is not limited.
#include <cstdint>
#include <map>

namespace Server {

class ChatLimit {
public:
    struct Rate {
        std::uint32_t burst = 8;
        double linesPerSecond = 2.0;
        std::uint32_t dropAfter = 16; // refused lines
    };
    enum class Verdict { Relay, Refuse, Drop };
    // Seconds after the last refused line that forget the refused ones.
    static constexpr double kForgiveSeconds = 10.0;

    void setRate(const Rate& rate) { m_rate = rate; }
    const Rate& rate() const { return m_rate; }

    // A line of the peer at the time (seconds).
    Verdict take(std::uint64_t peer, double seconds);
    // The peer has gone: a later one with its GUID starts afresh.
    void forget(std::uint64_t peer) { m_peers.erase(peer); }
    void clear() { m_peers.clear(); }

private:
    struct Peer {
        double lines = 0.0; // may still be sent now
        double last = 0.0;
        std::uint32_t refused = 0;
        double lastRefused = 0.0;
    };

    Rate m_rate;
    std::map<std::uint64_t, Peer> m_peers;
};

} // namespace Server
