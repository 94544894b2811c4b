// A siege on the town registry's queue, from scripted town-battle records: the ram drives with its
// loop, rams the gate and is wrecked with one sound; soldiers fall a second after they are killed
// and go at their death motion's event; a tower's shot flies half a second whatever the distance
// and hits; the gate preview follows its gate. Removals are asked for the objects alone.
#include "../../ActiveSound.h"
#include "FakeEffects.h"
#include "ObjectFixture.h"

#include "client/GuiSignal.h"
#include "client/GuiSignalDispatcher.h"
#include "client/Ui/UiProxySet.h"
#include "client/MessageTownViewEffectCreate.h"
#include "client/Simulation/MessageSimuTimeStep.h"
#include "client/Sound/Sound.h"
#include "client/View/Object/GatePreviewComponent.h"
#include "client/View/Object/ObjectMessage.h"
#include "client/View/Object/Objects.h"
#include "client/View/Object/TownProjectileComponent.h"
#include "client/View/Object/TownRamComponent.h"
#include "client/View/Object/TownSoldierComponent.h"
#include "client/View/Object/TownViewEffectComponent.h"
#include "components/Messages.h"
#include "components/SkeletonComponent.h"
#include "database/Battles/TownBattle.h"
#include "database/TownMap/Building.h"
#include "database/Towns/Town.h"
#include "database/World/World.h"
#include "shared/Sync/StepTimer.h"
#include "shared/Sync/TimeInfo.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

using Client::LogicInterface;
using Components::Object;

// A skeleton that knows the motions and remembers the ones selected.
class FakePuppeteer : public Components::PuppeteerInterface {
public:
    // The order of the names is the motions' numbering: findMotion() returns a position in this
    // list, and selectMotion() turns it back into a name.
    explicit FakePuppeteer(std::vector<std::string> motions) : m_motions(std::move(motions)) {}

    void onMessage(const Core::Message&) override {}
    void getSubscriptions(std::vector<std::uint32_t>&) override {}
    bool bindRenderable() override { return true; }
    std::int32_t motionCount() const override { return static_cast<std::int32_t>(m_motions.size()); }
    const char* motionName(std::int32_t index) const override { return m_motions[static_cast<std::size_t>(index)].c_str(); }
    std::int32_t findMotion(const char* name) const override
    {
        // An unknown name gives -1. That value must not reach selectMotion() or motionName(),
        // which use the index unchecked.
        const auto found = std::find(m_motions.begin(), m_motions.end(), name);
        return found != m_motions.end() ? static_cast<std::int32_t>(found - m_motions.begin()) : -1;
    }
    void selectMotion(std::int32_t index) override { selected.push_back(m_motions[static_cast<std::size_t>(index)]); }
    float motionFactor() const override { return 1.0f; }

    // The full history in order, so a test can tell a motion selected once from one selected anew
    // at each step.
    std::vector<std::string> selected;

private:
    std::vector<std::string> m_motions;
};

// The tests find a playing sound by comparing its whole path, so the paths here and those given to
// playing() have to match to the letter.
const std::vector<ClientTest::EventDefinition> kSiegeSounds = {
    {"vl/battle/atmo/moveBatteringRamLoop", 1000, true},
    {"vl/battle/atmo/shotBatteringRamLoop", 1000, true},
    {"vl/battle/atmo/destroyBatteringRamOne"},
    {"vl/battle/atmo/dieOne"},
    {"vl/battle/atmo/swordOne", 1000, true},
    {"vl/battle/atmo/shotBoltOne"},
    {"vl/battle/atmo/shotArrowOne"},
    {"vl/battle/atmo/musketOne"},
    {"vl/battle/atmo/shotOne"},
    {"vl/battle/atmo/hitArrowOne"},
    {"vl/battle/atmo/hitMusketOne"},
    {"vl/battle/atmo/hitCannonOne"},
};

