/*
 * Runs the client's share of the real-time sea battles and hands the world's clock on to the sea
 * map. Each frame update feeds the step timer, then stepBattles takes the steps that are due: each
 * real-time battle goes through m_battleStep, and presentStep turns the StepResult into queue
 * messages and sounds. The random generator and the table of shot counts live on from frame to
 * frame. init has to come first, since it creates the timer; setWorld then supplies the battles,
 * and worldStep moves the world's time independently of the frame.
 */
#include "client/Simulation/Simulation.h"

#include "client/ClientData.h"
#include "client/Ui/Observation.h"
#include "client/Sound/Sound.h"
#include "client/View/ViewMgr.h"
#include "client/MessageDatasetUpdate.h"
#include "client/Simulation/MessageSimuTimeStep.h"
#include "client/State/StateMgr.h"
#include "core/Messaging/MessageQueue.h"
#include "core/Report.h"
#include "database/Battles/Projectile.h"
#include "database/Battles/SeaBattle.h"
#include "database/Battles/SeaBattleShip.h"
#include "database/World/World.h"
#include "shared/Data/Files/DataMgr.h"
#include "shared/SeaBattle/SeaBattleFields.h"
#include "shared/SeaBattle/SeaBattleStep.h"
#include "shared/Sync/TimeInfo.h"

#include <algorithm>
#include <optional>
#include <utility>

namespace Client {

namespace {

// Stands for a shooter that is not in the battle's ship list; such shots of one battle share a
// single row of the sound table.
constexpr std::uint32_t kNoGroup = 0xFFFFFFFFu;

// The group of a shot: the place of its shooter among the battle's ships.
std::uint32_t shotGroup(const Database::SeaBattle& battle, const Database::Projectile& shot)
{
    const auto& ships = battle.ships();
    for (std::size_t i = 0; i < ships.size(); ++i) {
        if (ships[i].get() == shot.shooter()) {
            return static_cast<std::uint32_t>(i);
        }
    }
    return kNoGroup;
}

// A snapshot of a ship's guns, taken before and after a step. The comparison is exact, floats
// included, so a reload value that moves at all marks the ship as changed.
struct GunState {
    std::array<float, Database::ShipGuns::kSides> reload;
    std::array<std::uint8_t, Database::ShipGuns::kSides> firing;

