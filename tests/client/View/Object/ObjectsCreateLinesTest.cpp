// Creation of the line objects and of the objects without a game record: what the builder is
// asked for (id, asset, logic, flags, box), the ids of lines, the process-wide counters of
// seagulls and ground fog, the fog's tint, the decorations' and gates' assets from the building
// table, and the removal of a street segment's line.
#include "ObjectFixture.h"

#include "client/Ui/Observation.h"
#include "client/View/Object/BirdComponent.h"
#include "client/View/Object/GatePreviewComponent.h"
#include "client/View/Object/GroundFog.h"
#include "client/View/Object/IceFloe.h"
#include "client/View/Object/LogicInterface.h"
#include "client/View/Object/Objects.h"
#include "client/View/Object/StaticLineComponent.h"
#include "client/View/Object/StaticRouteComponent.h"
#include "client/View/Object/TownDecoComponent.h"
#include "client/View/Object/WallComponent.h"
#include "components/VisibleComponents.h"
#include "database/Fleet/Convoy.h"
#include "database/Fleet/Trek.h"
#include "database/SeaMap/Route.h"
#include "database/TownMap/DecoObject.h"
#include "database/TownMap/RoadSpline.h"
#include "database/TownMap/TownMap.h"
#include "database/Towns/Town.h"
#include "render/Visibility/Grid.h"
#include "render/Visibility/List.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace {

using Client::LogicInterface;
using Client::Objects;
using Components::Object;
using Database::Vector2;
using ObjectTest::intern;

// Seagulls and fog patches made by this file so far: their ids run on for the whole process.
std::uint32_t g_seagullsMade = 0;
// The counters are raised only by makeSeagull and makeFog. The tests add them to the first id of
// each kind, so a bird or patch made straight through the registry would shift the ids expected
// after it.
std::uint32_t g_fogsMade = 0;

// What the registry's builder was asked for.
struct Request {
    std::uint32_t id = 0;
    const Components::Asset* asset = nullptr;
    // Raw pointers, kept to compare identities; the request owns neither the asset nor the logic.
    LogicInterface* logic = nullptr;
    std::uint32_t flags = 0;
    // Empty when the builder was given no box; otherwise a copy of its eight floats, the four of
    // the minimum corner and then the four of the maximum, so it does not depend on the caller's
    // array.
    std::optional<std::array<float, 8>> box;
};

// The registry with its builder's requests noted before it builds.
class RecordingObjects final : public Objects {
public:
    // The request is logged before the base class runs, so a build that ends in null is still
    // counted. An empty log therefore proves that a creation method gave up before it reached the
    // builder.
    Object* createFromAsset(std::uint32_t id, Components::Asset* asset, LogicInterface* logic, std::uint32_t flags,
                            const float* box) override
    {
        Request request{id, asset, logic, flags, std::nullopt};
        if (box != nullptr) {
            request.box.emplace();
            // A box that is not null must point to at least eight floats.
            std::copy(box, box + 8, request.box->begin());
        }
        requests.push_back(request);
        return Objects::createFromAsset(id, asset, logic, flags, box);
    }

    // Grows with each build and is not cleared between the cases of a test. A reference into it
    // may dangle once another object is built.
    std::vector<Request> requests;
};

