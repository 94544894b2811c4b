// The client simulation: its clock while paused and after resuming, the steps of the running
// real-time battles with their messages and sounds, and the sea map's step without a battle.
#include "ActiveSound.h"
#include "ClientDataDouble.h"

#include "client/Ui/Observation.h"
#include "client/Sound/Sound.h"
#include "client/View/ViewMgr.h"
#include "client/MessageDatasetUpdate.h"
#include "client/Simulation/MessageSimuTimeStep.h"
#include "client/Simulation/Simulation.h"
#include "client/State/StateMgr.h"
#include "core/Messaging/MessageQueue.h"
#include "database/Battles/Projectile.h"
#include "database/Battles/SeaBattle.h"
#include "database/Battles/SeaBattleShip.h"
#include "database/World/World.h"
#include "shared/SeaBattle/SeaBattleFields.h"
#include "shared/Sync/TimeInfo.h"
#include "support/ClientHarness.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <iterator>
#include <string>
#include <vector>

namespace {

using Client::Simulation;

// A client with what the simulation reaches: the time, the message queue (whose posts it
// records by id), the sound, the views and the state manager with its observation.
class SimulationClient final : public ClientTest::ClientDataDouble {
public:
    SimulationClient()
    {
        for (const std::uint32_t id : {std::uint32_t(Client::MessageProjectileUpdate::kId),
                                       std::uint32_t(Client::MessageBattleShipUpdate::kId),
                                       std::uint32_t(Client::MessageSimuTimeStep::kId)}) {
            m_recorders.push_back(queue->connect(id, this, &SimulationClient::record));
        }
    }

    const Shared::TimeInfo* getTimeInfo() override { return &time; }
    Core::MessageQueue* getMessageQueue() override { return queue.get(); }
    Client::Sound* getSound() override { return &sound; }
    Client::ViewMgr* getViewMgr() override { return &views; }
    Client::StateMgr* getStateMgr() override { return &states; }

    // The posted messages as "<id>:<change kind>" (the time step as "9481").
    std::vector<std::string> dispatch()
    {
        posted.clear();
        queue->dispatchAll();
        return posted;
    }

    Shared::TimeInfo time;
    Core::RefPtr<Core::MessageQueue> queue = Core::RefPtr<Core::MessageQueue>::adopt(new Core::MessageQueue());
    Client::Sound sound;
    Client::ViewMgr views;
    Client::StateMgr states;
    std::vector<std::string> posted;

private:
    void record(const Core::Message& message)
    {
        std::string line = std::to_string(message.id());
        if (const auto* shot = dynamic_cast<const Client::MessageProjectileUpdate*>(&message)) {
            line += ":" + std::to_string(shot->changeKind());
        } else if (const auto* ship = dynamic_cast<const Client::MessageBattleShipUpdate*>(&message)) {
            line += ":" + std::to_string(ship->changeKind());
        }
        posted.push_back(line);
    }

    std::vector<Core::MessageQueue::ConnectionRef> m_recorders;
};

class SimulationTest : public ::testing::Test {
protected:
    static constexpr std::uint64_t kFrequency = 1000;

    void SetUp() override
    {
        client.time.frequency = kFrequency;
        simulation.init(&client, *rules);
    }
    void TearDown() override
    {
        simulation.shutdown();
        client.states.observation().clear();
        if (world) {
            world->seaBattles().clear();
        }
    }

    // The clock moves on by the milliseconds, then one frame of the simulation.
    void frame(std::uint64_t milliseconds)
    {
        client.time.ticks += milliseconds;
        client.time.seconds += static_cast<float>(milliseconds) / 1000.0f;
        simulation.update();
    }
    // A world with one real-time battle.
    Database::SeaBattle& giveWorldABattle()
    {
        world = Core::makeRef<Database::World>();
        battle = Core::makeRef<Database::SeaBattle>();
        battle->initialize(world.get(), nullptr, nullptr, 0, Database::SeaBattle::kUndecided);
        world->seaBattles().push_back(battle);
        simulation.setWorld(world.get());
        return *battle;
    }
    // The battle step hands out the scripted shots, one step at a time.
    void scriptSteps(std::vector<Simulation::StepResult> steps)
    {
        m_script = std::move(steps);
        m_next = 0;
        simulation.setBattleStep([this](Database::SeaBattle&, Core::MT19937&, Simulation::StepResult& result) {
            if (m_next < m_script.size()) {
                result = m_script[m_next];
            }
            ++m_next;
        });
    }
    static Simulation::Shot shot(std::uint32_t group, std::uint8_t ammunition, float x)
    {
        auto projectile = Core::makeRef<Database::Projectile>();
        projectile->initialize({}, nullptr, ammunition, {x, 0.0f, 0.0f, 0.0f});
        return {projectile, group};
    }
    // A running game: resumed at the speed index, the clock's first reading taken.
    void run(std::int32_t speed)
    {
        simulation.timer()->setSpeed(speed);
        simulation.paused(false);
        frame(0);
        sounds();
        client.dispatch();
    }

