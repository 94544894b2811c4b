// The view camera: its start pose from a camera record, panning, gliding to a focus point, the
// zoom, the tilt limits, the preview's turning, its bounds and the ray to the ground, and the GUI
// signal it sends when it moved.
#include "client/ClientDataDouble.h"

#include "client/GuiSignal.h"
#include "client/GuiSignalDispatcher.h"
#include "client/UserOptions.h"
#include "client/View/Helper/GameCam.h"
#include "components/Object.h"
#include "core/Messaging/MessageCentral.h"
#include "core/Messaging/MessageQueue.h"
#include "render/Device_Dx9.h"
#include "support/ReplacedInstance.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

using Client::GameCam;
using Render::Vector4;

constexpr float kTolerance = 1e-4f;
// The size of both parts of a normalised 45 degree direction such as (0, -1, 1).
constexpr float kHalfRoot2 = 0.70710678f;

Database::Vector4 at(float x, float y, float z, float w = 0.0f) { return {x, y, z, w}; }

// Only x, y and z count; w is carried along by the camera but is no part of a distance.
float length3(const Vector4& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }
Vector4 minus(const Vector4& a, const Vector4& b) { return {a.x - b.x, a.y - b.y, a.z - b.z, a.w - b.w}; }

::testing::AssertionResult near3(const Vector4& actual, const Vector4& expected, float tolerance = kTolerance)
{
    // The w values are not compared, so tests that care about w check it on their own.
    if (std::fabs(actual.x - expected.x) <= tolerance && std::fabs(actual.y - expected.y) <= tolerance &&
        std::fabs(actual.z - expected.z) <= tolerance) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "(" << actual.x << ", " << actual.y << ", " << actual.z << ") is not ("
                                         << expected.x << ", " << expected.y << ", " << expected.z << ")";
}

// Gives each test a device with an 800 x 600 back buffer and a client whose GUI signals land in a
// queue the test can read. Tests mostly take a camera from camera(), push input, advance the clock
// and then compare the pose and the number of signals.
class GameCamTest : public ::testing::Test {
protected:
    GameCamTest()
    {
        device->setFullscreenMode(Render::DisplayMode{800, 600});
        signals.subscribe(*gui);
        client.device = device.get();
        client.guiSignals = &signals;
    }

    // A camera of the record in the mode, its clock started at 1 s.
    Core::RefPtr<GameCam> camera(const Shared::CameraView& record, GameCam::Mode mode)
    {
        // The mode is set after the record, and the first advance only gives the clock a start, so
        // a later advance(1.1f) is a step of 0.1 s. With the default record this frame also moves
        // the eye from 10 to 15 units from the target: MinDist 10 plus zoom 0.5 of the 10 up to
        // MaxDist 20. The signals of this set-up are thrown away.
        auto made = Core::makeRef<GameCam>(&client);
        made->configure(record);
        made->setMode(mode);
        made->advance(1.0f);
        takeSignals();
        return made;
    }

    // The number of "camera moved" signals (0, -1, 0) since the last call; any other is a failure.
    int takeSignals()
    {
        int moved = 0;
        // Popping empties the queue, so each call counts only what came after the one before. The
        // cast holds because only the dispatcher posts to this queue.
        while (const Core::RefPtr<const Core::Message> message = gui->pop()) {
            const auto& signal = static_cast<const Client::GuiSignal&>(*message);
            EXPECT_EQ(signal.signal(), Client::GuiSignalId::CameraMoved);
            EXPECT_EQ(message->id(), Client::GuiSignal::messageId(Client::GuiSignalId::CameraMoved));
            EXPECT_EQ(signal.a(), 0);
            EXPECT_EQ(signal.b(), -1);
            EXPECT_EQ(signal.c(), 0);
            ++moved;
        }
        return moved;
    }