// Adds the real registry next to the plain one of the base fixture. The tests here create through
// objects; the inherited addObject would put its object into the other registry, whose builder
// logs elsewhere.
class ObjectsCreateLinesTest : public ObjectTest::ObjectFixture {
protected:
    void SetUp() override
    {
        ObjectFixture::SetUp();
        objects = Core::makeRef<RecordingObjects>();
        // Comes after the base set-up, which has by then filled the client's pointers to assets,
        // effects, configuration and state.
        objects->init(&client, true);
        // The decorations' and the gate's variants of regions 0 and 3.
        Shared::BuildingData& buildings = rules->buildings;
        buildings.variantStart.fill(0);
        for (std::size_t type = 0; type < buildings.variantStart.size(); ++type) {
            // Types below 41 have no variants; 41 has three; 50 (the decorations) has four.
            buildings.variantStart[type] = static_cast<std::uint16_t>(type <= 41 ? 0 : type <= 50 ? 3 : 7);
        }
        for (const std::uint32_t region : {0u, 3u}) {
            for (int i = 0; i < 7; ++i) {
                // The push order is the variant index, so it has to match the starts above: 0 to 2
                // are gates, 3 to 6 are decorations. Index 4 in region 3, for instance, is
                // "deco1_r3", the decoration of kind 1.
                const std::string name = (i < 3 ? "gate" + std::to_string(i) : "deco" + std::to_string(i - 3)) + "_r" +
                                         std::to_string(region);
                Shared::BuildingVariant variant;
                // The local string ends with this pass of the loop, so the variant takes the
                // interned text instead of a pointer into it.
                variant.asset = intern(name.c_str());
                buildings.variants[region].push_back(variant);
            }
        }
    }
    // The registry was initialised with the client, whose parts the base class destroys, so it is
    // shut down and released first.
    void TearDown() override
    {
        objects->shutdown();
        objects.reset();
        ObjectFixture::TearDown();
    }

    static LogicInterface* logicOf(const Object* object) { return LogicInterface::of(object); }
    static Components::VisibleInterface* visibleOf(const Object* object)
    {
        // Gives null both when the object has no such interface and when the interface is of
        // another type, so callers assert on the result before using it.
        return dynamic_cast<Components::VisibleInterface*>(object->findInterface(intern("VisibleInterface")));
    }
    static Components::Component* animatedOf(const Object* object)
    {
        return object->findInterface(intern("AnimatedInterface"));
    }
    // Needs at least one earlier build, as back() on an empty vector is undefined. Use the
    // reference before the next creation, which may move the vector's storage.
    const Request& lastRequest() const { return objects->requests.back(); }

    // The caller has to hold the returned reference for as long as the route is used, since the
    // tests pass the route on as a raw pointer.
    Core::RefPtr<Database::Route> routeOf(std::vector<Database::SeaMapCell> cells)
    {
        auto route = Core::makeRef<Database::Route>();
        route->points() = std::move(cells);
        return route;
    }

    Object* makeSeagull()
    {
        // Raised before the call, so a test must work out the expected id before it calls this
        // helper. With none made so far, the first gull is expected at kFirstSeagullId itself.
        ++g_seagullsMade;
        return objects->createSeagull({1.0f, 10.0f, 2.0f, 0.0f});
    }
    Object* makeFog(const anim::Vector4& position, const anim::Vector4& colour)
    {
        // Counted apart from the gulls: the two kinds have separate first ids and do not advance
        // each other.
        ++g_fogsMade;
        return objects->createGroundFog(position, colour);
    }

    Core::RefPtr<RecordingObjects> objects;
};

