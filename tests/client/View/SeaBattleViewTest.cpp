// The sea-battle view on the recording device: its passes and shader parameters, the wind and
// the clouds, the ships' screen table, the hit effects, the info dialog at the first entry, the
// removal of a followed ship and the slots of a view without a client.
#include "Object/FakeEffects.h"
#include "Object/ObjectFixture.h"

#include "client/GuiSignalDispatcher.h"
#include "client/Interim/CallLog.h"
#include "client/MessageDatasetUpdate.h"
#include "client/Simulation/MessageSimuTimeStep.h"
#include "client/Ui/Observation.h"
#include "client/View/Helper/GameCam.h"
#include "client/View/Helper/RenderHelper.h"
#include "client/View/Object/ObjectMessage.h"
#include "client/View/Object/Objects.h"
#include "client/View/SeaBattleView.h"
#include "components/Attachments.h"
#include "core/Hash.h"
#include "database/Battles/Projectile.h"
#include "database/Battles/SeaBattle.h"
#include "database/Battles/SeaBattleShip.h"
#include "client/Action/Send/ActionGame.h"
#include "client/Action/Send/SendActionQueue.h"
#include "client/View/Object/StaticLineRenderer.h"
#include "database/Fleet/Convoy.h"
#include "database/Fleet/Ship.h"
#include "database/Traders/PlayerData.h"
#include "database/Traders/Trader.h"
#include "database/World/World.h"
#include "render/Batch.h"
#include "render/Context.h"
#include "render/MatrixParameter.h"
#include "render/TextureShader.h"
#include "shared/SeaBattle/SeaBattleFields.h"
#include "shared/Sync/TimeInfo.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {

using Client::SeaBattleView;
using Components::Object;

// The index of the only entry that SetUp puts into the ship type table. Any higher type number is
// beyond the table.
constexpr std::uint8_t kCog = 0;

class SeaBattleViewTest : public ObjectTest::ObjectFixture {
protected:
    // The order matters: the client's services and the rules are filled first, then the assets
    // they name, then the observed player, and the view's init comes last because it builds its
    // passes, camera and sky from them.
    void SetUp() override
    {
        ObjectFixture::SetUp();
        clientQueue = Core::makeRef<Core::MessageQueue>();
        client.messageQueue = clientQueue.get();
        client.timeInfo = &time;
        client.sendQueue = &requests;
        parts->stateMgr.init(&client, nullptr);
        parts->proxies.seaBattle().connect(&client);
        parts->proxies.game().setClient(&client);
        parts->simulation.setWorld(Core::makeRef<Database::World>().get());

        rules->shipTypes.resize(1);
        // The two names here must match the assets added further down, or the ships get no model
        // of their own and the sky has no mesh.
        rules->shipTypes[kCog].battleAsset = "cog_battle";
        rules->seaBattle.cloudLayer = "clouds_battle";
        // The battle camera looks down and north at the origin from (0, 120, -200), as the game's data has it.
        Shared::CameraView& camera = rules->cameraViews.views[Shared::CameraViewData::SeaBattleView];
        // Starting from the default record gives the fields that are not set below a defined
        // value.
        camera = Client::GameCam::defaultRecord();
        camera.position = {0.0f, 120.0f, -200.0f, 1.0f};
        camera.target = {0.0f, 0.0f, 0.0f, 1.0f};
        // The unit vector from position to target: (0, -120, 200) has length 233.24, which gives
        // -0.5145 and 0.8575. Change it together with the two points above.
        camera.axis = {0.0f, -0.5144958f, 0.8574929f, 0.0f};
        camera.minDist = 30.0f;
        camera.maxDist = 400.0f;
        // Both pairs of limits get the same box, so it makes no difference to these tests which
        // pair the camera uses.
        camera.minPos = camera.minPos1 = {-800.0f, 15.0f, -800.0f, 1.0f};
        camera.maxPos = camera.maxPos1 = {800.0f, 500.0f, 800.0f, 1.0f};
        camera.nearDist = 1.0f;
        camera.farDist = 1600.0f;
        camera.fov = 60.0f;
        addAsset("cog_battle", {"ROOT_NODE", "body"});
        addAsset("clouds_battle", {"body"});
        addSea();

        // The wind parameter is registered under its name in the shared context before the view
        // starts. The fixture keeps its own reference to read back what the view writes.
        context = Core::makeRef<Render::StateSet>();
        wind = Core::makeRef<Render::VectorParameter>("g_wind", Render::Vector4{});
        context->add(wind.get());
        parts->config.data.contextParameters = context;

        player = Core::makeRef<Database::Trader>();
        playerData = Core::makeRef<Database::PlayerData>();
        player->playerData = playerData;
        parts->stateMgr.observation().setLocalPlayer(player.get());
        battle = Core::makeRef<Database::SeaBattle>();
        battle->setWind(0.0f);
        // The log is global to the process, so it is switched on and emptied here and again on the
        // way out, to keep one test's lines from reaching the next.
        Client::Interim::enableCallLog(true);
        Client::Interim::callLog().clear();
        view = Core::makeRef<SeaBattleView>();
        view->init(&client);
    }
    void TearDown() override
    {
        // Leaving comes before releasing, while the battle, the client and its queues still exist.
        // Everything below is taken down only once the view is gone.
        view->leave();
        view->release();
        view.reset();
        requests.clear(); // the requests name records of the fixture's world
        Client::Interim::enableCallLog(false);
        Client::Interim::callLog().clear();
        // The observation lets go of the battle before the state manager is released and before
        // the fixture drops its own reference.
        parts->stateMgr.observation().observeSeaBattle(nullptr);
        parts->stateMgr.release();
        parts->proxies.seaBattle().connect(nullptr);
        parts->proxies.dialogList().clear();
        // The battle's list holds the ship records, and each record was initialised with the
        // battle. Emptying the list first ends the records before the battle and the hulls go.
        battle->ships().clear();
        battle.reset();
        ships.clear();
        player.reset();
        playerData.reset();
        parts->config.data.contextParameters.reset();
        wind.reset();
        context.reset();
        clientQueue.reset();
        // The base goes last, since the parts, rules and assets used above are its own.
        ObjectFixture::TearDown();
    }

