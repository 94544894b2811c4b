// The new-game screen's start over a client whose state manager, UI proxies and client
// configuration are real: the campaign's intro comes first and hands over to the game; the game
// starts at once whenever the intro cannot show.
#include "client/ClientConfig.h"
#include "client/Ui/UiProxyVideo.h"
#include "support/ProxyFixture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

using Client::StateMgr;
using Client::UiProxyVideo;

class GameStartTest : public ClientTest::ProxyFixture {
protected:
    GameStartTest()
    {
        config.data.introVideo = "intro";
        client.clientConfig = &config;
        connectProxies();
    }

    Client::UiProxyGame& game() { return client.proxies.game(); }
    UiProxyVideo& video() { return client.proxies.video(); }
    // The serials of the queued intro videos.
    std::vector<std::int32_t> intros()
    {
        std::vector<std::int32_t> serials;
        for (const Client::UiVideoEntry& entry : client.proxies.video().entries()) {
            if (entry.kind == UiProxyVideo::kIntro) {
                serials.push_back(entry.serial);
            }
        }
        return serials;
    }
    void startFromMainMenu(std::uint32_t mode)
    {
        goTo(StateMgr::kMainMenu);
        state().processWindowRequests();
        video().clearAll();
        game().newGameSettings().gameMode = mode;
    }

    // The main menu's way into a new game.
    const std::vector<std::uint32_t> started{0x200, 0x40};
    Client::ClientConfig config;
};

TEST_F(GameStartTest, TheCampaignsIntroStartsTheGameWhenItEnds)
{
    startFromMainMenu(1);
    game().startNewGame();
    const std::vector<std::int32_t> queued = intros();
    ASSERT_EQ(queued.size(), 1u);
    EXPECT_TRUE(state().stateQueue().empty()) << "the game waits for the intro";

    video().onVideoEnded(queued.front());
    EXPECT_EQ(state().stateQueue(), started);
}

TEST_F(GameStartTest, TheGameStartsAtOnceWhenTheIntroCannotShow)
{
    struct Case {
        const char* what;
        std::uint32_t mode;
        const char* introVideo;
        bool windowPending;
    };
    const Case cases[] = {
        {"a scenario", 3, "intro", false},
        {"the free game", 0, "intro", false},
        {"no intro video", 1, "", false},
        {"the intro's window refused", 1, "intro", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        startFromMainMenu(c.mode);
        config.data.introVideo = c.introVideo;
        if (c.windowPending) {
            state().pushWindowRequest(Client::UiProxyGame::kCreditsWindow, true);
        }
        game().startNewGame();
        EXPECT_TRUE(intros().empty());
        EXPECT_EQ(state().stateQueue(), started);
        state().processWindowRequests();
        state().pushWindowRequest(Client::UiProxyGame::kCreditsWindow, false);
        state().pushWindowRequest(Client::UiProxyGame::kLoadingWindow, false);
        state().processWindowRequests();
    }
}

} // namespace
