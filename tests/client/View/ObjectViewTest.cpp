// The object preview on the recording device: its pass into the screen's own targets, its
// parameter copies, its objects, a second init, release, and a projection that keeps its first
// value.
#include "Object/ObjectFixture.h"

#include "client/View/Helper/GameCam.h"
#include "client/View/Helper/RenderHelper.h"
#include "client/View/Object/Objects.h"
#include "client/View/ObjectView.h"
#include "client/View/ParameterSet.h"
#include "client/View/ParameterSetting.h"
#include "client/View/TimeData.h"
#include "core/Hash.h"
#include "platform/animation/Transform.h"
#include "render/Context.h"
#include "render/MatrixParameter.h"
#include "render/RenderTarget.h"
#include "render/Texture.h"

#include <gtest/gtest.h>

namespace {

using Client::ObjectView;

// Puts an object preview through its life on a client with a hand-made configuration and checks
// what its pass, parameters and objects hold at each stage. SetUp places one light in the
// configured context and a day curve for it among the configured sets, so that init has a
// parameter to copy and a curve to read. The preview starts without an init, and each test calls
// init before it asks for the pass, the targets or a matrix. The fixture shares the light with the
// configuration, so a test can tell the configured parameter from the preview's copy by pointer
// and by value.
class ObjectViewTest : public ObjectTest::ObjectFixture {
protected:
    void SetUp() override
    {
        ObjectFixture::SetUp();
        context = Core::makeRef<Render::StateSet>();
        light = Core::makeRef<Render::VectorParameter>("g_lightColor", Render::Vector4{1.0f, 1.0f, 1.0f, 1.0f});
        context->add(light.get());
        parts->config.data.contextParameters = context;
        // The configured day drives the light from black at 0 to white at 1.
        auto set = Core::makeRef<Client::ParameterSet>("set_default_town");
        auto curve = Core::makeRef<Client::TimeData>();
        curve->times = {0.0f, 1.0f};
        // Only the row at time 1 is written below. The row at time 0 keeps what resize gives it.
        curve->values.resize(2);
        static_cast<Render::Vector4&>(curve->values[1]) = {1.0f, 1.0f, 1.0f, 1.0f};
        set->settings.push_back(Core::makeRef<Client::ParameterSetting>(light.get(), curve.get()));
        parts->config.parameterSetsByName["set_default_town"] = set;
        // As the shipyard screen makes its camera.
        Shared::CameraView& record = rules->cameraViews.views[Shared::CameraViewData::ShipyardPreview];
        // The record is a reference into the rules, so these fields change the rules' own entry
        // too. The defaults go in first, as assigning them later would wipe out the fields set
        // below.
        record = Client::GameCam::defaultRecord();
        record.position = {0.0f, 15.0f, -40.0f, 1.0f};
        record.target = {0.0f, 5.0f, 0.0f, 1.0f};
        record.minDist = 15.0f;
        record.maxDist = 60.0f;
        record.nearDist = 1.0f;
        record.farDist = 300.0f;
        record.fov = 45.0f;
        camera = Core::makeRef<Client::GameCam>(&client);
        camera->configure(record);
        camera->setMode(Client::GameCam::Preview);
        camera->setAutoTurnRate(0.5f);
        preview = Core::makeRef<ObjectView>();
    }
    void TearDown() override
    {
        // The preview lets go first, while its camera and client still exist. The early return in
        // the first test brings a preview here that never had an init.
        preview->release();
        preview.reset();
        camera.reset();
        parts->config.parameterSetsByName.clear();
        parts->config.data.contextParameters.reset();
        light.reset();
        context.reset();
        ObjectFixture::TearDown();
    }
    void initShipyard()
    {
        preview->init(&client, ObjectView::kShipyardPass, ObjectView::kShipyardTarget, ObjectView::kShipyardDepth,
                      camera.get());
    }
    // Reads the main pass without a check, so init must have run. The cast gives null for a
    // parameter of another type as well, so a non-null result proves both the name and the type.
    const Render::MatrixParameter* matrix(const char* name) const
    {
        return dynamic_cast<const Render::MatrixParameter*>(
            preview->mainPass()->stateSet()->find(ObjectTest::intern(name)));
    }

