// The shadow pass's light camera: its pass and targets, the fit over what the view camera looks
// at, the followed placement, the shear along the light and the texture matrix; and the time
// parameter that follows the device's frame-begin messages.
#include "CameraMath.h"
#include "MaterialFixture.h"
#include "support/ReplacedInstance.h"

#include "core/Hash.h"
#include "core/StringDatabase.h"
#include "core/Vfs/ArrayBuffer.h"
#include "core/Vfs/FsMemoryProvider.h"
#include "platform/kit/TickSource.h"
#include "render/Context.h"
#include "render/DeviceObjects/MaterialData.h"
#include "render/MatrixParameter.h"
#include "render/ParameterTypes.h"
#include "render/RenderTarget.h"
#include "render/ShadowCamera.h"
#include "render/Texture.h"
#include "render/TextureFormat.h"
#include "render/TimeParameter.h"
#include "services/serialization/TypeLibrary.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using Render::Camera;
using Render::ShadowCamera;
using Render::Vector4;

using RenderTest::transform;

// Catches both NaN and infinity, which a division by the length of a zero vector would leave in a
// matrix.
bool allFinite(const kit::Matrix4& m)
{
    for (const float f : m) {
        if (!std::isfinite(f)) {
            return false;
        }
    }
    return true;
}

// Reads its time through a pointer, so a test moves the clock by assigning to the variable. At
// 1000000 ticks per second, 2500000 ticks are 2.5 seconds. The variable is not owned and must
// outlive the clock.
class ManualClock : public kit::TickSource {
public:
    explicit ManualClock(std::uint64_t* ticks) : m_ticks(ticks) {}
    std::uint64_t tickCounter() const override { return *m_ticks; }
    std::uint64_t ticksPerSecond() const override { return 1000000; }

private:
    std::uint64_t* m_ticks;
};

// Runs the shadow camera on a scripted device with depth target files held in memory. A test first
// picks the formats the device offers, then builds a view camera and a shadow camera over it, and
// reads the results from the camera and from its pass.
class ShadowCameras : public RenderTest::MaterialFixture {
protected:
    void SetUp() override
    {
        MaterialFixture::SetUp();
        kit::TickSource::replaceInstance(std::make_unique<ManualClock>(&ticks));
    }

    // The clock points into this fixture, so it is removed before anything else is taken down.
    void TearDown() override
    {
        kit::TickSource::replaceInstance(nullptr);
        MaterialFixture::TearDown();
    }

    // Pass and parameter names are compared by address, which works only for texts from the same
    // database.
    static const char* intern(const char* text) { return Core::StringDatabase::instance()->intern(text); }

    // A memory file in a folder below the root (made when missing); its path hash.
    std::uint32_t addFileIn(const char* folder, const char* name, const std::vector<char>& bytes)
    {
        // Notifications are held back while the nodes go in and resumed once the tree is complete
        // again, so there must be no return in between.
        tree->suspendNotifications();
        // A folder made by an earlier call is used again, so two depth targets can lie side by
        // side.
        Core::FsNode* directory = tree->root()->findChild(folder);
        if (directory == nullptr) {
            // The local link ends with this block; the directory pointer stays usable afterwards
            // because the node is then part of the tree.
            const auto made = Core::FsNode::Link::adopt(new Core::FsNode(nullptr, 0, true, folder));
            EXPECT_TRUE(Core::FsNode::insertInto(made.get(), Core::FsNode::kInsertBehind, tree->root()));
            directory = made.get();
        }
        auto buffer = Core::makeRef<Core::ArrayBuffer<char>>(std::vector<char>(bytes));
        const Core::FsNode::Link node = Core::FsMemoryProvider::createNode(buffer.get(), tree->memoryProvider(), name);
        EXPECT_TRUE(Core::FsNode::insertInto(node.get(), Core::FsNode::kInsertBehind, directory));
        tree->resumeNotifications();
        // Read after the insertion, when the node has its place and with it its full path.
        return node->pathHash();
    }

    // The depth target's description: a 64 × 32 target texture.
    std::uint32_t addDepthTarget(const char* name)
    {
        std::vector<char> bytes;
        // The last two words are the width and height that come back as colourWidth() and
        // colourHeight() once the texture has loaded.
        for (const std::uint32_t word : {21u, 3u, 1u, 0u, 0u, 0u, 64u, 32u}) {
            put(bytes, word);
        }
        return addFileIn("rendertarget", name, bytes);
    }

