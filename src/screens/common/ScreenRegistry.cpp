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

// The sea battle's decision dialogs share one context.
template <class Dialog>
GuiElement* decisionDialog(const char* path, const ScreenServices& s)
{
    return new Dialog(path, {s.proxies.seaBattle(), s.proxies.convoy(),
                             s.client != nullptr ? s.client->getStateMgr() : nullptr});
}

// One screen a row: its class name and how it is made from the client's services.
const auto kScreens = std::to_array<Entry>({
    {GuiTrade::kTypeName,
     [](const char* path, const ScreenServices& s) -> GuiElement* {
         return new GuiTrade(path, {s.proxies.trade(), s.proxies.townList(), s.proxies.screenFlags(),
                                    s.client != nullptr ? s.client->getSound() : nullptr,
                                    s.client != nullptr ? s.client->getDevice() : nullptr});
     }},
    {GuiLogbook::kTypeName,
     [](const char* path, const ScreenServices& s) -> GuiElement* {
         return new GuiLogbook(path, {s.proxies.logbook(), s.proxies.logbookWindow(), s.proxies.statistics(),
                                      s.client != nullptr ? s.client->getGuiSignals() : nullptr});
     }},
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
    {GuiHudSeaBattle::kTypeName,
     [](const char* path, const ScreenServices& s) -> GuiElement* {
         Client::ClientData* client = s.client;
         return new GuiHudSeaBattle(path, {s.proxies.seaBattle(), s.proxies.game(),
                                           client != nullptr ? client->getSimulation() : nullptr,
                                           client != nullptr ? client->getViewMgr() : nullptr,
                                           client != nullptr ? client->getStateMgr() : nullptr});
     }},
    {GuiSeabattleAttackDialog::kTypeName, &decisionDialog<GuiSeabattleAttackDialog>},
    {GuiSeabattleSiegeDialog::kTypeName, &decisionDialog<GuiSeabattleSiegeDialog>},
    {GuiSeabattleDefendDialog::kTypeName, &decisionDialog<GuiSeabattleDefendDialog>},
    {GuiSeabattleEscapeDialog::kTypeName, &decisionDialog<GuiSeabattleEscapeDialog>},
    {GuiSeabattleResultDefaultDialog::kTypeName,
     [](const char* path, const ScreenServices& s) -> GuiElement* {
         return new GuiSeabattleResultDefaultDialog(
             path, {s.proxies.seaBattle(), s.client != nullptr ? s.client->getStateMgr() : nullptr});
     }},
    {GuiSeabattleTransfer::kTypeName,
     [](const char* path, const ScreenServices& s) -> GuiElement* {
         Client::ClientData* client = s.client;
         return new GuiSeabattleTransfer(path, {s.proxies.seaBattle(),
                                                client != nullptr ? client->getStateMgr() : nullptr,
                                                client != nullptr ? client->getSound() : nullptr});
     }},
    {GuiTradeRouteLoadSave::kTypeName,
     [](const char* path, const ScreenServices& s) -> GuiElement* {
         return new GuiTradeRouteLoadSave(path, {s.proxies.autoTrade()});
     }},
    {GuiTradeRoute::kTypeName,
     [](const char* path, const ScreenServices& s) -> GuiElement* {
         return new GuiTradeRoute(path, {s.proxies.autoTrade(), s.proxies.townList(), s.proxies.convoy(),
                                         s.client != nullptr ? s.client->getSimulation() : nullptr});
     }},
    {GuiCameraControl::kTypeName,
     [](const char* path, const ScreenServices& s) -> GuiElement* {
         Client::ClientData* client = s.client;
         return new GuiCameraControl(path, {s.proxies.townInfo(), s.proxies.convoy(), s.proxies.screenFlags(),
                                            client != nullptr ? client->getViewMgr() : nullptr,
                                            client != nullptr ? client->getStateMgr() : nullptr,
                                            client != nullptr ? client->getMainWindow() : nullptr});
     }},
    {GuiSeaMap::kTypeName,
     [](const char* path, const ScreenServices& s) -> GuiElement* {
         return new GuiSeaMap(path, {s.proxies.townList(), s.proxies.net(), s.proxies.screenFlags()});
     }},
    {GuiTownView::kTypeName,
     [](const char* path, const ScreenServices& s) -> GuiElement* {
         return new GuiTownView(path, {s.proxies.townList(), s.client != nullptr ? s.client->getStateMgr() : nullptr});
     }},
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
