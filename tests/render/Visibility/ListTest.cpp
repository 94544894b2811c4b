// The flat culling list, its state, the box and mesh entries, their volume and ray tests and the
// outline helpers.
#include "VisibilityFixture.h"

#include "render/Camera.h"
#include "render/Visibility/List.h"
#include "render/Visibility/Outline.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

namespace {

using namespace VisibilityTest;
using Visibility::Hits;
using Visibility::List;
using Visibility::ListState;
using Visibility::Planes;

// Compares w as well, so expected points must carry w = 1 and box corners w = 0. The tolerance is
// absolute, which matters for planes far from the origin.
void expectNear(const Vector4& actual, const Vector4& expected, float tolerance = 1e-5f)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
    EXPECT_NEAR(actual.w, expected.w, tolerance);
}

// Moves the factory's single reference into the typed pointer. The static_cast is unchecked and
// relies on the list answering the state's type name with a ListState, which the factory test
// below confirms by dynamic_cast.
Core::RefPtr<ListState> makeState(List& list)
{
    return Core::RefPtr<ListState>::adopt(
        static_cast<ListState*>(list.create(Visibility::State::kTypeName, nullptr).release()));
}

TEST(VisibilityStructures, TheFactoryMakesTheBasicEntriesAndTheListsState)
{
    const auto list = Core::makeRef<List>();
    const auto state = list->create(Visibility::State::kTypeName, nullptr);
    EXPECT_NE(dynamic_cast<ListState*>(state.get()), nullptr);
    const auto box = make<Visibility::AabbVisible>(*list);
    const auto mesh = make<Visibility::MeshVisible>(*list);
    ASSERT_NE(dynamic_cast<Visibility::BasicAabbVisible*>(box.get()), nullptr);
    ASSERT_NE(dynamic_cast<Visibility::BasicMeshVisible*>(mesh.get()), nullptr);
    EXPECT_EQ(box->referenceCount(), 1u) << "the caller holds the only reference";
    EXPECT_EQ(box->kindCode(), 534599465u);
    EXPECT_EQ(mesh->kindCode(), 911683438u);
    EXPECT_FALSE(box->tracksPosition());
    EXPECT_TRUE(mesh->tracksPosition());
    // Being made by a list does not register an entry with it: the owner stays null until add().
    EXPECT_EQ(box->owner(), nullptr);
    // A type name the list has no creator for yields null, so the list's factory cannot be used to
    // make a grid.
    EXPECT_EQ(list->findCreator("Visibility::Grid"), nullptr);
}

