// The HUD's right scroll: which panel it shows for the selection (a convoy, a cart train, a
// single ship or a town's idle carts), the tab pages of the player's own convoys and cart trains
// (ship list, cargo, captain, trade route) and the scroll's open, close and slide animations.

#include "screens/hud/GuiHud.h"

#include "client/Simulation/Simulation.h"
#include "client/State/StateMgr.h"
#include "client/Ui/Observation.h"
#include "client/Ui/ScreenTexts.h"
#include "client/Ui/TextHelpers.h"
#include "client/Ui/TextIds.h"
#include "client/Ui/UiProxyAutoTrade.h"
#include "client/Ui/UiProxyConvoy.h"
#include "client/Ui/UiProxyTownList.h"
#include "client/Ui/UiProxyTrekList.h"
#include "database/Fleet/Convoy.h"
#include "database/Fleet/Ship.h"
#include "database/GameNumbers.h"
#include "database/Trade/AutoTradeLogic.h"
#include "l10n/L10n.h"
#include "services/gui/CGFxPlayer.h"
#include "services/gui/Dialogs/DialogHost.h"
#include "services/gui/Elements/GuiList.h"
#include "services/gui/Elements/GuiTextField.h"
#include "services/gui/Elements/GuiTextInput.h"
#include "services/gui/Elements/ShipListItem.h"
#include "services/gui/Elements/TradeGoodListItem.h"
#include "services/gui/GuiAnimation.h"
#include "services/gui/ScreenHelpers.h"
#include "shared/Data/Files/DataMgr.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace NGFxGUI {

namespace {

// A selection change enters at refreshSelection, which copies the selected ids from the proxies,
// opens, closes or slides the scroll and then has refreshPanel fill the matching page and tab. The
// scroll's movements are chains of tweens: each finished step is passed by its id to
// continueScrollAnimation, which starts the next. m_scrollOpen and m_scrollAnimating guard these
// chains, and requests to open or close are dropped while one runs. The end of a chain therefore
// looks at the live selection again. m_tab holds the open tab and m_listShip the ship picked from
// a convoy's list, both of which change what a refresh draws.
constexpr std::uint32_t kAlignCentre = GuiTextField::kAlignCenter;
constexpr std::uint32_t kBlack = 0;
constexpr std::int32_t kFadeFrames = 4;
constexpr std::int32_t kRollFrames = 10;
// The distance the scroll's edge covers per frame in slideRightScroll, which derives its frame
// count from it.
constexpr double kSlideStep = 30.0;
constexpr std::int32_t kMaxGoodsRows = 999;
constexpr double kGoodsButtonConvoyX = 108.0;
constexpr double kGoodsButtonTrekX = 137.0;
constexpr const char* kOpenSound = "vl/gui/parchment/open";
constexpr const char* kCloseSound = "vl/gui/parchment/close";
// Positions in m_nameInputs; the code that fills that list has to keep the same order.
constexpr std::size_t kConvoyName = 0;
constexpr std::size_t kTrekName = 1;
constexpr std::size_t kRouteName = 2;

// The panel methods pick their page by position: 0 for a convoy, 1 for a cart train, 2 for a ship,
// 3 for idle carts.
constexpr const char* kPages[] = {"scroll_r.elemente.konvoi", "scroll_r.elemente.trek", "scroll_r.elemente.schiff",
                                  "scroll_r.elemente.karren"};
// showTabPage reads this with m_tab - 1, so the order must match the tab numbers from kShipTab to
// kRouteTab.
constexpr const char* kTabPages[] = {"scroll_r.elemente.schiffsliste._visible", "scroll_r.elemente.warenliste._visible",
                                     "scroll_r.elemente.captains._visible", "scroll_r.elemente.route._visible"};
// Indexed by fillTaskText's task argument: 0 for the convoy, 1 for the cart train.
constexpr const char* kTaskTexts[] = {"scroll_r.elemente.konvoi.aufgabe.mctext", "scroll_r.elemente.trek.aufgabe.mctext"};

Core::WideString ascii(const char* text)
{
    Core::WideString out;
    out.assignUtf8(text);
    return out;
}

Core::WideString number(std::int32_t value) { return ascii(std::to_string(value).c_str()); }

// The result carries colour markup, so it has to be shown through setPanelText with html set.
Core::WideString red(const Core::WideString& text) { return formatColoredText(GuiHud::kRedNumberColour, text); }

Core::WideString withArgs(const char* id, const Core::WideString& first, const Core::WideString& second)
{
    Core::WideString text = Core::fromTextId(id);
    Client::textReplaceArgs2(text, first, second);
    return text;
}

Core::WideString withArg(const char* id, const Core::WideString& first)
{
    Core::WideString text = Core::fromTextId(id);
    Client::replaceAll(text, ascii("%1"), first);
    return text;
}

std::int32_t truncated(double value) { return static_cast<std::int32_t>(std::trunc(value)); }

} // namespace

// Creates a text field on first use and keeps it in m_panelTexts, which holds the reference;
// callers get a plain pointer and must not release it. A path without a clip gives null and is not
// remembered, so a later call looks for the clip again.
GuiTextField* GuiHud::panelText(const char* relative)
{
    for (const auto& [path, field] : m_panelTexts) {
        if (path == relative) {
            return field.get();
        }
    }
    const std::string full = std::string(kRoot) + relative;
    if (!hasClip(full.c_str())) {
        return nullptr;
    }
    Core::RefPtr<GuiTextField> field(createTextField(full.c_str()));
    m_panelTexts.emplace_back(relative, field);
    return field.get();
}

