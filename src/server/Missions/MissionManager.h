#pragma once
// The missions of the running game: the registered mission scripts and the logics of the missions
// that run. The scripts decide whether a mission of a kind can start and which offers a town
// makes; until scripts are registered, no mission starts, no offer is made and no logic runs.
#include <cstdint>
#include <optional>

namespace Database {
class Mission;
class Town;
class Trader;
} // namespace Database

namespace Server {

class ServerData;

// What the registered mission scripts answer for the manager.
class MissionScripts {
public:
    virtual ~MissionScripts() = default;
    // Starts a mission of the kind (its key) for the trader in the town when the kind's limits and
    // its setup allow it, queueing the mission's creation; whether a mission was created.
    virtual bool createMission(ServerData& server, Database::Trader& trader, Database::Town* town,
                               std::uint32_t kindKey) = 0;
    // Makes the town's offers of the category to the trader.
    virtual void offerMissions(ServerData& server, Database::Trader& trader, Database::Town& town,
                               std::uint32_t category) = 0;
};

class MissionManager {
public:
    MissionManager() = default;
    MissionManager(const MissionManager&) = delete;
    MissionManager& operator=(const MissionManager&) = delete;

    ServerData* server() const { return m_server; }
    void setServer(ServerData* server) { m_server = server; }

    // Registers every mission script.
    void registerScripts() {}
    // The scripts the manager asks; none leaves every mission unstarted. The manager does not own
    // them.
    void setScripts(MissionScripts* scripts) { m_scripts = scripts; }
    // Re-attaches a returning player's running missions to their logics. The logics follow the
    // world's list of running missions (logicIndex), so a loaded world's missions are found as
    // they are and nothing is kept apart to re-attach.
    void restore(Database::Trader&) {}
    // Lets the logics of missions that have finished go.
    void update() {}
    // Stops and lets go every running logic.
    void stopAll() {}
    // Forgets the scripts and the server.
    void clear()
    {
        m_server = nullptr;
        m_scripts = nullptr;
    }

    // Tries to start a mission of the kind for the trader in the town; whether one was created.
    bool createMission(Database::Trader& trader, Database::Town* town, std::uint32_t kindKey)
    {
        return m_server != nullptr && m_scripts != nullptr && m_scripts->createMission(*m_server, trader, town, kindKey);
    }
    // The town's mission offers of the category, for the trader.
    void offerMissions(Database::Trader& trader, Database::Town& town, std::uint32_t category)
    {
        if (m_server != nullptr && m_scripts != nullptr) {
            m_scripts->offerMissions(*m_server, trader, town, category);
        }
    }

    // The index of the mission's running logic, the dynamic number of the messages for that logic
    // alone. The manager runs one logic for each running mission of the world, in the order of the
    // world's list; none for a mission that is not running.
    std::optional<std::uint16_t> logicIndex(const Database::Mission& mission) const;
    // Ends the mission: it leaves the world's lists, on the clients too. Nothing without a server.
    void removeMission(Database::Mission& mission);

private:
    ServerData* m_server = nullptr;
    MissionScripts* m_scripts = nullptr;
};

} // namespace Server
