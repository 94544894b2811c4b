// The reflection camera: the view mirrored at the water plane, a projection clipped at that
// plane, and the pass with its target and the depth-stencil target all mirror passes share.
#include "CameraMath.h"
#include "MaterialFixture.h"
#include "support/ReplacedInstance.h"

#include "core/Hash.h"
#include "core/StringDatabase.h"
#include "core/Vfs/ArrayBuffer.h"
#include "core/Vfs/FsMemoryProvider.h"
#include "platform/kit/ArrayStreamWriter.h"
#include "render/Context.h"
#include "render/DeviceObjects/MaterialData.h"
#include "render/Material.h"
#include "render/MatrixParameter.h"
#include "render/MirrorCamera.h"
#include "render/ParameterTypes.h"
#include "render/RenderTarget_Dx9.h"
#include "render/Texture.h"
#include "render/TextureFormat.h"
#include "render/VectorParameter.h"
#include "services/serialization/Archives/Binary/BinaryOutArchive.h"
#include "services/serialization/TypeLibrary.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

namespace {

using Render::Camera;
using Render::MirrorCamera;
using Render::Vector4;

using RenderTest::transform;

// The point mirrored at the plane of unit normal.
std::array<float, 4> mirrored(const std::array<float, 4>& p, const Vector4& plane)
{
    const float distance = plane.x * p[0] + plane.y * p[1] + plane.z * p[2] + plane.w;
    return {p[0] - 2.0f * distance * plane.x, p[1] - 2.0f * distance * plane.y, p[2] - 2.0f * distance * plane.z,
            1.0f};
}

void expectNear(const std::array<float, 4>& actual, const std::array<float, 4>& expected, float tolerance)
{
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_NEAR(actual[i], expected[i], tolerance) << "component " << i;
    }
}

// Points the camera from the eye at the target with a perspective projection.
void aim(Camera& camera, const Vector4& eye, const Vector4& target)
{
    camera.position = eye;
    camera.target = target;
    camera.setPerspective(60.0f, 4.0f / 3.0f, 0.5f, 500.0f);
    camera.updateView();
}

TEST(MirrorCameraMath, TheReflectionMirrorsPointsAtPlanesOfUnitNormal)
{
    const float s = std::sqrt(0.5f);
    const Vector4 planes[] = {{0, 1, 0, 0}, {0, 1, 0, -2}, {s, s, 0, -1}, {0, 0, -1, 3}};
    const std::array<float, 4> points[] = {{1, 5, 3, 1}, {-4, -2, 0.5f, 1}, {0, 0, 0, 1}};
    for (const Vector4& plane : planes) {
        const kit::Matrix4 reflection = MirrorCamera::reflection(plane);
        for (const auto& point : points) {
            expectNear(transform(point, reflection), mirrored(point, plane), 1e-5f);
        }
    }
}

// The mirrored view sees the world as the view camera sees its mirror image, turned upside
// down in view space; the view-projection is the projection applied after it.
TEST(MirrorCameraMath, TheMirroredViewIsTheViewOfTheMirrorImageWithViewYTurnedOver)
{
    const Vector4 planes[] = {{0, 1, 0, 0}, {0, 1, 0, -2}};
    for (const Vector4& plane : planes) {
        Camera camera;
        aim(camera, {3, 6, -12, 1}, {0, 0, 0, 1});
        MirrorCamera mirror;
        mirror.setPlane(plane);
        mirror.update(camera);

        const std::array<float, 4> points[] = {{1, 5, 3, 1}, {-4, -2, 0.5f, 1}, {3, 2 * -plane.w - 6, -12, 1}};
        for (const auto& point : points) {
            std::array<float, 4> expected = transform(mirrored(point, plane), camera.view);
            expected[1] = -expected[1];
            const std::array<float, 4> seen = transform(point, mirror.viewMatrix());
            expectNear(seen, expected, 1e-4f);
            expectNear(transform(point, mirror.viewProjectionMatrix()), transform(seen, mirror.projectionMatrix()),
                       1e-3f);
        }
        // The eye's mirror image is the mirrored view's origin.
        expectNear(transform({3, 2 * -plane.w - 6, -12, 1}, mirror.viewMatrix()), {0, 0, 0, 1}, 1e-4f);
    }
}

