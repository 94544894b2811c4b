// The hot-slot keys in the running game: on the sea map the camera control lies under the HUD;
// Shift + 3 with the player's first convoy selected sends the convoy to slot 3 to the server
// thread, whose batch fills the slot on the client; with the second convoy selected, 3 alone
// selects the first again.
#include "GameFixture.h"
#include "RequestWatch.h"
#include "client/State/StateMgr.h"
#include "client/Ui/Observation.h"
#include "client/Ui/UiProxyGame.h"
#include "client/Ui/UiProxySet.h"
#include "database/Fleet/Convoy.h"
#include "database/Traders/PlayerData.h"
#include "database/Traders/Trader.h"
#include "platform/movie/MovieView.h"
#include "screens/views/GuiCameraControl.h"
#include "services/gui/CGFxPlayer.h"
#include "services/gui/Crc32.h"
#include "services/gui/GuiMovieBase.h"
#include "shared/DbAction/Cl2SvActionType.h"
#include "support/ClientServices.h"
#include "support/RuleWorld.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

using AppTest::GameHarness;
using AppTest::RequestWatch;
using Client::StateMgr;
using NGFxGUI::GuiCameraControl;

constexpr std::int32_t kThree = static_cast<std::int32_t>(0xCF97A249u);

class CameraControlGame : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(harness.coreStarted()); }

    GuiCameraControl* cameraControl()
    {
        for (const auto& movie : harness.player()->movies()) {
            auto* screen =
                NGFxGUI::guiCast<GuiCameraControl>(movie->findElement(NGFxGUI::crc32("_level0.cameracontrol")));
            if (screen != nullptr && !movie->isClosed()) {
                return screen;
            }
        }
        return nullptr;
    }
    void key(bool down, std::int32_t code)
    {
        harness.player()->handleKeyEvent({down ? movie::KeyEvent::kKeyDown : movie::KeyEvent::kKeyUp, code}, true);
        harness.frame();
    }

    TestSupport::ClientServices services;
    GameHarness harness{&AppTest::dataSetRules, AppTest::WithGui::Yes};
    RequestWatch watch{GameProbe::serverQueue(*harness.game)};
};

TEST_F(CameraControlGame, ShiftThreeStoresTheConvoyOnTheServerAndThreeSelectsItAgain)
{
    ASSERT_TRUE(harness.start());
    ASSERT_TRUE(harness.startGame([](Server::ServerData& server, std::uint32_t step, const Shared::NewGameSettings&) {
        return TestSupport::RuleWorld::build(server.rules(), step, {});
    }));
    Client::Client::Data& client = harness.client();
    StateMgr& states = *client.getStateMgr();
    ASSERT_TRUE(harness.framesUntil([&] { return cameraControl() != nullptr; }, "the camera control"));
    // Entering the sea map's view brought the loading screen back (modal: no key passes it); the
    // view's first picture, which the recording device never draws, takes it away.
    client.getUiProxies()->game().onGameShown();
    ASSERT_TRUE(harness.framesUntil([&] { return !states.isWindowOpen(Client::UiProxyGame::kLoadingWindow); },
                                    "the loading screen gone"));

    Database::Trader& player = *states.observation().localPlayer();
    std::vector<Database::Convoy*> convoys;
    for (const auto& own : player.convoys) {
        if (own) {
            convoys.push_back(own.get());
        }
    }
    ASSERT_GE(convoys.size(), 2u) << "the world gives the player two convoys";
    ASSERT_TRUE(player.playerData);
    ASSERT_EQ(player.playerData->convoyInSlot(3), nullptr);

    states.selectConvoy(convoys[0]);
    harness.frame();
    key(true, GuiCameraControl::kShiftKey);
    ASSERT_TRUE(cameraControl()->shiftHeld());
    key(true, kThree);
    key(false, kThree);
    key(false, GuiCameraControl::kShiftKey);
    ASSERT_TRUE(harness.framesUntil([&] { return watch.saw(Shared::Cl2SvActionType::PlayerConvoyToSlot); },
                                    "the hot-slot request on the server"));
    ASSERT_TRUE(harness.framesWithServerSteps([&] { return player.playerData->convoyInSlot(3) == convoys[0]; },
                                              "the server's batch with the filled slot"));

    states.selectConvoy(convoys[1]);
    harness.frame();
    ASSERT_EQ(states.observation().convoy(), convoys[1]);
    key(true, kThree);
    EXPECT_EQ(states.observation().convoy(), convoys[0]) << "3 alone selects the stored convoy";
    key(false, kThree);

    ASSERT_TRUE(states.requestState(StateMgr::kMainMenu));
    ASSERT_TRUE(harness.framesUntil([&] { return states.currentState() == StateMgr::kMainMenu; }, "the main menu"));
}

} // namespace