// Connects a town registry, a sound system and a client queue. Steps go in through the registry's
// queue; what the components ask for comes out on the client's queue, where the three handlers
// collect it in removed, wreckKinds and siegeChanged.
class SiegeTest : public ObjectTest::ObjectFixture {
protected:
    void SetUp() override
    {
        ObjectFixture::SetUp();
        clientQueue = Core::makeRef<Core::MessageQueue>();
        client.messageQueue = clientQueue.get();
        // The client reads the fixture's own clock, so a test sets the current time by writing
        // time.seconds.
        client.timeInfo = &time;
        sound = Core::makeRef<Client::Sound>();
        client.sound = sound.get();
        // Built on the sound and the client together, so the client has to know its sound before
        // this line.
        active = std::make_unique<ClientTest::ActiveSound>(*sound, client, kSiegeSounds, ClientTest::ActiveSound::kSoundOn);
        Shared::TimeInfo clock;
        clock.frequency = 1000;
        // A separate clock from the one above: it sets up the simulation's step timer, whereas the
        // time of each step comes from step().
        parts->simulation.timer()->update(clock, false);
        world = Core::makeRef<Database::World>();
        parts->simulation.setWorld(world.get());

        Client::ClientConfigData& data = parts->config.data;
        data.ramAsset = "ram";
        data.soldierAsset = "soldier";
        data.projectileAssets = {"bolt", "bolt", "arrow", "musket", "musket_ball", "cannon_ball"};
        for (const char* name : {"invalid", "ram", "soldier", "bolt", "arrow", "musket", "musket_ball",
                                 "cannon_ball", "gate", "charhit", "bigcrater"}) {
            addAsset(name);
        }
        objects = Core::makeRef<Client::Objects>();
        objects->init(&client, true);

        // The returned references hold the connections; TearDown resets them first, while the
        // queue and the registry that onRemoval() looks into still exist.
        removals = clientQueue->connect(Client::ObjectMessage::kRemoveRequestId, this, &SiegeTest::onRemoval);
        siegeChanges = clientQueue->connect(0xE09, this, &SiegeTest::onSiegeChange);
        wrecks = clientQueue->connect(Client::MessageTownViewEffectCreate::kId.value(), this, &SiegeTest::onWreck);
        town = Core::makeRef<Database::Town>();
    }
    void TearDown() override
    {
        removals.reset();
        siegeChanges.reset();
        wrecks.reset();
        // The registry shuts down before the sieges, buildings and sound go, since its components
        // work with them. Further down the client forgets the sound before it is released, and the
        // simulation is reset before the world it was given.
        objects->shutdown();
        objects.reset();
        sieges.clear();
        towers.clear();
        town.reset();
        active.reset();
        client.sound = nullptr;
        sound.reset();
        parts->simulation.reset();
        world.reset();
        clientQueue.reset();
        ObjectFixture::TearDown();
    }

    // The effects of hits and wrecks ask for their own removal when their time is up: only the
    // siege's objects are kept.
    void onRemoval(const Core::Message& message)
    {
        // The message's value is the id of the object to remove. The object is still in the
        // registry at this point, because a removal is merely asked for, so its component can be
        // looked up.
        const std::uint32_t id = static_cast<const Client::ObjectMessage&>(message).value;
        const Object* object = objects->find(id);
        if (object == nullptr || logicOf<Client::TownViewEffectComponent>(object) == nullptr) {
            removed.push_back(id);
        }
    }
    void onSiegeChange(const Core::Message&) { ++siegeChanged; }
    void onWreck(const Core::Message& message)
    {
        wreckKinds.push_back(static_cast<const Client::MessageTownViewEffectCreate&>(message).effectKind());
    }