// Planes from the view-projection: top, bottom, left, right, near, far, each of unit normal.
TEST(VisibilityPlanes, ComeInTheirOrderFromTheViewProjection)
{
    struct Case {
        const char* name;
        kit::Matrix4 view;
        kit::Matrix4 projection;
        Planes planes;
    };
    // With clip x = x / 2, the range −1 … 1 becomes world x −2 … 2, hence the left plane (1, 0, 0,
    // 2). With clip z = z / 4, the range 0 … 1 ends at z = 4, hence the far plane (0, 0, −1, 4).
    kit::Matrix4 wide = kit::identity4();
    wide[0] = 0.5f;   // clip x = x / 2
    wide[10] = 0.25f; // clip z = z / 4
    kit::Matrix4 moved = kit::identity4();
    // The translation sits in elements 12 to 14. Here −1 ≤ x − 3 ≤ 1 leaves world x 2 … 4, so the
    // left plane has w = −2 and the right plane w = 4.
    moved[12] = -3.0f; // the view takes x − 3
    // Normals point into the volume: a point is inside a plane when normal · point + w is not
    // negative.
    const std::vector<Case> cases = {
        {"identity", kit::identity4(), kit::identity4(),
         {{{0, -1, 0, 1}, {0, 1, 0, 1}, {1, 0, 0, 1}, {-1, 0, 0, 1}, {0, 0, 1, 0}, {0, 0, -1, 1}}}},
        {"scaled", kit::identity4(), wide,
         {{{0, -1, 0, 1}, {0, 1, 0, 1}, {1, 0, 0, 2}, {-1, 0, 0, 2}, {0, 0, 1, 0}, {0, 0, -1, 4}}}},
        {"moved", moved, kit::identity4(),
         {{{0, -1, 0, 1}, {0, 1, 0, 1}, {1, 0, 0, -2}, {-1, 0, 0, 4}, {0, 0, 1, 0}, {0, 0, -1, 1}}}},
    };
    const auto list = Core::makeRef<List>();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto state = makeState(*list);
        state->setView(c.view);
        state->setProjection(c.projection);
        // The setters leave the state stale and reading planes() brings it up to date, so the flag
        // has to be checked before the planes are read.
        EXPECT_TRUE(state->isStale());
        const Planes& planes = state->planes();
        EXPECT_FALSE(state->isStale());
        for (std::size_t i = 0; i < 6; ++i) {
            SCOPED_TRACE(i);
            expectNear(planes[i], c.planes[i]);
        }
    }

    // A perspective camera: the same planes as the camera's own.
    Render::Camera camera;
    camera.position = {3, 6, -12, 1};
    camera.target = {0, 0, 0, 1};
    camera.setPerspective(60.0f, 4.0f / 3.0f, 0.5f, 500.0f);
    camera.updateView();
    camera.computeFrustumPlanes();
    const auto state = makeState(*list);
    state->setView(camera.view);
    state->setProjection(camera.projection);
    // The looser tolerance is needed for the far plane. The camera stands about 13.75 from the
    // origin and looks at it, so that plane's w is about 500 − 13.75 = 486, where neighbouring
    // floats are some 3e-5 apart.
    for (std::size_t i = 0; i < 6; ++i) {
        const Render::Vector4& p = camera.frustumPlanes[i];
        expectNear(state->planes()[i], {p.x, p.y, p.z, p.w}, 1e-4f);
    }
}

// Box entries against the clip box x, y in −1 … 1, z in 0 … 1: a box touching a plane is inside.
TEST(VisibilityVolume, ABoxTouchingAPlaneIsInsideAndAMeshWithoutDataOutside)
{
    struct Case {
        const char* name;
        Aabb bounds;
        anim::Transform transform;
        bool inside;
    };
    // The rotation decides this case: without it the box would span x 1.9 … 2.1 and miss the
    // volume, while turned it starts at x = 1 and touches the right plane.
    anim::Transform turned({0, 0, 1, 0}, {0, 1, 0, 0}, {-1, 0, 0, 0}, {2, 0, 0.5f, 0});
    // The enclosing box has no corner inside the volume, so testing corners for containment would
    // wrongly reject it. An entry is outside once it lies wholly behind one plane, as x from 1.001
    // does for the right plane at 1.
    const std::vector<Case> cases = {
        {"within", box(-0.5f, -0.5f, 0.2f, 0.5f, 0.5f, 0.8f), {}, true},
        {"touching the right plane", box(1, 0, 0.2f, 3, 0.5f, 0.8f), {}, true},
        {"just past the right plane", box(1.001f, 0, 0.2f, 3, 0.5f, 0.8f), {}, false},
        {"touching the near plane from behind", box(0, 0, -2, 0.5f, 0.5f, 0), {}, true},
        {"behind the near plane", box(0, 0, -2, 0.5f, 0.5f, -0.01f), {}, false},
        {"beyond the far plane", box(0, 0, 1.5f, 0.5f, 0.5f, 2), {}, false},
        {"enclosing the volume", box(-9, -9, -9, 9, 9, 9), {}, true},
        {"moved out", box(-0.5f, -0.5f, 0.2f, 0.5f, 0.5f, 0.8f), movedTo(5, 0, 0), false},
        // Turned a quarter about y: local z along world x, 2 long, at x 1 … 3.
        {"turned to touch", box(-0.1f, -0.1f, -1, 0.1f, 0.1f, 1), turned, true},
    };
    const auto list = Core::makeRef<List>();
    // No view or projection is set, so these cases rely on the planes of a new state bounding the
    // clip box itself.
    const auto state = makeState(*list);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto entry = boxEntry(*list, c.bounds, &c.transform, nullptr);
        EXPECT_EQ(entry->intersectsVolume(state->planes()), c.inside);
    }
    const auto mesh = make<Visibility::MeshVisible>(*list);
    EXPECT_FALSE(mesh->intersectsVolume(state->planes()));
    // The triangle lies at z = 0.5 with x and y from 0 to 0.2, well within the volume, so having
    // data is what changes the answer.
    mesh->setMeshData(meshData({0, 0, 0.5f, 0.2f, 0, 0.5f, 0, 0.2f, 0.5f}, {0, 1, 2}).get());
    EXPECT_TRUE(mesh->intersectsVolume(state->planes()));
}

