// The HUD's element handlers: the buttons of the boards, the scrolls and the key legend, the tab
// buttons, the minimap and its town, hideout and village buttons, the ship list and its rows, the
// hint strip, the add-on video, the Mediterranean entrance and the reload buttons. Each turns the
// player's click or key into a proxy call; the proxies check what they are asked and send the
// requests.
#include "screens/hud/GuiHud.h"

#include "client/GuiSignal.h"
#include "client/GuiSignalDispatcher.h"
#include "client/Simulation/Simulation.h"
#include "client/State/StateMgr.h"
#include "client/Ui/UiProxyAutoTrade.h"
#include "client/Ui/UiProxyBuilding.h"
#include "client/Ui/UiProxyChronicle.h"
#include "client/Ui/UiProxyConstruction.h"
#include "client/Ui/UiProxyConvoy.h"
#include "client/Ui/UiProxyExpedition.h"
#include "client/Ui/UiProxyGame.h"
#include "client/Ui/UiProxyLogbook.h"
#include "client/Ui/UiProxyMessages.h"
#include "client/Ui/UiProxyNet.h"
#include "client/Ui/UiProxyTower.h"
#include "client/Ui/UiProxyTownList.h"
#include "client/Ui/UiProxyTrade.h"
#include "client/Ui/UiProxyTrekList.h"
#include "client/Ui/UiProxyVideo.h"
#include "client/Ui/UiMapFocus.h"
#include "client/Ui/UiScreenFlags.h"
#include "database/Fleet/Convoy.h"
#include "screens/common/HintList.h"
#include "services/gui/Elements/GuiButton.h"
#include "services/gui/Elements/GuiList.h"
#include "services/gui/Elements/GuiTextField.h"
#include "services/gui/Elements/GuiTextInput.h"
#include "services/gui/Elements/GuiVideo.h"
#include "services/gui/Elements/ShipListItem.h"
#include "services/gui/GuiMessage.h"
#include "services/gui/GuiMovieBase.h"
#include "services/gui/SubtitleHelper.h"
#include "shared/Data/Files/DataMgr.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace NGFxGUI {

namespace {

// The key legend's control ids (the buttons' user values).
constexpr std::uint32_t kEscape = 0x6CE8F43F;
constexpr std::uint32_t kControl = 0x34379481;
constexpr std::uint32_t kTab = 0x85B72FE5;
constexpr std::uint32_t kMarket = 0x53959B1F;
constexpr std::uint32_t kOffice = 0x0E66FFEA;
constexpr std::uint32_t kTavern = 0x20F277A1;
constexpr std::uint32_t kBuilder = 0x0E381EF5;
constexpr std::uint32_t kAdvisorPage = 0xFB92D204;
constexpr std::uint32_t kMissionsPage = 0x86D04E37;
constexpr std::uint32_t kInfosPage = 0x8A707EE4;

// The right scroll's lower edge with a tab page open; the captain's page is shorter.
constexpr double kTabOpenY = 568.0;
constexpr double kCaptainOpenY = 500.0;

// The network overlay's chat modes the Escape key steps between.
constexpr std::int32_t kChatLines = 1;
constexpr std::int32_t kChatHistory = 3;

// The convoy's orders the captain page's buttons switch.
constexpr std::uint32_t kTownGuardOrder = Client::UiProxyConvoy::kOrderWatching;

// Returns a new string, so a caller may use the result only within the expression that makes it,
// as the comparisons below do, or must store it.
std::string at(const char* relative) { return std::string(GuiHud::kRoot) + relative; }

// The length test has to come first: with a shorter text the unsigned subtraction would wrap round
// and substr would throw for a start beyond the end.
bool endsWith(std::string_view text, std::string_view tail)
{
    return text.size() >= tail.size() && text.substr(text.size() - tail.size()) == tail;
}

// Rounds towards zero on both sides, so 2.9 gives 2 and -2.9 gives -2. The value must fit 32 bits,
// since converting a larger double is undefined.
std::int32_t truncated(double value) { return static_cast<std::int32_t>(std::trunc(value)); }

// Keeps the low 16 bits as a signed number.
std::int32_t signed16(std::int32_t value) { return static_cast<std::int16_t>(static_cast<std::uint16_t>(value)); }

} // namespace

