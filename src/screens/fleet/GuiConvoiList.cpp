/*
 * Runs the fleet window with its three pages: the fleet lists, the trade routes and the
 * expeditions, the first page switching between convoys, ships, cart trains and free carts by
 * town. init() binds and checks the elements and connects the handlers; after that selectPage()
 * and selectFleetList() decide what shows and call the fill methods, which copy the proxies' rows
 * into list items. The page and list numbers kept there also decide which game signals lead to a
 * refill. A choice in a list goes back to the proxies, and the selection signal then marks the row
 * from what the proxies hold. Between signals, updateAnimations() keeps the changing figures
 * current.
 */
#include "screens/fleet/GuiConvoiList.h"

#include "client/GuiSignal.h"
#include "client/Ui/UiProxyTrekList.h"
#include "client/Simulation/Simulation.h"
#include "client/Ui/ScreenTexts.h"
#include "client/Ui/TextHelpers.h"
#include "client/Ui/TextIds.h"
#include "client/Ui/UiProxyConvoy.h"
#include "client/Ui/UiProxyGuild.h"
#include "client/Ui/UiProxyTownList.h"
#include "core/TextPlaceholders.h"
#include "database/World/GameDate.h"
#include "l10n/L10n.h"
#include "screens/common/BaseListItem.h"
#include "screens/fleet/ConvoyTradeRouteListfeldItem.h"
#include "screens/fleet/GuiGroupExpeditionWareDisplayGeneric.h"
#include "screens/trade/GuiTradeRouteButton.h"
#include "services/gui/CGFxPlayer.h"
#include "services/gui/Elements/GuiControlParts.h"
#include "services/gui/GuiMessage.h"
#include "services/gui/GuiMovieBase.h"
#include "services/gui/GuiTooltipp.h"
#include "services/gui/ScreenHelpers.h"
#include "shared/Data/Files/DataMgr.h"
#include "shared/DbAccess/ShipCosts.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <list>
#include <optional>

