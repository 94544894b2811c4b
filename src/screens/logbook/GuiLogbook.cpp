/*
 * Runs the logbook window, whose five tabs each show one panel clip of the movie. init binds the
 * clips, gives up if a required one is absent, selects the start page and connects the handlers
 * last. selectTab hides the old panel, shows the new one and calls that page's fill method, which
 * reads a proxy of the context and swaps the panel for the shared empty text when there is no
 * data. List items carry the data and write it into their row clips in fillRow. Signals, lists and
 * mouse events refill a page only while m_page says it is showing.
 */
#include "screens/logbook/GuiLogbook.h"

#include "client/GuiSignal.h"
#include "client/GuiSignalDispatcher.h"
#include "client/Ui/ScreenTexts.h"
#include "database/World/GameDate.h"
#include "client/Ui/UiProxyLogbook.h"
#include "client/Ui/UiProxyStatistics.h"
#include "core/TextPlaceholders.h"
#include "l10n/L10n.h"
#include "platform/movie/MovieView.h"
#include "services/gui/CGFxPlayer.h"
#include "services/gui/Elements/GuiControlParts.h"
#include "services/gui/Elements/GuiListHorizontal.h"
#include "services/gui/Elements/GuiScrollText.h"
#include "services/gui/GuiMessage.h"
#include "services/gui/GuiMissions.h"
#include "services/gui/GuiMovieBase.h"
#include "services/gui/GuiTooltipp.h"
#include "services/gui/ScreenHelpers.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <span>
#include <string>