// ---- the dispatch ---------------------------------------------------------------------------

void GuiHud::onElementMessage(const Core::Message& message)
{
    // The cast is unchecked, so this handler may only be registered for messages that really are
    // GuiMessage objects.
    const auto& sent = static_cast<const GuiMessage&>(message);
    const GuiFocusElement* sender = sent.sender();
    if (sender == nullptr) {
        return;
    }
    const std::int32_t kind = sent.kind();
    // The elements tested from here to the Mediterranean entrance need kinds other than a plain
    // press (play started, list changed, focus, right release), so they must stay above the
    // kPressed filter. Each branch returns, which keeps their messages from reaching the button
    // code.
    if (sender == m_video.get()) {
        onVideoMessage(kind);
        return;
    }
    if (sender == m_shipList.get()) {
        if (kind == GuiMessage::kChanged) {
            onShipListChanged();
        }
        return;
    }
    for (const auto& button : m_reloadButtons) {
        if (button.get() == sender) {
            onReloadButton(*sender, kind);
            return;
        }
    }
    if (sender == m_mediterranean.get()) {
        // A left press and a right release both open the expedition screen; other kinds are
        // swallowed by the return below.
        if (kind == GuiMessage::kPressed || kind == GuiMessage::kRightButtonUp) {
            m_context.expedition.openScreen(true);
        }
        return;
    }
    if (kind != GuiMessage::kPressed) {
        return;
    }
    // A hint row's tooltip id names the hint to activate. While the fleet list is open or
    // something is being built the press is dropped, but it still counts as handled and goes no
    // further.
    if (m_hintList && m_hintList->hasRowElement(sender)) {
        if (!m_context.convoy.isFleetListOpen() && !constructionMode()) {
            m_context.messages.activateHint(sender->getTooltipId());
        }
        return;
    }
    // The ship list's rows' name (mask) and cannon buttons.
    const std::string_view path = sender->getPath();
    // The prefix test ties the two suffixes to this list's rows, so a button elsewhere with the
    // same ending isn't taken for a ship row. Presses inside the list that match neither suffix go
    // on to onButtonPressed.
    if (m_shipList && path.starts_with(m_shipList->getPath())) {
        if (endsWith(path, ".button_set.button_mask")) {
            onShipRowChild(*sender, true);
            return;
        }
        if (endsWith(path, ".button_set.cannon")) {
            onShipRowChild(*sender, false);
            return;
        }
    }
    onButtonPressed(*sender);
}