    // Builds by hand the smallest terrain asset that serves as a sea: one group with a single
    // material whose section is named water. It must be in place before a test enters the battle,
    // where the water is built.
    void addSea()
    {
        auto sea = Core::makeRef<Components::Asset>();
        Components::AssetTerrainGroup group;
        group.terrain = std::make_shared<Components::AssetTerrain>();
        Components::AssetMaterial water;
        water.section = ObjectTest::intern("water");
        water.shader = "";
        group.materials.push_back(water);
        sea->terrainGroups.push_back(std::move(group));
        assets->assets["sea000map"] = sea;
    }
    // Adds an undamaged cog at the given place. The fixture holds the hull and the battle's list
    // holds the record, so the returned raw pointer is good until TearDown. Ships that should have
    // an object on entry must be made before observeAndEnter.
    Database::SeaBattleShip* ship(float x, float z)
    {
        auto made = Core::makeRef<Database::Ship>();
        made->setType(kCog);
        made->setMaximumHitPoints(100);
        made->setHitPoints(100);
        ships.push_back(made);
        auto record = Core::makeRef<Database::SeaBattleShip>();
        record->initialize(battle.get(), made.get());
        // The pose is written directly, so the ship is at its place from the start, without any
        // simulated movement.
        record->pose().position = {x, 0.0f, z, 0.0f};
        battle->ships().push_back(record);
        return record.get();
    }
    // The battle has to be observed before the view enters, as entering works on the observed one.
    // The dispatch then delivers what the entry posted, so the objects are there when this
    // returns.
    void observeAndEnter()
    {
        parts->stateMgr.observation().observeSeaBattle(battle.get());
        view->enter();
        clientQueue->dispatchAll();
    }
    Object* objectOf(const void* record) { return view->objectOf(record); }
    // The client's queue goes first because handling its messages can post further ones to the
    // objects' queue, which is then emptied in the same call. A view without objects has no second
    // queue.
    void dispatch()
    {
        clientQueue->dispatchAll();
        if (view->objects() != nullptr) {
            view->objects()->queue()->dispatchAll();
        }
    }
    bool logged(const std::string& line) const
    {
        // The whole line has to match, not a part of it.
        const auto& log = Client::Interim::callLog();
        return std::find(log.begin(), log.end(), line) != log.end();
    }

    Core::RefPtr<Core::MessageQueue> clientQueue;
    Client::SendActionQueue requests;

    // The dialog pauses asked of the server: 1 set, 0 released.
    std::vector<std::uint32_t> dialogPauses()
    {
        std::vector<std::uint32_t> pauses;
        // Walks the queue from its head without removing anything, so the result covers the
        // requests since the start of the test, in the order they were sent. The bits are compared
        // as a whole: a pause request that carried another bit besides the dialog's would not be
        // counted.
        for (auto* request = requests.head(); request != nullptr; request = request->next()) {
            if (const auto* pause = dynamic_cast<const Client::ActionGamePause*>(request)) {
                if (pause->payload().bits == Client::ActionGamePause::kDialogOpen) {
                    pauses.push_back(pause->payload().set ? 1u : 0u);
                }
            }
        }
        return pauses;
    }
    // The simulation clock. It moves only when a test writes to it, so a call to update alone lets
    // no simulation time pass.
    Shared::TimeInfo time;
    Core::RefPtr<Render::StateSet> context;
    Core::RefPtr<Render::VectorParameter> wind;
    Core::RefPtr<Database::Trader> player;
    Core::RefPtr<Database::PlayerData> playerData;
    Core::RefPtr<Database::SeaBattle> battle;
    std::vector<Core::RefPtr<Database::Ship>> ships;
    Core::RefPtr<SeaBattleView> view;
};

