/*
 * Keeps one constant table that pairs a screen's class name with a function that builds the
 * screen, and serves it in two ways: registerScreens() hands each row to the player as a factory,
 * createScreen() looks a row up by name and builds at once. Each row picks the proxies and client
 * services its screen takes and passes them on as a braced context. Client services go through a
 * helper that yields an empty value when there is no client, so a screen can also be built over
 * the proxies alone. A new screen needs a row here to be reachable by either way.
 */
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

// The name is a view, so the characters behind it must live as long as the table, as the classes'
// constant names do. The maker is a plain function pointer: a row's lambda may capture nothing and
// gets the path and the services as arguments.
struct Entry {
    std::string_view typeName;
    Maker make;
};

// A service of the client the screens are made for; none without a client.
template <class Owner, class Service>
Service service(Client::ClientData* client, Service (Owner::*get)())
{
    // A member function cannot be called through a null client, so the test comes first. Service
    // is deduced from the getter's return type, which makes Service{} a null pointer for a getter
    // that returns a pointer; a screen built without a client has to expect that.
    return client != nullptr ? (client->*get)() : Service{};
}

// The sea battle's decision dialogs share one context.
template <class Dialog>
GuiElement* decisionDialog(const char* path, const ScreenServices& s)
{
    // The braces fill the dialog's context by position. A dialog can use this template as long as
    // its context takes these three values in this order; one with a different context needs a row
    // with its own lambda.
    return new Dialog(path, {s.proxies.seaBattle(), s.proxies.convoy(),
                             service(s.client, &Client::ClientData::getStateMgr)});
}

