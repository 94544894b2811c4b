// The HUD's boards, minimap and markers: what the handlers refresh when the game reports a
// change, the layout that follows the viewport and the per-frame update.
#include "screens/hud/GuiHud.h"

#include "client/ServerAccess.h"
#include "client/Simulation/Simulation.h"
#include "client/State/StateMgr.h"
#include "client/Ui/Observation.h"
#include "client/Ui/ScreenTexts.h"
#include "client/Ui/TextHelpers.h"
#include "client/Ui/TextIds.h"
#include "client/Ui/UiProxyExpedition.h"
#include "client/Ui/UiProxyGame.h"
#include "client/Ui/UiProxyNet.h"
#include "client/Ui/UiProxyTower.h"
#include "client/Ui/UiProxyTownList.h"
#include "client/Ui/UiMapFocus.h"
#include "client/View/View.h"
#include "client/View/ViewMgr.h"
#include "database/Towns/Town.h"
#include "database/Traders/Trader.h"
#include "l10n/L10n.h"
#include "screens/seabattle/SeabattleMinimapIcon.h"
#include "services/gui/CGFxPlayer.h"
#include "services/gui/Elements/GuiTextField.h"
#include "services/gui/FormatIntArg.h"
#include "services/gui/GuiMessage.h"
#include "services/gui/GuiMovieBase.h"
#include "services/gui/ScreenHelpers.h"
#include "shared/Data/Files/DataMgr.h"
#include "shared/Sync/StepTimer.h"

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace NGFxGUI {

namespace {

// Short local names for the text field's alignment values, passed with the text in each
// setTextFormatted call below.
constexpr std::uint32_t kAlignLeft = GuiTextField::kAlignLeft;
constexpr std::uint32_t kAlignRight = GuiTextField::kAlignRight;
constexpr std::uint32_t kAlignCentre = GuiTextField::kAlignCenter;
constexpr std::uint32_t kBlack = 0;
// The network game and the connection states the network icon shows.
constexpr const char* kConnectionLabels[] = {"local", "offline", "online", "reconnect"};
// Town status codes that win the marker's single icon.
constexpr std::int32_t kFirstStatusIcon = 3;
constexpr std::int32_t kSecondStatusIcon = 11;
// Highest rank that has its own name text; updatePlayerStatus shows ID_TYPE_UNKNOWN for anything
// above it.
constexpr std::int32_t kTopRank = 9;
// These two masks split a town's 16-bit marker word. The low 15 bits count convoys and the top bit
// marks the office, so 0x8002 means two convoys and an office.
constexpr std::uint16_t kConvoyCount = 0x7FFF;
constexpr std::uint16_t kOfficeFlag = 0x8000;
// Markers keep full size up to this zoom and shrink to 45 % at zoom 1.
constexpr double kFullSizeZoom = 0.2;
// Percentage points of size lost between kFullSizeZoom and zoom 1, which is what leaves 45 % at
// the far end.
constexpr double kShrink = 55.0;
constexpr std::int32_t kMarkerTween = 0;
// Length in frames of the tweens that run from 100 to 100, so the alpha stays full while they
// last.
constexpr std::int32_t kHoldFrames = 3;
constexpr std::int32_t kFadeInFrames = 5;
// Separate tween ids for the info panel and the name, so that the two holds on one marker can be
// told apart.
constexpr std::int32_t kInfoHoldTween = 22;
constexpr std::int32_t kNameHoldTween = 23;

// The texts made by init, in this order (see kBoardTexts).
enum BoardText : std::size_t { kDate, kSpeed, kTitle, kCitizens, kReputation, kGold, kRank, kAtSea, kInPort };

// The sea map's rectangle on the minimap, in world units.
struct MapRect {
    // The second axis is z because the map lies in the world's x/z plane; it becomes the minimap's
    // y. The zero defaults double as the "no map" value.
    std::uint32_t x = 0;
    std::uint32_t z = 0;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};

MapRect mapRect(const Client::Simulation* simulation)
{
    const Shared::DataMgr* rules = simulation != nullptr ? simulation->rules() : nullptr;
    if (rules == nullptr) {
        // Without a simulation or its rules the rectangle is all zeros, and the zero size then
        // makes minimapCoordinate return 0 for every position.
        return {};
    }
    const Shared::SeaMapData& map = rules->seaMapMovement;
    return {map.seaMapOffsetX, map.seaMapOffsetZ, map.seaMapWidth, map.seaMapHeight};
}

// A map position on the minimap; a zero map size leaves it at 0 instead of dividing by zero.
double minimapCoordinate(std::int64_t position, std::uint32_t origin, std::uint32_t size, double extent)
{
    if (size == 0) {
        return 0.0;
    }
    // Works in unsigned whole numbers: the distance from the map's origin is multiplied by the
    // minimap extent first and divided by the map size last, since dividing first would truncate
    // nearly everything to 0. With origin 500, size 2000 and extent 100, position 1500 gives 1000
    // * 100 / 2000 = 50. The result is always a whole unit.
    const std::uint32_t offset = static_cast<std::uint32_t>(position) - origin;
    return static_cast<double>(offset * static_cast<std::uint32_t>(extent) / size);
}

Core::WideString number(std::int32_t value)
{
    Core::WideString text;
    text.format(u"%d", static_cast<int>(value));
    return text;
}

Client::View* currentView(Client::ViewMgr* views)
{
    return views != nullptr ? views->currentView() : nullptr;
}

Database::Trader* localPlayer(Client::StateMgr* states)
{
    return states != nullptr ? states->observation().localPlayer() : nullptr;
}

// Picks one icon out of a town's status codes. Code 3 wins over 11 wherever they stand in the
// list, and otherwise the first entry is taken: {7, 11, 3} gives 3, {7, 11} gives 11, {7, 5} gives
// 7. An empty list gives -1.
std::int32_t statusIcon(const std::vector<std::int32_t>& icons)
{
    for (std::int32_t wanted : {kFirstStatusIcon, kSecondStatusIcon}) {
        if (std::find(icons.begin(), icons.end(), wanted) != icons.end()) {
            return wanted;
        }
    }
    return icons.empty() ? -1 : icons.front();
}

} // namespace

void GuiHud::refreshAll()
{
    refreshSelection();
    updateDateTime();
    updateTownInfo();
    updatePlayerStatus();
    placeMarkers();
    updateMinimapMode();
    updateShipCounts();
    updateNetworkStatus();
    if (m_context.game.stateFlagB()) {
        updateBuildingLabels();
    }
    // Runs last because it stores the current board size and then calls placeMarkers again. The
    // earlier placeMarkers call still works with the size from the previous layout.
    updateLayout();
}

void GuiHud::updateDateTime()
{
    // The texts are created in BoardText order, so checking the highest index used here covers the
    // lower ones too. The other update methods guard themselves the same way, and each entry may
    // still be null.
    if (m_texts.size() <= kSpeed) {
        return;
    }
    if (GuiTextField* date = m_texts[kDate].get()) {
        date->setTextFormatted(formatHudDate(m_context.game.gameDate()).view(), kAlignLeft, kBoardColour, false);
    }
    Client::Simulation* simulation = m_context.simulation;
    const Shared::StepTimer* timer = simulation != nullptr ? simulation->timer() : nullptr;
    // Without a simulation or timer the text for speed step 0 is shown.
    const std::uint32_t step = timer != nullptr ? static_cast<std::uint32_t>(timer->speedIndex()) : 0;
    if (GuiTextField* speed = m_texts[kSpeed].get()) {
        speed->setTextFormatted(Core::fromTextId(Client::gameSpeedTextId(step)).view(), kAlignCentre, kBoardColour,
                                false);
    }
}

void GuiHud::updateTownInfo()
{
    // The title, emblem, citizens and reputation are refreshed only in the town view; in other
    // views they keep what they last showed.
    if (!m_townView || m_texts.size() <= kReputation) {
        return;
    }
    Client::UiProxyTownList& towns = m_context.townList;
    const std::int32_t index = towns.currentTownIndex();
    // Decides between real data and the empty state. When the current index yields no town, the
    // title is blank, the emblem gets kNoTown and the citizen count is 0.
    const bool inTown = towns.town(index) != nullptr;
    std::string key;
    towns.townNameKey(index, key);
    if (GuiTextField* title = m_texts[kTitle].get()) {
        const Core::WideString name = inTown && !key.empty() ? Core::fromTextId(key.c_str()) : Core::WideString();
        title->setTextFormatted(name.view(), kAlignCentre, kBoardColour, false);
    }
    if (m_emblem) {
        m_emblem->setTownNumber(inTown ? static_cast<std::int32_t>(towns.town(index)->index) : kNoTown);
        // After the town number changes, the emblem is put back into the look that fits its state.
        // Focus is tested first, so a focused emblem shows its highlighted look whether or not it
        // is enabled.
        if (m_emblem->isSelectable()) {
            if (m_emblem->isFocused()) {
                m_emblem->showOver();
            } else if (m_emblem->isEnabled()) {
                m_emblem->showNormal();
            } else {
                m_emblem->showDisabled();
            }
        }
    }
    if (GuiTextField* citizens = m_texts[kCitizens].get()) {
        Client::UiTownDetails details;
        const float count = inTown && towns.fillTownDetails(details) ? static_cast<float>(details.citizens) : 0.0f;
        Core::WideString text = Core::fromTextId("ID_GUI_NUM_CITIZEN");
        citizens->setTextFormatted(Client::insertDecimalFirst(text, count).view(), kAlignCentre, kBlack, false);
    }
    if (GuiTextField* reputation = m_texts[kReputation].get()) {
        const Core::WideString text = formatIntArg(Core::fromTextId("ID_GUI_NUM_REPUTATION"), towns.reputationPercent());
        reputation->setTextFormatted(text.view(), kAlignRight, kBlack, false);
    }
    // The sign is shown by the icon: exactly one of the two is visible, and zero or positive
    // reputation depends on what isReputationNegative answers, not on the percentage text.
    const bool negative = towns.isReputationNegative();
    setVariableBool("scroll_t.elemente.icon_reputation.icon_positiv._visible", !negative);
    setVariableBool("scroll_t.elemente.icon_reputation.icon_negativ._visible", negative);
    if (m_context.game.currentViewKind() == Client::UiProxyGame::kViewTown) {
        if (movie::MovieView* instance = view()) {
            instance->invoke("load3DImage", {movie::Value::fromUtf8("_level0.hud.board_r.minimap.townmap"),
                                             movie::Value::fromUtf8("img://3d/minimap")},
                             nullptr);
        }
        // Sets the visibility of the town map, the sea map and the marker groups again once the
        // town image has been requested.
        updateMinimapMode();
    }
}

void GuiHud::updatePlayerStatus()
{
    if (m_texts.size() <= kRank) {
        return;
    }
    // There may be no local player. Gold, rank and progress then all fall back to 0 instead of
    // keeping the values of an earlier player.
    const Database::Trader* player = localPlayer(m_context.states);
    if (GuiTextField* gold = m_texts[kGold].get()) {
        Core::WideString text = Core::fromTextId("ID_GUI_NUM_PLAYER_GOLD");
        Client::insertNumber(text, player != nullptr ? player->money() : 0, 1);
        gold->setTextFormatted(text.view(), kAlignRight, kBoardColour, false);
    }
    const std::int32_t rank = player != nullptr ? player->rank() : 0;
    if (GuiTextField* rankText = m_texts[kRank].get()) {
        const char* id = rank <= kTopRank ? Client::playerRankTextId(static_cast<std::uint32_t>(rank)) : "ID_TYPE_UNKNOWN";
        rankText->setTextFormatted(Core::fromTextId(id).view(), kAlignRight, kBoardColour, false);
    }
    float progress = 0.0f;
    if (player != nullptr) {
        // rankProgress needs these four outputs, but only its return value is used here.
        std::uint64_t money = 0;
        std::uint32_t first = 0;
        std::uint32_t second = 0;
        std::uint32_t third = 0;
        progress = m_context.townList.rankProgress(money, first, second, third);
    }
    // The bar is revealed by widening its mask, so a progress of 0.25 uncovers a quarter of
    // kXpBarWidth.
    setVariableNumber("board_r.xp_bar.mask._width", kXpBarWidth * progress);
}

void GuiHud::updateShipCounts()
{
    if (m_texts.size() <= kInPort) {
        return;
    }
    if (GuiTextField* atSea = m_texts[kAtSea].get()) {
        atSea->setTextFormatted(number(m_context.townList.countMoving()).view(), kAlignCentre, kBlack, false);
    }
    if (GuiTextField* inPort = m_texts[kInPort].get()) {
        inPort->setTextFormatted(number(m_context.townList.countInPort()).view(), kAlignCentre, kBlack, false);
    }
}

// Converts a map position to minimap units and moves the button there. The fraction of the
// position is dropped before the conversion, and without a loaded map the button lands at 0, 0.
void GuiHud::placeOnMinimap(GuiFocusElement& button, double mapX, double mapY)
{
    const MapRect rect = mapRect(m_context.simulation);
    button.setVariableNumber("_x", minimapCoordinate(static_cast<std::int64_t>(mapX), rect.x, rect.width, kMinimapWidth));
    button.setVariableNumber("_y",
                             minimapCoordinate(static_cast<std::int64_t>(mapY), rect.z, rect.height, kMinimapHeight));
}

void GuiHud::fillMinimapTowns()
{
    std::vector<Client::UiTownListEntry> towns;
    m_context.townList.buildTownEntries(towns);
    // Buttons and towns are paired by position in the list. Towns beyond the number of buttons are
    // left out, and spare buttons are hidden in the loop at the end.
    const std::size_t shown = std::min(towns.size(), m_townButtons.size());
    for (std::size_t i = 0; i < shown; ++i) {
        const Client::UiTownListEntry& town = towns[i];
        GuiMouseControlButton& button = *m_townButtons[i];
        // The tooltip carries the town's list index rather than the button's own position, so it
        // still names the right town if the entries are ordered differently.
        button.setTooltipId(town.listIndex);
        button.setTooltipData(town.listIndex);
        button.setShown(true);
        placeOnMinimap(button, town.mapX, town.mapY);
        // The town's marker word: the player's convoys lying there, and his office in bit 15.
        const Database::Town* listed = m_context.townList.town(town.listIndex);
        const std::uint16_t word = listed != nullptr ? listed->playerConvoys : 0;
        // The icon appears for convoys or treks alike. The office bit has to be masked out first,
        // or a town with an office and no convoys would show it too: 0x8000 & 0x7FFF is 0.
        button.setVariableBool("button_set.icon._visible", (word & kConvoyCount) + town.ownTreks != 0);
        button.setVariableBool("button_set.kontor._visible", (word & kOfficeFlag) != 0);
    }
    for (std::size_t i = shown; i < m_townButtons.size(); ++i) {
        m_townButtons[i]->setShown(false);
    }
}

// Gives the records for either hideouts or sites. Both the minimap buttons and the large map
// markers take their data from here, so entry i means the same place in each.
std::vector<Client::UiMapMarker> GuiHud::mapMarkers(bool hideouts) const
{
    std::vector<Client::UiMapMarker> markers;
    if (hideouts) {
        m_context.townList.buildHideoutMarkers(markers);
    } else {
        m_context.townList.buildSiteMarkers(markers);
    }
    return markers;
}

void GuiHud::fillMinimapMarkers(bool hideouts)
{
    const std::vector<Client::UiMapMarker> markers = mapMarkers(hideouts);
    auto& buttons = hideouts ? m_hideoutButtons : m_villageButtons;
    for (std::size_t i = 0; i < buttons.size(); ++i) {
        GuiMouseControlButton& button = *buttons[i];
        if (i >= markers.size()) {
            button.setShown(false);
            // Only the enabled state is meant to change, so the current focusable and selectable
            // flags are handed back unchanged. A spare button is disabled as well as hidden; the
            // branch below has to enable it again when a record returns.
            button.setEnabled(false, button.isFocusable(), button.isSelectable());
            continue;
        }
        button.setShown(true);
        button.setEnabled(true, button.isFocusable(), button.isSelectable());
        button.setTooltipId(markers[i].id);
        button.setTooltipData(markers[i].id);
        placeOnMinimap(button, markers[i].mapX, markers[i].mapY);
    }
}

// Works in two steps. The view manager's kind decides the toggle buttons and the frame, then the
// game proxy's view kind decides which map and which marker groups are visible. The two are asked
// separately because the sea map can be open while the view manager still reports the town.
void GuiHud::updateMinimapMode()
{
    // Defaults for every view outside a town: no toggle buttons, frame visible. The town case
    // below overrides all three.
    setVariableBool("board_r.button_minimap_town._visible", false);
    setVariableBool("board_r.button_minimap_world._visible", false);
    setVariableBool("board_r.minimap_frame._visible", true);
    Client::ViewMgr* views = m_context.views;
    if (views != nullptr && views->currentKind() == Client::ViewMgr::kTown) {
        // The button offered is the one for the map that is not showing. With the sea map open the
        // town button appears and the frame is hidden; otherwise it is the world button with the
        // frame.
        const bool worldMap = m_context.townList.seaMapShown();
        setVariableBool("board_r.button_minimap_world._visible", !worldMap);
        setVariableBool("board_r.button_minimap_town._visible", worldMap);
        setVariableBool("board_r.minimap_frame._visible", !worldMap);
    }
    const std::int32_t kind = m_context.game.currentViewKind();
    if (kind == Client::UiProxyGame::kViewSeaMap) {
        setVariableBool("board_r.minimap.townmap._visible", false);
        setVariableBool("board_r.minimap.seamap._visible", true);
        if (m_mediterranean) {
            m_mediterranean->setShown(true);
            m_mediterranean->setEnabled(true, m_mediterranean->isFocusable(), m_mediterranean->isSelectable());
        }
        for (const char* group : {"board_r.towns._visible", "board_r.hideouts._visible", "board_r.villages._visible"}) {
            setVariableBool(group, true);
        }
        // The groups have just been made visible, so their buttons are filled from current data at
        // once instead of showing what they held when the sea map was last left.
        fillMinimapTowns();
        fillMinimapMarkers(true);
        // In a sea battle neither map is visible, as the town map is tied to kViewTown. A view
        // kind that matches no branch leaves the maps and groups as they were.
        fillMinimapMarkers(false);
    } else if (kind == Client::UiProxyGame::kViewSeaBattle || kind == Client::UiProxyGame::kViewTown) {
        setVariableBool("board_r.minimap.townmap._visible", kind == Client::UiProxyGame::kViewTown);
        setVariableBool("board_r.minimap.seamap._visible", false);
        if (m_mediterranean) {
            m_mediterranean->setShown(false);
            m_mediterranean->setEnabled(false, m_mediterranean->isFocusable(), m_mediterranean->isSelectable());
        }
        for (const char* group : {"board_r.towns._visible", "board_r.hideouts._visible", "board_r.villages._visible"}) {
            setVariableBool(group, false);
        }
    }
}

// Dragging over the minimap moves the view. The base class gets every movement first; after that
// only movements with button equal to 1 and strictly inside the minimap count. m_minimapX and
// m_minimapY come from updateLayout, so the hit area is only right once the layout has run.
void GuiHud::onMouseMove(double x, double y, double button)
{
    GuiScreen::onMouseMove(x, y, button);
    if (button != 1.0 || !(x > m_minimapX && x < m_minimapX + kMinimapWidth && y > m_minimapY &&
                           y < m_minimapY + kMinimapHeight)) {
        return;
    }
    Client::ViewMgr* views = m_context.views;
    if (views != nullptr && views->currentKind() == Client::ViewMgr::kTown) {
        // While the sea map is open over a town the movement is ignored, and the return below
        // keeps it from falling through to the sea map focus.
        if (m_context.game.currentViewKind() == Client::UiProxyGame::kViewTown) {
            const auto tx = static_cast<std::int32_t>(std::trunc((x - m_minimapX) / kMinimapWidth * kTownMapWidth));
            // The negative height turns the axis round: the top of the minimap gives 0, and
            // halfway down gives minus half of kTownMapHeight.
            const auto tz = static_cast<std::int32_t>(std::trunc((y - m_minimapY) / -kMinimapHeight * kTownMapHeight));
            m_context.mapFocus.focusTownMap(tx, tz);
        }
        return;
    }
    const MapRect rect = mapRect(m_context.simulation);
    // Two minus signs cancel here, so the position grows to the right from the map's origin. With
    // origin 200 and width 1000, the middle of the minimap gives 200 - (-500) = 700. The origin is
    // converted to a signed value first to keep the subtraction signed.
    const auto mapX = static_cast<std::int32_t>(rect.x) -
                      static_cast<std::int32_t>(std::trunc((x - m_minimapX) / -kMinimapWidth * rect.width));
    const auto mapZ = static_cast<std::int32_t>(rect.z) -
                      static_cast<std::int32_t>(std::trunc((y - m_minimapY) / -kMinimapHeight * rect.height));
    m_context.mapFocus.focusSeaMap(mapX, mapZ);
}

// Puts the right scroll against the right edge when it is visible, and one full scroll width
// further out when it is hidden.
void GuiHud::placeRightScroll()
{
    const CGFxPlayer* gui = player();
    // A missing player or a scale that is not positive counts as scale 1, which also rules out a
    // division by zero.
    const double scale = gui != nullptr && gui->uiScale > 0.0 ? gui->uiScale : 1.0;
    const double width = std::floor((gui != nullptr ? gui->displayWidth : CGFxPlayer::kViewportWidth) / scale);
    const double offset = getVariableBool("scroll_r._visible") ? 0.0 : getVariableNumber("scroll_r._width", 0.0);
    setVariableNumber("scroll_r._x", width + offset);
}

void GuiHud::updateLayout()
{
    const CGFxPlayer* gui = player();
    const double scale = gui != nullptr && gui->uiScale > 0.0 ? gui->uiScale : 1.0;
    // Converts pixels to whole interface units: 1000 pixels at scale 1.5 become 666. Negative
    // sizes become 0 before the cast to an unsigned type.
    const auto units = [scale](std::int32_t pixels) {
        const double value = pixels / scale;
        return value > 0.0 ? static_cast<double>(static_cast<std::uint64_t>(value)) : 0.0;
    };
    m_boardWidth = units(gui != nullptr ? gui->displayWidth : CGFxPlayer::kViewportWidth);
    m_boardHeight = units(gui != nullptr ? gui->displayHeight : CGFxPlayer::kViewportHeight);
    m_flotsamGroup.setSize(m_boardWidth, m_boardHeight);
    m_battleGroup.setSize(m_boardWidth, m_boardHeight);
    placeRightScroll();
    setVariableNumber("board_r._x", m_boardWidth);
    setVariableNumber("scroll_t._x", m_boardWidth * 0.5);
    setVariableNumber("options_button._x", m_boardWidth - 35.0);
    setVariableNumber("options_button._y", m_boardHeight - 33.0);
    setVariableNumber("board_l._y", m_boardHeight - kLeftBoardRise);
    setVariableNumber("keyset._y", m_boardHeight - kKeyLegendRise);
    // The minimap's x is relative to the right board, which now stands at m_boardWidth, so the sum
    // is the position on the screen that onMouseMove compares with.
    m_minimapX = getVariableNumber("board_r.minimap._x", 0.0) + m_boardWidth;
    m_minimapY = getVariableNumber("board_r.minimap._y", 0.0);
    for (std::size_t i = 0; i < m_reloads.size(); ++i) {
        // A building of -1 marks a free reload slot. Free slots are moved along with the new width
        // so that they stay out of the picture; the movie numbers them from 1, hence i + 1.
        if (m_reloads[i].building == -1) {
            formatPath(m_path, "reloads.reload%d._x", static_cast<int>(i + 1));
            setVariableNumber(m_path, m_boardWidth + kOffScreen);
        }
    }
    // Must follow the new board size, because marker positions are scaled by m_boardWidth and
    // m_boardHeight.
    placeMarkers();
}

// Refreshes the contents of the large town markers but not their positions. Marker i takes record
// i, the same pairing placeMarkers uses, so both must read the records in the same order.
void GuiHud::updateTownMarkers()
{
    std::vector<Client::UiTownMarker> records;
    m_context.townList.buildTownMarkers(records);
    for (std::size_t i = 0; i < m_townMarkers.size(); ++i) {
        TownInfoButton& marker = *m_townMarkers[i];
        if (i >= records.size()) {
            marker.setShown(false);
            continue;
        }
        const Client::UiTownMarker& record = records[i];
        marker.update(record.listIndex, record.sizeClass, record.nameKey, record.ownShips, record.ownTreks,
                      record.wantedGood, statusIcon(record.icons), false, record.office != 0);
        // In the town view the data is kept up to date but the marker is not made visible.
        if (!m_townView) {
            marker.setShown(true);
        }
    }
}

// Shared by the hideout and village markers, which differ only in type. Surplus markers are
// hidden, and id and state are set only when they differ, so an unchanged marker is left alone.
template <class Marker>
static void updateMarkers(const std::vector<Client::UiMapMarker>& records, const std::vector<Core::RefPtr<Marker>>& markers)
{
    for (std::size_t i = 0; i < markers.size(); ++i) {
        Marker& marker = *markers[i];
        if (i >= records.size()) {
            marker.setShown(false);
            continue;
        }
        marker.setShown(true);
        if (marker.id() != records[i].id) {
            marker.setId(records[i].id);
        }
        if (marker.state() != records[i].kind) {
            marker.setState(records[i].kind);
        }
    }
}

// Refreshes the large markers and the matching minimap buttons from one set of records. Positions
// are not touched here; placeMarkers moves the markers and fillMinimapMarkers the buttons.
void GuiHud::updateMapMarkers(bool hideouts)
{
    const std::vector<Client::UiMapMarker> records = mapMarkers(hideouts);
    if (hideouts) {
        updateMarkers(records, m_hideoutMarkers);
    } else {
        updateMarkers(records, m_villageMarkers);
    }
    auto& buttons = hideouts ? m_hideoutButtons : m_villageButtons;
    for (std::size_t i = 0; i < buttons.size(); ++i) {
        const bool shown = i < records.size();
        buttons[i]->setShown(shown);
        if (shown) {
            buttons[i]->setTooltipId(records[i].id);
            buttons[i]->setTooltipData(records[i].id);
        }
    }
}

void GuiHud::updateHideoutMarkers() { updateMapMarkers(true); }

void GuiHud::updateVillageMarkers() { updateMapMarkers(false); }

void GuiHud::placeMarkers()
{
    if (m_townView) {
        return;
    }
    // Turns projected coordinates from -1 to 1 into board units, with y flipped because the board
    // counts downwards. On a board of 1280 by 720, (0, 0.5) gives x = 1 * 1280 * 0.5 = 640 and y =
    // -0.5 * 720 * -0.5 = 180. Fractions are dropped.
    const auto place = [this](GuiElement& element, const std::array<float, 4>& position) {
        element.setVariableNumber("_x", std::trunc((position[0] + 1.0) * m_boardWidth * 0.5));
        element.setVariableNumber("_y", std::trunc((position[1] - 1.0) * m_boardHeight * -0.5));
    };
    std::vector<Client::UiTownMarker> towns;
    m_context.townList.buildTownMarkers(towns);
    for (std::size_t i = 0; i < m_townMarkers.size() && i < towns.size(); ++i) {
        place(*m_townMarkers[i], towns[i].position);
    }
    Client::ViewMgr* views = m_context.views;
    if (views != nullptr && m_mediterranean) {
        std::array<float, 4> area{};
        m_context.expedition.mediterraneanArea(area);
        Render::Vector4 world{};
        Render::Vector4 screen{};
        // The area's two values are the map's x and z at height 0. If either conversion fails, the
        // Mediterranean button keeps its last position.
        if (views->mapToWorld({area[0], 0.0f, area[1], 1.0f}, world) && views->projectToScreen(world, screen)) {
            place(*m_mediterranean, {screen.x, screen.y, screen.z, screen.w});
        }
    }
    std::vector<Client::UiMapMarker> records;
    m_context.townList.buildHideoutMarkers(records);
    for (std::size_t i = 0; i < m_hideoutMarkers.size() && i < records.size(); ++i) {
        place(*m_hideoutMarkers[i], records[i].position);
    }
    m_context.townList.buildSiteMarkers(records);
    for (std::size_t i = 0; i < m_villageMarkers.size() && i < records.size(); ++i) {
        place(*m_villageMarkers[i], records[i].position);
    }
    m_flotsamGroup.update();
    m_battleGroup.update();
    m_battleIconGroup.update();
}

// Gives the marker size in percent. Between the full-size zoom and 1 it falls in a straight line:
// zoom 0.6 gives 100 - 0.4 * 55 / 0.8 = 72.5, and zoom 1 gives 45.
double GuiHud::markerScaleFor(double zoom)
{
    return zoom <= kFullSizeZoom ? 100.0 : 100.0 - (zoom - kFullSizeZoom) * kShrink / (1.0 - kFullSizeZoom);
}

void GuiHud::scaleTownMarkers()
{
    Client::View* current = currentView(m_context.views);
    // Without a current view the zoom counts as 0, which means full size.
    m_markerScale = markerScaleFor(current != nullptr ? current->cameraZoom() : 0.0);
    for (const auto& marker : m_townMarkers) {
        // Hidden markers are skipped and keep their old scale until this runs again while they are
        // visible.
        if (marker->getVariableBool("_visible")) {
            marker->setVariableNumber("_xscale", m_markerScale);
            marker->setVariableNumber("_yscale", m_markerScale);
        }
    }
}

void GuiHud::drawMinimapFrame()
{
    std::vector<MinimapPoint> outline;
    if (Client::View* current = currentView(m_context.views)) {
        std::array<Render::Vector4, 4> corners{};
        // If there is no view or it has no footprint, the outline stays empty and is still passed
        // on.
        if (current->viewFootprint(corners)) {
            for (const Render::Vector4& corner : corners) {
                outline.push_back({corner.x, corner.y, corner.z, corner.w});
            }
        }
    }
    // The namespace is spelled out because this method has the same name and would otherwise hide
    // the free function.
    NGFxGUI::drawMinimapFrame(this, "_level0.hud.board_r.minimap_frame", outline);
}

void GuiHud::updateNetworkStatus()
{
    Client::ServerAccess* access = m_context.server;
    // The two states answer different questions: the server state decides whether the icon is
    // visible at all, while the lobby status decides its picture and tooltip.
    const std::int32_t state = access != nullptr ? access->getState() : 0;
    const bool networkGame = state == Client::ServerAccess::kStateHosting || state == Client::ServerAccess::kStateJoined;
    setVariableBool("board_r.icon_con._visible", networkGame);
    const std::int32_t status = m_context.net.lobbyStatus();
    static constexpr std::int32_t kTips[] = {kTipLocal, kTipOffline, kTipOnline, kTipReconnect};
    // One index serves both kTips and kConnectionLabels, so the two lists must keep the same
    // order. Status 2 gives "online" with kTipOnline, and anything outside 0 to 3 falls back to
    // the local entry.
    const std::size_t shown = status >= 0 && status <= 3 ? static_cast<std::size_t>(status) : 0;
    m_networkTip = kTips[shown];
    if (m_networkIcon) {
        m_networkIcon->gotoAndStopChild("icon", kConnectionLabels[shown]);
        m_networkIcon->setTooltipData(m_networkTip);
    }
}

// Runs the HUD's per-frame work after that of the base class: ships on the minimap, reload
// displays, network icon and citizen tooltip.
void GuiHud::updateAnimations()
{
    GuiScreen::updateAnimations();
    std::vector<MinimapShip> ships;
    if (Client::View* current = currentView(m_context.views)) {
        std::vector<Client::MapSymbol> symbols;
        if (current->collectMapSymbols(symbols)) {
            for (const Client::MapSymbol& symbol : symbols) {
                MinimapShip ship;
                for (const Render::Vector4& point : symbol.points) {
                    ship.points.push_back({point.x, point.y, point.z, point.w});
                }
                ship.count = static_cast<std::int32_t>(ship.points.size());
                ship.colour = symbol.colour;
                ships.push_back(std::move(ship));
            }
        }
    }
    // Called even with an empty list, so a frame without a view or symbols also reaches the
    // drawing code.
    drawMinimapShips(this, ships);
    const auto tower = static_cast<std::int32_t>(m_context.tower.selectedSiegeTower());
    // The reload displays are rearranged only when the selected tower changes. Displays of other
    // buildings in state 1 start to fade, a tower number above 0 gets its own display, and the new
    // choice is remembered so that the next frame skips this.
    if (tower != m_lastReloadBuilding) {
        for (std::size_t i = 0; i < m_reloads.size(); ++i) {
            if (m_reloads[i].building != tower && m_reloads[i].state == 1) {
                fadeReload(static_cast<std::int32_t>(i));
            }
        }
        if (tower > 0) {
            showReload(tower);
        }
        m_lastReloadBuilding = tower;
        placeReloads();
    }
    for (std::size_t i = 0; i < m_reloads.size(); ++i) {
        // Only slots that are in use and past state 1 need work in each frame.
        if (m_reloads[i].building != -1 && m_reloads[i].state > 1) {
            updateReload(static_cast<std::int32_t>(i));
        }
    }
    updateNetworkStatus();
    updateCitizenTooltip();
}

void GuiHud::onTownMarkerFocus(const Core::Message& message)
{
    const GuiFocusElement* marker = static_cast<const GuiMessage&>(message).sender();
    // The sender's tooltip id serves as the marker number in the movie path, so it is checked
    // against the marker count before a path is built. A message without a sender gives -1 and is
    // dropped.
    const std::int32_t k = marker != nullptr ? marker->getTooltipId() : -1;
    if (k < 0 || k >= townMarkerCount()) {
        return;
    }
    formatPath(m_path, "towns.stadt_%02d.elemente._visible", static_cast<int>(k));
    // Made visible before the fade, which only changes the alpha and would otherwise run unseen.
    setVariableBool(m_path, true);
    formatPath(m_path, "towns.stadt_%02d.elemente._alpha", static_cast<int>(k));
    startAnimation(m_path, kFadeInFrames, GuiAnimation::kLinear, kMarkerTween, 0, kMatchPath, 0.0, 100.0);
    // While stateFlagA is set, names are governed by showTownMarkerNames, so gaining or losing
    // focus leaves them alone.
    if (!m_context.game.stateFlagA()) {
        showTownMarkerName(k, true);
    }
}

void GuiHud::onTownMarkerUnfocus(const Core::Message& message)
{
    const GuiFocusElement* marker = static_cast<const GuiMessage&>(message).sender();
    const std::int32_t k = marker != nullptr ? marker->getTooltipId() : -1;
    if (k < 0 || k >= townMarkerCount()) {
        return;
    }
    formatPath(m_path, "towns.stadt_%02d.elemente._alpha", static_cast<int>(k));
    // Holds the panel at full alpha for three frames rather than hiding it at once. The tween id
    // and the marker number go along to identify which panel the hold belongs to.
    startAnimation(m_path, kHoldFrames, GuiAnimation::kLinear, kInfoHoldTween, k, kMatchPath, 100.0, 100.0);
    if (!m_context.game.stateFlagA()) {
        showTownMarkerName(k, false);
    }
}

// Switching on makes the name visible and fades it in over five frames. Switching off only starts
// the three-frame hold under kNameHoldTween; the name is not hidden in this method.
void GuiHud::showTownMarkerName(std::int32_t marker, bool on)
{
    if (marker < 0 || marker >= townMarkerCount()) {
        return;
    }
    if (on) {
        formatPath(m_path, "towns.stadt_%02d.text_name._visible", static_cast<int>(marker));
        setVariableBool(m_path, true);
        formatPath(m_path, "towns.stadt_%02d.text_name._alpha", static_cast<int>(marker));
        startAnimation(m_path, kFadeInFrames, GuiAnimation::kLinear, kMarkerTween, 0, kMatchPath, 0.0, 100.0);
        return;
    }
    formatPath(m_path, "towns.stadt_%02d.text_name._alpha", static_cast<int>(marker));
    startAnimation(m_path, kHoldFrames, GuiAnimation::kLinear, kNameHoldTween, marker, kMatchPath, 100.0, 100.0);
}

// Applies stateFlagA to all visible markers: names fade in when it is set and go into their hold
// when it is not. Hidden markers are passed over.
void GuiHud::showTownMarkerNames()
{
    const bool names = m_context.game.stateFlagA();
    for (const auto& marker : m_townMarkers) {
        if (marker->isVisible()) {
            showTownMarkerName(marker->getTooltipId(), names);
        }
    }
}

void GuiHud::hideTownMarkers()
{
    for (const auto& marker : m_townMarkers) {
        marker->setShown(false);
    }
}

} // namespace NGFxGUI