    // A simulation step at the time, the world at the step; then the registry's timer long enough
    // for every glide to arrive.
    void step(float seconds, std::uint32_t worldStep = 0)
    {
        // Clock and world step are set before the message is sent, because the components read
        // both while they handle it.
        time.seconds = seconds;
        world->setWorldTime(worldStep);
        const auto message = Core::makeRef<Client::MessageSimuTimeStep>();
        message->setSeconds(seconds);
        objects->post(*message);
        objects->queue()->dispatchAll();
        // The jump of 100 seconds lies far past the end of any step's blend, so objects stand at
        // their latest sample. The timer keeps growing over a test and never runs back.
        timer += 100.0f;
        // Naming the base class calls the container's own update directly, whatever Objects
        // declares under that name.
        objects->Components::Container::update(timer);
        // Delivered last, so that requests made during the step or the timer have reached the
        // handlers by the time step() returns.
        clientQueue->dispatchAll();
        active->advanceKit(1);
    }
    void motionEvent(Object* object)
    {
        // Addressed by the object's message number. The clock is left as it is, so a test that
        // depends on the time has to set time.seconds first.
        objects->post(*Core::makeRef<Components::MsgMotionInfo<5>>(object->messageNumber()));
        objects->queue()->dispatchAll();
        clientQueue->dispatchAll();
    }
    std::size_t playing(const std::string& path) const
    {
        // A count and not a yes or no: two copies of a loop started over each other would show as
        // 2.
        const std::vector<std::string> paths = active->playingPaths();
        return static_cast<std::size_t>(std::count(paths.begin(), paths.end(), path));
    }
    std::size_t asked(const std::string& name) const
    {
        // The count runs over the whole test and is never reset, so a test that wants the new
        // requests alone has to take the number beforehand.
        return static_cast<std::size_t>(std::count(assets->asked.begin(), assets->asked.end(), name));
    }

    // A running siege of the town with the soldiers, a ram of the hit points and one tower of the
    // type and level per shot target.
    Database::TownBattle& siege(std::uint32_t soldiers, std::uint16_t ramHitPoints, std::uint8_t towerType = 42,
                                std::uint8_t towerLevel = 0, std::vector<std::uint16_t> targets = {})
    {
        auto made = Core::makeRef<Database::TownBattle>();
        made->setWalkerCount(soldiers, 10);
        // The entries have to exist before the loop below sets a shot on towers()[i].
        made->setTowerCount(static_cast<std::uint32_t>(targets.size()));
        std::vector<Database::Building*> defenders;
        for (std::size_t i = 0; i < targets.size(); ++i) {
            auto tower = Core::makeRef<Database::Building>();
            tower->type = towerType;
            tower->setState(towerLevel);
            // The buildings of all sieges of a test gather here, so towers.back() is the last
            // tower of the siege made last.
            towers.push_back(tower);
            defenders.push_back(tower.get());
            made->setTowerShot(made->towers()[i], 0, targets[i]);
        }
        made->initialize(town.get(), nullptr, defenders, 0, ramHitPoints, false);
        // Keeps the record alive until TearDown; the returned reference and the components made
        // for the siege depend on it.
        sieges.push_back(made);
        return *made;
    }
    // The object of a tower, standing at the point.
    Object* towerObject(Database::Building* tower, const anim::Vector4& at)
    {
        // The object gets the building's serial as its id, which ties it to the tower in the
        // record: a shot can start from where this object stands.
        Object* object = static_cast<Components::Container&>(*objects).create(objects->serialOf(tower));
        anim::Transform placed;
        placed.setTranslation(at);
        object->setTransform(placed);
        return object;
    }
    template <class T>
    static T* logicOf(const Object* object)
    {
        // Null if the object has no logic or one of another type; onRemoval() uses that to tell
        // effects from the siege's own objects.
        return dynamic_cast<T*>(LogicInterface::of(object));
    }

    Core::RefPtr<Core::MessageQueue> clientQueue;
    Shared::TimeInfo time;
    float timer = 0.0f;
    Core::RefPtr<Client::Sound> sound;
    std::unique_ptr<ClientTest::ActiveSound> active;
    Core::RefPtr<Database::World> world;
    Core::RefPtr<Client::Objects> objects;
    Core::RefPtr<Database::Town> town;
    std::vector<Core::RefPtr<Database::TownBattle>> sieges;
    std::vector<Core::RefPtr<Database::Building>> towers;
    Core::MessageQueue::ConnectionRef removals;
    Core::MessageQueue::ConnectionRef siegeChanges;
    Core::MessageQueue::ConnectionRef wrecks;
    std::vector<std::uint32_t> removed;
    std::vector<std::uint32_t> wreckKinds;
    int siegeChanged = 0;
};

