#pragma once
// The missions of the running game: the registered mission scripts and the logics of the missions
// that run. No mission script is registered yet, so no logic ever runs.
namespace Server {

class ServerData;

class MissionManager {
public:
    MissionManager() = default;
    MissionManager(const MissionManager&) = delete;
    MissionManager& operator=(const MissionManager&) = delete;

    ServerData* server() const { return m_server; }
    void setServer(ServerData* server) { m_server = server; }

    // Registers every mission script.
    void registerScripts() {}
    // Lets the logics of missions that have finished go.
    void update() {}
    // Stops and lets go every running logic.
    void stopAll() {}
    // Forgets the scripts and the server.
    void clear() { m_server = nullptr; }

private:
    ServerData* m_server = nullptr;
};

} // namespace Server
