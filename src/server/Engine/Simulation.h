#pragma once
// The world as the server runs it: the step timer that turns real time into owed steps, the
// world record, the real time played, and the cursor of the world's dated history.
#include "database/World/World.h"
#include "database/World/WorldOwner.h"
#include "shared/NewGameSettings.h"
#include "shared/Sync/StepTimer.h"

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

namespace Shared {
class DataMgr;
}

namespace Server {

class ServerData;

class Simulation {
public:
    // Makes the world of a new game at a step; none set, the game layer makes it by the rules.
    using WorldCreator =
        std::function<Database::WorldOwner(ServerData&, std::uint32_t step, const Shared::NewGameSettings&)>;

    static constexpr std::uint32_t kNever = 0xFFFFFFFF;
    // From this campaign stage on the history is not played.
    static constexpr std::uint8_t kNoHistoryStage = 16;

    explicit Simulation(const Shared::DataMgr& rules);
    Simulation(const Simulation&) = delete;
    Simulation& operator=(const Simulation&) = delete;

    void setServer(ServerData* server) { m_server = server; }
    // Tests put their own world maker in place of the rules'.
    void setWorldCreator(WorldCreator creator) { m_creator = std::move(creator); }

    // Forgets the world and the time played and holds the clock at the reading; a fast speed
    // falls back to the normal one.
    bool reset(std::uint64_t ticks);
    void createWorld(std::uint32_t step, const Shared::NewGameSettings& settings);
    // A saved world, read checked; false (and no world) for bytes that hold none or one of a
    // newer version.
    bool loadWorld(std::span<const std::uint8_t> bytes);
    // The world's save form, as a saved game stores it: the real time played since the last save
    // goes into the world's play time first. False (and nothing written) without a world.
    bool saveWorld(std::vector<std::uint8_t>& bytes);
    // One step of the world.
    void step();
    // Plays the history rows due at the step.
    void runChronicle(std::uint32_t step);
    // Takes the world apart and lets it go.
    void dropWorld();

    std::uint32_t currentStep() const { return m_world ? m_world->worldTime() : 0; }
    Shared::StepTimer& timer() { return m_timer; }
    Database::World* world() const { return m_world.get(); }
    float lastFrameSeconds() const { return m_lastFrameSeconds; }
    void setLastFrameSeconds(float seconds) { m_lastFrameSeconds = seconds; }
    float playedSeconds() const { return m_playedSeconds; }
    void addPlayedSeconds(float seconds) { m_playedSeconds += seconds; }
    void setPlayedSeconds(float seconds) { m_playedSeconds = seconds; }
    bool pauseOnTrade() const { return m_pauseOnTrade; }
    void setPauseOnTrade(bool on) { m_pauseOnTrade = on; }

    std::uint32_t chronicleNextStep() const { return m_chronicleNext; }
    std::int32_t chronicleRunning() const { return m_chronicleRunning; }

private:
    void resetChronicle();
    void upgradeWorldTables();

    const Shared::DataMgr& m_rules;
    ServerData* m_server = nullptr;
    Shared::StepTimer m_timer;
    Database::WorldOwner m_world;
    WorldCreator m_creator;
    float m_lastFrameSeconds = 0.0f;
    float m_playedSeconds = 0.0f;
    bool m_pauseOnTrade = false;
    std::uint32_t m_chronicleNext = 0;
    std::int32_t m_chronicleIndex = -1;
    std::int32_t m_chronicleRunning = -1;
};

} // namespace Server