    // The battle sounds started since the last call, as "<path> (x, y, z)".
    std::vector<std::string> sounds()
    {
        std::vector<std::string> started;
        const std::vector<ClientTest::Playing> now = playing.playing();
        for (std::size_t i = m_heard; i < now.size(); ++i) {
            char line[160];
            std::snprintf(line, sizeof line, "%s (%g, %g, %g)", now[i].path.c_str(), static_cast<double>(now[i].x),
                          static_cast<double>(now[i].y), static_cast<double>(now[i].z));
            started.emplace_back(line);
        }
        m_heard = now.size();
        return started;
    }

    Core::RefPtr<Shared::DataMgr> rules = TestSupport::clientRules();
    SimulationClient client;
    // The sound is on, as after the client's start; the kit's clock stands, so every started
    // sound plays on.
    ClientTest::ActiveSound playing{client.sound, client,
                                    std::vector<std::string>(std::begin(Simulation::kBattleSounds),
                                                             std::end(Simulation::kBattleSounds))};
    Simulation simulation;
    Core::RefPtr<Database::World> world;
    Core::RefPtr<Database::SeaBattle> battle;

private:
    std::vector<Simulation::StepResult> m_script;
    std::size_t m_next = 0;
    std::size_t m_heard = 0;
};

TEST_F(SimulationTest, ConstructionAndInitSetTheClockAndTheGenerator)
{
    Simulation fresh;
    EXPECT_TRUE(fresh.isPaused());
    EXPECT_EQ(fresh.world(), nullptr);
    EXPECT_EQ(fresh.timer(), nullptr);
    EXPECT_EQ(fresh.random().nextUInt32(), Core::MT19937(5489).nextUInt32());

    // The first init seeds the generator from the clock's last reading (none yet: 0) and sets
    // the normal speed; a later init keeps the generator's sequence.
    ASSERT_TRUE(fresh.init(&client, *rules));
    EXPECT_EQ(fresh.owner(), &client);
    EXPECT_EQ(fresh.timer()->speedIndex(), Simulation::kNormalSpeed);
    EXPECT_EQ(fresh.timer()->stepLimit(), 50u);
    Core::MT19937 expected(0);
    EXPECT_EQ(fresh.random().nextUInt32(), expected.nextUInt32());
    fresh.timer()->setSpeed(5);
    ASSERT_TRUE(fresh.init(&client, *rules));
    EXPECT_EQ(fresh.timer()->speedIndex(), Simulation::kNormalSpeed);
    EXPECT_EQ(fresh.random().nextUInt32(), expected.nextUInt32());
    fresh.shutdown();
    EXPECT_EQ(fresh.owner(), nullptr);
}

TEST_F(SimulationTest, PausedNoStepRunsAndResumingOwesNothingForThePause)
{
    giveWorldABattle();
    scriptSteps({});
    run(Simulation::kNormalSpeed); // 10 steps a second

    simulation.paused(true);
    const std::uint32_t seaMapSteps = simulation.seaMap().stepCounter();
    world->setWorldTime(world->worldTime() + 3); // steps the sea map owes
    frame(500);
    EXPECT_EQ(simulation.timer()->last(), client.time.ticks) << "the clock is read while paused";
    EXPECT_EQ(simulation.timer()->stepsTaken(), 0);
    EXPECT_TRUE(client.dispatch().empty()) << "no time step while paused";
    EXPECT_EQ(simulation.seaMap().stepCounter(), seaMapSteps) << "nor does the sea map move";

    // Ten seconds pass paused; the frame after resuming owes only its own time.
    client.time.ticks += 10000;
    simulation.paused(false);
    frame(200);
    EXPECT_EQ(simulation.timer()->stepsTaken(), 2);
    EXPECT_EQ(client.dispatch(), std::vector<std::string>{"9481"});
    EXPECT_EQ(simulation.seaMap().stepCounter(), world->worldTime()) << "the frame's sea map caught up";
}

TEST_F(SimulationTest, OneGroupsShotsSoundAfterTheFirstUpToTheLimitOfTheSpeed)
{
    struct Case {
        std::int32_t speed;
        std::vector<std::string> sounds;
    };
    const std::string shotOne = "vl/battle/atmo/shotOne (";
    const Case cases[] = {
        {9, {shotOne + "2, 0, 0)", shotOne + "3, 0, 0)"}},
        {2, {shotOne + "2, 0, 0)", shotOne + "3, 0, 0)", shotOne + "4, 0, 0)", shotOne + "5, 0, 0)"}},
    };
    for (const Case& c : cases) {
        SetUp();
        Database::SeaBattle& fight = giveWorldABattle();
        client.states.observation().observeSeaBattle(&fight);
        std::vector<Simulation::StepResult> steps(5);
        for (std::size_t i = 0; i < steps.size(); ++i) {
            steps[i].created.push_back(shot(3, 0, static_cast<float>(i + 1)));
        }
        scriptSteps(steps);
        run(c.speed);
        std::vector<std::string> heard;
        for (int i = 0; i < 50 && heard.size() < c.sounds.size() + 1; ++i) {
            frame(100);
            for (std::string& each : sounds()) {
                heard.push_back(std::move(each));
            }
        }
        EXPECT_EQ(heard, c.sounds) << "speed " << c.speed;
        ASSERT_EQ(simulation.shotCounts().size(), 1u);
        EXPECT_EQ(simulation.shotCounts()[0].shots, 4u) << "every shot after the first is counted";
        TearDown();
    }
}

TEST_F(SimulationTest, StepsPostTheirMessagesAndOnlyTheObservedBattleSounds)
{
    Database::SeaBattle& fight = giveWorldABattle();
    auto ship = Core::makeRef<Database::SeaBattleShip>();
    auto hitShip = Core::makeRef<Database::SeaBattleShip>();
    Simulation::StepResult first;
    first.created = {shot(1, 1, 1.0f), shot(1, 1, 2.0f)};
    first.changedShips = {ship};
    Simulation::StepResult second;
    second.removed = {shot(1, 0, 7.0f), shot(1, 0, 8.0f)};
    Shared::setShotHit(*second.removed[0].projectile, hitShip.get(), 1);
    Simulation::StepResult third;
    third.created = {shot(1, 2, 3.0f)};
    scriptSteps({first, second, third});
    run(Simulation::kNormalSpeed);

    frame(100);
    EXPECT_EQ(client.dispatch(), (std::vector<std::string>{"2057:0", "2057:0", "1801:1", "9481"}));
    EXPECT_TRUE(sounds().empty()) << "the battle is not observed";

    client.states.observation().observeSeaBattle(&fight);
    frame(100);
    EXPECT_EQ(client.dispatch(), (std::vector<std::string>{"2057:2", "2057:2", "9481"}));
    EXPECT_EQ(sounds(), (std::vector<std::string>{"vl/battle/atmo/hitOne (7, 0, 0)",
                                                  "vl/battle/atmo/debrisHitWater (8, 0, 0)"}));
    // A landed shot starts its group's count again: the next shot sounds, as the view hears it.
    frame(100);
    EXPECT_EQ(sounds(), std::vector<std::string>{"vl/battle/atmo/leadshot_cannon (3, 0, 0)"});

    // A ship of the observed battle that sinks sounds; one of another battle does not.
    ship->initialize(&fight, nullptr);
    simulation.onShipSinking(ship.get());
    auto stranger = Core::makeRef<Database::SeaBattleShip>();
    simulation.onShipSinking(stranger.get());
    EXPECT_EQ(sounds(), std::vector<std::string>{"vl/battle/atmo/sinkingShipOne (0, 0, 0)"});
    ship->releaseReferences();
}

TEST_F(SimulationTest, TheSeaMapStepsWithTheServersClockNotWithTheClients)
{
    world = Core::makeRef<Database::World>();
    simulation.setWorld(world.get());
    EXPECT_TRUE(simulation.worldReady());
    scriptSteps({});
    run(Simulation::kNormalSpeed);
    frame(300);
    const std::uint32_t start = world->worldTime();
    EXPECT_EQ(simulation.seaMap().stepCounter(), start) << "the client's own steps move no convoy";
    simulation.worldStep(world->worldTime() + 1);
    EXPECT_EQ(simulation.seaMap().stepCounter(), start + 1) << "the sea map takes the world's step at once";
    simulation.worldStep(world->worldTime() + 1);
    EXPECT_EQ(simulation.seaMap().stepCounter(), start + 2);
    simulation.worldStep(world->worldTime() + 5);
    frame(100);
    EXPECT_EQ(simulation.seaMap().stepCounter(), start + 7) << "a jump is taken as it comes";

    // A second world is not taken while one is held; reset lets it go.
    auto other = Core::makeRef<Database::World>();
    simulation.setWorld(other.get());
    EXPECT_EQ(simulation.world(), world.get());
    simulation.reset();
    EXPECT_EQ(simulation.world(), nullptr);
    EXPECT_FALSE(simulation.worldReady());
    simulation.setWorld(other.get());
    EXPECT_EQ(simulation.world(), other.get());
}

} // namespace