TEST(VisibilityBoxes, GrowToEncloseTheWorldBoxOfTheirEntries)
{
    const auto list = Core::makeRef<List>();
    const anim::Transform turned({0, 1, 0, 0}, {-1, 0, 0, 0}, {0, 0, 1, 0}, {10, 0, 0, 0});
    const auto entry = boxEntry(*list, box(0, 0, 0, 2, 1, 1), &turned, nullptr);
    // The empty box takes on the extent of whatever it is first grown by, so the result below is
    // exactly the entry's world box.
    Aabb grown = Aabb::empty();
    entry->extendAabb(grown);
    // x ← −y, y ← x: x 9 … 10, y 0 … 2.
    expectNear(grown.min, {9, 0, 0, 0});
    expectNear(grown.max, {10, 2, 1, 0});
    // A null transform leaves the box where its local coordinates put it. Growing is a union: the
    // minimum drops to −1 on each axis, while the maximum stays at (10, 2, 1), which already
    // encloses this entry.
    const auto far = boxEntry(*list, box(-1, -1, -1, 1, 1, 1), nullptr, nullptr);
    far->extendAabb(grown);
    expectNear(grown.min, {-1, -1, -1, 0});
    expectNear(grown.max, {10, 2, 1, 0});

    const auto mesh = make<Visibility::MeshVisible>(*list);
    const Aabb before = grown;
    mesh->extendAabb(grown);
    EXPECT_EQ(grown, before) << "a mesh entry without data leaves the box";
}

// The box ray test, with the Part's cases: a zero-length query hits only from strictly inside,
// a ray from inside reports the entry point behind its start.
TEST(VisibilityRays, BoxEntriesAreHitAtTheirNearSide)
{
    struct Case {
        const char* name;
        Vector4 from;
        Vector4 to;
        bool hit;
        Vector4 point;
        float distance;
    };
    // The target only gives the direction, so hits may lie past it. The slanted ray crosses y = −1
    // after one step of (1, 1) and x = −1 after two; the later crossing is the entry, at distance
    // 2√2 = √8. From inside, the entry point lies 1 behind the start and its distance is still
    // reported as positive. A ray running exactly in a face misses, unlike a box touching a plane
    // in the volume test.
    const std::vector<Case> cases = {
        {"straight on", {-5, 0, 0, 1}, {0, 0, 0, 1}, true, {-1, 0, 0, 1}, 4},
        {"beyond the target", {-5, 0, 0, 1}, {-4, 0, 0, 1}, true, {-1, 0, 0, 1}, 4},
        {"slanted", {-3, -2, 0, 1}, {0, 1, 0, 1}, true, {-1, 0, 0, 1}, std::sqrt(8.0f)},
        {"from inside", {0, 0, 0, 1}, {1, 0, 0, 1}, true, {-1, 0, 0, 1}, 1},
        {"pointing away", {-5, 0, 0, 1}, {-6, 0, 0, 1}, false, {}, 0},
        {"parallel beside", {-5, 2, 0, 1}, {0, 2, 0, 1}, false, {}, 0},
        {"parallel along a face", {-5, 1, 0, 1}, {0, 1, 0, 1}, false, {}, 0},
        {"zero length inside", {0.5f, 0.5f, 0.5f, 1}, {0.5f, 0.5f, 0.5f, 1}, true, {0.5f, 0.5f, 0.5f, 1}, 0},
        {"zero length on a face", {1, 0, 0, 1}, {1, 0, 0, 1}, false, {}, 0},
        {"zero length outside", {3, 0, 0, 1}, {3, 0, 0, 1}, false, {}, 0},
    };
    const auto list = Core::makeRef<List>();
    Thing thing;
    const auto entry = boxEntry(*list, box(-1, -1, -1, 1, 1, 1), nullptr, &thing);
    list->add(entry.get());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Hits hits;
        EXPECT_EQ(list->rayQuery(c.from, c.to, hits, false), c.hit);
        // One entry gives at most one record, and a miss appends none. The assertion also guards
        // the access to hits[0].
        ASSERT_EQ(hits.size(), c.hit ? 1u : 0u);
        if (c.hit) {
            expectNear(hits[0].point, c.point);
            EXPECT_NEAR(hits[0].distance, c.distance, 1e-5f);
            EXPECT_EQ(hits[0].userData, &thing);
        }
    }
    list->remove(entry.get());
}