namespace NGFxGUI {

static_assert(GuiLogbook::kTypeId == 0x51C63C57u);

namespace {

constexpr const char* kClickSound = GuiButton::kDefaultClickSound;
constexpr const char* kOpenSound = "vl/gui/window/open";
// Every bit but the sign bit is set; this is the mouse mask the graph area is registered with.
constexpr std::int32_t kAllMouse = 0x7FFFFFFF;
constexpr std::uint32_t kAlignLeft = 0;
constexpr std::uint32_t kAlignRight = 1;
constexpr std::uint32_t kAlignCentre = 2;
constexpr std::uint32_t kWhite = 0xFFFFFF;
constexpr std::uint32_t kBlack = 0;
constexpr std::uint32_t kAxisColour = 0x6E4330;
constexpr std::int32_t kCloseTooltip = 67;
// One past the last index of kEventLabels (0 to 28), so it has no label. The advisor page drops it
// together with 0, and a row without events sends it as its code when chosen.
constexpr std::int32_t kEmptyCode = 29;
// The lists' row widths in movie units.
constexpr double kAdvisorRowWidth = 524.0;
constexpr double kInfoRowWidth = 331.0;
constexpr double kAchievementRowWidth = 558.0;
constexpr const char* kMissionPanel = "_level0.logbook.dialog.auftraege";
constexpr const char* kGraphClip = "_level0.logbook.dialog.statistik.statistik.statistik";

// The index is the town number, so the order is data: 0 is "edinborough", 10 is "luebeck", 39 is
// "kaunas". Moving an entry shows the wrong frame for a town without any error.
constexpr const char* kTownLabels[] = {
    "edinborough", "scarborough", "boston",  "london",      "bruegge",   "haarlem",  "groningen", "koeln",
    "bremen",      "hamburg",     "luebeck", "rostock",     "ripen",     "flensburg", "aalborg",  "naevsted",
    "bergen",      "stavanger",   "oslo",    "stockholm",   "goeteborg", "malmoe",   "alhus",     "visby",
    "stettin",     "danzig",      "thorn",   "koenigsberg", "riga",      "reval",    "helsinki",  "novgorod",
    "nimwegen",    "minden",      "berlin",  "erfurt",      "posen",     "warschau", "breslau",   "kaunas"};
// Indexed by the ship type of a convoy row. Types 2 and 7 share the "kogge" frame, and 8 is the
// cart's "karren".
constexpr const char* kShipLabels[] = {"schnigge",   "kraier",  "kogge", "holk", "hansekogge",
                                       "flusskogge", "kraveel", "kogge", "karren"};
// Indexed by event code, 0 to 28. Some frames serve two codes: "sea" is 0 and 6, "route" 22 and
// 26, "stop" 23 and 27. The first twelve match MarkerLabels::kTownEvents of the HUD markers.
constexpr const char* kEventLabels[] = {"sea",    "siege",  "pest",   "frozen", "hunger",     "rats",   "sea",
                                        "frost",  "draught", "storm", "fire",   "harbourfee", "ship",   "goods",
                                        "worker", "depot",  "prod",   "idle",   "shelter",    "poor",   "material",
                                        "health", "route",  "stop",   "church", "treck",      "route",  "stop",
                                        "cart"};

// The page number indexes kPanels, kTabPaths, kTabTexts and m_tabs alike, so a page can only be
// moved in all of them and in the page constants together.
constexpr const char* kPanels[GuiLogbook::kPages] = {"dialog.berater", "dialog.auftraege", "dialog.infos",
                                                     "dialog.bilanz", "dialog.statistik"};
// Two tabs sit in the upper bar and three in the lower one; init hides the upper bar's third
// button, which belongs to no page.
constexpr const char* kTabPaths[GuiLogbook::kPages] = {"bg.buttons_oben.button_0", "bg.buttons_oben.button_1",
                                                       "bg.buttons_unten.button_0", "bg.buttons_unten.button_1",
                                                       "bg.buttons_unten.button_2"};
constexpr const char* kTabTexts[GuiLogbook::kPages] = {"ID_GUI_LOGBOOK_ADVISOR", "ID_GUI_LOGBOOK_MISSIONS",
                                                       "ID_GUI_LOGBOOK_INFOS", "ID_GUI_LOGBOOK_RESULT",
                                                       "ID_GUI_LOGBOOK_STATISTIC"};
// Row i is captioned from here and filled from balance.pairs[i], so this order has to follow the
// order of the balance's pairs.
constexpr const char* kResultNames[GuiLogbook::kResultRows] = {
    "ID_GUI_LOGBOOK_RESULT_TRADE",      "ID_GUI_LOGBOOK_RESULT_OFFICETRADE", "ID_GUI_LOGBOOK_RESULT_TRADEROUTE",
    "ID_GUI_LOGBOOK_RESULT_RENT",       "ID_GUI_LOGBOOK_RESULT_WAGES",       "ID_GUI_LOGBOOK_RESULT_TAX",
    "ID_GUI_LOGBOOK_RESULT_SHIPS_COST", "ID_GUI_LOGBOOK_RESULT_OFFICES",     "ID_GUI_LOGBOOK_RESULT_OTHER",
    "ID_GUI_LOGBOOK_RESULT_SUM"};
constexpr const char* kSeaCounters[GuiLogbook::kCounterRows] = {
    "ID_GUI_LOGBOOK_RESULT_SEA_SHIPS",   "ID_GUI_LOGBOOK_RESULT_SEA_CARTS",   "ID_GUI_LOGBOOK_RESULT_SEA_CONVOIS",
    "ID_GUI_LOGBOOK_RESULT_SEA_SAILORS", "ID_GUI_LOGBOOK_RESULT_SEA_CANNONS", "ID_GUI_LOGBOOK_RESULT_SEA_ROUTE"};
// The row's index into balance.further, because the rows are not shown in the order of the
// counters: row 3 (sailors) reads counter 5, row 4 (cannons) counter 3 and row 5 (routes) counter
// 4.
constexpr std::size_t kSeaCounterOrder[GuiLogbook::kCounterRows] = {0, 1, 2, 5, 3, 4};
// These rows read balance.further from index 6 on in plain order, so row 0 is counter 6 and row 5
// is counter 11.
constexpr const char* kTownCounters[GuiLogbook::kCounterRows] = {
    "ID_GUI_LOGBOOK_RESULT_TOWN_FACTORIES", "ID_GUI_LOGBOOK_RESULT_TOWN_HOUSING",
    "ID_GUI_LOGBOOK_RESULT_TOWN_STORAGE",   "ID_GUI_LOGBOOK_RESULT_TOWN_WORKER",
    "ID_GUI_LOGBOOK_RESULT_TOWN_RENTER",    "ID_GUI_LOGBOOK_RESULT_TOWN_SECURITY"};
// The position is the statistic kind: it becomes the id of the item in the kinds list, goes to the
// proxy as the series kind and also indexes kUnitTexts.
constexpr const char* kKindTexts[GuiLogbook::kStatisticKinds] = {
    "ID_GUI_LOGBOOK_STATISTIC_GOLD",  "ID_GUI_LOGBOOK_STATISTIC_HOUSING", "ID_GUI_LOGBOOK_STATISTIC_FACTORIES",
    "ID_GUI_LOGBOOK_STATISTIC_SHIPS", "ID_GUI_LOGBOOK_STATISTIC_CARTS",   "ID_GUI_LOGBOOK_STATISTIC_CONVOIS",
    "ID_GUI_LOGBOOK_STATISTIC_STORAGE"};
// The unit of each statistic kind; the carts count in carts of their own.
constexpr const char* kUnitTexts[GuiLogbook::kStatisticKinds] = {
    "ID_GUI_LOGBOOK_STATISTIC_UNIT_GOLD", "ID_GUI_LOGBOOK_STATISTIC_UNIT_NUM",   "ID_GUI_LOGBOOK_STATISTIC_UNIT_NUM",
    "ID_GUI_LOGBOOK_STATISTIC_UNIT_NUM",  "ID_GUI_LOGBOOK_STATISTIC_UNIT_CARTS", "ID_GUI_LOGBOOK_STATISTIC_UNIT_NUM",
    "ID_GUI_LOGBOOK_STATISTIC_UNIT_BARREL"};

// False for null as well as for an element that was made but whose clip is not in the movie, which
// is what lets init test both failures at once.
bool bound(const GuiElement* element) { return element != nullptr && element->clip().isDisplayObject(); }

Core::WideString text(const char* id) { return Core::fromTextId(id); }

// Makes a string of its own, so the result can outlive the wide string it was read from; items and
// event tips store such copies.
std::u16string plain(const Core::WideString& text) { return std::u16string(text.view()); }

Core::WideString decimal(std::int32_t value)
{
    Core::WideString text;
    text.format(u"%d", static_cast<int>(value));
    return text;
}

template <std::size_t N>
const char* labelAt(const char* const (&labels)[N], std::int32_t index)
{
    // The sign is tested before the cast, and N comes from the table itself, so an index of -1 or
    // N gives null instead of a read outside the array.
    return index >= 0 && static_cast<std::size_t>(index) < N ? labels[index] : nullptr;
}

// Shows the frame label on the icon clip of the element's child; false (and nothing shown)
// without the label or the clip.
bool showLabel(GuiElement& row, const std::string& child, const char* label)
{
    // Without a label the clip is left at the frame it had, so the caller has to hide the icon if
    // the old frame would mislead.
    movie::MovieView* view = row.view();
    if (label == nullptr || view == nullptr) {
        return false;
    }
    row.gotoAndStopChild(child.c_str(), label);
    // The label is read back from the clip instead of trusting the jump, so true means that the
    // icon stands at the wanted frame.
    return view->labelOf(std::string(row.getPath()) + "." + child) == label;
}

} // namespace

// These three lookups return null outside their tables, for example for town 40, and showLabel
// accepts that null.
const char* advisorTownLabel(std::int32_t town) { return labelAt(kTownLabels, town); }
const char* advisorShipLabel(std::int32_t type) { return labelAt(kShipLabels, type); }
const char* advisorEventLabel(std::int32_t code) { return labelAt(kEventLabels, code); }

// ---------------------------------------------------------------------------------------------
// The advisor rows.

AdvisorListItem::AdvisorListItem(std::int32_t id, const char16_t* text)
    : GuiListItem(id, 0, text, static_cast<std::int32_t>(kAlignLeft))
{
}

// Writes the item into a row clip: the base class does the common part, then one of the two
// leading icons is chosen by convoy, and the event icons follow if the row is an
// AdvisorListElement.
void AdvisorListItem::fillRow(GuiListElement* row, bool force)
{
    if (row == nullptr) {
        return;
    }
    GuiListItem::fillRow(row, force);
    row->setVariableBool("button_set.icon_town._visible", !convoy);
    row->setVariableBool("button_set.icon_konvoi._visible", convoy);
    if (!convoy) {
        // The town icon was made visible just above, so it is hidden again when its town has no
        // frame; otherwise it would show whatever frame it last stopped at.
        if (!showLabel(*row, "button_set.icon_town.icon", advisorTownLabel(icon))) {
            row->setVariableBool("button_set.icon_town._visible", false);
        }
    } else if (const char* ship = advisorShipLabel(icon)) {
        showLabel(*row, "button_set.icon_konvoi.icon", ship);
    }
    // Another kind of row has no event icons or mask, so it is left with the base text and the
    // leading icon.
    auto* element = guiCast<AdvisorListElement>(row);
    if (element == nullptr) {
        return;
    }
    element->setMaskRecord(recordId);
    for (std::size_t i = 0; i < kEvents; ++i) {
        // Inside the loop this name hides the item's own icon field, which holds the town or ship
        // index.
        GuiFocusElement* icon = element->eventIcon(i);
        if (icon == nullptr) {
            continue;
        }
        icon->setTooltipData(recordId);
        // Rows fill their event icons from the first: with two events, icons 0 and 1 are shown and
        // the rest are hidden. Events beyond kEvents have no icon.
        if (i < events.size()) {
            icon->setShown(true);
            showLabel(*icon, "icon", advisorEventLabel(events[i].code));
            icon->setTooltipId(events[i].code);
        } else {
            // An item can be refilled in place with fewer events than before, so the icons left
            // over must be hidden and lose their tooltip id.
            icon->setShown(false);
            icon->setTooltipId(-1);
        }
    }
}

AdvisorListElement::AdvisorListElement(const char* path, std::int32_t elementId)
    : ClipListElement(path, elementId, OnBind::Keep)
{
}

// Creates the row's children and routes the mouse of its covering parts back to the row. The
// presses the list needs reach it through the mask, because onPassOn turns them into the row's
// own.
void AdvisorListElement::bindChildren()
{
    const auto icon = [&](const std::string& name) {
        return add<GuiFocusElement>(name, kRowMouse, 0, ControlParts::freshElementId());
    };
    m_ship = icon("icon_konvoi");
    m_town = icon("icon_town");
    for (std::size_t i = 0; i < m_events.size(); ++i) {
        // The clips are numbered from 1 and the array from 0, so m_events[0] is "icon_event_1".
        m_events[i] = icon("icon_event_" + std::to_string(i + 1));
        // No tooltip code yet; fillRow sets one when the item has an event for this icon.
        m_events[i]->setTooltipId(-1);
        // Its focus shows the advisor tooltip of the icon's code for the row's record.
        GuiTooltipp::attach(0, m_events[i].get(), nullptr, GuiTooltipp::kTownStatus);
        // The icons pass on their wheel alone; their focus is kept for their own tooltip.
        connect(*m_events[i], GuiMessage::kMouseWheel, &AdvisorListElement::onPassOn);
    }
    m_mask = add<GuiMouseControlButton>("button_mask", kRowMouse, ControlParts::freshElementId(), 0, kClickSound);
    // These four kinds have to match the branches of onPassOn, whose last branch takes whatever is
    // not focus, unfocus or press for a wheel.
    for (const std::int32_t kind : {GuiMessage::kFocus, GuiMessage::kPressed, GuiMessage::kUnfocus,
                                    GuiMessage::kMouseWheel}) {
        connect(*m_mask, kind, &AdvisorListElement::onPassOn);
    }
}

// Drops the references taken in bindChildren. onPassOn tests m_mask for this reason and falls back
// to id 0.
void AdvisorListElement::releaseChildren()
{
    m_ship = nullptr;
    m_town = nullptr;
    m_events = {};
    m_mask = nullptr;
}

// The mask's focus, press and wheel are the row's own.
void AdvisorListElement::onPassOn(const Core::Message& message)
{
    const std::int32_t id = m_mask ? m_mask->elementId() : 0;
    if (message.id() == GuiMessage::messageId(id, GuiMessage::kFocus)) {
        focus();
    } else if (message.id() == GuiMessage::messageId(id, GuiMessage::kUnfocus)) {
        unfocus();
    } else if (message.id() == GuiMessage::messageId(id, GuiMessage::kPressed)) {
        press(true);
    } else {
        // Reached by the mask's wheel and also by that of the event icons, whose message ids carry
        // their own element ids and so match none of the tests above.
        post(GuiMessage::kMouseWheel);
    }
}

// ---------------------------------------------------------------------------------------------
// The info and achievement rows.

InfoListItem::InfoListItem(std::int32_t id, const char16_t* title, std::int32_t kind)
    : GuiListItem(id, 0, title, static_cast<std::int32_t>(kAlignLeft)), kind(kind)
{
}

// Lets the base class fill the row and then writes the text again as HTML in the item's colour, so
// the order of the two steps decides which look remains.
void InfoListItem::fillRow(GuiListElement* row, bool force)
{
    if (row == nullptr) {
        return;
    }
    GuiListItem::fillRow(row, force);
    // The text child is made sure of first, as the two calls below use it without a test of their
    // own.
    if (row->ensureTextChild()) {
        row->textChild()->setElement("verticalAlign", "center");
        row->textChild()->setHtmlTextColored(text, static_cast<std::uint32_t>(colour));
    }
}

AchievementListElement::AchievementListElement(const char* path, std::int32_t elementId)
    : ClipListElement(path, elementId, OnBind::Keep)
{
}

void AchievementListElement::bindChildren()
{
    add<GuiFocusElement>("icon", kRowMouse, 0, ControlParts::freshElementId());
    const std::pair<const char*, std::uint32_t> fields[] = {{"text_date", kAlignCentre},
                                                            {"text_info", kAlignLeft},
                                                            {"text_points", kAlignCentre},
                                                            {"progress_bar.mctext", kAlignCentre}};
    for (const auto& [name, alignment] : fields) {
        // A single space shows nothing but gives the field its alignment and colour before the
        // first real text arrives.
        addText(name)->setTextFormatted(u" ", alignment, kBlack, false);
    }
}

// ---------------------------------------------------------------------------------------------
// The screen.

GuiLogbook::GuiLogbook(const char* path, const Context& context) : GuiScreen(path), m_context(context)
{
    setOpenSound(kOpenSound);
}

GuiLogbook::~GuiLogbook() = default;


// Gives null for a page outside 0 to kPages - 1, so the -1 that tabOf returns for a foreign
// message can be passed straight in.
GuiButton* GuiLogbook::tab(std::int32_t page) const
{
    return page >= 0 && page < kPages ? m_tabs[static_cast<std::size_t>(page)].get() : nullptr;
}

// Builds the elements, checks the required ones and only then registers the graph, fixes the
// layout, fills the lists, selects the first page and connects the handlers. It returns false at
// the check, before any handler is connected.
bool GuiLogbook::init()
{
    const std::string dialog = std::string(getPath()) + ".dialog.";
    const auto at = [&dialog](const char* relative) { return dialog + relative; };
    const auto button = [&](const char* relative) {
        return Core::RefPtr<GuiButton>(
            createButton(at(relative).c_str(), ControlParts::freshElementId(), 0, kClickSound));
    };
    const auto field = [&](const std::string& relative) {
        return Core::RefPtr<GuiTextField>(createTextField(at(relative.c_str()).c_str()));
    };

    // 1. The buttons, the tooltip elements, the texts and the lists.
    m_close = button("bg.button_exit");
    for (std::int32_t page = 0; page < kPages; ++page) {
        m_tabs[static_cast<std::size_t>(page)] = button(kTabPaths[page]);
    }
    m_switch = button("statistik.statistik.button_switch_horiz");
    const std::string graphPath = at("statistik.statistik.button_statistik");
    // Made directly and not through createButton, so it is not yet known to the movie; it is
    // registered by hand further down, once its clip has been found.
    m_graph = Core::makeRef<GuiMouseControlButton>(graphPath.c_str(), ControlParts::freshElementId(), 0, kClickSound);
    // Emptied first, so that running init again does not pile up a second set of tooltip elements.
    m_tooltips.clear();
    m_tooltips.emplace_back(createTooltipElement(at("bg.button_info").c_str(), this, 19, 9, 19,
                                                 ControlParts::freshElementId()));
    m_tooltips.emplace_back(createTooltipElement(at("bilanz.einnahmen_ausgaben.button_info").c_str(), this, 44, 9,
                                                 44, ControlParts::freshElementId()));
    m_tooltips.emplace_back(createTooltipElement(at("bilanz.einnahmen_ausgaben.icon_30").c_str(), this, 98, 0, 98,
                                                 ControlParts::freshElementId()));
    m_tooltips.emplace_back(createTooltipElement(at("bilanz.einnahmen_ausgaben.icon_10").c_str(), this, 97, 0, 97,
                                                 ControlParts::freshElementId()));
    m_headline = field("bg.headline");
    m_details = Core::RefPtr<GuiScrollText>(
        createScrollText(at("infos.info_details.scrolltext").c_str(), ControlParts::freshElementId(), 0));
    m_advisorNote = field("berater.text_info");
    m_emptyText = field("empty.text_info");
    m_resultHeadline = field("bilanz.einnahmen_ausgaben.headline");
    // The row's three fields share one chart clip, for example "chart_3.text_name",
    // "chart_3.text_30" and "chart_3.text_10".
    for (std::int32_t i = 0; i < kResultRows; ++i) {
        const std::string chart = "bilanz.einnahmen_ausgaben.chart_" + std::to_string(i) + ".";
        m_resultNames[static_cast<std::size_t>(i)] = field(chart + "text_name");
        m_result30[static_cast<std::size_t>(i)] = field(chart + "text_30");
        m_result10[static_cast<std::size_t>(i)] = field(chart + "text_10");
    }
    for (std::int32_t i = 0; i < kCounterRows; ++i) {
        const std::string chart = "bilanz.konvois.chart_" + std::to_string(i) + ".";
        m_counterNames[static_cast<std::size_t>(i)] = field(chart + "text_name");
        m_counterValues[static_cast<std::size_t>(i)] = field(chart + "text_value");
    }
    m_unit = field("statistik.statistik.text_vert.mctext");
    m_period = field("statistik.statistik.text_horiz");
    const char* corners[] = {"statistik.statistik.text_top_left.mctext", "statistik.statistik.text_top_right.mctext",
                             "statistik.statistik.text_bottom_left.mctext",
                             "statistik.statistik.text_bottom_right.mctext"};
    // The order is top left, top right, bottom left, bottom right, and fillStatisticLabels lists
    // its four texts in the same order.
    for (std::size_t i = 0; i < m_corners.size(); ++i) {
        m_corners[i] = field(corners[i]);
    }
    const char* achievements[] = {"text_last", "text_date", "text_name", "text_points", "text_num"};
    for (std::size_t i = 0; i < m_achievementTexts.size(); ++i) {
        m_achievementTexts[i] = field(std::string("achievements.achievements_info.") + achievements[i]);
    }
    // The row factory has to produce AdvisorListElement rows, since AdvisorListItem::fillRow casts
    // to that type before it fills the event icons and the mask.
    m_advisorList = createList(at("berater.list_berater").c_str(), ControlParts::freshElementId(),
                               &ClipListElement::create<AdvisorListElement>, kAdvisorRows, 1, kListFlags);
    m_infoList = createList(at("infos.list_infos").c_str(), ControlParts::freshElementId(),
                            GuiList::defaultRowFactory(), kInfoRows, 1, kInfoListFlags);
    // This list and the two horizontal ones below are left out of the required set, so a movie
    // without them still opens and later code tests them for null.
    m_achievementList = createList(at("achievements.list_achievements").c_str(), ControlParts::freshElementId(),
                                   &ClipListElement::create<AchievementListElement>, kAchievementRows, 1, kListFlags);
    m_kinds = createListHorizontal(at("statistik.info").c_str(), ControlParts::freshElementId(), 0);
    m_modes = createListHorizontal(at("bilanz.konvois.list_mode").c_str(), ControlParts::freshElementId(), 0);

    // 2. The required set.
    const movie::MovieView* instance = view();
    // The graph element is not registered yet, so bound() cannot vouch for it; the movie is asked
    // for the clip at its path instead.
    const bool graphClip = instance != nullptr && instance->getVariable(graphPath).isDisplayObject();
    // What is collected here is used later without a null test, so an element taken out of this
    // set needs such tests wherever it is used.
    std::vector<const GuiElement*> required = {m_close.get(),      m_switch.get(),      m_headline.get(),
                                               m_details.get(),    m_advisorNote.get(), m_emptyText.get(),
                                               m_resultHeadline.get(), m_unit.get(),    m_period.get(),
                                               m_advisorList.get(), m_infoList.get()};
    for (const auto* group : {&m_resultNames, &m_result30, &m_result10}) {
        for (const auto& element : *group) {
            required.push_back(element.get());
        }
    }
    for (const auto* group : {&m_counterNames, &m_counterValues}) {
        for (const auto& element : *group) {
            required.push_back(element.get());
        }
    }
    for (const auto& element : m_tabs) {
        required.push_back(element.get());
    }
    for (const auto& element : m_corners) {
        required.push_back(element.get());
    }
    for (const auto& element : m_achievementTexts) {
        required.push_back(element.get());
    }
    GuiMovieBase* own = movie();
    // The last exit with false. From here on the tabs, texts, the two main lists and the movie are
    // known to exist.
    if (!graphClip || own == nullptr || !std::all_of(required.begin(), required.end(), bound)) {
        return false;
    }

    // 3. The graph area and the close keys.
    own->addElementByPath(graphPath.c_str(), m_graph.get(), true, kAllMouse);
    const std::string closePath = at("bg.button_exit");
    // Ties each close key to the exit button's path, so the keys act through the button and need
    // no handler of their own here.
    for (const std::uint32_t key : kCloseKeys) {
        mapKeyDown(static_cast<std::int32_t>(key), closePath.c_str());
        m_close->addEventName(static_cast<std::int32_t>(key), "Action");
    }

    // 4. The mission panel, with the empty-page text.
    m_missions = Core::makeRef<GuiMissions>(kMissionPanel);
    own->addElementByPath(kMissionPanel, m_missions.get(), false, 0);
    // The mission panel borrows the shared empty text. If it cannot start, m_missions becomes
    // null, and selectTab then shows that page without refreshing it.
    if (!m_missions->init(GuiMissions::kLogbook, 0, 5, m_emptyText.get(), false)) {
        m_missions.reset();
    }

    // 6. The window size; 7. the upper tabs without their third.
    m_window.width = getVariableNumber("dialog.bg._width", 0.0) - 12.0;
    m_window.height = getVariableNumber("dialog.bg._height", 0.0) - 18.0;
    // The upper bar has room for three buttons but carries two tabs, so the third and its
    // highlight are hidden.
    setVariableBool("dialog.bg.buttons_oben.button_2._visible", false);
    setVariableBool("dialog.bg.over_3._visible", false);
    const double upperWidth = getVariableNumber("dialog.bg.buttons_oben._width", 0.0);
    const double upperX = getVariableNumber("dialog.bg.buttons_oben._x", 0.0);
    // Moves the bar right by half of the freed third, which centres the two tabs left. With a
    // width of 300 they take 200, the spare 100 is halved, and the bar moves by 50.
    setVariableNumber("dialog.bg.buttons_oben._x", upperX + (upperWidth - 2.0 * upperWidth / 3.0) * 0.5);

    // 8. The close button's tooltip; 9. the graph's norm line and the lists' row widths.
    m_close->setTooltipId(kCloseTooltip);
    attachCloseButtonTooltip(m_close.get(), this);
    setVariableBool("dialog.statistik.statistik.statistik.norm_line._visible", false);
    m_advisorList->setRowWidth(kAdvisorRowWidth);
    m_infoList->setRowWidth(kInfoRowWidth);
    if (m_achievementList) {
        m_achievementList->setRowWidth(kAchievementRowWidth);
    }

    m_headline->setTextFormatted(text("ID_GUI_LOGBOOK").view(), kAlignCentre, kHeadlineColour, false);
    m_resultHeadline->setTextFormatted(text("ID_GUI_LOGBOOK_RESULT_COSTS").view(), kAlignCentre, kTitleColour, false);
    for (std::int32_t page = 0; page < kPages; ++page) {
        m_tabs[static_cast<std::size_t>(page)]->setTextFormatted(text(kTabTexts[page]).view(), kAlignCentre, kBlack,
                                                                  false);
    }
    for (std::int32_t i = 0; i < kResultRows; ++i) {
        m_resultNames[static_cast<std::size_t>(i)]->setTextFormatted(text(kResultNames[i]).view(), kAlignLeft,
                                                                     kWhite, false);
    }
    m_achievementTexts[0]->setTextFormatted(text("ID_GUI_LOGBOOK_ACHIEVEMENTS_LAST").view(), kAlignLeft, kWhite,
                                            false);
    // The achievements panel is not in kPanels, so changing tabs does not touch it; it has to be
    // hidden by hand.
    setVariableBool("dialog.achievements._visible", false);

    // 10. Centring, the opening steps, the events.
    centerWindowBySizeAlt(*this, m_window);
    if (m_kinds) {
        // Taken from the proxy so that the window opens with the kind chosen last there, and the
        // list selection, which uses the kind as its id, agrees with it.
        m_statisticKind = m_context.statistics.seriesKind();
        m_kinds->clear();
        for (std::int32_t kind = 0; kind < kStatisticKinds; ++kind) {
            m_kinds->addItem(kind, text(kKindTexts[kind]).view().data(), static_cast<std::int32_t>(kTitleColour),
                             false);
        }
        m_kinds->selectById(m_statisticKind);
    }
    m_resultMode = 0;
    if (m_modes) {
        m_modes->clear();
        m_modes->addItem(0, text("ID_GUI_LOGBOOK_RESULT_TITLE_SEA").view().data(),
                         static_cast<std::int32_t>(kTitleColour), false);
        m_modes->addItem(1, text("ID_GUI_LOGBOOK_RESULT_TITLE_COMPANY").view().data(),
                         static_cast<std::int32_t>(kTitleColour), false);
        m_modes->select(0);
    }
    // Starts from no visible panel, because selectTab hides just the page it leaves and not the
    // others.
    for (const char* panel : kPanels) {
        setVariableBool((std::string(panel) + "._visible").c_str(), false);
    }
    setVariableBool("dialog.achievements._visible", false);
    setVariableBool("dialog.empty._visible", false);
    // Asked for before the first page is filled; when the Advisor signal comes, onAdvisorSignal
    // fills the advisor page again if it is showing.
    m_context.logbook.requestAdvisorData();
    const std::int32_t start = m_context.window.startPage();
    // The window's start page is honoured for infos and missions; every other value opens the
    // advisor page.
    selectTab(start == kInfosPage || start == kMissionsPage ? start : kAdvisorPage);
    own->setScreen(this);

    // The handlers are connected after the first page has been selected, so none of them can run
    // before m_page, the lists and the graph range are set up.
    ControlParts::connectPart(own, m_close->elementId(), GuiMessage::kPressed, this, &GuiLogbook::onClosePressed);
    for (const auto& tabButton : m_tabs) {
        ControlParts::connectPart(own, tabButton->elementId(), GuiMessage::kPressed, this, &GuiLogbook::onTabPressed);
        ControlParts::connectPart(own, tabButton->elementId(), GuiMessage::kFocus, this, &GuiLogbook::onTabFocus);
        ControlParts::connectPart(own, tabButton->elementId(), GuiMessage::kUnfocus, this, &GuiLogbook::onTabUnfocus);
    }
    ControlParts::connectPart(own, m_switch->elementId(), GuiMessage::kPressed, this, &GuiLogbook::onSwitchPressed);
    ControlParts::connectPart(own, m_graph->elementId(), GuiMessage::kMouseMove, this, &GuiLogbook::onGraphMove);
    ControlParts::connectPart(own, m_graph->elementId(), GuiMessage::kUnfocus, this, &GuiLogbook::onGraphLeft);
    ControlParts::connectPart(own, m_advisorList->elementId(), GuiMessage::kChanged, this,
                              &GuiLogbook::onAdvisorSelected);
    ControlParts::connectPart(own, m_infoList->elementId(), GuiMessage::kChanged, this, &GuiLogbook::onInfoSelected);
    if (m_kinds) {
        ControlParts::connectPart(own, m_kinds->elementId(), GuiMessage::kChanged, this, &GuiLogbook::onKindChanged);
    }
    if (m_modes) {
        ControlParts::connectPart(own, m_modes->elementId(), GuiMessage::kChanged, this, &GuiLogbook::onModeChanged);
    }
    // Without a player there is no message queue, and the logbook then works without refreshing on
    // signals. The connections are kept in the movie's list and not in this screen.
    if (CGFxPlayer* player = this->player()) {
        Core::MessageQueue& queue = player->messageQueue();
        own->connections().push_back(queue.connect(Client::GuiSignal::messageId(Client::GuiSignalId::Advisor), this,
                                                   &GuiLogbook::onAdvisorSignal));
        own->connections().push_back(queue.connect(Client::GuiSignal::messageId(Client::GuiSignalId::NewDay), this,
                                                   &GuiLogbook::onNewDaySignal));
        own->connections().push_back(
            queue.connect(CGFxPlayer::kViewportChangedMessage, this, &GuiLogbook::onViewportChanged));
    }
    return true;
}

// The base class gets the release first, then button 2 closes the logbook. The result is the
// base's answer alone, so closing does not mark the release as handled.
bool GuiLogbook::onMouseUp(std::int32_t button, double x, double y)
{
    const bool handled = GuiScreen::onMouseUp(button, x, y);
    if (button == 2) {
        closeLogbook();
    }
    return handled;
}

void GuiLogbook::releaseClip()
{
    // Both tooltips belong to GuiTooltipp and not to this screen's clip, so they are hidden first
    // and do not stay behind when the clip goes.
    GuiTooltipp::hide(GuiTooltipp::mouseTooltip(), -1);
    GuiTooltipp::hide(GuiTooltipp::infoTooltip(), -1);
    GuiScreen::releaseClip();
}

// Closing just tells the window's proxy that the logbook is no longer open; the screen takes
// nothing down itself.
void GuiLogbook::closeLogbook()
{
    m_context.window.setOpen(false, Client::UiProxyLogbookWindow::kPlainPage);
}

// ---- Pages ----

void GuiLogbook::setTabLook(std::int32_t page, bool lit)
{
    lightTabLabel(tab(page), lit);
}

// Undoes what selectTab did for a page. A page out of range is ignored, which also covers a
// selectTab call made while no page is current.
void GuiLogbook::deselectPage(std::int32_t page)
{
    if (page < 0 || page >= kPages) {
        return;
    }
    setVariableBool((std::string(kPanels[page]) + "._visible").c_str(), false);
    setVariableBool("dialog.empty._visible", false);
    if (page == kInfosPage) {
        m_infoList->resetPressed();
    }
    m_tabs[static_cast<std::size_t>(page)]->setChecked(false);
    setTabLook(page, false);
}

// Leaves the current page and enters the given one. Choosing the page already showing is allowed
// and refills it; onTabPressed filters out that case.
void GuiLogbook::selectTab(std::int32_t page)
{
    if (page < 0 || page >= kPages) {
        return;
    }
    deselectPage(m_page);
    m_page = page;
    // Shown before the page is filled, since the fill methods hide the panel again when they have
    // no data. The other way round would lay the panel over the empty text.
    setVariableBool((std::string(kPanels[page]) + "._visible").c_str(), true);
    m_tabs[static_cast<std::size_t>(page)]->setChecked(true);
    setTabLook(page, true);
    switch (page) {
    case kAdvisorPage: fillAdvisorPage(); break;
    case kMissionsPage:
        if (m_missions) {
            m_missions->refresh();
        }
        break;
    case kInfosPage: fillInfoPage(); break;
    case kResultPage: fillResultPage(); break;
    default: fillStatisticPage(); break;
    }
}

void GuiLogbook::placeEmptyText()
{
    // Nothing is measured for a hidden text, so callers have to show the clip first, as showEmpty
    // does.
    if (!getVariableBool("dialog.empty._visible")) {
        return;
    }
    // Has to come before the height is read, because the height depends on the text just written.
    m_emptyText->autoSize();
    const double height = m_emptyText->getVariableNumber("_height", 0.0);
    // Keeps the lower edge at 670 and lets the text grow upwards: a height of 100 puts the top at
    // 570, and the mask call below gets 550, 20 units higher.
    m_emptyText->setVariableNumber("_y", 670.0 - height);
    updateScrollMask(670.0 - height - 20.0, this, "dialog.empty");
}

// The order matters: placeEmptyText returns early while the clip is hidden, and it measures the
// text, so both are set before it runs.
void GuiLogbook::showEmpty(const Core::WideString& words)
{
    setVariableBool("dialog.empty._visible", true);
    m_emptyText->setTextFormatted(words.view(), kAlignCentre, kWhite, false);
    placeEmptyText();
}

// Shows the advisor's entries, or one of two messages when there are none. With an unchanged
// number of entries the existing items are rewritten in place, otherwise the list is rebuilt. It
// runs on entering the page and on each Advisor signal while the page shows.
void GuiLogbook::fillAdvisorPage()
{
    std::vector<Client::AdvisorEntry> entries;
    bool production = false;
    m_context.logbook.advisorEntries(entries, production);
    setVariableBool("dialog.berater._visible", !entries.empty());
    setVariableBool("dialog.empty._visible", entries.empty());
    if (entries.empty()) {
        showEmpty(text(production ? "ID_GUI_LOGBOOK_ADVISOR_ALL_OK" : "ID_GUI_LOGBOOK_ADVISOR_NO_PRODUCTION_ALL_OK"));
        return;
    }
    m_advisorNote->setTextFormatted(text("ID_GUI_LOGBOOK_ADVISOR_INFO").view(), kAlignCentre, kWhite, false);
    m_advisorNote->setElement("verticalAlign", "center");
    const auto eventsOf = [&](const Client::AdvisorEntry& entry) {
        std::vector<AdvisorListItem::Event> events;
        for (const std::int32_t code : entry.codes) {
            // Codes that stand for no event get no icon: codes 0, 2 and 29 leave a single event
            // with code 2.
            if (code == 0 || code == kEmptyCode) {
                continue;
            }
            Core::WideString tip;
            m_context.logbook.townStatusText(code, entry.recordId, tip);
            events.push_back({plain(tip), code});
        }
        return events;
    };
    // Equal counts are enough for reuse, even if the entries differ, because the text, record,
    // icon and events of a reused item are overwritten below.
    const bool sameCount = m_advisorList->itemCount() == static_cast<std::int32_t>(entries.size());
    if (!sameCount) {
        m_advisorList->clear();
    }
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const Client::AdvisorEntry& entry = entries[i];
        AdvisorListItem* item = nullptr;
        if (sameCount) {
            GuiListItem* existing = m_advisorList->itemAt(static_cast<std::int32_t>(i));
            item = existing != nullptr ? static_cast<AdvisorListItem*>(existing->cast(AdvisorListItem::kTypeId))
                                       : nullptr;
            // An item that is absent or of another type is passed over and keeps what it shows.
            if (item == nullptr) {
                continue;
            }
            item->text = plain(entry.text);
            // The text was replaced behind the list's back, so the item is flagged before fillRows
            // runs.
            item->changed = true;
        } else {
            auto made = Core::makeRef<AdvisorListItem>(static_cast<std::int32_t>(i), plain(entry.text).c_str());
            item = made.get();
            // The fields below are written through the raw pointer after made has gone out of
            // scope, so this relies on the list holding a reference of its own.
            m_advisorList->addItem(item);
        }
        item->recordId = entry.recordId;
        // Whatever is not a town row counts as a convoy, and its icon number is then looked up
        // among the ships and not the towns.
        item->convoy = entry.kind != Client::UiProxyLogbook::kTownRow;
        item->icon = entry.icon;
        item->events = eventsOf(entry);
    }
    m_advisorList->fillRows();
}

