// The view manager: its start over the world-map asset, the towns it places, the order of the
// views' calls as it switches them (recording view doubles) and the forwarders without a view.
#include "client/View/NoSimView.h"
#include "client/View/ViewMgr.h"
#include "render/TimeParameter.h"
#include "client/View/ScaledTimeParameter.h"
#include "shared/Data/Files/DataMgr.h"
#include "support/ClientHarness.h"
#include "support/RecordedReports.h"
#include "support/WorldMapAsset.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using Client::ViewMgr;
using TestSupport::ClientHarness;

using Log = std::vector<std::string>;

// A game view that logs its calls under its name.
class RecordingView : public Client::View {
public:
    RecordingView(std::string name, std::shared_ptr<Log> log) : m_name(std::move(name)), m_log(std::move(log)) {}
    ~RecordingView() override { m_log->push_back(m_name + " gone"); }

    void init(Client::ClientData*) override { m_log->push_back(m_name + " init"); }
    void release() override { m_log->push_back(m_name + " release"); }
    void enter() override { m_log->push_back(m_name + " enter"); }
    void leave() override { m_log->push_back(m_name + " leave"); }
    void update(float) override { m_log->push_back(m_name + " update"); }
    void render() override { m_log->push_back(m_name + " render"); }

private:
    std::string m_name;
    std::shared_ptr<Log> m_log;
};

// The manager with recording game views: each generation of views is numbered.
class RecordingViewMgr : public ViewMgr {
public:
    std::shared_ptr<Log> log = std::make_shared<Log>();
    int generation = 0;

protected:
    Core::RefPtr<Client::View> makeMainView(std::int32_t kind) override
    {
        if (kind == kSeaMap) {
            ++generation;
        }
        const char* name = kind == kSeaMap ? "sea" : kind == kTown ? "town" : "battle";
        return Core::RefPtr<Client::View>(Core::makeRef<RecordingView>(name + std::to_string(generation), log).get());
    }
};

// A started client, a manager of the test's own polled to its start on it.
class ViewMgrTest : public ::testing::Test {
protected:
    ::testing::AssertionResult started(ViewMgr& views)
    {
        return TestSupport::eventually(
            [&] {
                harness.frame();
                return views.init(harness.client.get());
            },
            "the view manager's start");
    }

    TestSupport::ClientServices services;
    ClientHarness harness;
};

TEST(ViewMgrStartTest, TheTownsArePlacedFromTheWorldMapOnALaterCallThanTheFirst)
{
    TestSupport::ClientServices services;
    // Town 5 has no node of its own; "town05x" would match it by its first six characters, but
    // "town05" comes first in node order only for town 5's own name: here town 6's node is
    // "town06" and town 5 is left to its cell.
    ClientHarness harness(TestSupport::worldMapFiles({{10, 1, -20}, {12, 1, -22}, {14, 1, -24}, {16, 1, -26},
                                                      {18, 1, -28}}));
    harness.ruleTables->towns.resize(6);
    harness.ruleTables->towns[5].approachX = 30;
    harness.ruleTables->towns[5].approachY = 40;
    ASSERT_TRUE(harness.start());

    ViewMgr views;
    EXPECT_FALSE(views.init(harness.client.get())) << "the first call only makes the world map's mesh";
    EXPECT_FALSE(views.isInitialised());
    ASSERT_TRUE(TestSupport::eventually(
        [&] {
            harness.frame();
            return views.init(harness.client.get());
        },
        "the towns placed"));
    ASSERT_EQ(views.townPositions().size(), 6u);
    for (std::size_t i = 0; i < 5; ++i) {
        const Render::Vector4& at = views.townPositions()[i];
        EXPECT_EQ(at.x, 10.0f + 2.0f * static_cast<float>(i)) << i;
        EXPECT_EQ(at.y, 1.0f) << i;
        EXPECT_EQ(at.z, -20.0f - 2.0f * static_cast<float>(i)) << i;
        EXPECT_EQ(at.w, 1.0f) << i;
    }
    const Render::Vector4& fifth = views.townPositions()[5];
    EXPECT_EQ(fifth.x, 60.0f);
    EXPECT_EQ(fifth.y, 5.0f);
    EXPECT_EQ(fifth.z, -80.0f);
    EXPECT_EQ(fifth.w, 1.0f);

    // Started: the view without a simulation and the two time parameters exist.
    ASSERT_NE(views.noSimView(), nullptr);
    EXPECT_EQ(views.noSimView()->client(), harness.client.get());
    EXPECT_NE(views.timeParameter(), nullptr);
    EXPECT_NE(views.scaledTimeParameter(), nullptr);
    EXPECT_TRUE(views.init(nullptr)) << "once started it answers at once";
    views.release();
    EXPECT_FALSE(views.isInitialised());
    EXPECT_EQ(views.noSimView(), nullptr);
}