// The triangle test over a mesh entry's world-space triangles: edges and corners count, a ray
// within ε of parallel never does, both faces count, the first triangle in index order wins.
TEST(VisibilityRays, MeshEntriesAreHitByTheFirstTriangleInIndexOrder)
{
    // Triangle 0: (0, 0, 0), (1, 0, 0), (0, 1, 0); triangle 1 the same at z = −5; the bounds
    // are thick enough for rays in the triangles' plane.
    const Aabb bounds = box(-1, -1, -6, 2, 2, 1);
    const auto data = meshData({0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, -5, 1, 0, -5, 0, 1, -5}, {0, 1, 2, 3, 4, 5}, &bounds);
    struct Case {
        const char* name;
        Vector4 from;
        Vector4 to;
        bool hit;
        Vector4 point;
    };
    const float tilt = 1e-8f;
    // From z = −10 upwards, triangle 1 is met after 5 and triangle 0 after 10, yet the point at z
    // = 0 is expected because triangle 0 comes first in the indices. At (0.5, 0.5) u + v is
    // exactly 1, which still counts; at (0.75, 0.75) it is 1.5 and misses. Unlike a box, a
    // triangle behind the start is not hit, and a zero-length query has no direction to hit one
    // with.
    const std::vector<Case> cases = {
        {"inside, front", {0.25f, 0.25f, 2, 1}, {0.25f, 0.25f, 1, 1}, true, {0.25f, 0.25f, 0, 1}},
        {"inside, back face", {0.25f, 0.25f, -2, 1}, {0.25f, 0.25f, -1, 1}, true, {0.25f, 0.25f, 0, 1}},
        {"from below: the first triangle, not the nearer", {0.25f, 0.25f, -10, 1}, {0.25f, 0.25f, 0, 1}, true,
         {0.25f, 0.25f, 0, 1}},
        {"edge u = 0", {0, 0.5f, 2, 1}, {0, 0.5f, 1, 1}, true, {0, 0.5f, 0, 1}},
        {"edge v = 0", {0.5f, 0, 2, 1}, {0.5f, 0, 1, 1}, true, {0.5f, 0, 0, 1}},
        {"edge u + v = det", {0.5f, 0.5f, 2, 1}, {0.5f, 0.5f, 1, 1}, true, {0.5f, 0.5f, 0, 1}},
        {"corner", {0, 0, 2, 1}, {0, 0, 1, 1}, true, {0, 0, 0, 1}},
        {"outside the triangles", {0.75f, 0.75f, 2, 1}, {0.75f, 0.75f, 1, 1}, false, {}},
        {"behind the start", {0.25f, 0.25f, 0.5f, 1}, {0.25f, 0.25f, 1, 1}, false, {}},
        {"in the triangles' plane", {-0.5f, 0.25f, 0, 1}, {1, 0.25f, 0, 1}, false, {}},
        {"within epsilon of parallel", {-0.5f, 0.25f, -tilt, 1}, {1, 0.25f, 0, 1}, false, {}},
        {"zero length on the triangle", {0.25f, 0.25f, 0, 1}, {0.25f, 0.25f, 0, 1}, false, {}},
    };
    const auto list = Core::makeRef<List>();
    Thing thing;
    const auto mesh = make<Visibility::MeshVisible>(*list);
    mesh->setUserData(&thing);
    mesh->setMeshData(data.get());
    list->add(mesh.get());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Hits hits;
        EXPECT_EQ(list->rayQuery(c.from, c.to, hits, false), c.hit);
        // A ray straight down at (0.25, 0.25) crosses both triangles but still yields a single
        // record for the entry.
        ASSERT_EQ(hits.size(), c.hit ? 1u : 0u);
        if (c.hit) {
            expectNear(hits[0].point, c.point);
            EXPECT_EQ(hits[0].userData, &thing);
        }
    }

    // Moved by its transform: the triangles are tested in the world.
    const anim::Transform moved = movedTo(10, 0, 0);
    // The entry is already in the list, and its new transform takes effect without adding it
    // again. The triangles now span x 10 … 11, so the ray at x = 0.25 misses and the one at 10.25
    // hits.
    mesh->setTransform(&moved);
    Hits hits;
    EXPECT_FALSE(list->rayQuery({0.25f, 0.25f, 2, 1}, {0.25f, 0.25f, 1, 1}, hits, false));
    EXPECT_TRUE(list->rayQuery({10.25f, 0.25f, 2, 1}, {10.25f, 0.25f, 1, 1}, hits, false));
    // The missed query appended nothing, so index 0 belongs to the second query.
    expectNear(hits.at(0).point, {10.25f, 0.25f, 0, 1});

    // Data without vertices (or without data at all) is never hit, even through its bounds.
    const auto empty = Core::makeRef<Visibility::MeshData>();
    // Moved by 10, these bounds span x 9 … 12 and contain the ray at 10.25, so the miss below
    // comes from the lack of triangles and not from the box.
    empty->setBounds(bounds);
    mesh->setMeshData(empty.get());
    // Queries append and do not clear, so the earlier hit has to go before the array can be
    // expected to stay empty.
    hits.clear();
    EXPECT_FALSE(list->rayQuery({10.25f, 0.25f, 2, 1}, {10.25f, 0.25f, 1, 1}, hits, false));
    mesh->setMeshData(nullptr);
    EXPECT_FALSE(list->rayQuery({10.25f, 0.25f, 2, 1}, {10.25f, 0.25f, 1, 1}, hits, false));
    EXPECT_TRUE(hits.empty());
}

