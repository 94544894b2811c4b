// A game saved from the in-game menu, with the real game and its server thread: the save reaches
// the server, comes back as the saved game the client writes into the user's folder, is listed
// by the load-and-save screen under its name after the game was left, and loads: its bytes go to
// the server in the load request.
#include "GameFixture.h"
#include "RequestWatch.h"
#include "client/Action/Send/ActionGame.h"
#include "client/Action/Send/SendActionQueue.h"
#include "client/State/StateMgr.h"
#include "client/Ui/Observation.h"
#include "client/Ui/UiProxySet.h"
#include "services/integration/Saves/ListGamesRequest_Win32.h"
#include "shared/DbAction/ActionMessage.h"
#include "shared/DbAction/Cl2SvActionType.h"
#include "support/ClientServices.h"
#include "support/RuleWorld.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <mutex>
#include <optional>
#include <vector>

namespace {

using AppTest::GameHarness;
using AppTest::RequestWatch;
using Client::StateMgr;
using Shared::ActionMessage;

class SaveAndLoad : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(harness.coreStarted()); }

    // The key of the listed save with the display name, once the load-and-save screen's list
    // holds it.
    std::optional<std::uint32_t> listed(const char16_t* name)
    {
        const Integration::ListGamesRequest_Win32* list = harness.client().getUiProxies()->game().saveList();
        for (std::int32_t i = 0; list != nullptr && i < list->getCount(); ++i) {
            if (list->getItem(i)->displayName.view() == name) {
                return list->getItem(i)->pathHash;
            }
        }
        return std::nullopt;
    }

    TestSupport::ClientServices services;
    GameHarness harness{&AppTest::dataSetRules};
    RequestWatch watch{GameProbe::serverQueue(*harness.game)};
};

TEST_F(SaveAndLoad, AGameSavedFromTheMenuIsListedAfterLeavingAndLoads)
{
    ASSERT_TRUE(harness.start());
    Client::Client::Data& client = harness.client();
    StateMgr& states = *client.getStateMgr();
    Client::UiProxyGame& game = client.getUiProxies()->game();
    ASSERT_TRUE(harness.startGame(
        [](Server::ServerData& server, std::uint32_t step, const Shared::NewGameSettings&) {
            return TestSupport::RuleWorld::build(server.rules(), step, {});
        }));

    // The in-game menu's save: the save window in save mode, a name, the server's save.
    game.showLoadSave(true, true);
    harness.frame();
    ASSERT_TRUE(game.isSaveWindowOpen());
    game.saveGame(Core::WideString(u"Hanse im Fruehjahr"));
    ASSERT_TRUE(harness.framesUntil([&] { return watch.saw(Shared::Cl2SvActionType::GameSave); },
                                    "the save request on the server"));
    ASSERT_TRUE(harness.framesWithServerSteps([&] { return game.isWatchingSave(); }, "the saved game at the client"));
    ASSERT_TRUE(harness.framesUntil([&] { return !game.isWatchingSave(); }, "the written save"));
    game.showLoadSave(false, false);

    ASSERT_TRUE(states.requestState(StateMgr::kMainMenu));
    ASSERT_TRUE(harness.framesUntil([&] { return states.currentState() == StateMgr::kMainMenu; }, "the main menu"));

    // The load screen lists it.
    game.showLoadSave(true, false);
    std::optional<std::uint32_t> key;
    ASSERT_TRUE(harness.framesUntil(
        [&] {
            key = listed(u"Hanse im Fruehjahr");
            if (!key && game.saveList() != nullptr) {
                game.requestSaveList(); // the file tree may show the file a frame later
            }
            return key.has_value();
        },
        "the save in the load screen's list"));

    // Loading it sends its bytes to the server.
    game.askLoadGame(*key);
    if (!client.getUiProxies()->dialogList().entries().empty()) {
        game.loadChosenGame(); // the question while a game still runs
    }
    ASSERT_TRUE(harness.framesWithServerSteps([&] { return watch.saw(Shared::Cl2SvActionType::LoadGame); }, "the load request on the server"));
    ASSERT_TRUE(harness.framesWithServerSteps([&] { return (states.currentState() & StateMgr::kInGameMask) != 0; }, "the loaded game"));

    ASSERT_TRUE(states.requestState(StateMgr::kMainMenu));
    ASSERT_TRUE(harness.framesUntil([&] { return states.currentState() == StateMgr::kMainMenu; }, "the main menu"));
}

} // namespace
