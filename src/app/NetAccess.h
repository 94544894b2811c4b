#pragma once
#include "core/RefPtr.h"
#include "network/System.h"

#include <cstdint>
#include <span>
#include <vector>

// The network side of the game, held by the game: the game connection of a hosted or joined
// game, the peers that joined a hosted one, and how far joining and the server list have got.
// Worked on the server thread.
class NetAccess {
public:
    // The game connection; none while no game is hosted or joined.
    Core::RefPtr<Network::System> gameConnection;
    // Host: the GUIDs of the clients that joined.
    std::vector<std::uint64_t> joinedPeers;
    bool host = false;
    std::int32_t joinState = 0;
    std::int32_t infoState = 0;
    std::uint32_t queriedServerId = 0;
    std::uint32_t requestedServerId = 0;
    // Seconds of the server thread's clock.
    float now = 0.0f;
    float infoDeadline = 0.0f;

    // Not host, nothing joined or queried, the clocks at 0.
    void reset()
    {
        host = false;
        joinState = 0;
        infoState = 0;
        queriedServerId = 0;
        requestedServerId = 0;
        now = 0.0f;
        infoDeadline = 0.0f;
    }

    // A server action stream to every joined peer (nothing for an empty stream).
    void sendToPeers(std::span<const std::uint8_t> stream);
    // A server action stream to the joined peer with the GUID (nothing for an empty stream or a
    // GUID that has not joined).
    void sendToPeer(std::span<const std::uint8_t> stream, std::uint64_t guid);
    // One step of a joined game's network side at the clock's seconds: joining, the server list
    // and its information queries.
    void update(float seconds);
};