TEST_F(SiegeTest, TheRamDrivesWithItsLoopAndIsWreckedWithOneSoundThenGoesAfterASecond)
{
    Database::TownBattle& record = siege(0, 20);
    // Each point is a place and the world step at which it is reached: z 0 at step 0 and z 100 at
    // step 100, so step 50 puts the ram at z 50.
    const Database::TownBattleWalker::PathPoint path[] = {{{0.0f, 0.0f}, 0}, {{0.0f, 100.0f}, 100}};
    record.ram().setPath(path);
    Object* object = objects->createTownRam(&record, {0.0f, 0.0f, 0.0f, 1.0f}, 0.0f);
    ASSERT_NE(object, nullptr);
    auto* ram = logicOf<Client::TownRamComponent>(object);
    const auto puppeteer = Core::makeRef<FakePuppeteer>(std::vector<std::string>{"idle", "drive", "attack", "death"});
    ram->setPuppeteer(puppeteer.get());

    step(1.0f, 10);
    EXPECT_EQ(ram->state(), Client::TownRamComponent::kDriving);
    EXPECT_EQ(puppeteer->selected, (std::vector<std::string>{"drive"}));
    EXPECT_EQ(playing("vl/battle/atmo/moveBatteringRamLoop"), 1u);
    step(1.5f, 50);
    EXPECT_NEAR(object->transform().translation().z, 50.0f, 1e-3f) << "along its path at the world's step";
    EXPECT_EQ(playing("vl/battle/atmo/moveBatteringRamLoop"), 1u) << "the loop moves along, not anew";

    // With no hit points left the ram counts as destroyed from the next step on, which comes at
    // 2.0.
    record.setRamValue(0);
    for (int i = 0; i < 5; ++i) {
        step(2.0f + 0.1f * static_cast<float>(i), 51);
    }
    EXPECT_EQ(ram->state(), Client::TownRamComponent::kDestroyed);
    EXPECT_EQ(playing("vl/battle/atmo/moveBatteringRamLoop"), 0u);
    EXPECT_EQ(playing("vl/battle/atmo/destroyBatteringRamOne"), 1u) << "once, though it stays wrecked";
    EXPECT_EQ(wreckKinds, (std::vector<std::uint32_t>{2}));
    EXPECT_EQ(puppeteer->selected.back(), "death");

    // Half a second after the wreck the death motion's event is ignored; at 3.1 more than a second
    // has passed and the same event leads to the removal.
    time.seconds = 2.5f;
    motionEvent(object);
    EXPECT_TRUE(removed.empty()) << "not before a second has passed";
    time.seconds = 3.1f;
    motionEvent(object);
    EXPECT_EQ(removed, (std::vector<std::uint32_t>{object->id()}));
    EXPECT_EQ(ram->client(), nullptr) << "handed over";
    EXPECT_EQ(siegeChanged, 0);
}

TEST_F(SiegeTest, TheRamAtTheGateRamsItWhileTheAssaultLastsAndStandsIdleOtherwise)
{
    Database::TownBattle& record = siege(0, 20);
    Object* object = objects->createTownRam(&record, {}, 0.0f);
    auto* ram = logicOf<Client::TownRamComponent>(object);
    const auto puppeteer = Core::makeRef<FakePuppeteer>(std::vector<std::string>{"idle", "drive", "attack", "death"});
    ram->setPuppeteer(puppeteer.get());

    record.setState(3);
    // Three steps in the same state must give one selected motion and one loop, not three of each.
    step(1.0f);
    step(1.1f);
    step(1.2f);
    EXPECT_EQ(ram->state(), Client::TownRamComponent::kAttacking) << "stays at it";
    EXPECT_EQ(puppeteer->selected, (std::vector<std::string>{"attack"}));
    EXPECT_EQ(playing("vl/battle/atmo/shotBatteringRamLoop"), 1u);
    record.setState(4);
    step(1.3f);
    EXPECT_EQ(ram->state(), Client::TownRamComponent::kIdle);
    EXPECT_EQ(playing("vl/battle/atmo/shotBatteringRamLoop"), 0u);

    // The siege over, the ram does nothing.
    record.releaseAll();
    // In a running siege this value would wreck the ram, as in the test before. After releaseAll()
    // it must have no effect, so the state stays idle.
    record.setRamValue(0);
    step(1.4f);
    EXPECT_EQ(ram->state(), Client::TownRamComponent::kIdle);
}

