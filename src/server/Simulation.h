#pragma once
// The world's clock and the world itself as the server runs them: the step timer that turns real
// time into owed steps, the world record, the last frame time and the real time played.
#include "core/RefPtr.h"
#include "database/World/World.h"
#include "shared/Sync/StepTimer.h"

#include <cstdint>

namespace Shared {
class DataMgr;
}

namespace Server {

class ServerData;

class Simulation {
public:
    explicit Simulation(const Shared::DataMgr& rules) : m_timer(rules) {}
    Simulation(const Simulation&) = delete;
    Simulation& operator=(const Simulation&) = delete;

    Shared::StepTimer& timer() { return m_timer; }
    Database::World* world() const { return m_world.get(); }
    void setServer(ServerData* server) { m_server = server; }

    float lastFrameSeconds() const { return m_lastFrameSeconds; }
    float playedSeconds() const { return m_playedSeconds; }

private:
    ServerData* m_server = nullptr;
    Shared::StepTimer m_timer;
    Core::RefPtr<Database::World> m_world;
    float m_lastFrameSeconds = 0.0f;
    float m_playedSeconds = 0.0f;
    bool m_pauseOnTrade = false;
    std::uint32_t m_chronicleCursor = 0;
};

} // namespace Server