// Finds the button by comparing its full path with kRoot plus a relative path. The match is exact
// apart from the "keyset." prefix, so renaming an element in the movie silently disconnects its
// button: an unknown path runs through the chain and does nothing.
void GuiHud::onButtonPressed(const GuiFocusElement& sender)
{
    const std::string_view path = sender.getPath();
    if (path.starts_with(at("keyset."))) {
        // The cast keeps the 32-bit pattern. Control ids such as 0x85B72FE5 have the top bit set
        // and would be negative as signed numbers, so they are compared as unsigned.
        onKeysetPressed(static_cast<std::uint32_t>(sender.getTooltipId()));
        return;
    }
    if (&sender == m_emblem.get()) {
        m_context.trade.open(true);
        return;
    }
    const auto is = [&path](const char* relative) { return path == at(relative); };
    Client::UiProxyConvoy& convoys = m_context.convoy;
    if (is("board_l.button")) {
        m_context.chronicle.setOpen(true);
    } else if (is("board_r.button")) {
        m_context.logbookWindow.setOpen(true, Client::UiProxyLogbookWindow::kPlainPage);
    } else if (is("board_l.button_minus") || is("board_l.button_plus")) {
        // Both speed buttons share this branch, and the second test supplies the direction: true
        // for plus, false for minus.
        m_context.game.sendGameSpeed(is("board_l.button_plus"));
    } else if (is("scroll_t.elemente.button_re")) {
        if (m_townView) {
            m_context.townList.leaveToSeaMap();
        }
    } else if (is("board_r.button_auf_see")) {
        m_context.townList.cycleFleet(Client::UiProxyTownList::kNextMoving);
    } else if (is("board_r.button_vor_anker")) {
        m_context.townList.cycleFleet(Client::UiProxyTownList::kNextInTown);
    } else if (is("board_r.button_liste")) {
        convoys.showFleetList(true);
    } else if (is("options_button")) {
        m_context.game.showIngameMenu(true);
    } else if (is("scroll_r.elemente.button_schiffe") || is("scroll_r.elemente.button_treckorga")) {
        // Both buttons run the same handler, which tells ships from treks by m_selectedTrek and
        // not by the button pressed.
        onShipTab();
    } else if (is("scroll_r.elemente.button_waren")) {
        onGoodsTab();
    } else if (is("scroll_r.elemente.button_kapitaen")) {
        onCaptainTab();
    } else if (is("scroll_r.elemente.button_route")) {
        onRouteTab();
    } else if (is("board_r.button_minimap_town") || is("board_r.button_minimap_world")) {
        const bool world = is("board_r.button_minimap_world");
        // Pressing the button of the map already shown changes nothing and sends no signal.
        // Otherwise the new state is stored before the View signal goes out, so a receiver that
        // reads seaMapShown finds the new value.
        if (m_context.townList.seaMapShown() != world) {
            m_context.townList.setSeaMapShown(world);
            if (m_context.signals != nullptr) {
                m_context.signals->send(Client::GuiSignalId::View, 0, -1, 0);
            }
        }
    } else if (is("scroll_r.elemente.schiffsliste.button_organize")) {
        convoys.openOrganize();
    } else if (is("scroll_r.elemente.schiff.button_konvoi")) {
        convoys.openCreateConvoy();
    } else if (is("scroll_r.elemente.schiff.switch_kampf.kampf")) {
        // A checked switch asks to disarm the ship and an unchecked one to arm it. If the sender
        // isn't a GuiButton the cast gives null and the request is to arm.
        const auto* fight = guiCast<GuiButton>(&sender);
        convoys.setShipArmed(m_listShip, fight == nullptr || !fight->isChecked());
    } else if (is("scroll_r.elemente.karren.button_treck")) {
        m_context.trekList.openCreate();
    } else if (is("scroll_r.elemente.captains.button_pirat")) {
        if (const Database::Convoy* convoy = convoys.convoyById(-1)) {
            // Asks for the opposite of the current state: with the flag bit clear the comparison
            // is true and the flag is requested, with it set the flag is taken off. Nothing
            // happens when no convoy is found.
            convoys.setPirateFlag((convoy->flagWord() & Client::UiProxyConvoy::kPirateFlag) == 0);
        }
    } else if (is("scroll_r.elemente.captains.button_town")) {
        if (const Database::Convoy* convoy = convoys.convoyById(-1)) {
            // Works as a toggle on the convoy's state: a convoy already on the watching order is
            // told to stop, one in another state is told to start.
            convoys.setWatching(convoy->state() != kTownGuardOrder, -1);
        }
    } else if (is("scroll_r.elemente.route.details.button_activate")) {
        m_context.autoTrade.setRouteActive(!m_context.autoTrade.isRouteActive());
    } else if (is("scroll_r.elemente.route.details.button_save")) {
        m_context.autoTrade.openLoadSave(1);
    } else if (is("scroll_r.elemente.route.route_new.button_load")) {
        m_context.autoTrade.openLoadSave(0);
    } else if (is("scroll_r.elemente.route.route_new.button_new")) {
        // A route is created only while m_routeButtonValue is 0; with another value the press goes
        // straight to the editor. The editor opens in both cases, after the creation call.
        if (m_routeButtonValue == 0) {
            if (GuiTextInput* name = nameInput(2)) {
                // Reads back the field's own enabled and selectable values, so that only the
                // middle argument changes.
                name->setEnabled(name->isEnabled(), false, name->isSelectable());
            }
            m_context.autoTrade.createRoute();
        }
        m_context.autoTrade.openEditor();
    }
    // "trade_button" is only the Enter key's target while a name is typed: its press does nothing.
}