TEST_F(SeaBattleViewTest, InitBuildsTheFourPassesWithTheCamerasMatricesAndTheResourcesItNames)
{
    // The names are the device's: the ids the town view and the shadow pass already use.
    EXPECT_EQ(Core::hashString(0, SeaBattleView::kRefractionTarget), 0xD1CFC166u);
    EXPECT_EQ(Core::hashString(0, SeaBattleView::kRefractionDepth), 0x3870F6EDu);
    EXPECT_EQ(Core::hashString(0, SeaBattleView::kShadowSampler), 0xE00D5A1Fu);
    EXPECT_EQ(Core::hashString(0, SeaBattleView::kLineMaterial), 0xA0C546B9u);

    ASSERT_NE(view->renderHelper(), nullptr);
    ASSERT_NE(view->mainPass(), nullptr);
    // The accessors and the helper's numbered passes must be the same objects, since the
    // parameters are looked up through one and the batches through the other.
    EXPECT_EQ(view->mainPass(), view->renderHelper()->pass(SeaBattleView::kMainPass));
    EXPECT_EQ(view->refractionPass(), view->renderHelper()->pass(SeaBattleView::kRefractionPass));
    Render::StateSet* main = view->mainPass()->stateSet();
    for (const char* name : {"g_ShadowViewProjection", "g_Projection", "g_View", "g_ViewProjection",
                             "g_ViewInverse", "g_TerrainAABB", "g_seabattleCloudPos"}) {
        EXPECT_NE(main->find(ObjectTest::intern(name)), nullptr) << name;
    }
    // The pointers are compared, not the values: both passes share one parameter object, so
    // setting the camera's matrices once serves both.
    for (const char* name : {"g_Projection", "g_View", "g_ViewProjection"}) {
        EXPECT_EQ(view->refractionPass()->stateSet()->find(ObjectTest::intern(name)),
                  main->find(ObjectTest::intern(name)))
            << name;
    }
    // Shared in the same way, so the reflected sky moves with the one drawn directly.
    EXPECT_EQ(view->renderHelper()->pass(SeaBattleView::kReflectionPass)->stateSet()->find(
                  ObjectTest::intern("g_seabattleCloudPos")),
              view->cloudParameter());
    const auto* projection =
        dynamic_cast<const Render::MatrixParameter*>(main->find(ObjectTest::intern("g_Projection")));
    ASSERT_NE(projection, nullptr);
    // The parameter holds the transpose of the camera's matrix. Comparing with the matrix as it
    // stands would fail for a perspective projection.
    EXPECT_EQ(projection->getValue(), kit::transpose4(view->camera()->getCamera()->projection));
    EXPECT_NE(view->skyMesh(), nullptr) << "the battle's sky from the cloud layer's asset";
    EXPECT_EQ(view->camera()->mode(), Client::GameCam::SeaBattle);
    EXPECT_FALSE(view->camera()->turningEnabled());

    // Entering builds the water and rendering puts it into batch 10.
    observeAndEnter();
    ASSERT_NE(view->water().unit(), nullptr);
    // One update comes before the frame so that the view renders with its state brought up to
    // date. The drawing itself is bracketed by the device's frame calls.
    view->update(0.1f);
    device->beginFrame();
    view->render();
    const Render::Batch* waterBatch = view->renderHelper()->batch(SeaBattleView::kWaterBatch);
    ASSERT_NE(waterBatch, nullptr);
    EXPECT_NE(std::find(waterBatch->units().begin(), waterBatch->units().end(), view->water().unit()),
              waterBatch->units().end());
    EXPECT_EQ(view->mainPass()->renderTargetCount(), 0u) << "straight into the back buffer";
    device->endFrame();
}