    // Without DF16 and NULL the device offers the plain depth target and colour format 4;
    // without D24S8 either it has no shadow maps.
    static void offerFormats(bool depth, bool df16, bool nullColour)
    {
        // The flags are captured by value because the device calls this long after offerFormats
        // has returned. INST is refused whatever the flags say, and a format not named here is
        // accepted.
        d3d::script().checkFormat = [=](DWORD, D3DRESOURCETYPE, D3DFORMAT format) -> HRESULT {
            const bool refused = (format == D3DFMT_D24S8 && !depth) ||
                                 (format == MAKEFOURCC('D', 'F', '1', '6') && !df16) ||
                                 (format == MAKEFOURCC('N', 'U', 'L', 'L') && !nullColour) ||
                                 format == MAKEFOURCC('I', 'N', 'S', 'T');
            return refused ? D3DERR_NOTAVAILABLE : S_OK;
        };
    }

    // A camera at the eye looking at the target.
    static Core::RefPtr<Camera> viewCamera(const Vector4& eye, const Vector4& target)
    {
        auto camera = Core::makeRef<Camera>();
        camera->position = eye;
        camera->target = target;
        // The view matrix does not follow the two fields by itself; tests that move the camera
        // later call updateView again for the same reason.
        camera->updateView();
        return camera;
    }

    // A shadow camera over a loaded 64 × 32 depth target.
    Core::RefPtr<ShadowCamera> readyCamera(Camera* view)
    {
        // The file must be in the tree before init looks for it. The name fits only a device that
        // offers DF16 and NULL, so callers run offerFormats(true, true, true) first. With a null
        // pass the camera provides its own, and the wait at the end means that the size is known
        // on return.
        addDepthTarget("shadowds.ati.rt");
        auto shadow = Core::makeRef<ShadowCamera>();
        EXPECT_TRUE(shadow->init(view, device.get(), nullptr));
        EXPECT_TRUE(shadow->depthTexture() != nullptr && loadEnded(*shadow->depthTexture()));
        return shadow;
    }

    // Empty when the pass has no matrix of that name. Most callers dereference the result directly
    // and so rely on init having added it.
    static std::optional<kit::Matrix4> matrixOf(const Render::Context& pass, const char* name)
    {
        return RenderTest::passMatrix(pass, name);
    }

    std::uint64_t ticks = 0;

private:
};

TEST_F(ShadowCameras, ADeviceWithoutShadowMapsLeavesTheCameraDisabled)
{
    // NULL stays on offer to show that it does not make up for the missing depth formats.
    offerFormats(false, false, true);
    EXPECT_EQ(device->checkCapability(Render::Device::kCapabilityShadowMaps, 0, 0), 0u);
    const auto view = viewCamera({0, 50, 0, 1}, {0, 0, 100, 1});
    // The pass is made by the test so that it can be looked at after the refusal: its name is
    // still null.
    const auto pass = device->create<Render::Context>();
    ShadowCamera shadow;
    EXPECT_FALSE(shadow.init(view.get(), device.get(), pass.get()));
    EXPECT_FALSE(shadow.isEnabled());
    EXPECT_EQ(pass->passName(), nullptr) << "the pass is never set up";
    EXPECT_EQ(shadow.lightCamera(), nullptr);
    // Both placements must accept a disabled camera, which has no light camera to move, and leave
    // the matrix at identity.
    shadow.fitToView();
    shadow.followView();
    EXPECT_EQ(shadow.shadowViewProjection(), kit::identity4());
}

