/*
 * Keeps a token bucket for each peer: take() refills the allowance by the time passed, caps it at
 * the burst, then spends one line or counts a refusal.
 */
#include "server/Engine/ChatLimit.h"

#include <algorithm>

namespace Server {

ChatLimit::Verdict ChatLimit::take(std::uint64_t peer, double seconds)
{
    const auto [found, fresh] = m_peers.try_emplace(peer);
    Peer& state = found->second;
    const double burst = m_rate.burst;
    if (fresh) {
        state.lines = burst;
        state.last = seconds;
    }
    if (seconds > state.last) {
        // At 2 lines a second, 0.25 seconds after running empty gives 0.5, still short of a whole
        // line.
        state.lines = std::min(burst, state.lines + (seconds - state.last) * m_rate.linesPerSecond);
    }
    state.last = std::max(state.last, seconds);
    if (state.refused > 0 && seconds - state.lastRefused >= kForgiveSeconds) {
        state.refused = 0;
    }
    if (state.lines >= 1.0) {
        state.lines -= 1.0;
        return Verdict::Relay;
    }
    ++state.refused;
    state.lastRefused = seconds;
    return state.refused >= m_rate.dropAfter ? Verdict::Drop : Verdict::Refuse;
}

} // namespace Server
