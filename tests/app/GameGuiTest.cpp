// The game with its GUI: the client's player reads the bundled movies, the game's start registers
// the built screens with it, and the main menu's movie opens when the state machine gets there.
#include "GameFixture.h"
#include "client/State/StateMgr.h"
#include "screens/trade/GuiTrade.h"
#include "services/gui/GuiMovieBase.h"
#include "support/ClientServices.h"

#include <gtest/gtest.h>

namespace {

using AppTest::GameHarness;
using Client::StateMgr;

TEST(GameGui, TheStartGivesTheClientAPlayerWithTheBuiltScreensAndTheMainMenuOpensInIt)
{
    TestSupport::ClientServices services;
    GameHarness harness{&AppTest::dataSetRules, AppTest::WithGui::Yes};
    ASSERT_TRUE(harness.coreStarted());
    ASSERT_TRUE(harness.start());
    NGFxGUI::CGFxPlayer* player = harness.player();
    ASSERT_NE(player, nullptr);
    EXPECT_TRUE(player->hasScreenFactory(NGFxGUI::GuiTrade::kTypeName));
    StateMgr& states = *harness.client().getStateMgr();
    ASSERT_TRUE(harness.framesUntil([&] { return states.currentState() == StateMgr::kMainMenu; }, "the main menu"));
    ASSERT_TRUE(harness.framesUntil(
        [&] {
            for (const auto& movie : player->movies()) {
                if (!movie->isClosed() && movie->instance() != nullptr) {
                    return true;
                }
            }
            return false;
        },
        "an open movie of the main menu"));
}

} // namespace
