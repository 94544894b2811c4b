#include "screens/common/ScreenRegistry.h"

#include "screens/logbook/GuiLogbook.h"
#include "screens/views/GuiCameraControl.h"
#include "screens/views/GuiSeaMap.h"
#include "screens/views/GuiTownView.h"
#include "screens/hud/GuiMainOverlay.h"
#include "screens/fleet/GuiCreateConvoy.h"
#include "screens/fleet/GuiExpedition.h"
#include "screens/fleet/GuiOrganizeShips.h"
#include "screens/office/GuiKontor.h"
#include "screens/fleet/GuiConvoiList.h"
#include "screens/hud/GuiHud.h"
#include "screens/seabattle/GuiHudSeaBattle.h"
#include "screens/seabattle/GuiSeabattleDialogs.h"
#include "screens/seabattle/GuiSeabattleResultDefaultDialog.h"
#include "screens/seabattle/GuiSeabattleTransfer.h"
#include "screens/trade/GuiTrade.h"
#include "screens/trade/GuiTradeRoute.h"
#include "screens/trade/GuiTradeRouteLoadSave.h"
#include "client/ClientData.h"
#include "client/Ui/UiProxySet.h"
#include "services/gui/CGFxPlayer.h"

#include <array>
#include <string>

namespace NGFxGUI {

namespace {

using Maker = GuiElement* (*)(const char* path, const ScreenServices& services);

struct Entry {
    std::string_view typeName;
    Maker make;
};

// A screen that takes no context yet.
template <class Screen>
GuiElement* plain(const char* path, const ScreenServices&)
{
    return Screen::create(path);
}

// One screen a row: its class name and how it is made from the client's services.
const auto kScreens = std::to_array<Entry>({
    {GuiTrade::kTypeName, &plain<GuiTrade>},
    {GuiLogbook::kTypeName, &plain<GuiLogbook>},
    {GuiExpedition::kTypeName,
     [](const char* path, const ScreenServices& s) -> GuiElement* {
         return new GuiExpedition(path, {s.proxies.expedition()});
     }},
    {GuiCreateConvoy::kTypeName,
     [](const char* path, const ScreenServices& s) -> GuiElement* {
         Client::ClientData* client = s.client;
         return new GuiCreateConvoy(path, {s.proxies.convoy(), s.proxies.trekList(),
                                           client != nullptr ? client->getStateMgr() : nullptr,
                                           client != nullptr ? client->getRandom() : nullptr,
                                           client != nullptr ? client->getNames() : nullptr});
     }},
    {GuiOrganizeShips::kTypeName,
     [](const char* path, const ScreenServices& s) -> GuiElement* {
         return new GuiOrganizeShips(path, {s.proxies.convoy(), s.proxies.trekList(),
                                            s.client != nullptr ? s.client->getSimulation() : nullptr});
     }},
    {GuiKontor::kTypeName,
     [](const char* path, const ScreenServices& s) -> GuiElement* {
         return new GuiKontor(path, {s.proxies.office(), s.proxies.townList(), s.proxies.trade()});
     }},
    {GuiConvoiList::kTypeName,
     [](const char* path, const ScreenServices& s) -> GuiElement* {
         Client::UiProxySet& set = s.proxies;
         return new GuiConvoiList(path, {set.convoy(), set.trekList(), set.guild(), set.townList(),
                                         s.client != nullptr ? s.client->getSimulation() : nullptr});
     }},
    {GuiHudSeaBattle::kTypeName, &plain<GuiHudSeaBattle>},
    {GuiSeabattleAttackDialog::kTypeName, &plain<GuiSeabattleAttackDialog>},
    {GuiSeabattleSiegeDialog::kTypeName, &plain<GuiSeabattleSiegeDialog>},
    {GuiSeabattleDefendDialog::kTypeName, &plain<GuiSeabattleDefendDialog>},
    {GuiSeabattleEscapeDialog::kTypeName, &plain<GuiSeabattleEscapeDialog>},
    {GuiSeabattleResultDefaultDialog::kTypeName, &plain<GuiSeabattleResultDefaultDialog>},
    {GuiSeabattleTransfer::kTypeName, &plain<GuiSeabattleTransfer>},
    {GuiTradeRouteLoadSave::kTypeName, &plain<GuiTradeRouteLoadSave>},
    {GuiTradeRoute::kTypeName, &plain<GuiTradeRoute>},
    {GuiCameraControl::kTypeName, &plain<GuiCameraControl>},
    {GuiSeaMap::kTypeName,
     [](const char* path, const ScreenServices& s) -> GuiElement* {
         return new GuiSeaMap(path, {s.proxies.townList(), s.proxies.net(), s.proxies.screenFlags()});
     }},
    {GuiTownView::kTypeName, &plain<GuiTownView>},
    {GuiHud::kTypeName, &plain<GuiHud>},
    {GuiMainOverlay::kTypeName, &plain<GuiMainOverlay>},
});

} // namespace

void registerScreens(CGFxPlayer& player, const ScreenServices& services)
{
    for (const Entry& entry : kScreens) {
        player.registerScreenFactory(std::string(entry.typeName).c_str(),
                                     [make = entry.make, services](const char* path) { return make(path, services); });
    }
}

GuiElement* createScreen(std::string_view typeName, const char* path, const ScreenServices& services)
{
    for (const Entry& entry : kScreens) {
        if (entry.typeName == typeName) {
            return entry.make(path, services);
        }
    }
    return nullptr;
}

} // namespace NGFxGUI