TEST(ViewMgrStartTest, WithoutTheWorldMapAssetTheStartNeverEndsAndSaysNothing)
{
    TestSupport::ClientServices services;
    TestSupport::RecordedReports reports;
    ClientHarness harness({}, false);
    for (int i = 0; i < 30; ++i) {
        EXPECT_FALSE(harness.createOnce());
    }
    EXPECT_FALSE(harness.client->getViewMgr()->isInitialised());
    EXPECT_FALSE(reports.said("fallback asset")) << "the world map is looked up without the fallback";
}

TEST_F(ViewMgrTest, SwitchingLeavesTheCurrentViewAndEntersTheNewOneEvenWhenItIsTheSame)
{
    ASSERT_TRUE(harness.start());
    RecordingViewMgr views;
    ASSERT_TRUE(started(views));
    Log& log = *views.log;

    views.enterTownView();
    EXPECT_EQ(views.currentKind(), ViewMgr::kNone) << "no game views yet: nothing";
    views.setGameViews(true);
    EXPECT_EQ(log, (Log{"sea1 init", "town1 init", "battle1 init"}));
    log.clear();
    views.enterTownView();
    views.enterTownView();
    views.enterSeaMapView();
    EXPECT_EQ(log, (Log{"town1 enter", "town1 leave", "town1 enter", "town1 leave", "sea1 enter"}));
    EXPECT_EQ(views.currentKind(), ViewMgr::kSeaMap);
    EXPECT_EQ(views.currentView(), views.seaMapView());

    // Released while current: its release only, never its leave; nothing is current after.
    log.clear();
    views.setGameViews(false);
    // The current one goes last, with the current pointer.
    EXPECT_EQ(log, (Log{"sea1 release", "town1 release", "battle1 release", "town1 gone", "battle1 gone",
                        "sea1 gone"}));
    EXPECT_EQ(views.currentKind(), ViewMgr::kNone);
    EXPECT_EQ(views.currentView(), nullptr);
    log.clear();
    views.enterNoSimView();
    EXPECT_TRUE(log.empty()) << "no leave on a view that is gone";
    EXPECT_EQ(views.currentKind(), ViewMgr::kNoSim);
}

TEST_F(ViewMgrTest, ReplacedGameViewsAreNotReleasedAndACurrentOneIsLeftSafely)
{
    ASSERT_TRUE(harness.start());
    RecordingViewMgr views;
    ASSERT_TRUE(started(views));
    Log& log = *views.log;
    views.setGameViews(true);
    views.enterSeaBattleView();
    log.clear();

    // New views over the held ones: the old ones get no release; the current one stays alive
    // until the next switch leaves it.
    views.setGameViews(true);
    EXPECT_EQ(log, (Log{"sea1 gone", "town1 gone", "sea2 init", "town2 init", "battle2 init"}));
    log.clear();
    views.enterNoSimView();
    EXPECT_EQ(log, (Log{"battle1 leave", "battle1 gone"}));
    EXPECT_EQ(views.currentKind(), ViewMgr::kNoSim);
}

TEST_F(ViewMgrTest, UpdateAndRenderReachTheCurrentViewAndTheForwardersNeedOne)
{
    ASSERT_TRUE(harness.start());
    RecordingViewMgr views;
    Render::Vector4 out{7, 7, 7, 7};
    EXPECT_FALSE(views.mapToWorld({1, 2, 3, 1}, out));
    EXPECT_FALSE(views.worldToMap({1, 2, 3, 1}, out));
    EXPECT_FALSE(views.projectToScreen({1, 2, 3, 1}, out));
    EXPECT_EQ(out.x, 7.0f) << "the output untouched";
    const Database::Vector4 heard = views.soundPosition({3, 0, 4, 1});
    EXPECT_EQ(heard.x, 3.0f) << "without a view a sound plays where it is";
    views.update(1.0f);
    views.render(); // nothing current, no previews: nothing

    ASSERT_TRUE(started(views));
    views.setGameViews(true);
    views.enterTownView();
    Log& log = *views.log;
    log.clear();
    views.update(2.0f);
    views.render();
    EXPECT_EQ(log, (Log{"town1 update", "town1 render"}));
    EXPECT_FALSE(views.mapToWorld({1, 2, 3, 1}, out)) << "a view without the conversion answers neutrally";
    views.release();
    EXPECT_EQ(views.currentView(), nullptr);
}

} // namespace