// A second sorted query into the same array sorts the records of both queries together.
TEST(VisibilityRays, SortingOrdersEveryRecordOfTheArrayByDistance)
{
    const auto list = Core::makeRef<List>();
    Thing near;
    Thing middle;
    Thing far;
    const anim::Transform at2 = movedTo(2, 0, 0);
    const anim::Transform at5 = movedTo(5, 0, 0);
    const anim::Transform at9 = movedTo(9, 0, 0);
    // Half a unit to each side puts the near faces at 1.5, 4.5 and 8.5 along x for the boxes
    // centred at 2, 5 and 9.
    const auto unit = box(-0.5f, -0.5f, -0.5f, 0.5f, 0.5f, 0.5f);
    const auto farEntry = boxEntry(*list, unit, &at9, &far);
    const auto nearEntry = boxEntry(*list, unit, &at2, &near);
    list->add(farEntry.get());

    Hits hits;
    EXPECT_TRUE(list->rayQuery({0, 0, 0, 1}, {1, 0, 0, 1}, hits, true));
    // Swapping the registered entry between queries makes each query find exactly one box, so the
    // order of the records comes from the order of the queries.
    list->add(nearEntry.get());
    list->remove(farEntry.get());
    EXPECT_TRUE(list->rayQuery({0, 0, 0, 1}, {1, 0, 0, 1}, hits, false));
    ASSERT_EQ(hits.size(), 2u);
    EXPECT_EQ(hits[0].userData, &far) << "unsorted: appended in query order";

    const auto middleEntry = boxEntry(*list, unit, &at5, &middle);
    list->add(middleEntry.get());
    list->remove(nearEntry.get());
    // This query appends only the middle record, at 4.5, behind 8.5 and 1.5. Sorting the new
    // record alone would leave the array out of order; sorting the whole array gives 1.5, 4.5,
    // 8.5. Records found earlier stay although their entries have left the list.
    EXPECT_TRUE(list->rayQuery({0, 0, 0, 1}, {1, 0, 0, 1}, hits, true));
    ASSERT_EQ(hits.size(), 3u);
    EXPECT_EQ(hits[0].userData, &near);
    EXPECT_EQ(hits[1].userData, &middle);
    EXPECT_EQ(hits[2].userData, &far);
    EXPECT_FLOAT_EQ(hits[0].distance, 1.5f);

    // Nothing appended: false, the array as it was.
    EXPECT_FALSE(list->rayQuery({0, 5, 0, 1}, {1, 5, 0, 1}, hits, true));
    // The return value tells whether this query appended a record, not whether the array holds
    // any.
    EXPECT_EQ(hits.size(), 3u);
}