    Core::RefPtr<Render::StateSet> context;
    Core::RefPtr<Render::VectorParameter> light;
    Core::RefPtr<Client::GameCam> camera;
    Core::RefPtr<ObjectView> preview;
};

TEST_F(ObjectViewTest, ThePreviewDrawsIntoTheScreensTargetsWithItsOwnCopyOfTheDay)
{
    mountBundledRenderData();
    // A fatal failure inside the helper ends only the helper, so the test has to ask for it and
    // return by itself.
    if (HasFatalFailure()) {
        return;
    }
    initShipyard();
    ASSERT_NE(preview->mainPass(), nullptr);
    EXPECT_EQ(preview->mainPass(), preview->renderHelper()->pass(1));
    ASSERT_NE(preview->colourTarget(), nullptr);
    ASSERT_NE(preview->depthTarget(), nullptr);
    EXPECT_EQ(preview->mainPass()->renderTargetCount(), 1u);
    EXPECT_EQ(preview->mainPass()->renderTarget(0), preview->colourTarget());
    EXPECT_EQ(preview->mainPass()->depthStencil(), preview->depthTarget());
    ASSERT_NE(preview->colourTarget()->texture(), nullptr);
    EXPECT_EQ(preview->colourTarget()->texture()->id(), Core::hashString(0, "/rendertarget/objects_shipyard.rt"));
    EXPECT_EQ(preview->depthTarget()->texture()->id(), Core::hashString(0, "/rendertarget/objects_shipyardds.rt"));
    EXPECT_STREQ(preview->colourTargetName(), "/rendertarget/objects_shipyard.rt");

    for (const char* name : {"g_Projection", "g_View", "g_ViewProjection", "g_ViewInverse", "g_ShadowViewProjection"}) {
        EXPECT_NE(matrix(name), nullptr) << name;
    }
    // The pass reads the preview's copy of the light, set to the middle of the day; the
    // configured parameter is left as it was.
    const auto* copy = dynamic_cast<const Render::VectorParameter*>(
        preview->mainPass()->stateSet()->find(ObjectTest::intern("g_lightColor")));
    ASSERT_NE(copy, nullptr);
    // The pass must hold the very object that stands in the local parameters, so that a value set
    // there reaches the drawing without touching the configured light.
    EXPECT_NE(copy, light.get());
    EXPECT_EQ(preview->localParameters()->find(ObjectTest::intern("g_lightColor")), copy);
    // Half way between 0 at time 0 and 1 at time 1 the curve gives 0 × 0.5 + 1 × 0.5 = 0.5.
    EXPECT_NEAR(copy->getValue().x, 0.5f, 1e-5f);
    EXPECT_EQ(light->getValue().x, 1.0f);

    // Objects take the counter as their ids.
    Components::Asset* ship = addAsset("ship", {"ROOT_NODE", "body"});
    EXPECT_EQ(preview->createObject(ship, anim::Transform::identity()), 1u);
    EXPECT_EQ(preview->createObject(ship, anim::Transform::identity()), 2u);
    EXPECT_EQ(preview->createObject(nullptr, anim::Transform::identity()), 0u) << "no asset, no object";
    ASSERT_NE(preview->objects(), nullptr);
    EXPECT_NE(preview->objects()->find(1), nullptr);
    EXPECT_NE(preview->objects()->find(2), nullptr);
    // Nothing is compared for this frame: it only has to run through with two objects present,
    // with render called between beginFrame and endFrame.
    preview->update(0.5f);
    device->beginFrame();
    preview->render();
    device->endFrame();
}

TEST_F(ObjectViewTest, ASecondInitChangesNothingAndTheProjectionKeepsItsFirstValue)
{
    initShipyard();
    Render::Context* pass = preview->mainPass();
    const auto other = Core::makeRef<Client::GameCam>(&client);
    preview->init(&client, ObjectView::kCartDepotPass, ObjectView::kCartDepotTarget, ObjectView::kCartDepotDepth,
                  other.get());
    EXPECT_EQ(preview->camera(), camera.get());
    EXPECT_EQ(preview->mainPass(), pass);
    EXPECT_STREQ(preview->colourTargetName(), "/rendertarget/objects_shipyard.rt");

    // Copied by value, so the later updates cannot change what they are compared with. The
    // parameter holds the transpose of the camera's matrix, hence transpose4 in the comparisons.
    const kit::Matrix4 projection = matrix("g_Projection")->getValue();
    EXPECT_EQ(projection, kit::transpose4(camera->getCamera()->projection));
    // The screen sets its own shape and field of view afterwards: the preview keeps its projection.
    Render::Camera& renderCamera = *camera->getCamera();
    renderCamera.fov = 20.0f;
    renderCamera.aspect = 1.83f;
    // The new shape and angle reach the camera's matrix through applyMode. The assertion after it
    // makes sure the matrix did change, since otherwise an unchanged parameter would prove
    // nothing.
    renderCamera.applyMode();
    ASSERT_NE(kit::transpose4(renderCamera.projection), projection);
    preview->update(1.0f);
    preview->update(2.0f);
    EXPECT_EQ(matrix("g_Projection")->getValue(), projection);
    EXPECT_EQ(matrix("g_View")->getValue(), kit::transpose4(renderCamera.view)) << "the view follows the camera";
}

TEST_F(ObjectViewTest, AfterReleaseNothingIsDrawnOrMadeAndATargetlessPreviewStillRuns)
{
    initShipyard();
    preview->release();
    EXPECT_EQ(preview->client(), nullptr);
    EXPECT_EQ(preview->objects(), nullptr);
    preview->update(1.0f);
    device->beginFrame();
    preview->render();
    device->endFrame();
    // The asset is a real one here, so the 0 comes from the released state and not from a missing
    // asset.
    EXPECT_EQ(preview->createObject(addAsset("ship"), anim::Transform::identity()), 0u);

    // Without target names the pass has no targets of its own, and the preview still runs.
    preview->init(&client, "NoTargets", nullptr, nullptr, camera.get());
    EXPECT_EQ(preview->colourTarget(), nullptr);
    EXPECT_EQ(preview->depthTarget(), nullptr);
    // This is the first object made in the test: the refused call above used up no id.
    EXPECT_EQ(preview->createObject(addAsset("ship"), anim::Transform::identity()), 1u);
    preview->update(1.0f);
    device->beginFrame();
    preview->render();
    device->endFrame();
}

} // namespace
