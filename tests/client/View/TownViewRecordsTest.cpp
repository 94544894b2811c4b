// The town view following the records that change under it, through the messages on the client's
// queue: buildings with their markings, the wall under construction, the construction preview,
// ships and convoys at their berths and the highlight, the ground fog and the switchable
// decorations of the town's status, streets and town-map elements, effects and requests.
#include "TownViewFixture.h"

#include "client/MessageDatasetUpdate.h"
#include "client/MessageTownAnimationCreate.h"
#include "client/MessageTownViewEffectCreate.h"
#include "client/Simulation/MessageSimuTimeStep.h"
#include "client/View/Object/GatePreviewComponent.h"
#include "client/View/Object/LogicInterface.h"
#include "client/View/Object/ObjectLookups.h"
#include "client/View/Object/ObjectMessage.h"
#include "client/View/Object/TownConvoyComponent.h"
#include "client/View/Object/WallComponent.h"
#include "database/TownMap/RoadSegment.h"
#include "services/gui/CGFxPlayer.h"

#include <algorithm>

namespace {

using namespace Client;

class TownViewRecordsTest : public TownViewTest {
protected:
    void SetUp() override
    {
        TownViewTest::SetUp();
        auto& config = parts->config.data;
        for (std::size_t group = 0; group < ClientConfigData::kFootprints; ++group) {
            config.placementEffects[group] = "added" + std::to_string(group);
            config.destructionEffects[group] = "removed" + std::to_string(group);
            config.constructionEffects[group] = "lasting" + std::to_string(group);
        }
        // The region's wall pieces: built, between, under construction (type 46, region 0).
        auto& buildings = rules->buildings;
        for (std::size_t type = 47; type < buildings.variantStart.size(); ++type) {
            buildings.variantStart[type] = 3;
        }
        buildings.variants[0] = {{ObjectTest::intern("wall_built")},
                                 {ObjectTest::intern("wall_between")},
                                 {ObjectTest::intern("wall_building")}};
    }
    void TearDown() override
    {
        splines.clear();
        for (const auto& convoy : convoys) {
            convoy->dissolve();
        }
        convoys.clear();
        if (town && town->dataPart) {
            for (const auto& ship : town->dataPart->laidUpShips) {
                ship->setOwner(nullptr);
            }
            town->dataPart->laidUpShips.clear();
            town->dataPart->convoys.clear();
        }
        TownViewTest::TearDown();
    }

    void dispatch() { clientQueue->dispatchAll(); }
    template <class M, class... A>
    void post(A&&... arguments)
    {
        clientQueue->post(*Core::makeRef<M>(std::forward<A>(arguments)...));
        dispatch();
    }
    Components::Object* objectOf(const void* record) const
    {
        Client::Objects* objects = view->objects();
        return objects->find(objects->serialOf(record));
    }
    std::int32_t keyOf(const void* record) const
    {
        return static_cast<std::int32_t>(view->objects()->serialOf(record));
    }
    // The names asked of the assets since the last call, of those that start with the prefix.
    std::vector<std::string> asked(const std::string& prefix)
    {
        std::vector<std::string> found;
        for (std::size_t i = m_askedSeen; i < assets->asked.size(); ++i) {
            if (assets->asked[i].starts_with(prefix)) {
                found.push_back(assets->asked[i]);
            }
        }
        m_askedSeen = assets->asked.size();
        return found;
    }
    void forgetAsked() { m_askedSeen = assets->asked.size(); }
    // The markings and wall pieces asked for since the last call.
    std::vector<std::string> markings()
    {
        std::vector<std::string> found = asked("");
        std::erase_if(found, [](const std::string& name) {
            return !name.starts_with("added") && !name.starts_with("removed") && !name.starts_with("lasting") &&
                   !name.starts_with("wall_");
        });
        return found;
    }
    static std::vector<float> rgba(const Render::Vector4& v) { return {v.x, v.y, v.z, v.w}; }

    // A straight wall road of slot 0 along z = -100 from x = 100, 80 long: ten pieces.
    Database::RoadSpline* wallSpline(std::uint16_t slot, std::uint32_t kind = Database::RoadSpline::kGate)
    {
        auto spline = Core::makeRef<Database::RoadSpline>();
        spline->reset(2, kind);
        spline->appendPoint({100.0f, -100.0f}, {80.0f, 0.0f});
        spline->appendPoint({180.0f, -100.0f}, {80.0f, 0.0f});
        spline->setSlot(slot);
        splines.push_back(spline);
        return spline.get();
    }

    // Ten berths along x for the town.
    void harbour()
    {
        auto& maps = rules->townMaps;
        maps.anchorStart = {1, 1, 11, 11};
        maps.anchors.assign(1, Database::Vector2{});
        for (int i = 0; i < 10; ++i) {
            maps.anchors.push_back({10.0f * static_cast<float>(i), -20.0f});
        }
        rules->seaMapMovement.anchorPointLength = 40.0f;
    }
    Database::Ship* laidUpShip(Database::Trader* owner)
    {
        auto made = Core::makeRef<Database::Ship>();
        made->setOwner(owner);
        made->setType(0);
        made->setLayUpLocation(town.get());
        town->dataPart->laidUpShips.emplace_back(made.get());
        return made.get();
    }
    Database::Convoy* convoyOf(Database::Trader* owner)
    {
        auto made = Core::makeRef<Database::Convoy>();
        made->initialize(owner, nullptr, 0);
        convoys.push_back(made);
        return made.get();
    }

