// The sea-map view on the recording device: the camera's bounds on windows of every shape, the
// year's phase, the map, world and overview conversions, the first and later entries' camera, the
// objects of convoys, cart trains and storms kept in step with the game, the selection highlight
// and route line, the dataset-update handlers and the overview map's symbols.
#include "Object/ObjectFixture.h"

#include "client/GuiSignal.h"
#include "client/Ui/Observation.h"
#include "client/GuiSignalDispatcher.h"
#include "client/MessageDatasetUpdate.h"
#include "client/Simulation/ClientSeaMap.h"
#include "client/Simulation/MessageSimuTimeStep.h"
#include "client/View/Helper/GameCam.h"
#include "client/View/Object/Objects.h"
#include "client/View/SeaMapView.h"
#include "components/Attachments.h"
#include "core/Messaging/MessageQueue.h"
#include "core/Vfs/ArrayBuffer.h"
#include "database/Fleet/Convoy.h"
#include "database/Fleet/Ship.h"
#include "database/Fleet/Trek.h"
#include "database/SeaMap/Route.h"
#include "database/SeaMap/SeaMapNode.h"
#include "database/SeaMap/Storm.h"
#include "database/Towns/Town.h"
#include "database/Traders/Trader.h"
#include "database/World/World.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

using Client::SeaMapView;
using Components::Object;

// Index into the rules' shipTypes. SetUp resizes that list to two entries so that index 1 exists,
// and only this entry gets a sea-map asset.
constexpr std::uint8_t kCog = 1;

// Drives one SeaMapView through two queues: update messages reach it over clientQueue, and
// selection signals come back over guiQueue, where onSignal counts them. The helpers add records
// to the game and return raw pointers; owning references kept in the vectors hold them alive until
// TearDown. A record counts as placed once its mover is linked before anchor, and each test that
// places one unlinks the mover before it ends.
class SeaMapViewTest : public ObjectTest::ObjectFixture {
protected:
    void SetUp() override
    {
        ObjectFixture::SetUp();
        clientQueue = Core::makeRef<Core::MessageQueue>();
        guiQueue = Core::makeRef<Core::MessageQueue>();
        client.messageQueue = clientQueue.get();
        client.guiSignals = &signals;
        signals.subscribe(*guiQueue);
        // Only the Selection signal is counted, and only once guiQueue is dispatched; until then a
        // raised signal leaves selectionSignals unchanged.
        signalConnection = guiQueue->connect(Client::GuiSignal::messageId(Client::GuiSignalId::Selection), this,
                          &SeaMapViewTest::onSignal);
        parts->stateMgr.init(&client, nullptr);
        // The local reference ends with this statement, so the world is read back from the
        // simulation, which owns it from here on.
        parts->simulation.setWorld(Core::makeRef<Database::World>().get());
        world = parts->simulation.world();

        rules->shipTypes.resize(2);
        rules->shipTypes[kCog].seaMapAsset = "cog_map";
        rules->seaMapMovement.stormAsset = "storm";
        parts->config.data.trekWmAsset = "trek_map";
        // The sea-map camera looks down and north from 480 to 1220 away, its target anywhere.
        Shared::CameraView& camera = rules->cameraViews.views[Shared::CameraViewData::SeaMapView];
        camera = Client::GameCam::defaultRecord();
        // Equal y and z parts of 0.7071 make a vector of unit length that points 45 degrees
        // downwards, towards negative z.
        camera.axis = {0.0f, -0.70710677f, -0.70710677f, 0.0f};
        // These two distances are the ends of the zoom range: zoom 0 is 480 away and zoom 1 is
        // 1220, so zoom 0.5 lies at 850.
        camera.minDist = 480.0f;
        camera.maxDist = 1220.0f;
        camera.nearDist = 1.0f;
        camera.farDist = 5000.0f;
        camera.fov = 42.0f;
        // The first three names are the ones given to the rules and the configuration above; a
        // changed name has to change in both places.
        for (const char* name : {"cog_map", "storm", "trek_map", "icons", "selectioncircle0"}) {
            model(name);
        }
        // Created last, so that init sees a client whose queues, world, rules and assets are
        // already in place.
        view = Core::makeRef<SeaMapView>();
        view->init(&client);
    }
    void TearDown() override
    {
        // Also runs after tests that never entered the view or have already left it, so leave has
        // to do no harm in those states. It comes before release and before the records go.
        view->leave();
        view->release();
        view.reset();
        parts->stateMgr.release();
        // Trader and trek hold references to each other. Dropping the traders vector alone would
        // leave that cycle alive, so the owner's lists are emptied first.
        for (const auto& trader : traders) {
            trader->treks.clear(); // each trek holds its owner
            trader->convoys.clear();
        }
        world->traders().clear();
        world->storms().clear();
        storms.clear();
        routes.clear();
        ships.clear();
        traders.clear();
        // The dispatcher and the connection both refer to guiQueue, so they are detached before
        // the queue's reference is dropped.
        signals.unsubscribe(*guiQueue);
        signalConnection.reset();
        guiQueue.reset();
        clientQueue.reset();
        ObjectFixture::TearDown();
    }

