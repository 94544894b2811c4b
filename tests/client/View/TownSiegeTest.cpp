// The town view's siege and the cart station's display on the recording device: the ram and the
// living soldiers at entry, soldiers that change their walking state, the towers' shots (made
// when a tower fires, kept while in flight, gone once arrived, refused for indices the battle
// does not hold) and the battle's end taking all of them; the ox team with its cart at the cart
// station while the player has a cart train in the town.
#include "Object/ObjectFixture.h"

#include "client/GuiSignalDispatcher.h"
#include "client/Ui/Observation.h"
#include "client/UserOptions.h"
#include "client/View/Helper/GameCam.h"
#include "client/View/Object/LogicInterface.h"
#include "client/View/Object/Objects.h"
#include "client/View/Object/TownProjectileComponent.h"
#include "client/View/Object/TownRamComponent.h"
#include "client/View/Object/TownSoldierComponent.h"
#include "client/View/TownObjects.h"
#include "client/View/TownView.h"
#include "client/View/ViewMgr.h"
#include "core/Messaging/MessageQueue.h"
#include "database/Battles/TownBattle.h"
#include "database/Fleet/Trek.h"
#include "database/RecordArray.h"
#include "database/SeaMap/HideoutData.h"
#include "database/TownMap/Building.h"
#include "database/Towns/Town.h"
#include "database/Traders/Trader.h"
#include "database/World/World.h"
#include "platform/os/LocalClock.h"
#include "render/DeviceObjects/MaterialData.h"
#include "render/ParameterTypes.h"
#include "services/serialization/TypeLibrary.h"
#include "shared/Sync/TimeInfo.h"
#include "support/ReplacedInstance.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <optional>
#include <string>
#include <vector>

namespace {

using Client::LogicInterface;
using Client::TownView;
using Database::TowerEntry;
constexpr float kPi = std::numbers::pi_v<float>;

// A local time that cannot be read: the church stays silent.
class NoClock : public os::LocalClock {
public:
    std::optional<os::LocalTime> now() const override { return std::nullopt; }
};

class ViewMgrOfTown : public Client::ViewMgr {
public:
    std::int32_t currentKind() const override { return kTown; }
};

class TownSiegeTest : public ObjectTest::ObjectFixture {
protected:
    static constexpr std::uint8_t kTown = 1;
    static constexpr std::uint32_t kSoldiers = 3;

    void SetUp() override
    {
        m_library.emplace(Core::makeRef<Serialization::TypeLibrary>().get());
        ObjectFixture::SetUp();
        Render::StateSet::registerType();
        Render::MaterialData::registerType();
        Render::registerParameterTypes(*Serialization::TypeLibrary::instance());
        os::LocalClock::replaceInstance(std::make_unique<NoClock>());

        clientQueue = Core::makeRef<Core::MessageQueue>();
        guiQueue = Core::makeRef<Core::MessageQueue>();
        client.messageQueue = clientQueue.get();
        client.guiSignals = &signals;
        signals.subscribe(*guiQueue);
        client.random = &random;
        client.timeInfo = &timeInfo;
        client.userOptions = &options;
        parts->stateMgr.init(&client, nullptr);
        parts->proxies.game().setClient(&client);
        world = Core::makeRef<Database::World>();
        parts->simulation.setWorld(world.get());

        rules->towns.resize(3);
        rules->cameraViews.views[Shared::CameraViewData::TownView] = Client::GameCam::defaultRecord();
        auto& config = parts->config.data;
        config.soldierAsset = "soldier";
        config.ramAsset = "ram";
        config.projectileAssets = {"bolt", "repeater", "arrow", "musket"};
        for (const char* name : {"soldier", "ram", "bolt", "repeater", "arrow", "musket"}) {
            addAsset(name);
        }

        town = Core::makeRef<Database::Town>();
        town->index = kTown;
        town->dataPart = Core::makeRef<Database::HideoutData>();
        parts->stateMgr.observation().observeTown(town.get());
        client.viewMgr = &views;
        townView = Core::makeRef<TownView>();
        view = townView.get();
        view->init(&client);
    }
    void TearDown() override
    {
        view->leave();
        view->release();
        townView.reset();
        device->beginFrame();
        device->endFrame();
        client.viewMgr = nullptr;
        parts->stateMgr.observation().observeTown(nullptr);
        parts->stateMgr.observation().setLocalPlayer(nullptr);
        parts->stateMgr.release();
        if (battle) {
            battle->releaseAll();
        }
        battle.reset();
        if (town) {
            town->townBattle.reset();
            town->buildings.clear();
            town->dataPart.reset();
        }
        town.reset();
        records.clear();
        world.reset();
        signals.unsubscribe(*guiQueue);
        guiQueue.reset();
        clientQueue.reset();
        os::LocalClock::replaceInstance(nullptr);
        ObjectFixture::TearDown();
        m_library.reset();
    }