TEST_F(ShadowCameras, ThePassDrawsIntoTheDepthTargetOfTheDevicesKind)
{
    struct Case {
        bool df16;
        bool nullColour;
        const char* depthTarget;
        std::uint32_t colourFormat;
    };
    const Case cases[] = {
        {true, true, "/rendertarget/shadowds.ati.rt", 13},
        {false, false, "/rendertarget/shadowds.rt", 4},
    };
    // Both files exist in each round, so the name is chosen by the formats on offer and not by
    // which file can be found.
    addDepthTarget("shadowds.ati.rt");
    addDepthTarget("shadowds.rt");
    for (const Case& c : cases) {
        offerFormats(true, c.df16, c.nullColour);
        const auto view = viewCamera({0, 50, 0, 1}, {0, 0, 100, 1});
        ShadowCamera shadow;
        ASSERT_TRUE(shadow.init(view.get(), device.get(), nullptr));
        EXPECT_TRUE(shadow.isEnabled());
        EXPECT_STREQ(shadow.depthTargetName(), c.depthTarget);
        EXPECT_EQ(shadow.colourFormat(), c.colourFormat);
        const Render::Context& pass = *shadow.pass();
        EXPECT_EQ(pass.passName(), intern("shadow"));
        EXPECT_EQ(pass.materialKey(), Core::hashString(0, "context"));
        EXPECT_EQ(pass.clearColour(), 0xFFFFFFFFu);
        EXPECT_EQ(pass.clearDepth(), 1.0f);
        EXPECT_EQ(pass.clearStencil(), 0u);
        // The slot is counted from init on, although the colour target that fills it is made only
        // when the depth target's size is known.
        EXPECT_EQ(pass.renderTargetCount(), 1u);
        ASSERT_NE(pass.depthStencil(), nullptr);
        EXPECT_EQ(pass.depthStencil(), shadow.depthTarget());
        ASSERT_NE(shadow.depthTexture(), nullptr);
        EXPECT_EQ(shadow.depthTexture()->id(), Core::hashString(0, c.depthTarget));
        for (const char* name : {"g_ViewProjection", "g_View", "g_Projection"}) {
            EXPECT_TRUE(matrixOf(pass, name).has_value()) << name;
        }
        // The cast checks the kind of the parameter too, since one that merely had the right name
        // would not follow the frames.
        EXPECT_NE(dynamic_cast<const Render::TimeParameter*>(pass.stateSet()->find(intern("g_Time"))), nullptr);

        // The light camera before any placement: straight down from the top height over a
        // 200 × 200 window, depth 1 … 66.
        const Camera& light = *shadow.lightCamera();
        // The eye at 56 and the target at -10 are 66 apart, so the far plane lies exactly at the
        // target height and the near plane at height 55.
        EXPECT_EQ(light.position.y, 56.0f);
        EXPECT_EQ(light.target.y, -10.0f);
        EXPECT_EQ(light.mode, 1);
        EXPECT_EQ(light.orthoNear, 1.0f);
        EXPECT_EQ(light.orthoFar, 66.0f);
        // An orthographic projection scales x by 2 / width, here 2 / 200 = 0.01.
        EXPECT_FLOAT_EQ(light.projection[0], 2.0f / 200.0f);
        EXPECT_EQ(shadow.lightViewProjection(), kit::identity4());
        EXPECT_EQ(shadow.depthOffset(), 0.0f);
        // The offset is negative zero. That compares equal to 0.0f, so the sign needs a check of
        // its own.
        EXPECT_TRUE(std::signbit(shadow.depthOffset()));

        // The depth target has not loaded yet: no size, the placements leave everything.
        shadow.fitToView();
        // A width of 0 marks the size as unknown; the fit returns without touching the matrices
        // and can be tried again later.
        EXPECT_EQ(shadow.colourWidth(), 0u);
        EXPECT_EQ(shadow.shadowViewProjection(), kit::identity4());

        // Once it has, the colour target of its size (the device's colour format) joins the pass.
        ASSERT_TRUE(loadEnded(*shadow.depthTexture()));
        // The same call now succeeds: fitToView itself makes the colour target on the first run
        // that finds the depth texture loaded.
        shadow.fitToView();
        EXPECT_EQ(shadow.colourWidth(), 64u);
        ASSERT_NE(pass.renderTarget(0), nullptr);
        EXPECT_EQ(pass.renderTarget(0)->width(), 64u);
        EXPECT_EQ(pass.renderTarget(0)->height(), 32u);
        EXPECT_EQ(pass.renderTarget(0)->formatRow(), c.colourFormat);
        EXPECT_NE(shadow.shadowViewProjection(), kit::identity4());
    }
}