    // A named asset whose render mesh has a unit on "body".
    void model(const std::string& name)
    {
        // The fixture's asset supplies the mesh groups, while the asset that is finally stored
        // comes from parsing a small XML text, as a loaded resource would.
        const Components::Asset* made = addAsset(name.c_str(), {"ROOT_NODE", "body", name});
        const std::string text = "<Asset name=\"" + name + "\"/>";
        auto buffer = Core::makeRef<Core::ArrayBuffer<char>>(std::vector<char>(text.begin(), text.end()));
        Core::RefPtr<Components::Asset> asset = Components::AssetDatabase::loadResource(*buffer);
        // The parsed text holds nothing but a name, so without this the asset would have no mesh
        // to show.
        asset->meshGroups = made->meshGroups;
        // Replaces whatever is stored under this name with the parsed asset.
        assets->assets[name] = asset;
    }

    // Adds a human trader to the world's list. This does not make it the observed player; a test
    // that needs one calls setLocalPlayer itself.
    Database::Trader* trader()
    {
        auto made = Core::makeRef<Database::Trader>();
        made->kind = Database::Trader::kHumanPlayer;
        traders.push_back(made);
        world->traders().push_back(made);
        return made.get();
    }
    // A convoy of one cog; placed on the sea map at the cell when asked.
    Database::Convoy* convoy(Database::Trader* owner, bool placed, Database::SeaMapCell cell = {10, 20})
    {
        // The type is set before the ship joins the convoy. It leads through shipTypes to the
        // cog_map asset.
        auto ship = Core::makeRef<Database::Ship>();
        ship->setType(kCog);
        ships.push_back(ship);
        auto made = Core::makeRef<Database::Convoy>();
        made->initialize(owner, nullptr, 0);
        made->addShip(ship.get());
        owner->convoys.push_back(made);
        // Left unplaced, the mover stays off the sea map's list, which is how the tests stand for
        // a convoy in port.
        if (placed) {
            place(made->mover(), cell);
        }
        return made.get();
    }
    // Follows the same pattern as the convoy, but needs no ship: its asset name comes from the
    // configuration. Placed treks share the fixed cell 5, 5.
    Database::Trek* trek(Database::Trader* owner, bool placed)
    {
        auto made = Core::makeRef<Database::Trek>();
        made->initialize(owner, Database::Trek::kDefaultMode, nullptr, nullptr, 0);
        owner->treks.push_back(made);
        if (placed) {
            place(made->mover(), {5, 5});
        }
        return made.get();
    }
    // The storm joins the world's list whether placed or not. Tests use the unplaced kind to tell
    // entry, which goes by the list, from update, which goes by placement.
    Database::Storm* storm(bool placed)
    {
        auto made = Core::makeRef<Database::Storm>();
        storms.push_back(made);
        world->storms().push_back(made);
        if (placed) {
            place(made->mover(), {30, 30});
        }
        return made.get();
    }
    // On the sea map's list, at the cell; seen by the observed player unless asked.
    void place(Database::SeaMapNode& node, Database::SeaMapCell cell, bool seen = true)
    {
        // Being linked is what makes the record placed; the position alone would not. Visibility
        // is a separate mark, so a node can be linked and still be hidden from the player.
        node.linkBefore(anchor, 0);
        node.setPosition(cell.x, cell.y, cell);
        Client::ClientSeaMap::setVisible(node, seen);
    }
    Database::Route* route(std::initializer_list<Database::SeaMapCell> points)
    {
        auto made = Core::makeRef<Database::Route>();
        made->points() = points;
        routes.push_back(made);
        return made.get();
    }

