// The mission proxy as the GUI player's mission host: installed while it has a
// client, the mission signal read from the client's GUI signals, and a mission panel asking its
// questions through it.
#include "client/ClientDataDouble.h"
#include "client/GuiSignal.h"
#include "client/State/StateMgr.h"
#include "client/Ui/Observation.h"
#include "client/Ui/UiProxySet.h"
#include "database/Towns/Town.h"
#include "l10n/L10nLib.h"
#include "l10n/TableFixtures.h"
#include "services/gui/GuiFixture.h"
#include "services/gui/GuiMissions.h"
#include "support/ClientServices.h"
#include "support/ReplacedInstance.h"
#include "core/Messaging/MessageCentral.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Calls = std::vector<std::string>;

// A client whose proxy set and state manager are real members, so a test drives connect() and
// reset() itself. Both overrides hand out addresses inside this object, so they are valid just as
// long as the client is.
class HostClient : public ClientTest::ClientDataDouble {
public:
    Client::UiProxySet* getUiProxies() override { return &proxies; }
    Client::StateMgr* getStateMgr() override { return &state; }

    Client::UiProxySet proxies;
    Client::StateMgr state;
};

class UiProxyMissionHostTest : public GuiTest::MovieFixture {
protected:
    // The player must be in the client before a test calls connect(&client), because connecting is
    // what sets missionHost on that player.
    UiProxyMissionHostTest() { client.guiPlayer = player.get(); }

    Client::UiProxyMission& mission() { return client.proxies.mission(); }

    TestSupport::ClientServices services;
    HostClient client;
    Core::RefPtr<Core::MessageCentral> central = Core::makeRef<Core::MessageCentral>();
    // Takes the raw pointer of central and is declared after it, so it is destroyed first and the
    // replaced instance ends while central is still held.
    TestSupport::ReplacedInstance<Core::MessageCentral> installedCentral{central.get()};
};

// Follows missionHost through its whole life: null, the mission proxy after connect(), null again
// after reset(), so the player keeps no pointer to a proxy without a client.
TEST_F(UiProxyMissionHostTest, TheProxyIsTheMissionHostWhileItHasAClient)
{
    EXPECT_EQ(player->missionHost, nullptr);
    ASSERT_TRUE(client.proxies.connect(&client));
    EXPECT_EQ(player->missionHost, &mission());
    client.proxies.reset();
    EXPECT_EQ(player->missionHost, nullptr);
}

TEST_F(UiProxyMissionHostTest, TheTownNameIsTheTownThePlayerIsIn)
{
    // The town's index picks the text: the index 4 set below leads to the id ending in 04, and so
    // to "Visby".
    const l10ntest::Bytes table = l10ntest::buildTable(l10ntest::Layout::Wide, {{"ID_GUI_TOWN_04", u"Visby"}});
    NL10nIntern::TableHandle handle = NL10nIntern::CL10nLib::instance().loadMemory(table.data(), table.size());
    ASSERT_NE(handle, nullptr);
    ASSERT_TRUE(client.proxies.connect(&client));
    EXPECT_EQ(mission().currentTownName(), u"") << "no town";

    auto town = Core::makeRef<Database::Town>();
    town->index = 4;
    client.proxies.townList().addTown(town.get());
    client.state.observation().observeTown(town.get());
    EXPECT_EQ(mission().currentTownName(), u"Visby");
    // The observation lets go of the town and the proxies are reset before the table is unloaded,
    // while the local town still exists.
    client.state.observation().observeTown(nullptr);
    client.proxies.reset();
    NL10nIntern::CL10nLib::instance().unload(handle);
}

TEST_F(UiProxyMissionHostTest, OnlyTheMissionSignalIsRead)
{
    // Neither expected value is -1, so a read that returned true without filling the two outputs
    // would fail below.
    std::int32_t id = -1;
    std::int32_t change = -1;
    const auto changed = Core::makeRef<Client::GuiSignal>(Client::GuiSignalId::Mission,
                                                          Client::MissionSignal::kRemoved, 17, 0);
    EXPECT_EQ(changed->id(), NGFxGUI::kMissionSignalMessage);
    ASSERT_TRUE(mission().readMissionSignal(*changed, id, change));
    EXPECT_EQ(id, 17);
    EXPECT_EQ(change, NGFxGUI::kMissionRemoved);

    // Carries the same 17 as the signal before, so the refusal comes from the signal's id and not
    // from its arguments.
    const auto other = Core::makeRef<Client::GuiSignal>(Client::GuiSignalId::MissionProgress, 0, 17, 0);
    EXPECT_FALSE(mission().readMissionSignal(*other, id, change));
    // A bare message with the right message id is refused as well: the reader needs the signal's
    // arguments, which a plain Message does not have.
    EXPECT_FALSE(mission().readMissionSignal(Core::Message(NGFxGUI::kMissionSignalMessage), id, change));
}

TEST_F(UiProxyMissionHostTest, APanelAsksThroughTheProxyAndShowsNoMission)
{
    movie->attachView(GuiTest::fixtureView("ui/GuiMissions.swf"));
    auto* screen = add(Core::makeRef<GuiTest::NotingScreen>("_level0.screen"));
    movie->setScreen(screen);
    ASSERT_TRUE(client.proxies.connect(&client));
    services.clear();

    auto* panel = add(Core::makeRef<NGFxGUI::GuiMissions>("_level0.screen.missions"));
    ASSERT_TRUE(panel->init(NGFxGUI::GuiMissions::kTownHall, 1, 3, nullptr, true));
    EXPECT_EQ(panel->list()->itemCount(), 0) << "no player: no missions";
    EXPECT_EQ(panel->selectedMission(), -1);

    // The client's mission signal reaches the shown panel, which lists again: still none.
    services.clear();
    const auto added = Core::makeRef<Client::GuiSignal>(Client::GuiSignalId::Mission,
                                                        Client::MissionSignal::kCreated, 5, 0);
    // Posting just queues the signal; the panel gets it inside dispatchAll(), so the checks below
    // see the list after the panel has handled it.
    player->messageQueue().post(*added);
    player->messageQueue().dispatchAll();
    EXPECT_EQ(panel->list()->itemCount(), 0);
    EXPECT_EQ(panel->selectedMission(), -1);
}

} // namespace