TEST(VisibilityList, KeepsAnEntryOnceAndLosesItWhenRemovedOrDestroyed)
{
    const auto list = Core::makeRef<List>();
    auto entry = boxEntry(*list, box(-1, -1, -1, 1, 1, 1), nullptr, nullptr);
    list->add(entry.get());
    // Adding an entry twice or adding null changes nothing, so callers need not check either
    // beforehand.
    list->add(entry.get());
    list->add(nullptr);
    EXPECT_EQ(list->size(), 1u);
    EXPECT_EQ(entry->owner(), list.get());
    list->remove(entry.get());
    EXPECT_EQ(list->size(), 0u);
    EXPECT_EQ(entry->owner(), nullptr);
    list->remove(entry.get()); // not registered: nothing

    list->add(entry.get());
    auto other = boxEntry(*list, box(-1, -1, -1, 1, 1, 1), nullptr, nullptr);
    list->add(other.get());
    // The list holds no reference of its own, so dropping this last one destroys the entry, and
    // the entry's end must take it off the list.
    entry.reset();
    EXPECT_EQ(list->size(), 1u) << "the destroyed entry left the list";
    EXPECT_TRUE(list->contains(other.get()));

    // An entry belongs to one structure: registered with another it leaves the first; one that
    // outlives its list no longer names it.
    auto shortLived = Core::makeRef<List>();
    // Adding to a second list moves the entry: the first list drops it and the owner changes to
    // the new one.
    shortLived->add(other.get());
    EXPECT_FALSE(list->contains(other.get()));
    EXPECT_EQ(other->owner(), shortLived.get());
    // The list goes first here, so it has to clear the owner of its remaining entries, or the
    // entry would be left pointing at a destroyed list.
    shortLived.reset();
    EXPECT_EQ(other->owner(), nullptr);
}

