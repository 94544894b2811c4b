// The server's word that a load failed: the client goes back to the front end from wherever it
// is and closes the loading screen.
#include "StateMgrFixture.h"

#include "client/Action/Receive/ReceiveActionQueue.h"
#include "shared/DbAction/ActionContext.h"
#include "shared/Sync/Translation.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

class SystemFailureReceiveTest : public ClientTest::StateMgrFixture {
protected:
    // The host's batch of the failure, read and executed by the client's receive queue.
    void receiveFailure()
    {
        Client::ReceiveActionQueue queue;
        queue.setOwner(&client);
        const std::vector<std::uint8_t> batch{135};
        ASSERT_TRUE(queue.deserializePeer(batch, client.translation).ok());
        queue.execute(Shared::ActionContext(nullptr, &client.translation));
    }
};

TEST_F(SystemFailureReceiveTest, TheClientReturnsToTheFrontEndFromWhereverItIs)
{
    using Client::StateMgr;
    const struct {
        std::uint32_t current;
        std::vector<std::uint32_t> queued;
        std::vector<std::uint32_t> expected;
        bool forced;
    } cases[] = {
        // Entering the game: whatever was queued gives way.
        {StateMgr::kInitGame, {StateMgr::kSeaMap}, {StateMgr::kLeaveGame, StateMgr::kMainMenu}, true},
        {StateMgr::kInitNetGame, {}, {StateMgr::kLeaveGame, StateMgr::kMainMenu}, true},
        // In the game, or headed there: leave it first.
        {StateMgr::kTown, {}, {StateMgr::kLeaveGame, StateMgr::kMainMenu}, false},
        {StateMgr::kMainMenu, {StateMgr::kSeaMap}, {StateMgr::kSeaMap, StateMgr::kLeaveGame, StateMgr::kMainMenu},
         false},
        // On the front end: the main menu.
        {StateMgr::kNetFrontEnd, {}, {StateMgr::kMainMenu}, false},
        {StateMgr::kNetFrontEnd, {StateMgr::kMainMenu}, {StateMgr::kMainMenu}, false}, // already on its way
        {StateMgr::kMainMenu, {}, {}, false},
        // Leaving the game is neither.
        {StateMgr::kLeaveGame, {}, {}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "state 0x" << std::hex << c.current);
        goTo(c.current);
        state().setForced(false);
        for (const std::uint32_t next : c.queued) {
            state().pushState(next);
        }
        receiveFailure();
        EXPECT_EQ(state().stateQueue(), c.expected);
        EXPECT_EQ(state().forced(), c.forced);
        EXPECT_FALSE(state().isWindowOpen(Client::UiProxyGame::kLoadingWindow))
            << "the loading screen is closed in every case";
        services.clear();
    }
}

} // namespace