TEST_F(SiegeTest, ASoldierKilledFallsASecondLaterAndGoesAtItsDeathMotionsEvent)
{
    Database::TownBattle& record = siege(2, 20);
    Object* object = objects->createTownSoldier(&record, 1, {5.0f, 0.0f, 6.0f, 1.0f}, 0.0f);
    ASSERT_NE(object, nullptr);
    auto* soldier = logicOf<Client::TownSoldierComponent>(object);
    const auto puppeteer =
        Core::makeRef<FakePuppeteer>(std::vector<std::string>{"idle", "walk", "run", "attack", "death"});
    soldier->setPuppeteer(puppeteer.get());
    EXPECT_EQ(soldier->currentMotion(), Client::TownSoldierComponent::kWalk);

    // Only a wish at first: the motion and its sound follow with the next step.
    soldier->setWantedMotion(Client::TownSoldierComponent::kAttack);
    step(1.0f);
    EXPECT_EQ(puppeteer->selected, (std::vector<std::string>{"attack"}));
    EXPECT_EQ(playing("vl/battle/atmo/swordOne"), 1u) << "fighting sounds";

    record.soldiers()[1].hitPoints = 0.0f;
    step(10.0f); // killed now
    step(10.6f);
    // Exactly one second after the death was noticed at 10.0 is still too early. The step at 11.1
    // is the first one past it and changes the wanted motion; by the one at 11.2 the motion has
    // been selected.
    step(11.0f);
    EXPECT_EQ(soldier->currentMotion(), Client::TownSoldierComponent::kAttack) << "not yet a second";
    motionEvent(object);
    EXPECT_TRUE(removed.empty()) << "the attack's events do not end it";
    step(11.1f);
    EXPECT_EQ(soldier->wantedMotion(), Client::TownSoldierComponent::kDeath);
    step(11.2f);
    EXPECT_EQ(puppeteer->selected.back(), "death");
    EXPECT_EQ(playing("vl/battle/atmo/dieOne"), 1u);
    EXPECT_EQ(playing("vl/battle/atmo/swordOne"), 0u);
    motionEvent(object);
    EXPECT_EQ(removed, (std::vector<std::uint32_t>{object->id()}));
    EXPECT_EQ(siegeChanged, 0);
}

TEST_F(SiegeTest, ASoldierWhoseEntryIsGoneIsHandedOverAtOnce)
{
    Database::TownBattle& record = siege(2, 20);
    Object* object = objects->createTownSoldier(&record, 1, {}, 0.0f);
    // Shrinks the list to one soldier, so this object's index 1 no longer has an entry.
    record.setWalkerCount(1, 10);
    step(1.0f);
    EXPECT_EQ(removed, (std::vector<std::uint32_t>{object->id()}));
    // The object still exists, since nobody carries out the request, but it must not ask a second
    // time.
    step(2.0f);
    EXPECT_EQ(removed.size(), 1u);
}