    // Tests compare this counter before and after a step rather than with a fixed number, since
    // selecting a convoy raises signals too.
    void onSignal(const Core::Message&) { ++selectionSignals; }
    // Counts the selection highlights attached to an object by their attachment key. An object
    // without the attachments interface gives 0; a null object is not allowed, so callers must
    // know that the record has one.
    std::size_t selectionChildren(const Object* object) const
    {
        std::size_t count = 0;
        if (const auto* attachment = dynamic_cast<const Components::BaseAttachment*>(
                object->findInterface(ObjectTest::intern(Components::AttachmentsInterface::kInterfaceName)))) {
            for (const auto& entry : attachment->entries()) {
                count += entry.key == Client::ObjectDecorations::kFirstSelectionKind ? 1 : 0;
            }
        }
        return count;
    }
    // Posts and dispatches in one go, so the view's handlers have run when this returns. Signals
    // they raise still wait on guiQueue for a dispatch of their own.
    void post(const Core::Message& message)
    {
        clientQueue->post(message);
        clientQueue->dispatchAll();
    }

    Core::RefPtr<Core::MessageQueue> clientQueue;
    Core::RefPtr<Core::MessageQueue> guiQueue;
    Client::GuiSignalDispatcher signals;
    Core::MessageQueue::ConnectionRef signalConnection;
    int selectionSignals = 0;
    // Borrowed from the simulation, which keeps the world alive.
    Database::World* world = nullptr;
    // Stands in for the sea map's list: place links each mover before this node.
    Database::SeaMapNode anchor;
    std::vector<Core::RefPtr<Database::Trader>> traders;
    std::vector<Core::RefPtr<Database::Ship>> ships;
    std::vector<Core::RefPtr<Database::Storm>> storms;
    std::vector<Core::RefPtr<Database::Route>> routes;
    Core::RefPtr<SeaMapView> view;
};

TEST(SeaMapViewBounds, TheFarthestZoomGrowsWithTheWindowsWidthUpToItsLimit)
{
    struct Case {
        float aspect;
        float farthest;
        float zoomLimit;
    };
    // The unclamped distance is about 1586 divided by the aspect: 1586 / 1.3333 gives 1189.5 and
    // 1586 / 1.7778 gives 892.1. The zoom limit is where that falls between 480 and 1220, so
    // (892.1 - 480) / 740 gives 0.5569.
    const Case cases[] = {
        {4.0f / 3.0f, 1189.5f, 0.9588f},
        {16.0f / 9.0f, 892.1f, 0.5569f},
        {4.0f, 480.0f, 0.0f},   // clamped to the nearest distance past about 3.3:1
        {1.0f, 1220.0f, 1.0f},  // clamped to the farthest
    };
    for (const Case& c : cases) {
        const SeaMapView::CameraBounds bounds = SeaMapView::cameraBounds(c.aspect);
        EXPECT_NEAR(bounds.farthest, c.farthest, 0.05f) << c.aspect;
        EXPECT_NEAR(bounds.zoomLimit, c.zoomLimit, 0.0001f) << c.aspect;
    }
    // The target's strip is 2048 wide, narrowed by the window's half-widths at each zoom.
    const SeaMapView::CameraBounds wide = SeaMapView::cameraBounds(2.0f);
    EXPECT_FLOAT_EQ(wide.minPos.x, 1115.3846f);
    // The upper x bound is the lower one mirrored within the strip: 2048 - 1115.3846 is about
    // 932.6.
    EXPECT_FLOAT_EQ(wide.maxPos.x, 2048.0f - 1115.3846f);
    EXPECT_FLOAT_EQ(wide.minPos.z, -577.0f);
    EXPECT_FLOAT_EQ(wide.minPos1.x, 415.38464f);
    EXPECT_FLOAT_EQ(wide.minPos1.z, -769.0f);
    EXPECT_FLOAT_EQ(wide.maxPos1.z, -324.0f);
}