TEST_F(SeaBattleViewTest, TheWindSetsItsParameterAndDrivesTheCloudsWithSimulationTime)
{
    struct Case {
        Database::Vector4 direction;
        std::array<float, 4> wind;
    };
    // The height is left out, x and z are divided by their length, and w is one over that length.
    // (3, 0, 4) has length 5 and gives (0.6, 0, 0.8, 0.2); (-2, 5, 0) has length 2 and gives (-1,
    // 0, 0, 0.5). No wind gives zeros, with no division by zero.
    const Case cases[] = {
        {{0.0f, 0.0f, 0.0f, 1.0f}, {0.0f, 0.0f, 0.0f, 0.0f}},
        {{3.0f, 0.0f, 4.0f, 1.0f}, {0.6f, 0.0f, 0.8f, 0.2f}},
        {{-2.0f, 5.0f, 0.0f, 1.0f}, {-1.0f, 0.0f, 0.0f, 0.5f}},
    };
    observeAndEnter();
    for (const Case& c : cases) {
        // The direction vector as the battle's record holds it.
        const_cast<Database::Vector4&>(battle->windDirection()) = c.direction;
        // The offset adds up over the rows, so each step is measured from the value before it.
        const Render::Vector4 before = view->cloudOffset();
        time.seconds += 30.0f;
        view->update(1.0f);
        // The second row, for example, moves the clouds by -1.2 in x and 1.6 in y, while the row
        // without wind leaves them where they are.
        EXPECT_EQ(values(wind->getValue()), c.wind) << c.direction.x << " " << c.direction.z;
        // 30 seconds move the clouds by twice the unit direction: x against it, y with z.
        EXPECT_NEAR(view->cloudOffset().x, before.x - 2.0f * c.wind[0], 1e-5f);
        EXPECT_NEAR(view->cloudOffset().y, before.y + 2.0f * c.wind[2], 1e-5f);
        EXPECT_EQ(values(view->cloudParameter()->getValue()), values(view->cloudOffset()));
        // Paused: the frames go on, the simulation time stands and so do the clouds.
        const Render::Vector4 moved = view->cloudOffset();
        // The values passed to update go on rising while the simulation seconds stay put. Clouds
        // tied to the frame time would move here.
        view->update(2.0f);
        view->update(3.0f);
        EXPECT_EQ(values(view->cloudOffset()), values(moved));
    }
}

TEST_F(SeaBattleViewTest, EveryShipWithAnObjectGetsItsScreenPlaceAndOneBehindTheCameraTheOffScreenOne)
{
    Database::SeaBattleShip* ahead = ship(0.0f, 0.0f);
    Database::SeaBattleShip* behind = ship(0.0f, -500.0f); // behind the eye, which is south of the target
    Database::SeaBattleShip* none = ship(10.0f, 0.0f);
    // The table has one entry, so type 7 finds no model. The fallback asset is removed as well in
    // the next line, or this ship would get an object from that.
    none->ship()->setType(7); // beyond the table: the invalid asset, so no object
    assets->assets.erase("invalid");
    observeAndEnter();
    ASSERT_NE(objectOf(ahead), nullptr);
    ASSERT_NE(objectOf(behind), nullptr);
    view->update(0.1f);
    // The table is not the view's own: update writes it into the sea-battle proxy, where the
    // interface reads it.
    const auto& table = parts->proxies.seaBattle().cameraMemory();
    const auto entryOf = [&](const Database::SeaBattleShip* record) {
        return std::find_if(table.begin(), table.end(), [&](const auto& e) { return e.ship.get() == record; });
    };
    ASSERT_NE(entryOf(ahead), table.end());
    Render::Vector4 projected;
    const Render::Camera& eye = *view->camera()->getCamera();
    // The expected place is worked out by the view's own projection of the origin, where the first
    // ship stands. The eye and target are printed on failure because a wrong camera is the
    // likeliest cause.
    ASSERT_TRUE(view->projectToScreen({0.0f, 0.0f, 0.0f, 1.0f}, projected))
        << eye.position.x << " " << eye.position.y << " " << eye.position.z << " / " << eye.target.x << " "
        << eye.target.y << " " << eye.target.z;
    // Each axis of a visible ship's point is shifted by 0.0001 from the plain projection, so the
    // expected value has to include it.
    EXPECT_FLOAT_EQ(entryOf(ahead)->point.x, projected.x + 0.0001f);
    EXPECT_FLOAT_EQ(entryOf(ahead)->point.y, projected.y + 0.0001f);
    ASSERT_NE(entryOf(behind), table.end());
    // A ship behind the camera keeps its entry but gets the fixed off-screen point and heading 0,
    // so a reader of the table can tell it from a ship that is missing.
    EXPECT_EQ(values(entryOf(behind)->point), values(SeaBattleView::kOffScreen));
    EXPECT_EQ(entryOf(behind)->headingDegrees, 0.0f);
    if (objectOf(none) == nullptr) {
        EXPECT_EQ(entryOf(none), table.end()) << "no object, no entry";
    }
    // Headings: the screen step's direction, turned by half a circle, in degrees.
    EXPECT_FLOAT_EQ(SeaBattleView::screenHeading(0.0f, 1.0f), 180.0f);
    // The results agree with atan2(x, y) plus 180 degrees. Here that is 180 + 180 = 360, which is
    // expected as 0, so the range ends below 360; for (1, 0) it is 90 + 180 = 270.
    EXPECT_FLOAT_EQ(SeaBattleView::screenHeading(0.0f, -1.0f), 0.0f);
    EXPECT_FLOAT_EQ(SeaBattleView::screenHeading(1.0f, 0.0f), 270.0f);
    EXPECT_FLOAT_EQ(SeaBattleView::screenHeading(-1.0f, 0.0f), 90.0f);
}

