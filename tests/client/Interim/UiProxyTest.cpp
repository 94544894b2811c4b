// The UI proxies' own state: the building screen positions and the dialog queue, the sea-battle
// screen table, the full-screen videos and the game proxy's pauses.
#include "client/Action/Send/ActionGame.h"
#include "client/Action/Send/SendActionQueue.h"
#include "client/Ui/Observation.h"
#include "client/Ui/UiProxySet.h"
#include "client/State/StateMgr.h"
#include "database/Battles/SeaBattleShip.h"
#include "services/gui/GuiMovieBase.h"
#include "support/ClientServices.h"
#include "client/ClientDataDouble.h"
#include "client/VideoOnShow.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

using Client::UiProxyGame;

// A client of the proxies: their set, send queue and state manager.
class ProxyClient : public ClientTest::ClientDataDouble {
public:
    // The proxies reach their surroundings through these getters. They hand out the addresses of
    // members, so what they return lives exactly as long as this client.
    Client::SendActionQueue* getSendQueue() override { return &sendQueue; }
    Client::UiProxySet* getUiProxies() override { return &proxies; }
    Client::StateMgr* getStateMgr() override { return &state; }

    // Members are destroyed in reverse order, so the send queue outlasts the proxies and the state
    // manager.
    Client::SendActionQueue sendQueue;
    Client::UiProxySet proxies;
    Client::StateMgr state;
};

// The payload of one pause action, copied because the action goes when the queue is cleared. "set"
// is true for a pause and false for a resume, "bits" tells the reason and "slot" the player.
struct Pause {
    bool set;
    std::uint8_t bits;
    std::uint8_t slot;
    bool operator==(const Pause&) const = default;
};

// Walks the linked list from its head and picks out the pause actions; other kinds are skipped.
// Clearing the queue at the end means that each call returns what was sent since the one before.
std::vector<Pause> takePauses(Client::SendActionQueue& queue)
{
    std::vector<Pause> pauses;
    for (auto* action = queue.head(); action != nullptr; action = action->next()) {
        if (const auto* pause = dynamic_cast<const Client::ActionGamePause*>(action)) {
            pauses.push_back({pause->payload().set, pause->payload().bits, pause->payload().slot});
        }
    }
    queue.clear();
    return pauses;
}

TEST(UiProxySetTest, ABuildingsScreenPositionReplacesItsEntryAndANewOneIsAppended)
{
    Client::UiProxySet proxies;
    proxies.building().setScreenPosition(5, {1.0f, 2.0f, 3.0f, 1.0f});
    proxies.building().setScreenPosition(7, {4.0f, 5.0f, 6.0f, 1.0f});
    // The third call finds building 5 and overwrites it where it stands, so the list keeps two
    // entries in the order 5, 7 and does not move 5 to the end.
    proxies.building().setScreenPosition(5, {8.0f, 9.0f, 10.0f, 1.0f});
    const auto& entries = proxies.building().screenPositions();
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].buildingId, 5u);
    EXPECT_EQ(entries[0].point.x, 8.0f);
    EXPECT_EQ(entries[0].point.z, 10.0f);
    EXPECT_EQ(entries[1].buildingId, 7u);
    EXPECT_EQ(entries[1].point.y, 5.0f);
}

TEST(UiProxySetTest, ADialogRequestCarriesItsKindMovieClassNameAndNoId)
{
    TestSupport::ClientServices services;
    Client::UiProxySet proxies;
    const auto movie = Core::makeRef<NGFxGUI::GuiMovieBase>(10, 4, &proxies);
    // The first request brings its movie and the second leaves it out, which must give a null
    // dialog. The kind and the class name are compared below with literals, 18 among them, and not
    // with the constants used here.
    proxies.dialogList().add(Client::UiDialogList::kSeaBattleInfoDialog, Client::UiDialogList::kSeaBattleInfoDialogName,
                        movie.get());
    proxies.dialogList().add(20, "OfficeCreatedDialog");
    const auto& queue = proxies.dialogList().entries();
    ASSERT_EQ(queue.size(), 2u);
    EXPECT_EQ(queue[0]->kind, 18);
    EXPECT_EQ(queue[0]->dialog.get(), movie.get());
    EXPECT_EQ(queue[0]->className, "SeabattleInfoDialog");
    EXPECT_EQ(queue[0]->id, -1);
    EXPECT_EQ(queue[1]->kind, 20);
    EXPECT_EQ(queue[1]->dialog.get(), nullptr);
}

TEST(UiProxyGameTest, TheLoadingScreenAndTheDialogsPauseAndResumeForTheirReasons)
{
    TestSupport::ClientServices services;
    ProxyClient client;
    // The proxies need their client before the first call on the game proxy, since the pauses go
    // out through that client's send queue.
    client.proxies.connect(&client);
    // Slot 2 must turn up in each pause expected below, which shows that the slot is taken from
    // the observation.
    client.state.observation().setLocalPlayerSlot(2);
    UiProxyGame& game = client.proxies.game();

    // Hiding a loading screen that was never shown must not send a resume, as there is no pause
    // for it to end.
    game.showLoadingScreen(false, false, false, false);
    EXPECT_TRUE(takePauses(client.sendQueue).empty()) << "no loading pause to resume";
    game.showLoadingScreen(true, false, false, true);
    game.showLoadingScreen(false, false, false, false);
    // Pause and resume carry the same bits, 128 for the loading screen against 4 for dialogs
    // further down, so ending one reason leaves the other in force.
    EXPECT_EQ(takePauses(client.sendQueue), (std::vector<Pause>{{true, 128, 2}, {false, 128, 2}}));

    struct Case {
        const char* name;
        bool pause;
        bool video;
        std::vector<Pause> sent;
    };
    // The rows share one client and run in this order: the second ends the pause that the first
    // began.
    const Case cases[] = {
        {"a dialog pauses", true, false, {{true, 4, 2}}},
        {"its end resumes", false, false, {{false, 4, 2}}},
        {"a full-screen video holds the pause", false, true, {}},
    };
    for (const Case& c : cases) {
        // Declared inside the loop, so a video lasts for its own row and is gone before the next.
        std::optional<ClientTest::VideoOnShow> video;
        if (c.video) {
            video.emplace(client, client.proxies);
            // Throws away what showing the video itself sent, so that the comparison below sees
            // the effect of setDialogPause alone.
            takePauses(client.sendQueue);
        }
        game.setDialogPause(c.pause);
        EXPECT_EQ(takePauses(client.sendQueue), c.sent) << c.name;
    }
}

} // namespace