TEST(SeaMapViewBounds, TheYearsPhaseIsTheStepCounterWithinA365DayYear)
{
    EXPECT_FLOAT_EQ(SeaMapView::yearFraction(0), 0.0f);
    // A year is 365 days of 256 steps, 93440 in all, so 46720 steps are half of it.
    EXPECT_FLOAT_EQ(SeaMapView::yearFraction(46720), 0.5f);
    EXPECT_FLOAT_EQ(SeaMapView::yearFraction(93440), 0.0f) << "a new year";
    // Whole years drop out: after three of them 23360 steps remain, and 23360 / 93440 is 0.25.
    EXPECT_FLOAT_EQ(SeaMapView::yearFraction(93440 * 3 + 23360), 0.25f);
}

TEST_F(SeaMapViewTest, MapWorldAndOverviewPointsConvert)
{
    Render::Vector4 world;
    // One map cell is two world units and the z axis is flipped, so 3 becomes 6 and 4 becomes -8.
    // Height is passed on unscaled.
    ASSERT_TRUE(view->mapToWorld({3.0f, 1.0f, 4.0f, 1.0f}, world));
    EXPECT_EQ(world.x, 6.0f);
    EXPECT_EQ(world.y, 1.0f);
    EXPECT_EQ(world.z, -8.0f);
    EXPECT_EQ(world.w, 1.0f);
    Render::Vector4 map;
    // The inverse has to bring back the starting point, halving both axes and flipping z again.
    ASSERT_TRUE(view->worldToMap(world, map));
    EXPECT_EQ(map.x, 3.0f);
    EXPECT_EQ(map.z, 4.0f);

    // Without the static data's extent the overview map spans 1024 × 512 cells.
    Render::Vector4 overview;
    // 512 / 1024 gives 0.5 and 128 / 512 gives 0.25; the height of 7 is not scaled.
    ASSERT_TRUE(view->mapToOverview({512.0f, 7.0f, 128.0f, 1.0f}, overview));
    EXPECT_FLOAT_EQ(overview.x, 0.5f);
    EXPECT_FLOAT_EQ(overview.y, 7.0f);
    EXPECT_FLOAT_EQ(overview.z, 0.25f);
    EXPECT_FLOAT_EQ(overview.w, 1.0f);
    // With an extent set, the offset is taken off before dividing: (150 - 100) / 200 and (75 - 50)
    // / 100 both give 0.25.
    rules->seaMapMovement.seaMapWidth = 200;
    rules->seaMapMovement.seaMapHeight = 100;
    rules->seaMapMovement.seaMapOffsetX = 100;
    rules->seaMapMovement.seaMapOffsetZ = 50;
    ASSERT_TRUE(view->mapToOverview({150.0f, 0.0f, 75.0f, 0.0f}, overview));
    EXPECT_FLOAT_EQ(overview.x, 0.25f);
    EXPECT_FLOAT_EQ(overview.z, 0.25f);
}