namespace NGFxGUI {

// Stops the build if the class's type id is no longer the one computed from this literal name.
static_assert(GuiConvoiList::kTypeId == typeIdOf("GuiConvoiList"));

namespace {

constexpr const char* kClickSound = GuiButton::kDefaultClickSound;
constexpr const char* kOpenSound = "vl/gui/window/open";
constexpr std::uint32_t kAlignLeft = GuiTextField::kAlignLeft;
constexpr std::uint32_t kAlignRight = GuiTextField::kAlignRight;
constexpr std::uint32_t kAlignCentre = GuiTextField::kAlignCenter;
constexpr std::uint32_t kBlack = 0;

// Indexed by page number: 0 the fleet lists, 1 the trade routes, 2 the expeditions. The page
// buttons and the cases in selectPage() and leavePage() follow the same numbers.
constexpr const char* kPageTexts[] = {"ID_GUI_KONVOIS", "ID_GUI_KONVOIS_TRADE_ROUTE", "ID_GUI_KONVOIS_EXPEDITION"};
// The position is the list number used throughout: 0 convoys, 1 ships, 2 cart trains, 3 free carts
// by town. The switch paths, the row factories in init() and the cases on m_fleetList depend on
// this order, so a reordering has to be made in each of them.
constexpr const char* kListPaths[] = {"konvoiliste", "schiffliste", "treckliste", "karrenliste"};
constexpr const char* kSwitchPaths[] = {"btns_switch.btn_switch_convoy", "btns_switch.btn_switch_ship",
                                        "btns_switch.btn_switch_treck", "btns_switch.btn_switch_cart"};
constexpr const char* kSortNames[] = {"button_textsort", "button_barrelsort", "button_goldsort"};
// Sort types come in pairs that differ in the lowest bit, the even one drawn with the arrow up and
// the odd one with the arrow down. Each button starts at the even type of its pair, so 2 here
// means the pair 2 and 3.
constexpr std::int32_t kSortStarts[] = {0, 2, 6};
constexpr std::int32_t kSortTooltips[] = {115, 116, 114};

// A text of the pages: its path below the dialog, its text id (none for a value field), its
// alignment and colour.
struct PageText {
    const char* path;
    const char* textId;
    std::uint32_t alignment;
    std::uint32_t colour;
};

// init() makes a text field of each row and files it under this path. The show methods ask field()
// for the same string, so a path changed here must be changed there too, or the lookup gives null.
// Rows with a text id are written once in init(); the others wait for a value.
constexpr PageText kPageFields[] = {
    {"handelsroute.text_stadt", nullptr, kAlignCentre, kBlack},
    {"handelsroute.text_zeit", nullptr, kAlignCentre, kBlack},
    {"handelsroute.text_fass", nullptr, kAlignCentre, kBlack},
    {"handelsroute.details.text_details", "ID_GUI_DETAILS_OF_LAST_RUN", kAlignCentre, 0xDACFBB},
    {"handelsroute.details.text_einkauf", "ID_GUI_TRADEROUTE_TITLE_BUY", kAlignLeft, kBlack},
    {"handelsroute.details.text_menge_einkauf", nullptr, kAlignCentre, kBlack},
    {"handelsroute.details.text_verkauf", "ID_GUI_TRADEROUTE_TITLE_SELL", kAlignLeft, kBlack},
    {"handelsroute.details.text_menge_verkauf", nullptr, kAlignCentre, kBlack},
    {"handelsroute.details.text_gewinn", "ID_GUI_TRADEROUTE_TITLE_MARGIN", kAlignLeft, kBlack},
    {"handelsroute.details.text_menge_gewinn", nullptr, kAlignCentre, kBlack},
    {"handelsroute.details.text_von_lager", "ID_GUI_TRADEROUTE_TITLE_FROM_STOCK", kAlignLeft, kBlack},
    {"handelsroute.details.text_menge_von", nullptr, kAlignCentre, kBlack},
    {"handelsroute.details.text_in_lager", "ID_GUI_TRADEROUTE_TITLE_IN_STOCK", kAlignLeft, kBlack},
    {"handelsroute.details.text_menge_in", nullptr, kAlignCentre, kBlack},
    {"handelsroute.details.text_bilanz", "ID_GUI_TRADEROUTE_TITLE_BALANCE", kAlignLeft, kBlack},
    {"handelsroute.details.text_menge_bilanz", nullptr, kAlignCentre, kBlack},
    {"handelsroute.details.text_lohnkosten", "ID_GUI_TRADEROUTE_TITLE_WAGES", kAlignLeft, kBlack},
    {"handelsroute.details.text_menge_lohn", nullptr, kAlignCentre, kBlack},
    {"handelsroute.details.text_reparaturen", "ID_GUI_TRADEROUTE_TITLE_REPAIRS", kAlignLeft, kBlack},
    {"handelsroute.details.text_menge_rep", nullptr, kAlignCentre, kBlack},
    {"handelsroute.details.text_fahrt", "ID_GUI_TRADEROUTE_TITLE_LAST_MARGI", kAlignLeft, kBlack},
    {"handelsroute.details.text_menge_fahrt", nullptr, kAlignCentre, kBlack},
    {"handelsroute.details.text_eingeladen", "ID_GUI_TRADEROUTE_TITLE_LOADED", kAlignLeft, kBlack},
    {"handelsroute.details.text_menge_ein", nullptr, kAlignCentre, kBlack},
    {"handelsroute.details.text_ausgeladen", "ID_GUI_TRADEROUTE_TITLE_UNLOADED", kAlignLeft, kBlack},
    {"handelsroute.details.text_menge_aus", nullptr, kAlignCentre, kBlack},
    {"handelsroute.details.text_mittlere", "ID_GUI_TRADEROUTE_TITLE_AVERAGE_LOAD", kAlignLeft, kBlack},
    {"handelsroute.details.text_menge_mitte", nullptr, kAlignCentre, kBlack},
    {"handelsroute.details.text_meiste", "ID_GUI_TRADEROUTE_TITLE_MAX_LOAD", kAlignLeft, kBlack},
    {"handelsroute.details.text_menge_hoch", nullptr, kAlignCentre, kBlack},
    {"handelsroute.result.text_result", "ID_GUI_TRADEROUTE_SUMMARY", kAlignCentre, 0xDACFBB},
    {"handelsroute.result.text_gewinn", "ID_GUI_TRADEROUTE_TITLE_MARGIN_PER_DAY", kAlignCentre, kBlack},
    {"handelsroute.result.text_menge_gewinn", nullptr, kAlignCentre, kBlack},
    {"handelsroute.result.text_tage", "ID_GUI_TRADEROUTE_TITLE_ACTIVE", kAlignCentre, kBlack},
    {"handelsroute.result.text_menge_tage", nullptr, kAlignCentre, kBlack},
    {"handelsroute.result.text_schlacht", "ID_GUI_TRADEROUTE_TITLE_SEABATTLES", kAlignCentre, kBlack},
    {"handelsroute.result.text_menge_schlacht", nullptr, kAlignCentre, kBlack},
    {"expedition.text_abgeschickt", "ID_GUI_EXPEDITION_TITLE_SENT_ON", kAlignLeft, kBlack},
    {"expedition.text_datum", nullptr, kAlignCentre, kBlack},
    {"expedition.text_dauer", "ID_GUI_EXPEDITION_TITLE_ETA", kAlignLeft, kBlack},
    {"expedition.text_tage", nullptr, kAlignCentre, kBlack},
    {"expedition.text_ziel", "ID_GUI_EXPEDITION_TITLE_TARGET", kAlignLeft, kBlack},
    {"expedition.text_ort", nullptr, kAlignCentre, kBlack},
    {"expedition.text_waren_export", "ID_GUI_EXPEDITION_TITLE_WARES_ON_LEAVE", kAlignLeft, kBlack},
    {"expedition.text_auslastung_export", "ID_GUI_EXPEDITION_TITLE_LOAD", kAlignRight, kBlack},
    {"expedition.text_prozent_export", nullptr, kAlignCentre, kBlack},
    {"expedition.text_waren_import", "ID_GUI_EXPEDITION_TITLE_WARES_ON_RETURN", kAlignLeft, kBlack},
    {"expedition.text_auslastung_import", "ID_GUI_EXPEDITION_TITLE_LOAD", kAlignRight, kBlack},
    {"expedition.text_prozent_import", nullptr, kAlignCentre, kBlack},
    {"expedition.handel.text_handel", "ID_GUI_EXPEDITION_TITLE_TRADE", kAlignCentre, 0xDACFBB},
    {"expedition.handel.text_verkauf", "ID_GUI_EXPEDITION_TITLE_TRADE_SELL", kAlignLeft, kBlack},
    {"expedition.handel.text_kauf", "ID_GUI_EXPEDITION_TITLE_TRADE_BUY", kAlignLeft, kBlack},
    {"expedition.bilanz.headline", "ID_GUI_EXPEDITION_TITLE_RESULT", kAlignCentre, 0xDACFBB},
    {"expedition.bilanz.text_info", nullptr, kAlignCentre, kBlack},
};

// The first index is the group: 0 goods taken out, 1 goods brought back, 2 goods sold, 3 goods
// bought. showExpeditionPage() writes the groups by these numbers, three displays in each.
constexpr const char* kWareGroups[4][3] = {
    {"expedition.ware_export_1", "expedition.ware_export_2", "expedition.ware_export_3"},
    {"expedition.ware_import_1", "expedition.ware_import_2", "expedition.ware_import_3"},
    {"expedition.handel.ware_verkauf_1", "expedition.handel.ware_verkauf_2", "expedition.handel.ware_verkauf_3"},
    {"expedition.handel.ware_kauf_1", "expedition.handel.ware_kauf_2", "expedition.handel.ware_kauf_3"},
};

// False for a null element as well as for one whose clip is not in the movie, so init() can put
// both cases through a single check.
bool bound(const GuiElement* element) { return element != nullptr && element->clip().isDisplayObject(); }

// A message that is not a game signal gives 0 here and -1 from argumentB(), where -1 is the value
// used for no entry.
std::int32_t argumentA(const Core::Message& message)
{
    const auto* signal = dynamic_cast<const Client::GuiSignal*>(&message);
    return signal != nullptr ? signal->a() : 0;
}

std::int32_t argumentB(const Core::Message& message)
{
    const auto* signal = dynamic_cast<const Client::GuiSignal*>(&message);
    return signal != nullptr ? signal->b() : -1;
}

// The upper 16 bits of a message id hold the sending element's id and the lower 16 are dropped:
// 0x00050002 gives 5. This is what lets one handler serve several buttons.
std::int32_t senderId(const Core::Message& message) { return static_cast<std::int32_t>(message.id() >> 16); }

// Loads the text afresh on each call, because the number is inserted into the string itself and a
// kept string would already hold the previous number.
Core::WideString numberText(const char* id, std::int32_t value)
{
    Core::WideString text = Core::fromTextId(id);
    Client::insertNumber(text, value, 1);
    return text;
}

// Formats both numbers on their own first and then places them in the two-part text, in the order
// given: load before capacity, for instance.
Core::WideString pairText(std::int32_t first, std::int32_t second)
{
    Core::WideString text = Core::fromTextId("ID_GUI_MIN_MAX");
    const Core::WideString a = numberText("ID_GUI_NUM_SIMPLE", first);
    const Core::WideString b = numberText("ID_GUI_NUM_SIMPLE", second);
    return Client::textReplaceArgs2(text, a, b);
}

} // namespace

// Sets only the path, the context and the opening sound. The elements are bound in init(), because
// that step can fail and has a result to say so.
GuiConvoiList::GuiConvoiList(const char* path, const Context& context) : GuiScreen(path), m_context(context)
{
    setOpenSound(kOpenSound);
}

GuiConvoiList::~GuiConvoiList() = default;

// Null when the screen was made without a simulation. The users test for it: arrival days are then
// not worked out, and the cart capacity counts as 0.
const Shared::DataMgr* GuiConvoiList::rules() const
{
    return m_context.simulation != nullptr ? m_context.simulation->rules() : nullptr;
}

// The range is tested before the cast, since a negative number turned into an unsigned index would
// be huge. Null also stands for a list that has not been made yet.
GuiList* GuiConvoiList::list(std::int32_t index) const
{
    return index >= 0 && index < 4 ? m_lists[static_cast<std::size_t>(index)].get() : nullptr;
}

// The -1 that indexOf() returns for an unknown sender ends up here and becomes null, so callers
// can pass it on without testing it first.
GuiButton* GuiConvoiList::pageButton(std::int32_t index) const
{
    return index >= 0 && index < 3 ? m_pages[static_cast<std::size_t>(index)].get() : nullptr;
}

GuiButton* GuiConvoiList::switchButton(std::int32_t index) const
{
    return index >= 0 && index < 4 ? m_switches[static_cast<std::size_t>(index)].get() : nullptr;
}

// The six sort buttons lie in one array, three to a list, so list 1 and key 2 give element 5. The
// list number here is 0 for convoys and 1 for cart trains and is not an index into m_lists, where
// the cart trains are 2.
GuiButton* GuiConvoiList::sortButton(std::int32_t list, std::int32_t key) const
{
    if (list < 0 || list > 1 || key < 0 || key > 2) {
        return nullptr;
    }
    return m_sorts[static_cast<std::size_t>(list * 3 + key)].get();
}

// Compares the whole path with each entry in turn and returns the first match, or null for a path
// that is not in kPageFields.
GuiTextField* GuiConvoiList::field(const std::string& relative) const
{
    for (const auto& [path, element] : m_fields) {
        if (path == relative) {
            return element.get();
        }
    }
    return nullptr;
}

// Four groups of three displays; anything outside that range gives null instead of reading past
// the arrays.
GuiGroupExpeditionWareDisplayGeneric* GuiConvoiList::ware(std::int32_t group, std::int32_t index) const
{
    if (group < 0 || group > 3 || index < 0 || index > 2) {
        return nullptr;
    }
    return m_wares[static_cast<std::size_t>(group)][static_cast<std::size_t>(index)].get();
}

// Works in three stages: make the elements, check that each needed clip exists, then set headings,
// keys, the first page and the handlers. A missing clip makes it return false after the first two,
// before a handler is connected. The order matters because the third stage uses the members
// without testing them for null.
bool GuiConvoiList::init()
{
    const std::string dialog = std::string(getPath()) + ".dialog.";
    const auto at = [&dialog](const char* relative) { return dialog + relative; };
    const auto button = [&](const char* relative, std::int32_t value) {
        // Each button gets an element id of its own, which the handlers later compare with the
        // sender of a message. The value passed in is stored as the tooltip id; for the sort
        // buttons that slot carries the sort type, which sortBy() reads back.
        Core::RefPtr<GuiButton> made(createButton(at(relative).c_str(), ControlParts::freshElementId(), 0, kClickSound));
        if (made) {
            made->setTooltipId(value);
        }
        return made;
    };
    const auto text = [&](const char* relative) { return Core::RefPtr<GuiTextField>(createTextField(at(relative).c_str())); };

    // Collects the elements that must be present, so that one check further down covers them. Null
    // may go in, because bound() answers false for it.
    std::vector<const GuiElement*> kept;
    m_exit = button("bg.button_exit", 0);
    kept.push_back(m_exit.get());
    for (std::size_t i = 0; i < m_pages.size(); ++i) {
        char path[64];
        std::snprintf(path, sizeof path, "bg.buttons_oben.button_%d", static_cast<int>(i));
        m_pages[i] = button(path, static_cast<std::int32_t>(i));
        kept.push_back(m_pages[i].get());
    }
    for (std::size_t i = 0; i < m_switches.size(); ++i) {
        m_switches[i] = button(kSwitchPaths[i], static_cast<std::int32_t>(i));
        kept.push_back(m_switches[i].get());
    }
    for (std::size_t i = 0; i < m_sorts.size(); ++i) {
        // The first three buttons belong to the convoy list and the last three to the cart-train
        // list. For i = 4 the path is "treckliste.button_barrelsort" and the start type is 2.
        const std::string path = std::string(i < 3 ? "konvoiliste." : "treckliste.") + kSortNames[i % 3];
        m_sorts[i] = button(path.c_str(), kSortStarts[i % 3]);
        // The check for missing elements comes only later, so a button that could not be made has
        // to be passed over here.
        if (m_sorts[i]) {
            GuiTooltipp::attach(kSortTooltips[i % 3], m_sorts[i].get(), this, GuiTooltipp::kFieldText);
        }
        kept.push_back(m_sorts[i].get());
    }
    m_headline = text("bg.headline");
    kept.push_back(m_headline.get());
    // One factory for each entry of kListPaths, in the same order; a swap would give a list the
    // rows of another kind.
    const GuiRowFactory factories[] = {&ClipListElement::create<ConvoyListElement>,
                                       &ClipListElement::create<ShipsListElement>,
                                       &ClipListElement::create<TreckListElement>,
                                       &ClipListElement::create<BaseListElement>};
    for (std::size_t i = 0; i < m_lists.size(); ++i) {
        m_lists[i] = createList(at(kListPaths[i]).c_str(), ControlParts::freshElementId(), factories[i], kListRows, 1,
                                kListFlags);
        kept.push_back(m_lists[i].get());
    }
    m_emptyText = text("empty.text_info");
    kept.push_back(m_emptyText.get());

    // The trade-route and expedition pages.
    const std::string summaryPath = at("handelsroute.button_konvoi");
    // Not added to the collected elements: it joins the movie only once the check has passed, so
    // its clip is looked up by path there instead.
    m_summary = Core::makeRef<GuiTradeRouteButton>(
        summaryPath.c_str(), ControlParts::freshElementId(),
        GuiTradeRouteButton::Context{m_context.convoy, m_context.trekList, m_context.townList});
    m_expeditionInfo = button("expedition.handel.button_info", 0);
    kept.push_back(m_expeditionInfo.get());
    if (m_expeditionInfo) {
        GuiTooltipp::attach(34, m_expeditionInfo.get(), this, GuiTooltipp::kScreenInfo);
    }
    m_routeList = createListHorizontal(at("handelsroute.routenliste").c_str(), ControlParts::freshElementId(),
                                       GuiListHorizontal::kStopAtEnds);
    m_expeditionList = createListHorizontal(at("expedition.konvoiliste").c_str(), ControlParts::freshElementId(),
                                            GuiListHorizontal::kStopAtEnds);
    kept.push_back(m_routeList.get());
    kept.push_back(m_expeditionList.get());
    // Without this a second init() would append the fields again, and field() would go on
    // returning the old ones, since it takes the first match.
    m_fields.clear();
    for (const PageText& page : kPageFields) {
        auto made = text(page.path);
        kept.push_back(made.get());
        // The fixed labels are written here, once. A row without a text id is a value field and
        // stays as it is until its page is shown.
        if (made && page.textId != nullptr) {
            made->setTextFormatted(Core::fromTextId(page.textId).view(), page.alignment, page.colour, false);
        }
        m_fields.emplace_back(page.path, made);
    }
    GuiMovieBase* own = movie();
    for (std::size_t group = 0; group < m_wares.size(); ++group) {
        for (std::size_t i = 0; i < 3; ++i) {
            m_wares[group][i] = Core::makeRef<GuiGroupExpeditionWareDisplayGeneric>(at(kWareGroups[group][i]).c_str());
        }
        // Without a movie the displays cannot be registered; the loop is skipped and the check
        // below turns the missing movie into a failure.
        for (std::size_t i = 0; i < 3 && own != nullptr; ++i) {
            own->addElementByPath(m_wares[group][i]->getPath(), m_wares[group][i].get(), false, 0);
            kept.push_back(m_wares[group][i].get());
        }
    }
    const movie::MovieView* instance = view();
    const bool summaryClip = instance != nullptr && instance->getVariable(summaryPath).isDisplayObject();
    // From here on the elements are used without null tests, so this is the one place that
    // guarantees them. The summary button's clip is tested apart from the others.
    if (own == nullptr || !summaryClip || !std::all_of(kept.begin(), kept.end(), bound)) {
        return false;
    }
    own->addElementByPath(summaryPath.c_str(), m_summary.get(), true, 0x7FFFFFFF);

    m_headline->setTextFormatted(Core::fromTextId("ID_GUI_KONVOIS_TITLE").view(), kAlignCentre, kHeadlineColour, false);
    for (std::size_t i = 0; i < m_pages.size(); ++i) {
        m_pages[i]->setTextFormatted(Core::fromTextId(kPageTexts[i]).view(), kAlignCentre, kBlack, false);
    }
    // The stored size is 12 narrower and 18 lower than the clip, so a dialog 812 wide is kept as
    // 800. Centring puts half the difference on each side, which moves the window about 6 to the
    // right and 9 down compared with its full size.
    m_dialog.width = getVariableNumber("dialog._width", 0.0) - 12.0;
    m_dialog.height = getVariableNumber("dialog._height", 0.0) - 18.0;
    layoutDialogButtonBars(this, 3, false, false, m_exit.get());
    // The width has to be set on each row clip of each of the four lists, since the rows are
    // separate clips named by prefix and number.
    for (const auto& fleet : m_lists) {
        for (std::int32_t row = 0; row < kListRows; ++row) {
            const std::string member = GuiList::kRowPrefix + std::to_string(row) + "._width";
            fleet->setVariableNumber(member.c_str(), kRowWidth);
        }
    }
    // Both keys are mapped to the exit button's path and also added to the button as its action
    // event, so they go through the button and need no handler of their own.
    const std::string exitPath = at("bg.button_exit");
    mapKeyDown(kCloseKey, exitPath.c_str());
    mapKeyDown(kFleetListKey, exitPath.c_str());
    m_exit->addEventName(kCloseKey, "Action");
    m_exit->addEventName(kFleetListKey, "Action");
    // The order counts: resetPages() opens page 0, hideFleetLists() then hides all four lists and
    // picks the convoys, and only after that may the depot's request choose the cart trains, or it
    // would be overridden.
    resetPages();
    hideFleetLists();
    // Opened from the town's cart-train depot: the cart trains' list comes first.
    if (m_context.trekList.takeDepotPage()) {
        selectFleetList(2);
    }
    centerWindowBySize(*this, m_dialog);
    own->setScreen(this);

    // Connected only now that the elements are known to exist, because the handlers use the lists
    // and buttons directly.
    ControlParts::connectPart(own, m_exit->elementId(), GuiMessage::kPressed, this, &GuiConvoiList::onClosePressed);
    for (const auto& page : m_pages) {
        ControlParts::connectPart(own, page->elementId(), GuiMessage::kPressed, this, &GuiConvoiList::onPagePressed);
        ControlParts::connectPart(own, page->elementId(), GuiMessage::kFocus, this, &GuiConvoiList::onPageFocus);
        ControlParts::connectPart(own, page->elementId(), GuiMessage::kUnfocus, this, &GuiConvoiList::onPageUnfocus);
    }
    for (const auto& choice : m_switches) {
        ControlParts::connectPart(own, choice->elementId(), GuiMessage::kPressed, this, &GuiConvoiList::onSwitchPressed);
    }
    ControlParts::connectPart(own, m_lists[0]->elementId(), GuiMessage::kChanged, this, &GuiConvoiList::onConvoySelected);
    ControlParts::connectPart(own, m_lists[1]->elementId(), GuiMessage::kChanged, this, &GuiConvoiList::onShipSelected);
    ControlParts::connectPart(own, m_lists[2]->elementId(), GuiMessage::kChanged, this, &GuiConvoiList::onTrekSelected);
    ControlParts::connectPart(own, m_lists[3]->elementId(), GuiMessage::kChanged, this,
                              &GuiConvoiList::onCartTownSelected);
    for (const auto& sort : m_sorts) {
        ControlParts::connectPart(own, sort->elementId(), GuiMessage::kPressed, this, &GuiConvoiList::onSortPressed);
    }
    // The summary button and the two horizontal lists sit on the other pages but are connected
    // here once, not each time their page opens.
    ControlParts::connectPart(own, m_summary->elementId(), GuiMessage::kPressed, this, &GuiConvoiList::onSummaryPressed);
    ControlParts::connectPart(own, m_routeList->elementId(), GuiMessage::kChanged, this, &GuiConvoiList::onRouteSelected);
    ControlParts::connectPart(own, m_expeditionList->elementId(), GuiMessage::kChanged, this,
                              &GuiConvoiList::onExpeditionSelected);
    // Game signals need the player's message queue; without a player the window still opens, but
    // it is refreshed only by its own buttons and by updateAnimations().
    if (CGFxPlayer* gui = player()) {
        Core::MessageQueue& queue = gui->messageQueue();
        using Client::GuiSignalId;
        // The connection is stored with the movie's others, so it is held by the movie and not by
        // a member of this class.
        const auto connect = [&](GuiSignalId signal, void (GuiConvoiList::*handler)(const Core::Message&)) {
            own->connections().push_back(queue.connect(Client::GuiSignal::messageId(signal), this, handler));
        };
        connect(GuiSignalId::Convoy, &GuiConvoiList::onConvoySignal);
        connect(GuiSignalId::LaidUpShipRemoved, &GuiConvoiList::onLaidUpSignal);
        connect(GuiSignalId::FleetRow, &GuiConvoiList::onRowSignal);
        connect(GuiSignalId::FleetList, &GuiConvoiList::onListSignal);
        connect(GuiSignalId::ConvoyName, &GuiConvoiList::onNameSignal);
        connect(GuiSignalId::TownPresence, &GuiConvoiList::onPresenceSignal);
        connect(GuiSignalId::Carts, &GuiConvoiList::onCartsSignal);
        connect(GuiSignalId::Selection, &GuiConvoiList::onSelectionSignal);
        connect(GuiSignalId::ShipSelection, &GuiConvoiList::onShipSelectionSignal);
        own->connections().push_back(
            queue.connect(CGFxPlayer::kViewportChangedMessage, this, &GuiConvoiList::onViewportChanged));
    }
    return true;
}

// Hides the panels of every page first, because selectPage() hides only those of the page it
// leaves. Selecting page 0 then brings the list switches back.
void GuiConvoiList::resetPages()
{
    for (const char* panel : {"dialog.handelsroute._visible", "dialog.expedition._visible", "dialog.empty._visible",
                              "dialog.btns_switch._visible"}) {
        setVariableBool(panel, false);
    }
    selectPage(0);
}

// Hides all four lists, including one that selectPage() has just opened. On page 0 it then selects
// the convoys, so the remembered list number starts again at 0.
void GuiConvoiList::hideFleetLists()
{
    for (const auto& fleet : m_lists) {
        fleet->setShown(false);
    }
    if (m_page == 0) {
        selectFleetList(0);
    }
}

void GuiConvoiList::setPageLabel(std::int32_t page, bool lit)
{
    lightTabLabel(pageButton(page), lit);
}

// Hides what the page shows, unchecks its button and dims its label, but leaves m_page for the
// caller to change. An unknown page returns before the button is touched. m_fleetList is kept, so
// coming back to page 0 shows the same list as before.
void GuiConvoiList::leavePage(std::int32_t page)
{
    switch (page) {
    case 0:
        setVariableBool("dialog.btns_switch._visible", false);
        hideFleetList(m_fleetList);
        break;
    case 1:
        setVariableBool("dialog.handelsroute._visible", false);
        setVariableBool("dialog.empty._visible", false);
        break;
    case 2:
        setVariableBool("dialog.expedition._visible", false);
        setVariableBool("dialog.empty._visible", false);
        break;
    default: return;
    }
    if (GuiButton* pressed = pageButton(page)) {
        pressed->setChecked(false);
        pressed->updateState();
    }
    setPageLabel(page, false);
}

// Leaves the current page before entering the new one, since both share the empty text and the old
// page would otherwise hide what the new one has just shown. It also works for the page already
// open, which is then hidden and filled anew; resetPages() relies on that at the start.
void GuiConvoiList::selectPage(std::int32_t page)
{
    leavePage(m_page);
    m_page = page;
    if (GuiButton* pressed = pageButton(page)) {
        pressed->setChecked(true);
        pressed->updateState();
    }
    setPageLabel(page, true);
    switch (page) {
    case 0:
        setVariableBool("dialog.btns_switch._visible", true);
        setVariableBool("dialog.empty._visible", false);
        // Goes through the full selection again, so the list is refilled with whatever changed
        // while another page was open.
        selectFleetList(m_fleetList);
        break;
    case 1: showTradeRoutePage(); break;
    case 2: showExpeditionPage(); break;
    default: break;
    }
}

// Takes the list off the screen and releases its switch. The items stay in the list, which lets a
// later fill update them in place if their number has not changed.
void GuiConvoiList::hideFleetList(std::int32_t index)
{
    if (GuiList* fleet = list(index)) {
        fleet->setShown(false);
    }
    if (GuiButton* choice = switchButton(index)) {
        choice->setChecked(false);
        choice->updateState();
    }
}

// Hides the old list, remembers the new number, asks the proxy for the selected id of that kind,
// shows the list and fills it. An index outside 0 to 3 ends with nothing shown, though the number
// has been stored by then.
void GuiConvoiList::selectFleetList(std::int32_t index)
{
    hideFleetList(m_fleetList);
    m_fleetList = index;
    GuiList* fleet = list(index);
    if (fleet == nullptr) {
        return;
    }
    // The id has to be read before the fill below, which marks the item that carries it.
    switch (index) {
    case 0: m_selectedConvoy = m_context.convoy.selectedConvoyId(); break;
    case 1: m_selectedShip = m_context.convoy.selectedShipId(); break;
    case 2: m_selectedTrek = m_context.trekList.selectedTrekId(); break;
    default: m_selectedCartTown = m_context.trekList.selectedCartTownId(); break;
    }
    fleet->setShown(true);
    if (GuiButton* choice = switchButton(index)) {
        choice->setChecked(true);
        choice->updateState();
    }
    setVariableBool("dialog.empty._visible", false);
    switch (index) {
    case 0: fillConvoyList(); break;
    case 1: fillShipList(); break;
    case 2: fillTrekList(); break;
    default: fillCartList(); break;
    }
}

// Clears the arrow of the previous sort type and draws that of the new one. The list number is
// sortButton()'s: 0 convoys, 1 cart trains. Type 3, for example, gives key 1 and an odd value, so
// the barrel button shows its arrow down.
void GuiConvoiList::drawSortArrows(std::int32_t listIndex, std::int32_t sortType)
{
    // Types 0 and 1 belong to key 0, 2 and 3 to key 1, 6 and above to key 2. For 4 and 5 there is
    // no button: the -1 makes sortButton() return null and no arrow is touched.
    const auto keyOf = [](std::int32_t type) { return type < 2 ? 0 : type < 4 ? 1 : type >= 6 ? 2 : -1; };
    if (GuiButton* old = sortButton(listIndex, keyOf(m_arrowSort))) {
        old->gotoAndStopChild("button_set.arrow", "none");
    }
    m_arrowSort = sortType;
    if (GuiButton* current = sortButton(listIndex, keyOf(sortType))) {
        current->gotoAndStopChild("button_set.arrow", (sortType & 1) == 0 ? "up" : "down");
    }
}

// Copies a proxy row into an item and marks it changed. The id is copied too, so an existing item
// can take over a different convoy, which is what an in-place refill after a new sort order needs.
// The picture comes from the convoy's lead ship, asked for by id.
void GuiConvoiList::fillConvoyItem(ConvoiListItem& item, const Client::UiConvoyRow& row) const
{
    item.id = row.id;
    item.text.assign(row.name.view());
    item.changed = true;
    item.iconType = m_context.convoy.leadShipType(row.id);
    item.orderKind = row.status;
    item.townIndex = row.town;
    item.goods = row.cargoMark;
    item.cannons = static_cast<std::int32_t>(row.armedCapacity);
    item.ships = row.ships;
    item.crew = static_cast<std::int32_t>(row.sailors);
    item.targetTownIndex = row.target;
    item.condition = row.condition;
    item.days = row.days;
}

// The counterpart for cart trains: one fixed icon, and carts and guards in place of ships and
// crew. It likewise overwrites the id.
void GuiConvoiList::fillTrekItem(TreckListItem& item, const Client::UiFleetInfo& row) const
{
    item.id = row.id;
    item.text.assign(row.name.view());
    item.changed = true;
    item.iconType = kCartIcon;
    item.orderKind = row.orderKind;
    item.townIndex = row.townIndex;
    item.goods = row.load;
    item.carts = row.count;
    item.guards = row.crew;
    item.targetTownIndex = row.targetTownIndex;
    item.days = row.days;
}

// Releases whatever was pressed, then marks and selects the first item with the id. If no item has
// it, the list is left with nothing pressed. The rows are not redrawn here; the callers do that
// with fillRows() afterwards.
void GuiConvoiList::markSelected(GuiList& fleet, std::int32_t id)
{
    fleet.resetPressed();
    for (std::int32_t i = 0; i < fleet.itemCount(); ++i) {
        GuiListItem* item = fleet.itemAt(i);
        if (item->id == id) {
            item->selected = true;
            item->changed = true;
            fleet.selectIndex(i, -1, false);
            return;
        }
    }
}

// Gentler than markSelected() alone: with no id, or one that has left the list, it changes nothing
// and so does not release the pressed row.
void GuiConvoiList::selectRemembered(GuiList& fleet, std::int32_t id)
{
    if (id != -1 && fleet.findItemById(id) != nullptr) {
        markSelected(fleet, id);
    }
}

// Takes the convoy rows from the proxy in their sorted order. If their number differs from the
// list's the items are made anew; if it is the same, each item is overwritten in place, which also
// covers a changed order because id and name are replaced with the rest. Five rows over five
// items, say, allocate no new item.
void GuiConvoiList::fillConvoyList()
{
    GuiList& fleet = *m_lists[0];
    // Tells the cart-train proxy which kind is on show; fillTrekList() sets the opposite. Each
    // fill has to state its own side, since the flag outlives a change of list.
    m_context.trekList.setShowsCarts(false);
    drawSortArrows(0, m_context.convoy.sortKind());
    const std::vector<Client::UiConvoyRow>& rows = m_context.convoy.fleetRows();
    const Shared::DataMgr* rules = this->rules();
    if (static_cast<std::int32_t>(rows.size()) != fleet.itemCount()) {
        fleet.clear();
        for (const Client::UiConvoyRow& row : rows) {
            auto item = Core::makeRef<ConvoiListItem>(m_context.townList, row.id, row.name.data());
            fillConvoyItem(*item, row);
            fleet.addItem(item.get());
        }
    } else {
        for (std::size_t i = 0; i < rows.size(); ++i) {
            // The cast goes by type id and gives null for an item of another kind, which is then
            // passed over. The index is in range because both counts were found equal.
            auto* item = static_cast<ConvoiListItem*>(fleet.itemAt(static_cast<std::int32_t>(i))->cast(ConvoiListItem::kTypeId));
            if (item != nullptr) {
                fillConvoyItem(*item, rows[i]);
                // The days and the condition come from the convoy itself, as it stands now.
                item->condition = m_context.convoy.conditionFactor(rows[i].id);
                const Database::Convoy* convoy = m_context.convoy.convoyById(rows[i].id);
                // Arrival days are worked out only for order kind 0, and need both the rules and
                // the convoy. Otherwise the days copied from the row stand.
                if (rules != nullptr && convoy != nullptr && item->orderKind == 0) {
                    item->days = Shared::DbAccess::convoyArrivalDays(*rules, *convoy);
                }
            }
        }
    }
    selectRemembered(fleet, m_selectedConvoy);
    fleet.fillRows();
}

// Shows one of two things: the ships of the selected convoy if it is the player's own, or else the
// ships laid up. The list is rebuilt each time, since the same count may belong to a quite
// different set of ships. A ship is listed under the name of its type.
void GuiConvoiList::fillShipList()
{
    GuiList& fleet = *m_lists[1];
    m_context.trekList.setShowsCarts(false);
    fleet.clear();
    Client::UiProxyConvoy& convoys = m_context.convoy;
    const auto add = [&](const Client::UiShipRow& row, bool inConvoy, std::int32_t townIndex) {
        const Core::WideString name = Core::fromTextId(Client::shipTypeTextId(row.type));
        auto item = Core::makeRef<ShipsListItem>(m_context.townList, row.id, name.data());
        item->iconType = row.type;
        // The order kind tells the row which of the two cases it is drawn for: 3 for a ship in a
        // convoy, 1 for one laid up.
        item->orderKind = inConvoy ? 3 : 1;
        item->townIndex = townIndex;
        item->goods = row.cargoCapacity;
        item->cannons = row.guns;
        fleet.addItem(item.get());
    };
    // The town comes from the convoy's own row and is the same for each of its ships. A laid-up
    // ship has no convoy and brings its own town index.
    if (Database::Convoy* convoy = convoys.selectedOwnConvoy()) {
        std::vector<Client::UiShipRow> rows;
        convoys.shipRows(rows, convoy, false);
        Client::UiConvoyRow convoyRow;
        convoys.fillConvoyRow(convoyRow, *convoy);
        for (const Client::UiShipRow& row : rows) {
            add(row, true, convoyRow.town);
        }
    } else {
        for (const auto& laidUp : convoys.laidUpShips()) {
            add(laidUp.row, false, laidUp.townListIndex);
        }
    }
    selectRemembered(fleet, m_selectedShip);
    fleet.fillRows();
}

// Follows the same scheme as fillConvoyList(): rebuild on a different count, overwrite in place on
// an equal one. The sort arrows use list number 1, although the list itself is number 2 in
// m_lists.
void GuiConvoiList::fillTrekList()
{
    Client::UiProxyTrekList& treks = m_context.trekList;
    treks.setShowsCarts(true);
    drawSortArrows(1, static_cast<std::int32_t>(treks.sortType()));
    GuiList& fleet = *m_lists[2];
    const std::list<Client::UiFleetInfo>& rows = treks.rows();
    if (static_cast<std::int32_t>(rows.size()) != fleet.itemCount()) {
        fleet.clear();
        for (const Client::UiFleetInfo& row : rows) {
            auto item = Core::makeRef<TreckListItem>(m_context.townList, row.id, row.name.data());
            fillTrekItem(*item, row);
            fleet.addItem(item.get());
        }
    } else {
        // The proxy keeps its rows in a linked list, which cannot be indexed, so the item's
        // position is counted alongside.
        std::int32_t index = 0;
        for (const Client::UiFleetInfo& row : rows) {
            GuiListItem* found = fleet.itemAt(index++);
            auto* item = found != nullptr ? static_cast<TreckListItem*>(found->cast(TreckListItem::kTypeId)) : nullptr;
            if (item != nullptr) {
                fillTrekItem(*item, row);
                // The days left as the cart train travels now.
                item->days = treks.trekPathDays(row.id);
            }
        }
    }
    selectRemembered(fleet, m_selectedTrek);
    fleet.fillRows();
}

// One item for each town with free carts, its id being the town's, so that selecting a row selects
// a town. There is no sorting here, and hence no arrows to draw.
void GuiConvoiList::fillCartList()
{
    std::vector<Client::UiFreeCarts> towns;
    m_context.trekList.listFreeCarts(towns);
    const Shared::DataMgr* rules = this->rules();
    // Without the rules the capacity is taken as 0 and the items are still made.
    const std::int32_t cartCapacity = rules != nullptr ? rules->tradeSystem.cart.capacity : 0;
    GuiList& fleet = *m_lists[3];
    if (static_cast<std::int32_t>(towns.size()) != fleet.itemCount()) {
        fleet.clear();
        for (const Client::UiFreeCarts& town : towns) {
            fleet.addItem(
                makeFreeCartsItem(m_context.townList, town.townId, town.townListIndex, town.carts, cartCapacity).get());
        }
    } else {
        for (std::size_t i = 0; i < towns.size(); ++i) {
            GuiListItem* found = fleet.itemAt(static_cast<std::int32_t>(i));
            auto* item = found != nullptr ? static_cast<BaseListItem*>(found->cast(BaseListItem::kTypeId)) : nullptr;
            if (item != nullptr) {
                // A throwaway item is made by the same function as in a rebuild and its fields are
                // copied over, so text and amounts are worked out in one place. The list keeps its
                // old item, with its selected state untouched.
                const Core::RefPtr<BaseListItem> made = makeFreeCartsItem(
                    m_context.townList, towns[i].townId, towns[i].townListIndex, towns[i].carts, cartCapacity);
                item->id = made->id;
                item->text = made->text;
                item->townIndex = made->townIndex;
                item->goods = made->goods;
                item->changed = true;
            }
        }
    }
    selectRemembered(fleet, m_selectedCartTown);
    fleet.fillRows();
}

// Refreshes one row without going through the rest. It needs both the item in the list and the row
// in the proxy; if either is gone, nothing is changed, and a later refill settles the difference.
void GuiConvoiList::refreshConvoyRow(std::int32_t id)
{
    m_context.trekList.setShowsCarts(false);
    GuiListItem* found = m_lists[0]->findItemById(id);
    auto* item = found != nullptr ? static_cast<ConvoiListItem*>(found->cast(ConvoiListItem::kTypeId)) : nullptr;
    const auto& rows = m_context.convoy.fleetRows();
    const auto row = std::find_if(rows.begin(), rows.end(), [id](const Client::UiConvoyRow& r) { return r.id == id; });
    if (item == nullptr || row == rows.end()) {
        return;
    }
    // Selection and enabled state belong to the list and not to the convoy's data, so they are
    // carried across the copying.
    const bool selected = item->selected;
    const bool enabled = item->enabled;
    fillConvoyItem(*item, *row);
    item->selected = selected;
    item->enabled = enabled;
    m_lists[0]->fillRows();
}

// The same for a cart train, except that it leaves the proxy's note of which kind is on show
// alone.
void GuiConvoiList::refreshTrekRow(std::int32_t id)
{
    GuiListItem* found = m_lists[2]->findItemById(id);
    auto* item = found != nullptr ? static_cast<TreckListItem*>(found->cast(TreckListItem::kTypeId)) : nullptr;
    const auto& rows = m_context.trekList.rows();
    const auto row = std::find_if(rows.begin(), rows.end(), [id](const Client::UiFleetInfo& r) { return r.id == id; });
    if (item == nullptr || row == rows.end()) {
        return;
    }
    const bool selected = item->selected;
    const bool enabled = item->enabled;
    fillTrekItem(*item, *row);
    item->selected = selected;
    item->enabled = enabled;
    m_lists[2]->fillRows();
}

// The button's tooltip id holds the sort type for its next press. It goes to the proxy of the list
// on show and is then flipped in its lowest bit: the barrel button gives 2, then 3, then 2 again.
// The list is not refilled here; the fill methods read the order and the arrow back from the
// proxy.
void GuiConvoiList::sortBy(GuiButton* pressed)
{
    if (pressed == nullptr) {
        return;
    }
    const std::int32_t type = pressed->getTooltipId();
    if (m_fleetList != 0) {
        m_context.trekList.setSortType(static_cast<std::uint32_t>(type));
    } else {
        m_context.convoy.setSortKind(type);
    }
    pressed->setTooltipId(type ^ 1);
}

// Runs at each animation update while the convoys show, so it limits itself to the rows in view:
// from the first visible index, at most kListRows of them and not past the last item. Items
// further down catch up once they are scrolled into view.
void GuiConvoiList::updateConvoyRows()
{
    GuiList& fleet = *m_lists[0];
    Client::UiProxyConvoy& convoys = m_context.convoy;
    const Shared::DataMgr* rules = this->rules();
    const std::int32_t first = fleet.firstVisibleIndex();
    for (std::int32_t i = first; i < first + kListRows && i < fleet.itemCount(); ++i) {
        auto* item = static_cast<ConvoiListItem*>(fleet.itemAt(i)->cast(ConvoiListItem::kTypeId));
        if (item == nullptr) {
            continue;
        }
        // As in the in-place refill, only order kind 0 has its days worked out; the others keep
        // what their row gave them.
        if (item->orderKind == 0 && rules != nullptr) {
            if (const Database::Convoy* convoy = convoys.convoyById(item->id)) {
                item->days = Shared::DbAccess::convoyArrivalDays(*rules, *convoy);
                item->changed = true;
            }
        }
        // A convoy that no longer exists counts as condition 0, so its factor is never asked for.
        const double condition = item->id >= 0 && convoys.convoyById(item->id) != nullptr
                                     ? static_cast<double>(convoys.conditionFactor(item->id))
                                     : 0.0;
        // The condition moves a little at a time. The item is marked changed only once the
        // difference from the value on show exceeds the step; small changes add up, because the
        // comparison is with the shown value and not with the last measured one.
        if (std::fabs(condition - item->condition) > kConditionStep) {
            item->condition = condition;
            item->changed = true;
        }
    }
    fleet.fillRows();
}

// The cart trains' version of the same update, again for the rows in view alone. Condition plays
// no part here, just the days left.
void GuiConvoiList::updateTrekRows()
{
    GuiList& fleet = *m_lists[2];
    const std::int32_t first = fleet.firstVisibleIndex();
    for (std::int32_t i = first; i < first + kListRows && i < fleet.itemCount(); ++i) {
        auto* item = static_cast<TreckListItem*>(fleet.itemAt(i)->cast(TreckListItem::kTypeId));
        // Only a travelling cart train's days run; one standing in a town keeps its own.
        if (item != nullptr && item->orderKind == kTrekTravelling) {
            item->days = m_context.trekList.trekPathDays(item->id);
            item->changed = true;
        }
    }
    fleet.fillRows();
}

// Calls the base class first, then refreshes only what is on show. The ship list, the free carts
// and the expedition page have no branch here; they change on signals or when opened.
void GuiConvoiList::updateAnimations()
{
    GuiScreen::updateAnimations();
    if (m_page == 0 && m_fleetList == 0) {
        updateConvoyRows();
    } else if (m_page == 0 && m_fleetList == 2) {
        updateTrekRows();
    } else if (m_page == 1 && m_routeList->currentIndex() >= 0 && m_summary->entryId() != GuiTradeRouteButton::kNoEntry) {
        // Shows the same entry again so that the summary button takes up the current figures. It
        // is done only while a route is selected and the button has an entry to repeat.
        m_summary->show(m_summary->entryId(), m_summary->isConvoy());
    }
}

// Passes the release to the elements first. Button 2 then closes the window wherever it was
// released, yet the result is still the base class's, so closing does not count as handled by
// itself.
bool GuiConvoiList::onMouseUp(std::int32_t button, double x, double y)
{
    const bool handled = GuiScreen::onMouseUp(button, x, y);
    if (button == 2) {
        m_context.convoy.showFleetList(false);
    }
    return handled;
}

// The trade-route and expedition pages share this one text. The caller hides its own panel
// beforehand; the text itself is hidden again when the page is left.
void GuiConvoiList::showEmpty(const char* textId)
{
    showEmptyListText(m_emptyText.get(), this, true, 0.0, Core::fromTextId(textId));
}

// ---------------------------------------------------------------------------------------------
// The trade-route page.

void GuiConvoiList::fillTradeRouteEntries()
{
    // Keeps m_routeItems in step with the horizontal list, position by position, because
    // showTradeRouteDetails() turns the list's current index into one of these items to learn
    // whether it is a convoy. Both counts are compared with the new entries, and a difference in
    // either leads to a rebuild.
    std::vector<Client::UiTradeRouteEntry> entries;
    m_context.convoy.listTradeRouteEntries(entries);
    GuiListHorizontal& routes = *m_routeList;
    if (entries.size() != m_routeItems.size() || routes.itemCount() != static_cast<std::int32_t>(entries.size())) {
        routes.clear();
        m_routeItems.clear();
        for (const Client::UiTradeRouteEntry& entry : entries) {
            auto item = Core::makeRef<ConvoyTradeRouteListfeldItem>(entry.id, entry.name.data(),
                                                                    static_cast<std::int32_t>(kTitleColour),
                                                                    entry.convoy != 0);
            routes.addItemRecord(item.get());
            m_routeItems.push_back(item);
        }
    } else {
        for (std::size_t i = 0; i < entries.size(); ++i) {
            m_routeItems[i]->id = entries[i].id;
            m_routeItems[i]->text.assign(entries[i].name.view());
            m_routeItems[i]->isConvoy = entries[i].convoy;
        }
    }
    const std::int32_t convoy = m_context.convoy.selectedConvoyId();
    const std::int32_t trek = m_context.trekList.selectedTrekId();
    // With nothing selected in the game the page starts at the first route.
    if (convoy == -1 && trek == -1) {
        routes.select(0);
    } else {
        // The selected convoy's entry, or without one the selected cart train's.
        const std::uint8_t isConvoy = convoy != -1 ? 1 : 0;
        const std::int32_t wanted = convoy != -1 ? convoy : trek;
        for (std::size_t i = 0; i < entries.size(); ++i) {
            // Kind and id must both match, since a convoy and a cart train may carry the same
            // number. With convoy 7 selected, an entry for cart train 7 is passed over.
            if (entries[i].convoy == isConvoy && entries[i].id == wanted) {
                routes.select(static_cast<std::int32_t>(i));
            }
        }
    }
    // The selected convoy or cart train may have no trade route and so no entry. If the list then
    // has no current entry either, the first one is taken, so a list with entries does not stay
    // without a choice.
    if (routes.currentIndex() < 0 && routes.itemCount() > 0) {
        routes.select(0);
    }
}

// Refills the entries at each visit and then shows either the details or the text for no routes,
// never both.
void GuiConvoiList::showTradeRoutePage()
{
    fillTradeRouteEntries();
    if (m_routeList->itemCount() > 0) {
        setVariableBool("dialog.handelsroute._visible", true);
        setVariableBool("dialog.empty._visible", false);
        showTradeRouteDetails();
    } else {
        setVariableBool("dialog.handelsroute._visible", false);
        showEmpty("ID_GUI_TRADEROUTE_TITLE_NO_TRADEROUTES");
    }
}

// Finds the current entry, fetches its record and its load from the convoy or the cart-train
// proxy, and writes the value fields. Without a valid entry it still writes them, from a freshly
// made record and a load of 0 out of 0, so no figures of an earlier route stay on the page.
void GuiConvoiList::showTradeRouteDetails()
{
    const std::int32_t index = m_routeList->currentIndex();
    // The index is checked against the items as well, since the list may report none selected or a
    // position the items do not have.
    const ConvoyTradeRouteListfeldItem* entry =
        index >= 0 && index < static_cast<std::int32_t>(m_routeItems.size()) ? m_routeItems[static_cast<std::size_t>(index)].get()
                                                                            : nullptr;
    Client::UiRouteRecord record;
    std::int32_t load = 0;
    std::int32_t capacity = 0;
    if (entry != nullptr) {
        m_summary->show(entry->id, entry->isConvoy != 0);
        if (entry->isConvoy != 0) {
            Client::UiConvoyRow row;
            m_context.convoy.fillRouteRecord(entry->id, record);
            m_context.convoy.fillConvoyRowById(row, entry->id);
            load = row.cargoMark;
            capacity = row.capacity;
        } else {
            Client::UiFleetInfo row;
            m_context.trekList.fillRouteRecord(record, entry->id);
            m_context.trekList.fillTrekRow(row, entry->id);
            load = row.load;
            capacity = row.capacity;
        }
    }
    const auto write = [this](const char* path, const char* id, std::int32_t value) {
        setLocalizedNumberText(id, field(path), value);
    };
    const auto writeSigned = [this](const char* path, std::int32_t value) {
        setLocalizedSignedNumberText("ID_GUI_NUM_PLAYER_GOLD", field(path), value);
    };
    const auto writeText = [this](const char* path, const Core::WideString& text) {
        if (GuiTextField* target = field(path)) {
            target->setTextFormatted(text.view(), kAlignCentre, kBlack, false);
        }
    };
    constexpr const char* kGold = "ID_GUI_NUM_PLAYER_GOLD";
    constexpr const char* kThousand = "ID_GUI_NUM_THOUSAND";
    write("handelsroute.text_stadt", kThousand, record.stops);
    write("handelsroute.text_zeit", kThousand, record.lastRunDays);
    writeText("handelsroute.text_fass", pairText(load, capacity));
    write("handelsroute.details.text_menge_einkauf", kGold, record.bought);
    write("handelsroute.details.text_menge_verkauf", kGold, record.sold);
    // The trading margin alone: 900 sold and 600 bought give 300. Wages, repairs and stock
    // movements come in only with the run's total below.
    writeSigned("handelsroute.details.text_menge_gewinn", record.sold - record.bought);
    write("handelsroute.details.text_menge_von", kGold, record.fromStock);
    write("handelsroute.details.text_menge_in", kGold, record.intoStock);
    // Goods put into the player's stock count as gain and goods taken from it as cost: 100 in and
    // 80 out give 20.
    writeSigned("handelsroute.details.text_menge_bilanz", record.intoStock - record.fromStock);
    write("handelsroute.details.text_menge_lohn", kGold, record.wages);
    write("handelsroute.details.text_menge_rep", kGold, record.repairs);
    // The total of the run is the margin plus the stock balance less wages and repairs. With 900
    // sold, 600 bought, 100 into stock, 80 out of it, 50 wages and 20 repairs it comes to 250, the
    // same as 300 + 20 - 50 - 20.
    writeSigned("handelsroute.details.text_menge_fahrt", record.sold + record.intoStock - record.bought -
                                                              record.wages - record.repairs - record.fromStock);
    write("handelsroute.details.text_menge_ein", kThousand, record.loaded);
    write("handelsroute.details.text_menge_aus", kThousand, record.unloaded);
    write("handelsroute.details.text_menge_mitte", kThousand, record.averageLoad);
    // The town's name decides whether a heaviest load is known at all; without one a dash is
    // written, as a number with no place would say little. Inside this block load is the formatted
    // text and hides the current load above.
    if (!record.maxLoadTownName.isEmpty()) {
        Core::WideString text = Core::fromTextId("ID_GUI_TRADEROUTE_FMT_MAX_LOAD");
        const Core::WideString load = numberText("ID_GUI_NUM_SIMPLE", record.maxLoad);
        writeText("handelsroute.details.text_menge_hoch", Client::textReplaceArgs2(text, load, record.maxLoadTownName));
    } else {
        writeText("handelsroute.details.text_menge_hoch", Core::fromTextId("ID_DASH"));
    }
    writeSigned("handelsroute.result.text_menge_gewinn", record.marginPerDay);
    write("handelsroute.result.text_menge_tage", "ID_GUI_NUM_SIMPLE", record.activeDays);
    writeText("handelsroute.result.text_menge_schlacht", pairText(record.battlesA, record.battlesB));
}

// ---------------------------------------------------------------------------------------------
// The expedition page.

void GuiConvoiList::fillExpeditionEntries()
{
    // An unchanged number of expeditions is updated in place and the previous choice is looked up
    // again by id, since its position may have moved. A changed number rebuilds the list and
    // starts at the first entry. Either way m_selectedExpedition ends up equal to the list's
    // current id.
    std::vector<Client::UiExpeditionEntry> entries;
    m_context.convoy.listExpeditions(entries);
    GuiListHorizontal& expeditions = *m_expeditionList;
    if (entries.size() == m_expeditionItems.size() &&
        static_cast<std::int32_t>(entries.size()) == expeditions.itemCount()) {
        const std::int32_t previous = m_selectedExpedition;
        for (std::size_t i = 0; i < entries.size(); ++i) {
            m_expeditionItems[i]->id = entries[i].id;
            m_expeditionItems[i]->text.assign(entries[i].name.view());
        }
        for (std::size_t i = 0; i < entries.size(); ++i) {
            if (entries[i].id == previous) {
                expeditions.select(static_cast<std::int32_t>(i));
            }
        }
    } else {
        expeditions.clear();
        m_expeditionItems.clear();
        for (const Client::UiExpeditionEntry& entry : entries) {
            auto item = Core::makeRef<GuiListHorizontalItem>(false, entry.id, entry.name.data(),
                                                             static_cast<std::int32_t>(kTitleColour));
            expeditions.addItemRecord(item.get());
            m_expeditionItems.push_back(item);
        }
        expeditions.select(0);
    }
    // An empty list has no current id to ask for, so -1 is stored instead.
    m_selectedExpedition = expeditions.itemCount() > 0 ? expeditions.currentId() : -1;
}

// Refills the entries, then shows either the current expedition or a text that says why there is
// none. onExpeditionSelected() comes through here as well, so stepping to another entry renews the
// whole page.
void GuiConvoiList::showExpeditionPage()
{
    fillExpeditionEntries();
    if (m_expeditionList->itemCount() == 0) {
        setVariableBool("dialog.expedition._visible", false);
        // An empty page can mean two things: the player may send expeditions but has none under
        // way, or lacks the guild's privilege to do so. The texts differ accordingly.
        const bool privileged = m_context.guild.homePrivilege();
        showEmpty(privileged ? "ID_GUI_EXPEDITION_TITLE_NO_EXPEDITIONS" : "ID_GUI_EXPEDITION_TITLE_NO_RANK");
        return;
    }
    setVariableBool("dialog.expedition._visible", true);
    setVariableBool("dialog.empty._visible", false);
    Client::UiExpeditionInfo info;
    m_context.convoy.expeditionInfo(m_expeditionList->currentId(), info);
    const auto write = [this](const char* path, const Core::WideString& text) {
        if (GuiTextField* target = field(path)) {
            target->setTextFormatted(text.view(), kAlignCentre, kBlack, false);
        }
    };
    Core::WideString trade = Core::fromTextId("ID_GUI_TRADE_IN_TOWN");
    Core::textReplaceArg(trade, info.portName.view());
    // init() gave this heading its fixed label. It is overwritten here with the name of the town
    // the expedition trades in, in the title colour and not in the black of the values.
    if (GuiTextField* title = field("expedition.handel.text_handel")) {
        title->setTextFormatted(trade.view(), kAlignCentre, kTitleColour, false);
    }
    Database::GameDate sent;
    sent.fromStep(info.sentOn);
    write("expedition.text_datum", formatHudDate(sent));
    // One number serves both cases; whether the expedition has arrived decides which sentence it
    // is put into.
    write("expedition.text_tage", numberText(info.arrived ? "ID_GUI_EXPEDITION_FMT_TA" : "ID_GUI_EXPEDITION_FMT_ETA",
                                             info.days));
    write("expedition.text_ort", info.portName);
    // Each of the three slots appears in four groups: goods and amounts taken out and brought back
    // in groups 0 and 1, then the same goods with amount and price as sold and bought in groups 2
    // and 3.
    for (std::size_t i = 0; i < 3; ++i) {
        m_wares[0][i]->show(info.exportGoods[i], numberText("ID_GUI_NUM_SIMPLE", info.exportAmounts[i]));
        m_wares[1][i]->show(info.importGoods[i], numberText("ID_GUI_NUM_SIMPLE", info.importAmounts[i]));
        const auto traded = [](std::int32_t amount, std::int32_t price) {
            Core::WideString text = Core::fromTextId("ID_GUI_EXPEDITION_FMT_TRADE");
            Core::WideString gold = Core::fromTextId("ID_GUI_NUM_PLAYER_GOLD");
            Client::insertDecimalFirst(gold, static_cast<float>(price));
            return Client::textReplaceArgs2(text, numberText("ID_GUI_NUM_SIMPLE", amount), gold);
        };
        m_wares[2][i]->show(info.exportGoods[i], traded(info.soldAmounts[i], info.salePrices[i]));
        m_wares[3][i]->show(info.importGoods[i], traded(info.boughtAmounts[i], info.purchasePrices[i]));
    }
    // The number is formatted first and then inserted into the percentage text as text, so the
    // sign and its placing come from the localised string.
    const auto percentage = [&](const char* path, std::int32_t value) {
        Core::WideString text = Core::fromTextId("ID_GUI_NUM_PERCENTAGE");
        Core::textReplaceArg(text, numberText("ID_GUI_NUM_SIMPLE", value).view());
        if (GuiTextField* target = field(path)) {
            target->setTextFormatted(text.view(), kAlignCentre, kBlack, true);
        }
    };
    percentage("expedition.text_prozent_export", info.exportLoad);
    percentage("expedition.text_prozent_import", info.importLoad);
    if (GuiTextField* result = field("expedition.bilanz.text_info")) {
        // The sentence is picked by sign and a result of exactly 0 takes the positive one. The
        // amount goes in as it is, so a loss is passed with its minus.
        Core::WideString text =
            Core::fromTextId(info.result < 0 ? "ID_GUI_EXPEDITION_TEXT_RESULT_NEGATIVE" : "ID_GUI_EXPEDITION_TEXT_RESULT_POSITIVE");
        Core::textReplaceArg(text, numberText("ID_GUI_NUM_PLAYER_GOLD", info.result).view());
        // The result is set as HTML text by a call that takes only the text, so the alignment has
        // to be set beforehand.
        result->setVerticalAlignCenter();
        result->setAlignment(kAlignCentre);
        result->setHtmlText(text.view());
    }
}

// ---------------------------------------------------------------------------------------------
// Handlers.

std::int32_t GuiConvoiList::indexOf(const Core::Message& message, const GuiButton* const* buttons,
                                    std::size_t count) const
{
    // Compares the message's sender with each button's element id and returns the position in the
    // array, which is why callers must list the buttons in page or list order. Null buttons are
    // skipped; -1 means the message came from none of them.
    for (std::size_t i = 0; i < count; ++i) {
        if (buttons[i] != nullptr && senderId(message) == buttons[i]->elementId()) {
            return static_cast<std::int32_t>(i);
        }
    }
    return -1;
}

// Does not take the window down itself but asks the convoy proxy to hide the fleet list, as the
// mouse button in onMouseUp() does, so both ways of closing run through the same call.
void GuiConvoiList::onClosePressed(const Core::Message&)
{
    m_context.convoy.showFleetList(false);
}

void GuiConvoiList::onPagePressed(const Core::Message& message)
{
    const GuiButton* buttons[] = {m_pages[0].get(), m_pages[1].get(), m_pages[2].get()};
    const std::int32_t page = indexOf(message, buttons, 3);
    // Pressing the open page again is ignored; selectPage() would otherwise hide and refill it for
    // nothing.
    if (page >= 0 && page != m_page) {
        selectPage(page);
    }
}

// Lights the label while the button has the focus, whether or not its page is the open one.
void GuiConvoiList::onPageFocus(const Core::Message& message)
{
    const GuiButton* buttons[] = {m_pages[0].get(), m_pages[1].get(), m_pages[2].get()};
    setPageLabel(indexOf(message, buttons, 3), true);
}

// Takes the light away again unless the button is checked, so the open page's label stays lit
// after the focus has passed over it.
void GuiConvoiList::onPageUnfocus(const Core::Message& message)
{
    const GuiButton* buttons[] = {m_pages[0].get(), m_pages[1].get(), m_pages[2].get()};
    const std::int32_t page = indexOf(message, buttons, 3);
    const GuiButton* pressed = pageButton(page);
    setPageLabel(page, pressed != nullptr && pressed->isChecked());
}

// The button's position is the list number. The list already on show is left alone, which spares a
// full refill.
void GuiConvoiList::onSwitchPressed(const Core::Message& message)
{
    const GuiButton* buttons[] = {m_switches[0].get(), m_switches[1].get(), m_switches[2].get(), m_switches[3].get()};
    const std::int32_t index = indexOf(message, buttons, 4);
    if (index >= 0 && index != m_fleetList) {
        selectFleetList(index);
    }
}

// Passes the row's id to the proxy. If the list has no current item it passes -1, so releasing the
// row also clears the selection in the game.
void GuiConvoiList::onConvoySelected(const Core::Message&)
{
    const GuiListItem* current = m_lists[0]->currentItem();
    m_context.convoy.selectConvoyById(current != nullptr ? current->id : -1);
}

// Unlike the convoys, no current item leaves the proxy's selected ship as it was.
void GuiConvoiList::onShipSelected(const Core::Message&)
{
    const GuiListItem* current = m_lists[1]->currentItem();
    if (current != nullptr) {
        m_context.convoy.selectShipById(current->id);
    }
}

// Works like the convoys: no current row clears the selected cart train with -1.
void GuiConvoiList::onTrekSelected(const Core::Message&)
{
    const GuiListItem* current = m_lists[2]->currentItem();
    m_context.trekList.selectTrekById(current != nullptr ? current->id : -1);
}

// The item's id is the town's. As with the ships, an empty choice is not passed on.
void GuiConvoiList::onCartTownSelected(const Core::Message&)
{
    const GuiListItem* current = m_lists[3]->currentItem();
    if (current != nullptr) {
        m_context.trekList.selectCartTown(current->id);
    }
}

// Looks through the buttons of both lists by element id and stops at the first match. Which proxy
// gets the sort type is decided in sortBy() by the list on show.
void GuiConvoiList::onSortPressed(const Core::Message& message)
{
    for (const auto& sort : m_sorts) {
        if (senderId(message) == sort->elementId()) {
            sortBy(sort.get());
            return;
        }
    }
}

// Selects in the game whatever the summary stands for. The kind has to be asked first, since the
// id alone does not tell a convoy from a cart train.
void GuiConvoiList::onSummaryPressed(const Core::Message&)
{
    if (m_summary->entryId() == GuiTradeRouteButton::kNoEntry) {
        return;
    }
    if (m_summary->isConvoy()) {
        m_context.convoy.selectConvoyById(m_summary->entryId());
    } else {
        m_context.trekList.selectTrekById(m_summary->entryId());
    }
}

void GuiConvoiList::onRouteSelected(const Core::Message&) { showTradeRouteDetails(); }

void GuiConvoiList::onExpeditionSelected(const Core::Message&)
{
    // The id must be stored before the page is shown again: the refill selects the entry with the
    // stored id, so the old one would bring the list straight back to the previous expedition.
    m_selectedExpedition = m_expeditionList->currentId();
    showExpeditionPage();
}

// Matters only on the fleet page, since the other pages are filled when they are opened. Of its
// lists, the convoys and the cart trains are refilled.
void GuiConvoiList::onConvoySignal(const Core::Message&)
{
    if (m_page != 0) {
        return;
    }
    if (m_fleetList == 0) {
        fillConvoyList();
    } else if (m_fleetList == 2) {
        fillTrekList();
    }
}

// Laid-up ships appear in the ship list alone, so any other view needs no refresh now and is
// filled when it is next selected.
void GuiConvoiList::onLaidUpSignal(const Core::Message&)
{
    if (m_page == 0 && m_fleetList == 1) {
        fillShipList();
    }
}

// The first argument tells the kind of fleet and the second the id of the row. A message without
// arguments reads as 0 and -1.
void GuiConvoiList::onRowSignal(const Core::Message& message)
{
    // A cart train's change refreshes its row while the cart trains show; only a convoy's change
    // touches the convoy rows and the information the proxies ask for.
    if (argumentA(message) == Client::FleetListSignal::kTreks) {
        if (m_fleetList == 2) {
            refreshTrekRow(argumentB(message));
        }
        return;
    }
    refreshConvoyRow(argumentB(message));
}

// A change of the convoys also refills the ship list, because that shows either a convoy's ships
// or those laid up. Any other kind goes to the cart trains or the free carts. What is not on show
// is left until it is opened.
void GuiConvoiList::onListSignal(const Core::Message& message)
{
    if (m_page != 0) {
        return;
    }
    if (argumentA(message) == Client::FleetListSignal::kConvoys) {
        if (m_fleetList == 0) {
            fillConvoyList();
        } else if (m_fleetList == 1) {
            fillShipList();
        }
    } else if (m_fleetList == 2) {
        fillTrekList();
    } else if (m_fleetList == 3) {
        fillCartList();
    }
}

// The message is not asked which fleet was renamed; the selected one of the kind on show is
// refreshed, its name being copied with the rest of the row.
void GuiConvoiList::onNameSignal(const Core::Message&)
{
    if (m_page != 0) {
        return;
    }
    if (m_fleetList == 0) {
        refreshConvoyRow(m_context.convoy.selectedConvoyId());
    } else if (m_fleetList == 2) {
        refreshTrekRow(m_context.trekList.selectedTrekId());
    }
}

// Refills the two lists that deal with ships. The cart lists have a signal of their own below.
void GuiConvoiList::onPresenceSignal(const Core::Message&)
{
    if (m_page == 0 && m_fleetList == 0) {
        fillConvoyList();
    } else if (m_page == 0 && m_fleetList == 1) {
        fillShipList();
    }
}

// Carts joining or leaving a cart train change both the trains and the free carts in the towns, so
// whichever of the two lists is on show is refilled.
void GuiConvoiList::onCartsSignal(const Core::Message&)
{
    if (m_page == 0 && m_fleetList == 2) {
        fillTrekList();
    } else if (m_page == 0 && m_fleetList == 3) {
        fillCartList();
    }
}

// Reads the selected id from the proxies and not from the message, so the row marked agrees with
// the game whichever screen made the choice. -1 releases the pressed row, any other id is marked,
// and the rows are then redrawn in both cases.
void GuiConvoiList::onSelectionSignal(const Core::Message&)
{
    GuiList* fleet = list(m_fleetList);
    if (m_page != 0 || fleet == nullptr) {
        return;
    }
    std::int32_t id = -1;
    switch (m_fleetList) {
    case 0: id = m_context.convoy.selectedConvoyId(); break;
    case 1: id = m_context.convoy.selectedShipId(); break;
    case 2: id = m_context.trekList.selectedTrekId(); break;
    default: id = m_context.trekList.selectedCartTownId(); break;
    }
    if (id == -1) {
        fleet->resetPressed();
    } else {
        markSelected(*fleet, id);
    }
    fleet->fillRows();
}

// Handles only the case that no ship is selected any more and releases the row. It does so
// whatever list is on show, so the ship list holds no pressed row when it is opened next.
void GuiConvoiList::onShipSelectionSignal(const Core::Message&)
{
    if (m_context.convoy.selectedShipId() == -1) {
        m_lists[1]->resetPressed();
        m_lists[1]->fillRows();
    }
}

// Uses the size stored in init(), with its 12 and 18 already taken off, so the window keeps the
// same offset from the centre in any viewport.
void GuiConvoiList::onViewportChanged(const Core::Message&) { centerWindowBySize(*this, m_dialog); }

} // namespace NGFxGUI