// Html text brings its own colours, so only the alignment is set for it; plain text is drawn in
// black. A field whose clip is missing is skipped without notice.
void GuiHud::setPanelText(const char* relative, const Core::WideString& text, bool html)
{
    if (GuiTextField* field = panelText(relative)) {
        if (html) {
            field->setAlignment(kAlignCentre);
            field->setHtmlText(text.view());
        } else {
            field->setTextFormatted(text.view(), kAlignCentre, kBlack, false);
        }
    }
}

void GuiHud::setPanelNumber(const char* relative, std::int32_t value) { setPanelText(relative, number(value), false); }

// Sets the visibility of all four pages in one pass, so the page shown before needs no separate
// hiding. A null page hides them all.
void GuiHud::showPage(const char* page)
{
    for (const char* each : kPages) {
        const std::string member = std::string(each) + "._visible";
        setVariableBool(member.c_str(), page != nullptr && std::string_view(each) == page);
    }
}

// With kNoTab the button's checked state stays untouched; otherwise it is checked exactly when its
// tab is the open one.
void GuiHud::showTabButton(const char* relative, bool shown, std::int32_t tab)
{
    if (GuiFocusElement* element = elementAt(relative)) {
        element->setShown(shown);
        if (auto* button = dynamic_cast<GuiButton*>(element); button != nullptr && tab != kNoTab) {
            button->setChecked(m_tab == tab);
        }
    }
}

void GuiHud::placeGoodsButton(double x)
{
    setVariableNumber("scroll_r.elemente.button_waren._x", x);
    // The arrow is placed relative to the goods list, so the list's own x is taken off. With the
    // list at 20, a button at 108 puts the arrow at 88.
    setVariableNumber("scroll_r.elemente.warenliste.arrow._x",
                      x - getVariableNumber("scroll_r.elemente.warenliste._x", 0.0));
}

void GuiHud::fillNameInput(std::size_t input, const Core::WideString& name, bool own)
{
    GuiTextInput* field = input < m_nameInputs.size() ? m_nameInputs[input].get() : nullptr;
    if (field == nullptr) {
        return;
    }
    // A field being edited keeps its text, since a refresh during typing would otherwise overwrite
    // the player's input.
    if (!field->isActive()) {
        // Names of other players' fleets come from their clients: the plain-text field shows at
        // most a peer text's length of them.
        const Core::WideString shown =
            own ? name : Core::WideString(name.view().substr(0, std::min(name.view().size(), kMaxPeerText)));
        field->setTextFormatted(shown.view(), kAlignCentre, own ? kOwnNameColour : kForeignNameColour, false);
    }
    // This is set even while the field is active, so an input stops taking typing once its fleet
    // is no longer the player's own.
    field->setEnabled(own, own, own);
}

// Finds the task field by its full path in m_texts and passes order, towns and progress on to
// setRouteOrderIcon. A town of -1 gives an empty name, while a target of -1 gives the "on route"
// text instead of a town.
void GuiHud::fillTaskText(std::size_t task, std::int32_t order, bool own, double progress, std::int32_t town,
                          std::int32_t target)
{
    GuiTextFieldUtility* field = nullptr;
    for (const auto& text : m_texts) {
        if (text && text->getPath() == std::string(kRoot) + kTaskTexts[task]) {
            field = dynamic_cast<GuiTextFieldUtility*>(text.get());
        }
    }
    if (field == nullptr) {
        return;
    }
    const auto townName = [this](std::int32_t index) {
        std::string key;
        m_context.townList.townNameKey(index, key);
        // An index without a name key yields an empty string rather than a text lookup with an
        // empty id.
        return key.empty() ? Core::WideString() : Core::fromTextId(key.c_str());
    };
    Core::WideString here = town == -1 ? Core::WideString() : townName(town);
    const Core::WideString there = target == -1 ? Core::fromTextId("ID_GUI_ORDER_ON_ROUTE") : townName(target);
    setRouteOrderIcon(field, static_cast<std::uint32_t>(order), here, there, own, progress, town);
}

void GuiHud::playScrollSound(const char* name)
{
    if (CGFxPlayer* gui = player()) {
        gui->playSound(name);
    }
}

// Asks the proxies and not the cached m_selected members, so the end of an animation sees the
// selection as it is at that moment.
bool GuiHud::hasSelection() const
{
    return m_context.convoy.selectedConvoyId() != -1 || m_context.convoy.selectedShipId() != -1 ||
           m_context.trekList.selectedTrekId() != -1 || m_context.trekList.selectedCartTownId() != -1;
}