// Runs each way of making a line through one set of checks: the request to the builder, the logic
// component, the box and the place in the culling structures.
TEST_F(ObjectsCreateLinesTest, LineObjectsHaveNoAssetTheirComponentsBoxAndTheirFlags)
{
    auto spline = Core::makeRef<Database::RoadSpline>();
    spline->reset(2, 0);
    spline->appendPoint({10.0f, -10.0f}, {1.0f, 0.0f});
    spline->appendPoint({30.0f, -10.0f}, {1.0f, 0.0f});
    Database::TownMap streets;
    const std::vector<Vector2> street = {{5.0f, -5.0f}, {5.0f, -25.0f}};
    streets.createRing(std::vector<Vector2>{{0.0f, 0.0f}, {100.0f, 0.0f}, {100.0f, -100.0f}});
    const std::uint16_t segment = streets.addSegment(5, street);
    // The segment's index is used by the cases below, so the test stops here if the town map took
    // no segment.
    ASSERT_NE(segment, Database::TownMap::kNone);
    auto convoy = Core::makeRef<Database::Convoy>();
    auto convoyRoute = routeOf({{1, 1}, {2, 2}});
    // The route line methods get only the convoy or cart train and find the route through its
    // mover, so the route must be set before the line is made.
    convoy->mover().setRoute(convoyRoute.get(), false);
    auto trek = Core::makeRef<Database::Trek>();
    auto trekRoute = routeOf({{3, 3}, {4, 4}});
    trek->mover().setRoute(trekRoute.get(), false);
    auto landRoute = routeOf({{5, 5}, {6, 6}});

    struct Case {
        const char* what;
        std::function<Object*()> make;
        // A function and not a value, because it is evaluated once the object exists. For the land
        // route line it can only read back the id the builder was asked for; the next test checks
        // how that id differs from the route's own.
        std::function<std::uint32_t()> id; // after the object was made
        std::uint32_t flags;
        std::uint32_t row;
        // Whether the component must also be a StaticRouteComponent, which is expected only for
        // lines that follow a convoy or cart train.
        bool route;
    };
    // The ids come from different sources: the serial of the spline, segment or route, the
    // caller's own number for the point line (777), and a fixed constant for the town line. The
    // lambdas capture the locals by reference, so the table must not outlive this test.
    const std::vector<Case> cases = {
        {"road line", [&] { return objects->createRoadLine(spline.get()); },
         [&] { return objects->serialOf(spline.get()); }, 0x3, 0, false},
        {"point line", [&] { return objects->createPointLine(street, 777); }, [] { return 777u; }, 0x3, 0, false},
        {"segment line", [&] { return objects->createSegmentLine(streets, segment); },
         [&] { return objects->serialOf(streets.segment(segment)); }, 0x3, 0, false},
        {"convoy route line", [&] { return objects->createConvoyRouteLine(convoy.get()); },
         [&] { return objects->serialOf(convoyRoute.get()); }, 0x2, 3, true},
        {"cart train route line", [&] { return objects->createTrekRouteLine(trek.get()); },
         [&] { return objects->serialOf(trekRoute.get()); }, 0x2, 3, true},
        {"land route line", [&] { return objects->createSeaLine(landRoute.get(), 7); },
         [&] { return objects->requests.back().id; }, 0x2, 0, false},
        {"town line", [&] { return objects->createTownLine(street); }, [] { return Objects::kTownLineId; }, 0x2, 0,
         false},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.what);
        Object* object = each.make();
        // A failed assertion leaves the whole test, so the cases after it do not run.
        ASSERT_NE(object, nullptr);
        EXPECT_EQ(object->id(), each.id());
        const Request& request = lastRequest();
        EXPECT_EQ(request.id, object->id());
        EXPECT_EQ(request.asset, nullptr);
        EXPECT_EQ(request.flags, each.flags);

        auto* line = dynamic_cast<Client::StaticLineComponent*>(logicOf(object));
        ASSERT_NE(line, nullptr);
        // The component found on the finished object is the very one handed to the builder, not a
        // second one.
        EXPECT_EQ(request.logic, line);
        EXPECT_EQ(line->logicType(), LogicInterface::kStaticLine);
        EXPECT_EQ(line->row(), each.row);
        EXPECT_EQ(dynamic_cast<Client::StaticRouteComponent*>(line) != nullptr, each.route);
        EXPECT_EQ(line->ownerValue(), object->id());

        // The box handed to the builder is the component's, and the culling entry has it.
        const Visibility::Aabb bounds = line->bounds();
        // Minimum before maximum, each with its fourth part, in the same order in which the
        // recorder copies the builder's box.
        const std::array<float, 8> expected{bounds.min.x, bounds.min.y, bounds.min.z, bounds.min.w,
                                            bounds.max.x, bounds.max.y, bounds.max.z, bounds.max.w};
        ASSERT_TRUE(request.box.has_value());
        EXPECT_EQ(*request.box, expected);
        Components::VisibleInterface* visible = visibleOf(object);
        ASSERT_NE(visible, nullptr);
        EXPECT_EQ(visible->localBounds(), bounds);
        // Lines of flag 0x1 stay on the flat list; the others go to the registry's grid.
        EXPECT_EQ(visible->visible()->owner(),
                  (each.flags & 0x1) != 0 ? static_cast<Visibility::Base*>(objects->list())
                                          : static_cast<Visibility::Base*>(objects->grid()));
    }
}

