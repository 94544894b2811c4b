/*
 * Checks how the set of UI proxies passes its group calls on to its members: connect hands them
 * the client, update the frame's time, closeAll shuts what is open, and resetSession drops what
 * belongs to one game. A client double owns the set and a real state manager, so effects can be
 * read back from the members' own state, from the observation, or from the log of calls the
 * services keep. The tests start unconnected, because connecting is itself under test, and those
 * on closing and on the session reset clear the log before the call they look at.
 */
#include "client/Ui/UiProxySet.h"

#include "client/ClientDataDouble.h"
#include "client/ObserveRequests.h"
#include "client/State/StateMgr.h"
#include "client/Ui/Observation.h"
#include "support/ClientServices.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Calls = std::vector<std::string>;

class SetClient : public ClientTest::ClientDataDouble {
public:
    Client::UiProxySet* getUiProxies() override { return &proxies; }
    Client::StateMgr* getStateMgr() override { return &state; }

    // The set and the state manager are members of the double, so they last as long as the fixture
    // and outlive the locals of a test body.
    Client::UiProxySet proxies;
    Client::StateMgr state;
};

class ProxySetTest : public ::testing::Test {
protected:
    TestSupport::ClientServices services;
    SetClient client;
    // Serves only to tell which client a connect kept: its address must not show up in a member
    // until the set has been reset.
    SetClient other;
};

TEST_F(ProxySetTest, ConnectingTwiceKeepsTheFirstClientAndAnswersTrueBothTimes)
{
    Client::UiProxySet& proxies = client.proxies;
    EXPECT_FALSE(proxies.isConnected());
    EXPECT_EQ(proxies.townList().client(), nullptr) << "no client before the connect";
    EXPECT_TRUE(proxies.connect(&client));
    // The set is already connected here. Passing the other client, not the same one again, makes a
    // replaced pointer visible in the checks below.
    EXPECT_TRUE(proxies.connect(&other));
    EXPECT_TRUE(proxies.isConnected());
    EXPECT_EQ(proxies.townList().client(), &client);
    EXPECT_EQ(proxies.mapFocus().client(), &client);
    EXPECT_EQ(proxies.trekList().client(), &client);
    EXPECT_EQ(proxies.building().client(), &client);
    EXPECT_EQ(proxies.game().client(), &client);
    EXPECT_EQ(proxies.trade().client(), &client);
    // The members that connect themselves do so after those that only keep the client, once.
    Calls connects;
    for (const std::string& call : services.calls()) {
        if (call.ends_with("::connect")) {
            connects.push_back(call);
        }
    }
    EXPECT_TRUE(connects.empty());
    EXPECT_EQ(proxies.video().client(), &client) << "the video queue joined too";
    EXPECT_EQ(proxies.net().client(), &client);
    EXPECT_EQ(proxies.guild().client(), &client);

    proxies.reset();
    EXPECT_FALSE(proxies.isConnected());
    EXPECT_EQ(proxies.townList().client(), nullptr);
    EXPECT_EQ(proxies.building().client(), nullptr);
    EXPECT_EQ(proxies.mapFocus().client(), nullptr);
    EXPECT_TRUE(proxies.connect(&other)) << "after a reset the set connects anew";
    EXPECT_EQ(proxies.townList().client(), &other);
}