// The cached ids are updated first because everything after them, including the panel methods,
// reads those members. Drawing comes last, once the tab is settled, so refreshPanel does not fill
// a tab that has just been dropped.
void GuiHud::refreshSelection()
{
    // 1.
    m_selectedConvoy = m_context.convoy.selectedConvoyId();
    m_selectedShip = m_context.convoy.selectedShipId();
    m_selectedTrek = m_context.trekList.selectedTrekId();
    m_cartTown = m_context.trekList.selectedCartTownId();
    // The ship picked from the list belonged to the previous selection, so it is forgotten;
    // otherwise showConvoyPanel would try to show its page.
    m_listShip = -1;
    if (m_shipList) {
        m_shipList->resetPressed();
    }
    if (m_selectedConvoy == -1 && m_selectedShip == -1 && m_selectedTrek == -1 && m_cartTown == -1) {
        // 2.
        m_tab = kNoTab;
        // This does nothing while the scroll is still opening; the end of that animation then
        // notices the missing selection and closes it.
        closeRightScroll();
    } else if (m_scrollOpen) {
        // 3.
        bool own = false;
        if (m_selectedConvoy != -1) {
            own = m_context.convoy.selectedOwnConvoy() != nullptr;
        }
        if (m_selectedTrek != -1) {
            Client::UiFleetInfo trek;
            m_context.trekList.fillTrekRow(trek, m_selectedTrek);
            own = own || trek.ownerIsPlayer != 0;
        }
        // Fleets of others, single ships and idle carts have no tab pages, so a scroll pulled out
        // beyond its collapsed height is pushed back. The tab is cleared before the slide, because
        // showTabPage runs at its end and would bring the old page back.
        if ((!own || m_selectedShip != -1 || m_cartTown != -1) &&
            getVariableNumber("scroll_r.scroll_b._y", kScrollClosedY) > kScrollCollapsedY) {
            m_tab = kNoTab;
            slideRightScroll(kScrollCollapsedY);
        }
    } else {
        // 4.
        openRightScroll();
    }
    // 5.
    refreshPanel();
}

// The first id that is set wins, in the order convoy, cart train, ship, idle carts. With nothing
// selected no branch applies, so the old content stays in place while the scroll closes.
void GuiHud::refreshPanel()
{
    if (m_selectedConvoy != -1) {
        showConvoyPanel();
        switch (m_tab) {
        case kShipTab: fillShipList(0); break;
        case kGoodsTab: fillGoodsList(); break;
        case kCaptainTab: fillCaptainTab(); break;
        case kRouteTab: fillRouteTab(); break;
        default: break;
        }
    } else if (m_selectedTrek != -1) {
        showTrekPanel();
        // Cart trains have no ship list and no captain page. A tab left over from a convoy is
        // dropped and the scroll pushed back to its collapsed height.
        if (m_tab == kShipTab || m_tab == kCaptainTab) {
            m_tab = kNoTab;
            slideRightScroll(kScrollCollapsedY);
        } else if (m_tab == kGoodsTab) {
            fillGoodsList();
        } else if (m_tab == kRouteTab) {
            fillRouteTab();
        }
    } else if (m_selectedShip != -1) {
        showShipPanel(m_selectedShip);
    } else if (m_cartTown != -1) {
        showCartPanel();
    }
}

// Draws the convoy's page, or the page of the ship picked from its list. The player's own convoy
// shows exact figures; for a foreign one load, crew and armament become a question mark with a
// capped maximum, and the tab buttons are hidden.
void GuiHud::showConvoyPanel()
{
    // 1.
    if (m_listShip != -1) {
        // A picked ship takes the place of the convoy's page. If it can't be found in the convoy
        // any more, the pick is dropped and the convoy is drawn as usual.
        if (showShipPanel(m_listShip)) {
            return;
        }
        m_listShip = -1;
    }
    // 2.
    showPage(kPages[0]);
    // 3.
    Client::UiConvoyRow row;
    m_context.convoy.fillConvoyRowById(row, m_selectedConvoy);
    const bool own = m_context.convoy.selectedOwnConvoy() != nullptr;
    // 4. and 5.
    fillNameInput(kConvoyName, row.name, own);
    fillTaskText(0, row.status, own, row.days, row.town, row.target);
    // 6. Load and capacity are compared signed: a hold can carry more than it holds.
    const std::int32_t load = row.cargoMark;
    const std::int32_t capacity = row.capacity;
    const auto crew = static_cast<std::int32_t>(row.sailors);
    // The row's field names don't match their use here: armedWeight is the crew below which the
    // number turns red, and crewCapacity is the maximum after the slash.
    const auto crewNeeded = static_cast<std::int32_t>(row.armedWeight);
    const auto crewMaximum = static_cast<std::int32_t>(row.crewCapacity);
    if (own) {
        // A load of 120 in a hold of 100 shows "120" in red before the maximum. The number may
        // carry markup, hence the html flag.
        setPanelText("scroll_r.elemente.konvoi.laderaum",
                     withArgs("ID_GUI_1_SLASH_2", capacity < load ? red(number(load)) : number(load), number(capacity)),
                     true);
        setPanelText("scroll_r.elemente.konvoi.besatzung",
                     withArgs("ID_GUI_1_SLASH_2", crew < crewNeeded ? red(number(crew)) : number(crew),
                              number(crewMaximum)),
                     true);
        setPanelNumber("scroll_r.elemente.konvoi.bewaffnung", static_cast<std::int32_t>(row.armedCapacity));
    } else {
        setPanelText("scroll_r.elemente.konvoi.laderaum",
                     withArg("ID_GUI_QUESTIONMARK_SLASH_1", formatCappedNumber(capacity)), false);
        setPanelText("scroll_r.elemente.konvoi.besatzung",
                     withArg("ID_GUI_QUESTIONMARK_SLASH_1", formatCappedNumber(crewMaximum)), false);
        setPanelText("scroll_r.elemente.konvoi.bewaffnung",
                     withArg("ID_GUI_QUESTIONMARK_SLASH_1",
                             formatCappedNumber(static_cast<std::int32_t>(row.shipCapacity))),
                     false);
    }
    // 7.
    setPanelNumber("scroll_r.elemente.konvoi.schiffe", row.ships);
    // The condition is a fraction and the percentage is cut, not rounded: 0.996 shows as 99.
    setPanelText("scroll_r.elemente.konvoi.health",
                 withArg("ID_GUI_KONVOI_HEALTH", number(truncated(row.condition * 100.0))), false);
    setPanelNumber("scroll_r.elemente.konvoi.geschwindigkeit", truncated(row.speed));
    // 8.
    showTabButton("scroll_r.elemente.button_schiffe", own, kShipTab);
    showTabButton("scroll_r.elemente.button_waren", own, kGoodsTab);
    showTabButton("scroll_r.elemente.button_kapitaen", own, kCaptainTab);
    showTabButton("scroll_r.elemente.button_route", own, kRouteTab);
    showTabButton("scroll_r.elemente.button_treckorga", false, kNoTab);
    placeGoodsButton(kGoodsButtonConvoyX);
    // Both buttons are enabled whoever owns the convoy; ownership decides only whether they are
    // shown.
    for (const char* relative : {"scroll_r.elemente.button_schiffe", "scroll_r.elemente.button_kapitaen"}) {
        if (GuiFocusElement* button = elementAt(relative)) {
            button->setEnabled(true, true, true);
        }
    }
}