TEST_F(SiegeTest, AShotFliesHalfASecondWhateverTheDistanceAndHitsItsTarget)
{
    struct Case {
        float distance;
        std::uint8_t towerType;
        std::uint8_t towerLevel;
        const char* shotSound;
        const char* hitSound;
    };
    const Case cases[] = {
        {30.0f, 42, 0, "vl/battle/atmo/shotBoltOne", "vl/battle/atmo/hitArrowOne"},
        {90.0f, 44, 2, "vl/battle/atmo/shotOne", "vl/battle/atmo/hitCannonOne"},
    };
    // Moves the second round 1000 further along x and 1000 seconds later, which keeps it apart
    // from the first.
    std::uint32_t worldStep = 0;
    for (const Case& c : cases) {
        removed.clear();
        Database::TownBattle& record = siege(1, 20, c.towerType, c.towerLevel, {0});
        // The muzzle 15 up, the aim 1 up: the target lies the distance away.
        const float across = std::sqrt(c.distance * c.distance - 14.0f * 14.0f);
        // The 14 is the drop from 15 to 1. For a distance of 30 the way across is the root of 900
        // - 196, about 26.53, counted from the tower at x = worldStep.
        const float x = across + static_cast<float>(worldStep);
        Object* target = objects->createTownSoldier(&record, 0, {x, 0.0f, 0.0f, 1.0f}, 0.0f);
        // A path of a single point keeps the soldier where his object was placed when the steps
        // move him.
        record.soldiers()[0].setPath(std::vector<Database::TownBattleWalker::PathPoint>{{{x, 0.0f}, 0}});
        towerObject(towers.back().get(), {static_cast<float>(worldStep), 0.0f, 0.0f, 1.0f});
        const float start = 100.0f + static_cast<float>(worldStep);
        // Set before the shot is made, because its half second counts from here.
        time.seconds = start;
        Object* shot = objects->createTownProjectile(&record, 0);
        ASSERT_NE(shot, nullptr);
        auto* logic = logicOf<Client::TownProjectileComponent>(shot);
        const auto effects = Core::makeRef<ObjectTest::FakeEffects>();
        shot->addInterface(effects.get());
        EXPECT_EQ(record.towers()[0].shotState, Database::TowerEntry::kShotInFlight);
        // Twice the distance per second makes the flight last half a second: 60 for a distance of
        // 30, 180 for 90.
        EXPECT_FLOAT_EQ(logic->speed(), 2.0f * c.distance);
        EXPECT_EQ(shot->transform().translation().y, 15.0f);
        EXPECT_EQ(playing(c.shotSound), 1u) << c.distance;

        const std::size_t hitsBefore = asked("charhit");
        // These steps at 0.125, 0.25 and 0.375 all fall before the landing. Eighths are exact in a
        // float, so the last step meets the half second without rounding.
        for (int i = 1; i <= 3; ++i) {
            step(start + 0.125f * static_cast<float>(i));
        }
        EXPECT_TRUE(removed.empty()) << c.distance;
        EXPECT_EQ(playing(c.hitSound), 0u);
        step(start + 0.5f);
        EXPECT_EQ(removed, (std::vector<std::uint32_t>{shot->id()})) << c.distance;
        EXPECT_EQ(playing(c.hitSound), 2u) << "where it lands and at the target";
        EXPECT_EQ(asked("charhit"), hitsBefore + 1);
        EXPECT_EQ(record.towers()[0].shotState, Database::TowerEntry::kShotDone);
        step(start + 0.625f);
        EXPECT_EQ(removed.size(), 1u) << "it hits once";
        EXPECT_EQ(siegeChanged, 0) << "the siege is not taken for changed";
        const bool heavy = c.towerType == 44;
        // Requests add up over both rounds, so this holds because the light shot comes first; with
        // the cases swapped the crater of the heavy one would still be counted.
        EXPECT_EQ(asked("bigcrater") > 0, heavy);
        ASSERT_EQ(effects->played.size(), heavy ? 1u : 0u);
        if (heavy) {
            EXPECT_EQ(effects->played[0].name, "hit_terrainbig");
            EXPECT_EQ(effects->played[0].parameters.count, -1);
        }
        // The registry has only been asked for the removal, so shot and target are destroyed by
        // hand before the next round.
        objects->destroy(shot);
        objects->destroy(target);
        worldStep += 1000;
    }
}