// Clip z of the clipped projection is the signed distance to the plane (scaled): zero on the
// plane for an eye above it; for an eye below it the plane's sense turns over and clip z is
// w less that distance. Clip x, y and w stay those of the view camera's projection.
TEST(MirrorCameraMath, TheProjectionIsClippedAtTheMirrorPlane)
{
    struct Case {
        Vector4 eye;
        bool onPlaneAtFar;
    };
    const Case cases[] = {{{3, 6, -12, 1}, false}, {{3, -6, -12, 1}, true}};
    for (const Case& c : cases) {
        Camera camera;
        aim(camera, c.eye, {0, 0, 0, 1});
        MirrorCamera mirror;
        mirror.update(camera);
        const kit::Matrix4& view = mirror.viewMatrix();

        const std::array<float, 4> onPlane[] = {{0, 0, 0, 1}, {4, 0, 5, 1}, {-3, 0, 9, 1}};
        for (const auto& point : onPlane) {
            const std::array<float, 4> seen = transform(point, view);
            const std::array<float, 4> clipped = transform(seen, mirror.projectionMatrix());
            const std::array<float, 4> plain = transform(seen, camera.projection);
            EXPECT_NEAR(clipped[0], plain[0], 1e-4f);
            EXPECT_NEAR(clipped[1], plain[1], 1e-4f);
            EXPECT_NEAR(clipped[3], plain[3], 1e-4f);
            EXPECT_NEAR(clipped[2], c.onPlaneAtFar ? clipped[3] : 0.0f, 1e-4f);
        }
        if (!c.onPlaneAtFar) {
            // What lies above the water is in front of the clipped near plane, what lies below
            // behind it, in proportion to its height.
            const auto above = transform(transform({1, 2, 1, 1}, view), mirror.projectionMatrix());
            const auto higher = transform(transform({1, 4, 1, 1}, view), mirror.projectionMatrix());
            const auto below = transform(transform({1, -2, 1, 1}, view), mirror.projectionMatrix());
            EXPECT_GT(above[2], 0.0f);
            EXPECT_NEAR(higher[2], 2.0f * above[2], 1e-4f);
            EXPECT_NEAR(below[2], -above[2], 1e-4f);
        }
    }
}

TEST(MirrorCameraMath, APlaneThroughTheEyeOrASingularProjectionLeavesTheProjectionAsItIs)
{
    // The plane y = 0 through the view origin lies at w = 0 in clip space.
    Camera camera;
    camera.view = kit::identity4();
    camera.setPerspective(60.0f, 4.0f / 3.0f, 0.5f, 500.0f);
    MirrorCamera mirror;
    mirror.update(camera);
    EXPECT_EQ(mirror.projectionMatrix(), camera.projection);

    kit::Matrix4 singular{};
    Vector4 plane{0, 1, 0, -2};
    MirrorCamera::clipObliquely(kit::identity4(), plane, singular);
    EXPECT_EQ(singular, kit::Matrix4{});

    // The plane is divided by the length of its normal in place; a zero normal gives zero.
    kit::Matrix4 projection = camera.projection;
    plane = Vector4{0, 2, 0, -4};
    MirrorCamera::clipObliquely(kit::identity4(), plane, projection);
    EXPECT_EQ(plane.y, 1.0f);
    EXPECT_EQ(plane.w, -2.0f);
    plane = Vector4{0, 0, 0, 5};
    MirrorCamera::clipObliquely(kit::identity4(), plane, projection);
    EXPECT_EQ(plane.w, 0.0f);
}

class MirrorCameras : public RenderTest::MaterialFixture {
protected:
    void SetUp() override
    {
        MaterialFixture::SetUp();
    }

    void TearDown() override
    {
        MaterialFixture::TearDown();
    }

    const char* intern(const char* text) { return Core::StringDatabase::instance()->intern(text); }

    // A memory file in a folder below the root (made when missing); its path hash.
    std::uint32_t addFileIn(const char* folder, const char* name, const std::vector<char>& bytes)
    {
        tree->suspendNotifications();
        Core::FsNode* directory = tree->root()->findChild(folder);
        if (directory == nullptr) {
            const auto made = Core::FsNode::Link::adopt(new Core::FsNode(nullptr, 0, true, folder));
            EXPECT_TRUE(Core::FsNode::insertInto(made.get(), Core::FsNode::kInsertBehind, tree->root()));
            directory = made.get();
        }
        auto buffer = Core::makeRef<Core::ArrayBuffer<char>>(std::vector<char>(bytes));
        const Core::FsNode::Link node = Core::FsMemoryProvider::createNode(buffer.get(), tree->memoryProvider(), name);
        EXPECT_TRUE(Core::FsNode::insertInto(node.get(), Core::FsNode::kInsertBehind, directory));
        tree->resumeNotifications();
        return node->pathHash();
    }

