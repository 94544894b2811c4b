/*
 * Runs a three-tab window in which goods move between a town market or office on the left and a
 * convoy, cart or office on the right. init builds and checks the elements, wires keys, messages
 * and game signals, then opens the first tab. Hovering a trade row lays an overlay over it,
 * horizontal pointer movement sets the number of steps, and leaving the row commits the trade. The
 * trade proxy in the context holds the parties, rows and selection; the screen reads them back
 * after each change instead of keeping its own amounts.
 */
#include "screens/trade/GuiTrade.h"

#include "client/GuiSignal.h"
#include "client/Sound/Sound.h"
#include "client/Ui/TextHelpers.h"
#include "client/Ui/UiProxyTownList.h"
#include "client/Ui/UiProxyTrade.h"
#include "client/Ui/UiScreenFlags.h"
#include "l10n/L10n.h"
#include "render/Device.h"
#include "screens/trade/TradeAmount.h"
#include "services/gui/CGFxPlayer.h"
#include "services/gui/Elements/GuiControlParts.h"
#include "services/gui/GuiMessage.h"
#include "services/gui/GuiMovieBase.h"
#include "services/gui/ScreenHelpers.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

namespace NGFxGUI {

// Items and elements are cast by comparing type ids, so these checks stop the build if an id
// changes.
static_assert(GuiTrade::kTypeId == 0xAE282EFCu);
static_assert(GuiMouseWheelFocusElement::kTypeId == 0x04CDC92Du);

namespace {

constexpr const char* kClickSound = GuiButton::kDefaultClickSound;
constexpr const char* kSliderSound = "vl/gui/menu/slider";
constexpr const char* kOpenSound = "vl/gui/window/open";
constexpr std::int32_t kAllMouse = 0x7FFFFFFF;
constexpr std::uint32_t kAlignLeft = 0;
constexpr std::uint32_t kAlignRight = 1;
constexpr std::uint32_t kAlignCentre = 2;
constexpr std::uint32_t kBlack = 0;

// Indexed by good number, so the order is part of the contract: good 0 shows "holz", good 3 shows
// "hanf". The strings are frame labels inside the movie and must match it exactly.
constexpr const char* kGoodLabels[] = {"holz",   "ziegel", "getreide", "hanf",   "wolle",    "metalle", "honig",
                                       "salz",   "mwaren", "met",      "tuch",   "bier",     "fisch",   "kleidung",
                                       "kaese",  "pech",   "felle",    "fleisch", "wein",    "gewuerze"};
// Indexed by stock level 0 to 4. A value outside that range yields no label, which leaves the
// marker on its current frame.
constexpr const char* kMarkerLabels[] = {"null", "eins", "zwei", "drei", "vier"};
// This array and the next are parallel and indexed by tab: 0 trade, 1 goods list, 2 town info. The
// switches in isTabAvailable and showTab rely on the same numbering.
constexpr const char* kPanels[GuiTrade::kTabCount] = {"dialog.trade", "dialog.waren", "dialog.towninfo"};
constexpr const char* kTabTexts[GuiTrade::kTabCount] = {"ID_GUI_TRADE", "ID_GUI_GOOD_LIST", "ID_GUI_TOWN_INFO"};

// An element can exist without a clip behind it when its path is absent from the movie, so init
// tests both before using its elements.
bool bound(const GuiElement* element) { return element != nullptr && element->clip().isDisplayObject(); }

// Writes the bare value without the conversion formatTradeAmount applies. Prices go through here,
// amounts do not.
Core::WideString plainNumber(std::int32_t value)
{
    Core::WideString text;
    text.format(u"%d", static_cast<int>(value));
    return text;
}

// Whether the pair has an office on the market side.
bool officeOnLeft(std::int32_t pair)
{
    return pair == Client::UiProxyTrade::kConvoyOffice || pair == Client::UiProxyTrade::kOfficeCart;
}

// The plain inverse of officeOnLeft, so a pair value that is not one of the two office pairs
// counts as trading with the town market.
bool townMarketOnLeft(std::int32_t pair) { return !officeOnLeft(pair); }

} // namespace

// An index outside the table falls back to the "leer" frame, so a row without a valid good still
// gets a defined icon. With 20 labels, good 19 gives "gewuerze" and good 20 gives "leer".
const char* goodFrameLabel(std::int32_t good)
{
    return good >= 0 && good < static_cast<std::int32_t>(std::size(kGoodLabels)) ? kGoodLabels[good] : "leer";
}

// Callers must test for null and then skip the frame change. fillItem uses this on purpose: it
// stores 5 for office pairs, one past the last label, so no stock marker is chosen for them.
const char* stockMarkerLabel(std::int32_t marker)
{
    return marker >= 0 && marker < static_cast<std::int32_t>(std::size(kMarkerLabels)) ? kMarkerLabels[marker]
                                                                                        : nullptr;
}

// ---------------------------------------------------------------------------------------------
// The trade list's rows.

TradeListItem::TradeListItem(std::int32_t id, std::int32_t colour, const char16_t* text)
    : GuiListItem(id, colour, text, static_cast<std::int32_t>(kAlignRight))
{
}

// Writes one item into whichever row element currently displays it. Row elements are reused for
// different items, so every field is set on each call, including blanks and hidden parts;
// otherwise values of the previous item would stay visible.
void TradeListItem::fillRow(GuiListElement* row, bool force)
{
    if (row == nullptr) {
        return;
    }
    // The base is told to refill whatever the caller asked for, because amounts, averages and the
    // marker can change while the base item's own text stays the same.
    GuiListItem::fillRow(row, true);
    (void)force;
    row->updateState();
    row->gotoAndStopChild("button_set.waren.button_set.icon", goodFrameLabel(good));
    row->setVariableBool("button_set.waren.button_set.prod._visible", producedHere);
    // The average price and the stock marker are alternatives in the left column: with an office
    // on the left the average is shown, with a town market the marker.
    row->setVariableBool("button_set.durchschnitt_links._visible", averageMode);
    row->setVariableBool("button_set.mengenanzeige_links._visible", !averageMode);
    if (row->ensureTextChild()) {
        row->textChild()->setTextFormatted(text, kAlignRight, static_cast<std::uint32_t>(colour), false);
    }
    row->setVariableBool("button_set.mctext._visible", pricesShown);
    row->setVariableBool("button_set.icon_coin._visible", pricesShown);
    if (const char* marker = stockMarkerLabel(stockMarker)) {
        row->gotoAndStopChild("button_set.mengenanzeige_links", marker);
    }
    // The parts below need the trade row's own children. A row of another element type keeps the
    // generic content written above and stops here.
    auto* element = guiCast<TradeListElement>(row);
    if (element == nullptr) {
        return;
    }
    // The tooltip id of the ware icon is the good number itself, so it has to follow the item
    // whenever the row is refilled.
    if (GuiMouseWheelFocusElement* ware = element->ware()) {
        ware->setTooltipId(good);
    }
    // Zero amounts get their own colour, so that goods out of stock stand out from those that can
    // be traded.
    const auto amountColour = [](std::int32_t amount) { return amount == 0 ? kZeroAmountColour : kBlack; };
    if (GuiTextField* left = element->amountText(0)) {
        // The amount is raised to at least zero before the unsigned cast; a value of -1 would
        // otherwise turn into 4294967295 and be drawn as a huge stock.
        left->setTextFormatted(formatTradeAmount(static_cast<std::uint32_t>(std::max(leftAmount, 0))).view(),
                               kAlignCentre, amountColour(leftAmount), false);
    }
    if (GuiTextField* right = element->amountText(1)) {
        right->setTextFormatted(formatTradeAmount(static_cast<std::uint32_t>(std::max(rightAmount, 0))).view(),
                                kAlignCentre, amountColour(rightAmount), false);
    }
    if (GuiTextField* average = element->amountText(2)) {
        // An average price means nothing without stock, so an amount of 0 gives a single space
        // instead, which also wipes the text of the item shown here before. The left side
        // additionally requires average mode; the right side below does not.
        const Core::WideString value =
            averageMode && leftAmount > 0 ? plainNumber(leftAveragePrice) : Core::WideString(u" ");
        average->setTextFormatted(value.view(), kAlignCentre, kBlack, false);
    }
    if (GuiTextField* average = element->amountText(3)) {
        const Core::WideString value = rightAmount > 0 ? plainNumber(rightAveragePrice) : Core::WideString(u" ");
        average->setTextFormatted(value.view(), kAlignCentre, kBlack, false);
    }
}

// Creates the row's inner parts and turns their messages into messages of the row. The ware icon
// and the marker pass on focus and wheel; the mask alone also reports roll-over and roll-out,
// which is what opens and closes the screen's trade overlay.
void TradeListElement::bindChildren()
{
    m_ware = addWheelFocus("waren");
    connect(*m_ware, GuiMessage::kFocus, &TradeListElement::onChildFocus);
    connect(*m_ware, GuiMessage::kUnfocus, &TradeListElement::onChildUnfocus);
    connect(*m_ware, GuiMessage::kMouseWheel, &TradeListElement::onChildWheel);
    m_marker = addWheelFocus("mengenanzeige_links");
    connect(*m_marker, GuiMessage::kFocus, &TradeListElement::onChildFocus);
    connect(*m_marker, GuiMessage::kUnfocus, &TradeListElement::onChildUnfocus);
    connect(*m_marker, GuiMessage::kMouseWheel, &TradeListElement::onChildWheel);

    m_mask = addButton("button_mask");
    connect(*m_mask, GuiMessage::kFocus, &TradeListElement::onChildFocus);
    connect(*m_mask, GuiMessage::kUnfocus, &TradeListElement::onMaskRollOut);
    // A button released outside the mask counts as leaving it, so the overlay also closes when the
    // pointer was dragged off the row with the button held.
    connect(*m_mask, GuiMessage::kReleasedOutside, &TradeListElement::onMaskRollOut);
    connect(*m_mask, GuiMessage::kMouseWheel, &TradeListElement::onChildWheel);

    // The order fixes the index used by amountText: 0 left amount, 1 right amount, 2 left average,
    // 3 right average. TradeListItem::fillRow depends on it.
    const char* texts[] = {"menge_links", "menge_rechts", "durchschnitt_links", "durchschnitt_rechts"};
    for (std::size_t i = 0; i < m_texts.size(); ++i) {
        m_texts[i] = addText(texts[i]);
    }
}

// Drops the references to the row's children. The handlers test m_ware and m_mask for null because
// of this state.
void TradeListElement::releaseChildren()
{
    m_ware = nullptr;
    m_marker = nullptr;
    m_mask = nullptr;
    m_texts = {};
}

// One handler serves three children, told apart by the message id that each child's element id and
// the focus event produce. The row takes focus in every case, but only the mask goes on to post
// kRollOver, so hovering the ware icon or the marker shows a tooltip without opening the overlay.
void TradeListElement::onChildFocus(const Core::Message& message)
{
    focus();
    if (m_ware && GuiMessage::messageId(m_ware->elementId(), GuiMessage::kFocus) == message.id()) {
        return;
    }
    if (m_mask && GuiMessage::messageId(m_mask->elementId(), GuiMessage::kFocus) == message.id()) {
        post(kRollOver);
    }
}

void TradeListElement::onChildUnfocus(const Core::Message&) { unfocus(); }

// Reposts the wheel under the row's own id, so turning the wheel over a child is seen as a wheel
// message of the row.
void TradeListElement::onChildWheel(const Core::Message&) { post(GuiMessage::kMouseWheel); }

void TradeListElement::onMaskRollOut(const Core::Message&)
{
    unfocus();
    post(kRollOut);
}

// ---------------------------------------------------------------------------------------------
// The screen.

GuiTrade::GuiTrade(const char* path, const Context& context) : GuiScreen(path), m_context(context)
{
    setOpenSound(kOpenSound);
}

GuiTrade::~GuiTrade() = default;

// Returns null for an index outside 0 to kTabCount - 1, which covers the result of tabOf when no
// tab matched.
GuiButton* GuiTrade::tabButton(std::int32_t tab) const
{
    return tab >= 0 && tab < kTabCount ? m_tabs[static_cast<std::size_t>(tab)].get() : nullptr;
}

// Maps a horizontal pointer distance linearly to trade steps, with kMaxDrag pixels giving
// kMaxSteps. Half of kMaxDrag gives half of kMaxSteps, and anything beyond either end stays at the
// limit. Truncation rounds toward zero, so a small movement in either direction still means no
// trade.
std::int32_t GuiTrade::positionForDrag(double dx)
{
    const double clamped = std::clamp(dx, -kMaxDrag, kMaxDrag);
    return static_cast<std::int32_t>(std::trunc(clamped / (2.0 * kMaxDrag) * (2.0 * kMaxSteps)));
}

// Builds the screen in a fixed order: create the elements, verify their clips, register the
// overlay, measure the layout, write fixed texts, bind keys, connect messages, and finally show a
// tab. A false return happens before any key or message is connected. The later steps dereference
// the elements without testing them and therefore depend on the check in the middle.
bool GuiTrade::init()
{
    const std::string dialog = std::string(getPath()) + ".dialog.";
    const auto at = [&dialog](const char* relative) { return dialog + relative; };
    const auto button = [&](const char* relative, std::int32_t tooltip) {
        // Each button gets a fresh element id. Messages carry that id in their upper bits, and
        // tabOf and onRowRollOver use it to find the sender.
        return Core::RefPtr<GuiButton>(
            createButton(at(relative).c_str(), ControlParts::freshElementId(), tooltip, kClickSound));
    };
    const auto text = [&](const char* relative) { return Core::RefPtr<GuiTextField>(createTextField(at(relative).c_str())); };
    const auto tooltip = [&](const char* relative, std::int32_t id) {
        Core::RefPtr<GuiFocusElement> made(createFocusElement(at(relative).c_str(), ControlParts::freshElementId()));
        if (made) {
            made->setTooltipId(id);
        }
        return made;
    };

    m_switch = button("trade.button_switch", 0);
    m_exit = button("bg.button_exit", 67);
    for (std::int32_t tab = 0; tab < kTabCount; ++tab) {
        char path[64];
        std::snprintf(path, sizeof path, "bg.buttons_oben.button_%d", static_cast<int>(tab));
        m_tabs[static_cast<std::size_t>(tab)] = button(path, 0);
    }
    m_info = button("bg.button_info", 24);
    // These two buttons serve as targets for the Tab and Shift keys: the key bindings further down
    // point at their clips, so key presses arrive as ordinary button messages.
    m_tabKey = button("button_tab", 0);
    m_shift = button("button_shift", 0);
    m_eventIcons.clear();
    for (std::int32_t i = 0; i < kEventIcons; ++i) {
        char path[64];
        std::snprintf(path, sizeof path, "towninfo.event_icons.event_%02d", static_cast<int>(i));
        m_eventIcons.push_back(tooltip(path, 0));
    }
    m_productionIcons.clear();
    for (std::int32_t i = 0; i < kProductionIcons; ++i) {
        char path[64];
        std::snprintf(path, sizeof path, "towninfo.goods.mat%d", static_cast<int>(i));
        m_productionIcons.push_back(tooltip(path, 0));
    }
    m_tradeList = createList(at("trade.waren_liste").c_str(), ControlParts::freshElementId(),
                             &ClipListElement::create<TradeListElement>, kTradeRows, 1, kListFlags);
    m_goodsList = createList(at("waren.goodlist").c_str(), ControlParts::freshElementId(),
                             &ClipListElement::create<ConsumptionListElement>, kGoodsRows, 1, kListFlags);
    m_slider = createSlider(0, ControlParts::freshElementId(), nullptr, 77.0, 489.0,
                            at("trade.waren_liste.trade_overlay.button_set.slider").c_str());
    m_sliderText = text("trade.waren_liste.trade_overlay.button_set.slider.control_slider.button_set.mctext");
    const std::string overlayPath = at("trade.waren_liste.trade_overlay");
    // Made directly instead of through a create helper, so it does not belong to the movie yet.
    // Registration follows once the clip check has passed.
    m_overlay = Core::makeRef<GuiMouseControlButton>(overlayPath.c_str(), ControlParts::freshElementId(), 0, kClickSound);
    m_headline = text("bg.headline");
    m_leftName = text("trade.info_left.name");
    m_rightName = text("trade.info_right.name");
    m_leftLoad = text("trade.info_left.laderaum");
    m_rightLoad = text("trade.info_right.laderaum");
    m_overlayLeft = text("trade.waren_liste.trade_overlay.button_set.menge_links");
    m_overlayRight = text("trade.waren_liste.trade_overlay.button_set.menge_rechts");
    m_overlayAverageLeft = text("trade.waren_liste.trade_overlay.button_set.durchschnitt_links");
    m_overlayAverageRight = text("trade.waren_liste.trade_overlay.button_set.durchschnitt_rechts");
    m_overlayTotal = text("trade.waren_liste.trade_overlay.button_set.text_gesamt");
    m_gold = createTextFieldUtility(at("trade.waren_liste.trade_overlay.button_set.text_gold.mctext").c_str(), 2, 2);
    // Tooltips whose reference is dropped here are not part of the check below, so a missing clip
    // for one of them does not make init fail.
    tooltip("waren.goodlist.icon_barrels", 86);
    tooltip("waren.goodlist.icon_barrel_minus", 87);
    tooltip("waren.goodlist.icon_barrel_plus", 88);
    m_leftIcon = tooltip("trade.icon_left", 0);
    m_tendency = tooltip("towninfo.elemente_status.tendency", 94);
    tooltip("trade.icon_right", 69);
    tooltip("towninfo.ansehen.icon_reputation", 77);
    tooltip("towninfo.icon_people", 63);
    tooltip("towninfo.icon_worker", 15);
    tooltip("towninfo.icon_housegroup", 20);
    tooltip("towninfo.icon_house_utilization", 133);
    tooltip("towninfo.icon_poor", 64);
    tooltip("towninfo.icon_wealthy", 65);
    tooltip("towninfo.icon_rich", 66);
    tooltip("towninfo.elemente.icon_somewhat", 96);
    tooltip("towninfo.elemente.icon_workshop", 15);
    tooltip("towninfo.elemente.icon_housegroup", 20);
    m_goodsHeadline = text("waren.text_info");
    m_townTitle = text("towninfo.title_towninfo");
    m_reputation = createTextFieldUtility(at("towninfo.ansehen.mctext").c_str(), 2, 1);
    m_statusTitle = text("towninfo.title_status");
    m_wealth = text("towninfo.elemente_status.text_wealth");
    m_wealthInfo = button("towninfo.elemente_status.btn_wealth_info", 0);
    m_sizeTitle = text("towninfo.title_size");
    m_townTexts.clear();
    // The paths are listed in a fixed order and the fields are later reached by position, so new
    // entries belong at the end.
    for (const char* path : {"towninfo.text_citizens", "towninfo.text_factory", "towninfo.text_housing",
                             "towninfo.text_poor", "towninfo.text_wealthy", "towninfo.text_rich",
                             "towninfo.text_house_utilization"}) {
        m_townTexts.push_back(text(path));
    }
    m_productionTitle = text("towninfo.title_production");
    m_buildingsTitle = text("towninfo.title_player_buildings");
    m_buildingTexts.clear();
    for (const char* path : {"towninfo.elemente.text_player_store", "towninfo.elemente.text_player_factory",
                             "towninfo.elemente.text_player_housing", "towninfo.text_player_office"}) {
        m_buildingTexts.push_back(text(path));
    }
    m_beggarsIcon = tooltip("towninfo.icon_beggars", 127);
    m_beggars = text("towninfo.text_beggars");
    m_beggarsChangeIcon = tooltip("towninfo.icon_beggars_change", 128);
    m_beggarsChange = text("towninfo.text_beggars_change");
    m_utilisationBackground =
        Core::RefPtr<GuiFocusElement>(createFocusElementWithMask(at("towninfo.text_bg_utilization").c_str(), 0, false, 0));

    // Every kept element must stand on its clip; the overlay is checked on its clip before it
    // is registered.
    const movie::MovieView* instance = view();
    // The overlay is looked up by path because its element is not attached to a clip at this
    // point, so bound would have nothing to test.
    const bool overlayClip = instance != nullptr && instance->getVariable(overlayPath).isDisplayObject();
    std::vector<const GuiElement*> kept = {m_switch.get(),       m_exit.get(),          m_info.get(),
                                           m_tabKey.get(),       m_shift.get(),         m_tradeList.get(),
                                           m_goodsList.get(),    m_slider.get(),        m_sliderText.get(),
                                           m_headline.get(),     m_leftName.get(),      m_rightName.get(),
                                           m_leftLoad.get(),     m_rightLoad.get(),     m_overlayLeft.get(),
                                           m_overlayRight.get(), m_overlayAverageLeft.get(),
                                           m_overlayAverageRight.get(), m_overlayTotal.get(), m_gold.get(),
                                           m_leftIcon.get(),     m_tendency.get(),      m_goodsHeadline.get(),
                                           m_townTitle.get(),    m_reputation.get(),    m_statusTitle.get(),
                                           m_wealth.get(),       m_wealthInfo.get(),    m_sizeTitle.get(),
                                           m_productionTitle.get(), m_buildingsTitle.get(), m_beggarsIcon.get(),
                                           m_beggars.get(),      m_beggarsChangeIcon.get(), m_beggarsChange.get(),
                                           m_utilisationBackground.get()};
    for (const auto& tab : m_tabs) {
        kept.push_back(tab.get());
    }
    for (const auto* group : {&m_eventIcons, &m_productionIcons}) {
        for (const auto& element : *group) {
            kept.push_back(element.get());
        }
    }
    for (const auto* group : {&m_townTexts, &m_buildingTexts}) {
        for (const auto& element : *group) {
            kept.push_back(element.get());
        }
    }
    // A single missing clip fails the whole screen. This is what allows the code from here on to
    // use every kept element without null tests.
    if (!overlayClip || !std::all_of(kept.begin(), kept.end(), bound)) {
        return false;
    }

    GuiMovieBase* own = movie();
    if (own == nullptr) {
        return false;
    }
    own->addElementByPath(overlayPath.c_str(), m_overlay.get(), true, kAllMouse);
    m_slider->setStep(kSliderStep);
    // The range is symmetric around zero because the sign carries the direction: positive steps
    // light the right arrow and negative ones the left.
    m_slider->setRange(-kMaxSteps, kMaxSteps);
    for (GuiList* list : {m_tradeList.get(), m_goodsList.get()}) {
        list->setVariableBool("control_scrollup._visible", false);
        list->setVariableBool("control_scrolldown._visible", false);
        list->setTrackLength(kTrackLength);
    }
    // Calls the hiding half of closing only; closeTradeOverlay would also commit a trade and
    // switch the cursor on.
    hideTradeOverlay();

    // The measured size is reduced by fixed margins before it is stored, and centerDialog uses the
    // stored size both here and after each viewport change.
    m_dialog.width = getVariableNumber("dialog._width", 0.0) - 12.0;
    m_dialog.height = getVariableNumber("dialog._height", 0.0) - 18.0;
    m_goodsAreaWidth = getVariableNumber("dialog.towninfo.goods._width", 0.0);
    m_goodsAreaX = getVariableNumber("dialog.towninfo.goods._x", 0.0);
    // Spacing is the distance between the left edges of two neighbouring icons, and the gap is
    // what remains after one icon's width. With icons at 0 and 40 that are 32 wide, spacing is 40
    // and gap is 8.
    m_goodsSpacing = getVariableNumber("dialog.towninfo.goods.mat1._x", 0.0) -
                     getVariableNumber("dialog.towninfo.goods.mat0._x", 0.0);
    m_goodsGap = m_goodsSpacing - getVariableNumber("dialog.towninfo.goods.mat0._width", 0.0);
    m_eventsAreaWidth = getVariableNumber("dialog.towninfo.event_icons._width", 0.0);
    m_eventsAreaX = getVariableNumber("dialog.towninfo.event_icons._x", 0.0);
    m_eventSpacing = getVariableNumber("dialog.towninfo.event_icons.event_01._x", 0.0) -
                     getVariableNumber("dialog.towninfo.event_icons.event_00._x", 0.0);

    m_headline->setTextFormatted(Core::fromTextId("ID_GUI_MARKETPLACE").view(), kAlignCentre, kHeadlineColour, false);
    applyTextShadowPreset(m_headline.get(), 1);
    for (std::int32_t tab = 0; tab < kTabCount; ++tab) {
        m_tabs[static_cast<std::size_t>(tab)]->setTextFormatted(Core::fromTextId(kTabTexts[tab]).view(), kAlignCentre,
                                                                 kBlack, false);
    }
    m_overlayTotal->setTextFormatted(Core::fromTextId("ID_GUI_TOTAL").view(), kAlignCentre, kBlack, false);
    m_statusTitle->setTextFormatted(Core::fromTextId("ID_GUI_STATE").view(), kAlignCentre, kTitleColour, false);
    m_sizeTitle->setTextFormatted(Core::fromTextId("ID_GUI_MARKETHALL_TOWNINFO_SIZE").view(), kAlignCentre,
                                  kTitleColour, false);
    m_productionTitle->setTextFormatted(Core::fromTextId("ID_GUI_MARKETHALL_TOWNINFO_PRODUCTION").view(),
                                        kAlignCentre, kTitleColour, false);
    m_buildingsTitle->setTextFormatted(Core::fromTextId("ID_GUI_MARKETHALL_TOWNINFO_BUILDINGS").view(), kAlignCentre,
                                       kTitleColour, false);
    setVariableBool("dialog.bg.buttons_unten._visible", false);
    setVariableBool("dialog.bg.over_6._visible", false);

    const std::string exitPath = at("bg.button_exit");
    const std::string tabPath = at("button_tab");
    const std::string shiftPath = at("button_shift");
    mapKeyDown(kCloseKey, exitPath.c_str());
    mapKeyDown(kExitKey, exitPath.c_str());
    mapKeyDown(kTabKey, tabPath.c_str());
    mapKeyDown(kShiftKey, shiftPath.c_str());
    // Shift is bound for release as well as press, since it acts as a held modifier; the other
    // keys need the press alone.
    mapKeyUp(kShiftKey, shiftPath.c_str());
    m_exit->addEventName(kCloseKey, "Action");
    m_exit->addEventName(kExitKey, "Action");
    m_tabKey->addEventName(kTabKey, "Action");
    m_shift->addEventName(kShiftKey, "Action");
    own->setScreen(this);

    ControlParts::connectPart(own, m_switch->elementId(), GuiMessage::kPressed, this, &GuiTrade::onSwitchPressed);
    ControlParts::connectPart(own, m_exit->elementId(), GuiMessage::kPressed, this, &GuiTrade::onExitPressed);
    ControlParts::connectPart(own, m_tabKey->elementId(), GuiMessage::kPressed, this, &GuiTrade::onTabKeyPressed);
    for (const auto& tab : m_tabs) {
        ControlParts::connectPart(own, tab->elementId(), GuiMessage::kPressed, this, &GuiTrade::onTabPressed);
        ControlParts::connectPart(own, tab->elementId(), GuiMessage::kFocus, this, &GuiTrade::onTabFocus);
        ControlParts::connectPart(own, tab->elementId(), GuiMessage::kUnfocus, this, &GuiTrade::onTabUnfocus);
    }
    ControlParts::connectPart(own, m_shift->elementId(), GuiMessage::kActionKeyDown, this, &GuiTrade::onShiftDown);
    ControlParts::connectPart(own, m_shift->elementId(), GuiMessage::kActionKeyUp, this, &GuiTrade::onShiftUp);
    for (std::int32_t row = 0; row < kTradeRows; ++row) {
        // Rows are connected by their position on the display and not by item, so the handlers
        // must add the scroll offset to find the good.
        if (GuiListElement* element = m_tradeList->rowElement(row)) {
            ControlParts::connectPart(own, element->elementId(), TradeListElement::kRollOver, this,
                                      &GuiTrade::onRowRollOver);
            ControlParts::connectPart(own, element->elementId(), TradeListElement::kRollOut, this,
                                      &GuiTrade::onRowRollOut);
            ControlParts::connectPart(own, element->elementId(), GuiMessage::kReleasedOutside, this,
                                      &GuiTrade::onRowRollOut);
        }
    }
    ControlParts::connectPart(own, m_overlay->elementId(), GuiMessage::kMouseMove, this, &GuiTrade::onOverlayMouseMove);
    if (CGFxPlayer* player = this->player()) {
        // Game signals arrive through the player's queue, while clicks and hovers came through the
        // movie above. The connections are stored with the movie. Without a player the screen
        // still opens but is not refreshed by signals.
        Core::MessageQueue& queue = player->messageQueue();
        using Client::GuiSignalId;
        // These signals can change amounts, money or limits, so they lead to a fresh read of the
        // trade rows.
        for (GuiSignalId signal : {GuiSignalId::Market, GuiSignalId::Cargo, GuiSignalId::OfficeStorage,
                                   GuiSignalId::Rank, GuiSignalId::Player}) {
            own->connections().push_back(
                queue.connect(Client::GuiSignal::messageId(signal), this, &GuiTrade::onAmountSignal));
        }
        // These signals concern the town figures and redraw the town tab when it is the one on
        // display.
        for (GuiSignalId signal : {GuiSignalId::StoreKeeper, GuiSignalId::Citizens, GuiSignalId::NewDay}) {
            own->connections().push_back(
                queue.connect(Client::GuiSignal::messageId(signal), this, &GuiTrade::onTownSignal));
        }
        own->connections().push_back(queue.connect(Client::GuiSignal::messageId(GuiSignalId::TradeParties), this,
                                                   &GuiTrade::onPartiesSignal));
        own->connections().push_back(
            queue.connect(CGFxPlayer::kViewportChangedMessage, this, &GuiTrade::onViewportChanged));
    }
    // Comes last because filling a tab writes into the elements and the lists prepared above.
    showInitialTab();
    centerDialog();
    return true;
}

void GuiTrade::centerDialog() { centerWindowBySize(*this, m_dialog); }

// Hides all three panels first, since the movie may start with several of them visible and showTab
// hides just the previous one. The trade tab opens when there is a party to trade with and the
// market is not view-only; otherwise the town info tab does, which is available in every case.
void GuiTrade::showInitialTab()
{
    for (const char* panel : kPanels) {
        setVariableBool((std::string(panel) + "._visible").c_str(), false);
    }
    const Client::UiProxyTrade& market = m_context.trade;
    const bool townInfo = market.isViewOnly() || !isTabAvailable(0);
    showTab(townInfo ? 2 : 0);
}

// The trade tab needs at least one party: a convoy, a trek or an office. An index outside the
// three tabs is unavailable, and showTab relies on that to keep its array accesses in range.
bool GuiTrade::isTabAvailable(std::int32_t tab) const
{
    const Client::UiProxyTrade& market = m_context.trade;
    switch (tab) {
    case 0:
        return market.convoy() != nullptr || market.trek() != nullptr || market.office() != nullptr;
    case 1: return market.hasGoodsView();
    case 2: return true;
    default: return false;
    }
}

void GuiTrade::setTabLabel(std::int32_t tab, bool lit)
{
    lightTabLabel(tabButton(tab), lit);
}

// Switches panels and fills the new one from current data. An unavailable tab leaves the present
// one untouched. The old tab is hidden before the new one is shown, so calling this with the
// current tab works as a full refresh, which onPartiesSignal uses.
void GuiTrade::showTab(std::int32_t tab)
{
    if (!isTabAvailable(tab)) {
        return;
    }
    hideTab(m_tab);
    m_tab = tab;
    setVariableBool((std::string(kPanels[tab]) + "._visible").c_str(), true);
    if (GuiButton* button = tabButton(tab)) {
        button->setChecked(true);
        button->updateState();
    }
    setTabLabel(tab, true);
    switch (tab) {
    case 0: fillTradeList(); break;
    case 1: fillGoodsTab(); break;
    default: fillTownInfo(); break;
    }
}

// Accepts an index outside the range and does nothing, so showTab can pass m_tab even when no tab
// has been shown yet.
void GuiTrade::hideTab(std::int32_t tab)
{
    if (tab < 0 || tab >= kTabCount) {
        return;
    }
    setVariableBool((std::string(kPanels[tab]) + "._visible").c_str(), false);
    if (GuiButton* button = tabButton(tab)) {
        button->setChecked(false);
        button->updateState();
    }
    setTabLabel(tab, false);
}

// Gives -1 when the market has no town. Callers test for a non-negative index before asking the
// town list for a name or for the goods produced.
std::int32_t GuiTrade::marketTownIndex() const
{
    const Client::UiProxyTrade& market = m_context.trade;
    if (market.town() == nullptr) {
        return -1;
    }
    return m_context.townList.indexOf(market.town());
}

// Draws the parts that depend on who trades with whom: frames, icons, tooltip and names. The
// amounts of the load fields come from writeLoads, so fillTradeList calls both, this one first.
void GuiTrade::drawParties(std::int32_t townIndex)
{
    const Client::UiProxyTrade& market = m_context.trade;
    const std::int32_t pair = market.pair();
    const bool office = officeOnLeft(pair);
    setVariableBool("dialog.trade.info_left.fass._visible", office);
    gotoAndStopChild("dialog.trade.info_left", office ? "lager" : "stadt");
    gotoAndStopChild("dialog.trade.icon_left.icon", office ? "average" : "stock");
    // With an office the left column shows average prices, with a town the stock level; icon frame
    // and tooltip change together to explain the column in use.
    m_leftIcon->setTooltipId(office ? 69 : 68);
    if (office) {
        m_leftName->setTextFormatted(Core::fromTextId("ID_GUI_KONTOR_SHORT").view(), kAlignLeft, kTitleColour, false);
    } else if (townIndex >= 0) {
        Client::UiTownListEntry entry;
        m_context.townList.fillTownInfo(entry, townIndex);
        m_leftName->setTextFormatted(Core::fromTextId(entry.nameKey.c_str()).view(), kAlignCentre, kTitleColour,
                                     false);
    }
    // The right frame stays as the pairs with the town market left it when an office trades.
    const char* rightFrame = nullptr;
    // The convoy name is the default and covers both convoy pairs; the cart and office pairs
    // replace it in the switch.
    const char* rightName = "ID_GUI_KONVOI";
    switch (pair) {
    case Client::UiProxyTrade::kConvoyTown: rightFrame = "konvoi"; break;
    case Client::UiProxyTrade::kCartTown: rightFrame = "treck"; rightName = "ID_GUI_TRECK"; break;
    case Client::UiProxyTrade::kOfficeCart: rightName = "ID_GUI_TRECK"; break;
    case Client::UiProxyTrade::kConvoyOffice: break;
    default: rightFrame = "lager"; rightName = "ID_GUI_KONTOR_SHORT"; break; // pair 1, and 5 drawn as 1
    }
    if (rightFrame != nullptr) {
        gotoAndStopChild("dialog.trade.info_right", rightFrame);
    }
    m_rightName->setTextFormatted(Core::fromTextId(rightName).view(), kAlignLeft, kTitleColour, false);
    // A town market has no load to show, and writeLoads skips the left field for it. Blanking it
    // here removes the figures an office may have left behind.
    if (!office) {
        m_leftLoad->setTextFormatted(u" ", kAlignRight, kTitleColour, false);
    }
}

// Writes total and capacity of each side. The left field is written for offices alone; the right
// side has a load in every pair.
void GuiTrade::writeLoads()
{
    const Client::UiProxyTrade& market = m_context.trade;
    const Client::UiProxyTrade::Capacities& loads = market.capacities();
    if (officeOnLeft(market.pair())) {
        m_leftLoad->setTextFormatted(formatTradeAmountPair(loads.marketTotal, loads.marketCapacity).view(), kAlignRight,
                                     kTitleColour, false);
    }
    m_rightLoad->setTextFormatted(formatTradeAmountPair(loads.ownTotal, loads.ownCapacity).view(), kAlignRight,
                                  kTitleColour, false);
}

// Copies one proxy row into the display item, shared by the first fill and the later refresh so
// that both show the same fields. It writes no text to the screen; fillRows does that afterwards.
void GuiTrade::fillItem(TradeListItem& item, const Client::UiTradeRow& row, std::int32_t townIndex) const
{
    const Client::UiProxyTrade& market = m_context.trade;
    const std::int32_t pair = market.pair();
    item.averageMode = m_averageMode;
    // The level describes a town's stock. For an office, 5 lies past the last marker label and so
    // selects no frame.
    item.stockMarker = townMarketOnLeft(pair) ? row.market.level : 5;
    item.leftAmount = static_cast<std::int32_t>(row.market.amount);
    item.rightAmount = static_cast<std::int32_t>(row.own.amount);
    item.leftAveragePrice = row.market.price;
    item.rightAveragePrice = row.own.price;
    item.good = row.good;
    // The index test comes first, so the town list is not asked about town -1.
    item.producedHere = townIndex >= 0 && m_context.townList.townProducesGood(townIndex, row.good);
    item.pricesShown = !m_averageMode;
}

// Rebuilds the list from nothing, for a newly shown trade tab or swapped parties. It sets
// m_averageMode before any item is filled, because fillItem copies it into each one. For mere
// changes in amounts, refreshTradeList updates the existing items instead.
void GuiTrade::fillTradeList()
{
    Client::UiProxyTrade& market = m_context.trade;
    const std::int32_t pair = market.pair();
    m_averageMode = officeOnLeft(pair);
    const std::int32_t townIndex = marketTownIndex();
    drawParties(townIndex);
    writeLoads();
    m_tradeList->clear();
    // The count is capped at kGoodCount so that a larger number from the proxy cannot index past
    // the rows.
    const std::int32_t count = std::min(market.tradeableGoodsCount(), Client::UiProxyTrade::kGoodCount);
    for (std::int32_t i = 0; i < count; ++i) {
        const Client::UiTradeRow& row = market.rows()[static_cast<std::size_t>(i)];
        Core::WideString price;
        price.format(u"%ld", static_cast<long>(row.unitPrice));
        // The item id is the row's position, not the good number. refreshTradeList looks items up
        // by this id, so the two must keep the same numbering.
        auto item = Core::makeRef<TradeListItem>(i, 0, price.data());
        fillItem(*item, row, townIndex);
        m_tradeList->addItem(item.get());
    }
    m_tradeList->fillRows();
}

// Updates the existing items in place, which keeps their enabled and selected state. It also runs
// while another tab is on display; items not yet created are skipped, so an empty list does no
// harm. It leaves the party names and m_averageMode alone, so a change of parties needs
// fillTradeList.
void GuiTrade::refreshTradeList()
{
    Client::UiProxyTrade& market = m_context.trade;
    writeLoads();
    const std::int32_t townIndex = marketTownIndex();
    const std::int32_t count = std::min(market.tradeableGoodsCount(), Client::UiProxyTrade::kGoodCount);
    for (std::int32_t i = 0; i < count; ++i) {
        auto* item = m_tradeList->findItemById(i);
        auto* record = item != nullptr ? static_cast<TradeListItem*>(item->cast(TradeListItem::kTypeId)) : nullptr;
        if (record == nullptr) {
            continue;
        }
        const Client::UiTradeRow& row = market.rows()[static_cast<std::size_t>(i)];
        Core::WideString price;
        price.format(u"%ld", static_cast<long>(row.unitPrice));
        // Passes the item's own enabled, selected and alignment values back in, so only the price
        // text changes while the id stays the row position.
        record->set(record->enabled, record->selected, price.data(), i, 0, record->alignment);
        fillItem(*record, row, townIndex);
    }
    m_tradeList->fillRows();
    // The overlay covers its row with separate text fields, so refreshing the list alone would
    // leave old figures on top.
    if (m_overlayOpen) {
        updateTradeOverlay();
    }
}

// Places the overlay on a displayed row and makes that row's good the current selection. The row
// number counts from the top of the visible part: with first visible index 4, row 2 stands for
// item 6. A row below the last item has no record, and the method returns before changing any
// state.
void GuiTrade::openTradeOverlay(std::int32_t visibleRow)
{
    GuiListElement* row = m_tradeList->rowElement(visibleRow);
    const std::int32_t index = m_tradeList->firstVisibleIndex() + visibleRow;
    GuiListItem* found = index < m_tradeList->itemCount() ? m_tradeList->itemAt(index) : nullptr;
    auto* record = found != nullptr ? static_cast<TradeListItem*>(found->cast(TradeListItem::kTypeId)) : nullptr;
    Client::UiProxyTrade& market = m_context.trade;
    if (row == nullptr || record == nullptr) {
        return;
    }
    m_overlayOpen = true;
    m_overlay->setVariableBool("_visible", true);
    // The overlay takes the position of the row's clip, so the same overlay serves every row.
    m_overlay->setVariableNumber("_x", row->getVariableNumber("_x", 0.0));
    m_overlay->setVariableNumber("_y", row->getVariableNumber("_y", 0.0));
    m_overlay->gotoAndStopChild("button_set.waren.button_set.icon", goodFrameLabel(record->good));
    m_overlay->setVariableBool("button_set.waren.button_set.prod._visible", record->producedHere);
    m_overlay->setVariableBool("button_set.durchschnitt_links._visible", record->averageMode);
    m_overlay->setVariableBool("button_set.mengenanzeige_links._visible", !record->averageMode);
    if (const char* marker = stockMarkerLabel(record->stockMarker)) {
        m_overlay->gotoAndStopChild("button_set.mengenanzeige_links", marker);
    }
    m_overlay->setVariableBool("button_set.mctext._visible", record->pricesShown);
    m_overlay->setVariableBool("button_set.icon_coin._visible", record->pricesShown);
    // Selecting comes before the update, because updateTradeOverlay reads amounts and prices from
    // the proxy's selection and not from the list item.
    market.selectGood(record->good);
    updateTradeOverlay();
    // The pointer position at opening becomes the zero point, so entering a row near its edge does
    // not start with a trade already set.
    m_overlayStartX = m_overlay->lastX();
}

// Turns the pointer's distance from its starting point into steps, without any button being held.
// Each move sets the absolute number of steps, so moving back to the start takes the trade back to
// zero.
void GuiTrade::onOverlayMouseMove(const Core::Message&)
{
    if (!m_overlayOpen) {
        return;
    }
    Client::UiProxyTrade& market = m_context.trade;
    // Steps are set only with a good selected; otherwise the overlay is just redrawn.
    if (market.selection().good < Client::UiTradeRow::kNoGood) {
        const std::int32_t before = market.steps();
        market.setSteps(positionForDrag(m_overlay->lastX() - m_overlayStartX));
        market.recompute();
        // Compared after recompute, which may have changed the steps, so the sound plays for a
        // real change and stays silent when the result is the same as before.
        if (market.steps() != before) {
            playEvent(kSliderSound);
        }
    }
    updateTradeOverlay();
}

// Redraws all overlay figures from the proxy's selection. It changes nothing in the trade, so it
// can be called after a pointer move, a signal or the opening alike.
void GuiTrade::updateTradeOverlay()
{
    const Client::UiProxyTrade& market = m_context.trade;
    const Client::UiTradeRow& selection = market.selection();
    const std::int32_t position = market.steps();
    if (m_overlay->ensureTextChild()) {
        m_overlay->textChild()->setTextFormatted(plainNumber(selection.unitPrice).view(), kAlignRight, kBlack, false);
    }
    m_overlayLeft->setTextFormatted(formatTradeAmount(selection.market.amount).view(), kAlignCentre, kBlack, false);
    m_overlayRight->setTextFormatted(formatTradeAmount(selection.own.amount).view(), kAlignCentre, kBlack, false);
    m_sliderText->setTextFormatted(formatTradeAmount(market.amount()).view(), kAlignCentre, kBlack, false);
    Core::WideString gold = Core::fromTextId("ID_GUI_NUM_PLAYER_GOLD");
    Client::insertDecimalFirst(gold, static_cast<float>(market.total()));
    // The total changes colour when the proxy reports the trade as not valid; the text itself
    // stays, so the player still sees the sum.
    m_gold->setText(gold.view(), market.isValid() ? kBlack : kUnaffordableColour);
    m_overlayAverageLeft->setTextFormatted(plainNumber(selection.market.price).view(), kAlignCentre, kBlack, false);
    m_overlayAverageRight->setTextFormatted(plainNumber(selection.own.price).view(), kAlignCentre, kBlack, false);
    // While the player holds the knob its position is left alone, since writing it would pull the
    // knob away from the pointer. Otherwise it follows the steps, held within the slider's range.
    if (!m_slider->isKnobDragged()) {
        m_slider->setValue(std::clamp(position, m_slider->minimum(), m_slider->maximum()));
        m_slider->showValue(false);
    }
    // The sign selects the side: at 0 both arrows and both bars are hidden, and a positive value
    // shows the right pair.
    m_overlay->setVariableBool("button_set.arrow_right._visible", position > 0);
    m_overlay->setVariableBool("button_set.arrow_left._visible", position < 0);
    m_slider->setVariableBool("sliderbar_right._visible", position > 0);
    m_slider->setVariableBool("sliderbar_left._visible", position < 0);
    // Five units of width per step, so 4 steps to the right give a bar 20 wide.
    m_slider->setVariableNumber("sliderbar_right._width", position * 5.0);
    m_slider->setVariableNumber("sliderbar_left._width", position * 5.0);
    // The marker follows the selection's level. In average mode openTradeOverlay has hidden this
    // clip, so the frame chosen here is not seen.
    if (const char* marker = stockMarkerLabel(selection.market.level)) {
        m_overlay->gotoAndStopChild("button_set.mengenanzeige_links", marker);
    }
}

void GuiTrade::hideTradeOverlay()
{
    if (m_overlay) {
        m_overlay->setVariableBool("_visible", false);
    }
}

// Ends the interaction with a row and carries out the trade. The flag is cleared first, so a list
// refresh from then on no longer redraws the overlay. The system cursor, hidden on roll-over,
// comes back at the end.
void GuiTrade::closeTradeOverlay()
{
    m_overlayOpen = false;
    hideTradeOverlay();
    m_context.trade.commit();
    showSystemCursor(true);
}

// The base handles the release first, so elements get their mouse-up before the trade closes.
// Button 2 then closes the trade wherever the pointer is, while the return value still tells what
// the base did.
bool GuiTrade::onMouseUp(std::int32_t button, double x, double y)
{
    const bool handled = GuiScreen::onMouseUp(button, x, y);
    if (button == 2) {
        m_context.trade.close();
    }
    return handled;
}

// The screen can go away while the pointer is over a row, so the cursor is switched on again here
// as well. The trade is closed only if it still has a town, and the base releases the clip last.
void GuiTrade::releaseClip()
{
    showSystemCursor(true);
    if (m_context.trade.town() != nullptr) {
        m_context.trade.close();
    }
    GuiScreen::releaseClip();
}

// The sound object is optional in the context; without it the screen stays silent.
void GuiTrade::playEvent(const char* name) const
{
    if (m_context.sound != nullptr) {
        m_context.sound->playEvent(name);
    }
}

// The device is optional too, and without it the cursor calls have no effect.
void GuiTrade::showSystemCursor(bool show) const
{
    if (m_context.device != nullptr) {
        m_context.device->showCursor(show);
    }
}

// Swapping the parties can change the pair and with it frames, names and average mode, so the
// whole tab is rebuilt instead of refreshed.
void GuiTrade::onSwitchPressed(const Core::Message&)
{
    m_context.trade.switchParties();
    fillTradeList();
}

void GuiTrade::onExitPressed(const Core::Message&)
{
    m_context.trade.close();
}

// Ignored while an overlay is open, because changing the office would swap the parties under a
// trade still being set. Tab alone passes true to cycleOffice and Shift with Tab passes false,
// which reverses the direction.
void GuiTrade::onTabKeyPressed(const Core::Message&)
{
    if (m_overlayOpen) {
        return;
    }
    m_context.trade.cycleOffice(!m_context.flags.shiftHeld);
}

// Finds the sender by comparing the upper 16 bits of the message id with each tab button's element
// id. Returns kNoTab when none matches.
std::int32_t GuiTrade::tabOf(const Core::Message& message) const
{
    for (std::int32_t tab = 0; tab < kTabCount; ++tab) {
        const GuiButton* button = tabButton(tab);
        if (button != nullptr && (message.id() >> 16) == static_cast<std::uint32_t>(button->elementId())) {
            return tab;
        }
    }
    return kNoTab;
}

// Pressing the tab already shown does nothing, which avoids refilling it.
void GuiTrade::onTabPressed(const Core::Message& message)
{
    const std::int32_t tab = tabOf(message);
    if (tab != kNoTab && tab != m_tab) {
        showTab(tab);
    }
}

void GuiTrade::onTabFocus(const Core::Message& message) { setTabLabel(tabOf(message), true); }

// Leaving a tab with the pointer must not darken the label of the open one, so the label stays lit
// if the button is checked. showTab and hideTab maintain that checked state.
void GuiTrade::onTabUnfocus(const Core::Message& message)
{
    const std::int32_t tab = tabOf(message);
    const GuiButton* button = tabButton(tab);
    setTabLabel(tab, button != nullptr && button->isChecked());
}

// The flag lives in the context's shared flags, not in this screen, and stays set until the
// matching release arrives.
void GuiTrade::onShiftDown(const Core::Message&)
{
    m_context.flags.shiftHeld = true;
}

void GuiTrade::onShiftUp(const Core::Message&)
{
    m_context.flags.shiftHeld = false;
}

// Translates the sender's element id into a visible row number and opens the overlay there. The
// cursor is then hidden, and closeTradeOverlay brings it back on roll-out.
void GuiTrade::onRowRollOver(const Core::Message& message)
{
    const auto elementId = static_cast<std::int32_t>(message.id() >> 16);
    for (std::int32_t row = 0; row < kTradeRows; ++row) {
        const GuiListElement* element = m_tradeList->rowElement(row);
        if (element != nullptr && element->elementId() == elementId) {
            openTradeOverlay(row);
            break;
        }
    }
    showSystemCursor(false);
}

// Serves both leaving a row and releasing the button outside it, so either one commits the trade.
void GuiTrade::onRowRollOut(const Core::Message&) { closeTradeOverlay(); }

// The proxy's rows are reloaded before the list reads them; in the reverse order the list would
// show the old amounts. The goods tab is redrawn only for market changes and only while it is
// open.
void GuiTrade::onAmountSignal(const Core::Message& message)
{
    m_context.trade.refreshRows();
    refreshTradeList();
    if (message.id() == Client::GuiSignal::messageId(Client::GuiSignalId::Market) && m_tab == 1) {
        refreshConsumptionList();
    }
}

// The other tabs need no update here, since the town tab is filled again whenever it is shown.
void GuiTrade::onTownSignal(const Core::Message&)
{
    if (m_tab == 2) {
        fillTownInfo();
    }
}

// New parties affect names, frames and list contents, so the current tab is hidden and shown
// again, which refills it.
void GuiTrade::onPartiesSignal(const Core::Message&) { showTab(m_tab); }

void GuiTrade::onViewportChanged(const Core::Message&) { centerDialog(); }

} // namespace NGFxGUI