// Fills the cart train's page along the same lines as the convoy's: exact pairs for the player's
// own train, question marks with capped maximums for a foreign one. It also moves the goods
// button, since the ship and captain buttons are hidden here.
void GuiHud::showTrekPanel()
{
    showPage(kPages[1]);
    Client::UiFleetInfo row;
    m_context.trekList.fillTrekRow(row, m_selectedTrek);
    const bool own = row.ownerIsPlayer != 0;
    // 1.
    fillNameInput(kTrekName, row.name, own);
    fillTaskText(1, row.orderKind, own, row.days, row.townIndex, row.targetTownIndex);
    // 2.
    if (own) {
        setPanelText("scroll_r.elemente.trek.laderaum", formatAmountPair(row.load, row.capacity), false);
        setPanelText("scroll_r.elemente.trek.soldier", formatAmountPair(row.crew, row.maxCrew), false);
        // The running costs: each cart's daily costs.
        const Client::Simulation* simulation = m_context.simulation;
        // Without a simulation or its rules the costs per cart count as 0. With a daily cost of
        // 20, a train of 5 carts shows 100.
        const Shared::DataMgr* rules = simulation != nullptr ? simulation->rules() : nullptr;
        const auto perCart = static_cast<std::int32_t>(rules != nullptr ? rules->tradeSystem.cart.dailyCosts : 0);
        setPanelText("scroll_r.elemente.trek.costs", formatPlayerGold(row.count * perCart), false);
    } else {
        setPanelText("scroll_r.elemente.trek.laderaum",
                     withArg("ID_GUI_QUESTIONMARK_SLASH_1", formatCappedNumber(row.capacity)), false);
        setPanelText("scroll_r.elemente.trek.soldier",
                     withArg("ID_GUI_QUESTIONMARK_SLASH_1", formatCappedNumber(row.maxCrew)), false);
        setPanelText("scroll_r.elemente.trek.costs", ascii("?"), false);
    }
    // 3.
    setPanelNumber("scroll_r.elemente.trek.carts", row.count);
    setPanelNumber("scroll_r.elemente.trek.fights", row.battles);
    setPanelNumber("scroll_r.elemente.trek.geschwindigkeit", truncated(row.speed));
    // 4.
    showTabButton("scroll_r.elemente.button_schiffe", false, kNoTab);
    showTabButton("scroll_r.elemente.button_kapitaen", false, kNoTab);
    showTabButton("scroll_r.elemente.button_treckorga", own, kNoTab);
    if (GuiFocusElement* organise = elementAt("scroll_r.elemente.button_treckorga")) {
        // The button is visible for each own train but takes input only while ownInTown is set as
        // well.
        const bool inTown = own && row.ownInTown != 0;
        organise->setEnabled(inTown, inTown, inTown);
    }
    showTabButton("scroll_r.elemente.button_waren", own, kGoodsTab);
    placeGoodsButton(kGoodsButtonTrekX);
    showTabButton("scroll_r.elemente.button_route", own, kRouteTab);
}