    // "/materials/mirror.mat" with an entry "reflection" holding the vector "g_tint".
    std::uint32_t addMirrorMaterial()
    {
        const auto material = Core::makeRef<Render::MaterialData>();
        const auto set = Core::makeRef<Render::StateSet>();
        set->add(Core::makeRef<Render::VectorParameter>("g_tint", Vector4{0.5f, 0, 0, 1}).get());
        material->add(intern("reflection"), set.get());
        material->setDefault(nullptr);
        std::vector<std::uint8_t> bytes{0};
        kit::ArrayStreamWriter stream(bytes);
        Serialization::BinaryOutArchive out(stream);
        out.registerImport(device.get());
        material->saveArchive(out);
        return addFileIn("materials", "mirror.mat", {bytes.begin(), bytes.end()});
    }

    // "/rendertarget/mirror.rt": a 16 × 8 render-target texture.
    std::uint32_t addMirrorTarget()
    {
        std::vector<char> bytes;
        for (const std::uint32_t word : {21u, 3u, 1u, 0u, 0u, 0u, 16u, 8u}) {
            put(bytes, word);
        }
        return addFileIn("rendertarget", "mirror.rt", bytes);
    }

    Core::RefPtr<MirrorCamera> makeCamera()
    {
        auto camera = Core::makeRef<MirrorCamera>();
        EXPECT_TRUE(camera->init(nullptr, device.get()));
        return camera;
    }

    static std::optional<kit::Matrix4> matrixOf(const Render::Context& pass, const char* name)
    {
        return RenderTest::passMatrix(pass, name);
    }

    // The depth-stencil surfaces the device made since the mark.
    static std::vector<std::string> depthSurfacesSince(std::size_t mark)
    {
        std::vector<std::string> made;
        for (const std::string& line : logSince(mark)) {
            if (line.rfind("CreateDepthStencilSurface(", 0) == 0) {
                made.push_back(line.substr(0, line.find(" ->")));
            }
        }
        return made;
    }

private:
};

TEST_F(MirrorCameras, ThePassReflectionDrawsIntoTheMirrorTargetWithTheSharedDepthStencilAndTheMatrices)
{
    const std::uint32_t target = addMirrorTarget();
    MirrorCamera::setBackBufferSize(256, 128);
    const auto given = device->create<Render::Context>();
    const auto mirror = Core::makeRef<MirrorCamera>();
    ASSERT_TRUE(mirror->init(given.get(), device.get()));
    ASSERT_EQ(mirror->pass(), given.get()) << "a given pass is the camera's";

    const Render::Context& pass = *given;
    EXPECT_EQ(pass.passName(), intern("reflection"));
    EXPECT_TRUE(pass.clearsTargets());
    EXPECT_EQ(pass.materialKey(), Core::hashString(0, "mirror_default"));
    ASSERT_EQ(pass.renderTargetCount(), 1u);
    ASSERT_NE(pass.renderTarget(0), nullptr);
    ASSERT_NE(pass.renderTarget(0)->texture(), nullptr);
    EXPECT_EQ(pass.renderTarget(0)->texture()->id(), target);
    ASSERT_TRUE(loadEnded(*pass.renderTarget(0)->texture()));
    EXPECT_EQ(pass.renderTarget(0)->width(), 16u);

    // The shared depth-stencil: a plain D24S8 surface of the announced size.
    auto* depth = static_cast<Render::RenderTarget_Dx9*>(pass.depthStencil());
    ASSERT_NE(depth, nullptr);
    EXPECT_EQ(depth, MirrorCamera::sharedDepthStencil());
    EXPECT_EQ(depth->texture(), nullptr);
    EXPECT_NE(depth->surface(), nullptr);
    EXPECT_EQ(depth->width(), 256u);
    EXPECT_EQ(depth->height(), 128u);
    EXPECT_EQ(depth->formatRow(), Render::TextureFormat::kD24S8);

    ASSERT_TRUE(matrixOf(pass, "g_View").has_value());
    ASSERT_TRUE(matrixOf(pass, "g_Projection").has_value());
    ASSERT_TRUE(matrixOf(pass, "g_ViewProjection").has_value());
    mirror->setPlane({0, 1, 0, -1});
    Camera camera;
    aim(camera, {3, 6, -12, 1}, {0, 0, 0, 1});
    mirror->update(camera);
    EXPECT_EQ(*matrixOf(pass, "g_View"), mirror->viewMatrix());
    EXPECT_EQ(*matrixOf(pass, "g_Projection"), mirror->projectionMatrix());
    EXPECT_EQ(*matrixOf(pass, "g_ViewProjection"), mirror->viewProjectionMatrix());

    // Without a given pass the camera makes its own.
    const auto own = makeCamera();
    ASSERT_NE(own->pass(), nullptr);
    EXPECT_NE(own->pass(), given.get());
    EXPECT_EQ(own->pass()->passName(), intern("reflection"));
    EXPECT_EQ(own->pass()->renderTarget(0)->texture()->id(), target);
}

