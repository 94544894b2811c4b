#pragma once
#include "client/Simulation/ClientSeaMap.h"
#include "core/MT19937.h"
#include "core/RefPtr.h"
#include "database/Geometry/Vector4.h"
#include "database/World/WorldOwner.h"
#include "shared/Sync/StepTimer.h"

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace Database {
class Projectile;
class SeaBattle;
class SeaBattleShip;
class World;
} // namespace Database

namespace Shared {
class DataMgr;
class NavMap;
} // namespace Shared

namespace Client {

class ClientData;
class MessageSimuTimeStep;

// The client's own fixed-step clock and its side of the real-time sea battle: each frame it
// runs the steps owed while a world is present and the client is not paused, stepping the
// running real-time battles on the client's copy of the data and telling the views about every
// shot and changed battle ship; the battle sounds of the observed battle start here. The sea map
// steps with the server's clock instead (worldStep), so the copy's convoys stand where the
// server's do whatever the frame rates of the two. Main thread only.
class Simulation {
public:
    // Report channel of the client simulation.
    static constexpr std::uint32_t kReportChannel = 30005;
    // Speed index of the normal game speed.
    static constexpr std::int32_t kNormalSpeed = 2;
    // Above this speed index at most kFastShotSounds shots of a group sound.
    static constexpr std::int32_t kFastSpeedAbove = 8;
    static constexpr std::uint32_t kFastShotSounds = 2;
    static constexpr std::uint32_t kShotSounds = 255;
    // Change kinds of the projectile and battle-ship messages.
    static constexpr std::uint32_t kProjectileCreated = 0;
    static constexpr std::uint32_t kBattleShipChanged = 1;
    static constexpr std::uint32_t kProjectileRemoved = 2;
    // The battle sounds by index; a shot of ammunition kind k sounds index k + 1.
    static constexpr std::array<const char*, 7> kBattleSounds = {
        "vl/battle/atmo/hitOne",          "vl/battle/atmo/shotOne",         "vl/battle/atmo/chainshot_cannon",
        "vl/battle/atmo/leadshot_cannon", "vl/battle/atmo/debrisHitWater",  "vl/battle/atmo/sinkingShipOne",
        "vl/battle/atmo/fireOne"};
    static constexpr std::uint32_t kHitSound = 0;
    static constexpr std::uint32_t kWaterSound = 4;
    static constexpr std::uint32_t kSinkingSound = 5;

    // A shot with the group of shots it belongs to.
    struct Shot {
        Core::RefPtr<Database::Projectile> projectile;
        std::uint32_t group = 0;
    };
    // What one step of a battle yields.
    struct StepResult {
        std::vector<Shot> created;
        std::vector<Shot> removed;
        std::vector<Core::RefPtr<Database::SeaBattleShip>> changedShips;
    };
    // One step of a battle with the client's random generator.
    using BattleStep = std::function<void(Database::SeaBattle& battle, Core::MT19937& random, StepResult& result)>;

    // One row of the shot-sound table: how many shots of a group of a battle were counted.
    struct ShotCount {
        std::uint32_t shots = 0;
        std::uint32_t group = 0;
        const Database::SeaBattle* battle = nullptr;
    };

    // Paused, without a world; its random generator seeded with 5489.
    Simulation();
    ~Simulation();
    Simulation(const Simulation&) = delete;
    Simulation& operator=(const Simulation&) = delete;

    // Takes the client and the rule tables; the first call seeds the random generator from the
    // step timer's last reading. The normal speed, and the time-step message. True.
    bool init(ClientData* client, const Shared::DataMgr& rules);
    // Only while no world is held: keeps the world and binds the sea map to it.
    void setWorld(Database::World* world);
    // The navigation map the client's sea map routes convoys through, from the next init on.
    void setNavMap(const Shared::NavMap* navMap) { m_navMap = navMap; m_seaMap.setMaps(m_rules, navMap); }
    const Shared::NavMap* navMap() const { return m_navMap; }
    // The server's clock moved to the step: one past the world's time is a step of the world,
    // which the sea map takes at once (and works out the fog of war anew), before anything later
    // in the stream applies; any other value is taken as it comes. Nothing without a world.
    void worldStep(std::uint32_t step);
    // Takes the world apart and clears the sea map (leaving a game).
    void reset();
    void shutdown();
    // Pausing stops the steps; resuming owes nothing for the paused time.
    void paused(bool pause);
    // Once per frame, from the client's update; the sea map then takes the steps it still owes.
    void update();
    // Plays the battle sound of the index at the world position as the current view hears it.
    void playBattleSound(std::uint32_t index, const Database::Vector4& position);
    // The sinking sound, for a ship of the observed battle.
    void onShipSinking(Database::SeaBattleShip* ship);

    // The shared battle step unless a test puts its own in place.
    void setBattleStep(BattleStep step) { m_battleStep = std::move(step); }
    // The shared client-side battle step: its launched and finished shots, grouped by shooter
    // (its place among the battle's ships), and every ship whose guns fired or reloaded.
    static void sharedBattleStep(const Shared::DataMgr& rules, Database::SeaBattle& battle, Core::MT19937& random,
                                 StepResult& result);

    ClientData* owner() const { return m_owner; }
    // None before the first init.
    Shared::StepTimer* timer() { return m_timer ? &*m_timer : nullptr; }
    Core::MT19937& random() { return m_random; }
    ClientSeaMap& seaMap() { return m_seaMap; }
    Database::World* world() const { return m_world.get(); }
    // The rule tables given at init; none before.
    const Shared::DataMgr* rules() const { return m_rules; }
    bool worldReady() const { return m_worldReady; }
    bool isPaused() const { return m_paused; }
    bool initialised() const { return m_initialised; }
    const std::vector<ShotCount>& shotCounts() const { return m_shotCounts; }

private:
    void stepBattles();
    void presentStep(Database::SeaBattle& battle, bool observed, const StepResult& result);
    void countShot(const Database::SeaBattle& battle, bool observed, const Shot& shot);
    Database::SeaBattle* observedBattle() const;

    ClientData* m_owner = nullptr;
    const Shared::DataMgr* m_rules = nullptr;
    const Shared::NavMap* m_navMap = nullptr;
    std::optional<Shared::StepTimer> m_timer;
    Core::MT19937 m_random;
    ClientSeaMap m_seaMap;
    Database::WorldOwner m_world;
    bool m_worldReady = false;
    bool m_paused = true;
    bool m_initialised = false;
    std::vector<ShotCount> m_shotCounts;
    Core::RefPtr<MessageSimuTimeStep> m_timeStep;
    BattleStep m_battleStep;
};

} // namespace Client