// Both lines come from one route record. If the land route's line also took the record's serial as
// its id, the two objects would collide in the registry.
TEST_F(ObjectsCreateLinesTest, ALandRoutesLineAndTheRouteLineOfTheSameRouteHaveTheirOwnIds)
{
    // A cart train on a land route follows the static data's own route record.
    auto landRoute = routeOf({{5, 5}, {6, 6}});
    auto trek = Core::makeRef<Database::Trek>();
    trek->mover().setRoute(landRoute.get(), false);

    Object* sea = objects->createSeaLine(landRoute.get(), 2);
    Object* route = objects->createTrekRouteLine(trek.get());
    ASSERT_NE(sea, nullptr);
    ASSERT_NE(route, nullptr);
    EXPECT_EQ(route->id(), objects->serialOf(landRoute.get()));
    EXPECT_NE(sea->id(), route->id());
    EXPECT_LT(sea->id(), Objects::kSerialLimit);

    // Removed and made again, the land route's line gets a new id, never the old one.
    const std::uint32_t first = sea->id();
    EXPECT_TRUE(objects->destroyById(first));
    Object* again = objects->createSeaLine(landRoute.get(), 2);
    ASSERT_NE(again, nullptr);
    EXPECT_NE(again->id(), first);
    EXPECT_NE(again->id(), route->id());
}

// Covers null records, an empty spline, an empty point list, segment indices out of range, and a
// convoy and a cart train whose movers were given no route.
TEST_F(ObjectsCreateLinesTest, WithoutALineToDrawNoObjectIsMade)
{
    Database::TownMap streets;
    streets.createRing(std::vector<Vector2>{{0.0f, 0.0f}, {100.0f, 0.0f}, {100.0f, -100.0f}});
    auto empty = Core::makeRef<Database::RoadSpline>();
    auto idle = Core::makeRef<Database::Convoy>();
    auto idleTrek = Core::makeRef<Database::Trek>();

    EXPECT_EQ(objects->createRoadLine(nullptr), nullptr);
    EXPECT_EQ(objects->createRoadLine(empty.get()), nullptr);
    EXPECT_EQ(objects->createPointLine({}, 5), nullptr);
    // An index equal to the count is the first one past the end.
    EXPECT_EQ(objects->createSegmentLine(streets, static_cast<std::uint32_t>(streets.segmentCount())), nullptr);
    EXPECT_EQ(objects->createSegmentLine(streets, 0xFFFF), nullptr);
    EXPECT_EQ(objects->createConvoyRouteLine(nullptr), nullptr);
    EXPECT_EQ(objects->createConvoyRouteLine(idle.get()), nullptr);
    EXPECT_EQ(objects->createTrekRouteLine(idleTrek.get()), nullptr);
    EXPECT_EQ(objects->createSeaLine(nullptr, 0), nullptr);
    // The recorder notes a request before building, so an empty log shows that each call above
    // returned before the builder was asked.
    EXPECT_TRUE(objects->requests.empty());
    EXPECT_EQ(objects->size(), 0u);
}

