#pragma once
// A started client's view manager whose main view is scripted: its world lies 100 units along x
// from its map and its screen doubles the world. What the view shows is the derived view's
// choice (everything unless told). The fixture starts the harness's client, then the view
// manager with the game views on, and lets them go again.
#include "client/View/View.h"
#include "client/View/ViewMgr.h"
#include "support/ClientHarness.h"
#include "support/ClientServices.h"
#include "support/Eventually.h"

#include <gtest/gtest.h>

namespace ClientTest {

class ShiftingView : public Client::View {
public:
    void init(Client::ClientData*) override {}
    void release() override {}
    void render() override {}
    bool mapToWorld(const Render::Vector4& map, Render::Vector4& world) override
    {
        world = {map.x + 100.0f, map.y, map.z, 1.0f};
        return true;
    }
    bool projectToScreen(const Render::Vector4& world, Render::Vector4& screen) override
    {
        screen = {2.0f * world.x, 2.0f * world.y, 2.0f * world.z, 1.0f};
        return shows(world);
    }

protected:
    virtual bool shows(const Render::Vector4&) const { return true; }
};

template <class View>
class ShiftingViewMgr : public Client::ViewMgr {
protected:
    Core::RefPtr<Client::View> makeMainView(std::int32_t) override
    {
        return Core::RefPtr<Client::View>(Core::makeRef<View>().get());
    }
};

template <class View = ShiftingView>
class ShiftingViewsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(harness.start());
        ASSERT_TRUE(TestSupport::eventually(
            [&] {
                harness.frame();
                return views.init(harness.client.get());
            },
            "the view manager's start"));
        views.setGameViews(true);
    }
    void TearDown() override
    {
        views.setGameViews(false);
        views.release();
    }

    TestSupport::ClientServices services;
    TestSupport::ClientHarness harness;
    ShiftingViewMgr<View> views;
};

} // namespace ClientTest