// The fit with the Part's numbers: r = h·cos k / sin k between 50 and 550, k the cosine between
// straight down and the view direction taken as an angle.
TEST_F(ShadowCameras, TheFitWindowFollowsTheViewCamerasHeightAndTilt)
{
    // The radius is half the side of the expected square window, after the limits of 50 and 550
    // have been applied.
    struct Case {
        const char* name;
        Vector4 eye;
        Vector4 target;
        float radius;
    };
    // Looking straight down the cosine is 1, and it is used as an angle of 1 radian: 0.540 / 0.841
    // ≈ 0.642.
    const float down = std::cos(1.0f) / std::sin(1.0f); // ≈ 0.642
    // The height h counts from the ground at -10. From y = 90 it is 100 and r ≈ 64.2; from y = 0
    // it is 10 and the 6.4 is raised to 50. A horizontal view has sin 0 as divisor and takes the
    // 550 limit. At ground height h is 0, yet 550 is expected and not the lower limit. The tilted
    // view has h = 200 and cosine 0.707, so r ≈ 234.
    const std::vector<Case> cases = {
        {"horizontal: k = 0", {0, 50, 0, 1}, {0, 50, 100, 1}, 550},
        {"straight down from 100 over the ground", {0, 90, 0, 1}, {0, -10, 0, 1}, 100 * down},
        {"straight down from 10: at least 50", {0, 0, 0, 1}, {0, -10, 0, 1}, 50},
        {"at the ground height", {0, -10, 0, 1}, {30, -20, 40, 1}, 550},
        {"tilted", {0, 190, 0, 1}, {0, 90, 100, 1}, 200 * std::cos(std::sqrt(0.5f)) / std::sin(std::sqrt(0.5f))},
    };
    offerFormats(true, true, true);
    const auto view = viewCamera({0, 50, 0, 1}, {0, 0, 100, 1});
    // One shadow camera serves all cases, so each fit must fully replace what the one before left
    // behind.
    const auto shadow = readyCamera(view.get());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        view->position = c.eye;
        view->target = c.target;
        // The fit reads the view camera's direction, so the view is brought up to date first.
        view->updateView();
        shadow->fitToView();
        EXPECT_EQ(shadow->colourWidth(), 64u);
        EXPECT_EQ(shadow->colourHeight(), 32u);
        const Camera& light = *shadow->lightCamera();
        // The window runs from 0 to 2r and not from -r to r, so a radius of 50 gives a right edge
        // of 100.
        EXPECT_NEAR(light.orthoRight, 2 * c.radius, 1e-3f);
        EXPECT_EQ(light.orthoLeft, 0.0f);
        EXPECT_NEAR(light.orthoTop, 2 * c.radius, 1e-3f);
        // The window's centre lies r along the view direction; the eye above it at the top.
        const Vector4 f = view->getViewDirection();
        // For the horizontal case the direction is (0, 0, 1) and r is 550, which puts the light at
        // z = 550. Looking straight down x and z of the direction are 0, so the window stays under
        // the eye.
        EXPECT_NEAR(light.position.x, c.eye.x + f.x * c.radius, 1e-3f);
        EXPECT_NEAR(light.position.z, c.eye.z + f.z * c.radius, 1e-3f);
        EXPECT_EQ(light.position.y, 56.0f);
        EXPECT_EQ(light.target.y, -10.0f);
        EXPECT_TRUE(allFinite(shadow->shadowViewProjection())) << "also looking straight down";
        // The light looks straight down, so an up vector along y would be parallel to its view and
        // the cross product would have length 0.
        const Vector4 right = light.getRightVector();
        EXPECT_NEAR(std::sqrt(right.x * right.x + right.y * right.y + right.z * right.z), 1.0f, 1e-5f)
            << "the light camera keeps a proper up vector";

        // Column form view = light view · S, projection, view-projection = projection · view.
        EXPECT_EQ(shadow->shadowView(), kit::multiply4(ShadowCamera::shear(shadow->lightDirection()), light.view));
        EXPECT_EQ(shadow->shadowProjection(), light.projection);
        // In multiply4 the left factor acts on the point first: shear, then light view, then
        // projection. Swapping the arguments would give another matrix.
        EXPECT_EQ(shadow->shadowViewProjection(), kit::multiply4(shadow->shadowView(), light.projection));
        // The fit also hands its matrices to the pass, since that is where drawing takes them
        // from.
        EXPECT_EQ(*matrixOf(*shadow->pass(), "g_View"), shadow->shadowView());
        EXPECT_EQ(*matrixOf(*shadow->pass(), "g_Projection"), shadow->shadowProjection());
        EXPECT_EQ(*matrixOf(*shadow->pass(), "g_ViewProjection"), shadow->shadowViewProjection());
    }
}