// Returns false before touching any page when the ship can't be found, which lets showConvoyPanel
// fall back to the convoy. The ship is looked for in the selected convoy first and then as the
// singly selected ship.
bool GuiHud::showShipPanel(std::int32_t shipId)
{
    Client::StateMgr* states = m_context.states;
    if (states == nullptr || shipId == -1) {
        return false;
    }
    Client::UiShipRow info;
    bool found = false;
    if (Database::Convoy* convoy = m_context.convoy.convoyById(m_selectedConvoy); convoy != nullptr) {
        std::vector<Client::UiShipRow> rows;
        m_context.convoy.shipRows(rows, convoy, false);
        for (const Client::UiShipRow& row : rows) {
            if (row.id == shipId) {
                info = row;
                found = true;
            }
        }
    }
    // A ship selected on its own isn't among a convoy's rows, so its row is filled from the
    // observation. The id check keeps a stale list pick from showing the selected ship's data.
    if (!found && shipId == m_context.convoy.selectedShipId()) {
        if (const Database::Ship* ship = states->observation().ship()) {
            m_context.convoy.fillShipRow(info, *ship);
            found = true;
        }
    }
    if (!found) {
        return false;
    }
    showPage(kPages[2]);
    const bool convoySelected = m_selectedConvoy != -1;
    // The two controls exclude each other: forming a convoy is offered only for a ship selected
    // without one, the fight switch only for a ship within the selected convoy.
    setVariableBool("scroll_r.elemente.schiff.button_konvoi._visible",
                    !convoySelected && m_context.convoy.canFormConvoy());
    setVariableBool("scroll_r.elemente.schiff.switch_kampf._visible",
                    convoySelected && m_context.convoy.canArmShip(shipId));
    const char* type = Client::shipTypeTextId(info.type);
    setPanelText("scroll_r.elemente.schiff.schiffstyp", type != nullptr ? Core::fromTextId(type) : Core::WideString(),
                 false);
    setPanelNumber("scroll_r.elemente.schiff.schiffe", info.upgradeLevel);
    setPanelNumber("scroll_r.elemente.schiff.laderaum", info.cargoCapacity);
    setPanelNumber("scroll_r.elemente.schiff.besatzung", info.crewCapacity);
    setPanelNumber("scroll_r.elemente.schiff.bewaffnung", info.guns);
    // Sixteen chars hold the longest int with its sign, the percent sign and the terminator, 13 in
    // all.
    char health[16];
    std::snprintf(health, sizeof health, "%d%%", static_cast<int>(truncated(info.condition * 100.0)));
    setPanelText("scroll_r.elemente.schiff.health", ascii(health), false);
    setPanelNumber("scroll_r.elemente.schiff.geschwindigkeit", truncated(info.speed));
    // dynamic_cast turns a missing element or one of another type into null, so either is skipped.
    if (auto* fight = dynamic_cast<GuiButton*>(elementAt("scroll_r.elemente.schiff.switch_kampf.kampf"))) {
        fight->setChecked(info.armed != 0);
    }
    // A ship picked from a convoy's list keeps the convoy's tab buttons, because the open tab
    // still belongs to that convoy.
    showTabButton("scroll_r.elemente.button_schiffe", convoySelected, kShipTab);
    showTabButton("scroll_r.elemente.button_treckorga", false, kNoTab);
    showTabButton("scroll_r.elemente.button_waren", convoySelected, kGoodsTab);
    showTabButton("scroll_r.elemente.button_kapitaen", convoySelected, kCaptainTab);
    showTabButton("scroll_r.elemente.button_route", convoySelected, kRouteTab);
    return true;
}

// Needs the values of a train yet to be formed. If they can't be had it returns false and leaves
// the current page and buttons as they were.
bool GuiHud::showCartPanel()
{
    std::uint8_t speed = 0;
    std::int32_t capacity = 0;
    if (!m_context.trekList.newTrekValues(speed, capacity)) {
        return false;
    }
    showPage(kPages[3]);
    setPanelText("scroll_r.elemente.karren.karren_name", Core::fromTextId("ID_GUI_CART"), false);
    setPanelNumber("scroll_r.elemente.karren.speed", speed);
    setPanelNumber("scroll_r.elemente.karren.laderaum", capacity);
    for (const char* relative : {"scroll_r.elemente.button_schiffe", "scroll_r.elemente.button_waren",
                                 "scroll_r.elemente.button_kapitaen", "scroll_r.elemente.button_route",
                                 "scroll_r.elemente.button_treckorga"}) {
        showTabButton(relative, false, kNoTab);
    }
    return true;
}

