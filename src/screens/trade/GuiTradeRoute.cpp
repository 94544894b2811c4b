/*
 * Runs the window that edits a trade route: a map tab for adding stops, and a list tab that
 * chooses a stop and sets what is traded there. Presses and drops become requests to the auto
 * trade proxy, and the route messages then refill the visible tab from the proxy's state. Bulk
 * actions send one request per row, so a shared counter swallows the answers before the last one.
 * init has to bind the elements before a fill method or handler runs, because those dereference
 * them unchecked.
 */
#include "screens/trade/GuiTradeRoute.h"

#include "client/GuiSignal.h"
#include "client/Simulation/Simulation.h"
#include "client/Ui/TextHelpers.h"
#include "client/Ui/UiProxyAutoTrade.h"
#include "client/Ui/UiProxyConvoy.h"
#include "client/Ui/UiProxyTownList.h"
#include "database/GameNumbers.h"
#include "database/Trade/AutoTradeLogic.h"
#include "database/Trade/AutoTradeStop.h"
#include "l10n/L10n.h"
#include "platform/movie/MovieView.h"
#include "services/gui/CGFxPlayer.h"
#include "services/gui/Elements/GuiControlParts.h"
#include "services/gui/Elements/TradeGoodListItem.h"
#include "services/gui/GuiCursorManagerBase.h"
#include "services/gui/GuiMessage.h"
#include "services/gui/GuiMovieBase.h"
#include "services/gui/GuiTooltipp.h"
#include "services/gui/ScreenHelpers.h"
#include "shared/Data/Files/DataMgr.h"

#include <algorithm>
#include <cstdio>
#include <limits>
#include <string>