TEST_F(ShadowCameras, TheShearMovesPointsAlongTheLightByTheirHeight)
{
    // The light is scaled until |y| = 1; a point then moves by its height times the light's x and
    // z. Its own height never changes, and points at height 0 stay where they are.
    struct Case {
        Vector4 light;
        std::array<float, 4> point;
        std::array<float, 4> moved;
    };
    // In the first row the height 2 times (-1, 1) moves the point to x = -2, z = 2. In the third
    // the light becomes (0.25, 1, 0), and the height 4 moves x by 1. A light straight down moves
    // nothing.
    const Case cases[] = {
        {{-1, -1, 1, 0}, {0, 2, 0, 1}, {-2, 2, 2, 1}},
        {{-2, -2, 2, 0}, {1, 3, 1, 1}, {-2, 3, 4, 1}}, // normalised first
        {{0.5f, 2, 0, 0}, {0, 4, 0, 1}, {1, 4, 0, 1}}, // scaled to |y| = 1
        {{0, -1, 0, 0}, {5, 7, 9, 1}, {5, 7, 9, 1}},
    };
    for (const Case& c : cases) {
        const auto moved = transform(c.point, ShadowCamera::shear(c.light));
        for (std::size_t i = 0; i < 4; ++i) {
            EXPECT_NEAR(moved[i], c.moved[i], 1e-5f) << i;
        }
    }
}

// T · VP in column form: clip x, y in −1 … 1 to u in 0 … 1 and v in 1 … 0, depth plus the offset.
TEST_F(ShadowCameras, TheShadowMatrixMapsClipSpaceToTheShadowTexture)
{
    offerFormats(true, true, true);
    const auto view = viewCamera({10, 40, 10, 1}, {10, 0, 60, 1});
    const auto shadow = readyCamera(view.get());
    // Set to a value other than zero, so that the depth row of the matrix is tested as well.
    shadow->setDepthOffset(-0.002f);
    shadow->fitToView();
    const kit::Matrix4 matrix = shadow->shadowMatrix();
    for (const std::array<float, 4>& p : {std::array<float, 4>{0, 0, 0, 1}, {25, 5, 80, 1}, {-60, -10, 130, 1}}) {
        const auto clip = transform(p, shadow->shadowViewProjection());
        const auto texture = transform(p, matrix);
        // Compared before the divide by w, so the constant half is multiplied by clip[3]. After
        // the divide, x = -1 gives 0 and x = 1 gives 1.
        EXPECT_NEAR(texture[0], 0.5f * clip[0] + 0.5f * clip[3], 1e-4f);
        // The minus sign turns the axis over: y = 1 gives v = 0, the top row of the texture.
        EXPECT_NEAR(texture[1], -0.5f * clip[1] + 0.5f * clip[3], 1e-4f);
        // Multiplied by w, the offset is the same -0.002 for every point once the divide is done.
        EXPECT_NEAR(texture[2], clip[2] - 0.002f * clip[3], 1e-4f);
        EXPECT_NEAR(texture[3], clip[3], 1e-4f);
    }
}