// Rebuilds the rows only when the number of ships has changed; otherwise it rewrites them in
// place, which keeps the list's items. A mode other than 0 is passed to shipRows as true.
void GuiHud::fillShipList(std::int32_t mode)
{
    if (!m_shipList) {
        return;
    }
    // 1.
    std::vector<Client::UiShipRow> ships;
    Database::Convoy* convoy = m_context.convoy.convoyById(m_selectedConvoy);
    m_context.convoy.shipRows(ships, convoy, mode != 0);
    const auto values = [](const Client::UiShipRow& ship, ShipListItem& item) {
        // A ship without crew capacity gets a ratio of 0 instead of a division by zero; 5 sailors
        // of 20 give 0.25.
        const double ratio = ship.crewCapacity == 0 ? 0.0 : static_cast<double>(ship.sailors) / ship.crewCapacity;
        item.set(true, true, ship.upgradeLevel, ship.condition, ratio, ship.id, ship.armed != 0, ship.type);
    };
    if (m_shipList->itemCount() != static_cast<std::int32_t>(ships.size())) {
        // 2.
        const Client::Simulation* simulation = m_context.simulation;
        const Shared::DataMgr* rules = simulation != nullptr ? simulation->rules() : nullptr;
        const auto typeCount = static_cast<std::int32_t>(rules != nullptr ? rules->shipTypes.size() : 0);
        m_shipList->clear();
        for (const Client::UiShipRow& ship : ships) {
            auto item = Core::makeRef<ShipListItem>(typeCount);
            values(ship, *item);
            m_shipList->addItem(item.get());
        }
    } else {
        // 3.
        bool idChanged = false;
        for (std::int32_t i = 0; i < m_shipList->itemCount(); ++i) {
            GuiListItem* item = m_shipList->itemAt(i);
            // The cast checks the item's type, so an empty slot or an item of another kind is
            // passed over.
            auto* row = item != nullptr ? static_cast<ShipListItem*>(item->cast(ShipListItem::kTypeId)) : nullptr;
            if (row == nullptr) {
                continue;
            }
            const Client::UiShipRow& ship = ships[static_cast<std::size_t>(i)];
            // The ids are compared before values hands the new one to the row; afterwards the two
            // could no longer differ.
            idChanged = idChanged || row->id != ship.id;
            values(ship, *row);
        }
        // When the order or the members changed, the selected position may point at another ship.
        // It is looked up again by m_listShip, and stays -1 when that ship isn't listed.
        if (idChanged) {
            std::int32_t index = -1;
            for (std::int32_t i = 0; i < m_shipList->itemCount(); ++i) {
                if (m_shipList->itemAt(i)->id == m_listShip) {
                    index = i;
                }
            }
            m_shipList->selectIndex(index, -1, false);
        }
    }
    // 4.
    m_shipList->fillRows();
    m_shipList->refresh(false, false, true);
    if (GuiFocusElement* organise = elementAt("scroll_r.elemente.schiffsliste.button_organize")) {
        const bool allowed = m_context.convoy.canOrganize(convoy);
        organise->setEnabled(allowed, allowed, allowed);
    }
}

// Lists the goods the selected convoy or cart train carries, in ascending order of their number.
// As with the ship list, rows are rebuilt only when their count changes.
void GuiHud::fillGoodsList()
{
    if (!m_goodsList) {
        return;
    }
    // The array starts at zero, so a good without an amount counts as not carried.
    std::array<std::int32_t, Database::kGoodCount> amounts{};
    if (m_selectedConvoy != -1) {
        const std::array<std::uint32_t, Database::kGoodCount> cargo = m_context.convoy.selectedCargo();
        std::transform(cargo.begin(), cargo.end(), amounts.begin(),
                       [](std::uint32_t amount) { return static_cast<std::int32_t>(amount); });
    } else {
        m_context.trekList.selectedTrekGoods(amounts);
    }
    // The position in amounts is the good's number and goes into the row. Amounts 0, 5, 0, 7 give
    // the goods 1 and 3, so two rows.
    std::vector<std::int32_t> goods;
    for (std::int32_t good = 0; good < static_cast<std::int32_t>(amounts.size()); ++good) {
        if (amounts[static_cast<std::size_t>(good)] != 0) {
            goods.push_back(good);
        }
    }
    const std::int32_t rows = std::min(static_cast<std::int32_t>(goods.size()), kMaxGoodsRows);
    if (m_goodsList->itemCount() != rows) {
        m_goodsList->clear();
        for (std::int32_t i = 0; i < rows; ++i) {
            const std::int32_t good = goods[static_cast<std::size_t>(i)];
            const Core::WideString amount = formatCappedNumber(amounts[static_cast<std::size_t>(good)]);
            // The item takes a pointer to terminated text, which a view doesn't guarantee, so a
            // string is made from it first.
            const std::u16string text(amount.view());
            auto item = Core::makeRef<TradeGoodListItem>(text.c_str(), good, 0, good, false);
            m_goodsList->addItem(item.get());
        }
    } else {
        for (std::int32_t i = 0; i < rows; ++i) {
            // With an equal count a row may still stand for another good than before, so the good
            // is replaced together with its amount.
            const std::int32_t good = goods[static_cast<std::size_t>(i)];
            GuiListItem* item = m_goodsList->itemAt(i);
            auto* row = item != nullptr ? static_cast<TradeGoodListItem*>(item->cast(TradeGoodListItem::kTypeId)) : nullptr;
            if (row == nullptr) {
                continue;
            }
            const Core::WideString amount = formatCappedNumber(amounts[static_cast<std::size_t>(good)]);
            const std::u16string text(amount.view());
            // Passing the row's own state back in keeps its enabled and selected flags, colour and
            // alignment.
            row->set(row->enabled, row->selected, text.c_str(), good, row->colour, row->alignment);
            row->good = good;
            row->production = false;
        }
    }
    m_goodsList->fillRows();
    m_goodsList->refresh(false, false, true);
}