    std::vector<Core::RefPtr<Database::RoadSpline>> splines;
    std::vector<Core::RefPtr<Database::Convoy>> convoys;

private:
    std::size_t m_askedSeen = 0;
};

// Created: the object, its minimap quad and the "added" marking of its group; a gate still being
// built (type 41 with a count) is the wall's and gets nothing. Changed: a new object in place of
// the old. Removed: no object, no quad, the "added" and then the "removed" marking. A building
// whose site waits for goods gets the lasting marking bound to it.
TEST_F(TownViewRecordsTest, BuildingMessagesMakeReplaceAndRemoveTheObjectWithItsMarkings)
{
    view->enter();
    Database::Building* house = building(3, 100.0f, -100.0f);
    Database::Building* tower = building(TownView::kConstructionType, 200.0f, -100.0f);
    tower->construction = Core::makeRef<Database::BuildingConstruction>();
    tower->construction->setCounter(2);
    const auto hasQuad = [this](const Database::Building* record) {
        const auto& quads = view->minimap()->buildings();
        return std::any_of(quads.begin(), quads.end(), [record](const auto& quad) { return quad.record == record; });
    };
    forgetAsked();

    post<MessageBuildingUpdate>(0u, house, 0u);
    Components::Object* first = objectOf(house);
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(hasQuad(house));
    post<MessageBuildingUpdate>(0u, house, 0u);
    EXPECT_NE(objectOf(house), nullptr) << "a building announced twice keeps one object";
    EXPECT_EQ(markings(), (std::vector<std::string>{"added1", "added1"})) << "type 3 is of the 3 × 3 group";

    post<MessageBuildingUpdate>(0u, tower, 0u);
    EXPECT_EQ(objectOf(tower), nullptr);
    EXPECT_FALSE(hasQuad(tower));
    EXPECT_TRUE(markings().empty());

    post<MessageBuildingUpdate>(2u, house, 0u);
    ASSERT_NE(objectOf(house), nullptr);
    EXPECT_TRUE(hasQuad(house));
    EXPECT_TRUE(markings().empty()) << "a change shows no marking";

    post<MessageBuildingUpdate>(1u, house, 0u);
    EXPECT_EQ(objectOf(house), nullptr);
    EXPECT_FALSE(hasQuad(house));
    EXPECT_EQ(markings(), (std::vector<std::string>{"added1", "removed1"}));

    house->construction = Core::makeRef<Database::BuildingConstruction>(); // waiting for goods
    post<MessageBuildingUpdate>(2u, house, 0u);
    EXPECT_NE(objectOf(house), nullptr);
    EXPECT_EQ(markings(), (std::vector<std::string>{"lasting1"}));
    house->construction.reset();
    tower->construction.reset();
    view->leave();
}

// Ten pieces shown and 7 left to build (progress index 3); the work falls to 25, 2 pieces left:
// pieces 3 to 7 become built, each flashing the smallest group's "added" marking, and piece 8
// is under construction with the lasting marking. When no work is left every piece goes.
TEST_F(TownViewRecordsTest, TheWallsPiecesAreBuiltAsItsWorkRunsOutAndAllGoAtTheEnd)
{
    Database::TownMap& roads = town->map.roads();
    std::vector<Database::Vector2> points;
    for (int i = 0; i <= 10; ++i) {
        points.push_back({100.0f + 8.0f * static_cast<float>(i), -100.0f});
    }
    roads.slotTableA()[0][0] = roads.addSegment(2, points);
    town->map.attachGateSpline(wallSpline(0));
    town->setWallWork(75);
    view->enter();
    ASSERT_EQ(view->wallPieceTotal(), 10u);
    ASSERT_EQ(view->wallPieces().size(), 10u);
    ASSERT_EQ(view->wallProgressIndex(), 3u);
    std::vector<std::uint32_t> ids;
    for (const auto& piece : view->wallPieces()) {
        ids.push_back(piece->id());
    }
    forgetAsked();

    town->setWallWork(25);
    post<MessageTownViewUpdate>(0u, town.get(), 0u);
    EXPECT_EQ(view->wallProgressIndex(), 8u);
    EXPECT_EQ(view->wallPieceTotal(), 10u);
    const std::vector<std::string> names = markings();
    const std::vector<std::string> expected = {
        "wall_built", "added0", "wall_built", "added0", "wall_built", "added0", "wall_built", "added0",
        "wall_built", "added0", "wall_building", "lasting0"};
    EXPECT_EQ(names, expected);
    ASSERT_EQ(view->wallPieces().size(), 10u);
    for (std::size_t i = 0; i < 10; ++i) {
        const auto* wall = ObjectLookup::componentOf<WallComponent>(view->wallPieces()[i].get(), LogicInterface::kInterfaceName);
        ASSERT_NE(wall, nullptr) << i;
        EXPECT_EQ(wall->piece().index, i);
        EXPECT_EQ(view->objects()->find(ids[i]) != nullptr, i < 3 || i > 8) << "pieces 3 to 8 were made anew";
    }
    post<MessageTownViewUpdate>(0u, town.get(), 0u);
    EXPECT_EQ(markings(), (std::vector<std::string>{"wall_building", "lasting0"}))
        << "the same work builds nothing more";

    town->setWallWork(0);
    post<MessageTownViewUpdate>(0u, town.get(), 0u);
    EXPECT_TRUE(view->wallPieces().empty());
    EXPECT_EQ(view->wallPieceTotal(), 0u);
    EXPECT_EQ(view->wallProgressIndex(), 0u);
    for (const std::uint32_t id : ids) {
        EXPECT_EQ(view->objects()->find(id), nullptr);
    }
    view->leave();
    roads.clear();
}

// The planned wall's pieces are red until all nine checks pass, then green; they are reused
// frame after frame (a quay wall planned beside it too), the gates come once (four when the town
// has no fifth), and leaving the construction mode clears the preview.
TEST_F(TownViewRecordsTest, ThePlannedWallIsRedUntilEveryCheckPassesAndItsPiecesAreReused)
{
    view->enter();
    UiProxyConstruction& construction = parts->proxies.construction();
    construction.placement().active = true;
    construction.placement().wallPlanning = true;
    construction.wallPlanner().handleFree.fill(true);
    construction.wallPlanner().wallRoadFree = {true, true, false, true};
    construction.wallPlanner().wallRoads = {Core::RefPtr<Database::RoadSpline>(wallSpline(0))};

    frame(1.0f);
    EXPECT_EQ(rgba(view->selectionColour()->getValue()), (std::vector<float>{1.0f, 0.0f, 0.0f, 1.0f}));
    const std::size_t pieces = view->wallPreview().pieces.size();
    EXPECT_EQ(pieces, 10u);
    EXPECT_EQ(view->gatePreviews().size(), 5u);
    const std::size_t shown = view->previewObjects()->size();
    EXPECT_EQ(shown, pieces + 5);

    construction.wallPlanner().wallRoadFree[2] = true;
    frame(2.0f);
    EXPECT_EQ(rgba(view->selectionColour()->getValue()), (std::vector<float>{0.0f, 1.0f, 0.0f, 1.0f}));
    EXPECT_EQ(view->previewObjects()->size(), shown) << "reused, not made again";

    construction.wallPlanner().wallRoads.emplace_back(wallSpline(0, 9));
    frame(3.0f);
    const std::size_t mixed = view->previewObjects()->size();
    frame(4.0f);
    frame(5.0f);
    EXPECT_EQ(view->previewObjects()->size(), mixed) << "the pieces of the other kind leave the registry";

    construction.placement().active = false;
    frame(6.0f);
    EXPECT_EQ(view->previewObjects()->size(), 0u);
    EXPECT_TRUE(view->gatePreviews().empty());
    EXPECT_TRUE(view->wallPreview().pieces.empty());

    town->setFlagsB(0x80);
    construction.placement().active = true;
    construction.wallPlanner().wallRoads.clear();
    frame(7.0f);
    EXPECT_EQ(view->gatePreviews().size(), 4u);
    view->leave();
}

// The building cursor shows the free plots' outlines in the main registry; they go with the cursor
// and with the construction mode, and come back without clashing when building starts again.
TEST_F(TownViewRecordsTest, TheBuildingCursorShowsTheFreePlotsWhileItStands)
{
    Database::TownMap& roads = town->map.roads();
    const std::uint16_t plot = roads.addSegment(TownView::kFreePlotKind, std::vector<Database::Vector2>{{10.0f, -10.0f}, {30.0f, -10.0f}});
    addAsset(Components::AssetDatabase::kFallbackName);
    view->enter();
    const auto outline = [&] { return objectOf(roads.segment(plot)); };
    UiProxyConstruction& construction = parts->proxies.construction();
    construction.placement().active = true;
    construction.placement().hasBuildingType = true;
    construction.placement().buildingType = 3;
    frame(1.0f);
    EXPECT_NE(view->buildingCursor(), nullptr);
    EXPECT_NE(outline(), nullptr);

    construction.placement().hasBuildingType = false;
    frame(2.0f);
    EXPECT_EQ(view->buildingCursor(), nullptr);
    EXPECT_EQ(outline(), nullptr);

    construction.placement().hasBuildingType = true;
    frame(3.0f);
    construction.placement().active = false;
    frame(4.0f);
    EXPECT_EQ(outline(), nullptr) << "leaving the construction mode takes the outlines along";
    construction.placement().active = true;
    frame(5.0f);
    EXPECT_NE(outline(), nullptr);

    construction.placement().streetPoints = {{10.0f, -10.0f}, {50.0f, -10.0f}};
    frame(6.0f);
    EXPECT_NE(view->streetPreview(), nullptr);
    frame(7.0f);
    EXPECT_NE(view->streetPreview(), nullptr) << "made anew every frame";
    view->leave();
    roads.clear();
}

// A player's laid-up ship joins a convoy in the town (code 3): the convoy takes the ship's berth
// and the highlight; the removed convoy frees that berth, which the next ship then takes. A
// convoy and a ship selected together: only the convoy is highlighted.
TEST_F(TownViewRecordsTest, AShipJoiningAConvoyHandsItsBerthAndHighlightToTheConvoy)
{
    harbour();
    Database::Trader* player = trader(Database::Trader::kHumanPlayer);
    parts->stateMgr.observation().setLocalPlayer(player);
    Database::Ship* ship = laidUpShip(player);
    view->enter();
    BerthTable& berths = view->berths();
    ASSERT_EQ(berths.find(keyOf(ship)), 0);
    ASSERT_NE(objectOf(ship), nullptr);
    view->setSelection(nullptr, ship, nullptr);
    ASSERT_EQ(view->highlightedShip(), ship);

    Database::Convoy* convoy = convoyOf(player);
    convoy->setLocation(town.get());
    convoy->addShip(ship);
    ship->setConvoy(convoy);
    post<MessageShipUpdate>(3u, ship, 0u);
    EXPECT_EQ(objectOf(ship), nullptr);
    Components::Object* object = objectOf(convoy);
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(berths.find(keyOf(convoy)), 0);
    EXPECT_EQ(berths.find(keyOf(ship)), BerthTable::kNone);
    const auto* logic = ObjectLookup::componentOf<TownConvoyComponent>(object, LogicInterface::kInterfaceName);
    ASSERT_NE(logic, nullptr);
    EXPECT_FLOAT_EQ(logic->berth().berth.x, 0.0f);
    EXPECT_FLOAT_EQ(logic->berth().berth.z, -20.0f);
    EXPECT_EQ(view->highlightedConvoy(), convoy);
    EXPECT_EQ(view->highlightedShip(), nullptr);

    Database::Ship* other = laidUpShip(player);
    post<MessageShipUpdate>(0u, other, 0u);
    EXPECT_EQ(berths.find(keyOf(other)), 1);
    post<MessageShipUpdate>(0u, other, 0u);
    EXPECT_EQ(berths.find(keyOf(other)), 1) << "a ship announced twice keeps its berth";
    view->setSelection(convoy, other, nullptr);
    EXPECT_EQ(view->highlightedConvoy(), convoy);
    EXPECT_EQ(view->highlightedShip(), nullptr);

    // Moved (flag bit 0): made anew at its berth; then it takes itself out. Its serial changes
    // each time its object goes, and its berth follows.
    post<MessageTownConvoyUpdate>(2u, convoy, 1u);
    ASSERT_NE(objectOf(convoy), nullptr);
    EXPECT_EQ(berths.find(keyOf(convoy)), 0);
    post<ObjectMessage>(static_cast<std::uint32_t>(keyOf(convoy)), ObjectMessage::kRemoveRequest);
    EXPECT_EQ(objectOf(convoy), nullptr);
    EXPECT_EQ(berths.find(keyOf(convoy)), 0);

    post<MessageTownConvoyUpdate>(1u, convoy, 77u);
    EXPECT_EQ(berths.find(keyOf(convoy)), BerthTable::kNone);
    EXPECT_EQ(objectOf(convoy), nullptr);
    EXPECT_EQ(view->highlightedConvoy(), nullptr);
    Database::Ship* third = laidUpShip(player);
    post<MessageShipUpdate>(0u, third, 0u);
    EXPECT_EQ(berths.find(keyOf(third)), 0) << "the freed berth is the first again";
    view->leave();
}

// Status bit 1 brings fog to the town hall, church, guild and gates that stand; clearing it posts
// one fade into the main registry and forgets the fog. Bit 9 shows the switchable decorations
// unless bit 4 of the second flag word holds them back; clearing it removes them.
TEST_F(TownViewRecordsTest, TheTownsStatusBringsAndTakesTheFogAndTheSwitchableDecorations)
{
    building(23, 100.0f, -100.0f);
    building(27, 150.0f, -100.0f);
    building(3, 200.0f, -100.0f);
    Database::Building* site = building(24, 250.0f, -100.0f);
    site->construction = Core::makeRef<Database::BuildingConstruction>();
    view->enter();
    EXPECT_TRUE(view->fogObjects().empty());
    struct Counter {
        int count = 0;
        void onMessage(const Core::Message&) { ++count; }
    } fades;
    Core::MessageQueue::ConnectionRef fade =
        view->objects()->queue()->connect(TownView::kFogFadeId.value(), &fades, &Counter::onMessage);

    town->status.flagWord = 0x2;
    post<MessageTownSyncUpdate>(0u, town.get(), 0u);
    EXPECT_EQ(view->fogObjects().size(), 2u);
    post<MessageTownSyncUpdate>(0u, town.get(), 0u);
    EXPECT_EQ(view->fogObjects().size(), 2u) << "fog is made once";

    town->status.flagWord = 0;
    post<MessageTownSyncUpdate>(0u, town.get(), 0u);
    post<MessageTownSyncUpdate>(0u, town.get(), 0u);
    view->objects()->queue()->dispatchAll();
    EXPECT_EQ(fades.count, 1);
    EXPECT_TRUE(view->fogObjects().empty());

    std::vector<Core::RefPtr<Database::DecoObject>> decorations = {Core::makeRef<Database::DecoObject>(),
                                                                   Core::makeRef<Database::DecoObject>()};
    view->switchableDecorations() = decorations;
    const auto shown = [&] {
        return std::count_if(decorations.begin(), decorations.end(),
                             [&](const auto& decoration) { return objectOf(decoration.get()) != nullptr; });
    };
    struct Step {
        std::uint32_t status;
        std::uint32_t flagsB;
        long shown;
    };
    const Step steps[] = {{0x200, 0, 2}, {0x200, 0, 2}, {0, 0x10, 0}, {0x200, 0x10, 0}, {0x200, 0, 2}, {0, 0, 0}};
    for (const Step& step : steps) {
        town->status.flagWord = step.status;
        town->setFlagsB(step.flagsB);
        post<MessageTownSyncUpdate>(0u, town.get(), 0u);
        EXPECT_EQ(shown(), step.shown) << step.status << " " << step.flagsB;
        EXPECT_EQ(view->switchableShown(), step.shown != 0);
    }
    fade.reset();
    view->leave();
    site->construction.reset();
}

// Streets and walls by their spline's kind: a planned wall of plan 0 to 3 gets its pieces and a
// minimap line and loses them again; a street gets its line once however often it is announced;
// the market's second line goes with it. Town-map elements by their host's index: a street
// element gets its line, a free plot none, an index beyond the map nothing.
TEST_F(TownViewRecordsTest, StreetsWallsAndTownMapElementsFollowTheirMessages)
{
    view->enter();
    Database::RoadSpline* wall = wallSpline(2);
    post<MessageRoadSplineUpdate>(wall, 0u, 2u);
    ASSERT_EQ(view->gateWallPieces()[2].size(), 10u);
    const std::uint32_t piece = view->gateWallPieces()[2].front()->id();
    const std::size_t wallLines = view->staticLines()->points(0).size();
    EXPECT_GT(wallLines, 0u);
    post<MessageRoadSplineUpdate>(wall, 1u, 2u);
    EXPECT_TRUE(view->gateWallPieces()[2].empty());
    EXPECT_EQ(view->objects()->find(piece), nullptr);

    Database::RoadSpline* market = wallSpline(0, 12);
    post<MessageRoadSplineUpdate>(market, 0u, 0u);
    post<MessageRoadSplineUpdate>(market, 0u, 0u);
    EXPECT_NE(objectOf(market), nullptr);
    const std::uint32_t second = view->objects()->serialOf(market) + 1;
    view->objects()->createPointLine(market->points(), second);
    post<MessageRoadSplineUpdate>(market, 1u, 0u);
    EXPECT_EQ(objectOf(market), nullptr);
    EXPECT_EQ(view->objects()->find(second), nullptr);

    Database::TownMap& roads = town->map.roads();
    const std::uint16_t street = roads.addSegment(5, std::vector<Database::Vector2>{{10.0f, -10.0f}, {30.0f, -10.0f}});
    const std::uint16_t plot = roads.addSegment(TownView::kFreePlotKind, std::vector<Database::Vector2>{{10.0f, -40.0f}, {30.0f, -40.0f}});
    post<MessageTownUpdate>(town.get(), 0u, std::uint32_t{street});
    post<MessageTownUpdate>(town.get(), 0u, std::uint32_t{street});
    EXPECT_NE(objectOf(roads.segment(street)), nullptr);
    post<MessageTownUpdate>(town.get(), 0u, std::uint32_t{plot});
    EXPECT_EQ(objectOf(roads.segment(plot)), nullptr);
    const std::size_t count = view->objects()->size();
    post<MessageTownUpdate>(town.get(), 0u, 0x10000u + street); // beyond the map, not a street
    post<MessageTownUpdate>(town.get(), 2u, 0x10000u + street);
    EXPECT_EQ(view->objects()->size(), count);
    post<MessageTownUpdate>(town.get(), 1u, std::uint32_t{street});
    EXPECT_EQ(objectOf(roads.segment(street)), nullptr);
    view->leave();
    roads.clear();
}

// An effect message of code 0 leaves the marking of its building's group over the footprint and
// plays the sound at its first corner; code 1 is silent; code 2 takes the smallest group.
// A removal request takes the object out; GUI signal 24 looks at the depot's cart again.
TEST_F(TownViewRecordsTest, EffectsRemovalRequestsAndTheCartSignal)
{
    activeSound.emplace(sound, client, std::vector<std::string>{TownView::kBellEvent, TownView::kTakeDownEvent});
    const auto player = Core::makeRef<NGFxGUI::CGFxPlayer>();
    client.guiPlayer = player.get();
    view->enter();
    MessageTownViewEffectCreate::Placement placement;
    placement.matrix = kit::identity4();
    placement.point = {200.0f, -300.0f};
    forgetAsked();

    post<MessageTownViewEffectCreate>(0u, placement, 2.0f, 0xFFFFFFFFu, 23u);
    EXPECT_EQ(asked("added"), (std::vector<std::string>{"added4"})) << "type 23 is of the 6 × 6 group";
    const std::vector<ClientTest::Playing> playing = activeSound->playing();
    ASSERT_EQ(playing.size(), 1u);
    EXPECT_EQ(playing[0].path, TownView::kTakeDownEvent);
    EXPECT_NEAR(std::abs(playing[0].x - 200.0f), 12.0f, 1e-3f) << "a corner of the 24 × 24 footprint";
    post<MessageTownViewEffectCreate>(1u, placement, 2.0f, 0xFFFFFFFFu, 23u);
    post<MessageTownViewEffectCreate>(2u, placement, 2.0f, 0xFFFFFFFFu, 23u);
    post<MessageTownViewEffectCreate>(7u, placement, 2.0f, 0xFFFFFFFFu, 23u);
    EXPECT_EQ(asked("added"), (std::vector<std::string>{"added4", "added0"}));
    EXPECT_EQ(activeSound->playing().size(), 1u);

    Components::Object* doomed = view->objects()->create(view->objects()->serialOf(&placement));
    const std::uint32_t id = doomed->id();
    post<ObjectMessage>(id, ObjectMessage::kRemoveRequest);
    EXPECT_EQ(view->objects()->find(id), nullptr);

    parts->config.data.trekAsset = "trek";
    addAsset("trek");
    building(32, 200.0f, -200.0f);
    Database::Trader* trader = this->trader(Database::Trader::kHumanPlayer);
    trader->playerData = Core::makeRef<Database::PlayerData>();
    parts->stateMgr.observation().setLocalPlayer(trader);
    trader->playerData->setCartCount(1, kTown);
    EXPECT_FALSE(view->cartDisplays()[0]);
    player->messageQueue().post(*Core::makeRef<GuiSignal>(GuiSignalId::Carts, 0, 0, 0));
    player->messageQueue().dispatchAll();
    EXPECT_TRUE(view->cartDisplays()[0]);
    view->leave();
    client.guiPlayer = nullptr;
}

// A cart train created in the town gets its team and cart; changed while highlighted it is made
// anew and highlighted again; removed it leaves with its cart and highlight. The ox team's display
// at the station follows the player's cart trains in the town.
TEST_F(TownViewRecordsTest, CartTrainsComeGoAndKeepTheirHighlightWhenChanged)
{
    parts->config.data.trekAsset = "trek";
    parts->config.data.trekOxenAsset = "oxen";
    addAsset("trek");
    addAsset("oxen");
    building(31, 300.0f, -200.0f);
    Database::Trader* player = trader(Database::Trader::kHumanPlayer);
    parts->stateMgr.observation().setLocalPlayer(player);
    view->enter();
    EXPECT_FALSE(view->cartDisplays()[1]);
    auto trek = Core::makeRef<Database::Trek>();
    trek->initialize(player, Database::Trek::kDefaultMode, town.get(), nullptr, Database::Trek::kNoName);
    // The train's serial goes with its object: it is looked up anew.
    const auto id = [&] { return view->objects()->serialOf(trek.get()); };

    post<MessageTownTrekUpdate>(0u, trek.get(), 0u);
    const std::size_t count = view->objects()->size();
    post<MessageTownTrekUpdate>(0u, trek.get(), 0u);
    EXPECT_EQ(view->objects()->size(), count) << "a train announced twice is made once";
    ASSERT_NE(objectOf(trek.get()), nullptr);
    EXPECT_NE(view->objects()->find(id() + 1), nullptr) << "the cart";
    EXPECT_TRUE(view->cartDisplays()[1]) << "the station shows a team while the player has a train here";

    view->setSelection(nullptr, nullptr, trek.get());
    ASSERT_EQ(view->highlightedTrek(), trek.get());
    post<MessageTownTrekUpdate>(2u, trek.get(), 0u);
    EXPECT_NE(objectOf(trek.get()), nullptr);
    EXPECT_EQ(view->highlightedTrek(), trek.get());

    const std::uint32_t last = id();
    trek->dissolve();
    post<MessageTownTrekUpdate>(1u, trek.get(), 0u);
    EXPECT_EQ(view->objects()->find(last), nullptr);
    EXPECT_EQ(view->objects()->find(last + 1), nullptr);
    EXPECT_EQ(view->highlightedTrek(), nullptr);
    EXPECT_FALSE(view->cartDisplays()[1]);
    view->leave();
}

// Decorations come and go in the decoration registry; a record focused by the interface moves
// the camera's focus to its object.
TEST_F(TownViewRecordsTest, DecorationsComeAndGoAndAFocusedRecordDrawsTheCamera)
{
    harbour();
    Database::Trader* player = trader(Database::Trader::kHumanPlayer);
    parts->stateMgr.observation().setLocalPlayer(player);
    Database::Ship* ship = laidUpShip(player);
    view->enter();
    auto decoration = Core::makeRef<Database::DecoObject>();
    Client::Objects* decorations = view->decorationObjects();
    post<MessageDecoObjectUpdate>(0u, decoration.get(), 0u);
    post<MessageDecoObjectUpdate>(0u, decoration.get(), 0u);
    EXPECT_NE(decorations->find(decorations->serialOf(decoration.get())), nullptr);
    EXPECT_EQ(objectOf(decoration.get()), nullptr) << "not in the main registry";
    post<MessageDecoObjectUpdate>(1u, decoration.get(), 0u);
    EXPECT_EQ(decorations->find(decorations->serialOf(decoration.get())), nullptr);

    Components::Object* object = objectOf(ship);
    ASSERT_NE(object, nullptr);
    anim::Transform at;
    at.setTranslation({kOffsetX + 200.0f, 0.0f, kOffsetZ - 300.0f, 1.0f});
    object->setTransform(at);
    post<MessageUiShipUpdate>(0u, ship, 0u);
    EXPECT_NEAR(view->camera()->focusPoint().x, kOffsetX + 200.0f, 1e-3f);
    EXPECT_NEAR(view->camera()->focusPoint().z, kOffsetZ - 300.0f, 1e-3f);
    view->leave();
}

// The shadow option switches the shadow pass while the town is shown; the time step is passed on
// to the main registry's queue; a town animation is made once under its id and goes when its
// motion is missing.
TEST_F(TownViewRecordsTest, OptionsForwardedStepsAndTownAnimations)
{
    view->enter();
    ASSERT_TRUE(view->renderHelper()->passEnabled(TownView::kShadowPass));
    options.current.values.townView.shadow = false;
    post<Core::Message>(TownView::kShadowOptionId);
    EXPECT_FALSE(view->renderHelper()->passEnabled(TownView::kShadowPass));
    options.current.values.townView.shadow = true;
    post<Core::Message>(TownView::kShadowOptionId);
    EXPECT_TRUE(view->renderHelper()->passEnabled(TownView::kShadowPass));

    struct Counter {
        int count = 0;
        void onMessage(const Core::Message&) { ++count; }
    } steps;
    Core::MessageQueue::ConnectionRef step =
        view->objects()->queue()->connect(MessageSimuTimeStep::kId.value(), &steps, &Counter::onMessage);
    post<MessageSimuTimeStep>();
    view->objects()->queue()->dispatchAll();
    EXPECT_EQ(steps.count, 1);
    step.reset();

    addAsset("smithy_anim");
    Database::CollisionBox placement;
    placement.setFromPoseDefault({100.0f, -100.0f, 0.0f});
    constexpr std::uint32_t kAnimation = 0xAF00030Bu;
    // Two requests before the queue runs: the second finds the id held. The asset has no "work"
    // motion, so the animation then asks for its own removal.
    for (int i = 0; i < 2; ++i) {
        clientQueue->post(*Core::makeRef<MessageTownAnimationCreate>("smithy_anim", "work", std::uint16_t{3},
                                                                     placement, 1, 0xFFFFFFFFu, kAnimation));
    }
    dispatch();
    EXPECT_EQ(view->objects()->find(kAnimation), nullptr);
    view->leave();
}

// The pick hands the hovered building to the town-info proxy, and while building the hovered
// gate preview's gate; nothing hovered asks the citizens.
TEST_F(TownViewRecordsTest, ThePickHandsTheHoveredBuildingToTheTownInfo)
{
    Database::Building* house = building(3, 100.0f, -100.0f);
    view->enter();
    EXPECT_EQ(view->pickObject(), 0) << "nothing hovered: the citizens answer";
    EXPECT_EQ(parts->proxies.townInfo().hoveredBuilding.get(), nullptr);
    Components::Object* object = objectOf(house);
    ASSERT_NE(object, nullptr);
    const anim::Vector4 at = object->transform().translation();
    Render::Camera camera;
    camera.position = {at.x, at.y + 50.0f, at.z + 1.0f, 1.0f};
    camera.target = {at.x, at.y, at.z, 1.0f};
    camera.up = {0.0f, 1.0f, 0.0f, 0.0f};
    camera.setPerspective(60.0f, 1.0f, 1.0f, 3000.0f);
    camera.updateView();
    const anim::Vector4 below{at.x, at.y - 10.0f, at.z, 1.0f};
    view->objects()->update(camera, &below, 1.0f);
    ASSERT_EQ(view->objects()->hovered(), object);
    EXPECT_EQ(view->pickObject(), 0);
    EXPECT_EQ(parts->proxies.townInfo().hoveredBuilding.get(), house);
    parts->proxies.townInfo().hoveredBuilding.reset();

    // While building, a hovered gate preview hands over its gate.
    UiProxyConstruction& construction = parts->proxies.construction();
    construction.placement().active = true;
    construction.placement().wallPlanning = true;
    frame(2.0f);
    ASSERT_EQ(view->gatePreviews().size(), 5u);
    const anim::Vector4 gate = view->gatePreviews()[0]->transform().translation();
    camera.position = {gate.x, gate.y + 50.0f, gate.z + 1.0f, 1.0f};
    camera.target = {gate.x, gate.y, gate.z, 1.0f};
    camera.updateView();
    const anim::Vector4 under{gate.x, gate.y - 10.0f, gate.z, 1.0f};
    view->previewObjects()->update(camera, &under, 3.0f);
    const Components::Object* hovered = view->previewObjects()->hovered();
    ASSERT_NE(hovered, nullptr);
    const auto* logic = ObjectLookup::componentOf<GatePreviewComponent>(hovered, LogicInterface::kInterfaceName);
    ASSERT_NE(logic, nullptr);
    EXPECT_EQ(view->pickObject(), LogicInterface::kGatePreview);
    EXPECT_EQ(parts->proxies.townInfo().hoveredGate, logic->gate());
    construction.placement().active = false;
    view->leave();
}

// A convoy announced as arriving sails in from sea at a berth of its own; its icons follow its
// changes one at a time: the target icon with state 1, the guard icon with state 5, each put on
// once however often the change comes.
TEST_F(TownViewRecordsTest, AnArrivingConvoySailsInAndItsIconsFollowItsChanges)
{
    harbour();
    Database::Trader* player = trader(Database::Trader::kHumanPlayer);
    parts->stateMgr.observation().setLocalPlayer(player);
    view->enter();
    Database::Convoy* convoy = convoyOf(player);
    auto lead = Core::makeRef<Database::Ship>();
    lead->setType(0);
    convoy->addShip(lead.get());
    convoy->setLocation(town.get());
    post<MessageTownConvoyUpdate>(0u, convoy, 1u);
    Components::Object* object = objectOf(convoy);
    ASSERT_NE(object, nullptr);
    const auto* logic = ObjectLookup::componentOf<TownConvoyComponent>(object, LogicInterface::kInterfaceName);
    ASSERT_NE(logic, nullptr);
    EXPECT_TRUE(logic->berth().startAtSea);
    EXPECT_FLOAT_EQ(logic->berth().approach.z, logic->berth().berth.z - 40.0f) << "one berth length out";
    post<MessageTownConvoyUpdate>(0u, convoy, 1u);
    EXPECT_EQ(objectOf(convoy), object) << "a convoy already shown is not made again";

    Client::Objects* objects = view->objects();
    const std::size_t bare = objects->size();
    struct Step {
        std::uint32_t state;
        std::uint32_t flags;
        std::size_t icons;
    };
    const Step steps[] = {{1, 2, 1}, {1, 2, 1}, {5, 8, 2}, {5, 8, 2}, {0, 2, 1}, {0, 8, 0}};
    for (const Step& step : steps) {
        convoy->setState(step.state);
        post<MessageTownConvoyUpdate>(2u, convoy, step.flags);
        EXPECT_EQ(objects->size(), bare + step.icons) << step.state << " " << step.flags;
    }
    view->leave();
}

// A player's ship that moved (bit 2) is made anew at its berth, which it keeps; its icon (bit 4)
// shows while work waits for it; another owner's ship is not the view's to change; a removed
// ship frees its berth.
TEST_F(TownViewRecordsTest, APlayersShipChangesAtItsBerthAndLeavesItWhenRemoved)
{
    harbour();
    Database::Trader* player = trader(Database::Trader::kHumanPlayer);
    parts->stateMgr.observation().setLocalPlayer(player);
    Database::Ship* ship = laidUpShip(player);
    Database::Ship* stranger = laidUpShip(trader(Database::Trader::kComputerMerchant));
    view->enter();
    BerthTable& berths = view->berths();
    ASSERT_EQ(berths.find(keyOf(ship)), 0);
    const Components::Object* before = objectOf(ship);
    ASSERT_NE(before, nullptr);

    post<MessageShipUpdate>(2u, ship, 4u);
    ASSERT_NE(objectOf(ship), nullptr);
    EXPECT_EQ(berths.find(keyOf(ship)), 0) << "the berth follows the ship's new serial";

    Client::Objects* objects = view->objects();
    const std::size_t bare = objects->size();
    ship->setValueQ(7); // a repair under way
    post<MessageShipUpdate>(2u, ship, 16u);
    post<MessageShipUpdate>(2u, ship, 16u);
    EXPECT_EQ(objects->size(), bare + 1);
    ship->setValueQ(0);
    post<MessageShipUpdate>(2u, ship, 16u);
    EXPECT_EQ(objects->size(), bare);

    const Components::Object* other = objectOf(stranger);
    post<MessageShipUpdate>(2u, stranger, 4u);
    EXPECT_EQ(objectOf(stranger), other);

    post<MessageShipUpdate>(1u, ship, 0u);
    EXPECT_EQ(objectOf(ship), nullptr);
    EXPECT_EQ(berths.find(BerthTable::kFree), 0) << "its berth is the first free one again";
    view->leave();
}

} // namespace
