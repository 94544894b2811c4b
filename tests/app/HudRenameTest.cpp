// A convoy renamed in the running game's HUD: the player's convoy is selected, its name typed into
// the HUD's convoy name input with blanks around it and confirmed with Enter; the server's convoy
// then carries the name without the blanks, and once the batch has come back the HUD's input
// shows it as the convoy's stored name.
#include "GameFixture.h"
#include "client/State/StateMgr.h"
#include "client/Ui/Observation.h"
#include "client/Ui/UiProxySet.h"
#include "database/Fleet/Convoy.h"
#include "database/Traders/PlayerData.h"
#include "database/Traders/Trader.h"
#include "platform/movie/MovieView.h"
#include "screens/hud/GuiHud.h"
#include "services/gui/Crc32.h"
#include "services/gui/Elements/GuiTextInput.h"
#include "services/gui/GuiMovieBase.h"
#include "shared/Sync/Translation.h"
#include "support/ClientServices.h"
#include "support/RuleWorld.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>

namespace {

using AppTest::GameHarness;
using Client::StateMgr;
using NGFxGUI::GuiHud;

constexpr const char* kConvoyInput = "_level0.hud.scroll_r.elemente.konvoi.konvoiname";

class HudRename : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(harness.coreStarted()); }

    // The name the server's convoy of the id carries; none without a convoy or a name of its own.
    std::optional<std::u16string> serverName(std::uint32_t id)
    {
        std::optional<std::u16string> name;
        onServer->run([&] {
            auto* convoy = dynamic_cast<Database::Convoy*>(harness.server().translation().find(id));
            const Database::Trader* owner = convoy != nullptr ? convoy->owner() : nullptr;
            if (owner == nullptr || !owner->playerData || convoy->nameValue() < 0) {
                return;
            }
            if (const Core::WideString* own =
                    owner->playerData->customName(static_cast<std::size_t>(convoy->nameValue()))) {
                name = std::u16string(own->view());
            }
        });
        return name;
    }

    TestSupport::ClientServices services;
    GameHarness harness{&AppTest::dataSetRules, AppTest::WithGui::Yes};
    std::optional<AppTest::ServerJob> onServer;
};

TEST_F(HudRename, AConvoyRenamedInTheHudsNameInputCarriesTheTrimmedNameOnTheServer)
{
    ASSERT_TRUE(harness.start());
    Client::Client::Data& client = harness.client();
    StateMgr& states = *client.getStateMgr();
    ASSERT_TRUE(harness.startGame([](Server::ServerData& server, std::uint32_t step, const Shared::NewGameSettings&) {
        return TestSupport::RuleWorld::build(server.rules(), step, {});
    }));
    onServer.emplace(GameProbe::serverQueue(*harness.game));
    NGFxGUI::GuiMovieBase* movie = nullptr;
    ASSERT_TRUE(harness.framesUntil([&] { return harness.openScreen<GuiHud>("_level0.hud", &movie) != nullptr; },
                                    "the HUD's movie"));
    GuiHud* hud = harness.openScreen<GuiHud>("_level0.hud", &movie);

    Database::Trader& player = *states.observation().localPlayer();
    Database::Convoy* convoy = nullptr;
    for (const auto& own : player.convoys) {
        if (own) {
            convoy = own.get();
            break;
        }
    }
    ASSERT_NE(convoy, nullptr) << "the world gives the player a convoy";
    const std::uint32_t id = client.getTranslation()->idOf(*convoy);
    ASSERT_NE(id, 0u);
    states.selectConvoy(convoy);
    NGFxGUI::GuiTextInput* input = hud->nameInput(0);
    ASSERT_NE(input, nullptr);
    ASSERT_TRUE(harness.framesUntil([&] { return input->isEnabled(); }, "the own convoy's name input"));
    // The pointer comes onto the HUD: the own convoy's name takes typing.
    movie->activate();
    harness.frame();
    EXPECT_EQ(movie->instance()->getVariable((std::string(kConvoyInput) + ".textfeld.type").c_str()).toUtf8(),
              "input");

    // The player clicks into the input, types and presses Enter, reported as the movie does.
    hud->setActiveTextInput(input);
    movie->instance()->setVariable((std::string(kConvoyInput) + ".textfeld.text").c_str(),
                                   movie::Value(std::u16string(u"  Hanse  ")));
    input->onTextChanged();
    harness.frame();
    EXPECT_TRUE(hud->nameInputActive());
    ASSERT_TRUE(movie->handleCharEvent(u'\r'));
    harness.frame();
    EXPECT_FALSE(hud->nameInputActive());
    EXPECT_EQ(input->text(), u"Hanse");

    ASSERT_TRUE(harness.framesWithServerSteps([&] { return serverName(id) == std::u16string(u"Hanse"); },
                                              "the server's convoy with the new name"));
    // Back on the client the panel's refresh shows the stored name as it came from the server.
    ASSERT_TRUE(harness.framesWithServerSteps(
        [&] {
            const Database::Trader* owner = convoy->owner();
            const Core::WideString* name =
                owner != nullptr && owner->playerData && convoy->nameValue() >= 0
                    ? owner->playerData->customName(static_cast<std::size_t>(convoy->nameValue()))
                    : nullptr;
            return name != nullptr && name->view() == u"Hanse";
        },
        "the client's convoy with the new name"));
    hud->refreshPanel();
    EXPECT_EQ(input->text(), u"Hanse");

    onServer.reset();
    ASSERT_TRUE(states.requestState(StateMgr::kMainMenu));
    ASSERT_TRUE(harness.framesUntil([&] { return states.currentState() == StateMgr::kMainMenu; }, "the main menu"));
}

} // namespace