TEST_F(SeaBattleViewTest, HitsPlayTheirEffectsAndMarkTheShipsDamage)
{
    Database::SeaBattleShip* target = ship(20.0f, 0.0f);
    observeAndEnter();
    Object* shipObject = objectOf(target);
    ASSERT_NE(shipObject, nullptr);
    // The fakes are attached to the finished ship object, so the effects and the colour that a hit
    // sets can be read back from them.
    const auto shipEffects = Core::makeRef<ObjectTest::FakeEffects>();
    shipObject->addInterface(shipEffects.get());
    const auto colour = Core::makeRef<Client::SelectionColor>();
    shipObject->addInterface(colour.get());

    // The shots below use ammunition 0 and need a model to get an object. The ship's asset will
    // do, as nothing here looks at the shape.
    rules->seaBattle.ammunition.resize(1);
    rules->seaBattle.ammunition[0].asset = "cog_battle";
    struct Case {
        // The rows use 0 for a hit on the water, 1 for the hull and 2 for the sails. Only the last
        // two have a target ship.
        std::uint32_t kind;
        std::uint8_t hullDamage;
        std::uint8_t sailDamage;
        const char* effect;
        bool smoke;
        bool fire;
        float colourFactor; // negative: untouched
    };
    // Hull hits smoke from damage 1 on and burn from 3 on. Sail hits set the colour to 1 - damage
    // / 5, so 2 gives 0.6 and 5 gives 0. The first row has hull damage 3 but hits the water, so
    // the ship's effects stay off.
    const Case cases[] = {
        {0, 3, 0, "hit_water", false, false, -1.0f},   {1, 0, 0, "hit_shipbody", false, false, -1.0f},
        {1, 1, 0, "hit_shipbody", true, false, -1.0f}, {1, 2, 0, "hit_shipbody", true, false, -1.0f},
        {1, 3, 0, "hit_shipbody", true, true, -1.0f},  {1, 5, 0, "hit_shipbody", true, true, -1.0f},
        {2, 0, 5, "hit_shipsail", false, false, 0.0f}, {2, 0, 0, "hit_shipsail", false, false, 1.0f},
        {2, 0, 2, "hit_shipsail", false, false, 0.6f},
    };
    for (const Case& c : cases) {
        // Effects and colour are reset for each row. The 0.5 is a marker that no sail row
        // produces, so an untouched colour can be told from a written one.
        shipEffects->emitting.clear();
        colour->setPaletteValue(0.5f);
        target->setByteA(c.hullDamage);
        target->setByteB(c.sailDamage);
        auto shot = Core::makeRef<Database::Projectile>();
        // The shot flies along (0, 0, -2) and is at (19, 3, 1). The speed of 2 makes it visible
        // whether the effect's direction was normalised.
        shot->initialize({0.0f, 0.0f, -2.0f, 0.0f}, nullptr, 0, {19.0f, 3.0f, 1.0f, 0.0f});
        // The ball's object exists only after this message has been handled, and the recording
        // effects must be attached to it before the hit is announced.
        Client::MessageProjectileUpdate::post(*clientQueue, SeaBattleView::kCreated, shot.get());
        dispatch();
        Object* ball = objectOf(shot.get());
        ASSERT_NE(ball, nullptr);
        const auto ballEffects = Core::makeRef<ObjectTest::FakeEffects>();
        ball->addInterface(ballEffects.get());
        // The hit is written into the record first, since the message that follows carries only
        // the shot and the view reads target and kind from it.
        Shared::setShotHit(*shot, c.kind == 0 ? nullptr : target, c.kind);
        Client::MessageProjectileUpdate::post(*clientQueue, SeaBattleView::kHit, shot.get());
        dispatch();
        EXPECT_EQ(objectOf(shot.get()), nullptr) << "the ball goes with its hit";
        // The ball's object is already gone, but the local reference keeps the recorder alive and
        // readable.
        ASSERT_EQ(ballEffects->played.size(), 1u) << c.effect;
        const auto& played = ballEffects->played[0];
        EXPECT_EQ(played.name, c.effect);
        EXPECT_TRUE(played.on);
        EXPECT_EQ(played.parameters.factor, 0.0f);
        EXPECT_EQ(played.parameters.count, -1);
        // Relative to the ball, which stood at the hit point: the water hit just above the sea.
        EXPECT_NEAR(played.parameters.position[1], c.kind == 0 ? 0.1f - 3.0f : 0.0f, 1e-5f);
        EXPECT_NEAR(played.parameters.position[0], 0.0f, 1e-5f);
        if (c.kind == 2) {
            // (0, 0, -2) divided by its length 2 gives -1 in z. Hits on water and hull send their
            // effect straight up instead.
            EXPECT_NEAR(played.parameters.direction[2], -1.0f, 1e-6f) << "the flight, normalised";
        } else {
            EXPECT_EQ(played.parameters.direction[1], 1.0f);
        }
        EXPECT_EQ(shipEffects->emitting.count("smoke_ship") != 0, c.smoke) << int(c.hullDamage);
        EXPECT_EQ(shipEffects->emitting.count("fire") != 0, c.fire) << int(c.hullDamage);
        EXPECT_NEAR(colour->value().w, c.colourFactor < 0.0f ? 0.5f : c.colourFactor, 1e-6f) << int(c.sailDamage);
    }
}

