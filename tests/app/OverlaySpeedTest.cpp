// The fast-forward key through the main overlay and the server thread: held down, the overlay's
// speed request reaches the server and the game runs at the fast speed, which comes back to the
// client's timer; released, the server returns to the speed from before.
#include "GameFixture.h"
#include "client/Simulation/Simulation.h"
#include "client/State/StateMgr.h"
#include "client/Ui/Observation.h"
#include "client/UserOptions.h"
#include "screens/hud/GuiMainOverlay.h"
#include "services/gui/CGFxPlayer.h"
#include "services/gui/Crc32.h"
#include "services/gui/GuiMovieBase.h"
#include "shared/Sync/StepTimer.h"
#include "support/ClientServices.h"
#include "support/RuleWorld.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

using AppTest::GameHarness;
using Client::StateMgr;

class OverlaySpeed : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(harness.coreStarted()); }

    // Declared before the harness, so it is constructed first and destroyed last: the services
    // outlive the game that runs over them.
    TestSupport::ClientServices services;
    GameHarness harness{&AppTest::dataSetRules, AppTest::WithGui::Yes};
};

TEST_F(OverlaySpeed, TheFastForwardKeyRaisesTheServersSpeedWhileItIsHeld)
{
    ASSERT_TRUE(harness.start());
    Client::Client::Data& client = harness.client();
    client.getUserOptions()->current.values.game.pauseTrade = false;
    ASSERT_TRUE(harness.startGame([](Server::ServerData& server, std::uint32_t step, const Shared::NewGameSettings&) {
        return TestSupport::RuleWorld::build(server.rules(), step, {});
    }));
    NGFxGUI::GuiMainOverlay* overlay = nullptr;
    // The overlay is looked for again each frame, in every open movie, until one has it. A movie
    // without the element, or with one of another type, is passed over. The pointer is set inside
    // the predicate, so it can be used only after this wait has succeeded.
    ASSERT_TRUE(harness.framesUntil(
        [&] {
            for (const auto& open : harness.player()->movies()) {
                if (auto* found = NGFxGUI::guiCast<NGFxGUI::GuiMainOverlay>(
                        open->findElement(NGFxGUI::crc32("_level0.overlay")))) {
                    overlay = found;
                    return true;
                }
            }
            return false;
        },
        "the main overlay"));
    // Without a simulation the timer stays null, and the assertion below ends the test before
    // anything reads through it.
    Shared::StepTimer* timer = client.getSimulation() != nullptr ? client.getSimulation()->timer() : nullptr;
    ASSERT_NE(timer, nullptr);
    const std::int32_t before = timer->speedIndex();
    constexpr std::int32_t kFastNormal = 4;
    // If the game already ran at index 4, the first wait below would be met at once, without the
    // key having done anything.
    ASSERT_NE(before, kFastNormal);

    overlay->onKeyDown(NGFxGUI::GuiMainOverlay::kFastForwardKey);
    // The key is still down here: its release comes only after this wait, so the fast speed is
    // seen while it is held.
    ASSERT_TRUE(harness.framesWithServerSteps([&] { return timer->speedIndex() == kFastNormal; },
                                              "the fast speed from the server"));
    overlay->onKeyUp(NGFxGUI::GuiMainOverlay::kFastForwardKey);
    // Compared with the index read before the key press, not a fixed number, so the start speed
    // may change as long as it isn't 4.
    ASSERT_TRUE(harness.framesWithServerSteps([&] { return timer->speedIndex() == before; },
                                              "the speed from before, once the key is up"));
}

} // namespace