// The material's parameters reach the pass once it has loaded, and at once for a camera made
// after that.
TEST_F(MirrorCameras, TheMirrorMaterialsParametersJoinThePass)
{
    const std::uint32_t key = addMirrorMaterial();
    EXPECT_EQ(key, Core::hashString(0, "/materials/mirror.mat"));
    const auto tintOf = [this](const MirrorCamera& camera) {
        const auto* tint =
            dynamic_cast<const Render::VectorParameter*>(camera.pass()->stateSet()->find(intern("g_tint")));
        return tint != nullptr ? tint->getValue().x : -1.0f;
    };

    const auto first = makeCamera();
    ASSERT_NE(first->material(), nullptr);
    EXPECT_EQ(first->material()->id(), key);
    EXPECT_EQ(tintOf(*first), -1.0f) << "not loaded yet";
    EXPECT_TRUE(tickUntil([&] { return tintOf(*first) == 0.5f; }));

    const auto second = makeCamera();
    EXPECT_EQ(tintOf(*second), 0.5f);
    EXPECT_NE(second->pass()->stateSet()->find(intern("g_View")), nullptr);
}

TEST_F(MirrorCameras, CamerasShareOneDepthStencilThatTheLastReleasesAndTheNextMakesAgain)
{
    MirrorCamera::setBackBufferSize(64, 32);
    ASSERT_EQ(MirrorCamera::sharedDepthStencil(), nullptr);
    const std::uint32_t liveBefore = MirrorCamera::liveCount();
    std::size_t mark = logMark();
    auto first = makeCamera();
    auto second = makeCamera();
    EXPECT_EQ(MirrorCamera::liveCount(), liveBefore + 2);
    EXPECT_EQ(depthSurfacesSince(mark), std::vector<std::string>{"CreateDepthStencilSurface(64, 32, 75)"});
    Render::RenderTarget* shared = MirrorCamera::sharedDepthStencil();
    ASSERT_NE(shared, nullptr);
    EXPECT_EQ(first->pass()->depthStencil(), shared);
    EXPECT_EQ(second->pass()->depthStencil(), shared);

    // A new size makes the same target again; the same size does nothing.
    mark = logMark();
    MirrorCamera::setBackBufferSize(128, 64);
    EXPECT_EQ(depthSurfacesSince(mark), std::vector<std::string>{"CreateDepthStencilSurface(128, 64, 75)"});
    EXPECT_EQ(MirrorCamera::sharedDepthStencil(), shared);
    EXPECT_EQ(shared->width(), 128u);
    mark = logMark();
    MirrorCamera::setBackBufferSize(128, 64);
    EXPECT_TRUE(depthSurfacesSince(mark).empty());

    first.reset();
    EXPECT_EQ(MirrorCamera::sharedDepthStencil(), shared);
    EXPECT_EQ(second->pass()->depthStencil(), shared);
    second.reset();
    EXPECT_EQ(MirrorCamera::sharedDepthStencil(), nullptr);
    EXPECT_EQ(MirrorCamera::liveCount(), liveBefore);
    EXPECT_EQ(recording().liveDefaultPoolObjects(), 0u) << "the surface went with the last camera";

    // Without a target the size is only kept; the next camera makes the target at that size.
    MirrorCamera::setBackBufferSize(96, 48);
    EXPECT_EQ(MirrorCamera::backBufferWidth(), 96u);
    mark = logMark();
    const auto third = makeCamera();
    EXPECT_EQ(depthSurfacesSince(mark), std::vector<std::string>{"CreateDepthStencilSurface(96, 48, 75)"});
    ASSERT_NE(MirrorCamera::sharedDepthStencil(), nullptr);
    EXPECT_EQ(third->pass()->depthStencil(), MirrorCamera::sharedDepthStencil());
}

} // namespace