// Without captain data it returns early and the fields keep their last content.
void GuiHud::fillCaptainTab()
{
    Client::UiCaptainInfo captain;
    if (!m_context.convoy.fillCaptainInfo(captain, m_selectedConvoy)) {
        return;
    }
    setPanelText("scroll_r.elemente.captains.costs", number(static_cast<std::int32_t>(captain.captainValue)), false);
    setPanelText("scroll_r.elemente.captains.fights", number(captain.slotValue), false);
    // The captain's first and last names are text ids, so each is looked up before it goes into
    // the name pattern.
    setPanelText("scroll_r.elemente.captains.name",
                 withArgs("ID_NAME_AI_TRADER", Core::fromTextId(captain.firstName.c_str()),
                          Core::fromTextId(captain.lastName.c_str())),
                 false);
    constexpr std::array<const char*, 4> kSkills = {"scroll_r.elemente.captains.cannon", "scroll_r.elemente.captains.sack",
                                                    "scroll_r.elemente.captains.wheel",
                                                    "scroll_r.elemente.captains.hammer"};
    for (std::size_t i = 0; i < kSkills.size(); ++i) {
        setPanelNumber(kSkills[i], captain.skills[i]);
    }
    if (auto* pirate = dynamic_cast<GuiButton*>(elementAt("scroll_r.elemente.captains.button_pirat"))) {
        pirate->setChecked(captain.pirate);
    }
    if (auto* town = dynamic_cast<GuiButton*>(elementAt("scroll_r.elemente.captains.button_town"))) {
        town->setChecked(captain.watching);
    }
}

// Switches the page between an existing route with its details and an empty state that offers a
// new one. The same button serves both: its caption changes here, and m_routeButtonValue is 1 with
// a route and 0 without.
void GuiHud::fillRouteTab()
{
    Database::AutoTradeLogic* route = m_context.autoTrade.selectedRoute();
    auto* button = dynamic_cast<GuiButton*>(elementAt("scroll_r.elemente.route.route_new.button_new"));
    m_routeButtonValue = route != nullptr ? 1 : 0;
    if (route != nullptr) {
        setVariableBool("scroll_r.elemente.route.details._visible", true);
        if (button != nullptr) {
            button->setTextFormatted(Core::fromTextId("ID_GUI_EDIT_ROUTE").view(), kAlignCentre, kBlack, false);
        }
        setVariableNumber("scroll_r.elemente.route.route_new._y", m_routeStartY);
        // As in fillNameInput, a name being typed is not overwritten by a refresh.
        if (GuiTextInput* name = m_nameInputs.size() > kRouteName ? m_nameInputs[kRouteName].get() : nullptr;
            name != nullptr && !name->isActive()) {
            name->setTextFormatted(route->name(), kAlignCentre, kOwnNameColour, false);
        }
        setPanelNumber("scroll_r.elemente.route.details.text_cities", static_cast<std::int32_t>(route->stopCount()));
        setPanelNumber("scroll_r.elemente.route.details.text_time", static_cast<std::int32_t>(route->lastRoundDuration()));
        if (auto* active = dynamic_cast<GuiButton*>(elementAt("scroll_r.elemente.route.details.button_activate"))) {
            active->setChecked(m_context.autoTrade.isRouteActive());
        }
    } else {
        setVariableBool("scroll_r.elemente.route.details._visible", false);
        if (button != nullptr) {
            button->setTextFormatted(Core::fromTextId("ID_GUI_NEW_TRADE_ROUTE").view(), kAlignCentre, kBlack, false);
        }
        // With the details hidden the button moves up into their place, 5 below their top edge. A
        // selected route puts it back at m_routeStartY.
        setVariableNumber("scroll_r.elemente.route.route_new._y",
                          getVariableNumber("scroll_r.elemente.route.details._y", 0.0) + 5.0);
    }
}

// Hides the four pages without changing m_tab, so showTabPage can bring the current one back after
// a slide. The route's input is disabled too, so that a hidden field takes no typing.
void GuiHud::hideTabs()
{
    for (const char* page : kTabPages) {
        setVariableBool(page, false);
    }
    if (m_nameInputs.size() > kRouteName && m_nameInputs[kRouteName]) {
        m_nameInputs[kRouteName]->setEnabled(false, false, false);
    }
    if (m_shipList) {
        m_shipList->resetPressed();
    }
}

// Counterpart of hideTabs: shows the page of m_tab and enables the route's input on its tab.
// kNoTab lies outside the range, so no page is shown for it.
void GuiHud::showTabPage()
{
    if (m_tab >= kShipTab && m_tab <= kRouteTab) {
        setVariableBool(kTabPages[m_tab - 1], true);
    }
    if (m_tab == kRouteTab && m_nameInputs.size() > kRouteName && m_nameInputs[kRouteName]) {
        m_nameInputs[kRouteName]->setEnabled(true, true, true);
    }
}

// Starts the opening chain of a 4-frame fade, a 10-frame unroll and a 4-frame fade of the content.
// m_scrollOpen stays false until the last step, so code that asks for an open scroll doesn't act
// on a half-opened one.
void GuiHud::openRightScroll()
{
    if (m_scrollOpen || m_scrollAnimating) {
        return;
    }
    playScrollSound(kOpenSound);
    setVariableBool("scroll_r._visible", true);
    // The alpha starts at 0 so that the scroll isn't seen at full strength before the fade begins.
    setVariableNumber("scroll_r._alpha", 0.0);
    placeRightScroll();
    const char* path = "scroll_r._alpha";
    startAnimation(path, kFadeFrames, GuiAnimation::kLinear, kScrollFadeInTween, 0, kMatchPath, 0.0, 100.0);
    m_scrollAnimating = true;
}