// ---- the key legend -------------------------------------------------------------------------

void GuiHud::onKeysetPressed(std::uint32_t control)
{
    switch (control) {
    case kEscape: onEscape(); break;
    case kControl:
        // The two tests are independent of each other: the first depends on the state machine (3
        // is the sea map), the second on m_townView. Flag B is the one the building labels check
        // before they show.
        if (viewState() == 3) {
            m_context.game.setStateFlagA(!m_context.game.stateFlagA());
        }
        if (m_townView) {
            m_context.game.setStateFlagB(!m_context.game.stateFlagB());
        }
        break;
    case kTab:
        // Does nothing in a sea battle (4). Elsewhere Tab steps forward through the fleet and
        // Shift with Tab steps back.
        if (viewState() != 4) {
            m_context.townList.cycleFleet(m_context.flags.shiftHeld ? Client::UiProxyTownList::kPreviousAny
                                                                    : Client::UiProxyTownList::kNextAny);
        }
        break;
    case kMarket: m_context.trade.open(false); break;
    case kOffice: m_context.building.openOwnOffice(); break;
    case kTavern: m_context.building.openTavern(); break;
    case kBuilder: m_context.building.openBuilder(); break;
    // The second argument of this and the next two calls selects the logbook page, 0 to 2; the
    // board's logbook button passes kPlainPage instead.
    case kAdvisorPage: m_context.logbookWindow.setOpen(true, 0); break;
    case kMissionsPage: m_context.logbookWindow.setOpen(true, 1); break;
    case kInfosPage: m_context.logbookWindow.setOpen(true, 2); break;
    default: break;
    }
}

// Handles one thing per press, in a fixed order: chat history, add-on video, construction mode,
// then the in-game menu. With the history open during a video, the first press only steps the chat
// mode from 3 to 1 and the second ends the video.
void GuiHud::onEscape()
{
    if (m_context.net.gameRunning() == kChatHistory) {
        m_context.net.setGameRunning(kChatLines);
    } else if (m_addOnVideo != 0) {
        // The proxy needs the id, so it is told before m_addOnVideo is cleared below. Once the id
        // is 0, onVideoMessage ignores later messages from the player and the next Escape moves on
        // to the following case.
        m_context.video.onVideoEnded(m_addOnVideo);
        if (m_video) {
            m_video->close();
        }
        if (m_subtitles) {
            m_subtitles->stop();
        }
        if (m_subtitle) {
            m_subtitle->setText(u"");
        }
        m_addOnVideo = 0;
    } else if (constructionMode()) {
        m_context.construction.finishMode();
    } else {
        m_context.game.showIngameMenu(true);
    }
}

// ---- the tabs -------------------------------------------------------------------------------

void GuiHud::onShipTab()
{
    // All four tab handlers first drop the ship picked in the list, so a choice made under one tab
    // doesn't carry over to the next.
    m_listShip = -1;
    if (m_selectedTrek == -1) {
        // Pressing the open tab closes it, and pressing it from another tab switches over. From
        // kGoodsTab, m_tab becomes kShipTab and the scroll slides to 568; a second press gives
        // kNoTab and kScrollCollapsedY. The tab must be set before the slide, which reads it.
        m_tab = m_tab == kShipTab ? kNoTab : kShipTab;
        slideRightScroll(m_tab == kShipTab ? kTabOpenY : kScrollCollapsedY);
        showConvoyPanel();
        fillShipList(1);
        return;
    }
    m_tab = kNoTab;
    slideRightScroll(kScrollCollapsedY);
    m_context.trekList.openOrganize();
    showTrekPanel();
}