TEST_F(SeaMapViewTest, AProjectedPointCarriesItsSquaredEyeDistanceAndNothingBehindTheEyeProjects)
{
    view->enter();
    const Render::Camera& camera = *view->camera()->getCamera();
    Render::Vector4 screen;
    const Render::Vector4 target{camera.target.x, camera.target.y, camera.target.z, 1.0f};
    // The camera looks straight at its target, so the target must land on screen point 0, 0
    // whatever the distance.
    ASSERT_TRUE(view->projectToScreen(target, screen));
    EXPECT_NEAR(screen.x, 0.0f, 1e-4f) << "the target is at the centre";
    EXPECT_NEAR(screen.y, 0.0f, 1e-4f);
    const float dx = camera.target.x - camera.position.x;
    const float dy = camera.target.y - camera.position.y;
    const float dz = camera.target.z - camera.position.z;
    // The z result is the squared distance from eye to point, not a depth between the near and far
    // planes.
    EXPECT_FLOAT_EQ(screen.z, dx * dx + dy * dy + dz * dz);
    EXPECT_EQ(screen.w, 1.0f);

    // Twice as far behind the eye as the target is before it.
    const Render::Vector4 behind{camera.position.x - 2.0f * dx, camera.position.y - 2.0f * dy,
                                 camera.position.z - 2.0f * dz, 1.0f};
    // Filled with a marker value to show that a failed projection leaves the output alone.
    Render::Vector4 untouched{9.0f, 9.0f, 9.0f, 9.0f};
    EXPECT_FALSE(view->projectToScreen(behind, untouched));
    EXPECT_EQ(untouched.x, 9.0f);
    // A direction (w 0) through the eye's plane has no screen point either.
    EXPECT_FALSE(view->projectToScreen({0.0f, 0.0f, 0.0f, 0.0f}, untouched));
}

TEST_F(SeaMapViewTest, TheFirstEntryLooksAtTheObservedPlayersHomeAndLaterOnesWhereTheCameraWasLeft)
{
    {
        // Without an observed player: the origin at the nearest zoom, nothing remembered.
        const auto other = Core::makeRef<SeaMapView>();
        // A second view on the same client, so the fixture's own view still has its first entry
        // ahead of it.
        other->init(&client);
        other->enter();
        EXPECT_EQ(other->camera()->getCamera()->target.x, 0.0f);
        EXPECT_EQ(other->camera()->zoom(), 0.0f);
        other->leave();
        // A remembered zoom of -1 marks that nothing is stored. It cannot be mistaken for a real
        // zoom, which starts at 0.
        EXPECT_EQ(other->rememberedZoom(), -1.0f) << "nothing is remembered before a player is observed";
        other->release();
    }

    // A player whose home lies outside the view manager's towns: its map cell, 10 above the sea.
    Database::Trader* player = trader();
    auto home = Core::makeRef<Database::Town>();
    home->index = 3;
    // Cell 300, 200 becomes world 600, -400 by the doubling and the flipped z axis.
    home->mapNode.setPosition(300.0f, 200.0f, {300, 200});
    player->homeTown = home;
    // The observed player must be set before enter, because the first entry picks its target from
    // that player's home.
    parts->stateMgr.observation().setLocalPlayer(player);

    view->enter();
    EXPECT_EQ(view->rememberedZoom(), 0.0f);
    EXPECT_EQ(view->rememberedTarget().x, 600.0f);
    EXPECT_EQ(view->rememberedTarget().y, 10.0f);
    EXPECT_EQ(view->rememberedTarget().z, -400.0f);
    EXPECT_EQ(view->camera()->getCamera()->target.x, 600.0f);
    EXPECT_EQ(view->camera()->zoom(), 0.0f);

    // The player moves the camera and zooms out; leaving remembers, entering restores.
    view->camera()->moveTo({800.0f, 0.0f, -500.0f, 1.0f}, true);
    view->camera()->setZoom(0.5f);
    // Leaving is the moment at which the camera's target and zoom are stored.
    view->leave();
    EXPECT_EQ(view->objects(), nullptr) << "no objects while left";
    EXPECT_EQ(view->rememberedTarget().x, 800.0f);
    EXPECT_EQ(view->rememberedZoom(), 0.5f);
    // Moves the camera away while the view is left, so that the 800 expected below can only come
    // from the remembered target.
    view->camera()->moveTo({0.0f, 0.0f, 0.0f, 1.0f}, true);
    view->enter();
    EXPECT_EQ(view->camera()->getCamera()->target.x, 800.0f);
    EXPECT_EQ(view->camera()->getCamera()->target.z, -500.0f);
    EXPECT_EQ(view->camera()->zoom(), 0.5f);
    player->homeTown.reset();
}