TEST_F(SeaBattleViewTest, TheFirstEntryAsksForTheInfoDialogAndALaterOneReleasesTheDialogPause)
{
    // The player's data starts without the tip bit, so this entry counts as the first one.
    observeAndEnter();
    ASSERT_EQ(parts->proxies.dialogList().entries().size(), 1u);
    EXPECT_EQ(parts->proxies.dialogList().entries()[0]->kind, 18);
    EXPECT_EQ(parts->proxies.dialogList().entries()[0]->className, "SeabattleInfoDialog");
    EXPECT_TRUE(dialogPauses().empty()) << "the dialog pause is not changed here";
    view->leave();

    parts->proxies.dialogList().clear();
    // Only the tip bit is added, and the other bits of the value stay as they are. With it set,
    // the next entry takes the other branch: no dialog, but a release of the pause.
    playerData->setValueC(playerData->valueC() | SeaBattleView::kInfoTipBit);
    // The battle is still observed, so entering again is enough. The request is in the send queue
    // when enter returns, without a dispatch.
    view->enter();
    EXPECT_TRUE(parts->proxies.dialogList().entries().empty());
    // The queue has not been emptied since the start, so the single 0 also shows that neither the
    // first entry nor the leaving sent a dialog pause.
    EXPECT_EQ(dialogPauses(), (std::vector<std::uint32_t>{0})) << "the dialog pause released";
}

TEST_F(SeaBattleViewTest, RemovingTheFollowedShipStopsTheCameraFollowingBeforeItsObjectGoes)
{
    Database::SeaBattleShip* followed = ship(0.0f, 0.0f);
    Database::SeaBattleShip* other = ship(40.0f, 0.0f);
    observeAndEnter();
    view->followRecord(followed);
    ASSERT_NE(objectOf(followed), nullptr);
    EXPECT_EQ(view->camera()->followedObject(), objectOf(followed));
    // The test's own reference keeps the object alive through its removal, so its address cannot
    // be reused by the object created for the same ship further down.
    const Core::RefPtr<Object> held(objectOf(followed));

    Client::MessageBattleShipUpdate::post(*clientQueue, SeaBattleView::kRemoved, other);
    dispatch();
    EXPECT_EQ(objectOf(other), nullptr);
    EXPECT_EQ(view->camera()->followedObject(), held.get()) << "another ship's removal changes nothing";

    Client::MessageBattleShipUpdate::post(*clientQueue, SeaBattleView::kRemoved, followed);
    dispatch();
    EXPECT_EQ(objectOf(followed), nullptr);
    // The camera must hold no pointer to the object once that is gone, or the next update would
    // follow something that no longer exists.
    EXPECT_EQ(view->camera()->followedObject(), nullptr);

    // A sunk ship's own removal request does the same, its record left in the battle.
    Client::MessageBattleShipUpdate::post(*clientQueue, SeaBattleView::kCreated, followed);
    dispatch();
    ASSERT_NE(objectOf(followed), nullptr);
    // Following has to be asked for again: the removal ended it, and a new object for the same
    // record does not bring it back.
    view->followRecord(followed);
    // This message names the object by its id and not the record, and it arrives through the
    // client's queue, so the view has to find out for itself that it is the followed ship.
    clientQueue->post(*Core::makeRef<Client::ObjectMessage>(objectOf(followed)->id(),
                                                            Client::ObjectMessage::kRemoveRequest));
    dispatch();
    EXPECT_EQ(objectOf(followed), nullptr);
    EXPECT_EQ(view->camera()->followedObject(), nullptr);
    EXPECT_EQ(battle->ships().size(), 2u);
}