// Rebuilds the list of messages from the window's proxy and then shows the details of the current
// one, or the empty text when there are no messages.
void GuiLogbook::fillInfoPage()
{
    m_infoList->clear();
    const std::int32_t entries = m_context.window.entryCount();
    setVariableBool("dialog.infos._visible", entries > 0);
    setVariableBool("dialog.empty._visible", entries == 0);
    if (entries == 0) {
        showEmpty(text("ID_GUI_LOGBOOK_NO_INFOS"));
        return;
    }
    // The newest entry first.
    for (std::int32_t i = entries - 1; i >= 0; --i) {
        std::int32_t kind = 0;
        Core::WideString title;
        Core::WideString words;
        std::uint32_t value = 0;
        m_context.window.infoEntry(i, kind, title, words, value);
        // The item's id is the entry's index in the proxy and not its row: three entries give rows
        // with the ids 2, 1, 0. showSelectedInfo passes that id back to infoEntry.
        m_infoList->addItem(Core::makeRef<InfoListItem>(i, plain(title).c_str(), kind).get());
    }
    m_infoList->fillRows();
    showSelectedInfo();
}

// Brings the right side in line with the current row: nothing chosen hides the details, a film
// (kind 1) is played, and another kind shows its text. m_selectedInfo ends as the item's id, or
// -1.
void GuiLogbook::showSelectedInfo()
{
    const double listTop = getVariableNumber("dialog.infos.list_infos._y", 0.0);
    // Hides the details and writes a single space to the empty text, so no older message remains
    // visible in their place.
    const auto noDetails = [&] {
        setVariableBool("dialog.infos.info_details._visible", false);
        showEmptyListText(m_emptyText.get(), this, true, listTop, Core::WideString(u" "));
    };
    GuiListItem* current = m_infoList->currentItem();
    auto* item = current != nullptr ? static_cast<InfoListItem*>(current->cast(InfoListItem::kTypeId)) : nullptr;
    if (item == nullptr || item->id < 0) {
        noDetails();
        m_selectedInfo = -1;
        return;
    }
    if (!item->selected) {
        item->selected = true;
        item->changed = true;
    }
    m_infoList->fillRows();
    if (item->kind == 1) {
        noDetails();
        // onInfoSelected sets the flag and this branch clears it, so one choice plays the film at
        // most once.
        if (m_playOnSelect) {
            m_context.window.playInfoMovie(item->id);
        }
        m_playOnSelect = false;
        // The film's row can be chosen again at once.
        item->selected = false;
        item->changed = true;
        m_infoList->resetPressed();
        m_infoList->fillRows();
        m_selectedInfo = item->id;
        return;
    }
    setVariableBool("dialog.empty._visible", false);
    std::int32_t kind = 0;
    Core::WideString title;
    Core::WideString words;
    std::uint32_t value = 0;
    m_context.window.infoEntry(item->id, kind, title, words, value);
    m_details->setText(words.view());
    setVariableBool("dialog.infos.info_details._visible", true);
    m_selectedInfo = item->id;
}