TEST_F(SeaMapViewTest, ObjectsFollowTheRecordsPlacedOnTheSeaMap)
{
    Database::Trader* player = trader();
    Database::Convoy* atSea = convoy(player, true);
    Database::Convoy* inPort = convoy(player, false);
    Database::Convoy* hidden = convoy(player, false);
    // Linked but not visible, which separates the two conditions a convoy must meet to get an
    // object.
    place(hidden->mover(), {50, 50}, false);
    Database::Trek* onLand = trek(player, true);
    Database::Storm* blowing = storm(true);
    Database::Storm* calm = storm(false);

    view->enter();
    ASSERT_NE(view->objects(), nullptr);
    EXPECT_NE(view->objectOf(atSea), nullptr);
    EXPECT_EQ(view->objectOf(inPort), nullptr);
    EXPECT_EQ(view->objectOf(hidden), nullptr) << "placed but not seen";
    EXPECT_NE(view->objectOf(onLand), nullptr);
    EXPECT_NE(view->objectOf(blowing), nullptr);
    // Entry makes an object for an unplaced storm as well; the first update then takes it away.
    EXPECT_NE(view->objectOf(calm), nullptr) << "every storm of the list at entry";

    // The convoy in port sails out, the one at sea comes in, the calm storm stays unplaced.
    place(inPort->mover(), {12, 12});
    // Unlinking has no effect on the objects until the next update compares them with the records.
    atSea->mover().unlink();
    view->update(1.0f);
    EXPECT_NE(view->objectOf(inPort), nullptr);
    EXPECT_EQ(view->objectOf(atSea), nullptr);
    EXPECT_EQ(view->objectOf(calm), nullptr) << "an unplaced storm loses its object";
    EXPECT_NE(view->objectOf(blowing), nullptr);
    // The fog lifts from the hidden one, and falls again.
    Client::ClientSeaMap::setVisible(hidden->mover(), true);
    view->update(2.0f);
    EXPECT_NE(view->objectOf(hidden), nullptr);
    Client::ClientSeaMap::setVisible(hidden->mover(), false);
    view->update(3.0f);
    EXPECT_EQ(view->objectOf(hidden), nullptr);

    // A removed storm and cart train leave at once.
    post(*Core::makeRef<Client::MessageStormUpdate>(SeaMapView::kActionRemoved, blowing, 0));
    // No update runs between the message and this check, and the storm is still linked, so the
    // handler itself must have removed the object.
    EXPECT_EQ(view->objectOf(blowing), nullptr);
    post(*Core::makeRef<Client::MessageTrekTargetUpdate>(SeaMapView::kActionRemoved, onLand, 0));
    EXPECT_EQ(view->objectOf(onLand), nullptr);
    inPort->mover().unlink();
    hidden->mover().unlink();
    onLand->mover().unlink();
    blowing->mover().unlink();
}

TEST_F(SeaMapViewTest, ARemovedOwnSelectedConvoyStaysSelectedAndAForeignOneIsDeselected)
{
    Database::Trader* player = trader();
    Database::Trader* rival = trader();
    parts->stateMgr.observation().setLocalPlayer(player);
    Database::Convoy* own = convoy(player, true);
    Database::Convoy* foreign = convoy(rival, true, {40, 20});
    view->enter();

    parts->stateMgr.selectConvoy(own);
    // Delivers the signal of the selection itself, so that the count read next isolates what the
    // removal message causes.
    guiQueue->dispatchAll();
    const int before = selectionSignals;
    post(*Core::makeRef<Client::MessageConvoyUpdate>(SeaMapView::kActionRemoved, own, 0));
    guiQueue->dispatchAll();
    EXPECT_EQ(view->objectOf(own), nullptr);
    // The removal takes the convoy's object but not the player's own selection, and therefore
    // raises no signal.
    EXPECT_EQ(parts->stateMgr.observation().convoy(), own);
    EXPECT_EQ(selectionSignals, before);

    parts->stateMgr.selectConvoy(foreign);
    // Drained again for the same reason: the one extra signal expected below must come from the
    // deselection.
    guiQueue->dispatchAll();
    const int selected = selectionSignals;
    post(*Core::makeRef<Client::MessageConvoyUpdate>(SeaMapView::kActionRemoved, foreign, 0));
    guiQueue->dispatchAll();
    EXPECT_EQ(view->objectOf(foreign), nullptr);
    EXPECT_EQ(parts->stateMgr.observation().convoy(), nullptr);
    EXPECT_EQ(selectionSignals, selected + 1) << "signal 12 tells the GUI";

    // After leaving, the view hears nothing.
    view->update(1.0f);
    // Removal only drops the object. As the mover is still linked and seen, the next update builds
    // a new one.
    ASSERT_NE(view->objectOf(own), nullptr) << "still placed: made again";
    view->leave();
    view->enter();
    Object* again = view->objectOf(own);
    ASSERT_NE(again, nullptr);
    view->leave();
    // With the view left, the handler must not run on objects that are gone. The pointer taken
    // above is stale by now and is not used again.
    post(*Core::makeRef<Client::MessageConvoyUpdate>(SeaMapView::kActionRemoved, own, 0));
    EXPECT_EQ(view->objects(), nullptr);
    own->mover().unlink();
    foreign->mover().unlink();
}