void GuiHud::onGoodsTab()
{
    m_listShip = -1;
    m_tab = m_tab == kGoodsTab ? kNoTab : kGoodsTab;
    slideRightScroll(m_tab == kGoodsTab ? kTabOpenY : kScrollCollapsedY);
    // The selections are tried in the order convoy, trek, single ship, with -1 meaning none. If
    // nothing is selected no panel is redrawn, but the goods list is still filled.
    if (m_selectedConvoy != -1) {
        showConvoyPanel();
    } else if (m_selectedTrek != -1) {
        showTrekPanel();
    } else if (m_selectedShip != -1) {
        showShipPanel(m_selectedShip);
    }
    fillGoodsList();
}

void GuiHud::onCaptainTab()
{
    m_listShip = -1;
    m_tab = m_tab == kCaptainTab ? kNoTab : kCaptainTab;
    slideRightScroll(m_tab == kCaptainTab ? kCaptainOpenY : kScrollCollapsedY);
    showConvoyPanel();
    fillCaptainTab();
}

void GuiHud::onRouteTab()
{
    m_listShip = -1;
    m_tab = m_tab == kRouteTab ? kNoTab : kRouteTab;
    slideRightScroll(m_tab == kRouteTab ? kTabOpenY : kScrollCollapsedY);
    // Only the convoy is tested: without one the trek panel is shown, whether or not a trek is
    // selected.
    if (m_selectedConvoy == -1) {
        showTrekPanel();
    } else {
        showConvoyPanel();
    }
    fillRouteTab();
}

// ---- the ship list --------------------------------------------------------------------------

void GuiHud::onShipListChanged()
{
    if (!m_shipList) {
        return;
    }
    const std::int32_t current = m_shipList->currentIndex();
    // rowElement counts from the first visible row, itemAt from the start of the list. With entry
    // 7 current and entry 5 first in view, the row is 2.
    const GuiListElement* row = m_shipList->rowElement(current - m_shipList->firstVisibleIndex());
    const GuiListItem* item = m_shipList->itemAt(current);
    // The null tests must come before isChecked. A missing row, a missing item or an unchecked row
    // all clear the choice to -1, so unchecking a row deselects its ship.
    m_listShip = row != nullptr && item != nullptr && row->isChecked() ? item->id : -1;
    showConvoyPanel();
}

void GuiHud::onShipRowChild(const GuiFocusElement& sender, bool nameButton)
{
    // The row's child buttons carry the ship's id as their tooltip id, so the row itself needn't
    // be looked up.
    const std::int32_t ship = sender.getTooltipId();
    // The cannon's checked look follows the row's selected flag, which the panel always sets, so
    // the ship's own fighting role decides what a press asks for.
    if (!nameButton) {
        m_context.convoy.setShipArmed(ship, !m_context.convoy.isShipArmed(ship));
        return;
    }
    // The same row's name pressed a second time in a row switches the ship's fighting role.
    if (ship == m_lastShipRow) {
        m_context.convoy.setShipArmed(ship, !m_context.convoy.isShipArmed(ship));
    }
    // The memory isn't cleared after a switch. For ship 12 the first press only stores 12, the
    // second switches the role and the third switches it back; a press on another ship's name
    // starts over. The cannon leaves this value alone.
    m_lastShipRow = ship;
}

// ---- reloads and the video ------------------------------------------------------------------