TEST_F(SeaBattleViewTest, TheMarkersFollowTheObservedAndMarkedShipsAndTheArrowPointsAtTheCursor)
{
    // The markers are objects with models of their own, so their assets must be there before the
    // view attaches them.
    for (const char* name : {"selectioncircle0", "selectioncircle1", "directionarrow0"}) {
        addAsset(name, {"body"});
    }
    Database::SeaBattleShip* own = ship(0.0f, 0.0f);
    Database::SeaBattleShip* enemy = ship(40.0f, 0.0f);
    observeAndEnter();
    // Lists the keys of what is attached to a ship's object. A ship without attachments gives an
    // empty list, and sorting makes the comparison independent of the order in which they were
    // added.
    const auto keysOf = [&](const Database::SeaBattleShip* record) {
        std::vector<std::uint32_t> keys;
        const auto* attachments = dynamic_cast<const Components::BaseAttachment*>(
            objectOf(record)->findInterface(ObjectTest::intern(Components::AttachmentsInterface::kInterfaceName)));
        if (attachments != nullptr) {
            for (const auto& entry : attachments->entries()) {
                keys.push_back(entry.key);
            }
        }
        std::sort(keys.begin(), keys.end());
        return keys;
    };
    const auto offsetOf = [&](const Database::SeaBattleShip* record, std::uint32_t key) {
        anim::Transform offset;
        const auto* attachments = dynamic_cast<const Components::AttachmentsInterface*>(
            objectOf(record)->findInterface(ObjectTest::intern(Components::AttachmentsInterface::kInterfaceName)));
        // A missing key fails the test but does not stop it, and the offset returned is then the
        // default one.
        EXPECT_TRUE(attachments != nullptr && attachments->offsetByKey(key, offset));
        return offset;
    };

    // The observed ship gets circle 49 when its change is announced.
    parts->stateMgr.observation().observeSeaBattleShip(own);
    // The circle is placed in answer to this message, not when the observation is set, so the test
    // posts the announcement itself.
    clientQueue->post(*Core::makeRef<Core::Message>(Core::MessageId{9, 0x17}));
    dispatch();
    EXPECT_EQ(keysOf(own), (std::vector<std::uint32_t>{49}));

    // The second marked slot puts circle 53 on its ship, and moves it when the slot changes.
    parts->proxies.seaBattle().broadsideSectors()[1] = enemy;
    // The marked slots need no message: update compares them with what is shown, so changing the
    // slot and updating is enough.
    view->update(0.1f);
    EXPECT_EQ(keysOf(enemy), (std::vector<std::uint32_t>{53}));
    parts->proxies.seaBattle().broadsideSectors()[1] = own;
    view->update(0.2f);
    EXPECT_TRUE(keysOf(enemy).empty());
    // One ship can carry both circles because their keys differ. The move took 53 off the enemy
    // and left 49 alone.
    EXPECT_EQ(keysOf(own), (std::vector<std::uint32_t>{49, 53}));

    // The aiming arrow while the camera screen asks for it, turned towards the cursor's ground
    // point.
    auto& cursor = parts->proxies.townInfo().cursorInfo();
    // The arrow has a key of its own, 50, and is attached to the observed ship only while this
    // flag is set.
    cursor.aimingArrow = true;
    cursor.x = 10.0f; // towards the top left of the screen
    cursor.y = 10.0f;
    view->update(0.3f);
    EXPECT_EQ(keysOf(own), (std::vector<std::uint32_t>{49, 50, 53}));
    const Render::Vector4 ground = view->cursorGround();
    const anim::Transform arrow = offsetOf(own, 50);
    // The arrow's own forward direction is z, so turning the z axis by its offset shows where it
    // points.
    const anim::Vector4 pointing = arrow.rotateVector({0.0f, 0.0f, 1.0f, 0.0f});
    // The ship stands at the origin without a turn, so the ground point itself is the direction to
    // the cursor. It only has to be brought to length 1, and a point right under the ship would
    // have no direction, which the check below rules out.
    const float length = std::hypot(ground.x, ground.z);
    ASSERT_GT(length, 1e-3f) << "the cursor's ground point lies off the ship";
    EXPECT_NEAR(pointing.x, ground.x / length, 1e-4f);
    EXPECT_NEAR(pointing.z, ground.z / length, 1e-4f);
    cursor.aimingArrow = false;
    view->update(0.4f);
    EXPECT_EQ(keysOf(own), (std::vector<std::uint32_t>{49, 53}));
}