TEST_F(ObjectsCreateLinesTest, RemovingASegmentLineNeedsASegmentOfTheIndexWithALine)
{
    Database::TownMap streets;
    streets.createRing(std::vector<Vector2>{{0.0f, 0.0f}, {100.0f, 0.0f}, {100.0f, -100.0f}});
    const std::uint16_t lined = streets.addSegment(5, std::vector<Vector2>{{5.0f, -5.0f}, {5.0f, -25.0f}});
    // A valid segment that never gets a line, to tell a missing line from a bad index.
    const std::uint16_t bare = streets.addSegment(6, std::vector<Vector2>{{50.0f, -5.0f}, {50.0f, -25.0f}});
    ASSERT_NE(objects->createSegmentLine(streets, lined), nullptr);
    const std::size_t count = streets.segmentCount();

    EXPECT_FALSE(objects->removeSegmentLine(streets, static_cast<std::uint32_t>(count)));
    // The parameter is 32 bits wide while addSegment returns 16-bit indices, so the largest value
    // checks that the full number is compared with the count.
    EXPECT_FALSE(objects->removeSegmentLine(streets, 0xFFFFFFFFu));
    EXPECT_FALSE(objects->removeSegmentLine(streets, bare));
    // The refused removals have left the one existing line alone.
    EXPECT_EQ(objects->size(), 1u);

    EXPECT_TRUE(objects->removeSegmentLine(streets, lined));
    EXPECT_EQ(objects->size(), 0u);
    // The segment itself is still there, but its line is gone, so a second removal reports false.
    EXPECT_FALSE(objects->removeSegmentLine(streets, lined));
}

TEST_F(ObjectsCreateLinesTest, SeagullsCountTheirIdsOnAndTakeAColourVariant)
{
    Components::Asset* seagull = addAsset("seagull");
    // Taken before the first gull is made, because the helper raises the counter.
    const std::uint32_t expected = Objects::kFirstSeagullId + g_seagullsMade;
    Object* first = makeSeagull();
    Object* second = makeSeagull();
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(first->id(), expected);
    EXPECT_EQ(second->id(), expected + 1);
    // The literal ids hold only for the first two gulls of the process. If the test is repeated in
    // the same process the counter is past 2, and only the relative checks above apply.
    if (g_seagullsMade == 2) {
        EXPECT_EQ(first->id(), 0x21081975u);
        EXPECT_EQ(second->id(), 0x21081976u);
    }

    const Request& request = lastRequest();
    EXPECT_EQ(request.asset, seagull);
    EXPECT_EQ(request.flags, 0x253u);
    EXPECT_FALSE(request.box.has_value());
    ASSERT_NE(dynamic_cast<Client::BirdComponent*>(request.logic), nullptr);
    // The last request belongs to the second gull, so it is compared with that one and not with
    // the first.
    EXPECT_EQ(logicOf(second), request.logic);
    // No configured range: the palette value of a critter without one.
    ASSERT_NE(colourOf(second), nullptr);
    EXPECT_FLOAT_EQ(colourOf(second)->value().w, 63.0f);
}

TEST_F(ObjectsCreateLinesTest, GroundFogCountsItsOwnIdsStandsUnturnedAndTakesTheTintButNotThePalette)
{
    Components::Asset* fog = addAsset("groundfog");
    const std::uint32_t expected = Objects::kFirstGroundFogId + g_fogsMade;
    const anim::Vector4 position{20.0f, 1.0f, -30.0f, 1.0f};
    // The fourth part, 9, is there to be dropped: the tint is expected to come out with 1 in its
    // place. The second patch gets another tint, so the checks on the first also show that it kept
    // its own.
    Object* first = makeFog(position, {0.25f, 0.5f, 0.75f, 9.0f});
    Object* second = makeFog(position, {0.5f, 0.5f, 0.5f, 0.5f});
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(first->id(), expected);
    EXPECT_EQ(second->id(), expected + 1);

    const Request& request = lastRequest();
    EXPECT_EQ(request.asset, fog);
    EXPECT_EQ(request.flags, 0x43u);
    // Fog has no logic component; what it does have is found through its animated interface below.
    EXPECT_EQ(request.logic, nullptr);

    EXPECT_EQ(first->transform().translation(), position);
    for (int axis = 0; axis < 3; ++axis) {
        EXPECT_EQ(first->transform().axis(axis), anim::Transform::identity().axis(axis));
    }
    EXPECT_NE(dynamic_cast<Client::GroundFog*>(animatedOf(first)), nullptr);
    ASSERT_NE(colourOf(first), nullptr);
    EXPECT_EQ(values(colourOf(first)->value()), (std::array<float, 4>{0.25f, 0.5f, 0.75f, 1.0f}));
    // The colour must also have reached the parameter of the object's first unit, not just the
    // colour component.
    const Render::VectorParameter* onUnit = vectorOf(first, "g_selectionColor");
    ASSERT_NE(onUnit, nullptr);
    EXPECT_EQ(values(onUnit->getValue()), (std::array<float, 4>{0.25f, 0.5f, 0.75f, 1.0f}));
}