TEST_F(ShadowCameras, TheFollowedPlacementDividesAlongTheLightsDepth)
{
    offerFormats(true, true, true);
    const auto view = viewCamera({100, 30, 200, 1}, {100, 0, 300, 1});
    const auto shadow = readyCamera(view.get());
    // A normal fit comes first, so that the pass holds a view matrix which the followed placement
    // can be shown to leave alone.
    shadow->fitToView();
    const kit::Matrix4 keptView = *matrixOf(*shadow->pass(), "g_View");
    shadow->setPlacement(ShadowCamera::FollowView);
    shadow->followView();

    const Camera& light = *shadow->lightCamera();
    // The view direction (0, -30, 100) points along z on the ground, so the light stands at z =
    // 200 + 150 = 350 with x unchanged.
    EXPECT_NEAR(light.position.x, 100, 1e-4f);
    EXPECT_NEAR(light.position.z, 350, 1e-4f) << "150 ahead along the ground";
    EXPECT_EQ(light.position.y, 56.0f);
    EXPECT_EQ(light.orthoRight, 315.0f);
    EXPECT_EQ(light.orthoTop, 300.0f);
    EXPECT_EQ(shadow->lightViewProjection(), light.viewProjection);
    EXPECT_EQ(*matrixOf(*shadow->pass(), "g_View"), keptView) << "only the view-projection changes";
    EXPECT_EQ(*matrixOf(*shadow->pass(), "g_ViewProjection"), shadow->shadowViewProjection());

    // F, G and H by what they do to a point, after the light's view and projection.
    const float n = 1.0f;
    // The same depth range as the light camera's orthoNear and orthoFar.
    const float f = 66.0f;
    const kit::Matrix4 sheared = ShadowCamera::shear(shadow->lightDirection());
    for (const std::array<float, 4>& p : {std::array<float, 4>{100, 0, 350, 1}, {140, 20, 300, 1}}) {
        const auto q = transform(transform(p, sheared), light.viewProjection);
        // F takes clip y from -1 … 1 to n … f: 32.5 · y + 33.5 · w gives 1 at y = -1 and 66 at y =
        // 1.
        const std::array<float, 4> afterF{q[0], (f - n) / 2 * q[1] + (f + n) / 2 * q[3], q[2], q[3]};
        // G puts that value d into w and remaps y so that the divide by d gives -1 … 1 again. At d
        // = 1, (67 - 132) / 65 = -1; at d = 66, (4422 - 132) / 65 = 66, which divided by 66 is 1.
        const std::array<float, 4> afterG{afterF[0], (f + n) / (f - n) * afterF[1] - 2 * f * n / (f - n) * afterF[3],
                                          afterF[2], afterF[1]};
        // H multiplies x by f. After the divide x is scaled by 66 / d, so it is unchanged at d =
        // 66 and widened for smaller d.
        const std::array<float, 4> afterH{f * afterG[0], afterG[1], afterG[2], afterG[3]};
        const auto actual = transform(p, shadow->shadowViewProjection());
        for (std::size_t i = 0; i < 4; ++i) {
            // The tolerance is wider than in the other tests because the factor 66 also enlarges
            // the rounding errors.
            EXPECT_NEAR(actual[i], afterH[i], 1e-2f) << i;
        }
    }

    // Straight down the followed window stays finite too.
    view->target = {100, -10, 200, 1};
    view->updateView();
    // The target is now right below the eye, so the view has no direction along the ground to go
    // 150 ahead in; the placement must not divide by that zero length.
    shadow->followView();
    EXPECT_TRUE(allFinite(shadow->shadowViewProjection()));
}

TEST_F(ShadowCameras, TheTimeParameterCountsFromItsConstructionAndTheLastFrame)
{
    // The clock is moved before the parameter is built, because the first elapsed time counts from
    // the reading taken at construction.
    ticks = 2000000;
    const auto time = Core::makeRef<Render::TimeParameter>(device.get(), 1.0f);
    EXPECT_EQ(time->getName(), intern("g_Time"));
    EXPECT_EQ(time->getValue().x, 0.0f);
    EXPECT_EQ(time->scale(), 1.0f);
    struct Frame {
        std::uint64_t ticks;
        float total;
        float elapsed;
    };
    // x is the clock reading and y the time since the last frame, both cut to whole milliseconds.
    // At 2520999 only 999 ticks have passed, so y is 0 and x stays 2.52. The next frame counts
    // from the exact 2520999: 1479001 ticks give 1.479, where counting from the cut value would
    // give 1.48.
    const Frame frames[] = {{2500000, 2.5f, 0.5f}, {2520000, 2.52f, 0.02f}, {2520999, 2.52f, 0.0f}, {4000000, 4, 1.479f}};
    for (const Frame& frame : frames) {
        ticks = frame.ticks;
        // Moving the clock changes nothing by itself; the parameter takes a new value when the
        // device announces the frame.
        device->beginFrame();
        EXPECT_FLOAT_EQ(time->getValue().x, frame.total);
        EXPECT_FLOAT_EQ(time->getValue().y, frame.elapsed);
        EXPECT_EQ(time->getValue().z, 0.0f);
        // The exact reading is kept, not the cut one, so the dropped fractions do not add up over
        // many frames.
        EXPECT_EQ(time->lastTicks(), frame.ticks);
    }
}

} // namespace
