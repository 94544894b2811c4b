#pragma once
// The authoritative simulation server of one game: it owns the world and everything that changes
// it, runs the world forward one frame at a time on the server thread, executes the clients'
// requests and writes the actions that tell the clients what changed.
#include "core/MT19937.h"
#include "server/EventQueue.h"

#include <array>
#include <cstdint>

namespace Server {

class ServerData {
public:
    // Pause reasons: the system's own (no world, loading, the end of a game) and a real-time sea
    // battle awaiting its decision; the clients' reasons are the bits from 4 up.
    static constexpr std::uint32_t kSystemPause = 0x1;
    static constexpr std::uint32_t kSeaBattlePause = 0x2;

    ServerData() = default;
    ServerData(const ServerData&) = delete;
    ServerData& operator=(const ServerData&) = delete;

    std::uint32_t pauseReasons() const { return m_pauseReasons; }
    bool preSimulating() const { return m_preSimulating; }
    bool initialised() const { return m_initialised; }

    EventQueue& eventQueue() { return m_events; }
    Core::MT19937& random() { return m_random; }

private:
    std::uint32_t m_pauseReasons = kSystemPause;
    bool m_preSimulating = false;
    bool m_initialised = false;
    EventQueue m_events;
    Core::MT19937 m_random{Core::MT19937::kDefaultSeed};
    std::uint32_t m_startStep = 0;
    std::array<std::int32_t, 2> m_savedSpeeds{2, 2};
};

} // namespace Server
