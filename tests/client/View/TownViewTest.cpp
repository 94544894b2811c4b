// The town view on the recording device: its passes and sky dome, where a town lies and how its
// camera and minimap turn with its orientation, the church bell by the local clock, shadows,
// seagulls, the paused world and full-screen videos, the loading screen that waits for the
// minimap (and gives up on one that never loads), the town's weather, the post effect, the
// minimap's buildings and lines and the HUD's map services.
#include "TownViewFixture.h"

namespace {

// The three yaws fit π − orientation · π/4, so orientation 4 is the unturned town. The minimap
// turns the town about the centre of its square, (384, −384), and expects positions without the
// town's world offset.
TEST(TownViewCoordinates, TheOrientationTurnsTheTownAndItsMinimap)
{
    EXPECT_FLOAT_EQ(TownView::townYawOf(0), kPi);
    EXPECT_FLOAT_EQ(TownView::townYawOf(2), kPi / 2.0f);
    EXPECT_FLOAT_EQ(TownView::townYawOf(4), 0.0f);

    // The town square's centre is the minimap's whatever the yaw.
    for (const float yaw : {0.0f, 0.7f, kPi / 2.0f, kPi}) {
        // The centre is the fixed point of the turn. A wrong pivot or a wrong sign on z would let
        // this value drift with the yaw, so several yaws are tried, among them one that is no
        // multiple of a quarter turn.
        const Render::Vector4 centre = TownView::worldToMinimap({384.0f, 0.0f, -384.0f, 1.0f}, yaw);
        EXPECT_NEAR(centre.x, 0.5f, 1e-6f) << yaw;
        EXPECT_NEAR(centre.z, 0.5f, 1e-6f) << yaw;
    }
    // The square's corner at the origin: top left without a turn, bottom right turned half round.
    const Render::Vector4 turned = TownView::worldToMinimap({0.0f, 0.0f, 0.0f, 1.0f}, kPi);
    // Half a turn about (384, −384) takes the origin to (768, −768). The square is 768 wide on a
    // map 1026 wide, which leaves a margin of (1026 − 768) / 2 = 129 on each side: (129 + 768) /
    // 1026 = 897 / 1026. In z there is no margin, so 768 / 768 = 1.
    EXPECT_NEAR(turned.x, 897.0f / 1026.0f, 1e-5f);
    EXPECT_NEAR(turned.z, 1.0f, 1e-5f);
    const Render::Vector4 straight = TownView::worldToMinimap({0.0f, 0.0f, 0.0f, 1.0f}, 0.0f);
    // Without a turn x is (129 + 0) / 1026 and z is −0 / 768. The tolerance is tighter than for
    // the half turn, where the sine and cosine of a rounded π add their own error.
    EXPECT_NEAR(straight.x, 129.0f / 1026.0f, 1e-6f);
    EXPECT_NEAR(straight.z, 0.0f, 1e-6f);

    // One whole year of 93440 falls away and 23360 / 93440 = 0.25 remains, so the result depends
    // on the place within the year and not on the year's number.
    EXPECT_FLOAT_EQ(TownView::yearFraction(93440 + 23360), 0.25f);
}

// The shuffle must stay reproducible from its generator, since callers seed it to get the same
// order again. The test replays it by hand with a second generator of the same seed.
TEST(TownViewShuffle, EveryPositionSwapsWithTheOneTheGeneratorNames)
{
    std::vector<int> list = {0, 1, 2, 3, 4, 5, 6};
    Core::MT19937 generator(11);
    Core::MT19937 copy(11);
    TownView::shuffle(list, generator);
    std::vector<int> expected = {0, 1, 2, 3, 4, 5, 6};
    for (std::size_t i = 0; i < expected.size(); ++i) {
        // Each position, from the front, swaps with draw % size, where size is the whole list and
        // not the part still to come. Drawing from the remaining part, or walking from the back,
        // would give another order for the same seed.
        std::swap(expected[i], expected[copy.nextUInt32() % expected.size()]);
    }
    EXPECT_EQ(list, expected);
    // The two generators agree here only if shuffle took exactly seven draws, as the loop above
    // did. An extra draw would shift whatever else is drawn from the same generator afterwards.
    EXPECT_EQ(generator.nextUInt32(), copy.nextUInt32()) << "one draw per position";

    std::vector<int> empty;
    TownView::shuffle(empty, generator);
    // Both generators moved on by one in the check before, so they are still level. An empty list
    // must not draw, and it must not reach the modulo either, which would divide by zero.
    EXPECT_EQ(generator.nextUInt32(), copy.nextUInt32()) << "no draw for an empty list";
}

// The test runs the view's set-up a second time and then inspects what it built, pass by pass: the
// names and parameters, the camera, the refraction targets and at last the sky's vertex data read
// back from the buffer.
TEST_F(TownViewTest, SetUpMakesTheFourPassesTheViewMatricesAndTheSkyDome)
{
    // Set up again with the bundled sky material at hand.
    mountBundledRenderData();
    // A failed ASSERT in a helper returns from the helper alone, so the test has to ask for the
    // failure itself before it goes on with resources that are not there.
    if (HasFatalFailure()) {
        return;
    }
    // The release comes before the second init so that the sky's material is asked for anew, now
    // that the mounted data can answer the request.
    view->release();
    view->init(&client);
    Client::RenderHelper* helper = view->renderHelper();
    ASSERT_NE(helper, nullptr);
    ASSERT_EQ(helper->passCount(), 4u);
    EXPECT_STREQ(view->mainPass()->passName(), "TownView");
    // The main pass is the last of the four, at index 3, and the refraction pass is at index 2.
    // Other tests address the main pass's batches by this number.
    EXPECT_EQ(view->mainPass(), helper->pass(3));
    Render::Context* refraction = view->refractionPass();
    ASSERT_EQ(refraction, helper->pass(2));
    EXPECT_STREQ(refraction->passName(), "refraction");
    ASSERT_EQ(refraction->renderTargetCount(), 1u);
    for (const char* name : {"g_Projection", "g_View", "g_ViewProjection"}) {
        // Parameters are looked up by their interned name, so the name is interned here too before
        // the state set is searched.
        EXPECT_NE(refraction->stateSet()->find(Render::BaseParameter::internName(name)), nullptr) << name;
    }
    // The recording device has no shadow maps: the shadow map's "shdw" is not among them.
    for (const char* name : {"g_Projection", "g_View", "g_ViewProjection", "g_ViewInverse", "g_ViewOld",
                             "g_ViewOldInverse", "g_ShadowViewProjection"}) {
        EXPECT_NE(mainParameter(name), nullptr) << name;
    }

    // The camera of the town, with its smoothing and without the player's turning.
    Client::GameCam* camera = view->camera();
    EXPECT_EQ(camera->mode(), Client::GameCam::Town);
    EXPECT_FALSE(camera->turningEnabled());

    // 36 corners of a box of ±100, six per face, in the sky material.
    Render::Batch* sky = view->skyBatch();
    ASSERT_NE(sky, nullptr);
    ASSERT_EQ(sky->units().size(), 1u);
    Render::Unit* unit = sky->units()[0].get();
    ASSERT_NE(unit->material(), nullptr);
    EXPECT_EQ(unit->material()->id(), TownView::kSkyMaterialId);
    EXPECT_TRUE(loadEnded(*unit->material()));
    // Colour target and depth buffer are both textures with ids of their own; each must exist and
    // have ended its loading before the ids are compared below.
    for (Render::RenderTarget* target : {refraction->renderTarget(0), refraction->depthStencil()}) {
        ASSERT_NE(target, nullptr);
        ASSERT_NE(target->texture(), nullptr);
        EXPECT_TRUE(loadEnded(*target->texture()));
    }
    EXPECT_EQ(refraction->renderTarget(0)->texture()->id(), TownView::kRefractionTargetId);
    EXPECT_EQ(refraction->depthStencil()->texture()->id(), TownView::kRefractionDepthId);
    const auto* world = dynamic_cast<const Render::MatrixParameter*>(
        unit->stateSet()->find(Render::BaseParameter::internName("g_World")));
    // The cast gives null both when the parameter is missing and when it is of another type, so
    // this one check covers the two cases.
    ASSERT_NE(world, nullptr);
    // The dome's own world matrix is the identity: its vertices are used at ±100 as they stand in
    // the buffer.
    EXPECT_EQ(world->getValue(), kit::identity4());
    Render::Mesh* mesh = unit->mesh();
    ASSERT_EQ(mesh->partCount(), 1u);
    // No corner is shared through an index here: 6 faces × 2 triangles × 3 corners = 36 vertices,
    // and 36 / 3 = 12 primitives.
    EXPECT_EQ(mesh->parts()[0].vertexCount, 36u);
    EXPECT_EQ(mesh->parts()[0].primitiveCount, 12u) << "12 triangles";
    Render::VertexBuffer* buffer = mesh->stream(0);
    ASSERT_NE(buffer, nullptr);
    ASSERT_TRUE(loadEnded(*buffer));
    const auto* floats = static_cast<const float*>(buffer->lock(0, 0, Render::VertexBuffer::kLockReadOnly));
    ASSERT_NE(floats, nullptr);
    // The floats are copied out while the lock is held, because the pointer must not be read after
    // unlock. Each vertex is four floats (x, y, z, w), hence 36 × 4.
    const std::vector<float> vertices(floats, floats + 36 * 4);
    buffer->unlock();
    // The face y = −100 first, then y = +100; the last vertex is (+, +, +).
    const std::vector<float> start = {-100, -100, -100, 1, -100, -100, 100, 1, 100, -100, -100, 1,
                                      100, -100, -100, 1, -100, -100, 100, 1, 100, -100, 100, 1, -100, 100, -100, 1};
    // 28 floats are seven vertices: the six of the face y = −100 and the first of the face y =
    // +100, which pins down the order of the faces as well as the winding of the first one.
    EXPECT_EQ(std::vector<float>(vertices.begin(), vertices.begin() + 28), start);
    EXPECT_EQ(std::vector<float>(vertices.end() - 4, vertices.end()), (std::vector<float>{100, 100, 100, 1}));
    for (std::size_t i = 0; i < vertices.size(); ++i) {
        // Each fourth float is w and must be 1; the other three are coordinates, and all of them
        // lie on the box's surface planes at 100 or −100.
        EXPECT_EQ(std::fabs(vertices[i]), i % 4 == 3 ? 1.0f : 100.0f) << i;
    }
}

// Each case sets the town's index and enters anew, then checks that the two conversions undo each
// other and that the camera's bounds and direction follow the same offset and yaw. The index comes
// from the host, so values beyond the records have to end in the default place and not in a read
// past the list.
TEST_F(TownViewTest, ATownLiesAtTheOffsetOfItsStaticRecordOrWhereTheDefaultPutsIt)
{
    struct Case {
        std::uint8_t index; // the town's map index as the host sent it
        float offsetX;
        float offsetZ;
        float yaw;
    };
    // An index with no record puts the town at (384, −384) with a yaw of π. That differs from
    // index 2, whose record exists but gives no offset and so leaves the town at the origin.
    const Case cases[] = {
        {kTown, kOffsetX, kOffsetZ, kPi / 2.0f},
        {2, 0.0f, 0.0f, kPi},        // a record of its own: no offset given
        {3, 384.0f, -384.0f, kPi},   // beyond the records: none
        {255, 384.0f, -384.0f, kPi}, // far beyond
    };
    for (const Case& c : cases) {
        // The cast makes the trace print a number; a std::uint8_t would be printed as a character.
        SCOPED_TRACE(static_cast<int>(c.index));
        // The index is changed between visits, before enter, and leave at the end of the loop
        // takes the old place down again.
        town->index = c.index;
        view->enter();
        Render::Vector4 world;
        ASSERT_TRUE(view->mapToWorld({10.0f, 2.0f, -20.0f, 1.0f}, world));
        EXPECT_FLOAT_EQ(world.x, 10.0f + c.offsetX);
        EXPECT_FLOAT_EQ(world.y, 2.0f);
        EXPECT_FLOAT_EQ(world.z, -20.0f + c.offsetZ);
        Render::Vector4 back;
        ASSERT_TRUE(view->worldToMap(world, back));
        EXPECT_NEAR(back.x, 10.0f, 1e-4f);
        EXPECT_NEAR(back.z, -20.0f, 1e-4f);
        // A map point handed over with another w (0 from the objects' logic, a line's half-width)
        // moves alike and keeps its w both ways.
        Render::Vector4 moved;
        ASSERT_TRUE(view->mapToWorld({10.0f, 2.0f, -20.0f, 0.0f}, moved));
        EXPECT_FLOAT_EQ(moved.x, world.x);
        EXPECT_FLOAT_EQ(moved.z, world.z);
        // The offset is added whatever w is. Scaling it by w, as a matrix product would, leaves a
        // point with w = 0 unmoved and moves one with w = 3 three times as far.
        EXPECT_EQ(moved.w, 0.0f);
        ASSERT_TRUE(view->worldToMap({world.x, world.y, world.z, 3.0f}, back));
        EXPECT_NEAR(back.x, 10.0f, 1e-4f);
        EXPECT_NEAR(back.z, -20.0f, 1e-4f);
        EXPECT_EQ(back.w, 3.0f);
        EXPECT_FLOAT_EQ(view->townYaw(), c.yaw);
        EXPECT_EQ(view->terrain(), nullptr) << "no terrain asset";

        // The camera's target stays within the town's square in the world; its direction is
        // the record's, turned by the town's yaw.
        const Shared::CameraView& record = view->camera()->record();
        // The square runs from 0 to 768 in x and from −768 to 0 in z before the offset is added.
        // For the default place that makes x 384 to 1152 and z −1152 to −384.
        EXPECT_FLOAT_EQ(record.minPos.x, c.offsetX);
        EXPECT_FLOAT_EQ(record.minPos.z, -768.0f + c.offsetZ);
        EXPECT_FLOAT_EQ(record.maxPos1.x, 768.0f + c.offsetX);
        EXPECT_FLOAT_EQ(record.maxPos1.z, c.offsetZ);
        const Render::Vector4& axis = view->camera()->axis();
        // √0.5 is the sine and cosine of 45°: the camera looks down at that angle, and the yaw
        // turns the level part. At π/2 the axis is about (0.707, −0.707, 0), at π about (0,
        // −0.707, −0.707).
        const float s = std::sqrt(0.5f);
        EXPECT_NEAR(axis.x, s * std::sin(c.yaw), 1e-5f);
        EXPECT_NEAR(axis.y, -s, 1e-5f);
        EXPECT_NEAR(axis.z, s * std::cos(c.yaw), 1e-5f);

        // Several frames are run to show that a town without terrain never gets to its bounding
        // box, however long it is shown: the parameter stays absent instead of holding an empty
        // box.
        for (float t = 0.1f; t < 0.5f; t += 0.1f) {
            frame(t);
        }
        EXPECT_FALSE(view->terrainBoxDone());
        EXPECT_EQ(mainParameter("g_TerrainAABB"), nullptr);
        view->leave();
    }
}

// The bell depends on the local clock's minute and not on the frame time: it rings when the minute
// is 0 and the last minute known was another one or none at all.
TEST_F(TownViewTest, TheChurchBellRingsOnceAtEveryFullHour)
{
    building(TownView::kChurchType, 40.0f, -60.0f);
    // One frame of a case: the clock the view will read, where no value stands for a clock that
    // cannot be read, and whether that frame must ring.
    struct Step {
        std::optional<os::LocalTime> time;
        bool rings;
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
    };
    const os::LocalTime t1200{12, 0, 5};
    const os::LocalTime t1230{12, 30, 0};
    const os::LocalTime t1259{12, 59, 59};
    const os::LocalTime t1300{13, 0, 0};
    const os::LocalTime t1301{13, 1, 0};
    // In the fourth case the unreadable clock leaves minute 59 in place, so 13:00 still counts as
    // a change and rings. In the last case no minute is known yet when 12:00 is read, and that
    // rings like an entry at the full hour.
    const Case cases[] = {
        {"entering at the full hour", {{t1200, true}, {t1200, false}}},
        {"staying into the hour", {{t1259, false}, {t1300, true}, {t1300, false}, {t1301, false}}},
        {"entering at half past", {{t1230, false}, {t1259, false}, {t1300, true}}},
        {"an unreadable clock keeps the last minute", {{t1259, false}, {std::nullopt, false}, {t1300, true}}},
        {"unreadable from the start", {{std::nullopt, false}, {t1200, true}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        view->enter();
        float time = 1.0f;
        for (const Step& step : c.steps) {
            localTime = step.time;
            // The recorded sounds are emptied before each update, so takeBells can hold nothing
            // but what this step rang.
            services.clear();
            view->update(time += 0.5f);
            if (step.rings) {
                // The bell sounds at the church's own map position, given when the building was
                // made, and without the town's offset. The comparison of the whole list also rules
                // out a second ring in the same frame.
                EXPECT_EQ(takeBells(),
                          (std::vector<ClientTest::Playing>{{"vl/town/buildings/kircheRand", 40.0f, 0.0f, -60.0f}}));
            } else {
                EXPECT_TRUE(takeBells().empty());
            }
        }
        if (!localTime) {
            EXPECT_EQ(view->lastMinute(), 59);
        }
        view->leave();
    }

    // Without a church there is no bell.
    town->buildings.clear();
    // The clock stands at the full hour that rang in the first case, and a building of another
    // type is present, so the missing church alone accounts for the silence.
    building(23, 40.0f, -60.0f);
    view->enter();
    localTime = t1200;
    services.clear();
    view->update(1.0f);
    EXPECT_TRUE(takeBells().empty());
}

// The shadow pass follows the option as it stands at enter. With the pass off the matrix parameter
// must still exist and keep its value.
TEST_F(TownViewTest, WithTheShadowsOptionOffTheShadowPassIsOffAndItsMatrixStays)
{
    options.current.values.townView.shadow = false;
    view->enter();
    EXPECT_FALSE(view->renderHelper()->passEnabled(TownView::kShadowPass));
    Render::MatrixParameter* shadow = view->shadowViewProjectionParameter();
    ASSERT_NE(shadow, nullptr);
    // The matrix is taken by value; a reference would change along with the parameter and the
    // comparison below could not fail.
    const kit::Matrix4 before = shadow->getValue();
    // The camera is moved far away before the frame, so that a shadow matrix still being worked
    // out from the view would come out different.
    view->camera()->moveTo({500.0f, 0.0f, -300.0f, 1.0f}, true);
    frame(0.5f);
    EXPECT_EQ(shadow->getValue(), before);
    view->leave();

    // The option is changed between two visits, and the second enter has to switch the pass back
    // on; an earlier visit without shadows must leave no trace.
    options.current.values.townView.shadow = true;
    view->enter();
    EXPECT_TRUE(view->renderHelper()->passEnabled(TownView::kShadowPass));
}

// The flock draws its starting places from a seed of its own at each enter. Were it to draw from
// the client's generator, the places would depend on all that happened before the visit.
TEST_F(TownViewTest, TheSeagullsStartAtTheSamePlacesOnEveryVisit)
{
    view->enter();
    const Client::BoidMan* flock = view->flock();
    ASSERT_NE(flock, nullptr);
    ASSERT_EQ(flock->boids().size(), 20u);
    std::vector<anim::Vector4> first;
    for (const auto& boid : flock->boids()) {
        first.push_back(boid.position);
        // All birds start out heading along +z at speed 1. The w of 0 marks a direction, which no
        // translation moves.
        EXPECT_EQ(boid.velocity, (anim::Vector4{0.0f, 0.0f, 1.0f, 0.0f}));
        EXPECT_NE(boid.component, nullptr);
    }
    EXPECT_EQ(flock->target, (anim::Vector4{729.0f, 10.0f, -1119.0f, 0.0f}));
    // The first bird: three draws of the seed 5489 (z's, height's, x's share) over the square's
    // far corner (868, 10, -818).
    Core::MT19937 seed(5489);
    // A 32-bit draw is scaled by 1 / 2³² in double precision and then narrowed to float, which
    // gives a share between 0 and 1. The draws stand in three statements because the order decides
    // which share goes to which coordinate.
    const float r1 = static_cast<float>(seed.nextUInt32() * (1.0 / 4294967296.0));
    const float r2 = static_cast<float>(seed.nextUInt32() * (1.0 / 4294967296.0));
    const float r3 = static_cast<float>(seed.nextUInt32() * (1.0 / 4294967296.0));
    // 868 is the square's width of 768 plus the town's x offset of 100, and −818 is −768 plus its
    // z offset of −50. The first draw went to z and the third to x, so a swapped order shows up
    // here.
    EXPECT_FLOAT_EQ(first[0].x, r3 * 868.0f);
    // The second draw moves the height by a tenth of a unit at most: the birds start between 10
    // and 10.1.
    EXPECT_FLOAT_EQ(first[0].y, 10.0f + 0.1f * r2);
    EXPECT_FLOAT_EQ(first[0].z, r1 * -818.0f);

    view->leave();
    random.nextUInt32(); // the client's generator moved on meanwhile
    view->enter();
    ASSERT_EQ(view->flock()->boids().size(), 20u);
    for (std::size_t i = 0; i < first.size(); ++i) {
        EXPECT_EQ(view->flock()->boids()[i].position, first[i]) << i;
    }
}

// A pause touches two things: the step handed to the flock and the y component of g_iconAnimate.
// The view has to remember that component, as it sets it to 0 during the pause and must put the
// same value back.
TEST_F(TownViewTest, WhileTheWorldIsPausedTheFlockStandsAndTheIconsStop)
{
    auto context = Core::makeRef<Render::StateSet>();
    context->add(Core::makeRef<Render::VectorParameter>("g_iconAnimate", Render::Vector4{1.0f, 2.5f, 3.0f, 4.0f}).get());
    // The parameter sits in the client's configuration, which outlives the visit. That is why the
    // view must restore it and cannot simply drop it. It is put there before enter.
    parts->config.data.contextParameters = context;
    const auto* icons = dynamic_cast<const Render::VectorParameter*>(
        context->find(Render::BaseParameter::internName("g_iconAnimate")));

    // The flock's clock starts from the time at entry: the first update at 10.25 steps 10.25 − 10
    // = 0.25 and not by the whole 10.25.
    timeInfo.seconds = 10.0f;
    view->enter();
    view->update(10.25f);
    EXPECT_FLOAT_EQ(view->lastFlockStep(), 0.25f);
    EXPECT_FLOAT_EQ(icons->getValue().y, 2.5f);

    parts->simulation.paused(true);
    view->update(10.75f);
    EXPECT_FLOAT_EQ(view->lastFlockStep(), 0.0f);
    EXPECT_FLOAT_EQ(icons->getValue().y, 0.0f);
    // Just the y component is stopped; the others keep their values through the pause.
    EXPECT_FLOAT_EQ(icons->getValue().x, 1.0f);

    // Running again, the flock steps from the last frame on and the icons move as before.
    parts->simulation.paused(false);
    view->update(11.0f);
    // The paused frame at 10.75 still counted as the last frame, so the step is 11 − 10.75 = 0.25.
    // Measuring from the last running frame, at 10.25, would give 0.75 and make the birds jump
    // after a pause.
    EXPECT_FLOAT_EQ(view->lastFlockStep(), 0.25f);
    EXPECT_FLOAT_EQ(icons->getValue().y, 2.5f);

    // Leaving while paused leaves the icons as they were before the pause.
    parts->simulation.paused(true);
    view->update(11.5f);
    EXPECT_FLOAT_EQ(icons->getValue().y, 0.0f);
    view->leave();
    // Without this step the 0 of the pause would stay in the shared parameter, and the next visit
    // would take it for the icons' normal speed.
    EXPECT_FLOAT_EQ(icons->getValue().y, 2.5f);
}

// While a video holds the pause neither the frame step nor the render may do anything. The
// camera's last time serves as the trace of the step, the main pass's batches as the trace of the
// render.
TEST_F(TownViewTest, DuringAFullScreenVideoTheFrameStepAndTheRenderReturnAtOnce)
{
    view->enter();
    frame(1.0f);
    const float stepped = view->camera()->lastTime();
    parts->config.data.tutorialVideos = {"Tutorial00"};
    parts->proxies.video().connect(&client);
    parts->proxies.video().playTutorial(0);
    // The rest of the test means nothing unless the video really holds the pause, hence an ASSERT
    // and not an EXPECT.
    ASSERT_TRUE(parts->proxies.video().holdsPause());
    // What the frame at 1.0 left in the passes is cleared, so that the empty lists below show that
    // the frame at 2.0 added nothing.
    view->renderHelper()->clear();
    services.clear();
    localTime = os::LocalTime{13, 0, 0};
    frame(2.0f);
    EXPECT_EQ(view->camera()->lastTime(), stepped);
    EXPECT_TRUE(takeBells().empty());
    EXPECT_TRUE(view->renderHelper()->batch(3)->isEmpty());
    EXPECT_TRUE(view->renderHelper()->extraBatches(3).empty()) << "not even the sky";

    parts->proxies.video().clearAll();
    frame(3.0f);
    // The first frame after the video takes up the current time at once, with no trace of the one
    // skipped in between.
    EXPECT_EQ(view->camera()->lastTime(), 3.0f);
    EXPECT_EQ(view->renderHelper()->extraBatches(3), (std::vector<Render::Batch*>{view->skyBatch()}));
}

// The loading stage moves from kLoading through kFirstFrame to kShown. It leaves kLoading once no
// minimap layer is dirty any more, and a layer stays dirty until it has been drawn.
TEST_F(TownViewTest, TheLoadingScreenStaysUpUntilBothMinimapLayersHaveDrawn)
{
    mountBundledRenderData();
    if (HasFatalFailure()) {
        return;
    }
    view->enter();
    using Request = Client::StateMgr::WindowRequest;
    // A request carries the window and whether it is to be shown: true at enter, and false once
    // the town can be seen.
    EXPECT_EQ(loadingRequests(), (std::vector<Request>{{Client::UiProxyGame::kLoadingWindow, true}}));
    EXPECT_EQ(view->loadingStage(), TownView::kLoading);
    Client::Minimap* minimap = view->minimap();
    ASSERT_NE(minimap, nullptr);
    ASSERT_TRUE(minimap->isLayerDirty(0));
    ASSERT_TRUE(minimap->isLayerDirty(1));

    // Frames while the minimap's resources load: nothing drawn yet, the screen stays up.
    float time = 0.0f;
    // Loading runs in the background, so the number of frames needed is not known and the frame is
    // repeated until the layer is clean. The time grows by just 0.01 a frame, which lets many
    // frames pass before the ten seconds after which the view gives the minimap up.
    ASSERT_TRUE(tickUntil([&] {
        frame(time += 0.01f);
        return !minimap->isLayerDirty(0);
    })) << "layer 0 draws once its resources are in";
    EXPECT_TRUE(minimap->isLayerDirty(1)) << "one layer a frame";
    EXPECT_EQ(view->loadingStage(), TownView::kLoading);
    EXPECT_EQ(loadingRequests().size(), 1u);

    // This frame draws the second layer and, in the same frame, asks for the loading window to
    // close. The stage reaches kShown one frame later.
    frame(time += 0.01f);
    EXPECT_FALSE(minimap->anyLayerDirty());
    EXPECT_EQ(view->loadingStage(), TownView::kFirstFrame);
    EXPECT_EQ(loadingRequests().back(), (Client::StateMgr::WindowRequest{Client::UiProxyGame::kLoadingWindow, false}));
    frame(time += 0.01f);
    EXPECT_EQ(view->loadingStage(), TownView::kShown);
    // Two requests in all, one to open and one to close: the step from kFirstFrame to kShown must
    // not send another.
    EXPECT_EQ(loadingRequests().size(), 2u);
    EXPECT_TRUE(viewReports().empty());
}

// The wait is measured in frame time from the first frame after entry. Here it starts at 100, so
// 109.99 is still within the limit and 110 − 100 = 10 reaches it.
TEST_F(TownViewTest, AMinimapThatNeverLoadsIsGivenUpAfterTenSecondsOfLoadingScreen)
{
    // Without the bundled resources the minimap never draws.
    view->enter();
    frame(100.0f);
    frame(105.0f);
    frame(109.99f);
    EXPECT_EQ(view->loadingStage(), TownView::kLoading);
    ASSERT_NE(view->minimap(), nullptr);
    EXPECT_TRUE(viewReports().empty());
    // Up to here the sole request is the one that opened the window; nothing has closed it early.
    EXPECT_EQ(loadingRequests().size(), 1u);

    frame(110.0f);
    EXPECT_EQ(view->minimap(), nullptr) << "the town goes on without its minimap";
    EXPECT_EQ(view->minimapTexture(), nullptr);
    // With the minimap gone its texture is null and the layer falls back to 0, so callers that ask
    // for them get an answer and not a dangling pointer.
    EXPECT_EQ(view->overviewLayer(), 0);
    EXPECT_EQ(loadingRequests().back(), (Client::StateMgr::WindowRequest{Client::UiProxyGame::kLoadingWindow, false}));
    const std::vector<std::string> given = viewReports();
    ASSERT_EQ(given.size(), 1u);
    // rfind with a start of 0 can match at the very beginning only, which makes this a test for
    // the prefix.
    EXPECT_EQ(given[0].rfind("8710 ", 0), 0u) << given[0];
    EXPECT_NE(given[0].find("Report from 'Client::TownView::update' : the minimap's resources did not load in 10 s"),
              std::string::npos)
        << given[0];
    frame(110.5f);
    EXPECT_EQ(view->loadingStage(), TownView::kShown);
    // Nothing is compared after this call: it has to return although there is no minimap any more.
    view->rebuildMinimapContent(); // nothing to fill
}

// The weather kind is read from the town's status, which the host fills, so it has to be checked
// against the table before use. A later change is picked up by a frame, without a new entry.
TEST_F(TownViewTest, TheTownsWeatherKindIsBoundCheckedAndFollowed)
{
    town->status.statusType = 200; // a kind no table has, from the host
    view->enter();
    frame(1.0f);
    Client::WeatherMgr* weather = view->weather();
    ASSERT_NE(weather, nullptr);
    // A kind outside the table becomes kNoWeather and is not used as an index.
    EXPECT_EQ(weather->current().kind, Client::WeatherMgr::kNoWeather);

    town->status.statusType = 3;
    frame(2.0f);
    // The new kind shows up as the incoming weather, next to the current one, rather than
    // replacing it at once.
    EXPECT_EQ(weather->incoming().kind, 3u) << "the town's new kind is asked for";
    view->leave();
    // The manager is still used after leave: it lives on between visits, while the cloud shader it
    // held is let go.
    EXPECT_EQ(weather->cloudShader(), nullptr);
    view->enter();
    EXPECT_EQ(view->weather(), weather) << "kept across visits";
}

// Two switches are at work. setPostEffect gives the main pass a target and creates the shader, or
// takes both away; the video option merely sets the strength that the shader reads.
TEST_F(TownViewTest, ThePostEffectDrawsTheMainPassIntoItsTargetWhileItIsOn)
{
    mountBundledRenderData();
    if (HasFatalFailure()) {
        return;
    }
    view->enter();
    options.current.values.video.postEffects = true;
    view->setPostEffect(true);
    Render::Context* pass = view->mainPass();
    ASSERT_EQ(pass->renderTargetCount(), 1u);
    ASSERT_NE(pass->renderTarget(0), nullptr);
    ASSERT_NE(pass->renderTarget(0)->texture(), nullptr);
    EXPECT_EQ(pass->renderTarget(0)->texture()->id(), TownView::kPostEffectTargetId);
    EXPECT_EQ(pass->depthStencil(), nullptr) << "the device's own depth";
    ASSERT_NE(view->postEffectValue(), nullptr);
    // The second component is the strength: 0.5 with the option on and 0 with it off, as the check
    // after the frame shows. The other components are the same in both states.
    EXPECT_EQ(values(view->postEffectValue()->getValue()), (std::array<float, 4>{0.0f, 0.5f, 1.0f, 0.0f}));
    Render::TextureShader* shader = view->postEffect();
    ASSERT_NE(shader, nullptr);
    EXPECT_EQ(shader->key(), TownView::kPostEffectShaderId);
    // The shader must hold the very parameter object the view writes to. With a copy, later
    // changes of the strength would not reach it.
    EXPECT_EQ(shader->stateSet()->find(Render::BaseParameter::internName("g_posteffect")), view->postEffectValue());
    // The shader loads in the background. Its passes are waited for first, because an effect that
    // is not ready could not show the count of draws tested below.
    ASSERT_TRUE(tickUntil([&] { return !shader->passes().empty() && shader->isReady(); }));
    options.current.values.video.postEffects = false;
    // The count is noted after loading, so that the comparison covers the one frame that follows.
    const std::uint32_t rendered = shader->renderCount();
    frame(1.0f);
    EXPECT_EQ(values(view->postEffectValue()->getValue()), (std::array<float, 4>{0.0f, 0.0f, 1.0f, 0.0f}))
        << "the option's strength at every frame";
    // With the option off the effect is drawn at strength 0 and not skipped: the main pass goes
    // into the effect's target, and its picture still has to come from there to the screen.
    EXPECT_GT(shader->renderCount(), rendered) << "drawn every frame";

    view->setPostEffect(false);
    EXPECT_EQ(pass->renderTargetCount(), 0u) << "into the back buffer";
    EXPECT_EQ(view->postEffect(), nullptr);
}

// Six buildings cover the cases: the local player's, another human's, a merchant's, one without an
// office, a finished construction and one still being built. Three pure colours make each choice
// visible in the packed value.
TEST_F(TownViewTest, EveryFinishedBuildingHasAMinimapQuadInItsOwnersColour)
{
    parts->config.data.colors[Client::ClientConfigData::MinimapPlayer] = {1.0f, 0.0f, 0.0f, 1.0f};
    parts->config.data.colors[Client::ClientConfigData::MinimapRival] = {0.0f, 1.0f, 0.0f, 1.0f};
    parts->config.data.colors[Client::ClientConfigData::MinimapTown] = {0.0f, 0.0f, 1.0f, 1.0f};
    Database::Trader* player = trader(Database::Trader::kHumanPlayer);
    // Own and rival are told apart by the observed player and not by the kind of trader, as both
    // of the first two owners are human players.
    parts->stateMgr.observation().setLocalPlayer(player);
    Database::Building* own = building(49, 10.0f, -10.0f, officeOf(player));
    Database::Building* rival = building(49, 30.0f, -10.0f, officeOf(trader(Database::Trader::kHumanPlayer)));
    Database::Building* merchant = building(49, 50.0f, -10.0f, officeOf(trader(1)));
    // This local name hides the fixture's town for the rest of the test, which is why the clean-up
    // at the end writes this->town.
    Database::Building* town = building(23, 70.0f, -10.0f);
    Database::Building* finished = building(TownView::kConstructionType, 90.0f, -10.0f);
    // A construction record alone does not make a site: with no work started on it the building
    // counts as finished and gets its quad. The next building has the same type and differs by the
    // restart, which leaves work to do.
    finished->construction = Core::makeRef<Database::BuildingConstruction>();
    Database::Building* site = building(TownView::kConstructionType, 110.0f, -10.0f);
    site->construction = Core::makeRef<Database::BuildingConstruction>();
    site->construction->restart(3);

    view->enter();
    const auto& quads = view->minimap()->buildings();
    ASSERT_EQ(quads.size(), 5u) << "no quad for the construction site still being worked on";
    const auto colourOf = [&](const Database::Building* record) {
        for (const auto& quad : quads) {
            if (quad.record.get() == record) {
                return quad.colour;
            }
        }
        // 0 stands for a building without a quad. It cannot be mistaken for one of the colours set
        // above, whose alpha of 1 fills the top byte.
        return 0u;
    };
    // The packed value has alpha in the top byte, then red, green and blue: (1, 0, 0, 1) becomes
    // 0xFFFF0000. The merchant shares the rival's colour, and buildings that belong to no office
    // take the town's.
    EXPECT_EQ(colourOf(own), 0xFFFF0000u);
    EXPECT_EQ(colourOf(rival), 0xFF00FF00u);
    EXPECT_EQ(colourOf(merchant), 0xFF00FF00u);
    EXPECT_EQ(colourOf(town), 0xFF0000FFu);
    EXPECT_EQ(colourOf(finished), 0xFF0000FFu);
    EXPECT_EQ(colourOf(site), 0u);
    // The corners in the world.
    const std::array<Database::Vector2, 4> corners = own->plot.cornerPoints();
    for (const auto& quad : quads) {
        if (quad.record.get() == own) {
            for (std::size_t k = 0; k < 4; ++k) {
                // The plot is flat, so its y is the world's z. The quad stores world positions,
                // with the town's offset already added.
                EXPECT_FLOAT_EQ(quad.x[k], corners[k].x + kOffsetX);
                EXPECT_FLOAT_EQ(quad.z[k], corners[k].y + kOffsetZ);
            }
        }
    }
    // The construction records are dropped from all buildings, also from those that never had one,
    // for which the reset does nothing.
    for (const auto& building : this->town->buildings) {
        building->construction.reset();
    }
}

// Roads are sorted into two line layers by their kind, and the view's further splines go to layer
// 0 ahead of the streets. All points are moved by the town's offset of (100, −50), and w carries
// the line's width.
TEST_F(TownViewTest, TheMinimapLinesShowTheRoadsTheStreetOutlinesAndTheWalls)
{
    Database::TownMap& roads = town->map.roads();
    const std::vector<Database::Vector2> street = {{10.0f, -10.0f}, {20.0f, -10.0f}};
    const std::vector<Database::Vector2> ring = {{0.0f, 0.0f}, {0.0f, -5.0f}, {5.0f, -5.0f}};
    roads.addSegment(6, street);         // a street: outlined on layer 0
    roads.addSegment(2, ring);           // a wall road: reversed on layer 1
    roads.addSegment(3, ring);           // the kind that keeps its order
    roads.addSegment(12, street);        // the market ring: no outline of its own
    view->enter();
    auto road = Core::makeRef<Database::RoadSpline>();
    road->reset(2, 2);
    road->appendPoint({100.0f, -100.0f}, {10.0f, 0.0f});
    road->appendPoint({200.0f, -100.0f}, {10.0f, 0.0f});
    // The spline is added after enter has already built the lines, so they must be built again for
    // it to appear.
    view->townSplines().others.push_back(road);
    view->rebuildMapLines();

    Client::StaticLineRenderer* lines = view->staticLines();
    ASSERT_NE(lines, nullptr);
    EXPECT_EQ(lines->colour(0), (anim::Vector4{0.5f, 0.5f, 0.5f, 1.0f}));
    EXPECT_EQ(lines->colour(1), (anim::Vector4{0.5f, 0.5f, 0.5f, 1.0f}));
    // Layer 0: the spline sampled in ten steps a piece, then the street, in the world, 4 wide.
    const std::vector<anim::Vector4>& layer0 = lines->points(0);
    // Two strips give three entries, and the second entry is the end of the first strip and the
    // start of the next. The market ring would have added a fourth.
    ASSERT_EQ(lines->stripEnds(0).size(), 3u);
    const std::uint32_t splineEnd = lines->stripEnds(0)[1];
    EXPECT_EQ(splineEnd, 10u) << "both ends and eight between";
    EXPECT_EQ(layer0.front(), (anim::Vector4{200.0f, 0.0f, -150.0f, 4.0f}));
    EXPECT_EQ(layer0[splineEnd - 1], (anim::Vector4{300.0f, 0.0f, -150.0f, 4.0f}));
    // The street follows the spline directly: (10, −10) plus the offset (100, −50) is (110, −60).
    // Its second point is also the layer's last, so nothing came after it.
    EXPECT_EQ(layer0[splineEnd], (anim::Vector4{110.0f, 0.0f, -60.0f, 4.0f}));
    EXPECT_EQ(layer0.back(), (anim::Vector4{120.0f, 0.0f, -60.0f, 4.0f}));
    // Layer 1: the walls, kind 2 reversed, kind 3 in order.
    const std::vector<anim::Vector4>& layer1 = lines->points(1);
    // Two rings of three points each. Both were added with the same points, so the difference in
    // order below comes from the kind alone.
    ASSERT_EQ(layer1.size(), 6u);
    // The reversed ring starts with its last point, (5, −5), which the offset moves to (105, −55),
    // and ends with the first, (0, 0), at (100, −50). The ring of kind 3 runs the other way from
    // index 3 on. The width here is 1, against 4 on layer 0.
    EXPECT_EQ(layer1[0], (anim::Vector4{105.0f, 0.0f, -55.0f, 1.0f}));
    EXPECT_EQ(layer1[2], (anim::Vector4{100.0f, 0.0f, -50.0f, 1.0f}));
    EXPECT_EQ(layer1[3], (anim::Vector4{100.0f, 0.0f, -50.0f, 1.0f}));
    EXPECT_EQ(layer1[5], (anim::Vector4{105.0f, 0.0f, -55.0f, 1.0f}));
}

// The services depend on the kind of view shown. The test goes through them in the town, then on
// the sea map and at last in a view that has no map, by changing views.kind alone.
TEST_F(TownViewTest, TheMapServicesAnswerInTheTownAndOnTheSeaMap)
{
    view->enter();
    // Slot 18 in the town: town-map points to the minimap, turned by the town's yaw (π/2).
    Render::Vector4 overview;
    ASSERT_TRUE(view->mapToOverview({384.0f, 0.0f, -384.0f, 1.0f}, overview));
    EXPECT_NEAR(overview.x, 0.5f, 1e-6f);
    EXPECT_NEAR(overview.z, 0.5f, 1e-6f);
    ASSERT_TRUE(view->mapToOverview({384.0f, 0.0f, 0.0f, 1.0f}, overview));
    // The north edge's middle lies 384 above the centre in z. The quarter turn takes that to 384
    // left of the centre, so x is the left margin, 129 / 1026, and z stays at one half.
    EXPECT_NEAR(overview.x, 129.0f / 1026.0f, 1e-5f) << "the town's north edge turns to the left";
    EXPECT_NEAR(overview.z, 0.5f, 1e-5f);

    // Slot 10: a click on the minimap glides the camera to the town-map point under it.
    for (const Render::Vector4& point : {Render::Vector4{200.0f, 0.0f, -100.0f, 1.0f},
                                         Render::Vector4{500.0f, 0.0f, -700.0f, 1.0f}}) {
        const Render::Vector4 map = view->worldToMinimap(point);
        // The click is given in the minimap's own units, 1026 wide and 768 high with z downwards
        // negative. For (200, −100), which lies (−184, 284) from the centre, the turn gives (−284,
        // −184) and so a click at (229, −568). focusCamera must undo the turn and add the offset.
        view->focusCamera({map.x * 1026.0f, 0.0f, -map.z * 768.0f, 1.0f});
        const Render::Vector4& focus = view->camera()->focusPoint();
        EXPECT_NEAR(focus.x, point.x + kOffsetX, 1e-3f);
        EXPECT_NEAR(focus.z, point.z + kOffsetZ, 1e-3f);
    }
    EXPECT_EQ(view->cameraZoom(), view->camera()->zoom()) << "the zoom fraction";

    // Slot 21: without a player nothing; the player's convoy in port with an object has a marker.
    std::vector<Client::MapSymbol> symbols(1);
    EXPECT_FALSE(view->collectMapSymbols(symbols));
    EXPECT_TRUE(symbols.empty());
    parts->config.data.colors[Client::ClientConfigData::MinimapPlayer] = {1.0f, 0.0f, 0.0f, 1.0f};
    parts->config.data.colors[Client::ClientConfigData::MinimapHighlight] = {0.0f, 1.0f, 0.0f, 1.0f};
    Database::Trader* player = trader(Database::Trader::kHumanPlayer);
    parts->stateMgr.observation().setLocalPlayer(player);
    auto convoy = Core::makeRef<Database::Convoy>();
    convoy->initialize(player, nullptr, 0);
    auto stranger = Core::makeRef<Database::Convoy>();
    stranger->initialize(trader(1), nullptr, 0);
    town->dataPart->convoys.push_back(convoy);
    town->dataPart->convoys.push_back(stranger);
    Components::Object* object = view->objects()->create(view->objects()->serialOf(convoy.get()));
    // The other owner's convoy gets an object as well, so that its missing marker is due to its
    // owner and not to a missing object.
    view->objects()->create(view->objects()->serialOf(stranger.get()));
    anim::Transform at;
    // The object stands at the centre of the town's square in the world. The marker takes its
    // place from this transform, less the offset, and so must lie at (0.5, 0.5).
    at.setTranslation({kOffsetX + 384.0f, 0.0f, kOffsetZ - 384.0f, 1.0f});
    object->setTransform(at);
    ASSERT_TRUE(view->collectMapSymbols(symbols));
    ASSERT_EQ(symbols.size(), 1u);
    EXPECT_EQ(symbols[0].kind, 2u);
    EXPECT_EQ(symbols[0].colour, 0xFFFF0000u);
    ASSERT_EQ(symbols[0].points.size(), 1u);
    EXPECT_NEAR(symbols[0].points[0].x, 0.5f, 1e-6f);
    EXPECT_NEAR(symbols[0].points[0].z, 0.5f, 1e-6f);
    view->setSelection(convoy.get(), nullptr, nullptr);
    ASSERT_EQ(view->highlightedConvoy(), convoy.get());
    ASSERT_TRUE(view->collectMapSymbols(symbols));
    // The selection changes the colour alone; the convoy still has its one marker, now in the
    // highlight colour instead of the player's.
    EXPECT_EQ(symbols[0].colour, 0xFF00FF00u) << "the highlighted convoy";
    view->setSelection(nullptr, nullptr, nullptr);
    EXPECT_EQ(view->highlightedConvoy(), nullptr);

    // On the sea map the convoy has no node: no marker. Any other view: no minimap point.
    views.kind = Client::ViewMgr::kSeaMap;
    EXPECT_FALSE(view->collectMapSymbols(symbols));
    ASSERT_TRUE(view->mapToOverview({10.0f, 0.0f, 20.0f, 1.0f}, overview));
    // On the sea map the point is divided by 1024 and 512 without a turn, a margin or a change of
    // sign in z, unlike in the town.
    EXPECT_FLOAT_EQ(overview.x, 10.0f / 1024.0f) << "the sea map's extent";
    EXPECT_FLOAT_EQ(overview.z, 20.0f / 512.0f);
    views.kind = Client::ViewMgr::kNoSim;
    EXPECT_FALSE(view->mapToOverview({1.0f, 0.0f, 1.0f, 1.0f}, overview));
    EXPECT_FALSE(view->collectMapSymbols(symbols));
    town->dataPart->convoys.clear();
}

// Whatever enter creates must be gone after leave, as the next visit may be to another town. The
// signals tell the rest of the interface about both.
TEST_F(TownViewTest, EnteringAndLeavingTellTheGuiAndLeavingTakesTheSceneDown)
{
    view->enter();
    // The signals are handed out by this call, so it has to come before the list of received ones
    // is compared.
    dispatchSignals();
    EXPECT_EQ(receivedSignals, (std::vector<Client::GuiSignalId>{Client::GuiSignalId::TownViewEntered}));
    ASSERT_NE(view->objects(), nullptr);
    EXPECT_NE(view->decorationObjects(), nullptr);
    EXPECT_NE(view->previewObjects(), nullptr);
    EXPECT_NE(view->selectionColour(), nullptr);
    EXPECT_TRUE(view->objects()->usesGrid());
    EXPECT_TRUE(view->decorationObjects()->usesGrid());
    EXPECT_FALSE(view->previewObjects()->usesGrid());
    frame(1.0f);

    view->leave();
    dispatchSignals();
    EXPECT_EQ(receivedSignals, (std::vector<Client::GuiSignalId>{Client::GuiSignalId::TownViewEntered,
                                                                 Client::GuiSignalId::TownViewLeft}));
    EXPECT_EQ(view->objects(), nullptr);
    EXPECT_EQ(view->minimap(), nullptr);
    EXPECT_EQ(view->staticLines(), nullptr);
    EXPECT_EQ(view->townSet(), nullptr);
    // No batch of the scene may stay in the main pass, since the objects it would draw have just
    // been destroyed.
    EXPECT_TRUE(view->mainPass()->batches().empty());

    // Without a client nothing happens.
    auto bare = Core::makeRef<TownView>();
    bare->enter();
    bare->update(1.0f);
    bare->render();
    bare->leave();
    EXPECT_EQ(bare->objects(), nullptr);
}

// Three grid-managed props in one cell, one shown at once and one switchable: the density option
// thins the grid's share only, and the cell's order is the same on every visit.
TEST_F(TownViewTest, TheDensityOptionThinsTheGridsPropsTheSameWayOnEveryVisit)
{
    auto& buildings = rules->buildings;
    // Every type starts at variant 0, and the entry after the last type is the end, 3, so the
    // three variants are the whole table. Their flags decide the props' treatment: index 0 goes to
    // the grid, 1 has no flag and 2 is switchable.
    buildings.variantStart.fill(0);
    buildings.variantStart[Shared::BuildingData::kTypes] = 3;
    buildings.variants[0].assign(3, {});
    buildings.variants[0][0].flags = Client::DecorationFootprint::kGridManaged;
    buildings.variants[0][2].flags = Client::DecorationFootprint::kSwitchable;
    rules->townMaps.decoObjects.resize(3);
    for (const float x : {300.0f, 305.0f, 310.0f}) {
        Shared::DecoObjectData prop;
        prop.transform[3] = {x, 0.0f, -300.0f, 1.0f};
        rules->townMaps.decoObjects[kTown].push_back(prop);
    }
    Shared::DecoObjectData direct;
    direct.transform[3] = {200.0f, 0.0f, -200.0f, 1.0f};
    direct.group = 1;
    rules->townMaps.decoObjects[kTown].push_back(direct);
    // push_back stored a copy, so the same local can be changed and added again as the switchable
    // prop.
    direct.group = 2;
    rules->townMaps.decoObjects[kTown].push_back(direct);

    const auto cellOrder = [&] {
        std::vector<float> order;
        for (const auto& cell : view->decorationGrid()->cells()) {
            for (const auto& record : cell) {
                // The fourth row of the transform holds the translation. The props differ in x, so
                // this value tells them apart and the list shows their order in the cell.
                order.push_back(record->transform()[3][0]);
            }
        }
        return order;
    };
    std::vector<float> first;
    for (const float factor : {0.5f, 0.0f, 1.0f}) {
        options.current.values.townView.objectsFactor = factor;
        view->enter();
        ASSERT_TRUE(view->decorationGrid());
        EXPECT_EQ(view->decorations().size(), 5u);
        EXPECT_EQ(view->switchableDecorations().size(), 1u);
        // The cast cuts off the fraction: 0.5 · 3 = 1.5 leaves one prop, 0 none and 1 all three.
        // The props outside the grid are not in this count.
        EXPECT_EQ(view->decorationObjects()->size(), static_cast<std::size_t>(factor * 3.0f)) << factor;
        EXPECT_NE(view->objects()->find(view->objects()->serialOf(view->decorations()[1].get())), nullptr);
        const std::vector<float> order = cellOrder();
        // The grid keeps all three records at any density; the option decides how many of them get
        // an object.
        EXPECT_EQ(order.size(), 3u);
        if (first.empty()) {
            first = order;
        } else {
            EXPECT_EQ(order, first) << "the shuffle is seeded by the town alone";
        }
        view->leave();
    }
}

// The town's splines: its gate slots and the static town map's, none for a town index beyond the
// static lists (the index comes from the host).
TEST_F(TownViewTest, TheTownsSplinesComeFromTheTownAndTheStaticMapWithinItsBounds)
{
    auto& maps = rules->townMaps;
    maps.quayWallSplines.resize(3);
    maps.quayWallSplines[kTown] = Shared::TownMapData::newSpline();
    // The coast list is flat, with kCoastsPerTown entries for each town, so this town's first
    // coast is at kTown * 2. The second is left empty and must come out as null.
    maps.coastSplines.resize(3 * Shared::TownMapData::kCoastsPerTown);
    maps.coastSplines[kTown * 2] = Shared::TownMapData::newSpline();
    maps.marketSplines.resize(3);
    maps.marketSplines[kTown] = Shared::TownMapData::newSpline();
    view->enter();
    EXPECT_NE(view->townSplines().quaySpline, nullptr);
    EXPECT_NE(view->townSplines().coast0, nullptr);
    EXPECT_EQ(view->townSplines().coast1, nullptr);
    // The market's spline goes into the list of others, while the quay and the coasts have places
    // of their own.
    EXPECT_EQ(view->townSplines().others.size(), 1u);
    view->leave();
    EXPECT_EQ(view->townSplines().quaySpline, nullptr);

    // The lists have room for three towns. Index 200 must leave the splines, the berths and the
    // props empty rather than read beyond them.
    town->index = 200;
    view->enter();
    EXPECT_EQ(view->townSplines().quaySpline, nullptr);
    EXPECT_EQ(view->townSplines().coast0, nullptr);
    EXPECT_TRUE(view->townSplines().others.empty());
    EXPECT_EQ(view->berths().town(), Client::BerthTable::kNone);
    EXPECT_TRUE(view->decorations().empty());
    view->leave();
}

// Packing clamps each component to 0 to 1 and puts the first one into the top byte. Reordering
// does neither: it moves whole values, and a component above 1 stays as it is.
TEST(TownColourTest, PackAndReorder)
{
    const float colour[4] = {1.0f, 0.5f, 0.0f, 2.0f};
    // 0.5 · 255 = 127.5 is cut to 127, which is 7F, not rounded up to 80. The last component, 2,
    // is clamped to FF.
    EXPECT_EQ(Client::packColour(colour), 0xFF7F00FFu);
    const float negative[4] = {-1.0f, 0.0f, 0.25f, 1.0f};
    // −1 is clamped to 0, and 0.25 · 255 = 63.75 is cut to 63, which is 3F.
    EXPECT_EQ(Client::packColour(negative), 0x0000'3FFFu);
    float moved[4] = {};
    Client::reorderColour(moved, colour, false);
    // With false the last component moves to the front and the others follow, which brings alpha
    // into the top byte when the result is packed. With true the order stays.
    EXPECT_EQ((std::vector<float>(moved, moved + 4)), (std::vector<float>{2.0f, 1.0f, 0.5f, 0.0f}));
    Client::reorderColour(moved, colour, true);
    EXPECT_EQ((std::vector<float>(moved, moved + 4)), (std::vector<float>{1.0f, 0.5f, 0.0f, 2.0f}));
}

// The town's buildings get their objects, except a building under construction of type 41 with a
// count left (a wall tower); the fixed market stalls of the static map come for a town index the
// static lists have, and nothing for one beyond them.
TEST_F(TownViewTest, TheBuildingsAndTheFixedStallsGetTheirObjects)
{
    Database::Building* house = building(3, 100.0f, -100.0f);
    Database::Building* tower = building(TownView::kConstructionType, 200.0f, -100.0f);
    tower->construction = Core::makeRef<Database::BuildingConstruction>();
    // The tower and the site have the same type; the count left on the tower is all that separates
    // them, and it is what keeps the tower from getting an object.
    tower->construction->setCounter(2);
    Database::Building* site = building(TownView::kConstructionType, 300.0f, -100.0f);
    site->construction = Core::makeRef<Database::BuildingConstruction>();
    rules->townMaps.siteObjects.resize(3 * Shared::TownMapData::kSiteKinds);
    // The list is flat, with four kinds of site for each town. Both stalls go into kind 0 of this
    // town.
    rules->townMaps.siteObjects[kTown * 4 + 0].push_back({50.0f, 0.0f, -60.0f, 1});
    rules->townMaps.siteObjects[kTown * 4 + 0].push_back({70.0f, 0.0f, -60.0f, 1});

    view->enter();
    Client::Objects* objects = view->objects();
    EXPECT_NE(objects->find(objects->serialOf(house)), nullptr);
    EXPECT_NE(objects->find(objects->serialOf(site)), nullptr);
    EXPECT_EQ(objects->find(objects->serialOf(tower)), nullptr) << "a wall tower is the wall's";
    const std::size_t withStalls = objects->size();
    view->leave();

    town->index = 2; // a town the site lists have no stalls for
    view->enter();
    // The buildings are the same on each visit, so the difference is the two stalls. The 2 is
    // added on this side because the sizes are unsigned and a subtraction could wrap round.
    EXPECT_EQ(view->objects()->size() + 2, withStalls);
    view->leave();
    town->index = 200; // beyond the site lists: bound-checked
    view->enter();
    EXPECT_EQ(view->objects()->size() + 2, withStalls);
    view->leave();
}

// At entry the player's laid-up ships take the town's berths in turn, other owners' ships spread
// out from the cursor and ownerless ones get none; a forged town index gives no berths at all.
TEST_F(TownViewTest, TheHarboursShipsTakeTheirBerthsAtEntry)
{
    auto& maps = rules->townMaps;
    // Town i owns the anchors from start[i] up to, but not including, start[i + 1]. For this town
    // that is 1 to 11, ten berths, and its neighbours have equal bounds and so none. The single
    // anchor put in first fills index 0, which belongs to nobody.
    maps.anchorStart = {1, 1, 11, 11};
    maps.anchors.assign(1, Database::Vector2{});
    for (int i = 0; i < 10; ++i) {
        maps.anchors.push_back({10.0f * static_cast<float>(i), -20.0f});
    }
    rules->seaMapMovement.anchorPointLength = 40.0f;
    Database::Trader* player = trader(Database::Trader::kHumanPlayer);
    Database::Trader* other = trader(Database::Trader::kComputerMerchant);
    parts->stateMgr.observation().setLocalPlayer(player);
    const auto ship = [&](Database::Trader* owner) {
        auto made = Core::makeRef<Database::Ship>();
        made->setOwner(owner);
        made->setType(0);
        town->dataPart->laidUpShips.emplace_back(made.get());
        return made.get();
    };
    // The stranger comes first in the list, yet the player's ships must get berths 0 and 1. So the
    // player's ships are placed before the others, and not simply in the order of the list.
    Database::Ship* stranger = ship(other);
    Database::Ship* first = ship(player);
    Database::Ship* second = ship(player);
    Database::Ship* ownerless = ship(nullptr);

    view->enter();
    Client::BerthTable& berths = view->berths();
    Client::Objects* objects = view->objects();
    EXPECT_EQ(berths.size(), 10u);
    EXPECT_EQ(berths.find(static_cast<std::int32_t>(objects->serialOf(first))), 0);
    EXPECT_EQ(berths.find(static_cast<std::int32_t>(objects->serialOf(second))), 1);
    // Type 0: (0 + 5) mod 16 = 5 berths after the cursor at 2.
    EXPECT_EQ(berths.find(static_cast<std::int32_t>(objects->serialOf(stranger))), 7);
    EXPECT_EQ(berths.find(static_cast<std::int32_t>(objects->serialOf(ownerless))), Client::BerthTable::kNone);
    const Client::BerthTable::Place place = berths.placeKnown(static_cast<std::int32_t>(objects->serialOf(second)));
    EXPECT_TRUE(place.valid);
    // The second ship has berth 1, whose anchor is (10 · 1, −20). The place runs from there by the
    // anchor length of 40 along −z, to −20 − 40 = −60. These are map positions, without the town's
    // offset.
    EXPECT_FLOAT_EQ(place.p0.x, 10.0f);
    EXPECT_FLOAT_EQ(place.p1.z, -60.0f);
    view->leave();

    town->index = 77;
    view->enter();
    EXPECT_EQ(view->berths().size(), 0u);
    EXPECT_EQ(view->berths().town(), Client::BerthTable::kNone);
    view->leave();
    for (auto& laidUp : town->dataPart->laidUpShips) {
        laidUp->setOwner(nullptr);
    }
    town->dataPart->laidUpShips.clear();
}

// A prop that a street of type 5 to 8 passes within 4 units of is dropped; another road type
// does not matter.
TEST_F(TownViewTest, PropsNextToAStreetAreDropped)
{
    rules->townMaps.decoObjects.resize(3);
    for (const float x : {300.0f, 500.0f}) {
        Shared::DecoObjectData prop;
        prop.transform[3] = {x, 0.0f, -300.0f, 1.0f};
        rules->townMaps.decoObjects[kTown].push_back(prop);
    }
    // The props' 4 × 4 footprints start at their positions; the roads run 6 units below them
    // (3.5 half width + 4 margin reach them).
    const std::vector<Database::Vector2> street{{290.0f, -306.0f}, {310.0f, -306.0f}};
    const std::vector<Database::Vector2> wall{{490.0f, -306.0f}, {510.0f, -306.0f}};
    auto& roads = town->map.roads();
    // The street's reach is 3.5 + 4 = 7.5, more than the 6 units to the prop at 300. The wall road
    // lies just as close to the prop at 500, so the road's type alone decides which of the two
    // stays.
    ASSERT_NE(roads.addSegment(5, street), Database::TownMap::kNone);
    ASSERT_NE(roads.addSegment(9, wall), Database::TownMap::kNone);
    view->enter();
    ASSERT_EQ(view->decorations().size(), 1u);
    EXPECT_FLOAT_EQ(view->decorations()[0]->transform()[3][0], 500.0f);
    view->leave();
    roads.clear();
}

} // namespace

// The index names the piece being worked on, so it is also the number of finished pieces. With
// index 3, pieces 0 to 2 stand, 3 is in work and the rest are planned; with index 0 nothing is
// finished yet.
TEST(TownWallTest, PiecesBeforeTheProgressIndexAreBuiltTheOneAtItUnderConstruction)
{
    using Client::WallStage;
    const std::vector<WallStage> expected = {WallStage::Built, WallStage::Built, WallStage::Built,
                                             WallStage::UnderConstruction, WallStage::Planned, WallStage::Planned};
    for (std::uint16_t piece = 0; piece < expected.size(); ++piece) {
        EXPECT_EQ(Client::wallStage(piece, 3), expected[piece]) << piece;
    }
    EXPECT_EQ(Client::wallStage(0, 0), WallStage::UnderConstruction);
}

// The wall under construction: its sections come from the wall roads of the gate records; with
// less than a piece of work left nothing of it is built; otherwise its pieces go along the wall
// splines and the progress index stands the pieces left before the end.
TEST_F(TownViewTest, TheWallUnderConstructionTakesItsPiecesAlongTheWallSplines)
{
    Database::TownMap& roads = town->map.roads();
    const std::vector<Database::Vector2> points = {{100.0f, -100.0f}, {150.0f, -100.0f}, {200.0f, -100.0f},
                                                   {250.0f, -100.0f}, {300.0f, -100.0f}};
    // The gate record holds the id that addSegment returned, and this is how the view finds the
    // wall road. The spline below runs between the same two ends and takes slot 0, like the
    // record.
    roads.slotTableA()[0][0] = roads.addSegment(2, points);
    auto spline = Core::makeRef<Database::RoadSpline>();
    spline->reset(2, Database::RoadSpline::kGate);
    spline->appendPoint({100.0f, -100.0f}, {200.0f, 0.0f});
    spline->appendPoint({300.0f, -100.0f}, {200.0f, 0.0f});
    spline->setSlot(0);
    town->map.attachGateSpline(spline.get());

    town->setWallWork(9); // below one piece
    view->enter();
    EXPECT_TRUE(view->wallPieces().empty());
    EXPECT_EQ(view->wallPieceTotal(), 0u);
    view->leave();

    town->setWallWork(25); // two pieces left
    view->enter();
    EXPECT_FALSE(view->wallPieces().empty());
    EXPECT_EQ(view->wallPieceTotal(), 4u);
    // Two of the four pieces are left, so the index is 4 − 2 = 2: pieces 0 and 1 are built, 2 is
    // under construction and 3 is planned. The work beyond two full pieces does not count as a
    // third.
    EXPECT_EQ(view->wallProgressIndex(), 2u);
    view->leave();
    EXPECT_TRUE(view->wallPieces().empty());
}

// The depot's display cart stands while the player has carts in the town: it goes when the count
// drops to 0 and comes back, under a new odd id, when it rises; no depot, no cart.
TEST_F(TownViewTest, TheDepotsDisplayCartGoesWithThePlayersLastCartAndReturns)
{
    parts->config.data.trekAsset = "trek";
    addAsset("trek");
    Database::Trader* player = trader(Database::Trader::kHumanPlayer);
    player->playerData = Core::makeRef<Database::PlayerData>();
    parts->stateMgr.observation().setLocalPlayer(player);
    // The first argument is the number of carts and the second the town. The player has carts from
    // the start, so the first visit shows that they are not enough without a depot.
    player->playerData->setCartCount(3, kTown);

    view->enter();
    EXPECT_FALSE(view->cartDisplays()[0]) << "a town without a depot shows no cart";
    view->leave();

    building(32, 200.0f, -200.0f);
    view->enter();
    Client::Objects* objects = view->objects();
    ASSERT_TRUE(view->cartDisplays()[0]);
    // The id is noted by value, because the display is released below and its object can then be
    // looked up by id alone.
    const std::uint32_t firstId = view->cartDisplays()[0]->id();
    EXPECT_EQ(firstId % 2, 1u);
    EXPECT_NE(objects->find(firstId), nullptr);
    const std::size_t withCart = objects->size();

    player->playerData->setCartCount(0, kTown);
    Client::updateCartDisplay32(*view);
    EXPECT_FALSE(view->cartDisplays()[0]);
    EXPECT_EQ(objects->find(firstId), nullptr);
    // One object fewer than with the cart: the update removes the display's object and leaves the
    // others. The 1 is added here to avoid an unsigned subtraction.
    EXPECT_EQ(objects->size() + 1, withCart);

    player->playerData->setCartCount(1, kTown);
    Client::updateCartDisplay32(*view);
    ASSERT_TRUE(view->cartDisplays()[0]);
    // Ids move on in steps of two, which keeps them odd, and an id is not used again for the cart
    // that comes back. One cart is enough for the display, which does not depend on the number.
    EXPECT_EQ(view->cartDisplays()[0]->id(), firstId + 2);
    EXPECT_EQ(objects->size(), withCart);
    // The update may be called at any time, so a second call with nothing changed must not create
    // another object.
    Client::updateCartDisplay32(*view);
    EXPECT_EQ(objects->size(), withCart) << "a cart already shown is not made again";
    view->leave();
}