    // A building of the town of the type and level, its plot's corner 0 at the town-map point.
    Database::Building* building(std::uint8_t type, float x, float z, std::uint8_t level = 0)
    {
        auto made = Core::makeRef<Database::Building>();
        Database::CollisionBox plot;
        plot.setFromPoseDefault({x, z, 0.0f});
        made->initializeFromPlot(plot, type, 0);
        made->setState(level); // a building's level
        town->buildings.push_back(made);
        return made.get();
    }
    Database::Trader* trader(std::uint32_t kind)
    {
        auto made = Core::makeRef<Database::Trader>();
        made->kind = kind;
        records.push_back(Core::RefPtr<Database::Data>(made.get()));
        return made.get();
    }

    // A battle for the town defended by the towers, with kSoldiers soldiers standing at
    // (10 i, -20) facing +x, and a ram at (50, -60).
    void startBattle(std::vector<Database::Building*> towers)
    {
        battle = Core::makeRef<Database::TownBattle>();
        battle->setWalkerCount(kSoldiers, 10);
        battle->setTowerCount(static_cast<std::uint32_t>(towers.size()));
        battle->initialize(town.get(), nullptr, towers, 20, 15, false);
        for (std::uint32_t i = 0; i < kSoldiers; ++i) {
            const Database::TownBattleWalker::PathPoint at{{10.0f * static_cast<float>(i), -20.0f}, 0};
            battle->soldiers()[i].setPath(std::span(&at, 1));
            battle->soldiers()[i].setDirections({1.0f, 0.0f}, {1.0f, 0.0f});
        }
        const Database::TownBattleWalker::PathPoint ram{{50.0f, -60.0f}, 0};
        battle->ram().setPath(std::span(&ram, 1));
        quiet();
        town->townBattle = battle;
    }
    // Nothing of the battle is new to the view.
    void quiet()
    {
        for (TowerEntry& tower : battle->towers()) {
            tower.changeBits = 0;
        }
        for (Database::TownSoldier& soldier : battle->soldiers()) {
            soldier.changeBits = 0;
        }
    }

    Client::Objects* objects() { return view->objects(); }
    Components::Object* objectOf(const void* entry) { return objects()->find(objects()->serialOf(entry)); }
    Client::TownSoldierComponent* soldierLogic(std::size_t i)
    {
        return dynamic_cast<Client::TownSoldierComponent*>(logicAt(objectOf(&battle->soldiers()[i])));
    }
    static LogicInterface* logicAt(const Components::Object* object)
    {
        return object != nullptr ? dynamic_cast<LogicInterface*>(object->findInterface(
                                       Components::internName(LogicInterface::kInterfaceName)))
                                 : nullptr;
    }
    // The shot of tower i: the object standing for its entry, with the shot's logic.
    Client::TownProjectileComponent* shotOf(std::size_t i)
    {
        return dynamic_cast<Client::TownProjectileComponent*>(logicAt(objectOf(&battle->towers()[i])));
    }
    // Tower i fires at the walker of the index (the soldier count for the ram).
    void fire(std::size_t i, std::uint16_t target)
    {
        battle->towers()[i].index = target;
        battle->towers()[i].changeBits = TowerEntry::kChangeValueA;
    }
    std::size_t shotsShown() { return objects()->objectsOfLogicType(LogicInterface::kTownProjectile).size(); }

