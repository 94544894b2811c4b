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
    {GuiExpedition::kTypeName, &plain<GuiExpedition>},
    {GuiCreateConvoy::kTypeName, &plain<GuiCreateConvoy>},
    {GuiOrganizeShips::kTypeName, &plain<GuiOrganizeShips>},
    {GuiKontor::kTypeName, &plain<GuiKontor>},
    {GuiConvoiList::kTypeName, &plain<GuiConvoiList>},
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
    {GuiHud::kTypeName,
     [](const char* path, const ScreenServices& s) -> GuiElement* {
         Client::UiProxySet& p = s.proxies;
         Client::ClientData* c = s.client;
         return new GuiHud(path, {p.autoTrade(), p.building(), p.chronicle(), p.construction(), p.convoy(),
                                  p.expedition(), p.game(), p.logbookWindow(), p.mapFocus(), p.messages(), p.net(),
                                  p.tower(), p.townInfo(), p.townList(), p.trade(), p.trekList(), p.video(),
                                  p.screenFlags(), c != nullptr ? c->getStateMgr() : nullptr,
                                  c != nullptr ? c->getViewMgr() : nullptr, c != nullptr ? c->getSimulation() : nullptr,
                                  c != nullptr ? c->getServerAccess() : nullptr,
                                  c != nullptr ? c->getGuiSignals() : nullptr,
                                  c != nullptr ? c->getMessageQueue() : nullptr});
     }},
    {GuiMainOverlay::kTypeName,
     [](const char* path, const ScreenServices& s) -> GuiElement* {
         Client::UiProxySet& p = s.proxies;
         return new GuiMainOverlay(path, {p.building(), p.convoy(), p.game(), p.messages(), p.mission(), p.net(),
                                          s.client != nullptr ? s.client->getStateMgr() : nullptr});
     }},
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
