// The main HUD's game-speed buttons in a running game: each press goes through the game proxy's
// request to the server thread, which steps the game's speed one way and the other; the client's
// timer shows each step once the server's batch is back.
#include "GameFixture.h"
#include "client/Simulation/Simulation.h"
#include "client/UserOptions.h"
#include "screens/hud/GuiHud.h"
#include "services/gui/GuiMovieBase.h"
#include "shared/Sync/StepTimer.h"
#include "support/ClientServices.h"
#include "support/RuleWorld.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

using AppTest::GameHarness;

class HudSpeedButtons : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(harness.coreStarted()); }

    TestSupport::ClientServices services;
    GameHarness harness{&AppTest::dataSetRules, AppTest::WithGui::Yes};
};

TEST_F(HudSpeedButtons, TheMinusAndPlusButtonsStepTheServersSpeedDownAndUpAgain)
{
    ASSERT_TRUE(harness.start());
    Client::Client::Data& client = harness.client();
    client.getUserOptions()->current.values.game.pauseTrade = false;
    ASSERT_TRUE(harness.startGame([](Server::ServerData& server, std::uint32_t step, const Shared::NewGameSettings&) {
        return TestSupport::RuleWorld::build(server.rules(), step, {});
    }));
    NGFxGUI::GuiHud* hud = nullptr;
    ASSERT_TRUE(harness.framesUntil(
        [&] { return (hud = harness.openScreen<NGFxGUI::GuiHud>("_level0.hud")) != nullptr; }, "the HUD"));
    Shared::StepTimer* timer = client.getSimulation() != nullptr ? client.getSimulation()->timer() : nullptr;
    ASSERT_NE(timer, nullptr);
    ASSERT_TRUE(harness.framesWithServerSteps([&] { return timer->speedIndex() >= 0; }, "the game's speed"));
    const std::int32_t before = timer->speedIndex();
    // The ordinary speeds run 0..3: step away from the end the game starts at, then back.
    const bool downFirst = before > 0;
    NGFxGUI::GuiFocusElement* minus = hud->elementAt("board_l.button_minus");
    NGFxGUI::GuiFocusElement* plus = hud->elementAt("board_l.button_plus");
    ASSERT_NE(minus, nullptr);
    ASSERT_NE(plus, nullptr);

    harness.press(downFirst ? *minus : *plus);
    const std::int32_t stepped = downFirst ? before - 1 : before + 1;
    ASSERT_TRUE(harness.framesWithServerSteps([&] { return timer->speedIndex() == stepped; },
                                              "the speed one step away"));
    harness.press(downFirst ? *plus : *minus);
    ASSERT_TRUE(harness.framesWithServerSteps([&] { return timer->speedIndex() == before; },
                                              "the speed from before"));
}

} // namespace