void GuiHud::onReloadButton(const GuiFocusElement& sender, std::int32_t kind)
{
    // The button's tooltip id holds the building's id. It serves both the haste request and the
    // search for the slot below.
    const std::int32_t building = sender.getTooltipId();
    if (kind == GuiMessage::kPressed) {
        m_context.tower.hasteTowerById(static_cast<std::uint32_t>(building));
        return;
    }
    if (kind != GuiMessage::kFocus && kind != GuiMessage::kUnfocus) {
        return;
    }
    // The haste button's own tooltip shows and hides with its focus; the gauge comes back while
    // the pointer rests on it and fades again when it leaves.
    for (std::size_t slot = 0; slot < m_reloadButtons.size() && slot < m_reloads.size(); ++slot) {
        if (m_reloadButtons[slot]->getTooltipId() != building) {
            continue;
        }
        const std::int32_t state = m_reloads[slot].state;
        // Only a free or a shown gauge follows the pointer; in another state it is left as it is.
        // The search ends at the first slot of this building either way.
        if (state == kReloadFree || state == kReloadShown) {
            if (kind == GuiMessage::kFocus) {
                showReloadAt(static_cast<std::int32_t>(slot), building);
            } else {
                fadeReload(static_cast<std::int32_t>(slot));
            }
        }
        return;
    }
}

void GuiHud::onVideoMessage(std::int32_t kind)
{
    // An id of 0 means no add-on video is running, so messages from the player are ignored.
    if (m_addOnVideo == 0) {
        return;
    }
    if (kind == GuiVideo::kPlayStarted) {
        // A stream error is reported like a normal stop, so the proxy also learns the end of a
        // video that couldn't be played.
        m_context.video.onVideoStarted(m_addOnVideo);
    } else if (kind == GuiVideo::kPlayStopped || kind == GuiVideo::kStreamError) {
        m_context.video.onVideoEnded(m_addOnVideo);
    }
}

// ---- the minimap and its buttons ------------------------------------------------------------

void GuiHud::onTownButtonMessage(const Core::Message& message)
{
    const auto& sent = static_cast<const GuiMessage&>(message);
    const GuiFocusElement* sender = sent.sender();
    if (sender == nullptr) {
        return;
    }
    // What the id stands for depends on the list that holds the button, so the list has to be
    // found before the tag is used.
    const std::int32_t tag = sender->getTooltipId();
    const auto listed = [sender](const std::vector<Core::RefPtr<GuiMouseControlButton>>& list) {
        return std::any_of(list.begin(), list.end(), [sender](const auto& button) { return button.get() == sender; });
    };
    const bool rightRelease = sent.kind() == GuiMessage::kRightButtonUp;
    // Membership is tested before the kind of message. A left press on a hideout or village button
    // therefore ends in its own branch and never reaches enterTown with an id that isn't a town's.
    if (listed(m_hideoutButtons)) {
        if (rightRelease) {
            m_context.convoy.sendConvoyToPlace(tag);
        }
    } else if (listed(m_villageButtons)) {
        if (rightRelease) {
            m_context.townList.openSiteMission(tag);
        }
    } else if (rightRelease) {
        // The minimap's and the 3-D markers' town buttons: send there, or trade where it lies.
        m_context.trade.openMarketOfListTown(tag);
    } else if (sent.kind() == GuiMessage::kPressed) {
        m_context.townList.enterTown(tag);
    }
}

void GuiHud::onMinimapMessage(const Core::Message& message)
{
    const auto& sent = static_cast<const GuiMessage&>(message);
    // These two kinds are let through before the cast to GuiMouseButtonMessage, because the click
    // position can only be read from a mouse button message.
    if (sent.kind() != GuiMessage::kLeftButtonDown && sent.kind() != GuiMessage::kRightButtonUp) {
        return;
    }
    const auto& click = static_cast<const GuiMouseButtonMessage&>(message);
    const double x = click.at[0];
    const double y = click.at[1];
    if (sent.kind() == GuiMessage::kLeftButtonDown) {
        onMinimapLeftClick(x, y);
    } else {
        onMinimapRightClick(x, y);
    }
}