// Starts the closing chain in reverse order: content out, roll up, scroll out. m_scrollOpen stays
// true until the end, and m_scrollAnimating keeps a second close or an open from cutting in.
void GuiHud::closeRightScroll()
{
    if (!m_scrollOpen || m_scrollAnimating) {
        return;
    }
    playScrollSound(kCloseSound);
    const char* path = "scroll_r.elemente._alpha";
    startAnimation(path, kFadeFrames, GuiAnimation::kLinear, kScrollContentOutTween, 0, kMatchPath, 100.0, 0.0);
    m_scrollAnimating = true;
}

// Moves the lower edge to y and shows the page of m_tab afterwards, so callers must set m_tab
// first. The pages are hidden at once, because they would otherwise stay on show while the scroll
// changes its height.
void GuiHud::slideRightScroll(double y)
{
    hideTabs();
    const double current = getVariableNumber("scroll_r.scroll_b._y", kScrollClosedY);
    if (current != y && !m_scrollAnimating) {
        // One frame per 30 units of distance in either direction, but at least one: 200 gives 6
        // frames, and 20 would give 0 and is raised to 1.
        const std::int32_t frames = std::max(1, std::abs(truncated((current - y) / kSlideStep)));
        const char* edge = "scroll_r.scroll_b._y";
        const char* mask = "scroll_r.maske._height";
        // Edge and mask run for the same number of frames and kMaskOffset apart, so the visible
        // area ends where the edge is. Only the edge carries a step id; the mask's 0 keeps the
        // follow-up step from being started twice.
        startAnimation(edge, frames, GuiAnimation::kEaseInOut, kScrollSlideTween, 0, kMatchPath, current, y);
        startAnimation(mask, frames, GuiAnimation::kEaseInOut, 0, 0, kMatchPath, current - kMaskOffset,
                       y - kMaskOffset);
        return;
    }
    // No slide was started, either because the edge is already at y or because the scroll is
    // animating, so the page is shown right away.
    showTabPage();
}

// Takes the id of a finished tween and starts the next step of its chain. It returns true for the
// scroll's own ids and false for others, so the caller can tell whether the id was handled.
bool GuiHud::continueScrollAnimation(std::int32_t tweenId)
{
    const char* edge = "scroll_r.scroll_b._y";
    const char* mask = "scroll_r.maske._height";
    const char* content = "scroll_r.elemente._alpha";
    const char* scroll = "scroll_r._alpha";
    switch (tweenId) {
    case kScrollFadeInTween:
        startAnimation(edge, kRollFrames, GuiAnimation::kEaseInOut, kScrollUnrollTween, 0, kMatchPath,
                       kScrollClosedY, kScrollCollapsedY);
        startAnimation(mask, kRollFrames, GuiAnimation::kEaseInOut, 0, 0, kMatchPath, kMaskClosedHeight,
                       kScrollCollapsedY - kMaskOffset);
        return true;
    case kScrollUnrollTween:
        // The content becomes visible only after the unroll and at alpha 0, so it fades in on a
        // scroll that has reached its collapsed height.
        setVariableBool("scroll_r.elemente._visible", true);
        setVariableNumber("scroll_r.elemente._alpha", 0.0);
        startAnimation(content, kFadeFrames, GuiAnimation::kLinear, kScrollContentInTween, 0, kMatchPath, 0.0,
                       100.0);
        return true;
    case kScrollContentInTween:
        // Both flags have to be set before closeRightScroll, which refuses to run unless the
        // scroll is open and at rest. The selection may have been cleared during the opening, when
        // a close request had no effect.
        m_scrollOpen = true;
        m_scrollAnimating = false;
        if (!hasSelection()) {
            closeRightScroll();
        }
        return true;
    case kScrollSlideTween:
        // The slide hid the pages at its start; the tab's page returns now that the height fits.
        showTabPage();
        return true;
    case kScrollContentOutTween: {
        hideTabs();
        setVariableBool("scroll_r.elemente._visible", false);
        // The current edge is read because the scroll may still be pulled out for a tab; starting
        // from the collapsed height would make it jump.
        const double y = getVariableNumber("scroll_r.scroll_b._y", kScrollCollapsedY);
        startAnimation(mask, kRollFrames, GuiAnimation::kEaseInOut, 0, 0, kMatchPath, y - kMaskOffset,
                       kMaskClosedHeight);
        startAnimation(edge, kRollFrames, GuiAnimation::kEaseInOut, kScrollRollUpTween, 0, kMatchPath, y,
                       kScrollClosedY);
        return true;
    }
    case kScrollRollUpTween:
        startAnimation(scroll, kFadeFrames, GuiAnimation::kLinear, kScrollFadeOutTween, 0, kMatchPath, 100.0,
                       0.0);
        return true;
    case kScrollFadeOutTween:
        setVariableBool("scroll_r._visible", false);
        // Placed again once hidden, so the move can't be seen.
        placeRightScroll();
        // Both flags are cleared before openRightScroll, which returns at once if either is set.
        // This picks up a selection made while the scroll was closing.
        m_scrollOpen = false;
        m_scrollAnimating = false;
        if (hasSelection()) {
            openRightScroll();
        }
        return true;
    default: return false;
    }
}

} // namespace NGFxGUI