TEST_F(SeaMapViewTest, TheSelectedConvoyCarriesTheHighlightAndItsOwnRouteShowsAsALine)
{
    Database::Trader* player = trader();
    Database::Trader* rival = trader();
    parts->stateMgr.observation().setLocalPlayer(player);
    Database::Convoy* own = convoy(player, true);
    Database::Convoy* foreign = convoy(rival, true, {40, 20});
    Database::Route* sailing = route({{10, 20}, {30, 20}, {30, 40}});
    own->mover().setRoute(sailing, false);
    // The rival gets a route too, so a missing line later shows that ownership decides, not the
    // lack of a route.
    foreign->mover().setRoute(route({{40, 20}, {50, 20}}), false);
    view->enter();

    parts->stateMgr.selectConvoy(own);
    // The tests run an update after each change of selection, before they look at the highlight
    // and the route.
    view->update(1.0f);
    EXPECT_EQ(view->highlighted(), own);
    EXPECT_EQ(selectionChildren(view->objectOf(own)), 1u);
    EXPECT_EQ(view->shownRoute(), sailing);
    Client::Objects& objects = *view->objects();
    // The line is registered under the route's own serial, not under the convoy's.
    EXPECT_NE(objects.find(objects.serialOf(sailing)), nullptr) << "the route's line object";

    // A foreign convoy is highlighted but shows no route.
    parts->stateMgr.selectConvoy(foreign);
    view->update(2.0f);
    EXPECT_EQ(view->highlighted(), foreign);
    EXPECT_EQ(selectionChildren(view->objectOf(own)), 0u) << "the highlight moved";
    EXPECT_EQ(selectionChildren(view->objectOf(foreign)), 1u);
    EXPECT_EQ(view->shownRoute(), nullptr);

    parts->stateMgr.selectConvoy(nullptr);
    view->update(3.0f);
    // With no selection, the highlight must be taken off the old convoy as well as forgotten by
    // the view.
    EXPECT_EQ(view->highlighted(), nullptr);
    EXPECT_EQ(selectionChildren(view->objectOf(foreign)), 0u);
    own->mover().unlink();
    foreign->mover().unlink();
}