TEST(VisibilityList, CullKeepsThePassingEntriesInItsStateUntilTheNextCull)
{
    const auto list = Core::makeRef<List>();
    const auto state = makeState(*list);
    Thing inside;
    Thing outside;
    const anim::Transform in = movedTo(0, 0, 0.5f);
    // Centred at x = 9, this box spans 8.75 … 9.25, beyond the right plane at x = 1 of the state's
    // initial volume.
    const anim::Transform out = movedTo(9, 0, 0.5f);
    const auto unit = box(-0.25f, -0.25f, -0.25f, 0.25f, 0.25f, 0.25f);
    auto a = boxEntry(*list, unit, &in, &inside);
    auto b = boxEntry(*list, unit, &out, &outside);
    list->add(a.get());
    list->add(b.get());

    // Only the difference is checked, so the test does not depend on the stamp's starting value.
    const int before = state->groupStamp(0);
    list->cull(state.get());
    EXPECT_EQ(state->groupCount(), 1);
    // A flat list has no columns to report: its results form one group, and the state itself
    // serves as that group's bounds.
    EXPECT_EQ(state->groupBounds(0), state.get());
    EXPECT_EQ(state->groupSizeHint(0), 1);
    EXPECT_EQ(state->groupStamp(0), before + 2) << "one clear, one push";
    std::vector<Core::ReferencedObject*> found;
    state->collectGroup(0, found);
    // Collecting yields the user data of the kept entries, not the entries themselves.
    EXPECT_EQ(found, std::vector<Core::ReferencedObject*>{&inside});

    // The results keep the entry alive; it leaves the list when the next cull lets it go.
    Visibility::AabbVisible* kept = a.get();
    a.reset();
    // The single reference left is the one held by the state's results. The raw pointer stays
    // usable just as long as they do.
    EXPECT_EQ(kept->referenceCount(), 1u);
    EXPECT_TRUE(list->contains(kept));
    // The old results must be released before the list is walked. The entry is still registered
    // and still inside the volume, so a walk that came first would find it and keep it again.
    // Releasing it destroys it and shrinks the list to one entry; the raw pointer must not be used
    // from here on.
    list->cull(state.get());
    EXPECT_EQ(list->size(), 1u);
    found.clear();
    state->collectGroup(0, found);
    EXPECT_TRUE(found.empty());

    // The visible query tests only the last cull's results.
    Hits hits;
    // The ray does pass through the outside box, as the full query on the next line shows, but the
    // last cull kept no entry, so the visible query has nothing to test.
    EXPECT_FALSE(list->rayQueryVisible(state.get(), {9, 0, -5, 1}, {9, 0, 0, 1}, hits, true));
    EXPECT_TRUE(list->rayQuery({9, 0, -5, 1}, {9, 0, 0, 1}, hits, true));

    // A null push is ignored: the size hint stays at the 0 left by the last cull.
    state->push(nullptr);
    EXPECT_EQ(state->groupSizeHint(0), 0);
}

TEST(VisibilityOutlines, ABoxGivesItsTwelveEdgesAndEachLineMarksTheList)
{
    Visibility::OutlineList lines;
    const Vector4 cyan{0, 1, 1, 1};
    Visibility::addOutlineLine(cyan, lines, {0, 0, 0, 1}, {1, 2, 3, 1});
    ASSERT_EQ(lines.lines.size(), 1u);
    EXPECT_TRUE(lines.changed);
    EXPECT_EQ(lines.lines[0].to, (Vector4{1, 2, 3, 1}));
    EXPECT_EQ(lines.lines[0].colour, cyan);
    EXPECT_EQ(lines.lines[0].zero, 0u);

    // A fresh list makes the count and the changed mark below come from the box call alone.
    lines = {};
    // The extents 2, 4 and 8 all differ, so an edge's length shows whether it runs along the right
    // axis.
    Visibility::addOutlineBox(box(1, 2, 3, 3, 6, 11), cyan, lines);
    ASSERT_EQ(lines.lines.size(), 12u);
    EXPECT_TRUE(lines.changed);
    int along[3] = {};
    for (const Visibility::OutlineLine& line : lines.lines) {
        const Vector4 d = line.to - line.from;
        // An edge's axis is the first component in which its ends differ: from (1, 2, 3) to (1, 6,
        // 3) gives axis 1 and length 4.
        const int axis = d.x != 0 ? 0 : d.y != 0 ? 1 : 2;
        ++along[axis];
        // Taking the absolute value leaves the direction in which an edge is drawn open.
        EXPECT_EQ(std::fabs(d[axis]), (std::array<float, 3>{2, 4, 8})[static_cast<std::size_t>(axis)]);
        for (const Vector4& corner : {line.from, line.to}) {
            EXPECT_TRUE(corner.x == 1 || corner.x == 3);
            EXPECT_TRUE(corner.y == 2 || corner.y == 6);
            EXPECT_TRUE(corner.z == 3 || corner.z == 11);
        }
    }
    // A box has four parallel edges along each axis, which accounts for the twelve lines.
    EXPECT_EQ(along[0], 4);
    EXPECT_EQ(along[1], 4);
    EXPECT_EQ(along[2], 4);
}

} // namespace