TEST_F(ObjectsCreateLinesTest, DecorationsTakeTheVariantOfTheirKindInTheirTownsRegion)
{
    // Only the assets the cases should reach are added, plus the fallback. Any other name asked
    // for yields "invalid", so a wrong variant or region shows up as a different asset.
    for (const char* name : {"deco0_r0", "deco1_r0", "deco3_r0", "deco1_r3", "deco3_r3", "invalid"}) {
        addAsset(name);
    }
    auto town = Core::makeRef<Database::Town>();
    town->region = 3;
    // A joined game's town may carry any region byte.
    auto foreign = Core::makeRef<Database::Town>();
    foreign->region = 200;
    auto shown = Core::makeRef<Database::Town>();
    shown->region = 0;

    struct Case {
        const char* what;
        Database::Town* town;
        // When set, a town of region 0 is on show. In the first case the record's own town, of
        // region 3, must still win.
        bool observed; // the client shows the other town
        std::uint8_t kind;
        const char* asset;
    };
    // Kind 9 lies beyond the four variants 0 to 3 and is held to the last, "deco3_r3". Region 200
    // is not held to a limit in that way: it ends at the fallback asset.
    const std::vector<Case> cases = {
        {"the record's town", town.get(), true, 1, "deco1_r3"},
        {"beyond the variants: the last", town.get(), false, 9, "deco3_r3"},
        {"no town: the shown town's region", nullptr, true, 1, "deco1_r0"},
        {"no town shown either: region 0", nullptr, false, 0, "deco0_r0"},
        {"a region beyond the table: the fallback", foreign.get(), false, 1, "invalid"},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.what);
        // Set anew for each case, with null clearing the town left by the case before.
        parts->stateMgr.observation().observeTown(each.observed ? shown.get() : nullptr);
        auto record = Core::makeRef<Database::DecoObject>();
        record->initialize(each.town, {}, each.kind);

        Object* object = objects->createTownDeco(record.get());
        ASSERT_NE(object, nullptr);
        EXPECT_EQ(object->id(), objects->serialOf(record.get()));
        const Request& request = lastRequest();
        EXPECT_EQ(request.asset, assets->assets.at(each.asset).get());
        EXPECT_EQ(request.flags, 0x242u);
        auto* logic = dynamic_cast<Client::TownDecoComponent*>(request.logic);
        ASSERT_NE(logic, nullptr);
        EXPECT_EQ(logic->record(), record.get());
        // Destroyed while the record it was made from is still alive, as the record's local
        // reference ends with this pass.
        EXPECT_TRUE(objects->destroy(object));
    }
    parts->stateMgr.observation().observeTown(nullptr);
    EXPECT_EQ(objects->createTownDeco(nullptr), nullptr);
}