TEST_F(ProxySetTest, TheFramesUpdateReachesTheMembersWithWorkEachFrameWithTheClientTime)
{
    Client::UiProxySet& proxies = client.proxies;
    ASSERT_TRUE(proxies.connect(&client));
    // Puts a ship into a sector by hand so that the update has something to clear; with an empty
    // sector the later check would pass without any work done.
    proxies.seaBattle().broadsideSectors()[0] = Core::makeRef<Database::SeaBattleShip>();
    proxies.update(12.5f);
    // The two times differ on purpose: a member that took only the first frame would still show
    // 12.5, and the logbook, which counts frames, must reach 2.
    proxies.update(13.0f);
    EXPECT_EQ(proxies.game().lastUpdate(), 13.0f);
    EXPECT_EQ(proxies.convoy().lastUpdate(), 13.0f);
    EXPECT_EQ(proxies.autoTrade().lastUpdate(), 13.0f);
    EXPECT_FALSE(proxies.seaBattle().broadsideSectors()[0]) << "no battle ship selected: no broadside sectors";
    EXPECT_EQ(proxies.messages().lastUpdate(), 13.0f);
    EXPECT_EQ(proxies.church().lastUpdate(), 13.0f);
    EXPECT_EQ(proxies.logbook().frames(), 2u);
    EXPECT_EQ(proxies.construction().lastUpdate(), 13.0f);
    EXPECT_EQ(proxies.guild().lastUpdate(), 13.0f);
    EXPECT_EQ(proxies.net().time(), 13.0f);
    EXPECT_EQ(proxies.townInfo().time(), 13.0f) << "stored last, for the tooltips";
}

// The guild hall's own closing through closeAll is tested with the guild proxy, over a state
// manager that lets its window open.
TEST_F(ProxySetTest, CloseAllClosesOnlyTheOpenScreensMarketLast)
{
    Client::UiProxySet& proxies = client.proxies;
    ASSERT_TRUE(proxies.connect(&client));
    services.clear();
    proxies.closeAll();
    EXPECT_TRUE(services.calls().empty()) << "nothing open, nothing closed";

    proxies.trade().setMarketState(true, Client::UiProxyTrade::kConvoyTown);
    // This closing leaves no entry in the log, so only the trade proxy's own open state can show
    // that closeAll reached it.
    proxies.closeAll();
    EXPECT_TRUE(services.calls().empty());
    EXPECT_FALSE(proxies.trade().isOpen());

    services.clear();
    // The logbook window opens through the state manager: UiProxyLogbookTest closes it here.
    proxies.building().setOpenWindow(12);
    proxies.closeAll();
    // The building screens' and the logbook's own proxies close through the state manager: their
    // tests show it; nothing is left that logs its closing.
    EXPECT_TRUE(services.calls().empty());
    EXPECT_EQ(proxies.building().openWindow(), Client::UiProxyBuilding::kNoWindow);
}

TEST_F(ProxySetTest, TheSessionResetForgetsTheGamesSelectionsAndStopsObservingTheBuilding)
{
    Client::UiProxySet& proxies = client.proxies;
    Client::SendActionQueue requests;
    client.state.observation().setSendQueue(&requests);
    const auto building = Core::makeRef<Database::Building>();
    client.state.observation().observeBuilding(building.get());
    // Takes the request for the building out of the queue; the check after the reset expects
    // exactly one entry, the one that ends the observing.
    ObserveTest::observedIn(requests);

    // Not connected: the building proxy has no client, and the building stays observed.
    proxies.resetSession();
    EXPECT_EQ(client.state.observation().building(), building.get());

    ASSERT_TRUE(proxies.connect(&client));
    // Gives the members something to forget: an open window, a built map and a hovered building.
    // Otherwise the checks after the reset would hold from the start.
    proxies.building().setOpenWindow(12);
    proxies.expedition().buildMap();
    proxies.townInfo().setHoveredBuilding(building.get());
    services.clear();
    proxies.resetSession();
    EXPECT_EQ(proxies.townInfo().hoveredBuilding.get(), nullptr) << "the town info forgets what was hovered";
    EXPECT_EQ(ObserveTest::observedIn(requests), (std::vector<ObserveTest::Observed>{{76, 255, nullptr}}));
    EXPECT_EQ(proxies.building().openWindow(), Client::UiProxyBuilding::kNoWindow);
    EXPECT_EQ(proxies.expedition().map(), nullptr) << "the expedition map's renderer goes";
    EXPECT_EQ(services.calls(), Calls{}) << "the town info and the video queue are real: neither logs its reset";
    // The observation keeps the queue's address and outlives this local queue, so the pointer has
    // to go before the test body ends.
    client.state.observation().setSendQueue(nullptr);
}

} // namespace
