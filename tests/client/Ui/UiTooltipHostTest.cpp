// The tooltips' host while the proxy aggregate is connected: installed with the connect, taken
// out with the reset, the tooltip option read from the client's current options, and the
// game's facts neutral where the client has none.
#include "client/Ui/UiProxySet.h"

#include "client/ClientDataDouble.h"
#include "client/State/StateMgr.h"
#include "client/UserOptions.h"
#include "services/gui/GuiTooltipp.h"
#include "support/ClientServices.h"

#include <gtest/gtest.h>

namespace {

class HostClient : public ClientTest::ClientDataDouble {
public:
    Client::UiProxySet* getUiProxies() override { return &proxies; }
    Client::StateMgr* getStateMgr() override { return &state; }

    Client::UiProxySet proxies;
    Client::StateMgr state;
};

TEST(UiTooltipHostTest, TheConnectedAggregateAnswersTheTooltips)
{
    TestSupport::ClientServices services;
    HostClient client;
    Client::UserOptions options;
    client.userOptions = &options;
    EXPECT_EQ(NGFxGUI::GuiTooltipp::host(), nullptr);
    client.proxies.connect(&client);
    ASSERT_NE(NGFxGUI::GuiTooltipp::host(), nullptr);

    options.current.values.game.tooltips = true;
    EXPECT_TRUE(NGFxGUI::GuiTooltipp::tooltipsOn());
    options.current.values.game.tooltips = false;
    EXPECT_FALSE(NGFxGUI::GuiTooltipp::tooltipsOn()) << "the current options, not the saved";

    NGFxGUI::TooltipHost& host = *NGFxGUI::GuiTooltipp::host();
    EXPECT_STREQ(host.tooltipFieldTextId(67), "ID_GUI_TTB_CLOSE");
    EXPECT_STREQ(host.townIconTextId(11), "ID_GUI_TTD_HARBOURFEE");
    EXPECT_STREQ(host.townIconTextId(12), "ID_TYPE_UNKNOWN");
    EXPECT_EQ(host.townCount(), 0) << "no world yet";
    EXPECT_TRUE(host.networkPlayerName(0).empty());
    EXPECT_TRUE(host.networkPlayerName(-1).empty());
    EXPECT_FALSE(host.captainSkills(-1).has_value());

    client.proxies.reset();
    EXPECT_EQ(NGFxGUI::GuiTooltipp::host(), nullptr);
    EXPECT_TRUE(NGFxGUI::GuiTooltipp::tooltipsOn()) << "without a host the tooltips are on";
}

} // namespace