// Fills the two gold columns from one balance, the long period into the "30" fields and the short
// one into the "10" fields, and then the counters below them.
void GuiLogbook::fillResultPage()
{
    Client::UiBalance balance;
    const bool filled = m_context.statistics.fillBalance(balance);
    setVariableBool("dialog.bilanz._visible", filled);
    setVariableBool("dialog.empty._visible", !filled);
    if (!filled) {
        showEmpty(text("ID_GUI_LOGBOOK_RESULT_NO_DATA"));
        return;
    }
    for (std::size_t i = 0; i < static_cast<std::size_t>(kResultRows); ++i) {
        m_result30[i]->setTextFormatted(formatPlayerGold(balance.pairs[i].longPeriod).view(), kAlignCentre,
                                        kWhite, false);
        m_result10[i]->setTextFormatted(formatPlayerGold(balance.pairs[i].shortPeriod).view(), kAlignCentre,
                                        kWhite, false);
    }
    fillResultCounters();
}

void GuiLogbook::fillResultCounters()
{
    // The balance is fetched again because onModeChanged calls this method alone, without
    // fillResultPage before it.
    Client::UiBalance balance;
    if (!m_context.statistics.fillBalance(balance)) {
        return;
    }
    // The id of the chosen item is the mode: 0 for sea, 1 for the company. Without the mode list
    // the sea counters are shown.
    const std::int32_t mode = m_modes ? m_modes->currentId() : 0;
    m_resultMode = mode;
    if (mode == 1) {
        setVariableBool("dialog.bilanz.konvois.chart_5._visible", true);
    }
    for (std::size_t row = 0; row < static_cast<std::size_t>(kCounterRows); ++row) {
        const char* name = mode == 1 ? kTownCounters[row] : kSeaCounters[row];
        // Picks the counter for the row: in mode 1 row 2 reads counter 6 + 2 = 8, while in sea
        // mode row 3 goes through kSeaCounterOrder to counter 5.
        const std::size_t counter = mode == 1 ? 6 + row : kSeaCounterOrder[row];
        m_counterNames[row]->setTextFormatted(text(name).view(), kAlignLeft, kWhite, false);
        m_counterValues[row]->setTextFormatted(decimal(balance.further[counter]).view(), kAlignCentre, kWhite,
                                               false);
    }
}

