// The view while no game scene is shown: its one pass, submitted only while it holds the
// client; the neutral answers of every other operation; and the shadow bias product every
// scene view publishes.
#include "../ClientConfigDoubles.h"

#include "client/View/NoSimView.h"
#include "client/View/View.h"
#include "core/RefPtr.h"
#include "platform/kit/Matrix4.h"
#include "render/Context.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

// A device that makes plain passes and records what is submitted to it.
class SubmitRecordingDevice final : public ClientTest::DeviceDouble {
public:
    SubmitRecordingDevice()
    {
        registerCreator(Render::Context::kTypeName,
                        [](Render::Device*, std::uint32_t) -> Core::ReferencedObject* { return new Render::Context(); });
    }
    void submit(Render::Context* context) override { submitted.push_back(context); }

    std::vector<Render::Context*> submitted;
};

class NoSimViewTest : public ::testing::Test {
protected:
    void SetUp() override { client.device = device.get(); }

    Core::RefPtr<SubmitRecordingDevice> device = Core::makeRef<SubmitRecordingDevice>();
    ClientTest::ClientDataDouble client;
    Core::RefPtr<Client::NoSimView> view = Core::makeRef<Client::NoSimView>();
};

TEST_F(NoSimViewTest, ItsOnePassIsSubmittedUntilRelease)
{
    view->init(&client);
    EXPECT_EQ(view->client(), &client);
    Render::Context* pass = view->pass();
    ASSERT_NE(pass, nullptr);
    EXPECT_STREQ(pass->passName(), "NoSimView");
    EXPECT_EQ(pass->device(), device.get());
    EXPECT_EQ(pass->materialKey(), 0u) << "no material";
    EXPECT_TRUE(pass->clearsTargets());
    EXPECT_TRUE(pass->batches().empty());

    view->render();
    view->render();
    EXPECT_EQ(device->submitted, (std::vector<Render::Context*>{pass, pass}));

    view->release();
    EXPECT_EQ(view->client(), nullptr);
    EXPECT_EQ(view->pass(), pass) << "the pass stays until the view goes";
    view->render();
    EXPECT_EQ(device->submitted.size(), 2u) << "nothing after release";
}

TEST_F(NoSimViewTest, WithoutADeviceThereIsNoPassAndNothingToSubmit)
{
    ClientTest::ClientDataDouble headless;
    view->init(&headless);
    EXPECT_EQ(view->pass(), nullptr);
    view->render();
    view->init(nullptr);
    view->render();
    EXPECT_TRUE(device->submitted.empty());
}

TEST_F(NoSimViewTest, EveryOtherOperationAnswersNeutrally)
{
    view->init(&client);
    Client::View& asView = *view;
    asView.enter();
    asView.update(12.5f);
    asView.cameraInput(3, 1);
    asView.focusCamera({1.0f, 2.0f, 3.0f, 1.0f});
    asView.followObject(77);
    asView.updateHoverInfo();
    asView.leave();
    EXPECT_TRUE(device->submitted.empty()) << "none of them renders";
    EXPECT_EQ(view->pass()->batches().size(), 0u);

    EXPECT_EQ(asView.cameraZoom(), 0.0f);
    EXPECT_EQ(asView.overviewLayer(), 0);

    // The three conversions leave a zero point.
    const Render::Vector4 point{3.0f, 4.0f, 5.0f, 1.0f};
    const auto isZero = [](const Render::Vector4& v) { return v.x == 0 && v.y == 0 && v.z == 0 && v.w == 0; };
    Render::Vector4 out = point;
    EXPECT_FALSE(asView.worldToMap(point, out));
    EXPECT_TRUE(isZero(out)) << "worldToMap";
    out = point;
    EXPECT_FALSE(asView.mapToWorld(point, out));
    EXPECT_TRUE(isZero(out)) << "mapToWorld";
    out = point;
    EXPECT_FALSE(asView.screenToGround(160.0f, 120.0f, out));
    EXPECT_TRUE(isZero(out)) << "screenToGround";

    // The others leave their output as it was.
    out = point;
    EXPECT_FALSE(asView.projectToScreen(point, out));
    EXPECT_FALSE(asView.mapToOverview(point, out));
    EXPECT_EQ(std::memcmp(&out, &point, sizeof out), 0);
    std::array<Render::Vector4, 4> corners{point, point, point, point};
    EXPECT_FALSE(asView.viewFootprint(corners));
    EXPECT_EQ(corners[3].x, point.x);
    std::vector<Client::MapSymbol> symbols(1);
    symbols[0].kind = 2;
    EXPECT_FALSE(asView.collectMapSymbols(symbols));
    ASSERT_EQ(symbols.size(), 1u);
    EXPECT_EQ(symbols[0].kind, 2u);
}

// p × M, the row-vector convention of the kit's matrices.
Render::Vector4 transform(const Render::Vector4& p, const kit::Matrix4& m)
{
    const float in[4] = {p.x, p.y, p.z, p.w};
    float out[4] = {};
    for (int column = 0; column < 4; ++column) {
        for (int row = 0; row < 4; ++row) {
            out[column] += in[row] * m[static_cast<std::size_t>(row * 4 + column)];
        }
    }
    return {out[0], out[1], out[2], out[3]};
}

TEST(ViewShadowTest, TheShadowViewProjectionMapsClipSpaceToTextureSpaceAfterTheCamera)
{
    // The shadow camera's view-projection doubles x and moves y down by 0.5; then the bias takes
    // clip x, y in −1 … 1 to u in 0 … 1 and v in 1 … 0 and adds the depth bias.
    const kit::Matrix4 viewProjection{2, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, -0.5f, 0, 1};
    const kit::Matrix4 product = Client::View::shadowViewProjection(viewProjection, 0.25f);
    struct Case {
        Render::Vector4 world;
        Render::Vector4 texture;
    };
    const Case cases[] = {
        {{0.5f, 1.5f, 0.5f, 1.0f}, {1.0f, 0.0f, 0.75f, 1.0f}},   // clip (1, 1)
        {{-0.5f, -0.5f, 0.0f, 1.0f}, {0.0f, 1.0f, 0.25f, 1.0f}}, // clip (−1, −1)
        {{0.0f, 0.5f, 1.0f, 1.0f}, {0.5f, 0.5f, 1.25f, 1.0f}},   // clip centre
    };
    for (const Case& c : cases) {
        const Render::Vector4 t = transform(c.world, product);
        EXPECT_FLOAT_EQ(t.x, c.texture.x);
        EXPECT_FLOAT_EQ(t.y, c.texture.y);
        EXPECT_FLOAT_EQ(t.z, c.texture.z);
        EXPECT_FLOAT_EQ(t.w, c.texture.w);
    }
}

} // namespace