    // The angle from straight down: a view straight down has y = -1 and gives 0, a level one has y
    // = 0 and gives 90 degrees.
    static float tiltOf(const Render::Camera& camera) { return std::acos(-camera.getViewDirection().y); }

    // The client keeps plain pointers to the device and the dispatcher. Members are destroyed from
    // the last to the first, so the client goes before what it points to.
    Core::RefPtr<Render::Device_Dx9> device = Core::makeRef<Render::Device_Dx9>();
    Core::RefPtr<Core::MessageQueue> gui = Core::makeRef<Core::MessageQueue>();
    Client::GuiSignalDispatcher signals;
    ClientTest::ClientDataDouble client;
};

TEST_F(GameCamTest, ConfigurePlacesTheCameraAsItsRecordSays)
{
    struct Case {
        const char* name;
        Shared::CameraView record;
        Vector4 eye;
        Vector4 target;
        float zoom;
        Vector4 axis;
    };
    // Each case starts from the default record and names only what it changes.
    auto record = [](auto change) {
        Shared::CameraView made = GameCam::defaultRecord();
        change(made);
        return made;
    };
    // The eye stands at the target minus the axis times the distance. In the second case the axis
    // (3, -4, 0) has length 5 and becomes (0.6, -0.8, 0), the distance is 80 - 30 = 50, and the
    // eye is at (-30, 40, 0).
    const std::vector<Case> cases = {
        {"no axis and the start target at the start eye: the fallback axis, the bounds' middle",
         record([](Shared::CameraView& r) {
             // Equal points give no direction, so the pose is not usable and the bounds decide:
             // the middle of -50 and 150 is 50 on z.
             r.position = r.target = at(5, 0, 5);
             r.minPos = at(-100, 0, -50);
             r.maxPos = at(100, 0, 150);
         }),
         {0, 10 * kHalfRoot2, 50 - 10 * kHalfRoot2, 0},
         {0, 0, 50, 0},
         0.5f,
         {0, -kHalfRoot2, kHalfRoot2, 0}},
        {"an axis of its own, normalised; the eye at MaxDist - MinDist",
         record([](Shared::CameraView& r) {
             r.axis = at(3, -4, 0);
             r.minDist = 30;
             r.maxDist = 80;
         }),
         {-30, 40, 0, 0},
         {0, 0, 0, 0},
         0.5f,
         {0.6f, -0.8f, 0, 0}},
        {"zoom speed 0: the start pose at zoom 1, the axis from the start pose",
         record([](Shared::CameraView& r) {
             // A record that cannot zoom keeps its start pose. The axis then follows from target
             // minus eye, (0, -10, 10) normalised.
             r.zoomSpeed = 0;
             r.position = at(0, 10, -10, 1);
             r.target = at(0, 0, 0, 1);
         }),
         {0, 10, -10, 1},
         {0, 0, 0, 1},
         1.0f,
         {0, -kHalfRoot2, kHalfRoot2, 0}},
        {"zoom step 0: the start pose too, whatever the axis",
         record([](Shared::CameraView& r) {
             r.zoomStep = 0;
             r.position = at(10, 30, 10, 1);
             r.target = at(10, 0, 40, 1);
             // A given axis is kept even though it does not match the start pose, which looks
             // along (0, -30, 30).
             r.axis = at(1, 0, 0);
         }),
         {10, 30, 10, 1},
         {10, 0, 40, 1},
         1.0f,
         {1, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        auto cam = Core::makeRef<GameCam>(&client);
        cam->configure(c.record);
        const Render::Camera& view = *cam->getCamera();
        EXPECT_TRUE(near3(view.position, c.eye)) << c.name;
        EXPECT_FLOAT_EQ(view.position.w, c.eye.w) << c.name;
        EXPECT_TRUE(near3(view.target, c.target)) << c.name;
        EXPECT_FLOAT_EQ(view.target.w, c.target.w) << c.name;
        EXPECT_FLOAT_EQ(cam->zoom(), c.zoom) << c.name;
        // The zoom target equals the zoom, and the focus point below equals the target, so a newly
        // configured camera has nothing to glide to.
        EXPECT_FLOAT_EQ(cam->zoomTarget(), c.zoom) << c.name;
        EXPECT_TRUE(near3(cam->axis(), c.axis)) << c.name;
        EXPECT_TRUE(near3(cam->focusPoint(), c.target)) << c.name;
        EXPECT_FLOAT_EQ(view.nearDistance, c.record.nearDist) << c.name;
        EXPECT_FLOAT_EQ(view.farDistance, c.record.farDist) << c.name;
        EXPECT_FLOAT_EQ(view.fov, c.record.fov) << c.name;
    }
    // Without an axis and a start pose the view runs along the fallback axis.
    auto cam = Core::makeRef<GameCam>(&client);
    cam->configure(cases[0].record);
    EXPECT_TRUE(near3(cam->getCamera()->getViewDirection(), {0, -kHalfRoot2, kHalfRoot2, 0}));
}

TEST_F(GameCamTest, ANewCameraIsTheSeaMapsOnTheBackBuffersAspect)
{
    auto cam = Core::makeRef<GameCam>(&client);
    // Neither configure nor setMode is called here; these are the values the constructor leaves.
    EXPECT_EQ(cam->mode(), GameCam::SeaMap);
    EXPECT_FALSE(cam->turningEnabled());
    EXPECT_FLOAT_EQ(cam->getCamera()->aspect, 800.0f / 600.0f);
    // Without the static data the record's defaults serve: zoom 0.5, the eye 10 from the target.
    EXPECT_FLOAT_EQ(cam->zoom(), 0.5f);
    EXPECT_NEAR(length3(minus(cam->getCamera()->target, cam->getCamera()->position)), 10.0f, kTolerance);
}

TEST_F(GameCamTest, TwoSourcesPushingOneWayPanAtOneUnit)
{
    struct Case {
        const char* name;
        std::vector<std::uint32_t> commands;
        float dx;
        float dz;
        int signals;
    };
    const std::vector<Case> cases = {
        {"right", {GameCam::Right}, 1.0f, 0.0f, 1},
        {"second right", {GameCam::Right2}, 1.0f, 0.0f, 1},
        {"both rights", {GameCam::Right, GameCam::Right2}, 1.0f, 0.0f, 1},
        {"right and second left: the one pulling back", {GameCam::Right, GameCam::Left2}, -1.0f, 0.0f, 1},
        {"right and left of one set cancel", {GameCam::Right, GameCam::Left}, 0.0f, 0.0f, 0},
        {"both forwards", {GameCam::Forward, GameCam::Forward2}, 0.0f, 1.0f, 1},
        {"forward and right", {GameCam::Forward, GameCam::Right}, 1.0f, 1.0f, 1},
    };
    Shared::CameraView record = GameCam::defaultRecord();
    // The view is tilted down by 45 degrees, yet a forward pan must move along the ground only:
    // the expected y is 0 and the full unit goes into z.
    record.axis = at(0, -1, 1); // looking along +z: right is +x
    for (const Case& c : cases) {
        auto cam = camera(record, GameCam::SeaMap);
        const Vector4 start = cam->getCamera()->target;
        for (const std::uint32_t command : c.commands) {
            EXPECT_TRUE(cam->input(command, 1.0f)) << c.name;
        }
        // 0.1 s: the pan speed reaches the move speed (10 a second) at once.
        cam->advance(1.1f);
        const Vector4 moved = minus(cam->getCamera()->target, start);
        EXPECT_TRUE(near3(moved, {c.dx, 0, c.dz, 0})) << c.name;
        // 15 is the distance at zoom 0.5, between 10 and 20.
        EXPECT_NEAR(length3(minus(cam->getCamera()->target, cam->getCamera()->position)), 15.0f, kTolerance)
            << c.name << ": the eye keeps its distance";
        EXPECT_EQ(takeSignals(), c.signals) << c.name << ": a camera moved says so";
        for (const std::uint32_t command : c.commands) {
            // A release reports false where the push reported true.
            EXPECT_FALSE(cam->input(command, 0.0f)) << c.name;
        }
    }
}

TEST_F(GameCamTest, AFocusGlideCoversItsFirstStepAndEndsOnThePoint)
{
    auto cam = camera(GameCam::defaultRecord(), GameCam::SeaMap);
    const Vector4 eye = cam->getCamera()->position;
    // The false asks for a glide: the call only stores the goal, and the target starts moving at
    // the next advance.
    cam->moveTo({100, 0, 0, 0}, false);
    EXPECT_EQ(takeSignals(), 0) << "a glide starts with the next frame";

    cam->advance(1.016f);
    // The step is worked out from the full distance of 100: 0.98 x 0.016 x 100 x 10 = 15.68, plus
    // 1.
    const float first = 1.0f + 0.98f * 0.016f * 100.0f * 10.0f; // about 16.7
    EXPECT_NEAR(cam->getCamera()->target.x, first, 1e-3f);
    EXPECT_NEAR(cam->getCamera()->position.x - eye.x, first, 1e-3f) << "the eye goes along";
    EXPECT_EQ(takeSignals(), 1);

    float time = 1.016f;
    // The limit of 100 frames, 1.6 s of camera time, ends the loop even if the glide never
    // arrives; the check after it then fails.
    for (int frame = 0; frame < 100 && cam->getCamera()->target.x != 100.0f; ++frame) {
        time += 0.016f;
        cam->advance(time);
    }
    EXPECT_NEAR(cam->getCamera()->target.x, 100.0f, kTolerance);

    auto resting = camera(GameCam::defaultRecord(), GameCam::SeaMap);
    resting->advance(1.016f);
    EXPECT_EQ(takeSignals(), 0) << "a camera at rest sends nothing";
}

TEST_F(GameCamTest, TheWheelMovesTheZoomOnlyWhenTheRecordZooms)
{
    Shared::CameraView still = GameCam::defaultRecord();
    // Zoom speed 0 makes configure take the start pose at zoom 1, and the wheel must not move it
    // from there.
    still.zoomSpeed = 0;
    still.position = at(0, 10, -10, 1);
    still.target = at(0, 0, 0, 1);
    auto cam = camera(still, GameCam::SeaMap);
    // The wheel still counts as handled, though it changes nothing.
    EXPECT_TRUE(cam->input(GameCam::ZoomWheel, -1.0f));
    cam->advance(2.0f);
    EXPECT_FLOAT_EQ(cam->zoom(), 1.0f);
    // The start pose has the eye about 14.1 from the target, but after a frame the distance
    // follows the zoom: at zoom 1 it is MaxDist.
    EXPECT_NEAR(length3(minus(cam->getCamera()->target, cam->getCamera()->position)), still.maxDist, kTolerance);

    auto zooming = camera(GameCam::defaultRecord(), GameCam::SeaMap);
    zooming->input(GameCam::ZoomWheel, -1.0f);
    // One notch of the wheel is a tenth of the zoom range, and only the zoom target jumps; the
    // zoom itself follows in the frames after.
    EXPECT_FLOAT_EQ(zooming->zoomTarget(), 0.4f);
    zooming->advance(1.01f); // 4 a second: 0.04 this frame
    // 0.5 - 4 x 0.01 = 0.46.
    EXPECT_NEAR(zooming->zoom(), 0.46f, 1e-5f);
    EXPECT_EQ(takeSignals(), 1);
    // At 4 a second this long frame could cover far more than the 0.06 left, so the zoom has to
    // stop at its target and not run past it.
    zooming->advance(2.0f);
    EXPECT_FLOAT_EQ(zooming->zoom(), 0.4f);
    // 10 + 0.4 x 10 = 14.
    EXPECT_NEAR(length3(minus(zooming->getCamera()->target, zooming->getCamera()->position)), 14.0f, kTolerance);
}

TEST_F(GameCamTest, TheTiltStopsAtItsLimitsHoweverFarTheMouseGoes)
{
    struct Case {
        const char* name;
        float mouse;
        float tilt; // degrees
    };
    // Raising ends at 89 degrees, almost level, and lowering at 1 degree, almost straight down.
    // Both stop short of the end, as a view straight down would leave no heading.
    for (const Case c : {Case{"raised", -1000.0f, 89.0f}, Case{"lowered", 1000.0f, 1.0f}}) {
        auto cam = camera(GameCam::defaultRecord(), GameCam::Town);
        EXPECT_TRUE(cam->input(GameCam::Tilt, c.mouse)) << c.name << ": handled, but no turning yet";
        cam->advance(1.1f);
        // The mouse movement came before turning was allowed, so the tilt is still the 45 degrees
        // of the fallback axis. The factor turns degrees into radians.
        EXPECT_NEAR(tiltOf(*cam->getCamera()), 45.0f * 0.017453292f, kTolerance) << c.name;

        EXPECT_TRUE(cam->input(GameCam::AllowTurning, 1.0f));
        EXPECT_TRUE(cam->input(GameCam::Tilt, c.mouse));
        // About a dozen frames of 16 ms give the tilt time to run into its limit.
        for (float time = 1.116f; time < 1.3f; time += 0.016f) {
            cam->advance(time);
        }
        EXPECT_NEAR(tiltOf(*cam->getCamera()), c.tilt * 0.017453292f, kTolerance) << c.name;
        EXPECT_NEAR(length3(minus(cam->getCamera()->target, cam->getCamera()->position)), 15.0f, kTolerance)
            << c.name;
        // Only the frames in which the view still moves send a signal, so the exact number is left
        // open.
        EXPECT_GE(takeSignals(), 1) << c.name;
    }
}

TEST_F(GameCamTest, TurningIsTheTownsAndTakesTheTurnSpeedPerUnitOfMouse)
{
    auto sea = camera(GameCam::defaultRecord(), GameCam::SeaMap);
    EXPECT_TRUE(sea->input(GameCam::AllowTurning, 1.0f)) << "handled, but only the town turns";
    EXPECT_FALSE(sea->turningEnabled());

    auto town = camera(GameCam::defaultRecord(), GameCam::Town);
    town->input(GameCam::AllowTurning, 1.0f);
    // The turn is spread over time and not applied at once, which is why the next two advances see
    // it half done and then complete.
    town->input(GameCam::Turn, 10.0f); // 0.5 rad at 0.05 a unit
    town->advance(1.015f);             // half the turn's 0.03 s
    // The angle around the vertical, 0 when looking along +z, which is where the default camera
    // looks.
    auto heading = [&] {
        const Vector4 view = town->getCamera()->getViewDirection();
        return std::atan2(view.x, view.z);
    };
    // The size of the turn is checked but not its sense, so either direction passes.
    EXPECT_NEAR(std::fabs(heading()), 0.25f, kTolerance);
    town->advance(1.1f);
    EXPECT_NEAR(std::fabs(heading()), 0.5f, kTolerance);
    EXPECT_NEAR(tiltOf(*town->getCamera()), 45.0f * 0.017453292f, kTolerance) << "a turn keeps the tilt";
}

TEST_F(GameCamTest, APreviewOnlyTurnsByItsRate)
{
    auto cam = camera(GameCam::defaultRecord(), GameCam::Preview);
    // The rate is in radians a second and works without any input.
    cam->setAutoTurnRate(0.5f);
    const Vector4 target = cam->getCamera()->target;
    const Vector4 eye = cam->getCamera()->position;
    // One pan command of each set and a zoom are held down through all ten frames, so a preview
    // that listened to them would drift visibly.
    for (const std::uint32_t command : {GameCam::Right, GameCam::Forward2, GameCam::ZoomIn}) {
        cam->input(command, 1.0f);
    }
    cam->input(GameCam::ZoomWheel, 1.0f);
    float time = 1.0f;
    for (int frame = 0; frame < 10; ++frame) {
        time += 0.1f;
        cam->advance(time);
    }
    const Render::Camera& view = *cam->getCamera();
    EXPECT_TRUE(near3(view.target, target)) << "no pan";
    EXPECT_FLOAT_EQ(cam->zoom(), 0.5f) << "no zoom";
    // Both vectors run from the target to the eye. A turn about the vertical keeps their length
    // and their height.
    const Vector4 before = minus(eye, target);
    const Vector4 after = minus(view.position, target);
    EXPECT_NEAR(length3(after), length3(before), kTolerance);
    EXPECT_NEAR(after.y, before.y, kTolerance);
    // The eye starts on the -z side, at -90 degrees, and moves about 29 degrees from there. That
    // stays clear of the jump at 180 degrees, so the plain difference of the two angles is right.
    const float turned = std::atan2(before.z, before.x) - std::atan2(after.z, after.x);
    EXPECT_NEAR(std::fabs(turned), 0.5f, 1e-3f) << "0.5 rad in one second";
    EXPECT_EQ(takeSignals(), 0);
}

TEST_F(GameCamTest, AnImmediateMoveStaysInsideTheBoundsOfTheZoom)
{
    Shared::CameraView record = GameCam::defaultRecord();
    // The first pair of bounds belongs to zoom 0 and the second to zoom 1: 50 x 0.5 + 10 x 0.5 =
    // 30.
    record.minPos = at(-50, 0, -50);
    record.maxPos = at(50, 0, 50);
    record.minPos1 = at(-10, 0, -10);
    record.maxPos1 = at(10, 0, 10);
    auto cam = camera(record, GameCam::SeaMap);
    const Vector4 eye = cam->getCamera()->position;
    // The point lies outside on x and z, and the true asks for the jump at once, without an
    // advance.
    cam->moveTo({100, 2, -100, 1}, true);
    // At zoom 0.5 the bounds are halfway between the two pairs: ±30.
    EXPECT_TRUE(near3(cam->getCamera()->target, {30, 2, -30, 1}));
    EXPECT_FLOAT_EQ(cam->getCamera()->target.w, 1.0f);
    // The eye moves by the limited step on x and z and keeps its height, although the target rises
    // to 2.
    EXPECT_TRUE(near3(cam->getCamera()->position, {eye.x + 30, eye.y, eye.z - 30, 0}));
    EXPECT_TRUE(near3(cam->focusPoint(), {30, 2, -30, 1}));
    EXPECT_EQ(takeSignals(), 1);

    // Narrower bounds at the next frame pull the target in; the zoom limit caps the zoom target.
    cam->setBounds({5, 0, 5, 0}, {20, 0, 20, 0}, {-5, 0, -5, 0}, {-20, 0, -20, 0}, 10, 20, 0.25f);
    cam->input(GameCam::ZoomWheel, 1.0f);
    cam->input(GameCam::ZoomWheel, 1.0f);
    // Three notches from 0.5 would ask for 0.8, so the limit of 0.25 has to cut the zoom target.
    cam->input(GameCam::ZoomWheel, 1.0f);
    cam->advance(1.01f);
    EXPECT_FLOAT_EQ(cam->zoomTarget(), 0.25f);
    const float zoom = cam->zoom();
    // The bounds go with the zoom reached in this frame, not with the zoom target. At a zoom of
    // 0.4, for example, the edge would be 5 x 0.6 + 20 x 0.4 = 11.
    const float high = 5 * (1 - zoom) + 20 * zoom;
    EXPECT_NEAR(cam->getCamera()->target.x, high, kTolerance);
    EXPECT_NEAR(cam->getCamera()->target.z, -high, kTolerance);
}

TEST_F(GameCamTest, SetAxisPutsTheEyeOnTheNewAxisAtTheZoomsDistance)
{
    auto cam = camera(GameCam::defaultRecord(), GameCam::SeaMap);
    // The axis need not be normalised by the caller. The eye is moved within the call, with no
    // advance between it and the checks, and the target stays at the origin.
    cam->setAxis({2, -2, 0, 0});
    EXPECT_TRUE(near3(cam->axis(), {kHalfRoot2, -kHalfRoot2, 0, 0}));
    EXPECT_TRUE(near3(cam->getCamera()->position, {-15 * kHalfRoot2, 15 * kHalfRoot2, 0, 0}));
    EXPECT_TRUE(near3(cam->getCamera()->getViewDirection(), cam->axis()));
}

TEST_F(GameCamTest, TheScreenRayMeetsTheGround)
{
    auto cam = camera(GameCam::defaultRecord(), GameCam::SeaMap);
    Render::Camera& view = *cam->getCamera();
    // The screen's middle looks at the target on the ground.
    const Vector4 middle = GameCam::screenToGround(device.get(), view, {400.2f, 299.6f, 0, 0});
    EXPECT_TRUE(near3(middle, view.target, 1e-3f));
    EXPECT_FLOAT_EQ(middle.w, view.position.w);
    // Points beyond the screen are taken at its edge.
    const Vector4 edge = GameCam::screenToGround(device.get(), view, {400, 600, 0, 0});
    // 5000 is far below the last row, so it has to give the same point as row 600.
    EXPECT_TRUE(near3(GameCam::screenToGround(device.get(), view, {400, 5000, 0, 0}), edge));

    // Looking level, the upper half of the screen never reaches the ground: the point under the
    // far point serves.
    view.position = {0, 10, 0, 1};
    view.target = {0, 10, 10, 1};
    // The fields were written directly, so the view and the mode must be brought up to date before
    // a ray is cast from them.
    view.updateView();
    view.applyMode();
    // Row 0 is the top of the screen, where a level view looks upwards and the ray has no meeting
    // point with the ground ahead.
    const Vector4 sky = GameCam::screenToGround(device.get(), view, {400, 0, 0, 0});
    EXPECT_FLOAT_EQ(sky.y, 0.0f);
    EXPECT_GT(sky.z, 10.0f);
    EXPECT_FLOAT_EQ(sky.w, 1.0f);

    // A back buffer without width gives no way to turn a pixel into a ray; the answer is then a
    // zero vector, with w 0 as well.
    device->setFullscreenMode(Render::DisplayMode{0, 600});
    const Vector4 none = GameCam::screenToGround(device.get(), view, {400, 300, 0, 0});
    EXPECT_TRUE(near3(none, {0, 0, 0, 0}));
    EXPECT_EQ(none.w, 0.0f);
}

TEST_F(GameCamTest, TheLockedDirectionOptionBringsTheViewBackOntoTheAxis)
{
    Client::UserOptions options;
    client.userOptions = &options;
    // The same turn is made with and without the option, each time on a new camera, so that the
    // option alone explains the difference.
    for (const bool locked : {false, true}) {
        options.current.values.game.lockCamera = locked;
        auto cam = camera(GameCam::defaultRecord(), GameCam::Town);
        cam->input(GameCam::AllowTurning, 1.0f);
        cam->input(GameCam::Turn, 10.0f);
        cam->advance(1.1f);
        // While turning is allowed the view may leave the axis; ending it is what lets the locked
        // camera swing back at the next frame.
        cam->input(GameCam::AllowTurning, 0.0f);
        takeSignals();
        const Vector4 turned = cam->getCamera()->getViewDirection();
        // The check keeps the test honest: a view that never left the axis would pass the locked
        // case for nothing.
        ASSERT_FALSE(near3(turned, cam->axis())) << "turned off the axis";

        cam->advance(1.2f);
        if (locked) {
            EXPECT_TRUE(near3(cam->getCamera()->getViewDirection(), cam->axis()));
            EXPECT_EQ(takeSignals(), 1);
        } else {
            EXPECT_TRUE(near3(cam->getCamera()->getViewDirection(), turned)) << "the view keeps its direction";
            EXPECT_EQ(takeSignals(), 0);
        }
        // The way back was finished in the one frame before, so both cameras are at rest now.
        cam->advance(1.3f);
        EXPECT_EQ(takeSignals(), 0) << "locked: " << locked;
    }
}

TEST_F(GameCamTest, FreeFlightMovesEyeAndTargetAlongTheView)
{
    Shared::CameraView record = GameCam::defaultRecord();
    record.axis = at(0, -1, 1);
    auto cam = camera(record, GameCam::FreeFlight);
    const Vector4 eye = cam->getCamera()->position;
    const Vector4 target = cam->getCamera()->target;
    EXPECT_TRUE(cam->input(GameCam::Forward, 1.0f));
    // The command that zooms in other modes lifts the camera here.
    EXPECT_TRUE(cam->input(GameCam::ZoomIn, 1.0f)) << "up in free flight";
    cam->advance(1.1f); // 10 a second
    const Vector4 ahead = cam->getCamera()->getViewDirection();
    const Vector4 up = cam->getCamera()->getUpVector();
    // 0.1 s at 10 a second is one unit along the view and one along the up vector. Reading both
    // vectors after the move is fine, because the flight does not turn the camera.
    const Vector4 step{ahead.x + up.x, ahead.y + up.y, ahead.z + up.z, 0};
    EXPECT_TRUE(near3(minus(cam->getCamera()->position, eye), step));
    EXPECT_TRUE(near3(minus(cam->getCamera()->target, target), step));
    EXPECT_EQ(takeSignals(), 1);
    EXPECT_FALSE(cam->input(GameCam::ZoomIn, 0.0f));
    EXPECT_FLOAT_EQ(cam->zoom(), 0.5f) << "no zoom in free flight";
}

TEST_F(GameCamTest, AFollowedObjectDrawsTheTargetAfterIt)
{
    auto central = Core::makeRef<Core::MessageCentral>();
    // The replaced instance is declared after the central it points to, so it is taken back before
    // that central goes.
    const TestSupport::ReplacedInstance<Core::MessageCentral> replaced(central.get());
    auto queue = Core::makeRef<Core::MessageQueue>();
    auto ship = Core::makeRef<Components::Object>(queue.get(), 1);
    anim::Transform placed;
    placed.setTranslation({0.5f, 0, 0, 1});
    ship->setTransform(placed);

    auto cam = camera(GameCam::defaultRecord(), GameCam::SeaBattle);
    cam->follow(ship.get());
    // The object is 0.5 from the target. A glide would need several frames for a longer way, but
    // here one frame has to end exactly on it.
    cam->advance(1.1f); // nearer than one unit: there at once
    EXPECT_TRUE(near3(cam->getCamera()->target, {0.5f, 0, 0, 0}));
    placed.setTranslation({0.8f, 0, 0, 1});
    ship->setTransform(placed);
    // The object moved by 0.3 since the last frame, and no new follow call is made: the camera
    // reads its position again each frame.
    cam->advance(1.2f);
    EXPECT_TRUE(near3(cam->getCamera()->target, {0.8f, 0, 0, 0}));

    cam->follow(nullptr);
    cam.reset();
    // One reference is the test's own, so the camera must have given back whatever hold it had on
    // the object.
    EXPECT_EQ(ship->referenceCount(), 1u);
    ship.reset();
    // Messages still waiting in the queue are handled after the object is gone but while the
    // central and the queue still exist.
    queue->dispatchAll();
}

} // namespace
