// The logbook in the running game: a convoy of the player lying idle in its town for more than
// three days shows as an advisor warning on the advisor page, whose opening asks the server for
// fresh advisor data of the town; choosing the row closes the logbook and selects the convoy.
#include "GameFixture.h"
#include "RequestWatch.h"
#include "client/State/StateMgr.h"
#include "client/Ui/Observation.h"
#include "client/Ui/UiProxySet.h"
#include "platform/movie/MovieView.h"
#include "client/Simulation/Simulation.h"
#include "database/Fleet/Convoy.h"
#include "database/Towns/Town.h"
#include "database/World/World.h"
#include "services/gui/GuiMessage.h"
#include "shared/Sync/Translation.h"
#include "screens/logbook/GuiLogbook.h"
#include "services/gui/Crc32.h"
#include "services/gui/GuiMovieBase.h"
#include "shared/DbAction/Cl2SvActionType.h"
#include "support/ClientServices.h"
#include "support/RuleWorld.h"
#include "support/TestWorld.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

using AppTest::GameHarness;
using Client::StateMgr;
using NGFxGUI::GuiLogbook;

class LogbookAdvisor : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(harness.coreStarted()); }

    GuiLogbook* screen() const
    {
        NGFxGUI::CGFxPlayer* player = harness.player();
        if (player == nullptr) {
            return nullptr;
        }
        for (const auto& movie : player->movies()) {
            if (!movie->isClosed()) {
                if (auto* found = NGFxGUI::guiCast<GuiLogbook>(movie->findElement(NGFxGUI::crc32("_level0.logbook")))) {
                    return found;
                }
            }
        }
        return nullptr;
    }
    // The advisor row of the convoy with the idle code, none while there is none.
    static NGFxGUI::AdvisorListItem* idleRow(const GuiLogbook& logbook, std::int32_t convoyId)
    {
        for (std::int32_t i = 0; i < logbook.advisorList()->itemCount(); ++i) {
            NGFxGUI::GuiListItem* item = logbook.advisorList()->itemAt(i);
            auto* row = item != nullptr
                            ? static_cast<NGFxGUI::AdvisorListItem*>(item->cast(NGFxGUI::AdvisorListItem::kTypeId))
                            : nullptr;
            if (row != nullptr && row->recordId == convoyId && !row->events.empty() &&
                row->events.front().code == Client::UiProxyLogbook::kCodeConvoyIdle) {
                return row;
            }
        }
        return nullptr;
    }

    TestSupport::ClientServices services;
    mutable GameHarness harness{&AppTest::dataSetRules, AppTest::WithGui::Yes};
    AppTest::RequestWatch watch{GameProbe::serverQueue(*harness.game)};
};

TEST_F(LogbookAdvisor, AConvoyIdleForMoreThanThreeDaysIsWarnedOfAndItsRowSelectsIt)
{
    ASSERT_TRUE(harness.start());
    Client::Client::Data& client = harness.client();
    StateMgr& states = *client.getStateMgr();
    // A world of the rule tables: it has no campaign history, so no opening film holds the game
    // paused, and the server's steps move the world's time on. The player's convoy in town 0
    // waits at anchor for orders, as one that has come into port.
    ASSERT_TRUE(harness.startGame([](Server::ServerData& server, std::uint32_t step, const Shared::NewGameSettings&) {
        return TestSupport::RuleWorld::build(server.rules(), step, [](TestSupport::TestWorld& plan) {
            plan.convoyAt(0).setState(Database::Convoy::kStateAwaitingLogic);
        });
    }));

    Database::Trader& player = *states.observation().localPlayer();
    Client::UiProxySet& proxies = *client.getUiProxies();
    Database::Convoy* lying = nullptr;
    for (const auto& own : player.convoys) {
        if (own && own->getTown() != nullptr && !own->ships().empty()) {
            lying = own.get();
        }
    }
    ASSERT_NE(lying, nullptr) << "the world gives the player a convoy in a town";
    const auto convoyId = static_cast<std::int32_t>(client.getTranslation()->idOf(*lying));
    // The logbook asks for the advisor data of the observed town. Entering the town shows the
    // loading screen, which pauses the game until the town view's first picture takes it away;
    // the recording device draws none, so the test takes it away as the game's start does.
    states.observation().observeTown(lying->getTown());
    ASSERT_TRUE(harness.framesUntil([&] { return states.currentState() == StateMgr::kTown; }, "the town"));
    proxies.game().onGameShown();
    const Database::World* world = client.getSimulation()->world();
    ASSERT_NE(world, nullptr);
    ASSERT_TRUE(harness.framesUntil(
        [&] {
            harness.serverTicks += 10 * GameHarness::kFrequency;
            return world->worldTime() > lying->arrivalTime() + Client::UiProxyLogbook::kIdleSteps;
        },
        "three days and a step at anchor"));

    proxies.logbookWindow().setOpen(true, GuiLogbook::kAdvisorPage);
    ASSERT_TRUE(harness.framesUntil([&] { return screen() != nullptr; }, "the logbook's screen"));
    GuiLogbook& logbook = *screen();
    EXPECT_EQ(logbook.currentPage(), GuiLogbook::kAdvisorPage);
    ASSERT_TRUE(harness.framesWithServerSteps([&] { return watch.saw(Shared::Cl2SvActionType::RequestAdvisor); },
                                              "the advisor request on the server"));
    // The opening asked the server for the advisor data of the town; the page shows the idle
    // convoy's warning.
    ASSERT_TRUE(harness.framesWithServerSteps([&] { return idleRow(logbook, convoyId) != nullptr; },
                                              "the idle convoy's warning"));

    logbook.advisorList()->selectById(idleRow(logbook, convoyId)->id);
    logbook.advisorList()->post(NGFxGUI::GuiMessage::kChanged);
    ASSERT_TRUE(harness.framesUntil([&] { return !proxies.logbookWindow().isOpen(); }, "the logbook closed"));
    EXPECT_EQ(states.observation().convoy(), lying) << "the convoy is selected";
    states.observation().observeTown(nullptr);
    ASSERT_TRUE(states.requestState(StateMgr::kMainMenu));
    ASSERT_TRUE(harness.framesUntil([&] { return states.currentState() == StateMgr::kMainMenu; }, "the main menu"));
}

} // namespace