// The graph's step and value ranges.
struct StatisticRange {
    // The dates at the graph's left and right edges; as steps they become the range in which
    // onGraphMove finds the date under the mouse.
    Database::GameDate start;
    Database::GameDate end;
    // The values at the graph's lower and upper edges, used for the corner texts and by
    // graphValueAt.
    std::int32_t minimum = 0;
    std::int32_t maximum = 0;
};

// Draws the series of m_statisticKind and labels its axes, or shows the empty text when the proxy
// has no chart.
void GuiLogbook::fillStatisticPage()
{
    Client::UiStatistic chart;
    chart.clear();
    // Set before fillChart, which is asked for a chart without being told the kind.
    m_context.statistics.setSeriesKind(m_statisticKind);
    const bool filled = m_context.statistics.fillChart(chart);
    setVariableBool("dialog.statistik._visible", filled);
    if (!filled) {
        showEmptyListText(m_emptyText.get(), this, true, 0.0, text("ID_GUI_LOGBOOK_NO_STATISTIC"));
        return;
    }
    // A single space replaces the message that an earlier call without data may have left.
    showEmptyListText(m_emptyText.get(), this, true, getVariableNumber("dialog.statistik.statistik._y", 0.0),
                      Core::WideString(u" "));
    drawStatisticGraph(this, kGraphClip, chart.months, chart.pointsPerMonth, chart.minimum, chart.maximum,
                       chart.series);
    // Besides the corner texts this stores the range that the mouse tooltip reads, so it must run
    // whenever the graph is drawn anew.
    fillStatisticLabels(StatisticRange{chart.start, chart.currentMonth, chart.minimum, chart.maximum});
    m_period->setTextFormatted(text(m_context.statistics.allMonths() ? "ID_GUI_GUILDHALL_STATISTICS_TIME_ALL"
                                                                  : "ID_GUI_GUILDHALL_STATISTICS_TIME_12")
                                   .view(),
                               kAlignRight, kAxisColour, false);
    // Keeps the index inside kUnitTexts even if the kind is not one of the list's, for example -1,
    // which takes the unit of kind 0.
    const std::int32_t kind = std::clamp(m_statisticKind, 0, kStatisticKinds - 1);
    m_unit->setTextFormatted(text(kUnitTexts[kind]).view(), kAlignRight, kAxisColour, false);
    m_unit->setElement("multiline", true);
}