namespace NGFxGUI {

// Pins the two type ids at compile time. Casts go by these ids, so a change that alters one stops
// the build here instead of making a cast return null at run time.
static_assert(GuiTradeRoute::kTypeId == 0x08F6EC13u);
static_assert(TradeRouteSettingListElement::kTypeId == 0xF0438E25u);

namespace {

using Client::UiProxyAutoTrade;

constexpr const char* kClickSound = GuiButton::kDefaultClickSound;
constexpr const char* kSliderSound = "vl/gui/menu/slider";
constexpr const char* kOpenSound = "vl/gui/window/open";
constexpr const char* kMapClip = "_level0.trade_route.dialog.map";
constexpr std::int32_t kRowMouseMask = 13;
constexpr std::uint32_t kAlignLeft = 0;
constexpr std::uint32_t kAlignCentre = 2;
constexpr std::uint32_t kWhite = 0xFFFFFF;
constexpr std::uint32_t kBlack = 0;
// The tween number tells the end of the text's fade-out from the other fades: onTownUnfocus hides
// the text only for this one.
constexpr std::int32_t kTextFadeTween = 1;
constexpr std::int32_t kIconFadeTween = 0;
constexpr std::int32_t kFadeFrames = 5;
constexpr std::int32_t kFadeCurve = 1;
// The room the goods icons take beside their spacing.
constexpr double kGoodsIconWidth = 52.0;
// The amounts without a vehicle.
constexpr std::int32_t kDefaultAmountLimit = 10;

// The test init applies to the elements it depends on: the object must exist and its clip must
// have been found in the movie.
bool bound(const GuiElement* element) { return element != nullptr && element->clip().isDisplayObject(); }

// The text fields' common layout: centred and black unless told.
void write(GuiTextField* field, const char* id, std::uint32_t colour = kBlack, std::uint32_t alignment = kAlignCentre)
{
    if (field != nullptr) {
        field->setTextFormatted(Core::fromTextId(id).view(), alignment, colour, false);
    }
}

// Without a proxy the unloading side is assumed, so that a row can still choose its tooltips.
std::int32_t side(const UiProxyAutoTrade* routes)
{
    return routes != nullptr ? routes->side() : UiProxyAutoTrade::kUnloadSide;
}

// The limit starts at the default and is passed by reference, so the default stands when there is
// no proxy or the call leaves it as it is.
std::int32_t amountLimitOf(const UiProxyAutoTrade* routes)
{
    std::int32_t limit = kDefaultAmountLimit;
    if (routes != nullptr) {
        routes->capacityPlusOne(limit);
    }
    return limit;
}

// The stock button's tooltip for its flag on the side.
std::int32_t stockTooltip(bool flag, std::int32_t direction)
{
    // The two sides number their texts in opposite order: with the flag set, loading takes the
    // higher id (85 over 84) and unloading the lower (82 under 83).
    if (direction == UiProxyAutoTrade::kLoadSide) {
        return flag ? 85 : 84;
    }
    return flag ? 82 : 83;
}

// A row's stock button tooltip.
std::int32_t rowStockTooltip(bool office, std::int32_t direction)
{
    if (direction == UiProxyAutoTrade::kLoadSide) {
        return office ? 43 : 44;
    }
    return office ? 41 : 42;
}

// Returns a default order when there is no proxy, which lets fillRow go on without a separate
// branch.
const UiProxyAutoTrade::PresetOrder presetOf(const UiProxyAutoTrade* routes, std::uint32_t position)
{
    return routes != nullptr ? routes->getPresetOrder(position) : UiProxyAutoTrade::PresetOrder{};
}

// Both directions have their own office code. An order with another code is treated as a trade
// with the town's market.
bool isOfficeCode(std::int32_t code)
{
    return code == UiProxyAutoTrade::kOfficeLoad || code == UiProxyAutoTrade::kOfficeUnload;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// The stock button.

StockTownButton::StockTownButton(const char* path, std::int32_t elementId, std::int32_t tooltipId,
                                 const char* clickSound)
    : GuiButton(path, elementId, tooltipId, clickSound)
{
}

// Shows exactly one of the two icons: kontor while the flag is set, stadt while it is not. Without
// a clip there is nothing to draw on, so the call does nothing.
void StockTownButton::redrawIcons()
{
    if (!clip().isDisplayObject()) {
        return;
    }
    setVariableBool("button_set.icon_stadt._visible", !m_stockFlag);
    setVariableBool("button_set.icon_kontor._visible", m_stockFlag);
}

// ---------------------------------------------------------------------------------------------
// The stop list's rows.

TradeRouteTownListItem::TradeRouteTownListItem(std::int32_t stop, const char16_t* townName, bool repair, bool pass)
    : GuiListItem(stop, 0, townName, static_cast<std::int32_t>(kAlignCentre)), repairShown(repair), passFlag(pass)
{
}

// The changed flag is tested before the base method runs, so the icons do not depend on what the
// base does with that flag. An unchanged record leaves its icons alone unless the caller forces
// it, as onDragStart does for the drag image.
void TradeRouteTownListItem::fillRow(GuiListElement* row, bool force)
{
    if (row == nullptr) {
        return;
    }
    if (changed || force) {
        row->updateState();
        row->setVariableBool("button_set.icon_repair._visible", repairShown);
        row->gotoAndStopChild("button_set.icon_cancel", passFlag ? "cancel" : "normal");
    }
    GuiListItem::fillRow(row, force);
}

TradeRouteTownListElement::TradeRouteTownListElement(const char* path, std::int32_t elementId)
    : GuiListElement(path, elementId, 0, kClickSound)
{
    setKind(kElementKind);
}

// The row factory for the stop list. It returns a raw new element, so the caller has to take
// ownership; the middle argument is not used.
GuiListElement* TradeRouteTownListElement::create(const char* path, std::int32_t, std::int32_t elementId)
{
    return new TradeRouteTownListElement(path, elementId);
}

// The name turns white on a checked row and black on others. fillStopList sets the checked state
// after filling the rows, which is what brings the colour up to date.
void TradeRouteTownListElement::onCheckedChanged(bool checked)
{
    if (ensureTextChild()) {
        textChild()->setTextColor(checked ? kWhite : kBlack);
    }
}

// ---------------------------------------------------------------------------------------------
// The settings list's rows.

TradeRouteSettingListItem::TradeRouteSettingListItem(std::int32_t position, const UiProxyAutoTrade* routes)
    : GuiListItem(position, 0, u" ", static_cast<std::int32_t>(kAlignCentre)), m_routes(routes)
{
}

// Writes a settings row from two sources. The good, the office flag and the production mark come
// from the record, while amount and price are read afresh from the proxy by the record's id, which
// is a position in the stop's order and not a good. Only the base call looks at force; the rest is
// written on each call.
void TradeRouteSettingListItem::fillRow(GuiListElement* row, bool force)
{
    if (row == nullptr) {
        return;
    }
    GuiListItem::fillRow(row, force);
    row->updateState();
    auto* element = guiCast<TradeRouteSettingListElement>(row);
    if (element == nullptr) {
        return;
    }
    const std::int32_t direction = side(m_routes);
    if (GuiButton* ware = element->wareButton()) {
        ware->setTooltipData(good);
    }
    if (StockTownButton* stock = element->stockButton()) {
        stock->setStockFlag(officeStock);
        stock->setTooltipId(rowStockTooltip(officeStock, direction));
        stock->setTooltipData(rowStockTooltip(officeStock, direction));
    }
    const UiProxyAutoTrade::PresetOrder now = presetOf(m_routes, static_cast<std::uint32_t>(id));
    if (GuiValueControl* control = element->amountControl()) {
        const std::int32_t limit = amountLimitOf(m_routes);
        // The range is set before the value, so that the value is not measured against the range
        // of the good this row showed earlier. An amount of 40 with a limit of 31 shows as 31, and
        // a negative one as 0.
        control->setRange(0, limit);
        control->setValue(std::clamp(now.amount, 0, limit));
    }
    if (GuiValueControl* control = element->priceControl()) {
        const UiProxyAutoTrade::PriceRange range = m_routes != nullptr
                                                       ? m_routes->priceRange(static_cast<std::uint32_t>(id))
                                                       : UiProxyAutoTrade::PriceRange{0, 100};
        control->setRange(range.minimum, range.maximum);
        // std::clamp needs its upper bound to be no lower than its lower one. The inner max
        // ensures that: a range of 20 to 10 is treated as 20 to 20 and gives 20.
        control->setValue(std::clamp(now.unitPrice, range.minimum, std::max(range.minimum, range.maximum)));
        // Goods exchanged with the office have no price, so the control and its two clips below
        // are hidden together.
        control->setShown(!officeStock);
    }
    row->setVariableBool("button_set.preis._visible", !officeStock);
    row->setVariableBool("button_set.preis_text._visible", !officeStock);
    if (const char* label = TradeGoodListItem::goodLabel(good)) {
        row->gotoAndStopChild("button_set.icon_ware.button_set.icon", label);
    }
    row->setVariableBool("button_set.icon_ware.button_set.prod._visible", producedHere);
}

TradeRouteSettingListElement::TradeRouteSettingListElement(const char* path, std::int32_t elementId, std::int32_t row)
    : ClipListElement(path, elementId), m_row(row)
{
}

// Drops the references that bindChildren took. fillRow tests the accessors for null and so copes
// with a row in this state.
void TradeRouteSettingListElement::releaseChildren()
{
    m_ware = nullptr;
    m_stock = nullptr;
    m_amount = nullptr;
    m_price = nullptr;
}

// Builds the row's two buttons and two value controls, attaches their tooltips and forwards their
// wheel messages. The loop at the end dereferences the four children without a check, so the clip
// must contain them all.
void TradeRouteSettingListElement::bindChildren()
{
    m_ware = addButton("icon_ware");
    m_stock = add<StockTownButton>("button_stock", kRowMouse, ControlParts::freshElementId(), 0, kClickSound);
    // Makes a value control with a fresh element id and the slider sound. Amount and price differ
    // in the two numbers passed through to the control.
    const auto control = [&](const char* name, std::int32_t wrap, std::uint32_t options) {
        auto made = addMade(name, kNoMouse, [&](const char* path) {
            return Core::makeRef<GuiValueControl>(ControlParts::freshElementId(), 0, path, wrap, options);
        });
        made->setSound(kSliderSound);
        return made;
    };
    m_amount = control("menge", 1, 1);
    m_price = control("preis", 0, 0);
    // Both tooltips are attached with id 0, because the text depends on the record: fillRow
    // supplies the good for the ware and the text id for the stock button.
    GuiTooltipp::attach(0, m_ware.get(), nullptr, GuiTooltipp::kGood);
    GuiTooltipp::attach(0, m_stock.get(), nullptr, GuiTooltipp::kFieldText);
    // The casts bring four different pointer types to their common base, which the braced list
    // needs in order to have a single element type.
    for (GuiFocusElement* child : {static_cast<GuiFocusElement*>(m_ware.get()),
                                   static_cast<GuiFocusElement*>(m_stock.get()),
                                   static_cast<GuiFocusElement*>(m_amount.get()),
                                   static_cast<GuiFocusElement*>(m_price.get())}) {
        connect(*child, GuiMessage::kMouseWheel, &TradeRouteSettingListElement::onChildWheel);
    }
}

// Repeats the wheel message in the row's own name, since the list listens to its rows and not to
// the parts inside them.
void TradeRouteSettingListElement::onChildWheel(const Core::Message&) { post(GuiMessage::kMouseWheel); }

// ---------------------------------------------------------------------------------------------
// The screen.

GuiTradeRoute::GuiTradeRoute(const char* path, const Context& context) : GuiScreen(path), m_context(context)
{
    setOpenSound(kOpenSound);
}

GuiTradeRoute::~GuiTradeRoute() = default;

// Scales a sea map position to the map clip. The y range is stretched by a quarter and truncated:
// a range of 400 becomes 500, so a town 250 below the minimum lands at half of kMapHeight plus
// kMapTop. The subtraction is unsigned, so a position must not lie before the extents' minimum. A
// zero range would divide by zero and returns the map's top left point instead.
GuiTradeRoute::MapPoint GuiTradeRoute::mapPoint(std::uint32_t x, std::uint32_t y, const MapExtents& extents)
{
    const std::uint32_t yRange = static_cast<std::uint32_t>(static_cast<double>(extents.yRange) * 1.25);
    if (extents.xRange == 0 || yRange == 0) {
        return {0, kMapTop};
    }
    return {(x - extents.xMin) * kMapWidth / extents.xRange, (y - extents.yMin) * kMapHeight / yRange + kMapTop};
}

// Steps by 1 below 5 and by a rounded tenth from there: 4 gives 5, 14 gives 15, 15 gives 17 and 40
// gives 44, never beyond the limit. The 64-bit arithmetic keeps very large amounts from
// overflowing. The limit must not be negative, because it is the upper bound of the clamp.
std::int32_t GuiTradeRoute::amountUp(std::int32_t amount, std::int32_t limit)
{
    const std::int64_t a = std::clamp(amount, 0, limit);
    const std::int64_t step = a < 5 ? 1 : (a + 5) / 10;
    return static_cast<std::int32_t>(std::min<std::int64_t>(a + step, limit));
}

// Uses the same step as amountUp, taken from the present amount, so the two are not exact
// opposites: 95 goes up to 105, and 105 goes down by 11 to 94. A step as large as the amount ends
// at 0, so 1 gives 0 and 0 stays 0.
std::int32_t GuiTradeRoute::amountDown(std::int32_t amount, std::int32_t limit)
{
    const std::int64_t a = std::clamp(amount, 0, limit);
    const std::int64_t step = a < 5 ? 1 : (a + 5) / 10;
    return static_cast<std::int32_t>(step < a ? a - step : 0);
}

// Takes the map's origin and size from the simulation's rules, with the sea map's z offset serving
// as y. Without a simulation or rules it returns default extents.
GuiTradeRoute::MapExtents GuiTradeRoute::mapExtents() const
{
    const Shared::DataMgr* rules = m_context.simulation != nullptr ? m_context.simulation->rules() : nullptr;
    if (rules == nullptr) {
        return {};
    }
    const Shared::SeaMapData& map = rules->seaMapMovement;
    return {map.seaMapOffsetX, map.seaMapOffsetZ, map.seaMapWidth, map.seaMapHeight};
}

std::int32_t GuiTradeRoute::stopTownIndex(std::uint32_t stop) const
{
    return m_context.routes.stopTownIndex(stop);
}

// The check in front of the stock buttons: stock can be switched between market and office only
// where the selected stop's town has an office.
bool GuiTradeRoute::stopTownHasOffice() const
{
    const UiProxyAutoTrade& proxy = m_context.routes;
    return proxy.hasOfficeIn(stopTownIndex(proxy.selectedStop()));
}

// Binds the clip's elements, writes the fixed texts, shows the first tab and connects the
// handlers, in that order. It returns false without a movie or when a required element is missing;
// in the second case no element handler has been connected yet.
bool GuiTradeRoute::init()
{
    GuiMovieBase* own = movie();
    if (own == nullptr) {
        return false;
    }
    if (CGFxPlayer* gui = player()) {
        // The connection is stored with the movie's own connections, so it is held there and not
        // by the screen.
        own->connections().push_back(
            gui->messageQueue().connect(CGFxPlayer::kViewportChangedMessage, this, &GuiTradeRoute::onViewportChanged));
    }
    // The dialog's size is measured once, less a margin of 12 and 18, and then reused by centre
    // each time the viewport changes.
    m_dialog.width = getVariableNumber("dialog._width", 0.0) - 12.0;
    m_dialog.height = getVariableNumber("dialog._height", 0.0) - 18.0;
    centre();

    const std::string dialog = std::string(getPath()) + ".dialog.";
    const auto at = [&dialog](const std::string& relative) { return dialog + relative; };
    const auto button = [&](const std::string& relative) {
        return Core::RefPtr<GuiButton>(createButton(at(relative).c_str(), ControlParts::freshElementId(), 0, kClickSound));
    };
    const auto text = [&](const char* relative) { return Core::RefPtr<GuiTextField>(createTextField(at(relative).c_str())); };
    // A tooltip shown through the mouse tooltip as the text of its id.
    const auto tip = [this](GuiFocusElement* element, std::int32_t id) {
        // The null test is needed here because tips are attached while the elements are still
        // being created, before the check of the whole set further down.
        if (element != nullptr) {
            element->setTooltipId(id);
            GuiTooltipp::attach(id, element, this, GuiTooltipp::kFieldText);
        }
    };
    // Info buttons are kept in m_infoButtons, which holds them until releaseClip. They are left
    // out of the required set, so a missing one does not make init fail.
    const auto info = [&](const char* relative, std::int32_t id) {
        Core::RefPtr<GuiButton> made = button(relative);
        if (made) {
            made->setTooltipId(id);
            GuiTooltipp::attach(id, made.get(), this, GuiTooltipp::kScreenInfo);
            m_infoButtons.push_back(made);
        }
        return made;
    };

    m_exit = button("bg.button_exit");
    tip(m_exit.get(), 67);
    m_tab0 = button("bg.button_0");
    m_tab1 = button("bg.button_1");
    const Core::RefPtr<GuiButton> infos[] = {info("map.button_info", 27), info("bg.button_info", 31)};
    m_delete = button("map.button_delete");
    m_townDrag = button("lists.town_marker.drag_element");
    m_goodDrag = button("lists.good_marker.drag_element");
    const Core::RefPtr<GuiButton> listInfos[] = {info("lists.goods.button_info", 29), info("lists.towns.button_info", 28),
                                                 info("lists.settings.button_info", 30)};
    m_repair = button("lists.goods.switch1");
    m_pass = button("lists.goods.switch2");
    m_copy = button("lists.goods.button_copy");
    tip(m_copy.get(), 36);
    {
        // The stock button is a class of its own, which createButton does not make, so it is
        // created here and registered with the movie under its path.
        const std::string path = at("lists.settings.button_stock");
        m_stock = Core::makeRef<StockTownButton>(path.c_str(), ControlParts::freshElementId(), 42, kClickSound);
        own->addElementByPath(path.c_str(), m_stock.get(), true, kRowMouseMask);
        tip(m_stock.get(), 42);
    }
    m_amountPlus = button("lists.settings.button_menge_plus");
    m_amountMinus = button("lists.settings.button_menge_minus");
    m_amountMax = button("lists.settings.button_menge_max");
    tip(m_amountPlus.get(), 37);
    tip(m_amountMinus.get(), 38);
    tip(m_amountMax.get(), 117);
    m_pricePlus = button("lists.settings.button_preis_plus");
    m_priceMinus = button("lists.settings.button_preis_minus");
    m_priceNorm = button("lists.settings.button_preis_norm");
    tip(m_pricePlus.get(), 40);
    tip(m_priceMinus.get(), 39);
    tip(m_priceNorm.get(), 35);
    m_mode = button("lists.settings.button_mode");
    tip(m_mode.get(), 154);
    m_autoUp = button("lists.goods.elemente_auto.button_up");
    m_autoDown = button("lists.goods.elemente_auto.button_down");
    m_presetUp = button("lists.goods.elemente_vorgaben.button_up");
    m_presetDown = button("lists.goods.elemente_vorgaben.button_down");
    // The collection is emptied first, so that another init does not append a second set of icons;
    // the town buttons and flags below are handled the same way.
    m_goodsIcons.clear();
    for (std::int32_t i = 0; i < kGoodsIcons; ++i) {
        const std::string path = at("map.goods.icons.ware_" + std::to_string(i));
        m_goodsIcons.emplace_back(createFocusElementWithMask(path.c_str(), ControlParts::freshElementId(), false, 0));
    }
    const std::pair<const char*, std::int32_t> tooltipElements[] = {{"lists.goods.icon_hammer", 30},
                                                                    {"lists.goods.icon_cancel", 31},
                                                                    {"lists.settings.direction", 32},
                                                                    {"lists.settings.icon_barrels", 33},
                                                                    {"lists.settings.icon_gold", 34}};
    for (const auto& [path, id] : tooltipElements) {
        // These elements exist only for their tooltips. No reference is stored, and their absence
        // is not checked.
        createTooltipElement(at(path).c_str(), this, id, GuiTooltipp::kFieldText, id, ControlParts::freshElementId());
    }
    m_headline = text("bg.headline");
    m_mapTitle = text("map.title");
    m_stopHeadline = text("lists.goods.text_info");
    m_townListTitle = text("lists.towns.text_info");
    m_directionLabel = text("lists.settings.text_info");
    m_presetText = text("lists.goods.elemente_vorgaben.mctext");
    m_autoText = text("lists.goods.elemente_auto.mctext");
    m_noTradeText = text("lists.goods.text_notrade");
    m_priceLabel = text("lists.settings.text_min");
    m_goodsText = text("map.goods.mctext");
    // The factory is taken by value and moved on, so a call site may pass either a plain function
    // or the result of defaultRowFactory.
    const auto list = [&](const char* relative, GuiRowFactory factory, std::uint32_t rows, std::uint32_t columns,
                          std::uint32_t flags) {
        return Core::RefPtr<GuiList>(
            createList(at(relative).c_str(), ControlParts::freshElementId(), std::move(factory), rows, columns, flags));
    };
    // The stop list and the settings list need their own row classes, while the three goods lists
    // share the default rows and one grid size and differ only in their flags.
    m_stops = list("lists.towns.list_towns", &TradeRouteTownListElement::create, kStopRows, 1, kStopListFlags);
    m_preset = list("lists.goods.list_vorgaben", GuiList::defaultRowFactory(), kGoodsRows, kGoodsColumns,
                    kPresetListFlags);
    m_auto = list("lists.goods.list_auto", GuiList::defaultRowFactory(), kGoodsRows, kGoodsColumns, kAutoListFlags);
    m_noTrade =
        list("lists.goods.list_notrade", GuiList::defaultRowFactory(), kGoodsRows, kGoodsColumns, kNoTradeListFlags);
    m_settings =
        list("lists.settings.vorgaben_liste", &ClipListElement::create<TradeRouteSettingListElement>, kSettingRows, 1,
             kSettingListFlags);
    m_townButtons.clear();
    // The values run parallel to the buttons: entry i is the town index that button i stands for.
    // They start at 0 and get their meaning in fillMap, which writes the entry of each button it
    // shows.
    m_townValues.assign(kTownButtons, 0);
    for (std::int32_t i = 0; i < kTownButtons; ++i) {
        m_townButtons.push_back(button("map.towns.button_stadt_" + std::to_string(i)));
    }
    m_stopFlags.clear();
    m_flagValues.assign(kStopFlags, 0);
    for (std::int32_t i = 0; i < kStopFlags; ++i) {
        m_stopFlags.push_back(button("map.flags.flag_" + std::to_string(i)));
    }

    // The elements that the code below and the fill methods use without a null check. A newly
    // added element that is used that way belongs in this list too.
    std::vector<const GuiElement*> kept = {
        m_exit.get(),         m_tab0.get(),        m_tab1.get(),        m_delete.get(),      m_townDrag.get(),
        m_goodDrag.get(),     m_repair.get(),      m_pass.get(),        m_copy.get(),        m_stock.get(),
        m_amountPlus.get(),   m_amountMinus.get(), m_amountMax.get(),   m_pricePlus.get(),   m_priceMinus.get(),
        m_priceNorm.get(),    m_mode.get(),        m_autoUp.get(),      m_autoDown.get(),    m_presetUp.get(),
        m_presetDown.get(),   m_headline.get(),    m_mapTitle.get(),    m_stopHeadline.get(), m_townListTitle.get(),
        m_directionLabel.get(), m_presetText.get(), m_autoText.get(),   m_noTradeText.get(), m_priceLabel.get(),
        m_goodsText.get(),    m_stops.get(),       m_preset.get(),      m_auto.get(),        m_noTrade.get(),
        m_settings.get()};
    for (const auto* group : {&m_townButtons, &m_stopFlags}) {
        for (const auto& element : *group) {
            kept.push_back(element.get());
        }
    }
    for (const auto& element : m_goodsIcons) {
        kept.push_back(element.get());
    }
    // One missing element is enough to fail init, before anything below dereferences it.
    if (!std::all_of(kept.begin(), kept.end(), bound)) {
        return false;
    }
    (void)infos;
    (void)listInfos;

    m_tab0->setTextFormatted(Core::fromTextId("ID_GUI_ROUTE").view(), kAlignCentre, kBlack, false);
    m_tab1->setTextFormatted(Core::fromTextId("ID_GUI_TRADE").view(), kAlignCentre, kBlack, false);
    m_delete->setTextFormatted(Core::fromTextId("ID_GUI_ROUTE_DELETE_LAST").view(), kAlignCentre, kBlack, false);
    m_mode->setTextFormatted(Core::fromTextId("ID_GUI_TRADE_ROUTE_MODE").view(), kAlignCentre, kBlack, false);
    write(m_headline.get(), "ID_GUI_TRADE_ROUTE", kHeadlineColour);
    write(m_mapTitle.get(), "ID_GUI_DEFINE_ROUTE_TITLE", kTitleColour, kAlignLeft);
    write(m_townListTitle.get(), "ID_GUI_TOWN_LIST", kTitleColour);
    write(m_presetText.get(), "ID_GUI_ACTIVATE_ROUTE_PREORDER_TRADE");
    write(m_autoText.get(), "ID_GUI_ACTIVATE_ROUTE_AUTO_TRADE");
    write(m_noTradeText.get(), "ID_GUI_ACTIVATE_ROUTE_NO_TRADE");
    write(m_goodsText.get(), "ID_GUI_TRADE_ROUTE_GOODS_TEXT");
    for (std::size_t i = 0; i < m_townButtons.size(); ++i) {
        // The tooltip is attached once with id 0; fillMap later gives each shown button or flag
        // the town it names.
        GuiTooltipp::attach(0, m_townButtons[i].get(), this, GuiTooltipp::kTownName);
    }
    for (std::size_t i = 0; i < m_stopFlags.size(); ++i) {
        GuiTooltipp::attach(0, m_stopFlags[i].get(), this, GuiTooltipp::kTownName);
    }

    for (GuiButton* repeating : {m_amountPlus.get(), m_amountMinus.get(), m_pricePlus.get(), m_priceMinus.get()}) {
        // Only the four step buttons repeat. The others act once per press, since repeating a
        // switch such as m_mode would turn it back and forth.
        repeating->setRepeat(true);
    }
    const std::string exitPath = at("bg.button_exit");
    // The close key is mapped to the exit button's path and event, so the key takes the same way
    // out as a press on the button.
    mapKeyDown(kCloseKey, exitPath.c_str());
    m_exit->addEventName(kCloseKey, "Action");
    // The starting state agrees with stockTooltip: flag set on the unloading side gives 82, and
    // showInitialTab selects that side.
    m_stock->setStockFlag(true);
    m_stock->setTooltipId(82);
    m_stock->setTooltipData(82);
    applyTextShadowPreset(m_headline.get(), 1);
    // The three goods lists share one drag image and the stop list has its own. The key tells a
    // list which clip to move with the pointer, and addDragList makes the screen take part in the
    // drag.
    for (GuiList* goods : {m_preset.get(), m_auto.get(), m_noTrade.get()}) {
        goods->dragImageKey = m_goodDrag->key();
        addDragList(goods);
    }
    m_stops->dragImageKey = m_townDrag->key();
    addDragList(m_stops.get());
    // The image is parked one width to the left, just outside its parent's origin, as well as
    // being hidden.
    m_goodDrag->setVariableNumber("_x", -m_goodDrag->getVariableNumber("_width", 0.0));
    m_goodDrag->setVariableNumber("_y", 0.0);
    m_goodDrag->setShown(false);
    m_townDrag->setVariableNumber("_x", 0.0);
    m_townDrag->setVariableNumber("_y", 0.0);
    m_townDrag->setShown(false);
    m_settings->setTrackLength(kSettingTrackLength);
    // The icon strip's place and spacing are read before showTownGoods moves the strip. Reading
    // them later would take an already centred position as the origin and let the strip drift.
    m_goodsIconsWidth = getVariableNumber("dialog.map.goods.icons._width", 0.0);
    m_goodsIconsX = getVariableNumber("dialog.map.goods.icons._x", 0.0);
    m_goodsIconSpacing = getVariableNumber("dialog.map.goods.icons.ware_1._x", 0.0) -
                         getVariableNumber("dialog.map.goods.icons.ware_0._x", 0.0);
    setVariableBool("dialog.map.goods.icons._visible", false);
    // Needs the bound elements and the measurements above, and runs before the handlers below are
    // connected.
    showInitialTab();
    own->setScreen(this);

    using Self = GuiTradeRoute;
    // Connects an element's press to a method of the screen. The element's id is part of the
    // message id, which is how a shared handler finds out who sent it.
    const auto pressed = [&](const GuiFocusElement* element, void (Self::*method)(const Core::Message&)) {
        ControlParts::connectPart(own, element->elementId(), GuiMessage::kPressed, this, method);
    };
    pressed(m_exit.get(), &Self::onExitPressed);
    for (GuiButton* tab : {m_tab0.get(), m_tab1.get()}) {
        pressed(tab, &Self::onTabPressed);
        ControlParts::connectPart(own, tab->elementId(), GuiMessage::kFocus, this, &Self::onTabFocus);
        ControlParts::connectPart(own, tab->elementId(), GuiMessage::kUnfocus, this, &Self::onTabUnfocus);
    }
    pressed(m_delete.get(), &Self::onDeletePressed);
    pressed(m_repair.get(), &Self::onRepairPressed);
    pressed(m_pass.get(), &Self::onPassPressed);
    pressed(m_copy.get(), &Self::onCopyPressed);
    pressed(m_stock.get(), &Self::onStockPressed);
    pressed(m_amountPlus.get(), &Self::onAmountPlusPressed);
    pressed(m_amountMinus.get(), &Self::onAmountMinusPressed);
    pressed(m_amountMax.get(), &Self::onAmountMaxPressed);
    pressed(m_pricePlus.get(), &Self::onPricePlusPressed);
    pressed(m_priceMinus.get(), &Self::onPriceMinusPressed);
    pressed(m_priceNorm.get(), &Self::onPriceNormPressed);
    pressed(m_mode.get(), &Self::onModePressed);
    pressed(m_autoUp.get(), &Self::onAutoUpPressed);
    pressed(m_autoDown.get(), &Self::onAutoDownPressed);
    pressed(m_presetUp.get(), &Self::onPresetUpPressed);
    pressed(m_presetDown.get(), &Self::onPresetDownPressed);
    // Town buttons and stop flags share their three handlers, which search both groups for the
    // sender's id.
    for (const auto* group : {&m_townButtons, &m_stopFlags}) {
        for (const auto& element : *group) {
            pressed(element.get(), &Self::onTownPressed);
            ControlParts::connectPart(own, element->elementId(), GuiMessage::kFocus, this, &Self::onTownFocus);
            ControlParts::connectPart(own, element->elementId(), GuiMessage::kUnfocus, this, &Self::onTownUnfocus);
        }
    }
    ControlParts::connectPart(own, m_stops->elementId(), GuiMessage::kChanged, this, &Self::onStopSelected);
    // The handlers are connected to the visible row elements and not to records, because rows are
    // reused while scrolling. A handler therefore adds the first visible index to find its record.
    for (std::int32_t row = 0; row < kSettingRows; ++row) {
        auto* element = guiCast<TradeRouteSettingListElement>(m_settings->rowElement(row));
        if (element == nullptr) {
            continue;
        }
        if (element->stockButton() != nullptr) {
            pressed(element->stockButton(), &Self::onRowStockPressed);
        }
        if (element->amountControl() != nullptr) {
            ControlParts::connectPart(own, element->amountControl()->elementId(), GuiMessage::kValueStepped, this,
                                      &Self::onRowAmountChanged);
        }
        if (element->priceControl() != nullptr) {
            ControlParts::connectPart(own, element->priceControl()->elementId(), GuiMessage::kValueStepped, this,
                                      &Self::onRowPriceChanged);
        }
    }
    for (GuiList* goods : {m_preset.get(), m_auto.get(), m_noTrade.get()}) {
        for (std::int32_t cell = 0; cell < goods->visibleCells(); ++cell) {
            if (GuiListElement* element = goods->rowElement(cell)) {
                // onGoodRolledOver is connected to kPressedWithFlag here, not to a roll-over, and
                // listOfRow compares against the same kind. The two must be changed together.
                ControlParts::connectPart(own, element->elementId(), GuiMessage::kPressedWithFlag, this,
                                          &Self::onGoodRolledOver);
                GuiTooltipp::attach(0, element, this, GuiTooltipp::kGood);
            }
        }
    }
    // The end of an animation goes to the same handler as leaving a town; it tells the two apart
    // by the message id.
    own->connections().push_back(own->queue().connect(GuiAniMessage::kId, this, &Self::onTownUnfocus));
    // The two signals are handled differently: TradeRoute refills at once and drops outstanding
    // answers, while RouteStop is counted against them.
    if (CGFxPlayer* gui = player()) {
        Core::MessageQueue& queue = gui->messageQueue();
        own->connections().push_back(
            queue.connect(Client::GuiSignal::messageId(Client::GuiSignalId::TradeRoute), this, &Self::onRouteSignal));
        own->connections().push_back(
            queue.connect(Client::GuiSignal::messageId(Client::GuiSignalId::RouteStop), this, &Self::onRouteChanged));
    }
    return true;
}

void GuiTradeRoute::centre() { centerWindowBySizeAlt(*this, m_dialog); }

// Switches a tab's caption between white with a shadow and plain black. The unlit branch writes a
// zero-strength shadow, as the earlier filter would otherwise remain.
void GuiTradeRoute::setTabLabel(std::int32_t tab, bool lit)
{
    GuiButton* button = tabButton(tab);
    if (button == nullptr || !button->ensureTextChild()) {
        return;
    }
    GuiTextField& label = *button->textChild();
    if (lit) {
        label.setTextColor(kWhite);
        label.setShadowFilter(0.1, 0.1, 0.8, 45.0, 2.0, 0, 74.0);
    } else {
        label.setTextColor(kBlack);
        label.setShadowFilter(0.0, 0.0, 0.0, 45.0, 0.0, 0, 0.0);
    }
}

void GuiTradeRoute::showInitialTab()
{
    // Both panels are hidden first because showTab hides only the tab held in m_tab, and the clip
    // may start with either panel visible.
    setVariableBool("dialog.map._visible", false);
    setVariableBool("dialog.lists._visible", false);
    m_context.routes.setSide(UiProxyAutoTrade::kUnloadSide);
    showTab(0);
}

// Values other than 0 and 1 are ignored, so showTab can call this while no tab is shown.
void GuiTradeRoute::hideTab(std::int32_t tab)
{
    if (tab == 0 || tab == 1) {
        setVariableBool(tab == 0 ? "dialog.map._visible" : "dialog.lists._visible", false);
        GuiButton* button = tabButton(tab);
        button->setChecked(false);
        button->updateState();
        setTabLabel(tab, false);
    }
}

// Hides the old tab, remembers the new one and fills it. A number other than 0 or 1 hides the
// current tab and leaves none open.
void GuiTradeRoute::showTab(std::int32_t tab)
{
    hideTab(m_tab);
    m_tab = tab;
    if (tab != 0 && tab != 1) {
        return;
    }
    setVariableBool(tab == 0 ? "dialog.map._visible" : "dialog.lists._visible", true);
    GuiButton* button = tabButton(tab);
    button->setChecked(true);
    button->updateState();
    setTabLabel(tab, true);
    if (tab == 0) {
        fillMap();
        return;
    }
    // The order matters: fillStopList first resets a selection that lies beyond the route's end,
    // and the two calls after it read that selection.
    fillStopList();
    fillGoodsLists();
    fillSettings();
}

// Refills only the visible tab. The hidden one may go stale, which does no harm because showTab
// fills it when it is opened.
void GuiTradeRoute::refillCurrentTab()
{
    if (m_tab == 0) {
        fillMap();
    } else if (m_tab == 1) {
        fillStopList();
        fillGoodsLists();
        fillSettings();
    }
}

// Places the town buttons, then the flags of the stops, and draws the lines between them. The
// places are computed once for all towns, because both the buttons and the legs need them.
void GuiTradeRoute::fillMap()
{
    std::vector<Client::UiTownListEntry> towns;
    m_context.townList.buildTownEntriesWithMarks(towns);
    const UiProxyAutoTrade& proxy = m_context.routes;
    const MapExtents extents = mapExtents();
    std::vector<MapPoint> places(towns.size());
    for (std::size_t i = 0; i < towns.size(); ++i) {
        places[i] = mapPoint(static_cast<std::uint32_t>(towns[i].mapX), static_cast<std::uint32_t>(towns[i].mapY),
                             extents);
    }
    for (std::size_t i = 0; i < m_townButtons.size(); ++i) {
        GuiButton& button = *m_townButtons[i];
        // Buttons beyond the number of towns are hidden and keep their old value. Towns beyond the
        // number of buttons get none.
        if (i >= towns.size()) {
            button.setShown(false);
            continue;
        }
        const Client::UiTownListEntry& town = towns[i];
        m_townValues[i] = town.listIndex;
        // The reach mark shifts the tooltip's number: with a mark of 0 it is simply the town's
        // index, and otherwise the index plus the mark.
        button.setTooltipId(town.reachMark + town.listIndex);
        button.setTooltipData(town.reachMark + town.listIndex);
        button.setShown(true);
        button.setVariableNumber("_x", places[i].x);
        button.setVariableNumber("_y", places[i].y);
        button.setVariableBool("button_set.kontor._visible", proxy.hasOfficeIn(town.listIndex));
        button.setVariableBool("button_set.icon_cross._visible", town.reachMark != 0);
        if (town.reachMark == 0) {
            // setEnabled takes three flags together, so the first and last are read back and
            // passed on unchanged; only the middle one follows the reach mark, as the cross does.
            button.setEnabled(button.isEnabled(), true, button.isSelectable());
        } else {
            button.setEnabled(button.isEnabled(), false, button.isSelectable());
        }
    }

    movie::MovieView* instance = view();
    const movie::Value mapPath = movie::Value::fromUtf8(kMapClip);
    if (instance != nullptr) {
        // The earlier lines are wiped before new ones are drawn, or legs of removed stops would
        // remain on the map. Without a view the flags are still placed and only the lines are left
        // out.
        instance->invoke(std::string(kMapClip) + ".clearRoute", {mapPath});
    }
    const Database::AutoTradeLogic* route = proxy.selectedRoute();
    // The count is capped by the number of flags, so on a longer route the closing leg starts from
    // the last stop shown.
    const std::size_t stops = route != nullptr ? std::min<std::size_t>(route->stopCount(), kStopFlags) : 0;
    const auto placeOf = [&](std::size_t stop) {
        // The stop's town index is used directly as an index into the places, so the town entries
        // must come in the order of those indices. An index out of range, including a negative
        // one, falls back to the map's top left point.
        const std::int32_t index = stopTownIndex(static_cast<std::uint32_t>(stop));
        return index >= 0 && static_cast<std::size_t>(index) < places.size() ? places[static_cast<std::size_t>(index)]
                                                                               : MapPoint{0, kMapTop};
    };
    const auto leg = [&](const MapPoint& from, const MapPoint& to, std::uint32_t colour) {
        if (instance != nullptr) {
            // The clip's function takes the end point before the start point, the reverse of this
            // lambda's own parameters.
            instance->invoke(std::string(kMapClip) + ".drawRoute",
                             {mapPath, movie::Value(static_cast<double>(to.x)), movie::Value(static_cast<double>(to.y)),
                              movie::Value(static_cast<double>(from.x)), movie::Value(static_cast<double>(from.y)),
                              movie::Value(static_cast<double>(colour))});
        }
    };
    for (std::size_t k = 0; k < m_stopFlags.size(); ++k) {
        GuiButton& flag = *m_stopFlags[k];
        if (k >= stops) {
            flag.setShown(false);
            continue;
        }
        const std::int32_t index = stopTownIndex(static_cast<std::uint32_t>(k));
        // The flag remembers its town, so that onTownPressed and onTownFocus can treat it like
        // that town's button.
        m_flagValues[k] = index;
        flag.setTooltipId(index);
        flag.setTooltipData(index);
        const MapPoint at = placeOf(k);
        flag.setShown(true);
        flag.setVariableNumber("_x", at.x);
        flag.setVariableNumber("_y", at.y);
        // A leg is drawn from the previous stop to this one, so stop 0 draws none. Three stops
        // give 0 to 1 in the first leg's colour, 1 to 2 in the common colour, and 2 back to 0 in
        // the closing colour.
        if (k > 0) {
            leg(placeOf(k - 1), at, k == 1 ? kFirstLegColour : kLegColour);
        }
    }
    // A single stop has nothing to close, so the line back to the start needs at least two.
    if (stops > 1) {
        leg(placeOf(stops - 1), placeOf(0), kClosingLegColour);
    }
}

void GuiTradeRoute::fillStopList()
{
    m_stops->clear();
    UiProxyAutoTrade& proxy = m_context.routes;
    const Database::AutoTradeLogic* route = proxy.selectedRoute();
    const std::size_t stops = route != nullptr ? route->stopCount() : 0;
    // A selection at or beyond the end, for instance after the last stop was removed, becomes
    // kNoStop. The proxy itself is corrected, so the goods and settings panels see the same
    // selection.
    if (proxy.selectedStop() >= stops) {
        proxy.setSelectedStop(kNoStop);
    }
    // An id of -1 means that no convoy is selected; the repair icon is then left off even where
    // the stop's flag is set.
    const bool convoy = m_context.convoy.selectedConvoyId() != -1;
    for (std::size_t i = 0; i < stops; ++i) {
        const Database::AutoTradeStop* stop = route->stop(i);
        Client::UiTownListEntry town;
        m_context.townList.fillTownInfo(town, stopTownIndex(static_cast<std::uint32_t>(i)));
        const Core::WideString name = Core::fromTextId(town.nameKey.c_str());
        auto item = Core::makeRef<TradeRouteTownListItem>(static_cast<std::int32_t>(i), name.data(),
                                                          convoy && stop->flagA(), stop->flagB());
        // The record's id is the stop's index in the route; selecting, moving and removing a stop
        // all rely on that.
        item->selected = proxy.selectedStop() == i;
        m_stops->addItem(item.get());
    }
    m_stops->fillRows();
    // The checked state belongs to the row elements, so it is set again after fillRows. A row past
    // the last record has no item and is unchecked, or it would keep the mark of the stop it
    // showed before.
    for (std::int32_t row = 0; row < m_stops->visibleCells(); ++row) {
        GuiListElement* element = m_stops->rowElement(row);
        const GuiListItem* item = m_stops->itemAt(m_stops->firstVisibleIndex() + row);
        if (element != nullptr) {
            element->setChecked(item != nullptr && item->selected);
            element->updateState();
        }
    }
}

void GuiTradeRoute::fillGoodsLists()
{
    UiProxyAutoTrade& proxy = m_context.routes;
    const Database::AutoTradeLogic* route = proxy.selectedRoute();
    const std::uint8_t selected = proxy.selectedStop();
    // No route, no selection and an index past the end all give null here, and the goods panel is
    // then hidden without touching its lists.
    const Database::AutoTradeStop* stop =
        route != nullptr && selected < route->stopCount() ? route->stop(selected) : nullptr;
    if (stop == nullptr) {
        setVariableBool("dialog.lists.goods._visible", false);
        return;
    }
    const bool convoy = m_context.convoy.selectedConvoyId() != -1;
    setVariableBool("dialog.lists.goods.icon_hammer._visible", convoy);
    m_repair->setShown(convoy);
    setVariableBool("dialog.lists.goods._visible", true);
    const std::int32_t townIndex = stopTownIndex(selected);
    Client::UiTownListEntry town;
    m_context.townList.fillTownInfo(town, townIndex);
    Core::WideString headline = Core::fromTextId("ID_GUI_TRADE_IN_TOWN");
    Client::replaceAll(headline, Core::WideString(u"%1"), Core::fromTextId(town.nameKey.c_str()));
    m_stopHeadline->setTextFormatted(headline.view(), kAlignCentre, kTitleColour, false);
    // The two switches take their state from the stop. Their press handlers send the opposite of
    // what is set here.
    m_repair->setChecked(stop->flagA());
    m_repair->updateState();
    m_pass->setChecked(stop->flagB());
    m_pass->updateState();

    m_noTrade->clear();
    m_auto->clear();
    m_preset->clear();
    // Makes a record for a good and uses the good's number as its id, which the drop handlers and
    // moveGroup later send back to the proxy.
    const auto cell = [&](std::uint32_t good) {
        return Core::makeRef<TradeGoodListItem>(u" ", static_cast<std::int32_t>(good), 0, static_cast<std::int32_t>(good),
                                                m_context.townList.townProducesGood(townIndex, static_cast<std::int32_t>(good)));
    };
    // Untraded and automatic goods are listed by number. Preset goods follow the stop's own order
    // instead, which is why they need the separate loop below.
    for (std::uint32_t good = 0; good < Database::kGoodCount; ++good) {
        if (stop->activity(good) == kNotTraded) {
            m_noTrade->addItem(cell(good).get());
        } else if (stop->activity(good) == kAutomatic) {
            m_auto->addItem(cell(good).get());
        }
    }
    for (const std::uint32_t good : stop->order()) {
        // An entry of the order counts only if it is a real good and is currently preset; the
        // order also names goods that are in another mode.
        if (good < Database::kGoodCount && stop->activity(good) == kPreset) {
            m_preset->addItem(cell(good).get());
        }
    }
    // Counts the rows a list takes up on screen. A list with drag flags gets one more cell, the
    // total is capped at the visible cells and rounded up, and the result is at least 1. With 8
    // goods, 4 columns and the extra cell, (9 + 3) / 4 gives 3 rows.
    const auto rowsOf = [](const GuiList& list) {
        std::int32_t cells = list.itemCount() + ((list.flags & GuiList::kDragFlags) != 0 ? 1 : 0);
        cells = std::min(cells, list.visibleCells());
        const auto columns = static_cast<std::int32_t>(std::max<std::uint32_t>(list.columns(), 1));
        return std::max<std::int32_t>((cells + columns - 1) / columns, 1);
    };
    for (GuiList* list : {m_noTrade.get(), m_auto.get(), m_preset.get()}) {
        list->fillRows();
        // The cells' tooltips name their goods.
        for (std::int32_t at = 0; at < list->visibleCells(); ++at) {
            const GuiListItem* item = list->itemAt(list->firstVisibleIndex() + at);
            if (GuiListElement* element = list->rowElement(at); element != nullptr && item != nullptr) {
                element->setTooltipData(item->id);
            }
        }
    }
    // Stacks the groups by their present height: 45 per row, a gap of 62, and 34 from a group's
    // heading to its list. With the untraded list at 100 and two rows, the automatic heading lands
    // at 252 and its list at 286; one automatic row then puts the preset heading at 393 and its
    // list at 427.
    const double autoGroup = m_noTrade->getVariableNumber("_y", 0.0) + 45.0 * rowsOf(*m_noTrade) + 62.0;
    setVariableNumber("dialog.lists.goods.elemente_auto._y", autoGroup);
    m_auto->setVariableNumber("_y", autoGroup + 34.0);
    const double presetGroup = autoGroup + 34.0 + 45.0 * rowsOf(*m_auto) + 62.0;
    setVariableNumber("dialog.lists.goods.elemente_vorgaben._y", presetGroup);
    m_preset->setVariableNumber("_y", presetGroup + 34.0);
}

// The text depends on the proxy's side, so after a change of direction this must be called once
// the new side is set.
void GuiTradeRoute::setStockTooltip(bool flag)
{
    const std::int32_t id = stockTooltip(flag, m_context.routes.side());
    m_stock->setTooltipId(id);
    m_stock->setTooltipData(id);
}

// Shows the preset goods of the selected stop for the current side, one row per good. Without a
// valid stop the panel is hidden and the old records stay in the list.
void GuiTradeRoute::fillSettings()
{
    UiProxyAutoTrade& proxy = m_context.routes;
    const Database::AutoTradeLogic* route = proxy.selectedRoute();
    const std::uint8_t selected = proxy.selectedStop();
    const Database::AutoTradeStop* stop =
        route != nullptr && selected < route->stopCount() ? route->stop(selected) : nullptr;
    if (stop == nullptr) {
        setVariableBool("dialog.lists.settings._visible", false);
        return;
    }
    setVariableBool("dialog.lists.settings._visible", true);
    const bool loading = proxy.side() == UiProxyAutoTrade::kLoadSide;
    write(m_directionLabel.get(), loading ? "ID_GUI_ACTIVATE_ROUTE_LOAD" : "ID_GUI_ACTIVATE_ROUTE_UNLOAD", kTitleColour);
    write(m_priceLabel.get(), loading ? "ID_GUI_ACTIVATE_ROUTE_MAX" : "ID_GUI_ACTIVATE_ROUTE_MIN");
    gotoAndStopChild("dialog.lists.settings.direction.icon", loading ? "right" : "left");
    // Without an office in the stop's town the button offers the office next, so that a press
    // sends nothing until there is one.
    const std::int32_t townIndex = stopTownIndex(selected);
    if (!proxy.hasOfficeIn(townIndex)) {
        m_stock->setStockFlag(true);
        // The flag kept for the other side is set as well, so that switchDirection does not bring
        // back a different one.
        m_savedStockFlag = true;
    }

    // Positions in the stop's order are collected rather than goods, because getPresetOrder and
    // stepPriceFactor work by position. The loop reads kGoodCount entries, so the order must be at
    // least that long.
    std::vector<std::uint32_t> positions;
    for (std::uint32_t position = 0; position < Database::kGoodCount; ++position) {
        const std::uint32_t good = stop->order()[position];
        if (good < Database::kGoodCount && stop->activity(good) == kPreset) {
            positions.push_back(position);
        }
    }
    // With an unchanged number of rows the records are rewritten where they are and the list is
    // not cleared. They may well stand for other goods than before, since id, good, amount, price
    // and flags are replaced below.
    const bool inPlace = static_cast<std::int32_t>(positions.size()) == m_settings->itemCount();
    if (!inPlace) {
        m_settings->clear();
    }
    std::int32_t row = 0;
    for (const std::uint32_t position : positions) {
        const UiProxyAutoTrade::PresetOrder order = proxy.getPresetOrder(position);
        if (order.good >= Database::kGoodCount) {
            continue;
        }
        Core::RefPtr<TradeRouteSettingListItem> item;
        if (inPlace) {
            GuiListItem* existing = m_settings->itemAt(row);
            auto* kept = existing != nullptr
                             ? static_cast<TradeRouteSettingListItem*>(existing->cast(TradeRouteSettingListItem::kTypeId))
                             : nullptr;
            if (kept != nullptr) {
                // The id is written again because the same row may now stand for another position.
                kept->set(true, kept->selected, u" ", static_cast<std::int32_t>(position), 0,
                          static_cast<std::int32_t>(kAlignCentre));
                item = Core::RefPtr<TradeRouteSettingListItem>(kept);
            }
        }
        const bool fresh = !item;
        // Covers both a cleared list and a row whose record was missing or of another type.
        if (fresh) {
            item = Core::makeRef<TradeRouteSettingListItem>(static_cast<std::int32_t>(position), &proxy);
        }
        // The record keeps a copy of the order. The bulk actions and row handlers build their
        // requests from it, so it has to be refreshed after each change of the route.
        item->officeStock = isOfficeCode(order.code);
        item->producedHere = m_context.townList.townProducesGood(townIndex, static_cast<std::int32_t>(order.good));
        item->amount = order.amount;
        item->price = order.unitPrice;
        item->good = static_cast<std::int32_t>(order.good);
        if (fresh) {
            m_settings->addItem(item.get());
        }
        // Counts only the positions that produced a row, so a skipped one leaves no gap in the
        // in-place update.
        ++row;
    }
    m_settings->fillRows();
}

// Finds which visible cell the element is and adds the first visible index to reach its record:
// cell 2 in a list scrolled by 5 shows record 7. It returns null for a missing list, a foreign
// element or an empty cell.
const GuiListItem* GuiTradeRoute::rowRecord(GuiList* list, const GuiElement* row) const
{
    if (list == nullptr) {
        return nullptr;
    }
    for (std::int32_t i = 0; i < list->visibleCells(); ++i) {
        if (list->rowElement(i) == row) {
            return list->itemAt(list->firstVisibleIndex() + i);
        }
    }
    return nullptr;
}

// The argument is a position in the stop's order, which fillSettings uses as the record's id, and
// not a row number or a good.
const TradeRouteSettingListItem* GuiTradeRoute::settingRow(std::int32_t position) const
{
    GuiListItem* item = m_settings->findItemById(position);
    return item != nullptr ? static_cast<const TradeRouteSettingListItem*>(item->cast(TradeRouteSettingListItem::kTypeId))
                           : nullptr;
}

// Picks one of four proxy calls by the current side and by office or market. Office orders carry
// no price, so the price argument is then ignored. The result tells whether the request went out;
// the bulk actions pass a false on to noAnswer.
bool GuiTradeRoute::sendOrder(std::int32_t good, std::int32_t amount, std::int32_t price, bool office)
{
    UiProxyAutoTrade& proxy = m_context.routes;
    if (good < 0) {
        return false;
    }
    const auto which = static_cast<std::uint32_t>(good);
    if (proxy.side() == UiProxyAutoTrade::kLoadSide) {
        return office ? proxy.setOfficeLoadOrder(which, amount)
                      : proxy.setMarketLoadOrder(which, amount, static_cast<float>(price));
    }
    return office ? proxy.setOfficeUnloadOrder(which, amount)
                  : proxy.setMarketUnloadOrder(which, amount, static_cast<float>(price));
}

// Sets how many answers onRouteChanged lets pass before it refills. Five requests set 4, so the
// fifth answer redraws the tab once instead of five times. A count still running is left alone,
// and zero or one request sets 0.
void GuiTradeRoute::expectAnswers(std::int32_t requests)
{
    if (m_pendingSignals <= 0) {
        m_pendingSignals = std::max(requests - 1, 0);
    }
}

// Takes back one expected answer for a row that sent nothing. With five rows of which two are not
// sent, the count drops from 4 to 2, and the third answer refills. Without this the refill would
// wait for answers that never come.
void GuiTradeRoute::noAnswer()
{
    if (m_pendingSignals > 0) {
        --m_pendingSignals;
    }
}

// Sends all shown orders again with the stock the button offers, office when its flag is set and
// market otherwise. The flag is then turned over, so the next press goes the other way. Amounts
// and prices are kept.
void GuiTradeRoute::stockAll()
{
    if (!stopTownHasOffice()) {
        return;
    }
    const bool toOffice = m_stock->stockFlag();
    // The count is set before the first request goes out, so that it is already in place when an
    // answer arrives.
    expectAnswers(m_settings->itemCount());
    for (std::int32_t i = 0; i < m_settings->itemCount(); ++i) {
        // The static cast relies on fillSettings being the one place that adds records to this
        // list, and it adds only this type.
        const auto* row = static_cast<const TradeRouteSettingListItem*>(m_settings->itemAt(i));
        if (!sendOrder(row->good, row->amount, row->price, toOffice)) {
            noAnswer();
        }
    }
    m_stock->setStockFlag(!toOffice);
    setStockTooltip(!toOffice);
}

void GuiTradeRoute::stepAmounts(bool up)
{
    const std::int32_t limit = amountLimitOf(&m_context.routes);
    expectAnswers(m_settings->itemCount());
    for (std::int32_t i = 0; i < m_settings->itemCount(); ++i) {
        const auto* row = static_cast<const TradeRouteSettingListItem*>(m_settings->itemAt(i));
        // Going down, a row already at 0 sends nothing and is reported through noAnswer. Going up,
        // a row at the limit is still sent, with its amount unchanged.
        const bool sent = up ? sendOrder(row->good, amountUp(row->amount, limit), row->price, row->officeStock)
                        : row->amount > 0 &&
                              sendOrder(row->good, amountDown(row->amount, limit), row->price, row->officeStock);
        if (!sent) {
            noAnswer();
        }
    }
}

void GuiTradeRoute::amountsToMaximum()
{
    // One call covers the whole stop, so no answers are counted here, unlike in the step methods.
    m_context.routes.setStopAmountsUnlimited(m_context.routes.side() == UiProxyAutoTrade::kLoadSide);
}

// Steps the price factor by the row's position and not by its good. Office rows have no price and
// are left out, as are rows already at 0 on the way down; a refusal by the proxy is counted like
// them.
void GuiTradeRoute::stepPrices(bool up)
{
    UiProxyAutoTrade& proxy = m_context.routes;
    expectAnswers(m_settings->itemCount());
    for (std::int32_t i = 0; i < m_settings->itemCount(); ++i) {
        const auto* row = static_cast<const TradeRouteSettingListItem*>(m_settings->itemAt(i));
        const bool eligible = !row->officeStock && (up || row->price > 0);
        if (!eligible || !proxy.stepPriceFactor(static_cast<std::uint32_t>(row->id), up)) {
            noAnswer();
        }
    }
}

// Sets market rows back to the good's base price and keeps their amounts. Office rows are skipped,
// because sending them with the final false would turn them into market orders.
void GuiTradeRoute::normalPrices()
{
    UiProxyAutoTrade& proxy = m_context.routes;
    expectAnswers(m_settings->itemCount());
    for (std::int32_t i = 0; i < m_settings->itemCount(); ++i) {
        const auto* row = static_cast<const TradeRouteSettingListItem*>(m_settings->itemAt(i));
        const std::int32_t base = proxy.goodBasePrice(static_cast<std::uint32_t>(row->good));
        if (row->officeStock || !sendOrder(row->good, row->amount, base, false)) {
            noAnswer();
        }
    }
}

// Changes between loading and unloading. The button's flag is swapped with the saved one, so each
// side keeps its own: if unloading shows true and false is saved, loading shows false and true is
// saved for the way back. The side is set first, as both the tooltip and fillSettings read it.
void GuiTradeRoute::switchDirection()
{
    UiProxyAutoTrade& proxy = m_context.routes;
    proxy.setSide(proxy.side() == UiProxyAutoTrade::kLoadSide ? UiProxyAutoTrade::kUnloadSide
                                                              : UiProxyAutoTrade::kLoadSide);
    const bool shown = m_stock->stockFlag();
    m_stock->setStockFlag(m_savedStockFlag);
    m_savedStockFlag = shown;
    setStockTooltip(m_stock->stockFlag());
    fillSettings();
}

// Puts a whole group of goods into another mode, one request per good. An empty group returns
// before the answer count is touched.
void GuiTradeRoute::moveGroup(std::uint8_t from, std::uint8_t to)
{
    UiProxyAutoTrade& proxy = m_context.routes;
    GuiList* source = from == kPreset ? m_preset.get() : from == kAutomatic ? m_auto.get() : m_noTrade.get();
    if (source->itemCount() == 0) {
        return;
    }
    // The goods are copied out first, so the requests do not depend on a list that a refill would
    // clear.
    std::vector<std::uint32_t> goods;
    for (std::int32_t i = 0; i < source->itemCount(); ++i) {
        goods.push_back(static_cast<std::uint32_t>(source->itemAt(i)->id));
    }
    expectAnswers(static_cast<std::int32_t>(goods.size()));
    for (const std::uint32_t good : goods) {
        if (!proxy.setGoodMode(good, to)) {
            noAnswer();
        }
    }
}

// Shows what the town produces in place of the hint text. Goods are taken in number order until
// the icons run out; icons left over are hidden.
void GuiTradeRoute::showTownGoods(std::int32_t townIndex)
{
    std::vector<std::int32_t> goods;
    for (std::int32_t good = 0; good < static_cast<std::int32_t>(Database::kGoodCount) &&
                                goods.size() < static_cast<std::size_t>(kGoodsIcons);
         ++good) {
        if (m_context.townList.townProducesGood(townIndex, good)) {
            goods.push_back(good);
        }
    }
    for (std::size_t k = 0; k < m_goodsIcons.size(); ++k) {
        GuiFocusElement& icon = *m_goodsIcons[k];
        const bool shown = k < goods.size();
        icon.setShown(shown);
        if (shown) {
            icon.gotoAndStopChild("button_set.icon", TradeGoodListItem::goodLabel(goods[k]));
            icon.setTooltipData(goods[k]);
        }
    }
    // Up to four icons are centred in the strip. With a width of 300, a spacing of 60 and two
    // goods, the shift is (300 - 60 - 52) / 2 = 94. More than four start at the strip's original
    // place.
    const auto n = static_cast<double>(goods.size());
    const double x = goods.size() > 4 ? m_goodsIconsX
                                      : m_goodsIconsX + (m_goodsIconsWidth - (n - 1.0) * m_goodsIconSpacing -
                                                         kGoodsIconWidth) * 0.5;
    setVariableNumber("dialog.map.goods.icons._x", x);
    // The strip is made transparent before it becomes visible, so it does not flash up before the
    // fade begins.
    setVariableNumber("dialog.map.goods.icons._alpha", 0.0);
    setVariableBool("dialog.map.goods.icons._visible", true);
    startAnimation("dialog.map.goods.icons._alpha", kFadeFrames, kFadeCurve, kIconFadeTween, 0, kMatchPath, 0.0, 100.0);
    startAnimation("dialog.map.goods.mctext._alpha", kFadeFrames, kFadeCurve, kTextFadeTween, 0, kMatchPath, 100.0, 0.0);
    m_goodsText->setShown(false);
}

// The text's fade-in uses the icon tween on purpose of the handler: with the text tween, its end
// message would make onTownUnfocus hide the text that has just returned.
void GuiTradeRoute::hideTownGoods()
{
    startAnimation("dialog.map.goods.icons._alpha", kFadeFrames, kFadeCurve, kIconFadeTween, 0, kMatchPath, 100.0, 0.0);
    startAnimation("dialog.map.goods.mctext._alpha", kFadeFrames, kFadeCurve, kIconFadeTween, 0, kMatchPath, 0.0, 100.0);
    m_goodsText->setShown(true);
}

// The base screen handles the release first. Button 2 then closes the window wherever the pointer
// is, and the result is still the base's answer.
bool GuiTradeRoute::onMouseUp(std::int32_t button, double x, double y)
{
    const bool handled = GuiScreen::onMouseUp(button, x, y);
    if (button == 2) {
        m_context.routes.close();
    }
    return handled;
}

// Undoes init: it hides the tooltips while their elements still exist, resets the pointer, drops
// the references and lets the base release the clip last. Elements added to init need their
// reference dropped here as well.
void GuiTradeRoute::releaseClip()
{
    if (GuiTooltipp* tooltip = GuiTooltipp::mouseTooltip()) {
        GuiTooltipp::hide(tooltip, -1);
    }
    if (GuiTooltipp* tooltip = GuiTooltipp::infoTooltip()) {
        GuiTooltipp::hide(tooltip, -1);
    }
    // No screen is active any more: the pointer goes back to the arrow.
    if (const CGFxPlayer* gui = player(); gui != nullptr && gui->cursorManager) {
        gui->cursorManager->setCursor(GuiScreen::kCursorArrow);
    }
    for (auto* group : {&m_townButtons, &m_stopFlags, &m_infoButtons}) {
        group->clear();
    }
    m_goodsIcons.clear();
    for (Core::RefPtr<GuiButton>* kept :
         {&m_exit, &m_tab0, &m_tab1, &m_delete, &m_townDrag, &m_goodDrag, &m_repair, &m_pass, &m_copy, &m_amountPlus,
          &m_amountMinus, &m_amountMax, &m_pricePlus, &m_priceMinus, &m_priceNorm, &m_mode, &m_autoUp, &m_autoDown,
          &m_presetUp, &m_presetDown}) {
        *kept = nullptr;
    }
    // Stands apart from the loop above because its reference has a different type.
    m_stock = nullptr;
    for (Core::RefPtr<GuiTextField>* kept :
         {&m_headline, &m_mapTitle, &m_stopHeadline, &m_townListTitle, &m_directionLabel, &m_presetText, &m_autoText,
          &m_noTradeText, &m_priceLabel, &m_goodsText}) {
        *kept = nullptr;
    }
    for (Core::RefPtr<GuiList>* kept : {&m_stops, &m_preset, &m_auto, &m_noTrade, &m_settings}) {
        *kept = nullptr;
    }
    GuiScreen::releaseClip();
}

// Makes the drag image look like the dragged row. The stop list and the goods lists have different
// images, hence the two branches.
void GuiTradeRoute::onDragStart(GuiList* list, GuiElement* row, GuiElement* image)
{
    const GuiListItem* item = rowRecord(list, row);
    if (item == nullptr || image == nullptr) {
        return;
    }
    if (list == m_stops.get()) {
        if (auto* target = guiCast<GuiListElement>(image)) {
            // The fill is forced, since an unchanged record would otherwise skip the icons of the
            // image. fillRow is not const, while rowRecord returns a const record, which is why
            // the cast is needed.
            const_cast<GuiListItem*>(item)->fillRow(target, true);
        }
        return;
    }
    const auto* cell = static_cast<const TradeGoodListItem*>(item->cast(TradeGoodListItem::kTypeId));
    if (cell != nullptr) {
        if (const char* label = TradeGoodListItem::goodLabel(cell->good)) {
            image->gotoAndStopChild("button_set.icon", label);
        }
        image->setVariableBool("button_set.prod._visible", cell->production);
    }
}

// A drop within the same list changes the order, which matters only for stops and preset goods.
// The other two lists are sorted by good number, so a drop there does nothing.
void GuiTradeRoute::onDropInList(GuiList* list, GuiElement* row, std::int32_t index)
{
    UiProxyAutoTrade& proxy = m_context.routes;
    const GuiListItem* item = rowRecord(list, row);
    if (item == nullptr) {
        return;
    }
    if (list == m_stops.get()) {
        m_pendingSignals = 0;
        // The target is clamped to 0 to 255 before it is narrowed to a byte; an index of 256 would
        // otherwise wrap to 0. The count was cleared above so that the answer refills at once.
        proxy.moveStop(static_cast<std::uint8_t>(item->id), static_cast<std::uint8_t>(std::clamp(index, 0, 255)));
    } else if (list == m_preset.get()) {
        proxy.moveGood(static_cast<std::uint32_t>(item->id), static_cast<std::uint32_t>(std::max(index, 0)));
    }
}

// Dropping a stop outside removes it from the route. Preset and automatic goods become untraded,
// and a good that is already untraded is left as it is.
void GuiTradeRoute::onDropOutside(GuiList* list, GuiElement* row)
{
    UiProxyAutoTrade& proxy = m_context.routes;
    const GuiListItem* item = rowRecord(list, row);
    if (item == nullptr) {
        return;
    }
    if (list == m_stops.get()) {
        m_pendingSignals = 0;
        proxy.removeStop(static_cast<std::uint32_t>(item->id));
    } else if (list == m_preset.get() || list == m_auto.get()) {
        proxy.setGoodMode(static_cast<std::uint32_t>(item->id), kNotTraded);
    }
}

// The target list decides the good's new mode, and the place within it is ignored. Stops cannot be
// dropped on another list.
void GuiTradeRoute::onDropOnOtherList(GuiList* list, GuiElement* row, GuiList* target, std::int32_t)
{
    UiProxyAutoTrade& proxy = m_context.routes;
    const GuiListItem* item = rowRecord(list, row);
    if (item == nullptr || list == m_stops.get() || target == nullptr) {
        return;
    }
    const std::uint8_t mode = target == m_preset.get() ? kPreset : target == m_auto.get() ? kAutomatic : kNotTraded;
    proxy.setGoodMode(static_cast<std::uint32_t>(item->id), mode);
}

// ---------------------------------------------------------------------------------------------
// The handlers.

void GuiTradeRoute::onExitPressed(const Core::Message&)
{
    m_context.routes.close();
}

void GuiTradeRoute::onTabPressed(const Core::Message& message)
{
    // The two tabs share this handler, and a message that is not from tab 1 is taken to be from
    // tab 0.
    const std::int32_t tab = message.id() == GuiMessage::messageId(m_tab1->elementId(), GuiMessage::kPressed) ? 1 : 0;
    if (tab != m_tab) {
        // Answers still counted belong to the tab being left, so the count is cleared and the next
        // route message refills normally.
        m_pendingSignals = 0;
        showTab(tab);
    }
}

void GuiTradeRoute::onTabFocus(const Core::Message& message)
{
    setTabLabel(message.id() == GuiMessage::messageId(m_tab1->elementId(), GuiMessage::kFocus) ? 1 : 0, true);
}

void GuiTradeRoute::onTabUnfocus(const Core::Message& message)
{
    const std::int32_t tab = message.id() == GuiMessage::messageId(m_tab1->elementId(), GuiMessage::kUnfocus) ? 1 : 0;
    // When the pointer leaves, the caption returns to the checked state, so the open tab stays lit
    // and the other goes dark.
    setTabLabel(tab, tabButton(tab)->isChecked());
}

// Removes the route's last stop, whichever one is selected in the list. An empty route is left
// alone, since its count minus one would wrap.
void GuiTradeRoute::onDeletePressed(const Core::Message&)
{
    UiProxyAutoTrade& proxy = m_context.routes;
    const Database::AutoTradeLogic* route = proxy.selectedRoute();
    if (route != nullptr && route->stopCount() > 0) {
        m_pendingSignals = 0;
        proxy.removeStop(static_cast<std::uint32_t>(route->stopCount() - 1));
    }
}

void GuiTradeRoute::onRepairPressed(const Core::Message&)
{
    // Sends the opposite of the switch's present state, which fillGoodsLists took from the stop.
    m_context.routes.setStopRepair(m_context.routes.selectedStop(), !m_repair->isChecked());
}

void GuiTradeRoute::onPassPressed(const Core::Message&)
{
    m_context.routes.setStopCancelFlag(m_context.routes.selectedStop(), !m_pass->isChecked());
}

void GuiTradeRoute::onCopyPressed(const Core::Message&)
{
    m_context.routes.copyPreviousStop(m_context.routes.selectedStop());
}

void GuiTradeRoute::onStockPressed(const Core::Message&) { stockAll(); }
void GuiTradeRoute::onAmountPlusPressed(const Core::Message&) { stepAmounts(true); }
void GuiTradeRoute::onAmountMinusPressed(const Core::Message&) { stepAmounts(false); }
void GuiTradeRoute::onAmountMaxPressed(const Core::Message&) { amountsToMaximum(); }
void GuiTradeRoute::onPricePlusPressed(const Core::Message&) { stepPrices(true); }
void GuiTradeRoute::onPriceMinusPressed(const Core::Message&) { stepPrices(false); }
void GuiTradeRoute::onPriceNormPressed(const Core::Message&) { normalPrices(); }
void GuiTradeRoute::onModePressed(const Core::Message&) { switchDirection(); }
// The four arrows move a whole group one step along the order untraded, automatic, preset, which
// is also how the lists are stacked from top to bottom.
void GuiTradeRoute::onAutoUpPressed(const Core::Message&) { moveGroup(kAutomatic, kNotTraded); }
void GuiTradeRoute::onAutoDownPressed(const Core::Message&) { moveGroup(kNotTraded, kAutomatic); }
void GuiTradeRoute::onPresetUpPressed(const Core::Message&) { moveGroup(kPreset, kAutomatic); }
void GuiTradeRoute::onPresetDownPressed(const Core::Message&) { moveGroup(kAutomatic, kPreset); }

// Adds the pressed town to the route. The stop flags do the same as the town buttons, so a press
// on a flag adds its town once more.
void GuiTradeRoute::onTownPressed(const Core::Message& message)
{
    UiProxyAutoTrade& proxy = m_context.routes;
    for (std::size_t i = 0; i < m_townButtons.size(); ++i) {
        if (message.id() == GuiMessage::messageId(m_townButtons[i]->elementId(), GuiMessage::kPressed)) {
            proxy.addStop(m_townValues[i]);
            return;
        }
    }
    for (std::size_t i = 0; i < m_stopFlags.size(); ++i) {
        if (message.id() == GuiMessage::messageId(m_stopFlags[i]->elementId(), GuiMessage::kPressed)) {
            proxy.addStop(m_flagValues[i]);
            return;
        }
    }
}

// Shows the town's products for either kind of sender, using the index that fillMap stored next to
// it.
void GuiTradeRoute::onTownFocus(const Core::Message& message)
{
    for (std::size_t i = 0; i < m_townButtons.size(); ++i) {
        if (message.id() == GuiMessage::messageId(m_townButtons[i]->elementId(), GuiMessage::kFocus)) {
            showTownGoods(m_townValues[i]);
            return;
        }
    }
    for (std::size_t i = 0; i < m_stopFlags.size(); ++i) {
        if (message.id() == GuiMessage::messageId(m_stopFlags[i]->elementId(), GuiMessage::kFocus)) {
            showTownGoods(m_flagValues[i]);
            return;
        }
    }
}

void GuiTradeRoute::onTownUnfocus(const Core::Message& message)
{
    // The id is checked before the cast, because only this message carries a tween. The text is
    // tested for null since releaseClip drops it.
    if (message.id() == GuiAniMessage::kId) {
        // The text faded out: its element goes until the pointer leaves the town.
        if (static_cast<const GuiAniMessage&>(message).tweenId == kTextFadeTween && m_goodsText) {
            m_goodsText->setShown(false);
        }
        return;
    }
    hideTownGoods();
}

void GuiTradeRoute::onStopSelected(const Core::Message&)
{
    UiProxyAutoTrade& proxy = m_context.routes;
    // An empty list is tested before the current item is asked for; without an item the selection
    // becomes kNoStop, and the two right-hand panels hide themselves.
    const GuiListItem* current = m_stops->itemCount() > 0 ? m_stops->currentItem() : nullptr;
    proxy.setSelectedStop(current != nullptr ? static_cast<std::uint8_t>(current->id) : kNoStop);
    // A new stop starts with the office as the saved choice for the other side, and answers
    // expected for the former stop no longer hold back a refill.
    m_savedStockFlag = true;
    m_pendingSignals = 0;
    fillStopList();
    fillGoodsLists();
    fillSettings();
}

// Finds the goods list whose cell sent the message and the good shown in that cell. A cell without
// a record sets the good to -1 and returns null, as if the sender had not been found.
GuiList* GuiTradeRoute::listOfRow(const Core::Message& message, std::int32_t& good) const
{
    for (GuiList* list : {m_preset.get(), m_auto.get(), m_noTrade.get()}) {
        for (std::int32_t cell = 0; cell < list->visibleCells(); ++cell) {
            const GuiListElement* element = list->rowElement(cell);
            if (element != nullptr &&
                message.id() == GuiMessage::messageId(element->elementId(), GuiMessage::kPressedWithFlag)) {
                const GuiListItem* item = list->itemAt(list->firstVisibleIndex() + cell);
                good = item != nullptr ? item->id : -1;
                return item != nullptr ? list : nullptr;
            }
        }
    }
    return nullptr;
}

void GuiTradeRoute::onGoodRolledOver(const Core::Message& message)
{
    std::int32_t good = -1;
    GuiList* list = listOfRow(message, good);
    UiProxyAutoTrade& proxy = m_context.routes;
    if (list == nullptr) {
        return;
    }
    // An automatic good becomes preset; a good from either of the other two lists becomes
    // automatic.
    proxy.setGoodMode(static_cast<std::uint32_t>(good), list == m_auto.get() ? kPreset : kAutomatic);
}

// Switches a single row between office and market by sending its order again with the flag
// reversed. The row changes its look only when the route's answer refills the list.
void GuiTradeRoute::onRowStockPressed(const Core::Message& message)
{
    if (!stopTownHasOffice()) {
        return;
    }
    for (std::int32_t row = 0; row < kSettingRows; ++row) {
        auto* element = guiCast<TradeRouteSettingListElement>(m_settings->rowElement(row));
        if (element == nullptr || element->stockButton() == nullptr ||
            message.id() != GuiMessage::messageId(element->stockButton()->elementId(), GuiMessage::kPressed)) {
            continue;
        }
        const auto* item = static_cast<const TradeRouteSettingListItem*>(m_settings->itemAt(m_settings->firstVisibleIndex() + row));
        if (item != nullptr) {
            sendOrder(item->good, item->amount, item->price, !item->officeStock);
        }
        return;
    }
}

void GuiTradeRoute::onRowAmountChanged(const Core::Message& message)
{
    for (std::int32_t row = 0; row < kSettingRows; ++row) {
        auto* element = guiCast<TradeRouteSettingListElement>(m_settings->rowElement(row));
        GuiValueControl* control = element != nullptr ? element->amountControl() : nullptr;
        if (control == nullptr || message.id() != GuiMessage::messageId(control->elementId(), GuiMessage::kValueStepped)) {
            continue;
        }
        const auto* item = static_cast<const TradeRouteSettingListItem*>(m_settings->itemAt(m_settings->firstVisibleIndex() + row));
        if (item != nullptr) {
            // The new amount comes from the control, while price and stock come from the record,
            // so the order is sent complete with one part changed.
            sendOrder(item->good, control->value(), item->price, item->officeStock);
        }
        return;
    }
}

void GuiTradeRoute::onRowPriceChanged(const Core::Message& message)
{
    for (std::int32_t row = 0; row < kSettingRows; ++row) {
        auto* element = guiCast<TradeRouteSettingListElement>(m_settings->rowElement(row));
        GuiValueControl* control = element != nullptr ? element->priceControl() : nullptr;
        if (control == nullptr || message.id() != GuiMessage::messageId(control->elementId(), GuiMessage::kValueStepped)) {
            continue;
        }
        const auto* item = static_cast<const TradeRouteSettingListItem*>(m_settings->itemAt(m_settings->firstVisibleIndex() + row));
        // An office row has no price to change. The test also keeps the final false from turning
        // such a row into a market order.
        if (item != nullptr && !item->officeStock) {
            sendOrder(item->good, item->amount, control->value(), false);
        }
        return;
    }
}

// A change of the route as a whole makes the outstanding answers meaningless, so the count is
// dropped and the tab is refilled at once.
void GuiTradeRoute::onRouteSignal(const Core::Message&)
{
    m_pendingSignals = 0;
    refillCurrentTab();
}

// Swallows the answers that expectAnswers announced and refills on the one after them. With a
// count of 2, two messages only count down and the third redraws the tab.
void GuiTradeRoute::onRouteChanged(const Core::Message&)
{
    if (m_pendingSignals > 0) {
        --m_pendingSignals;
        return;
    }
    refillCurrentTab();
}

void GuiTradeRoute::onViewportChanged(const Core::Message&) { centre(); }

} // namespace NGFxGUI