TEST_F(SiegeTest, AnAreaShotFellsEveryDeadSoldierButMarksOnlyItsTarget)
{
    rules->townBattle.units[0].area = 3;
    Database::TownBattle& record = siege(3, 20, 42, 0, {1});
    towerObject(towers.back().get(), {0.0f, 0.0f, 0.0f, 1.0f});
    std::vector<Client::TownSoldierComponent*> soldiers;
    for (std::uint16_t i = 0; i < 3; ++i) {
        // The soldiers stand at z 0, 2 and 4 and the target is the middle one. Both neighbours are
        // 2 away from it, so the third is spared for being alive and not for its distance.
        Object* object = objects->createTownSoldier(&record, i, {20.0f, 0.0f, 2.0f * i, 1.0f}, 0.0f);
        soldiers.push_back(logicOf<Client::TownSoldierComponent>(object));
        record.soldiers()[i].setPath(
            std::vector<Database::TownBattleWalker::PathPoint>{{{20.0f, 2.0f * i}, 0}});
    }
    // The first two entries are marked dead, the third is left alone; the landing shot reads this
    // state to choose who falls.
    record.soldiers()[0].furtherByte = Client::TownSoldierComponent::kDeadState;
    record.soldiers()[1].furtherByte = Client::TownSoldierComponent::kDeadState;
    time.seconds = 50.0f;
    Object* shot = objects->createTownProjectile(&record, 0);
    ASSERT_NE(shot, nullptr);
    const std::size_t hitsBefore = asked("charhit");
    step(50.5f);
    EXPECT_EQ(removed, (std::vector<std::uint32_t>{shot->id()}));
    EXPECT_EQ(asked("charhit"), hitsBefore + 1) << "only on the target";
    EXPECT_EQ(soldiers[0]->wantedMotion(), Client::TownSoldierComponent::kDeath);
    EXPECT_EQ(soldiers[1]->wantedMotion(), Client::TownSoldierComponent::kDeath);
    EXPECT_NE(soldiers[2]->wantedMotion(), Client::TownSoldierComponent::kDeath) << "alive";
}

TEST_F(SiegeTest, AShotWhoseTargetIsGoneIsDoneWithoutHitting)
{
    Database::TownBattle& record = siege(1, 20, 42, 0, {0});
    towerObject(towers.back().get(), {0.0f, 0.0f, 0.0f, 1.0f});
    Object* target = objects->createTownSoldier(&record, 0, {20.0f, 0.0f, 0.0f, 1.0f}, 0.0f);
    Object* shot = objects->createTownProjectile(&record, 0);
    ASSERT_NE(shot, nullptr);
    // Only the object goes; the soldier's entry stays in the record. The shot has to notice that
    // the object it flies at is missing.
    objects->destroy(target);
    step(1.0f);
    // The tower's entry is closed even without a hit, so it does not stay in flight for ever.
    EXPECT_EQ(record.towers()[0].shotState, Database::TowerEntry::kShotDone);
    EXPECT_TRUE(removed.empty());
    EXPECT_EQ(playing("vl/battle/atmo/hitArrowOne"), 0u);
}