void GuiLogbook::fillStatisticLabels(const StatisticRange& range)
{
    // The range is kept as steps, which can be interpolated like plain numbers, whereas years and
    // months cannot.
    m_firstStep = static_cast<std::int32_t>(range.start.toStep());
    m_lastStep = static_cast<std::int32_t>(range.end.toStep());
    m_minimum = range.minimum;
    m_maximum = range.maximum;
    const auto corner = [&](std::int32_t value, const Database::GameDate& date) {
        Core::WideString words = text("ID_GUI_GUILDHALL_STATISTICS_MINMAX_VALUE");
        Core::WideString gold = text("ID_GUI_NUM_PLAYER_GOLD");
        Core::textReplaceArg(gold, decimal(value).view());
        char month[32];
        // The text ids count months from 00, so month 3 uses "ID_GUI_MONTH_SHORT_02"; the lower
        // bound keeps a month of 0 from giving a negative number.
        std::snprintf(month, sizeof month, "ID_GUI_MONTH_SHORT_%02d", std::max(0, date.month() - 1));
        Core::textReplaceArgs(words, {plain(gold), plain(text(month)), plain(decimal(date.year()))});
        return words;
    };
    // The maximum goes to the top corners and the minimum to the bottom, the start to the left and
    // the end to the right, in the order of m_corners.
    const Core::WideString texts[] = {corner(m_maximum, range.start), corner(m_maximum, range.end),
                                      corner(m_minimum, range.start), corner(m_minimum, range.end)};
    for (std::size_t i = 0; i < m_corners.size(); ++i) {
        m_corners[i]->setTextFormatted(texts[i].view(), kAlignCentre, kWhite, false);
    }
}