// Scales a point on the minimap to the sea map's size and adds the map's offset. The two minus
// signs cancel: a click halfway across a map 1000 wide gives -500, and subtracting that adds 500
// to the offset. Without a simulation or its rules the answer is {0, 0}, which callers can't tell
// from a real position.
std::pair<std::int32_t, std::int32_t> GuiHud::seaMapPoint(double x, double y) const
{
    const Client::Simulation* simulation = m_context.simulation;
    const Shared::DataMgr* rules = simulation != nullptr ? simulation->rules() : nullptr;
    if (rules == nullptr) {
        return {0, 0};
    }
    const Shared::SeaMapData& map = rules->seaMapMovement;
    return {static_cast<std::int32_t>(map.seaMapOffsetX) - truncated((x - m_minimapX) / -kMinimapWidth * map.seaMapWidth),
            static_cast<std::int32_t>(map.seaMapOffsetZ) -
                truncated((y - m_minimapY) / -kMinimapHeight * map.seaMapHeight)};
}

void GuiHud::onMinimapLeftClick(double x, double y)
{
    const std::int32_t kind = m_context.game.currentViewKind();
    // In the town state (2) the view kind decides which map the minimap stands for. A sea map
    // click there also leaves the town, so it is ignored during construction.
    if (viewState() == 2) {
        if (kind == Client::UiProxyGame::kViewTown) {
            // The height is negated, so town map rows count downwards from 0: a click halfway down
            // gives minus half of kTownMapHeight.
            m_context.mapFocus.focusTownMap(truncated((x - m_minimapX) / kMinimapWidth * kTownMapWidth),
                                         truncated((y - m_minimapY) / -kMinimapHeight * kTownMapHeight));
        } else if (kind == Client::UiProxyGame::kViewSeaMap && !constructionMode()) {
            const auto [mapX, mapZ] = seaMapPoint(x, y);
            m_context.mapFocus.focusSeaMap(mapX, mapZ);
            m_context.townList.leaveToSeaMap();
        }
        return;
    }
    // Outside the town state the click only moves the focus, with no check of the view kind or
    // construction mode.
    const auto [mapX, mapZ] = seaMapPoint(x, y);
    m_context.mapFocus.focusSeaMap(mapX, mapZ);
}

void GuiHud::onMinimapRightClick(double x, double y)
{
    const Client::Simulation* simulation = m_context.simulation;
    const Shared::DataMgr* rules = simulation != nullptr ? simulation->rules() : nullptr;
    // The rules supply the map's size and offset, and the order makes sense only on the sea map,
    // so a right click in another view is dropped.
    if (rules == nullptr || m_context.game.currentViewKind() != Client::UiProxyGame::kViewSeaMap) {
        return;
    }
    // Sea-map positions travel as 16-bit numbers.
    const Shared::SeaMapData& map = rules->seaMapMovement;
    // The wrap to 16 bits doesn't alter the result, because the sum is cut to 16 bits again below.
    // With an offset of 100, a scaled 40000 becomes -25536, the sum -25436, and the final cast
    // gives 40100.
    const std::int32_t mapX = static_cast<std::int32_t>(map.seaMapOffsetX) +
                              signed16(truncated((x - m_minimapX) / kMinimapWidth * map.seaMapWidth));
    const std::int32_t mapZ = static_cast<std::int32_t>(map.seaMapOffsetZ) +
                              signed16(truncated((y - m_minimapY) / kMinimapHeight * map.seaMapHeight));
    m_context.convoy.sendConvoyToPosition(static_cast<std::uint16_t>(mapX), static_cast<std::uint16_t>(mapZ));
}

// ---- what the handlers read -----------------------------------------------------------------

std::int32_t GuiHud::viewState() const
{
    const Client::StateMgr* states = m_context.states;
    if (states == nullptr) {
        return 0;
    }
    switch (states->currentState()) {
    case Client::StateMgr::kTown: return 2;
    case Client::StateMgr::kSeaMap: return 3;
    case Client::StateMgr::kSeaBattle: return 4;
    default: return 0;
    }
}

// Placing a building and planning a wall count alike. Escape, the hint rows and the minimap all
// rely on this one test.
bool GuiHud::constructionMode() const
{
    return m_context.construction.placing() || m_context.construction.wallPlanning();
}

} // namespace NGFxGUI
