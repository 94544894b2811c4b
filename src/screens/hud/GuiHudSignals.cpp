// The HUD's handlers of the GUI signals and the dataset updates, the town view's entry and exit,
// the buttons' locks while the fleet list or the construction mode is on, and the end-of-tween
// chain that strings the HUD's animations together. Main thread only.
#include "screens/hud/GuiHud.h"

#include "client/GuiSignal.h"
#include "client/MessageDatasetUpdate.h"
#include "client/Ui/ScreenTexts.h"
#include "client/Ui/TextHelpers.h"
#include "client/Ui/UiProxyConvoy.h"
#include "client/Ui/UiProxyGame.h"
#include "client/Ui/UiProxyTownList.h"
#include "client/Ui/UiProxyTrekList.h"
#include "client/View/ViewMgr.h"
#include "core/WideString.h"
#include "l10n/L10n.h"
#include "services/gui/Elements/GuiTextField.h"
#include "services/gui/Elements/GuiVideo.h"
#include "services/gui/GuiAnimation.h"
#include "services/gui/GuiMessage.h"
#include "services/gui/GuiMovieBase.h"
#include "services/gui/ScreenHelpers.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>

namespace NGFxGUI {

namespace {

using Client::GuiSignalId;

constexpr std::uint32_t kAlignCentre = GuiTextField::kAlignCenter;
constexpr std::uint32_t kBlack = 0;
constexpr std::int32_t kTabFadeFrames = 20;
constexpr std::int32_t kOptionsSlideFrames = 80;
constexpr double kOptionsSlideFrom = 100.0;
constexpr double kOptionsSlideTo = 1565.0;
constexpr std::int32_t kTownScrollDelayFrames = 45;
constexpr std::int32_t kMarkerFadeFrames = 15;
// This id shares one number range with the literal cases in continueTween and with the ids of the
// scroll and group tweens, which are asked first. A new id must not be in use in any of them.
constexpr std::int32_t kTownScrollDelayTween = 14;
// Construction mode: the HUD's part of it (a), shown (c != 0).
constexpr std::int32_t kConstructionHud = 1;

// The buttons that cannot take the focus while the fleet list is open.
constexpr const char* kFleetListLocked[] = {
    "board_l.button",        "board_l.button_minus",  "board_l.button_plus",   "board_r.button",
    "scroll_t.elemente.button_li", "scroll_t.elemente.button_re", "options_button", "keyset.button_control",
    "keyset.button_k",       "keyset.button_m",       "keyset.button_b",       "keyset.button_t",
    "keyset.button_f2",      "keyset.button_f3",      "keyset.button_f4",
};

// Widens the short texts built here, such as digits and a percent sign, for the text fields.
Core::WideString ascii(const char* text)
{
    Core::WideString out;
    out.assignUtf8(text);
    return out;
}

// The hold text: load over capacity, or only the load where the row has no capacity.
Core::WideString holdText(std::int32_t load, std::int32_t capacity)
{
    // A capacity of 0 or less counts as none: load 40 of 100 is shown as a pair, load 40 of 0
    // through the text with a single placeholder.
    if (capacity > 0) {
        return formatAmountPair(load, capacity);
    }
    Core::WideString text = Core::fromTextId("ID_GUI_QUESTIONMARK_SLASH_1");
    Client::replaceAll(text, ascii("%1"), ascii(std::to_string(load).c_str()));
    return text;
}

} // namespace

// Brings the parts of the HUD that a signal concerns up to date. What a, b and c mean depends on
// the signal: b is often the id of a convoy, cart train, building or hint, while a carries flags
// such as shown or paused. Signals without a case are ignored.
void GuiHud::onGuiSignal(const Core::Message& message)
{
    const auto& signal = static_cast<const Client::GuiSignal&>(message);
    const std::int32_t a = signal.a();
    const std::int32_t b = signal.b();
    const std::int32_t c = signal.c();
    Client::ViewMgr* views = m_context.views;
    // Without a view manager the sea map counts as not shown, and the marker updates that depend
    // on it are skipped.
    const bool seaMap = views != nullptr && views->currentKind() == Client::ViewMgr::kSeaMap;
    const bool labels = m_context.game.stateFlagB();
    // The test for -1 is needed because an empty selection is -1 too; without it a signal with no
    // id would match when nothing is selected.
    const bool selected = b != -1 && (b == m_selectedConvoy || b == m_selectedTrek);
    // The journey, state and name signals are raised only for the selected convoy or cart train,
    // most of them without its id (b = -1): those mean the selected one.
    const bool selectedOrUnnamed = selected || (b == -1 && (m_selectedConvoy != -1 || m_selectedTrek != -1));

    switch (signal.signal()) {
    case GuiSignalId::Cargo:
        // Only the hold text of the selected convoy or cart train is rewritten, not the whole
        // panel. The goods list below is refilled whichever id the signal carries.
        if (b != -1 && b == m_selectedConvoy) {
            Client::UiConvoyRow row;
            m_context.convoy.fillConvoyRowById(row, b);
            setPanelText("scroll_r.elemente.konvoi.laderaum", holdText(row.cargoMark, row.capacity), false);
        }
        if (b != -1 && b == m_selectedTrek) {
            Client::UiFleetInfo row;
            m_context.trekList.fillTrekRow(row, b);
            setPanelText("scroll_r.elemente.trek.laderaum", holdText(row.load, row.capacity), false);
        }
        if (m_tab == kGoodsTab) {
            fillGoodsList();
        }
        break;
    case GuiSignalId::Selection:
    case GuiSignalId::ShipSelection: refreshSelection(); break;
    case GuiSignalId::TownViewEntered: onEnterTownView(); break;
    case GuiSignalId::TownViewLeft: onLeaveTownView(); break;
    case GuiSignalId::FleetListShown: setFleetListLock(); break;
    case GuiSignalId::Player:
        updatePlayerStatus();
        updateTownInfo();
        break;
    case GuiSignalId::OfficeFounded:
    case GuiSignalId::TownPresence:
    case GuiSignalId::View: updateMinimapMode(); break;
    case GuiSignalId::Convoy:
        if (selected) {
            refreshPanel();
        }
        if (m_tab == kCaptainTab) {
            fillCaptainTab();
        }
        updateShipCounts();
        // Markers are updated before they are scaled, here and in the Towns case.
        updateTownMarkers();
        scaleTownMarkers();
        if (labels) {
            updateBuildingLabels();
        }
        break;
    case GuiSignalId::Carts:
    case GuiSignalId::PlayerBuildings:
        if (labels) {
            updateBuildingLabels();
        }
        break;
    case GuiSignalId::Towns:
        if (seaMap) {
            updateTownMarkers();
            scaleTownMarkers();
        }
        break;
    case GuiSignalId::Citizens:
        if (m_townView) {
            Client::UiProxyTownList& towns = m_context.townList;
            Client::UiTownDetails details;
            // The details are asked for only when the current index yields a town; otherwise, or
            // when they cannot be filled, the field shows 0.
            const bool inTown = towns.town(towns.currentTownIndex()) != nullptr;
            const std::int32_t count =
                inTown && towns.fillTownDetails(details) ? static_cast<std::int32_t>(details.citizens) : 0;
            if (GuiTextField* citizens = panelText("scroll_t.elemente.bewohner")) {
                citizens->setTextFormatted(formatCitizenCount(count).view(), kAlignCentre, kBlack, false);
            }
        }
        break;
    case GuiSignalId::NewDay:
    case GuiSignalId::GameSpeed:
        updateDateTime();
        // The tooltip is rebuilt only while it is open.
        if (m_xpTooltipShown) {
            showXpTooltip();
        }
        break;
    case GuiSignalId::Journey:
    case GuiSignalId::ConvoyName:
        if (selectedOrUnnamed) {
            refreshPanel();
        }
        break;
    case GuiSignalId::ShipFlag:
    case GuiSignalId::ShipyardConvoy:
        if (selected) {
            refreshPanel();
        }
        break;
    case GuiSignalId::ConvoyState:
        if (selectedOrUnnamed) {
            refreshPanel();
        }
        if (m_tab == kCaptainTab) {
            fillCaptainTab();
        }
        break;
    case GuiSignalId::ConvoyHealth:
        if (b != -1 && b == m_selectedConvoy) {
            Client::UiConvoyRow row;
            m_context.convoy.fillConvoyRowById(row, b);
            char health[16];
            // The condition is a fraction and its percentage is cut, not rounded: 0.876 shows as
            // 87%. Sixteen characters hold the longest int with its sign, the percent sign and the
            // end mark.
            std::snprintf(health, sizeof health, "%d%%", static_cast<int>(std::trunc(row.condition * 100.0)));
            setPanelText("scroll_r.elemente.konvoi.health", ascii(health), false);
        }
        if (m_tab == kShipTab) {
            fillShipList(0);
        }
        break;
    case GuiSignalId::ShipUpgraded:
    case GuiSignalId::ShipyardShip:
        // The panel is redrawn only if the ship it shows is still the one the convoy proxy has
        // selected.
        if (m_selectedShip != -1 && m_context.convoy.selectedShipId() == m_selectedShip) {
            showShipPanel(m_selectedShip);
        }
        break;
    case GuiSignalId::TradeRoute: fillRouteTab(); break;
    // Here b is the building whose gauge is hastened.
    case GuiSignalId::TowerFlag: hasteReload(b); break;
    case GuiSignalId::GuiShown:
        if (movie::MovieView* instance = view()) {
            instance->setVariable("_level0._visible", movie::Value(a != 0));
        }
        break;
    case GuiSignalId::CameraMoved:
        // Placing the markers updates the flotsam and battle groups too.
        placeMarkers();
        // Gauges, building labels and markers lie on the board at computed positions, so each
        // camera move has to place them again. In the sea map the gauge call returns at once.
        placeReloads();
        if (labels) {
            placeBuildingLabels();
        }
        placeTrekTooltips();
        scaleTownMarkers();
        drawMinimapFrame();
        break;
    case GuiSignalId::Hideouts:
        // Off the sea map the change is not drawn; onLeaveTownView updates the hideout and village
        // markers itself. When it is drawn, placing comes last so that it works on the updated
        // markers.
        if (seaMap) {
            updateHideoutMarkers();
            updateMinimapMode();
            placeMarkers();
        }
        break;
    case GuiSignalId::TownSites:
        if (seaMap) {
            updateVillageMarkers();
            updateMinimapMode();
            placeMarkers();
        }
        break;
    case GuiSignalId::Hint: onHintSignal(a, b); break;
    case GuiSignalId::VideoPanel: onVideoSignal(a, b); break;
    case GuiSignalId::PanelB: updateBuildingLabels(); break;
    case GuiSignalId::PanelA: showTownMarkerNames(); break;
    case GuiSignalId::Construction:
        if (a == kConstructionHud) {
            // c is nonzero while construction mode is on, so c 0 unlocks the four button lists and
            // c 1 locks them.
            const bool enabled = c == 0;
            setListEnabled(m_boardButtons, enabled);
            setListEnabled(m_townButtons, enabled);
            setListEnabled(m_hideoutButtons, enabled);
            setListEnabled(m_villageButtons, enabled);
        }
        break;
    case GuiSignalId::VideoPause:
        // The pause flag travels in a, as the video host reads it.
        if (m_video) {
            m_video->setPaused(a != 0);
        }
        break;
    default: break;
    }
}

// Flotsam updates reach the flotsam group alone, and both kinds of battle update share one path.
// Other messages change nothing.
void GuiHud::onDatasetUpdate(const Core::Message& message)
{
    Client::ViewMgr* views = m_context.views;
    const bool seaMap = views != nullptr && views->currentKind() == Client::ViewMgr::kSeaMap;
    if (message.id() == Client::MessageFlotsamUpdate::kId) {
        if (seaMap) {
            m_flotsamGroup.update();
        }
        return;
    }
    if (message.id() == Client::MessageSeaBattleUpdate::kId || message.id() == Client::MessageTrekBattleUpdate::kId) {
        if (seaMap) {
            m_battleGroup.update();
        }
        // The battle icons go by the view kind the game proxy reports, not by the view manager's
        // as the battle group does, so one can be updated without the other.
        if (m_context.game.currentViewKind() == Client::UiProxyGame::kViewSeaMap) {
            m_battleIconGroup.update();
        }
    }
}

// The flag is set first because placeReloads and the end of the top scroll's hide delay read it.
// If the player returns while that delay still runs, its end finds the flag set and leaves the
// scroll visible.
void GuiHud::onEnterTownView()
{
    m_townView = true;
    setVariableBool("scroll_t._visible", true);
    gotoAndPlayChild("scroll_t.scroll_t", "open");
    updateTownInfo();
    hideTownMarkers();
    if (m_context.game.stateFlagB()) {
        updateBuildingLabels();
    }
}

// Clears the flag before anything else, so that from here on placeReloads leaves the gauges alone.
// Then the top scroll closes, the gauges are parked and the sea map's markers and groups are shown
// and updated.
void GuiHud::onLeaveTownView()
{
    m_townView = false;
    // A delay: the top scroll hides when it ends, unless the town view came back meanwhile.
    startAnimation("scroll_t._y", kTownScrollDelayFrames, GuiAnimation::kLinear, kTownScrollDelayTween, 0, kMatchPath,
                   0.0, 0.0);
    // The closing animation plays while the 45-frame delay above runs; hiding the scroll at once
    // would cut it off.
    gotoAndPlayChild("scroll_t.scroll_t", "close");
    updateTownInfo();
    // Occupied slots stay occupied: their indicators wait off the board.
    for (std::size_t i = 0; i < m_reloads.size(); ++i) {
        if (m_reloads[i].building == -1) {
            continue;
        }
        const int n = static_cast<int>(i + 1);
        formatPath(m_path, "reloads.reload%d._x", n);
        // Only the clip is moved and hidden. The slot keeps its building and state, so showReload
        // cannot hand it to another tower in the meantime.
        setVariableNumber(m_path, m_boardWidth + kOffScreen);
        formatPath(m_path, "reloads.reload%d._visible", n);
        setVariableBool(m_path, false);
    }
    for (const auto& marker : m_townMarkers) {
        marker->setShown(true);
    }
    updateHideoutMarkers();
    updateVillageMarkers();
    m_flotsamGroup.update();
    m_battleGroup.update();
    if (m_context.game.stateFlagB()) {
        updateBuildingLabels();
    }
    if (m_context.game.stateFlagA()) {
        showTownMarkerNames();
    }
}

// One call serves both directions: it reads whether the list is open now and sets each button to
// match, so a repeated signal does no harm. Paths that yield no element are skipped.
void GuiHud::setFleetListLock()
{
    const bool open = m_context.convoy.isFleetListOpen();
    for (const char* relative : kFleetListLocked) {
        if (GuiFocusElement* button = elementAt(relative)) {
            button->setEnabled(true, !open, !open);
        }
    }
}

// The second id is the key that was passed to startAnimation, for example a gauge slot, a hint id
// or a town number. It lets one tween id serve many clips.
void GuiHud::onAnimationEnd(const Core::Message& message)
{
    const auto& ended = static_cast<const GuiAniMessage&>(message);
    continueTween(ended.tweenId, ended.secondId);
}

// The scroll animation is asked first, then the gauge, hint and video groups, and the first to
// accept the tween ends the search. What remains is the tab button chain, the top scroll's delay
// and the town marker fades.
void GuiHud::continueTween(std::int32_t tween, std::int32_t key)
{
    if (continueScrollAnimation(tween) || continueGroupTween(tween, key)) {
        return;
    }
    const auto fade = [this](const char* member, std::int32_t frames, std::int32_t id, std::int32_t second,
                             double from, double to) {
        startAnimation(member, frames, GuiAnimation::kLinear, id, second, kMatchPath, from, to);
    };
    const int k = static_cast<int>(key);
    switch (tween) {
    // Cases 1 to 5 form one chain in which each end starts the next fade: goods out, route out,
    // ships in, goods in, route in. From the end of tween 1 these five fades take 5 times 20, or
    // 100 frames. The last is tagged 6, which has no case in this switch.
    case 1: fade("scroll_r.elemente.button_waren._alpha", kTabFadeFrames, 2, 0, 100.0, 0.0); break;
    case 2: fade("scroll_r.elemente.button_route._alpha", kTabFadeFrames, 3, 0, 100.0, 0.0); break;
    case 3: fade("scroll_r.elemente.button_schiffe._alpha", kTabFadeFrames, 4, 0, 0.0, 100.0); break;
    case 4:
        fade("scroll_r.elemente.button_waren._alpha", kTabFadeFrames, 5, 0, 0.0, 100.0);
        // Runs beside the chain rather than in it: its id is 0, and with 80 frames it outlasts the
        // two fades of 20 still to come.
        startAnimation("options_button._x", kOptionsSlideFrames, GuiAnimation::kEaseInOut, 0, 0, kMatchPath,
                       kOptionsSlideFrom, kOptionsSlideTo);
        break;
    case 5: fade("scroll_r.elemente.button_route._alpha", kTabFadeFrames, 6, 0, 0.0, 100.0); break;
    case kTownScrollDelayTween:
        // The flag is checked again because the player may have gone back to the town view during
        // the 45 frames.
        if (!m_townView) {
            setVariableBool("scroll_t._visible", false);
        }
        break;
    // Cases 22 to 25 are two separate two-step chains for one town marker: 22 leads to 24 for its
    // elements, 23 to 25 for its name. Each fades the part out over 15 frames and then hides it.
    // The key is the town's number in the clip name, so key 7 addresses stadt_07, and it has to be
    // handed on with each step.
    case 22:
        formatPath(m_path, "towns.stadt_%02d.elemente._alpha", k);
        fade(m_path, kMarkerFadeFrames, 24, key, 100.0, 0.0);
        break;
    case 23:
        formatPath(m_path, "towns.stadt_%02d.text_name._alpha", k);
        fade(m_path, kMarkerFadeFrames, 25, key, 100.0, 0.0);
        break;
    case 24:
        // Switched off only after the fade has ended; doing it along with the fade would make the
        // part disappear at once.
        formatPath(m_path, "towns.stadt_%02d.elemente._visible", k);
        setVariableBool(m_path, false);
        break;
    case 25:
        formatPath(m_path, "towns.stadt_%02d.text_name._visible", k);
        setVariableBool(m_path, false);
        break;
    default: break;
    }
}

} // namespace NGFxGUI