    explicit GunState(const Database::SeaBattleShip& ship)
    {
        for (std::size_t side = 0; side < Database::ShipGuns::kSides; ++side) {
            reload[side] = ship.guns().sideReload[side];
            firing[side] = ship.guns().sideFiring[side];
        }
    }
    bool operator==(const GunState&) const = default;
};

// Holds the sound event system's lock while a sound starts.
class SoundEventLock {
public:
    explicit SoundEventLock(Sound& sound) : m_sound(sound) { m_sound.lockEvents(); }
    ~SoundEventLock() { m_sound.unlockEvents(); }
    // A copy would release the same lock a second time.
    SoundEventLock(const SoundEventLock&) = delete;
    SoundEventLock& operator=(const SoundEventLock&) = delete;

private:
    Sound& m_sound;
};

} // namespace

Simulation::Simulation() : m_random(Core::MT19937::kDefaultSeed) {}

// Defined here because MessageSimuTimeStep is complete in this place, while the header only
// declares it.
Simulation::~Simulation() = default;

bool Simulation::init(ClientData* client, const Shared::DataMgr& rules)
{
    m_owner = client;
    // The rule tables are compared by address: the same tables keep the timer and a step set
    // through setBattleStep, other tables replace both.
    if (!m_timer || m_rules != &rules) {
        m_timer.emplace(rules);
        m_rules = &rules;
        m_seaMap.setMaps(m_rules, m_navMap);
        // The lambda keeps this, which holds because a Simulation can be neither copied nor moved.
        m_battleStep = [this](Database::SeaBattle& battle, Core::MT19937& random, StepResult& result) {
            sharedBattleStep(*m_rules, battle, random, result);
        };
    }
    // Seeded once, so a later init goes on with the same run of random numbers.
    if (!m_initialised) {
        m_random.seed(static_cast<std::uint32_t>(m_timer->last()));
        m_initialised = true;
    }
    m_timer->setSpeed(kNormalSpeed);
    m_timeStep = Core::makeRef<MessageSimuTimeStep>();
    return true;
}

void Simulation::worldStep(std::uint32_t step)
{
    if (!m_world) {
        return;
    }
    // Compared before setWorldTime overwrites the old time: with the world at 99, step 100 lets
    // the sea map step, while 99 or 105 only hands it the new clock.
    const bool next = step == m_world->worldTime() + 1;
    m_world->setWorldTime(step);
    if (next) {
        m_seaMap.update();
    } else {
        m_seaMap.takeClockAt(step);
    }
}

void Simulation::setWorld(Database::World* world)
{
    // A second world is ignored until reset or shutdown has let go of the first.
    if (m_world || world == nullptr) {
        return;
    }
    m_world = Database::WorldOwner(Core::RefPtr<Database::World>(world));
    m_seaMap.bind(world, m_owner);
    m_worldReady = true;
}

void Simulation::reset()
{
    if (m_world) {
        m_world.reset();
        m_seaMap.clear();
    }
    m_shotCounts.clear();
    m_worldReady = false;
}

// Goes further than reset: the owner and the time-step message go too, so init is needed before
// the next use. The timer, the rules and the state of the random generator stay.
void Simulation::shutdown()
{
    m_seaMap.clear();
    m_world.reset();
    m_shotCounts.clear();
    m_worldReady = false;
    m_timeStep.reset();
    m_owner = nullptr;
}

void Simulation::paused(bool pause)
{
    if (pause) {
        m_paused = true;
    } else {
        // The timer is held at the present ticks before the flag clears; without time info its own
        // last reading serves. m_rules needs no test, as init sets it together with m_timer.
        if (m_timer) {
            const Shared::TimeInfo* time = m_owner != nullptr ? m_owner->getTimeInfo() : nullptr;
            m_timer->holdAt(time != nullptr ? time->ticks : m_timer->last(), m_rules->gameRules.stepLimit);
        }
        m_paused = false;
    }
    CORE_REPORT(kReportChannel, "Client::Simulation::paused", "%s",
                pause ? "Client pausiert (Simulation)" : "Client l\xC3\xA4uft (Simulation)");
}

void Simulation::update()
{
    if (m_timer && m_owner != nullptr) {
        if (const Shared::TimeInfo* time = m_owner->getTimeInfo()) {
            // The timer is fed during a pause as well and learns of it through the flag.
            m_timer->update(*time, m_paused);
        }
    }
    if (m_world) {
        // With a world, a pause ends the frame here, before the sea map; without one the sea map
        // is updated whether paused or not.
        if (m_paused) {
            return;
        }
        stepBattles();
    }
    m_seaMap.update();
}

void Simulation::stepBattles()
{
    if (m_timer) {
        // A frame may owe several steps or none. The list is copied anew for each step, so a
        // battle that left it in one step is not stepped in the next.
        while (m_timer->takeStep()) {
            // A battle that ends while it is stepped leaves the list: step a copy.
            const std::vector<Core::RefPtr<Database::SeaBattle>> battles(m_world->seaBattles().begin(),
                                                                         m_world->seaBattles().end());
            for (const Core::RefPtr<Database::SeaBattle>& battle : battles) {
                if (!battle || !battle->realTime()) {
                    continue;
                }
                // Settled before the step, so all sounds of this step follow the observation as it
                // stood when the step began.
                const bool observed = battle.get() == observedBattle();
                StepResult result;
                if (m_battleStep) {
                    m_battleStep(*battle, m_random, result);
                }
                presentStep(*battle, observed, result);
            }
        }
    }
    // Posted once per call, however many steps ran. Without time info the message keeps the
    // seconds it last carried.
    if (m_timeStep && m_owner != nullptr) {
        if (const Shared::TimeInfo* time = m_owner->getTimeInfo()) {
            m_timeStep->setSeconds(time->seconds);
        }
        if (Core::MessageQueue* queue = m_owner->getMessageQueue()) {
            queue->post(*m_timeStep);
        }
    }
}

// Created shots are handled before removed ones, so a shot that starts and ends within one step is
// first counted and then clears its group's count.
void Simulation::presentStep(Database::SeaBattle& battle, bool observed, const StepResult& result)
{
    Core::MessageQueue* queue = m_owner != nullptr ? m_owner->getMessageQueue() : nullptr;
    for (const Shot& shot : result.created) {
        if (queue != nullptr) {
            MessageProjectileUpdate::post(*queue, kProjectileCreated, shot.projectile.get());
        }
        countShot(battle, observed, shot);
    }
    for (const Shot& shot : result.removed) {
        if (queue != nullptr) {
            MessageProjectileUpdate::post(*queue, kProjectileRemoved, shot.projectile.get());
        }
        Sound* sound = m_owner != nullptr ? m_owner->getSound() : nullptr;
        if (observed && sound != nullptr && shot.projectile) {
            const bool hitShip = Shared::shotHitShip(*shot.projectile) != nullptr;
            const SoundEventLock lock(*sound);
            sound->playEvent3d(kBattleSounds[hitShip ? kHitSound : kWaterSound], shot.projectile->position());
        }
        // With a shot of the group gone, counting starts again at zero and the group's next shots
        // can sound again.
        for (ShotCount& entry : m_shotCounts) {
            if (entry.group == shot.group) {
                entry.shots = 0;
            }
        }
    }
    if (queue != nullptr) {
        for (const Core::RefPtr<Database::SeaBattleShip>& ship : result.changedShips) {
            MessageBattleShipUpdate::post(*queue, kBattleShipChanged, ship.get());
        }
    }
}

// Counts the shot in its group's row and sounds it while the earlier count is below the limit.
// With a limit of 2, the first shot makes the row at 0, the second and third find 0 and 1 and
// sound, and the fourth finds 2 and is silent. Shots of a battle that is not observed are counted
// too, without sound.
void Simulation::countShot(const Database::SeaBattle& battle, bool observed, const Shot& shot)
{
    const std::uint32_t limit =
        m_timer && m_timer->speedIndex() > kFastSpeedAbove ? kFastShotSounds : kShotSounds;
    bool counted = false;
    for (std::size_t i = 0; i < m_shotCounts.size();) {
        ShotCount& entry = m_shotCounts[i];
        if (entry.battle != &battle) {
            // Rows of another battle go; the last row takes the place.
            entry = m_shotCounts.back();
            m_shotCounts.pop_back();
            // The index stays where it is, because the row just moved here has not been looked at
            // yet.
            continue;
        }
        if (entry.group == shot.group) {
            const std::uint32_t before = entry.shots++;
            counted = true;
            if (observed && before < limit && shot.projectile) {
                // Ammunition 0 gives index 1, since index 0 is the hit sound.
                playBattleSound(shot.projectile->ammunition() + 1u, shot.projectile->position());
            }
        }
        ++i;
    }
    if (!counted) {
        // The first shot of a group sounds nothing.
        m_shotCounts.push_back({0, shot.group, &battle});
    }
}

void Simulation::playBattleSound(std::uint32_t index, const Database::Vector4& position)
{
    Sound* sound = m_owner != nullptr ? m_owner->getSound() : nullptr;
    // The table has seven entries, so an index of 7 or more plays nothing.
    if (sound == nullptr || index >= kBattleSounds.size()) {
        return;
    }
    ViewMgr* views = m_owner->getViewMgr();
    sound->playEvent3d(kBattleSounds[index], views != nullptr ? views->soundPosition(position) : position);
}

void Simulation::onShipSinking(Database::SeaBattleShip* ship)
{
    Database::SeaBattle* observed = observedBattle();
    if (ship != nullptr && observed != nullptr && ship->battle() == observed) {
        playBattleSound(kSinkingSound, ship->pose().position);
    }
}

// Looked up on each call instead of being stored; null without a client or a state manager.
Database::SeaBattle* Simulation::observedBattle() const
{
    StateMgr* states = m_owner != nullptr ? m_owner->getStateMgr() : nullptr;
    return states != nullptr ? states->observation().seaBattle() : nullptr;
}

void Simulation::sharedBattleStep(const Shared::DataMgr& rules, Database::SeaBattle& battle, Core::MT19937& random,
                                  StepResult& result)
{
    // These references keep the ships alive and in place through the step, so ships[i] and
    // before[i] mean the same ship even if the battle's own list changes.
    const std::vector<Core::RefPtr<Database::SeaBattleShip>> ships(battle.ships().begin(), battle.ships().end());
    std::vector<std::optional<GunState>> before;
    before.reserve(ships.size());
    for (const auto& ship : ships) {
        before.push_back(ship ? std::optional<GunState>(*ship) : std::nullopt);
    }

    Shared::ShotList launched;
    Shared::ShotList finished;
    Shared::ShotList cleared;
    Shared::seaBattleStep(rules, battle, false, launched, finished, cleared, random);

    // The group is looked up in the ship list as it stands after the step; a shooter that has left
    // it by then gives kNoGroup.
    for (const Core::RefPtr<Database::Projectile>& shot : launched) {
        result.created.push_back({shot, shotGroup(battle, *shot)});
    }
    for (const Core::RefPtr<Database::Projectile>& shot : finished) {
        result.removed.push_back({shot, shotGroup(battle, *shot)});
    }
    for (std::size_t i = 0; i < ships.size(); ++i) {
        if (ships[i] && before[i] && !(GunState(*ships[i]) == *before[i])) {
            result.changedShips.push_back(ships[i]);
        }
    }
}

} // namespace Client