// Turns a distance below the graph's top edge into a value: 0 gives the maximum, kGraphHeight the
// minimum.
std::int32_t GuiLogbook::graphValueAt(double fromTop) const
{
    const double fy = fromTop / kGraphHeight;
    // Linear between the two, with 0.5 added before the cut to round. With a range of 0 to 200, a
    // quarter of the way down gives 200 * 0.75 + 0.5 = 150.5, cut to 150.
    return static_cast<std::int32_t>(std::trunc(m_minimum + (m_maximum - m_minimum) * (1.0 - fy) + 0.5));
}

// ---- Events ----

std::int32_t GuiLogbook::tabOf(const Core::Message& message) const
{
    // One handler serves the five tabs, so the sender is found by comparing the message id with
    // those of each tab's press, focus and unfocus. No match gives -1.
    for (std::int32_t page = 0; page < kPages; ++page) {
        const std::int32_t id = m_tabs[static_cast<std::size_t>(page)]->elementId();
        for (const std::int32_t kind : {GuiMessage::kPressed, GuiMessage::kFocus, GuiMessage::kUnfocus}) {
            if (GuiMessage::messageId(id, kind) == message.id()) {
                return page;
            }
        }
    }
    return -1;
}

void GuiLogbook::onClosePressed(const Core::Message&) { closeLogbook(); }