TEST_F(SeaMapViewTest, FocusMessagesGlideTheCameraAndTimeStepsReachTheObjects)
{
    Database::Trader* player = trader();
    Database::Convoy* sailing = convoy(player, true);
    view->enter();

    auto town = Core::makeRef<Database::Town>();
    town->mapNode.setPosition(100.0f, 50.0f, {100, 50});
    // The town's cell 100, 50 becomes the focus point 200, -100 in world units.
    post(*Core::makeRef<Client::MessageUiTownUpdate>(0u, town.get(), 0u));
    EXPECT_EQ(view->camera()->focusPoint().x, 200.0f);
    EXPECT_EQ(view->camera()->focusPoint().z, -100.0f);

    Object* object = view->objectOf(sailing);
    ASSERT_NE(object, nullptr);
    post(*Core::makeRef<Client::MessageUiConvoyUpdate>(0u, sailing, 0u));
    // A convoy's focus is taken from its object's present place, so the object must exist when the
    // message arrives.
    EXPECT_EQ(view->camera()->focusPoint().x, object->transform().translation().x);
    EXPECT_EQ(view->camera()->focusPoint().z, object->transform().translation().z);

    // The time step is relayed to the registry's own queue.
    int relayed = 0;
    // A local class cannot use the function's own variables, so the count is reached through a
    // pointer.
    struct Counter {
        int* count;
        void onStep(const Core::Message&) { ++*count; }
    } counter{&relayed};
    // Declared after the counter and so destroyed before it, which keeps the connection from
    // outliving its receiver.
    const auto connection =
        view->objects()->queue()->connect(Client::MessageSimuTimeStep::kId.value(), &counter, &Counter::onStep);
    post(*Core::makeRef<Client::MessageSimuTimeStep>());
    // The post above only brings the step as far as the registry's queue; this second dispatch
    // delivers it to the counter.
    view->objects()->queue()->dispatchAll();
    EXPECT_EQ(relayed, 1);
    sailing->mover().unlink();
}

TEST_F(SeaMapViewTest, TheOverviewMapShowsThePlayersConvoysAndTheSelectedRoute)
{
    // Starts with one leftover entry to show that the list is emptied even when the call returns
    // false.
    std::vector<Client::MapSymbol> symbols{Client::MapSymbol{}};
    EXPECT_FALSE(view->collectMapSymbols(symbols)) << "no observed player";
    EXPECT_TRUE(symbols.empty());

    Database::Trader* player = trader();
    parts->stateMgr.observation().setLocalPlayer(player);
    Client::ClientConfigData& data = parts->config.data;
    data.colors[Client::ClientConfigData::MinimapPlayer] = {1.0f, 0.0f, 0.0f, 1.0f};
    data.colors[Client::ClientConfigData::MinimapHighlight] = {0.0f, 1.0f, 0.0f, 1.0f};
    Database::Convoy* first = convoy(player, true, {512, 256});
    Database::Convoy* second = convoy(player, true, {256, 128});
    // An unplaced convoy, which must add no symbol to the three expected.
    convoy(player, false);
    second->mover().setRoute(route({{256, 128}, {512, 128}}), false);
    second->setState(SeaMapView::kSailingState);
    view->enter();
    parts->stateMgr.selectConvoy(second);
    view->update(1.0f);

    ASSERT_TRUE(view->collectMapSymbols(symbols));
    ASSERT_EQ(symbols.size(), 3u) << "two placed convoys and the route";
    // Colours are packed as alpha, red, green, blue from the top byte down, so opaque red becomes
    // FFFF0000.
    EXPECT_EQ(symbols[0].colour, 0xFFFF0000u);
    EXPECT_EQ(symbols[0].kind, 2u);
    ASSERT_EQ(symbols[0].points.size(), 1u);
    // The expected point goes back from the object's world place through map to overview, since
    // the symbol follows the object rather than the record's cell.
    const Object* object = view->objectOf(first);
    Render::Vector4 map;
    Render::Vector4 expected;
    const anim::Vector4& at = object->transform().translation();
    view->worldToMap({at.x, at.y, at.z, at.w}, map);
    view->mapToOverview(map, expected);
    EXPECT_FLOAT_EQ(symbols[0].points[0].x, expected.x);
    EXPECT_FLOAT_EQ(symbols[0].points[0].z, expected.z);
    EXPECT_EQ(symbols[1].colour, 0xFF00FF00u) << "the highlighted convoy";
    EXPECT_EQ(symbols[2].colour, 0x274283u);
    ASSERT_EQ(symbols[2].points.size(), 2u);
    // The route's cells are converted directly: 256 / 1024 and 128 / 512 both give 0.25, and 512 /
    // 1024 gives 0.5 for the second point.
    EXPECT_FLOAT_EQ(symbols[2].points[0].x, 0.25f);
    EXPECT_FLOAT_EQ(symbols[2].points[0].z, 0.25f);
    EXPECT_FLOAT_EQ(symbols[2].points[1].x, 0.5f);
    first->mover().unlink();
    second->mover().unlink();
}

} // namespace