TEST_F(SeaBattleViewTest, OnlyAPlayersShipsDrawTheirTargetLines)
{
    Database::SeaBattleShip* own = ship(0.0f, 0.0f);
    Database::SeaBattleShip* enemy = ship(40.0f, 10.0f);
    Database::SeaBattleShip* pirate = ship(-40.0f, 0.0f);
    player->kind = Database::Trader::kHumanPlayer;
    auto ownConvoy = Core::makeRef<Database::Convoy>();
    ownConvoy->initialize(player.get(), nullptr, 0);
    // A ship is matched to its trader through its convoy, so both hulls get one. Only the first
    // convoy's owner is marked as a human player.
    own->ship()->setConvoy(ownConvoy.get());
    auto otherOwner = Core::makeRef<Database::Trader>();
    auto otherConvoy = Core::makeRef<Database::Convoy>();
    otherConvoy->initialize(otherOwner.get(), nullptr, 0);
    pirate->ship()->setConvoy(otherConvoy.get());
    // The enemy has neither a convoy nor a target, so it serves only as the far end of the line.
    own->setTarget(enemy);
    pirate->setTarget(own); // a computer trader's aim draws nothing
    observeAndEnter();
    view->update(0.1f);
    const Client::StaticLineRenderer* lines = view->objects()->lineRenderer();
    ASSERT_NE(lines, nullptr);
    const std::vector<anim::Vector4>& points = lines->points(SeaBattleView::kTargetLineRow);
    // Two points make one line. Had the other trader's ship drawn its aim as well, there would be
    // four.
    ASSERT_EQ(points.size(), 2u);
    // The ends are the two ships' places, (0, 0) and (40, 10), raised to height 1, with 0.3 in w
    // at both.
    EXPECT_EQ(points[0], (anim::Vector4{0.0f, 1.0f, 0.0f, 0.3f}));
    EXPECT_EQ(points[1], (anim::Vector4{40.0f, 1.0f, 10.0f, 0.3f}));
    // The lines are drawn anew every frame: a target given up takes its line with it.
    own->setTarget(nullptr);
    // The reference taken above is read again after this update, so it has to be the renderer's
    // own list and not a copy.
    view->update(0.2f);
    EXPECT_TRUE(lines->points(SeaBattleView::kTargetLineRow).empty());
    // The ships live until TearDown but the convoys are local to this test, so the links between
    // them are undone before the locals go. The targets are cleared as well, so that no record
    // still names another.
    pirate->setTarget(nullptr);
    own->ship()->setConvoy(nullptr);
    pirate->ship()->setConvoy(nullptr);
}

TEST(SeaBattleViewColours, TheWaterColourPacksAsArgbClampedAndTruncated)
{
    struct Case {
        Render::Vector4 colour;
        std::uint32_t packed;
    };
    // Each channel is clamped to 0 to 1, multiplied by 255 and cut off, with alpha in the top
    // byte. 0.5 gives 127.5 and so 7F, 0.25 gives 63.75 and so 3F, and 0.3 gives 76.5 and so 4C;
    // rounding would give one more in each. 2 becomes FF and -1 becomes 00.
    const Case cases[] = {
        {{1.0f, 0.5f, 0.0f, 1.0f}, 0xFFFF7F00u},
        {{2.0f, -1.0f, 0.25f, 0.5f}, 0x7FFF003Fu},
        {{0.1f, 0.2f, 0.3f, 0.0f}, 0x0019334Cu},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SeaBattleView::packedArgb(c.colour), c.packed) << std::hex << c.packed;
    }
}

TEST(SeaBattleViewWithoutClient, EverySlotButReleaseReturnsAtOnce)
{
    // This view has not had init called, so it has neither a client nor a camera, passes or
    // objects. The calls below must each notice that before using any of them.
    const auto view = Core::makeRef<SeaBattleView>();
    view->enter();
    view->update(1.0f);
    view->render();
    view->cameraInput(1, 1);
    view->focusCamera({1.0f, 0.0f, 1.0f, 1.0f});
    view->followObject(4);
    view->followRecord(nullptr);
    view->updateHoverInfo();
    view->leave();
    // The 7 is a marker: a conversion that fails must return false and leave the caller's vector
    // as it was.
    Render::Vector4 out{7.0f, 7.0f, 7.0f, 7.0f};
    EXPECT_FALSE(view->worldToMap({1, 2, 3, 1}, out));
    EXPECT_FALSE(view->mapToWorld({1, 2, 3, 1}, out));
    EXPECT_FALSE(view->screenToGround(1.0f, 2.0f, out));
    EXPECT_FALSE(view->projectToScreen({1, 2, 3, 1}, out));
    EXPECT_EQ(out.x, 7.0f) << "untouched";
    EXPECT_EQ(view->cameraZoom(), 0.0f);
    EXPECT_EQ(view->objects(), nullptr);
    // Releasing has to cope with a view that was not started, because there is nothing for it to
    // give back.
    view->release();
}

} // namespace