// One screen a row: its class name and how it is made from the client's services.
const auto kScreens = std::to_array<Entry>({
    {GuiTrade::kTypeName,
     [](const char* path, const ScreenServices& s) -> GuiElement* {
         // As in the other rows, the values are matched to the context's members by position and
         // not by name. Two members of the same type swapped in the context would still compile
         // here, so the context and its row must be changed together.
         return new GuiTrade(path, {s.proxies.trade(), s.proxies.townList(), s.proxies.screenFlags(),
                                    service(s.client, &Client::ClientData::getSound),
                                    service(s.client, &Client::ClientData::getDevice)});
     }},
    {GuiLogbook::kTypeName,
     [](const char* path, const ScreenServices& s) -> GuiElement* {
         return new GuiLogbook(path, {s.proxies.logbook(), s.proxies.logbookWindow(), s.proxies.statistics(),
                                      service(s.client, &Client::ClientData::getGuiSignals)});
     }},
    {GuiExpedition::kTypeName,
     [](const char* path, const ScreenServices& s) -> GuiElement* {
         // This context consists of a proxy alone, so the screen is handed the same things with a
         // client and without one.
         return new GuiExpedition(path, {s.proxies.expedition()});
     }},
    {GuiCreateConvoy::kTypeName,
     [](const char* path, const ScreenServices& s) -> GuiElement* {
         return new GuiCreateConvoy(path, {s.proxies.convoy(), s.proxies.trekList(),
                                           service(s.client, &Client::ClientData::getStateMgr),
                                           service(s.client, &Client::ClientData::getRandom),
                                           service(s.client, &Client::ClientData::getNames)});
     }},
    {GuiOrganizeShips::kTypeName,
     [](const char* path, const ScreenServices& s) -> GuiElement* {
         return new GuiOrganizeShips(path, {s.proxies.convoy(), s.proxies.trekList(),
                                            service(s.client, &Client::ClientData::getSimulation)});
     }},
    {GuiKontor::kTypeName,
     [](const char* path, const ScreenServices& s) -> GuiElement* {
         return new GuiKontor(path, {s.proxies.office(), s.proxies.townList(), s.proxies.trade()});
     }},
    {GuiConvoiList::kTypeName,
     [](const char* path, const ScreenServices& s) -> GuiElement* {
         Client::UiProxySet& set = s.proxies;
         return new GuiConvoiList(path, {set.convoy(), set.trekList(), set.guild(), set.townList(),
                                         service(s.client, &Client::ClientData::getSimulation)});
     }},
    {GuiHudSeaBattle::kTypeName,
     [](const char* path, const ScreenServices& s) -> GuiElement* {
         // The order of the client services differs from row to row: simulation, view manager,
         // state manager here, but view manager, state manager, main window for the camera
         // control. Copying the tail of another row is therefore not enough.
         return new GuiHudSeaBattle(path, {s.proxies.seaBattle(), s.proxies.game(),
                                           service(s.client, &Client::ClientData::getSimulation),
                                           service(s.client, &Client::ClientData::getViewMgr),
                                           service(s.client, &Client::ClientData::getStateMgr)});
     }},
    {GuiSeabattleAttackDialog::kTypeName, &decisionDialog<GuiSeabattleAttackDialog>},
    {GuiSeabattleSiegeDialog::kTypeName, &decisionDialog<GuiSeabattleSiegeDialog>},
    {GuiSeabattleDefendDialog::kTypeName, &decisionDialog<GuiSeabattleDefendDialog>},
    {GuiSeabattleEscapeDialog::kTypeName, &decisionDialog<GuiSeabattleEscapeDialog>},
    {GuiSeabattleResultDefaultDialog::kTypeName,
     [](const char* path, const ScreenServices& s) -> GuiElement* {
         return new GuiSeabattleResultDefaultDialog(
             path, {s.proxies.seaBattle(), service(s.client, &Client::ClientData::getStateMgr)});
     }},
    {GuiSeabattleTransfer::kTypeName,
     [](const char* path, const ScreenServices& s) -> GuiElement* {
         return new GuiSeabattleTransfer(path, {s.proxies.seaBattle(),
                                                service(s.client, &Client::ClientData::getStateMgr),
                                                service(s.client, &Client::ClientData::getSound)});
     }},
    {GuiTradeRouteLoadSave::kTypeName,
     [](const char* path, const ScreenServices& s) -> GuiElement* {
         return new GuiTradeRouteLoadSave(path, {s.proxies.autoTrade()});
     }},
    {GuiTradeRoute::kTypeName,
     [](const char* path, const ScreenServices& s) -> GuiElement* {
         return new GuiTradeRoute(path, {s.proxies.autoTrade(), s.proxies.townList(), s.proxies.convoy(),
                                         service(s.client, &Client::ClientData::getSimulation)});
     }},
    {GuiCameraControl::kTypeName,
     [](const char* path, const ScreenServices& s) -> GuiElement* {
         return new GuiCameraControl(path, {s.proxies.townInfo(), s.proxies.convoy(), s.proxies.screenFlags(),
                                            service(s.client, &Client::ClientData::getViewMgr),
                                            service(s.client, &Client::ClientData::getStateMgr),
                                            service(s.client, &Client::ClientData::getMainWindow)});
     }},
    {GuiSeaMap::kTypeName,
     [](const char* path, const ScreenServices& s) -> GuiElement* {
         return new GuiSeaMap(path, {s.proxies.townList(), s.proxies.net(), s.proxies.screenFlags()});
     }},
    {GuiTownView::kTypeName,
     [](const char* path, const ScreenServices& s) -> GuiElement* {
         return new GuiTownView(path, {s.proxies.townList(), service(s.client, &Client::ClientData::getStateMgr)});
     }},
    {GuiHud::kTypeName,
     [](const char* path, const ScreenServices& s) -> GuiElement* {
         Client::UiProxySet& p = s.proxies;
         // The longest context: eighteen proxies first, the screen flags last among them, then six
         // client services. Without a client the six are empty while the proxies are still real.
         return new GuiHud(path, {p.autoTrade(), p.building(), p.chronicle(), p.construction(), p.convoy(),
                                  p.expedition(), p.game(), p.logbookWindow(), p.mapFocus(), p.messages(), p.net(),
                                  p.tower(), p.townInfo(), p.townList(), p.trade(), p.trekList(), p.video(),
                                  p.screenFlags(), service(s.client, &Client::ClientData::getStateMgr),
                                  service(s.client, &Client::ClientData::getViewMgr),
                                  service(s.client, &Client::ClientData::getSimulation),
                                  service(s.client, &Client::ClientData::getServerAccess),
                                  service(s.client, &Client::ClientData::getGuiSignals),
                                  service(s.client, &Client::ClientData::getMessageQueue)});
     }},
    {GuiMainOverlay::kTypeName,
     [](const char* path, const ScreenServices& s) -> GuiElement* {
         Client::UiProxySet& p = s.proxies;
         return new GuiMainOverlay(path, {p.building(), p.convoy(), p.game(), p.messages(), p.mission(), p.net(),
                                          service(s.client, &Client::ClientData::getStateMgr)});
     }},
});

} // namespace

// Walks the table once and registers a factory for each row. The factory captures the maker and a
// copy of the services; that copy still refers to the same proxy set and client, so those two must
// stay alive while the player can call a factory, but the caller's own services object need not.
void registerScreens(CGFxPlayer& player, const ScreenServices& services)
{
    for (const Entry& entry : kScreens) {
        // A string view does not promise a terminating zero, so the name goes through a temporary
        // string, which lives until the registration call returns.
        player.registerScreenFactory(std::string(entry.typeName).c_str(),
                                     [make = entry.make, services](const char* path) { return make(path, services); });
    }
}

// Searches the table from the top and builds with the first row whose name has the same
// characters, upper and lower case being distinct. The search is linear, which is enough for a
// table of this size.
GuiElement* createScreen(std::string_view typeName, const char* path, const ScreenServices& services)
{
    for (const Entry& entry : kScreens) {
        if (entry.typeName == typeName) {
            return entry.make(path, services);
        }
    }
    // Nothing has been allocated on this way out, so a caller that gets null has nothing to
    // release.
    return nullptr;
}

} // namespace NGFxGUI