TEST_F(SiegeTest, TheGatePreviewStandsAtItsGateAndFollowsItWhileSelected)
{
    Client::UiProxyConstruction& construction = parts->proxies.construction();
    Client::UiWallPlanner& planner = construction.wallPlanner();
    const auto gate = [&planner](std::size_t i, float x, float y, float heading) {
        // A gate's point and its box are set together, the point for the place and the box for the
        // heading. The planner's y becomes the z of the object.
        planner.handlePoints[i] = {x, y};
        planner.handleBoxes[i].setFromPoseDefault({x, y, heading});
    };
    gate(1, 10.0f, -20.0f, 0.5f);
    gate(2, 30.0f, -40.0f, 1.0f);
    planner.selectedHandle = 2;
    Object* first = static_cast<Components::Container&>(*objects).create(900);
    Object* second = static_cast<Components::Container&>(*objects).create(901);
    const auto one = Core::makeRef<Client::GatePreviewComponent>(1, &client);
    const auto two = Core::makeRef<Client::GatePreviewComponent>(2, &client);
    const auto none = Core::makeRef<Client::GatePreviewComponent>(9, &client);
    first->addInterface(one.get());
    second->addInterface(two.get());
    // Placing does not depend on the selection: gate 1 gets its place here although gate 2 is the
    // selected one.
    one->place();
    two->place();
    EXPECT_EQ(first->transform().translation(), (anim::Vector4{10.0f, 0.0f, -20.0f, 1.0f}));
    Client::GuiSignalDispatcher signals;
    const auto gui = Core::makeRef<Core::MessageQueue>();
    signals.subscribe(*gui);
    // Connected after the previews were placed, so the count covers the timer update alone.
    client.guiSignals = &signals;
    int followed = 0;
    struct Counter {
        int* count;
        void onSignal(const Core::Message&) { ++*count; }
    } counter{&followed};
    const auto heard =
        gui->connect(Client::GuiSignal::messageId(Client::GuiSignalId::GatePreview), &counter, &Counter::onSignal);
    // Both gates move, but only the selected one's preview may follow, so the first object has to
    // keep its old x of 10.
    gate(1, 11.0f, -21.0f, 0.5f);
    gate(2, 31.0f, -41.0f, 1.0f);
    objects->Components::Container::update(1.0f);
    gui->dispatchAll();
    EXPECT_EQ(followed, 1) << "the selected gate's preview tells the GUI";
    // The dispatcher and the queue are locals, so the client must let go of them before the test
    // ends.
    signals.unsubscribe(*gui);
    client.guiSignals = nullptr;
    EXPECT_EQ(first->transform().translation().x, 10.0f) << "not the selected gate";
    EXPECT_EQ(second->transform().translation().x, 31.0f);
    EXPECT_NEAR(std::atan2(-second->transform().axis(0).z, second->transform().axis(0).x), 1.0f, 1e-5f);
    none->place(); // a gate past the five: nothing
}

} // namespace

namespace {

TEST_F(SiegeTest, AShotOfAnUnknownKindOrPastTheTowersIsSilentAndSafe)
{
    // A tower of a type that is none of the towers fires kind 6, which has no sounds and no row.
    rules->townBattle.units[5].area = 1;
    Database::TownBattle& record = siege(1, 20, 31, 0, {0});
    towerObject(towers.back().get(), {0.0f, 0.0f, 0.0f, 1.0f});
    Object* target = objects->createTownSoldier(&record, 0, {20.0f, 0.0f, 0.0f, 1.0f}, 0.0f);
    record.soldiers()[0].setPath(std::vector<Database::TownBattleWalker::PathPoint>{{{20.0f, 0.0f}, 0}});
    time.seconds = 1.0f;
    // No sound or row belongs to the kind, but the shot is still made and takes the usual half
    // second from 1.0 to 1.5.
    Object* shot = objects->createTownProjectile(&record, 0);
    ASSERT_NE(shot, nullptr);
    EXPECT_EQ(logicOf<Client::TownProjectileComponent>(shot)->ammunition(), 6u);
    step(1.5f);
    EXPECT_EQ(removed, (std::vector<std::uint32_t>{shot->id()})) << "it still arrives";
    EXPECT_TRUE(active->playingPaths().empty()) << "silently";
    objects->destroy(shot);

    // A shot whose index lies past the siege's towers finds no tower and changes no entry.
    removed.clear();
    Object* stray = static_cast<Components::Container&>(*objects).create(777);
    // The siege has one tower, so index 5 is past the end. The target id is a real one, which
    // leaves the missing tower as the reason that nothing happens.
    const auto logic = Core::makeRef<Client::TownProjectileComponent>(&record, 5, &client, objects.get(), target->id());
    stray->addInterface(logic.get());
    logic->place();
    step(2.0f);
    EXPECT_TRUE(removed.empty());
    EXPECT_EQ(record.towers()[0].shotState, Database::TowerEntry::kShotDone) << "the first shot's, untouched";
}

} // namespace