    Core::MT19937 random{7};
    Shared::TimeInfo timeInfo;
    Client::UserOptions options;
    Core::RefPtr<Core::MessageQueue> clientQueue;
    Core::RefPtr<Core::MessageQueue> guiQueue;
    Client::GuiSignalDispatcher signals;
    ViewMgrOfTown views;
    Core::RefPtr<Database::World> world;
    Core::RefPtr<TownView> townView;
    TownView* view = nullptr;
    Core::RefPtr<Database::Town> town;
    Core::RefPtr<Database::TownBattle> battle;
    std::vector<Core::RefPtr<Database::Data>> records;

private:
    std::optional<TestSupport::ReplacedInstance<Serialization::TypeLibrary>> m_library;
};

// At entry the ram stands where its path has taken it by the world's step and every soldier
// with hit points left stands where it is, facing its direction; a dead one gets no object.
TEST_F(TownSiegeTest, EntryBuildsTheRamAndTheLivingSoldiers)
{
    startBattle({});
    const std::vector<Database::TownBattleWalker::PathPoint> drive = {{{50.0f, -60.0f}, 0}, {{50.0f, -40.0f}, 10}};
    battle->ram().setPath(drive);
    world->setWorldTime(5);
    battle->soldiers()[1].hitPoints = 0.0f;

    view->enter();
    auto* ram = dynamic_cast<Client::TownRamComponent*>(logicAt(objectOf(&battle->ram())));
    ASSERT_NE(ram, nullptr);
    EXPECT_FLOAT_EQ(ram->position().x, 50.0f);
    EXPECT_FLOAT_EQ(ram->position().z, -50.0f) << "half way at step 5 of 10";
    // Heading north (+z) on the map: atan2(0, 1) + pi.
    EXPECT_NEAR(ram->heading(), kPi, 1e-5f);

    for (const std::size_t i : {0u, 2u}) {
        Client::TownSoldierComponent* soldier = soldierLogic(i);
        ASSERT_NE(soldier, nullptr) << i;
        EXPECT_EQ(soldier->index(), i);
        EXPECT_FLOAT_EQ(soldier->position().x, 10.0f * static_cast<float>(i));
        EXPECT_FLOAT_EQ(soldier->position().z, -20.0f);
        EXPECT_NEAR(soldier->heading(), 1.5f * kPi, 1e-5f) << "facing +x";
    }
    EXPECT_EQ(objectOf(&battle->soldiers()[1]), nullptr) << "a dead soldier is not shown";
    view->leave();

    // A town without a battle shows none.
    town->townBattle.reset();
    view->enter();
    EXPECT_EQ(objectOf(&battle->ram()), nullptr);
    EXPECT_EQ(objectOf(&battle->soldiers()[0]), nullptr);
}

// A soldier whose walking state changed stands, walks, runs or fights by it; its flags are
// cleared whether it moved or not; its attack slot (the other state byte) means nothing here.
TEST_F(TownSiegeTest, ASoldiersWalkingStateChoosesItsMotion)
{
    startBattle({});
    view->enter();
    struct Case {
        std::uint8_t state;
        std::int32_t motion;
    };
    const Case cases[] = {{1, 0}, {2, 1}, {4, 2}, {16, 3}, {8, -1}, {3, -1}};
    Database::TownSoldier& soldier = battle->soldiers()[0];
    Client::TownSoldierComponent* logic = soldierLogic(0);
    ASSERT_NE(logic, nullptr);
    for (const Case& c : cases) {
        logic->setWantedMotion(-1);
        soldier.furtherByte = c.state;
        soldier.state = 2; // its attack slot
        soldier.changeBits = Database::TownSoldier::kChangeFurtherByte;
        Client::updateSiege(*view, battle.get());
        EXPECT_EQ(logic->wantedMotion(), c.motion) << int{c.state};
        EXPECT_EQ(soldier.changeBits, 0) << int{c.state};
    }

    // Without the changed bit the state is old news; another change bit is not it either.
    logic->setWantedMotion(-1);
    soldier.furtherByte = 16;
    soldier.changeBits = Database::TownSoldier::kChangeHitPoints | Database::TownSoldier::kChangeState;
    Client::updateSiege(*view, battle.get());
    EXPECT_EQ(logic->wantedMotion(), -1);
    EXPECT_EQ(soldier.changeBits, 0);

    // A battle of another town is not this view's.
    auto other = Core::makeRef<Database::Town>();
    auto foreign = Core::makeRef<Database::TownBattle>();
    foreign->setWalkerCount(1, 10);
    foreign->initialize(other.get(), nullptr, {}, 20, 15, false);
    foreign->soldiers()[0].changeBits = Database::TownSoldier::kChangeFurtherByte;
    Client::updateSiege(*view, foreign.get());
    EXPECT_EQ(foreign->soldiers()[0].changeBits, Database::TownSoldier::kChangeFurtherByte);
    foreign->releaseAll();
}

// A tower that fired shoots at the walker it names, in the ammunition of its stage; while its
// shot flies another shot does not start; once arrived the shot goes and the tower may fire
// again.
TEST_F(TownSiegeTest, AFiredTowerShootsOnceItsLastShotHasArrived)
{
    Database::Building* sentry = building(42, 100.0f, -100.0f, 2);
    Database::Building* fortified = building(44, 120.0f, -100.0f, 0);
    startBattle({sentry, fortified});
    view->enter();
    ASSERT_EQ(shotsShown(), 0u);

    assets->asked.clear();
    fire(0, 1);
    fire(1, kSoldiers); // the ram
    Client::updateSiege(*view, battle.get());
    Client::TownProjectileComponent* first = shotOf(0);
    Client::TownProjectileComponent* second = shotOf(1);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(first->index(), 0u);
    EXPECT_EQ(first->siege(), battle.get());
    EXPECT_EQ(first->targetId(), objects()->serialOf(&battle->soldiers()[1]));
    EXPECT_EQ(second->targetId(), objects()->serialOf(&battle->ram()));
    EXPECT_EQ(assets->asked, (std::vector<std::string>{"arrow", "musket"})) << "stage 2 and stage 3";
    EXPECT_EQ(battle->towers()[0].changeBits, 0);
    EXPECT_EQ(battle->towers()[1].changeBits, 0);

    // In flight: firing again changes nothing.
    battle->towers()[0].shotState = TowerEntry::kShotInFlight;
    fire(0, 2);
    Client::updateSiege(*view, battle.get());
    EXPECT_EQ(shotOf(0), first);
    EXPECT_EQ(first->targetId(), objects()->serialOf(&battle->soldiers()[1]));
    EXPECT_EQ(battle->towers()[0].changeBits, 0);

    // Ready again before it arrived (its flight was never started): a new fire replaces it.
    battle->towers()[1].shotState = TowerEntry::kShotReady;
    fire(1, 0);
    Client::updateSiege(*view, battle.get());
    ASSERT_NE(shotOf(1), nullptr);
    EXPECT_EQ(shotOf(1)->targetId(), objects()->serialOf(&battle->soldiers()[0]));
    EXPECT_EQ(shotsShown(), 2u);

    // Arrived: the shot goes and the tower is ready; its fire in the same change waits for the
    // next one.
    battle->towers()[0].shotState = TowerEntry::kShotDone;
    Client::updateSiege(*view, battle.get());
    EXPECT_EQ(shotOf(0), nullptr);
    EXPECT_EQ(battle->towers()[0].shotState, TowerEntry::kShotReady);
    EXPECT_EQ(shotsShown(), 1u);
    fire(0, 2);
    Client::updateSiege(*view, battle.get());
    ASSERT_NE(shotOf(0), nullptr);
    EXPECT_EQ(shotOf(0)->targetId(), objects()->serialOf(&battle->soldiers()[2]));
}

// The host names the tower and the walker: a tower entry without a defending building, a target
// beyond the soldiers (the ram) and a target whose object is gone are all handled without a
// shot at nothing; a tower whose stage has no ammunition shoots the fallback.
TEST_F(TownSiegeTest, ShotsTheBattleCannotPlaceAreNotMade)
{
    Database::Building* sentry = building(42, 100.0f, -100.0f, 0);
    Database::Building* fortified = building(44, 120.0f, -100.0f, 2); // stage 5: past the list
    startBattle({sentry, fortified});
    battle->towers().resize(4); // two entries the defenders do not cover
    quiet();
    view->enter();

    assets->asked.clear();
    fire(1, 0);
    fire(2, 0);
    fire(3, 0xFFFF); // beyond the soldiers: the ram
    Client::updateSiege(*view, battle.get());
    ASSERT_NE(shotOf(1), nullptr);
    EXPECT_EQ(assets->asked, (std::vector<std::string>{"invalid"}));
    EXPECT_EQ(shotOf(2), nullptr);
    EXPECT_EQ(shotOf(3), nullptr);
    EXPECT_EQ(shotsShown(), 1u);
    for (const TowerEntry& tower : battle->towers()) {
        EXPECT_EQ(tower.changeBits, 0);
    }

    // The ram's object gone: a shot at it is not made.
    objects()->destroyById(objects()->serialOf(&battle->ram()));
    fire(0, kSoldiers + 7);
    Client::updateSiege(*view, battle.get());
    EXPECT_EQ(shotOf(0), nullptr);
}

// The battle's end takes the ram, the soldiers and every shot of the battle, even one whose
// tower entry the end already emptied from the battle; a battle of another town takes nothing.
TEST_F(TownSiegeTest, TheBattlesEndTakesRamSoldiersAndShots)
{
    Database::Building* sentry = building(42, 100.0f, -100.0f, 0);
    startBattle({sentry, sentry});
    view->enter();
    fire(0, 0);
    fire(1, 1);
    Client::updateSiege(*view, battle.get());
    ASSERT_EQ(shotsShown(), 2u);
    const std::size_t withSiege = objects()->size();

    auto other = Core::makeRef<Database::Town>();
    auto foreign = Core::makeRef<Database::TownBattle>();
    foreign->initialize(other.get(), nullptr, {}, 20, 15, false);
    Client::removeSiege(*view, foreign.get());
    EXPECT_EQ(objects()->size(), withSiege);
    foreign->releaseAll();

    battle->setTowerCount(0); // what the end of the battle leaves of its towers
    Client::removeSiege(*view, battle.get());
    EXPECT_EQ(objectOf(&battle->ram()), nullptr);
    for (const Database::TownSoldier& soldier : battle->soldiers()) {
        EXPECT_EQ(objectOf(&soldier), nullptr);
    }
    EXPECT_EQ(shotsShown(), 0u);
    EXPECT_EQ(objects()->size() + 2 + kSoldiers + 1, withSiege);
}

// The cart station shows an ox team with its cart (the team's id + 1) while the player has a
// cart train in the town; another owner's train does not count; the team goes with the last
// train and comes back under the next odd id.
TEST_F(TownSiegeTest, TheCartStationsTeamStandsWhileThePlayersTrainIsInTown)
{
    parts->config.data.trekAsset = "cart";
    parts->config.data.trekOxenAsset = "oxen";
    addAsset("cart");
    addAsset("oxen", {"body", "root"});
    Database::Trader* player = trader(Database::Trader::kHumanPlayer);
    Database::Trader* other = trader(Database::Trader::kComputerMerchant);
    parts->stateMgr.observation().setLocalPlayer(player);
    std::vector<Core::RefPtr<Database::Trek>> treks;
    const auto trek = [&](Database::Trader* owner) {
        treks.push_back(Core::makeRef<Database::Trek>());
        treks.back()->initialize(owner, 0, nullptr, nullptr, 0);
        town->dataPart->treks.push_back(treks.back().get());
        return treks.back().get();
    };
    trek(other);
    building(31, 200.0f, -200.0f);

    view->enter();
    EXPECT_FALSE(view->cartDisplays()[1]) << "another owner's train";
    Database::Trek* mine = trek(player);
    Client::updateCartDisplay31(*view);
    ASSERT_TRUE(view->cartDisplays()[1]);
    const std::uint32_t teamId = view->cartDisplays()[1]->id();
    EXPECT_EQ(teamId % 2, 1u);
    EXPECT_NE(objects()->find(teamId), nullptr);
    EXPECT_NE(objects()->find(teamId + 1), nullptr) << "the cart behind the team";
    // Placed a quarter of the station's size along its heading from its corner 0.
    const Database::Building& station = *town->buildings.back();
    const float heading = station.plot.heading();
    const Database::Vector2 corner = station.plot.cornerPoints()[0];
    const Render::Vector4 expected =
        view->toWorld(corner.x + 3.0f * std::sin(heading), 0.0f, corner.y + 3.0f * std::cos(heading));
    const anim::Vector4& placed = view->cartDisplays()[1]->transform().translation();
    EXPECT_NEAR(placed.x, expected.x, 1e-3f);
    EXPECT_NEAR(placed.z, expected.z, 1e-3f);
    const std::size_t withTeam = objects()->size();
    Client::updateCartDisplay31(*view);
    EXPECT_EQ(objects()->size(), withTeam) << "a team already shown is not made again";

    Database::removeRecord(town->dataPart->treks, mine);
    Client::updateCartDisplay31(*view);
    EXPECT_FALSE(view->cartDisplays()[1]);
    EXPECT_EQ(objects()->find(teamId), nullptr);

    town->dataPart->treks.push_back(mine);
    Client::updateCartDisplay31(*view);
    ASSERT_TRUE(view->cartDisplays()[1]);
    EXPECT_EQ(view->cartDisplays()[1]->id(), teamId + 2);
    view->leave();
    town->dataPart->treks.clear();
    for (const auto& made : treks) {
        made->dissolve();
    }
}

} // namespace