TEST_F(ObjectsCreateLinesTest, AnIceFloeStandsWhereItsRecordSaysRaisedByTheOffset)
{
    Components::Asset* deco = addAsset("deco2_r3");
    auto town = Core::makeRef<Database::Town>();
    town->region = 3;
    auto record = Core::makeRef<Database::DecoObject>();
    // A quarter turn about y at (40, 0, -60).
    const Database::DecoObject::Transform rows = {{{0.0f, 0.0f, -1.0f, 0.0f},
                                                   {0.0f, 1.0f, 0.0f, 0.0f},
                                                   {1.0f, 0.0f, 0.0f, 0.0f},
                                                   {40.0f, 0.0f, -60.0f, 1.0f}}};
    record->initialize(town.get(), rows, 2);

    Object* object = objects->createIceFloe(record.get(), 2.5f);
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->id(), objects->serialOf(record.get()));
    const Request& request = lastRequest();
    EXPECT_EQ(request.asset, deco);
    EXPECT_EQ(request.flags, 0x3u);
    EXPECT_NE(dynamic_cast<Client::TownDecoComponent*>(request.logic), nullptr);
    EXPECT_NE(dynamic_cast<Client::IceFloe*>(animatedOf(object)), nullptr);
    // Without a view there is no ground to project onto: the record's height, raised.
    EXPECT_EQ(object->transform().translation(), (anim::Vector4{40.0f, 2.5f, -60.0f, 1.0f}));
    EXPECT_EQ(object->transform().axis(0), (anim::Vector4{0.0f, 0.0f, -1.0f, 0.0f}));
    EXPECT_EQ(object->transform().axis(2), (anim::Vector4{1.0f, 0.0f, 0.0f, 0.0f}));
    EXPECT_EQ(objects->createIceFloe(nullptr, 0.0f), nullptr);
}

TEST_F(ObjectsCreateLinesTest, WallPiecesAndGatePreviewsAreKnownByTheirLogicComponents)
{
    Components::Asset* wall = addAsset("wallpiece");
    Client::WallPiece piece;
    piece.section = 2;
    piece.index = 7;
    Object* first = objects->createWall(piece, "wallpiece");
    // The same piece a second time: the id is the serial of the new logic component and not of the
    // piece, so two objects can show equal pieces.
    Object* second = objects->createWall(piece, "wallpiece");
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(first->id(), second->id());
    const Request& request = lastRequest();
    EXPECT_EQ(request.asset, wall);
    EXPECT_EQ(request.flags, 0x3u);
    auto* logic = dynamic_cast<Client::WallComponent*>(request.logic);
    ASSERT_NE(logic, nullptr);
    EXPECT_EQ(second->id(), objects->serialOf(logic));
    EXPECT_EQ(logic->piece().index, 7);

    // Variant 1 is left out on purpose of the lookup: no "invalid" asset exists in this test
    // either, so asking for it would give the builder a null asset and fail the comparison.
    addAsset("gate0_r3");
    addAsset("gate2_r3");
    struct Case {
        std::uint8_t gate;
        const char* asset;
    };
    // The gate number is not the variant index: gates 0 and 4 take variant 2, gates 1 and 3 take
    // variant 0.
    for (const Case& each : {Case{0, "gate2_r3"}, Case{1, "gate0_r3"}, Case{3, "gate0_r3"}, Case{4, "gate2_r3"}}) {
        SCOPED_TRACE(static_cast<int>(each.gate));
        // The first argument is the region, which selects the names ending in "_r3".
        Object* gate = objects->createGatePreview(3, each.gate);
        ASSERT_NE(gate, nullptr);
        const Request& made = lastRequest();
        EXPECT_EQ(made.asset, assets->assets.at(each.asset).get());
        EXPECT_EQ(made.flags, 0x42u);
        auto* preview = dynamic_cast<Client::GatePreviewComponent*>(made.logic);
        ASSERT_NE(preview, nullptr);
        EXPECT_EQ(preview->gate(), each.gate);
        // As with walls, the id is the serial of the logic component, so it can only be checked
        // after the preview is made.
        EXPECT_EQ(gate->id(), objects->serialOf(preview));
    }
}

} // namespace