void GuiLogbook::onTabPressed(const Core::Message& message)
{
    const std::int32_t page = tabOf(message);
    // A press on the tab already showing does nothing, so its page is not filled again.
    if (page >= 0 && page != m_page) {
        selectTab(page);
    }
}

void GuiLogbook::onTabFocus(const Core::Message& message) { setTabLook(tabOf(message), true); }

void GuiLogbook::onTabUnfocus(const Core::Message& message)
{
    const std::int32_t page = tabOf(message);
    if (GuiButton* button = tab(page)) {
        // The current page's tab is the checked one, so it stays lit when the mouse leaves it
        // while the others go dark.
        setTabLook(page, button->isChecked());
    }
}

void GuiLogbook::onSwitchPressed(const Core::Message&)
{
    // Switches between the whole time and the last 12 months. The setting lives in the proxy and
    // is changed before the signal goes out and before the page is drawn, so both see the new one.
    m_context.statistics.setAllMonths(!m_context.statistics.allMonths());
    if (m_context.signals != nullptr) {
        m_context.signals->send(Client::GuiSignalId::Player, 9, -1, 0);
    }
    fillStatisticPage();
}

void GuiLogbook::onAdvisorSelected(const Core::Message&)
{
    GuiListItem* current = m_advisorList->currentItem();
    auto* item = current != nullptr ? static_cast<AdvisorListItem*>(current->cast(AdvisorListItem::kTypeId)) : nullptr;
    if (item == nullptr) {
        return;
    }
    // The first event left after the filtering in fillAdvisorPage decides which code is sent along
    // with the record.
    const std::int32_t code = item->events.empty() ? kEmptyCode : item->events.front().code;
    m_context.logbook.selectAdvisorEntry(item->recordId, code);
}

void GuiLogbook::onInfoSelected(const Core::Message&)
{
    // Set before the call, since showSelectedInfo reads it to tell a choice by the player from a
    // plain refill of the page.
    m_playOnSelect = true;
    showSelectedInfo();
}

void GuiLogbook::onKindChanged(const Core::Message&)
{
    if (m_page != kStatisticPage || !m_kinds) {
        return;
    }
    const std::int32_t kind = m_kinds->currentId();
    if (kind != m_statisticKind) {
        m_statisticKind = kind;
        // Compared here because fillStatisticPage sets the proxy's kind as well but sends no
        // signal; after it the difference could no longer be seen.
        if (kind != m_context.statistics.seriesKind()) {
            m_context.statistics.setSeriesKind(kind);
            if (m_context.signals != nullptr) {
                m_context.signals->send(Client::GuiSignalId::Player, 9, -1, 0);
            }
        }
    }
    fillStatisticPage();
}

void GuiLogbook::onModeChanged(const Core::Message&)
{
    // Off the result page nothing needs to be done: entering it later reads the list's current
    // mode again.
    if (m_page == kResultPage) {
        fillResultCounters();
    }
}

void GuiLogbook::onAdvisorSignal(const Core::Message&)
{
    if (m_page == kAdvisorPage) {
        fillAdvisorPage();
    }
}

void GuiLogbook::onNewDaySignal(const Core::Message&)
{
    // The balance is read afresh on a new day if its page is showing; the other pages are left as
    // they are.
    if (m_page == kResultPage) {
        fillResultPage();
    }
}

// Uses the window size measured in init, so the window is centred again without reading the clip.
void GuiLogbook::onViewportChanged(const Core::Message&) { centerWindowBySizeAlt(*this, m_window); }

// The value and the date under the mouse, from the graph clip's place on the stage.
void GuiLogbook::onGraphMove(const Core::Message&)
{
    movie::MovieView* instance = view();
    if (instance == nullptr) {
        return;
    }
    // The movie's own functions take the clip's path as an argument and return its position on the
    // stage, which is what the mouse position can be compared with.
    const movie::Value clip = movie::Value::fromUtf8(kGraphClip);
    movie::Value x;
    movie::Value y;
    instance->invoke("getGlobalXPos", std::span<const movie::Value>(&clip, 1), &x);
    instance->invoke("getGlobalYPos", std::span<const movie::Value>(&clip, 1), &y);
    // The share of the graph's width left of the mouse: 0 at the left edge, 1 at the right.
    const double fx = (instance->getVariable("_level0._xmouse").toNumber() - x.toNumber()) / kGraphWidth;
    // kGraphTop is the distance from the clip's origin down to the top of the plotted area, where
    // graphValueAt starts to count.
    const double fromTop = instance->getVariable("_level0._ymouse").toNumber() - (y.toNumber() + kGraphTop);
    const std::int32_t value = graphValueAt(fromTop);
    // Interpolates between the stored steps: with steps 100 to 112 and the mouse in the middle,
    // 100 + 12 * 0.5 gives step 106.
    const auto step = static_cast<std::int32_t>(std::trunc(m_firstStep + (m_lastStep - m_firstStep) * fx));
    Database::GameDate date;
    // Left of the graph the step can fall below 0, and an unsigned cast of -3 would be 4294967293,
    // so it is held at 0.
    date.fromStep(static_cast<std::uint32_t>(std::max(step, 0)));
    Core::WideString gold = text("ID_GUI_NUM_PLAYER_GOLD");
    // The gold text is completed first and then put as one argument into the tooltip, followed by
    // the date.
    Core::textReplaceArg(gold, decimal(value).view());
    Core::WideString words = text("ID_GUI_GUILDHALL_STATISTICS_TOOLTIPP");
    Core::textReplaceArgs(words, {plain(gold), plain(formatHudDate(date))});
    GuiTooltipp::showAtMouse(GuiTooltipp::mouseTooltip(), words, -1);
    m_graphTooltip = true;
}

void GuiLogbook::onGraphLeft(const Core::Message&)
{
    // The mouse tooltip is shared, so it is hidden only if the graph has shown it since the last
    // time the mouse left.
    if (m_graphTooltip) {
        GuiTooltipp::hide(GuiTooltipp::mouseTooltip(), -1);
        m_graphTooltip = false;
    }
}

} // namespace NGFxGUI
