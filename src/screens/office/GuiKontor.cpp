/*
 * Drives the office window: a picture page and five content pages of which one is shown at a time,
 * filled from the office, trade and town list proxies. init binds the movie's parts, checks them,
 * opens the first page and connects events; the other methods use those parts without checking
 * them again, so it must have succeeded first. enterPage and leavePage switch pages, and each page
 * has its own fill method that reads the proxy afresh. Presses and edits go to the office proxy,
 * while signals from the player's message queue refill the page on show. m_page holds that page,
 * m_mode the side of the administrator page, and m_modeAction what its mode button will do next.
 */
#include "screens/office/GuiKontor.h"

#include "client/GuiSignal.h"
#include "client/Ui/ScreenTexts.h"
#include "client/Ui/TextHelpers.h"
#include "client/Ui/TextIds.h"
#include "client/Ui/UiProxyOffice.h"
#include "client/Ui/UiProxyTownList.h"
#include "client/Ui/UiProxyTrade.h"
#include "database/GameNumbers.h"
#include "l10n/L10n.h"
#include "screens/trade/GuiTrade.h"
#include "services/gui/CGFxPlayer.h"
#include "services/gui/Elements/GuiControlParts.h"
#include "services/gui/Elements/TradeGoodListItem.h"
#include "services/gui/GuiMessage.h"
#include "services/gui/GuiMovieBase.h"
#include "services/gui/GuiTooltipp.h"
#include "services/gui/ScreenHelpers.h"

#include <algorithm>
#include <cstdio>
#include <string>

namespace NGFxGUI {

// Pins the type id at build time, so a change that alters it stops the compile instead of passing
// unnoticed.
static_assert(GuiKontor::kTypeId == 0x0CF6D155u);

namespace {

constexpr const char* kClickSound = GuiButton::kDefaultClickSound;
constexpr const char* kOpenSound = "vl/gui/window/open";
constexpr std::uint32_t kAlignLeft = 0;
constexpr std::uint32_t kAlignRight = 1;
constexpr std::uint32_t kAlignCentre = 2;
constexpr std::uint32_t kBlack = 0;
// A signed copy of the database's count, so that it compares directly with the signed good numbers
// used here. A row whose good is at or above it is not a real good but the row that adds one.
constexpr std::int32_t kGoodCount = static_cast<std::int32_t>(Database::kGoodCount);
// Indexed by page number, so the order must follow the page constants. The picture page comes
// first and has no button, which is why the captions below are indexed by page minus one.
constexpr const char* kPageClips[] = {"dialog.illu", "dialog.privat", "dialog.result",
                                      "dialog.store", "dialog.goods", "dialog.verwalter"};
constexpr const char* kPageCaptions[] = {"ID_GUI_OFFICE_PRIVATE", "ID_GUI_OFFICE_RESULT", "ID_GUI_OFFICE_STORE",
                                         "ID_GUI_OFFICE_GOODS", "ID_GUI_OFFICE_ADMIN"};
// In the order of the value pairs from getResultInfo: caption c belongs to info[2 * c] and info[2
// * c + 1], so caption 2 sits beside values 4 and 5.
constexpr const char* kChartCaptions[] = {
    "ID_GUI_OFFICE_RESULT_FINANCIAL_RENTAL_INCOME", "ID_GUI_OFFICE_RESULT_FINANCIAL_LABOR_COST",
    "ID_GUI_OFFICE_RESULT_FINANCIAL_TAX",           "ID_GUI_OFFICE_RESULT_FINANCIAL_OFFICE",
    "ID_GUI_OFFICE_ADMIN",                          "ID_GUI_OFFICE_RESULT_FINANCIAL_STORAGE",
    "ID_GUI_OFFICE_RESULT_FINANCIAL_SECURITY",      "ID_GUI_OFFICE_RESULT_FINANCIAL_SONST",
    "ID_GUI_OFFICE_RESULT_FINANCIAL_SUM"};
// In the order of the values that follow the chart pairs: caption b belongs to info[18 + b], so
// the last one sits beside info[23].
constexpr const char* kBuildingCaptions[] = {
    "ID_GUI_OFFICE_RESULT_BUILDINGS_FACTORY", "ID_GUI_OFFICE_RESULT_BUILDINGS_HOUSING",
    "ID_GUI_OFFICE_RESULT_BUILDINGS_STORAGE", "ID_GUI_OFFICE_RESULT_BUILDINGS_WORKER",
    "ID_GUI_OFFICE_RESULT_BUILDINGS_RENTER",  "ID_GUI_OFFICE_RESULT_BUILDINGS_SECURITY"};
// Must keep the order of the values array in fillStorePage. The two cost captions stand at 1 and
// 5, the same indices for which init binds the nested value fields.
constexpr const char* kStoreCaptions[] = {"ID_GUI_OFFICE_RESULT_BUILDINGS_STORAGE", "ID_GUI_OFFICE_COSTS",
                                          "ID_GUI_OFFICE_STORE_STORAGE_OWN",       "ID_GUI_OFFICE_STORE_STORAGE_NEEDED",
                                          "ID_GUI_OFFICE_STORE_STORAGE_ADDED",     "ID_GUI_OFFICE_COSTS"};
constexpr const char* kGuardCaptions[] = {"ID_GUI_OFFICE_STORE_SECURITY_NUM", "ID_GUI_OFFICE_COSTS",
                                          "ID_GUI_OFFICE_STORE_SECURITY_LEVEL"};

Core::WideString text(const char* id) { return Core::fromTextId(id); }

Core::WideString numberText(std::int32_t value)
{
    Core::WideString out;
    out.format(u"%d", static_cast<int>(value));
    return out;
}

// The text helper takes two arguments, so the second is given as an empty string.
Core::WideString withArgs(const char* id, const Core::WideString& first)
{
    Core::WideString out = text(id);
    Client::textReplaceArgs2(out, first, Core::WideString());
    return out;
}

Core::WideString withArgs(const char* id, const Core::WideString& first, const Core::WideString& second)
{
    Core::WideString out = text(id);
    Client::textReplaceArgs2(out, first, second);
    return out;
}

Core::WideString withArgs(const char* id, const Core::WideString& first, const Core::WideString& second,
                          const Core::WideString& third)
{
    Core::WideString out = text(id);
    Client::textReplaceArgs3(out, first, second, third);
    return out;
}

// Joins the two through a standard string and returns a new text; neither the caller's head nor
// the tail is changed, so calls can be nested.
Core::WideString append(Core::WideString head, const Core::WideString& tail)
{
    std::u16string joined(head.view());
    joined.append(tail.view());
    return Core::WideString(joined.c_str());
}

// The tooltip kind and the info kind that show a text; 0 when none does.
std::int32_t tooltipKindOf(const char* id)
{
    // Searches the kinds one by one and compares characters, not pointers. Kind 0 is left out
    // because 0 is the answer for no match. A std::string is built from each id, so
    // tooltipFieldTextId must return a non-null string for each kind up to 161.
    for (std::uint32_t kind = 1; kind <= 161; ++kind) {
        if (std::string(Client::tooltipFieldTextId(kind)) == id) {
            return static_cast<std::int32_t>(kind);
        }
    }
    return 0;
}

std::int32_t infoKindOf(const char* id)
{
    // Unlike the tooltip search this starts at kind 0, so a result of 0 stands both for a match on
    // kind 0 and for no match.
    for (std::uint32_t kind = 0; kind <= 61; ++kind) {
        if (std::string(Client::infoTextId(kind)) == id) {
            return static_cast<std::int32_t>(kind);
        }
    }
    return 0;
}

// True when the element exists and its path led to a display object in the movie. A created
// element alone is not enough, because its clip may still point at nothing.
bool bound(const GuiElement* element) { return element != nullptr && element->clip().isDisplayObject(); }

// Row factory for the picker. Its cells need no behaviour beyond the base element, so the middle
// argument of the factory signature is ignored.
GuiListElement* plainCell(const char* path, std::int32_t, std::int32_t elementId)
{
    return new GuiListElement(path, elementId);
}

// Skips a null field, so callers can pass a button's text child straight in.
void write(GuiTextField* field, const Core::WideString& value, std::uint32_t alignment, std::uint32_t colour)
{
    if (field != nullptr) {
        field->setTextFormatted(value.view(), alignment, colour, false);
    }
}

} // namespace

// Only keeps the context and names the opening sound; the movie's parts are not touched until
// init.
GuiKontor::GuiKontor(const char* path, const Context& context) : GuiScreen(path), m_context(context)
{
    setOpenSound(kOpenSound);
}

GuiKontor::~GuiKontor() = default;

Core::WideString GuiKontor::townName() const { return m_context.office.shownTownName(); }

// Buttons are stored from index 0 while pages count from 1, so page 3 gives m_pages[2]. The
// picture page and any number outside the range give null, and callers that may pass those must
// expect it.
GuiButton* GuiKontor::pageButton(std::int32_t page) const
{
    return page >= 1 && page <= kPageButtons ? m_pages[static_cast<std::size_t>(page - 1)].get() : nullptr;
}

// Takes the position on screen, not the index of the item; add the list's firstVisibleIndex to
// reach the item behind it. Null when the list is not there or the row is not an administrator
// row.
KontorAdminListElement* GuiKontor::administratorRow(std::int32_t visibleRow) const
{
    return m_adminList ? guiCast<KontorAdminListElement>(m_adminList->rowElement(visibleRow)) : nullptr;
}

// Asks the movie's own visibility flag, so no second copy of that state has to be kept in step
// with showPicker and hidePicker.
bool GuiKontor::pickerShown() const { return m_picker && getVariableBool("dialog.verwalter.goodlist.warenliste._visible"); }

// Works in a fixed order: create the parts, check them together, write the fixed texts, open the
// first page, then connect events, tooltips and signals. It returns false when the movie or a
// required part is missing, and by then nothing has been connected.
bool GuiKontor::init()
{
    const std::string dialog = std::string(getPath()) + ".dialog.";
    const auto at = [&dialog](const std::string& relative) { return dialog + relative; };
    // Binds a button below the dialog clip with a fresh element id. The click sound is the
    // default, and a null sound replaces it, as for the shift control, which is a key holder
    // rather than something to click.
    const auto button = [&](const std::string& relative, std::int32_t tooltip, const char* sound = kClickSound) {
        return Core::RefPtr<GuiButton>(createButton(at(relative).c_str(), ControlParts::freshElementId(), tooltip, sound));
    };
    const auto field = [&](const std::string& relative) {
        return Core::RefPtr<GuiTextField>(createTextField(at(relative).c_str()));
    };
    const auto aligned = [&](const std::string& relative) {
        return Core::RefPtr<GuiTextField>(createTextFieldUtility(at(relative).c_str(), 2, 2));
    };
    // Binds an icon and looks up its tooltip kind from the text id. The result may be null, which
    // the check on the kept parts catches later.
    const auto tooltip = [&](const std::string& relative, const char* id) {
        Core::RefPtr<GuiFocusElement> made(createFocusElement(at(relative).c_str(), ControlParts::freshElementId()));
        if (made) {
            made->setTooltipId(tooltipKindOf(id));
        }
        return made;
    };

    m_exit = button("bg.button_exit", tooltipKindOf("ID_GUI_TTB_CLOSE"));
    m_info = button("bg.button_info", infoKindOf("ID_GUI_INFO_OFFICE"));
    m_nextTown = button("button_next_town", 0);
    m_shift = button("button_shift", 0, nullptr);
    for (std::int32_t page = 1; page <= kPageButtons; ++page) {
        // The buttons sit in two bars that each count from 0. Pages 1 and 2 become button_0 and
        // button_1 of the upper bar, page 3 starts again at button_0 of the lower bar and page 4
        // is its button_1.
        const std::string path = page <= 2 ? "bg.buttons_oben.button_" + std::to_string(page - 1)
                                           : "bg.buttons_unten.button_" + std::to_string(page - 3);
        m_pages[static_cast<std::size_t>(page - 1)] = button(path, 0);
    }
    m_move = button("privat.button_move", 0);
    m_familyInfo = button("privat.ehe.button_info", infoKindOf("ID_GUI_INFO_OFFICE_FAMILY"));
    m_fire = button("result.button_fire", 0);
    // The order must match iconTexts further down, which attaches the tooltip texts by the same
    // index.
    m_tooltips = {tooltip("result.einnahmen_ausgaben.icon_30", "ID_GUI_TTD_CALENDAR_30"),
                  tooltip("result.einnahmen_ausgaben.icon_10", "ID_GUI_TTD_CALENDAR_10"),
                  tooltip("goods.goodlist.icon_barrels", "ID_GUI_TTD_BARRELS_OFFICE"),
                  tooltip("goods.goodlist.icon_consumption", "ID_GUI_TTD_BARREL_OFFICE_MINUS"),
                  tooltip("goods.goodlist.icon_production", "ID_GUI_TTD_BARREL_OFFICE_PLUS")};
    m_headline = field("bg.headline");
    m_emptyText = field("empty.text_info");
    // fillPrivatePage and the caption writes below address these by number: 0 is the date text, 1,
    // 3 and 5 are headlines, 4 is the marriage text and 6 the home town text. Reordering the paths
    // would put texts in the wrong fields.
    const char* privateTexts[] = {"privat.text_info",      "privat.titel.headline",      "privat.titel.text_info",
                                  "privat.ehe.headline",   "privat.ehe.text_info",       "privat.heimatstadt.headline",
                                  "privat.heimatstadt.text_info"};
    for (std::size_t i = 0; i < m_private.size(); ++i) {
        m_private[i] = field(privateTexts[i]);
    }
    m_resultHeadline = field("result.einnahmen_ausgaben.headline");
    for (std::size_t c = 0; c < m_charts.size(); ++c) {
        const std::string chart = "result.einnahmen_ausgaben.chart_" + std::to_string(c) + ".";
        // Column 0 is the caption, 1 the value from text_30 and 2 the value from text_10;
        // fillResultPage writes to them by these numbers.
        m_charts[c] = {field(chart + "text_name"), field(chart + "text_30"), field(chart + "text_10")};
    }
    m_buildingsHeadline = field("result.buildings.headline");
    for (std::size_t b = 0; b < m_buildings.size(); ++b) {
        // Six rows are split over two name groups of three. Row 2 becomes building_2, row 3 starts
        // the second group as people_0 and row 4 is people_1.
        const std::string row = "result.buildings." + std::string(b < 3 ? "building_" : "people_") +
                                std::to_string(b % 3) + ".";
        m_buildings[b] = {field(row + "text_name"), field(row + "text_value")};
    }
    m_storeHeadline = field("store.lagerraum.headline");
    for (std::size_t i = 0; i < m_storeCaptions.size(); ++i) {
        char name[40];
        // The movie numbers these fields from 1 with two digits, so index 0 is text_desc_01 and
        // index 5 is text_desc_06.
        std::snprintf(name, sizeof name, "store.lagerraum.text_desc_%02d", static_cast<int>(i + 1));
        m_storeCaptions[i] = field(name);
        std::snprintf(name, sizeof name, "store.lagerraum.text_value_%02d", static_cast<int>(i + 1));
        // Values 02 and 06, the two costs, keep their text field one level deeper in a clip named
        // mctext and are bound through the utility variant; the others are text fields themselves.
        m_storeValues[i] = i == 1 || i == 5 ? aligned(std::string(name) + ".mctext") : field(name);
    }
    m_guardHeadline = field("store.wachpersonal.headline");
    for (std::size_t i = 0; i < m_guardCaptions.size(); ++i) {
        m_guardCaptions[i] = field("store.wachpersonal.text_desc_0" + std::to_string(i + 1));
    }
    m_guardCost = aligned("store.wachpersonal.text_value_02.mctext");
    m_securityLevel = field("store.wachpersonal.text_value_03");
    m_guards = Core::RefPtr<GuiListHorizontal>(
        createListHorizontal(at("store.wachpersonal.listfield").c_str(), ControlParts::freshElementId(),
                             GuiListHorizontal::kArrowsOnly));
    m_goodsHeadline = field("goods.info.headline");
    m_goodsText = field("goods.info.text_info");
    // The factory given here decides the class of the rows. administratorRow relies on the same
    // arrangement in the other list, as it casts the row elements to KontorAdminListElement.
    m_goodsList = Core::RefPtr<GuiList>(createList(at("goods.goodlist").c_str(), ControlParts::freshElementId(),
                                                   &ClipListElement::create<KontorGoodsListElement>, kGoodsRows, 1,
                                                   kListFlags));
    m_adminInfo = button("verwalter.info.button_info", infoKindOf("ID_GUI_INFO_OFFICE_ADMIN_SELL"));
    // With the trailing underscore this is the button; m_mode without it is the side of the page
    // now shown. The two names are easily confused.
    m_mode_ = button("verwalter.button_mode", 0);
    m_copy = button("verwalter.button_copy", tooltipKindOf("ID_GUI_TTB_OFFICE_ADMIN_COPY"));
    m_paste = button("verwalter.button_paste", tooltipKindOf("ID_GUI_TTB_OFFICE_ADMIN_PASTE"));
    m_barrelsIcon = tooltip("verwalter.goodlist.icon_barrels", "ID_GUI_TTD_BARREL_OFFICE_STOREKEEPER_SELL");
    m_costIcon = tooltip("verwalter.goodlist.icon_cost", "ID_GUI_TTD_GOLD_OFFICE_STOREKEEPER_SELL");
    m_adminHeadline = field("verwalter.info.headline");
    m_adminText = field("verwalter.info.text_info");
    m_minMax = field("verwalter.goodlist.text_minmax");
    m_adminList = Core::RefPtr<GuiList>(createList(at("verwalter.goodlist").c_str(), ControlParts::freshElementId(),
                                                   &ClipListElement::create<KontorAdminListElement>, kAdminRows, 1,
                                                   kListFlags));
    // The picker's clip lies inside the goods list of the administrator page, so it moves with
    // that list and its position is given in that list's coordinates.
    m_picker = Core::RefPtr<GuiList>(createList(at("verwalter.goodlist.warenliste").c_str(),
                                                ControlParts::freshElementId(), &plainCell,
                                                kPickerRows, kPickerColumns, kPickerFlags));

    // Gathers the parts that the rest of the class uses without a null check. A new member used in
    // that way has to be added here as well, or a movie without its clip would pass init and fail
    // on first use.
    std::vector<const GuiElement*> kept = {
        m_exit.get(),     m_info.get(),        m_nextTown.get(),     m_shift.get(),        m_move.get(),
        m_familyInfo.get(), m_fire.get(),      m_headline.get(),     m_emptyText.get(),    m_resultHeadline.get(),
        m_buildingsHeadline.get(), m_storeHeadline.get(), m_guardHeadline.get(), m_guardCost.get(),
        m_securityLevel.get(), m_guards.get(), m_goodsHeadline.get(), m_goodsText.get(),   m_goodsList.get(),
        m_adminInfo.get(), m_mode_.get(),      m_copy.get(),         m_paste.get(),        m_barrelsIcon.get(),
        m_costIcon.get(), m_adminHeadline.get(), m_adminText.get(),  m_minMax.get(),       m_adminList.get(),
        m_picker.get()};
    for (const auto& each : m_pages) {
        kept.push_back(each.get());
    }
    for (const auto& each : m_tooltips) {
        kept.push_back(each.get());
    }
    for (const auto& each : m_private) {
        kept.push_back(each.get());
    }
    for (const auto* group : {&m_storeCaptions, &m_storeValues}) {
        for (const auto& each : *group) {
            kept.push_back(each.get());
        }
    }
    for (const auto& each : m_guardCaptions) {
        kept.push_back(each.get());
    }
    for (const auto& row : m_charts) {
        for (const auto& each : row) {
            kept.push_back(each.get());
        }
    }
    for (const auto& row : m_buildings) {
        for (const auto& each : row) {
            kept.push_back(each.get());
        }
    }
    GuiMovieBase* own = movie();
    // One unbound part is enough to refuse the whole window. This has to come before the texts and
    // connections below, which dereference the parts freely.
    if (own == nullptr || !std::all_of(kept.begin(), kept.end(), bound)) {
        return false;
    }

    // 1. The dialog's size for centring.
    m_dialog.width = getVariableNumber("dialog._width", 0.0) - 12.0;
    m_dialog.height = getVariableNumber("dialog._height", 0.0) - 18.0;
    // 2. Two top buttons instead of three, moved right by a sixth of the bar.
    setVariableBool("dialog.bg.buttons_oben.button_2._visible", false);
    setVariableBool("dialog.bg.over_3._visible", false);
    const double barWidth = getVariableNumber("dialog.bg.buttons_oben._width", 0.0);
    const double barX = getVariableNumber("dialog.bg.buttons_oben._x", 0.0);
    // The bar was laid out for three buttons and now shows two, so half of the freed third is
    // added on the left. With a width of 300 and an x of 10 the result is 10 + (300 - 200) * 0.5 =
    // 60.
    setVariableNumber("dialog.bg.buttons_oben._x", barX + (barWidth - barWidth / 3.0 * 2.0) * 0.5);
    m_info->setShown(false);
    // Shifts the picture by the vertical distance between two of the background's over clips,
    // measured from the movie rather than fixed in code.
    setVariableNumber("dialog.illu.pic._y",
                      getVariableNumber("dialog.bg.over_6._y", 0.0) - getVariableNumber("dialog.bg.over_3._y", 0.0));
    m_goodsList->setVariableBool("control_scrollup._visible", false);
    m_goodsList->setVariableBool("control_scrolldown._visible", false);
    m_goodsList->setTrackLength(kGoodsTrack);
    m_adminList->setTrackLength(kAdminTrack);

    // The fixed texts.
    write(m_headline.get(), text("ID_GUI_BUILDING_28"), kAlignCentre, kHeadlineColour);
    for (std::int32_t page = 1; page <= kPageButtons; ++page) {
        GuiButton* each = pageButton(page);
        // A caption can be written only once the button has its text child, so a button where that
        // fails simply stays without a caption.
        if (each->ensureTextChild()) {
            write(each->textChild(), text(kPageCaptions[page - 1]), kAlignCentre, kBlack);
        }
    }
    if (m_fire->ensureTextChild()) {
        write(m_fire->textChild(), text("ID_GUI_OFFICE_RESULT_FIRE_BUTTON"), kAlignCentre, kBlack);
    }
    write(m_private[1].get(), text("ID_GUI_OFFICE_PRIVATE_TITLE"), kAlignCentre, kTitleColour);
    write(m_private[3].get(), text("ID_GUI_OFFICE_PRIVATE_FAMILY"), kAlignCentre, kTitleColour);
    write(m_private[5].get(), text("ID_GUI_OFFICE_PRIVATE_HOMETOWN"), kAlignCentre, kTitleColour);
    write(m_resultHeadline.get(), text("ID_GUI_OFFICE_RESULT_FINANCIAL_TITLE"), kAlignCentre, kTitleColour);
    write(m_buildingsHeadline.get(), text("ID_GUI_OFFICE_RESULT_BUILDINGS"), kAlignCentre, kTitleColour);
    for (std::size_t c = 0; c < m_charts.size(); ++c) {
        write(m_charts[c][0].get(), text(kChartCaptions[c]), kAlignRight, kBlack);
    }
    for (std::size_t b = 0; b < m_buildings.size(); ++b) {
        write(m_buildings[b][0].get(), text(kBuildingCaptions[b]), kAlignLeft, kBlack);
    }
    for (std::size_t i = 0; i < m_storeCaptions.size(); ++i) {
        write(m_storeCaptions[i].get(), text(kStoreCaptions[i]), kAlignLeft, kBlack);
    }
    write(m_guardHeadline.get(), text("ID_GUI_OFFICE_STORE_SECURITY"), kAlignCentre, kTitleColour);
    for (std::size_t i = 0; i < m_guardCaptions.size(); ++i) {
        write(m_guardCaptions[i].get(), text(kGuardCaptions[i]), kAlignLeft, kBlack);
    }
    // A blank to clear the field; showAdministratorHeader writes the real caption once the side is
    // known.
    write(m_minMax.get(), Core::WideString(u" "), kAlignCentre, kBlack);

    // 3. The first page, the window centred, the keys, the events and signals.
    showFirstPage();
    // Uses the size measured above, which is kept in m_dialog so that onViewportChanged can centre
    // the window again without measuring.
    centerWindowBySize(*this, m_dialog);
    const std::string exitPath = at("bg.button_exit");
    const std::string nextPath = at("button_next_town");
    const std::string shiftPath = at("button_shift");
    // Each key is tied to a control in two halves: the path that receives it here, and the action
    // name on the control below. Both must use the same key constant. Shift is mapped for press
    // and release, because onNextTownPressed needs to know whether it is still held.
    mapKeyDown(kCloseKey, exitPath.c_str());
    mapKeyDown(kExitKey, exitPath.c_str());
    mapKeyDown(kNextTownKey, nextPath.c_str());
    mapKeyDown(kShiftKey, shiftPath.c_str());
    mapKeyUp(kShiftKey, shiftPath.c_str());
    m_exit->addEventName(kCloseKey, "Action");
    m_exit->addEventName(kExitKey, "Action");
    m_nextTown->addEventName(kNextTownKey, "Action");
    m_shift->addEventName(kShiftKey, "Action");
    own->setScreen(this);

    using ControlParts::connectPart;
    connectPart(own, m_exit->elementId(), GuiMessage::kPressed, this, &GuiKontor::onExitPressed);
    connectPart(own, m_nextTown->elementId(), GuiMessage::kPressed, this, &GuiKontor::onNextTownPressed);
    connectPart(own, m_shift->elementId(), GuiMessage::kActionKeyDown, this, &GuiKontor::onShiftDown);
    connectPart(own, m_shift->elementId(), GuiMessage::kActionKeyUp, this, &GuiKontor::onShiftUp);
    // The page buttons share three handlers, which find out through pageOf which page a message
    // came from.
    for (const auto& each : m_pages) {
        connectPart(own, each->elementId(), GuiMessage::kPressed, this, &GuiKontor::onPagePressed);
        connectPart(own, each->elementId(), GuiMessage::kFocus, this, &GuiKontor::onPageFocus);
        connectPart(own, each->elementId(), GuiMessage::kUnfocus, this, &GuiKontor::onPageUnfocus);
    }
    connectPart(own, m_move->elementId(), GuiMessage::kPressed, this, &GuiKontor::onMovePressed);
    connectPart(own, m_fire->elementId(), GuiMessage::kPressed, this, &GuiKontor::onFirePressed);
    connectPart(own, m_guards->elementId(), GuiMessage::kBeforeFirst, this, &GuiKontor::onGuardsUp);
    connectPart(own, m_guards->elementId(), GuiMessage::kAfterLast, this, &GuiKontor::onGuardsDown);
    connectPart(own, m_mode_->elementId(), GuiMessage::kPressed, this, &GuiKontor::onModePressed);
    connectPart(own, m_copy->elementId(), GuiMessage::kPressed, this, &GuiKontor::onCopyPressed);
    connectPart(own, m_paste->elementId(), GuiMessage::kPressed, this, &GuiKontor::onPastePressed);
    // Rows and their controls are optional here, unlike the kept parts: a missing one is skipped
    // and does not fail init. Handlers are tied to the visible rows, which are reused while
    // scrolling, so each handler has to look up the good behind the row when it runs.
    for (std::int32_t row = 0; row < kAdminRows; ++row) {
        KontorAdminListElement* element = administratorRow(row);
        if (element == nullptr) {
            continue;
        }
        if (element->goodButton() != nullptr) {
            connectPart(own, element->goodButton()->elementId(), GuiMessage::kPressed, this,
                        &GuiKontor::onRowGoodPressed);
        }
        if (element->lockButton() != nullptr) {
            connectPart(own, element->lockButton()->elementId(), GuiMessage::kPressed, this,
                        &GuiKontor::onRowLockPressed);
        }
        if (element->amountControl() != nullptr) {
            connectPart(own, element->amountControl()->elementId(), KontorAdminListElement::kValueEdited, this,
                        &GuiKontor::onRowAmountEdited);
        }
        if (element->priceControl() != nullptr) {
            connectPart(own, element->priceControl()->elementId(), KontorAdminListElement::kValueEdited, this,
                        &GuiKontor::onRowPriceEdited);
        }
    }
    for (std::int32_t cell = 0; cell < kPickerRows * kPickerColumns; ++cell) {
        if (GuiListElement* element = m_picker->rowElement(cell)) {
            connectPart(own, element->elementId(), GuiMessage::kPressed, this, &GuiKontor::onPickerPressed);
            // Attached with 0 as a placeholder, since the cells hold no goods yet.
            // refreshAdministratorPage sets the good's number on the cell after each refill.
            GuiTooltipp::attach(0, element, this, GuiTooltipp::kGood);
        }
    }
    // The tooltips: field texts by their kind, the information buttons by theirs.
    const auto fieldText = [this](GuiFocusElement* element, const char* id) {
        GuiTooltipp::attach(tooltipKindOf(id), element, this, GuiTooltipp::kFieldText);
    };
    fieldText(m_exit.get(), "ID_GUI_TTB_CLOSE");
    fieldText(m_copy.get(), "ID_GUI_TTB_OFFICE_ADMIN_COPY");
    fieldText(m_paste.get(), "ID_GUI_TTB_OFFICE_ADMIN_PASTE");
    // Same order as m_tooltips, which is read by the same index in the loop below.
    const char* iconTexts[] = {"ID_GUI_TTD_CALENDAR_30", "ID_GUI_TTD_CALENDAR_10", "ID_GUI_TTD_BARRELS_OFFICE",
                               "ID_GUI_TTD_BARREL_OFFICE_MINUS", "ID_GUI_TTD_BARREL_OFFICE_PLUS"};
    for (std::size_t i = 0; i < m_tooltips.size(); ++i) {
        fieldText(m_tooltips[i].get(), iconTexts[i]);
    }
    fieldText(m_barrelsIcon.get(), "ID_GUI_TTD_BARREL_OFFICE_STOREKEEPER_SELL");
    fieldText(m_costIcon.get(), "ID_GUI_TTD_GOLD_OFFICE_STOREKEEPER_SELL");
    GuiTooltipp::attach(infoKindOf("ID_GUI_INFO_OFFICE"), m_info.get(), this, GuiTooltipp::kScreenInfo);
    GuiTooltipp::attach(infoKindOf("ID_GUI_INFO_OFFICE_FAMILY"), m_familyInfo.get(), this, GuiTooltipp::kScreenInfo);
    GuiTooltipp::attach(infoKindOf("ID_GUI_INFO_OFFICE_ADMIN_SELL"), m_adminInfo.get(), this, GuiTooltipp::kScreenInfo);
    // Without a player the window still opens and init still succeeds, but no signal reaches it,
    // so its pages are then refilled only when entered or through its own controls.
    if (CGFxPlayer* gui = player()) {
        Core::MessageQueue& queue = gui->messageQueue();
        using Client::GuiSignal;
        using Client::GuiSignalId;
        const auto signal = [&](GuiSignalId id, void (GuiKontor::*method)(const Core::Message&)) {
            // The connection is stored with the movie's other connections, next to those made by
            // connectPart.
            own->connections().push_back(queue.connect(GuiSignal::messageId(id), this, method));
        };
        signal(GuiSignalId::OfficeStorage, &GuiKontor::onStorageSignal);
        signal(GuiSignalId::OfficeBalance, &GuiKontor::onBalanceSignal);
        signal(GuiSignalId::StoreKeeper, &GuiKontor::onStoreKeeperSignal);
        signal(GuiSignalId::TradeParties, &GuiKontor::onTownSwitched);
        signal(GuiSignalId::OfficeGuards, &GuiKontor::onGuardsSignal);
        signal(GuiSignalId::Player, &GuiKontor::onPlayerSignal);
        own->connections().push_back(
            queue.connect(CGFxPlayer::kViewportChangedMessage, this, &GuiKontor::onViewportChanged));
    }
    return true;
}

bool GuiKontor::onMouseUp(std::int32_t button, double x, double y)
{
    // The base class handles the release first and its answer is returned unchanged, even when
    // button 2 goes on to close something. Button 2 works in two steps: it closes an open picker,
    // and with no picker open it asks the proxy to close the window.
    const bool handled = GuiScreen::onMouseUp(button, x, y);
    if (button == 2) {
        if (pickerShown()) {
            hidePicker();
        } else {
            m_context.office.setOpen(false);
        }
    }
    return handled;
}

// ---- pages

void GuiKontor::showFirstPage()
{
    // Hides the pages directly instead of through leavePage, because the movie may start with
    // several clips visible and m_page says nothing about them yet.
    for (const char* clip : kPageClips) {
        setVariableBool((std::string(clip) + "._visible").c_str(), false);
    }
    setVariableBool("dialog.empty._visible", false);
    enableRowControls(false);
    hidePicker();
    // The proxy can ask for the storage page to open at once; otherwise the window starts with its
    // picture and no button checked.
    enterPage(m_context.office.opensOnStoragePage() ? kStore : kPicture);
}

void GuiKontor::setPageLabel(std::int32_t page, bool lit)
{
    lightTabLabel(pageButton(page), lit);
}

void GuiKontor::enterPage(std::int32_t page)
{
    // Numbers outside the pages are ignored before anything changes, so the page on show stays as
    // it is.
    if (page < kPicture || page > kAdministrator) {
        return;
    }
    // Leaving comes first, while m_page still names the old page. Entering the page that is
    // already shown therefore hides it, shows it again and refills it.
    leavePage(m_page);
    m_page = page;
    setVariableBool((std::string(kPageClips[page]) + "._visible").c_str(), true);
    if (page == kPicture) {
        return;
    }
    if (GuiButton* button = pageButton(page)) {
        button->setChecked(true);
        button->updateState();
    }
    setPageLabel(page, true);
    switch (page) {
    case kPrivate: fillPrivatePage(); break;
    case kResult: fillResultPage(); break;
    case kStore: fillStorePage(); break;
    case kGoods: fillGoodsPage(); break;
    default:
        // The refill has to come before the controls are enabled: enableRowControls(true) touches
        // only visible controls, and which of them are visible depends on what the rows hold.
        refreshAdministratorPage();
        enableRowControls(true);
        break;
    }
}

void GuiKontor::leavePage(std::int32_t page)
{
    // Also makes leaving harmless when no page is open. m_page is not changed here; the caller
    // sets it afterwards.
    if (page < kPicture || page > kAdministrator) {
        return;
    }
    setVariableBool((std::string(kPageClips[page]) + "._visible").c_str(), false);
    if (page == kPicture) {
        return;
    }
    // Several pages place the shared empty text for their own layout, so it is hidden on leaving
    // and the next page puts it back if it needs it.
    setVariableBool("dialog.empty._visible", false);
    if (GuiButton* button = pageButton(page)) {
        button->setChecked(false);
        button->updateState();
    }
    setPageLabel(page, false);
    // The picker and the value controls belong to this page alone and would otherwise stay open or
    // active behind the next one.
    if (page == kAdministrator) {
        enableRowControls(false);
        hidePicker();
    }
}

void GuiKontor::fillPrivatePage()
{
    // Fills the three blocks from top to bottom and measures each after writing it, because the
    // positions at the end depend on how tall the texts turned out.
    Client::OfficePrivateInfo info;
    m_context.office.getPrivateInfo(info);
    // 1. The office's date.
    GuiTextField* dateField = m_private[0].get();
    Core::WideString day;
    day.format(u"%02d", static_cast<int>(info.officeDate.day()));
    char month[32];
    // The text ids count one below month(), so a month() of 3 looks up ID_GUI_MONTH_SHORT_02.
    std::snprintf(month, sizeof month, "ID_GUI_MONTH_SHORT_%02d", static_cast<int>(info.officeDate.month()) - 1);
    // Must precede the write: the height read below is meant to follow the text.
    dateField->enableAutoHeight();
    write(dateField, withArgs("ID_GUI_OFFICE_PRIVATE_INFO_TEXT", day, text(month), numberText(info.officeDate.year())),
          kAlignCentre, kBlack);
    const double height1 = dateField->height();
    // 2.
    setVariableBool("dialog.privat.titel._visible", false);
    // 3. The marriage and the children.
    Core::WideString children;
    // Stays empty without children, so it can be appended to either marriage text. Otherwise it
    // opens with two breaks and a heading, followed by one line for each child.
    if (info.childCount > 0) {
        children = append(append(append(Core::WideString(u"<br><br>"), text("ID_GUI_OFFICE_PRIVATE_CHILDREN")),
                                 Core::WideString(u"<br>")),
                          Core::WideString());
        // Bounded by the array as well as by the count, so a count larger than the name array
        // reads no further than its end.
        for (std::uint8_t child = 0; child < info.childCount && child < info.childNames.size(); ++child) {
            if (child > 0) {
                children = append(children, Core::WideString(u"<br>"));
            }
            children = append(children, withArgs("ID_GUI_OFFICE_PRIVATE_CHILDREN_TEXT", info.childNames[child],
                                                 formatHudDate(info.childDates[child])));
        }
    }
    GuiTextField* family = m_private[4].get();
    double height2 = 0.0;
    if (info.married) {
        family->setHtmlTextColored(append(withArgs("ID_GUI_OFFICE_PRIVATE_MARRIED", info.spouseName,
                                                   formatHudDate(info.marriageDate)),
                                          children)
                                       .view(),
                                   kBlack);
        setVariableBool("dialog.privat.ehe.pic._visible", true);
        setVariableBool("dialog.privat.ehe.pic.husband._visible", info.spouseIsHusband);
        setVariableBool("dialog.privat.ehe.pic.wife._visible", !info.spouseIsHusband);
        // Only one of the two portrait clips is visible, and that one is moved to its frame.
        // Frames count from 1 and pictures from 0, so picture 0 is frame 1.
        gotoAndStopChildFrame(info.spouseIsHusband ? "dialog.privat.ehe.pic.husband" : "dialog.privat.ehe.pic.wife",
                              info.spousePicture + 1);
        const double picX = getVariableNumber("dialog.privat.ehe.pic._x", 0.0);
        const double picWidth = getVariableNumber("dialog.privat.ehe.pic._width", 0.0);
        const double picHeight = getVariableNumber("dialog.privat.ehe.pic._height", 0.0);
        family->setAlignment(kAlignLeft);
        family->setVerticalAlignCenter();
        // The text takes what the picture leaves of the 542 wide block, with a gap of 10. A
        // picture at x 0 and 100 wide puts the text at 110 with a width of 432. Its height is that
        // of the picture, so centring it vertically lines the two up.
        family->setSize(542.0 - (picX + picWidth + 10.0), picHeight);
        family->setVariableNumber("_x", picX + picWidth + 10.0);
        height2 = picHeight + 30.0;
    } else {
        // The same field serves both cases, so the size, position and alignment set for a married
        // player have to be undone here. Without that the text would stay narrow and pushed to the
        // right after a change.
        family->enableAutoHeight();
        family->setSize(542.0, -1.0);
        family->setVariableNumber("_x", 0.0);
        family->setHtmlTextColored(append(text("ID_GUI_OFFICE_PRIVATE_NOT_MARRIED"), children).view(), kBlack);
        family->setAlignment(kAlignCentre);
        setVariableBool("dialog.privat.ehe.pic._visible", false);
        // Read after the text is set, since here the height comes from the text and not from the
        // picture.
        height2 = family->height() + 30.0;
    }
    // 4. The home town.
    GuiTextField* homeField = m_private[6].get();
    homeField->enableAutoHeight();
    write(homeField, withArgs("ID_GUI_OFFICE_PRIVATE_HOMETOWN_TEXT", info.homeTownName), kAlignCentre, kBlack);
    const double height3 = homeField->height() + 30.0;
    // 5. The move button.
    if (m_move->ensureTextChild()) {
        write(m_move->textChild(), withArgs("ID_GUI_OFFICE_PRIVATE_MOVE_BUTTON", townName()), kAlignCentre, kBlack);
    }
    // Moving is offered only while the home is in another town; otherwise the button stays visible
    // but disabled.
    m_move->setEnabled(info.homeElsewhere, info.homeElsewhere, info.homeElsewhere);
    m_move->updateState();
    // 6. Laid out from the top, the block's bottom on 805.
    const double family_y = height1 + 20.0;
    // Each block starts 20 below the previous one. With height1 60, height2 180 and height3 80 the
    // family starts at 80, the home town at 280 and the button at 280 + 80 + 20 + 35 = 415. The
    // page is then put at 805 - 415 = 390, which brings the button to 805 in the dialog whatever
    // the texts measure.
    const double home_y = family_y + height2 + 20.0;
    const double total = home_y + height3 + 20.0 + 35.0;
    setVariableNumber("dialog.privat.ehe._y", family_y);
    setVariableNumber("dialog.privat.heimatstadt._y", home_y);
    m_move->setVariableNumber("_y", total);
    setVariableNumber("dialog.privat._y", 805.0 - total);
    // Places the shared empty text with a blank, 135 above the page's top. It must follow the line
    // that moves the page, because it reads that position back; with the numbers above it gets
    // 255.
    showEmptyListText(m_emptyText.get(), this, true, getVariableNumber("dialog.privat._y", 0.0) - 135.0,
                      Core::WideString(u" "));
}

void GuiKontor::fillResultPage()
{
    // The values start at zero. They are laid out as a pair for each chart row, then one value for
    // each building row from index 18, so chart row 8 uses 16 and 17 just before them.
    Client::OfficeResultInfo info{};
    m_context.office.getResultInfo(info);
    for (std::size_t c = 0; c < m_charts.size(); ++c) {
        write(m_charts[c][1].get(), numberText(info[2 * c]), kAlignCentre, kBlack);
        write(m_charts[c][2].get(), numberText(info[2 * c + 1]), kAlignCentre, kBlack);
    }
    for (std::size_t b = 0; b < m_buildings.size(); ++b) {
        write(m_buildings[b][1].get(), numberText(info[18 + b]), kAlignCentre, kBlack);
    }
    // The button to dismiss an administrator makes sense only while there is one;
    // onStoreKeeperSignal repeats this test when that changes with the page open.
    m_fire->setShown(m_context.office.storeKeeper() != nullptr);
}

void GuiKontor::fillStorePage()
{
    showEmptyListText(m_emptyText.get(), this, true, getVariableNumber("dialog.store._y", 0.0) - 135.0,
                      Core::WideString(u" "));
    write(m_storeHeadline.get(), withArgs("ID_GUI_OFFICE_STORE_STORAGE", townName()), kAlignCentre, kTitleColour);
    Client::OfficeStoreInfo info;
    m_context.office.getStoreInfo(info);
    // The order has to match kStoreCaptions, because captions and values meet only through their
    // index.
    const std::int32_t values[] = {info.finishedStorageBuildings, info.storageBuildingCost, info.ownCapacity,
                                   info.neededCapacity,           info.addedCapacity,       info.addedCapacityCost};
    for (std::size_t i = 0; i < m_storeValues.size(); ++i) {
        write(m_storeValues[i].get(), numberText(values[i]), kAlignRight, kBlack);
    }
    fillGuardBlock();
}

void GuiKontor::fillGuardBlock()
{
    // Fetches the store info itself instead of taking it from fillStorePage, since the guards
    // signal calls this block alone.
    Client::OfficeStoreInfo info;
    m_context.office.getStoreInfo(info);
    write(m_guardCost.get(), numberText(info.guardCost), kAlignRight, kBlack);
    const char* levels[] = {"ID_GUI_OFFICE_STORE_SECURITY_LEVEL_0", "ID_GUI_OFFICE_STORE_SECURITY_LEVEL_1",
                            "ID_GUI_OFFICE_STORE_SECURITY_LEVEL_2"};
    // Levels 0 to 2 have texts; a level of 3 or more shows a dash instead of reading past the
    // array.
    write(m_securityLevel.get(), text(info.securityLevel < 3 ? levels[info.securityLevel] : "ID_DASH"), kAlignRight,
          kBlack);
    // The list holds a single entry, the current number. With nothing to step to, an arrow runs
    // past one of the ends, and init has tied those two events to onGuardsUp and onGuardsDown.
    m_guards->clear();
    m_guards->addItem(0, numberText(info.guards).view().data(), GuiListHorizontalItem::kDefaultColour, false);
    m_guards->refresh(false, false);
}

bool GuiKontor::townProduces(std::int32_t good) const
{
    // Asks about the town whose office is shown, so the answer changes when the window switches
    // towns.
    return m_context.townList.townProducesGood(m_context.office.townListIndex(), good);
}

void GuiKontor::fillGoodsPage()
{
    write(m_goodsHeadline.get(), withArgs("ID_GUI_OFFICE_GOODS_TITLE", townName()), kAlignCentre, kTitleColour);
    write(m_goodsText.get(), text("ID_GUI_GUILDHALL_GOODSLIST_TEXT"), kAlignCentre, kBlack);
    Client::OfficeGoodsInfo info;
    m_context.office.getGoodsInfo(info);
    // Takes the smaller of the two counts, so that the good number used as an index below stays
    // under kGoodCount.
    const std::int32_t goods = std::min<std::int32_t>(m_context.trade.tradeableGoodsCount(), kGoodCount);
    // When the list already has one row for each good, the rows are updated where they stand
    // instead of being rebuilt. This relies on goods having been added in ascending order, so that
    // itemAt(good) is that good's own row.
    const bool inPlace = m_goodsList->itemCount() == goods;
    if (!inPlace) {
        m_goodsList->clear();
    }
    for (std::int32_t good = 0; good < goods; ++good) {
        Core::RefPtr<KontorGoodsListItem> item;
        if (inPlace) {
            item = static_cast<KontorGoodsListItem*>(m_goodsList->itemAt(good)->cast(KontorGoodsListItem::kTypeId));
        }
        if (!item) {
            item = Core::makeRef<KontorGoodsListItem>(good);
        }
        const auto g = static_cast<std::size_t>(good);
        item->stock = static_cast<std::int32_t>(info.stock[g]);
        item->consumption = static_cast<std::int32_t>(info.consumption[g]);
        item->production = static_cast<std::int32_t>(info.production[g]);
        item->state = static_cast<std::int32_t>(info.state[g]);
        item->producer = townProduces(good);
        if (!inPlace) {
            m_goodsList->addItem(item.get());
        }
    }
    // Changing the items does not change what is on screen; the rows have to be filled from them
    // and redrawn afterwards.
    m_goodsList->fillRows();
    m_goodsList->refresh(false, false, true);
}

// ---- the administrator page

void GuiKontor::showAdministratorHeader(std::int32_t mode)
{
    // Sets the texts, the visible parts and the next action of the mode button for the given side.
    // layOutAdministratorPage reads the visibility and text height that this leaves behind, so it
    // has to run after it.
    const Client::UiProxyOffice& proxy = m_context.office;
    if (mode == kNoAdministrator) {
        write(m_adminHeadline.get(), text("ID_GUI_GUILDHALL_ADMIN_TITLE_NO"), kAlignCentre, kTitleColour);
        // The text's height is later used to place the block, so the field has to grow with its
        // content.
        m_adminText->enableAutoHeight();
        m_adminText->setHtmlTextColored(
            withArgs("ID_GUI_GUILDHALL_ADMIN_TEXT_NO", formatPlayerGold(proxy.administratorWage()))
                .view(),
            kBlack);
        m_adminText->setAlignment(kAlignCentre);
        if (m_mode_->ensureTextChild()) {
            write(m_mode_->textChild(), text("ID_GUI_GUILDHALL_ADMIN_BUTTON_NO"), kAlignCentre, kBlack);
        }
        // With nobody employed the mode button hires instead of switching sides, and the order
        // list with its tools is hidden.
        m_modeAction = kHire;
        setVariableBool("dialog.verwalter.goodlist._visible", false);
        m_adminInfo->setShown(false);
        m_copy->setShown(false);
        m_paste->setShown(false);
        return;
    }
    const bool buy = mode == kBuyMode;
    write(m_adminHeadline.get(), text(buy ? "ID_GUI_GUILDHALL_ADMIN_TITLE_BUY" : "ID_GUI_GUILDHALL_ADMIN_TITLE_SELL"),
          kAlignCentre, kTitleColour);
    // The button leads to the side not shown, so showing the buy orders stores kSellMode here.
    // onModePressed simply takes this value over as the new mode.
    m_modeAction = buy ? kSellMode : kBuyMode;
    m_adminInfo->setShown(true);
    m_adminInfo->setTooltipData(infoKindOf(buy ? "ID_GUI_INFO_OFFICE_ADMIN_BUY" : "ID_GUI_INFO_OFFICE_ADMIN_SELL"));
    write(m_minMax.get(), text(buy ? "ID_GUI_ACTIVATE_ROUTE_MAX" : "ID_GUI_ACTIVATE_ROUTE_MIN"), kAlignCentre, kBlack);
    m_barrelsIcon->setTooltipData(tooltipKindOf(buy ? "ID_GUI_TTD_BARREL_OFFICE_STOREKEEPER_BUY"
                                                    : "ID_GUI_TTD_BARREL_OFFICE_STOREKEEPER_SELL"));
    m_costIcon->setTooltipData(
        tooltipKindOf(buy ? "ID_GUI_TTD_GOLD_OFFICE_STOREKEEPER_BUY" : "ID_GUI_TTD_GOLD_OFFICE_STOREKEEPER_SELL"));
    // Clears the hiring text, which would otherwise remain above the list once an administrator
    // has been employed.
    write(m_adminText.get(), Core::WideString(u" "), kAlignCentre, kBlack);
    if (m_mode_->ensureTextChild()) {
        write(m_mode_->textChild(), text("ID_GUI_GUILDHALL_ADMIN_BUTTON_MODE"), kAlignCentre, kBlack);
    }
    setVariableBool("dialog.verwalter.goodlist._visible", true);
    m_copy->setShown(true);
    m_paste->setShown(true);
    // Pasting is enabled only while the proxy has settings it can paste; onCopyPressed runs the
    // same test again after a copy.
    const bool paste = proxy.canPasteAdminSettings();
    m_paste->setEnabled(paste, paste, paste);
    m_paste->updateState();
}

void GuiKontor::layOutAdministratorPage()
{
    for (GuiButton* each : {m_mode_.get(), m_copy.get(), m_paste.get()}) {
        each->setVariableNumber("_y", 670.0);
    }
    // Lays the page out from the bottom up. With a visible list 400 high the list starts at 635 -
    // 400 = 235, and a text 20 high puts the info block at 235 - 40 = 195. With no list the base
    // stays 635, and a text 60 high puts the block at 635 - 110 = 525.
    double base = 635.0;
    if (getVariableBool("dialog.verwalter.goodlist._visible")) {
        base = 635.0 - getVariableNumber("dialog.verwalter.goodlist._height", 0.0);
        setVariableNumber("dialog.verwalter.goodlist._y", base);
    }
    const double textHeight = getVariableNumber("dialog.verwalter.info.text_info.textfeld.textHeight", 0.0);
    if (m_mode != kNoAdministrator) {
        setVariableNumber("dialog.verwalter.info._y", base - (textHeight + 20.0));
        setVariableBool("dialog.empty._visible", false);
    } else {
        const double y = base - (textHeight + 20.0 + 30.0);
        setVariableNumber("dialog.verwalter.info._y", y);
        showEmptyListText(m_emptyText.get(), this, true, y, Core::WideString(u" "));
    }
}

void GuiKontor::refreshAdministratorPage()
{
    // There are three cases. Without a store keeper the page offers hiring. If one has just
    // appeared, or the page is opened for the first time, it starts with the sell side and is laid
    // out anew. Otherwise the chosen side is kept, and only the header is written again, because
    // the same parts stay visible.
    if (m_context.office.storeKeeper() == nullptr) {
        m_mode = kNoAdministrator;
        showAdministratorHeader(m_mode);
        layOutAdministratorPage();
    } else if (m_mode == kNoAdministrator || m_mode == kModeUnset) {
        m_mode = kSellMode;
        showAdministratorHeader(m_mode);
        layOutAdministratorPage();
    } else {
        showAdministratorHeader(m_mode);
    }
    // Both lists are emptied together, because the picker offers exactly what the order list
    // leaves over; refilling one alone would make goods appear twice or go missing.
    m_adminList->clear();
    m_picker->clear();
    fillAdministratorLists();
    for (GuiList* list : {m_adminList.get(), m_picker.get()}) {
        list->fillRows();
        list->refresh(false, false, true);
    }
    // Each cell of the picker names its good in its tooltip.
    for (std::int32_t cell = 0; cell < kPickerRows * kPickerColumns; ++cell) {
        // Cell n shows item firstVisibleIndex + n, so with a first index of 8 cell 2 holds item
        // 10. This runs after the picker is filled, when that mapping is settled.
        const GuiListItem* item = m_picker->itemAt(m_picker->firstVisibleIndex() + cell);
        const auto* good = item != nullptr ? static_cast<const TradeGoodListItem*>(item->cast(TradeGoodListItem::kTypeId))
                                           : nullptr;
        if (GuiListElement* element = m_picker->rowElement(cell); element != nullptr && good != nullptr) {
            element->setTooltipId(good->good);
        }
    }
}

void GuiKontor::fillAdministratorLists()
{
    const Client::UiProxyOffice& proxy = m_context.office;
    const bool buy = m_mode == kBuyMode;
    // The picker first receives each good under its own number as id. The loop over the orders
    // then removes those already in use by that id, leaving the goods that can still be added.
    for (std::int32_t good = 0; good < kGoodCount; ++good) {
        const Core::WideString name = text(Client::goodTextId(static_cast<std::uint32_t>(good)));
        m_picker->addItem(Core::makeRef<TradeGoodListItem>(std::u16string(name.view()).c_str(), good, 0, good,
                                                           townProduces(good))
                              .get());
    }
    // Without a store keeper m_mode is not kBuyMode, so this branch reads the sell orders; the
    // list is hidden then.
    const std::uint8_t count = buy ? proxy.countBuyGoods() : proxy.countSellGoods();
    std::int32_t rows = 0;
    for (std::uint32_t n = 0; n < count; ++n) {
        Client::OfficeAdminGood order;
        if (!(buy ? proxy.getBuyGood(n, order) : proxy.getSellGood(n, order))) {
            // An order the proxy cannot deliver gets no row, and its good stays in the picker.
            continue;
        }
        auto item = Core::makeRef<KontorAdminListItem>(static_cast<std::int32_t>(n), &proxy, townProduces(order.good));
        item->locked = order.locked;
        item->amount = order.amount;
        item->price = order.price;
        item->good = order.good;
        item->basePrice = proxy.basePrice(static_cast<std::uint32_t>(order.good));
        item->amountLimit = proxy.amountLimit(static_cast<std::uint32_t>(order.good));
        m_adminList->addItem(item.get());
        m_picker->removeItemById(order.good);
        ++rows;
    }
    // As long as a good is free, one extra row is added at the end for choosing it. Three orders
    // therefore give four rows, and the extra one disappears once each good has an order.
    if (rows < kGoodCount) {
        m_adminList->addItem(Core::makeRef<KontorAdminListItem>(KontorAdminListItem::kAddRow, &proxy, false).get());
        // Set by onPickerPressed. A newly chosen good can land below the visible rows, so this
        // refill scrolls down; the flag is cleared so that later refills leave the position alone.
        if (m_scrollAfterActivation) {
            m_adminList->scrollDown();
            m_scrollAfterActivation = false;
        }
    }
}

void GuiKontor::enableRowControls(bool enabled)
{
    if (!m_adminList) {
        return;
    }
    for (std::int32_t row = 0; row < kAdminRows; ++row) {
        KontorAdminListElement* element = administratorRow(row);
        if (element == nullptr) {
            continue;
        }
        for (GuiValueControl* control : {element->amountControl(), element->priceControl()}) {
            // Disabling reaches the hidden controls too, while enabling is limited to visible
            // ones, so a row that shows no amount or price does not get an active control.
            if (control != nullptr && (!enabled || control->isVisible())) {
                control->setEnabled(enabled, enabled, enabled);
            }
        }
    }
}

void GuiKontor::showPicker(double x, double y)
{
    setVariableNumber("dialog.verwalter.goodlist.warenliste._x", x);
    setVariableNumber("dialog.verwalter.goodlist.warenliste._y", y);
    setVariableBool("dialog.verwalter.goodlist.warenliste._visible", true);
}

void GuiKontor::hidePicker() { setVariableBool("dialog.verwalter.goodlist.warenliste._visible", false); }

// ---- events

std::int32_t GuiKontor::pageOf(const Core::Message& message) const
{
    // A message carries no page, so the id each button would send is worked out for the three
    // connected kinds and compared. kNoPage means that the message came from none of the page
    // buttons.
    for (std::int32_t page = 1; page <= kPageButtons; ++page) {
        const GuiButton* button = pageButton(page);
        for (std::int32_t kind : {GuiMessage::kPressed, GuiMessage::kFocus, GuiMessage::kUnfocus}) {
            if (button != nullptr && GuiMessage::messageId(button->elementId(), kind) == message.id()) {
                return page;
            }
        }
    }
    return kNoPage;
}

void GuiKontor::onExitPressed(const Core::Message&)
{
    // The window does not hide itself; it tells the proxy that it should no longer be open.
    m_context.office.setOpen(false);
}

void GuiKontor::onNextTownPressed(const Core::Message&)
{
    Client::UiProxyOffice& proxy = m_context.office;
    // Holding shift turns the same button, and its key, into a step backwards. The page is not
    // refilled here but in onTownSwitched.
    if (m_shiftHeld) {
        proxy.previousOfficeTown();
    } else {
        proxy.nextOfficeTown();
    }
}

void GuiKontor::onShiftDown(const Core::Message&) { m_shiftHeld = true; }
void GuiKontor::onShiftUp(const Core::Message&) { m_shiftHeld = false; }

void GuiKontor::onPagePressed(const Core::Message& message)
{
    const std::int32_t page = pageOf(message);
    // Pressing the page already shown does nothing, which spares the refill that enterPage would
    // otherwise do.
    if (page != kNoPage && page != m_page) {
        enterPage(page);
    }
}

void GuiKontor::onPageFocus(const Core::Message& message) { setPageLabel(pageOf(message), true); }

void GuiKontor::onPageUnfocus(const Core::Message& message)
{
    const std::int32_t page = pageOf(message);
    // The label of the open page stays lit when the pointer leaves its button; the others go dark.
    setPageLabel(page, page == m_page);
}

void GuiKontor::onMovePressed(const Core::Message&)
{
    m_context.office.requestRelocation();
}

void GuiKontor::onFirePressed(const Core::Message&)
{
    m_context.office.dismissAdministrator();
}

void GuiKontor::onGuardsUp(const Core::Message&)
{
    Client::UiProxyOffice& proxy = m_context.office;
    Client::OfficeStoreInfo info;
    // The info is fetched again at the moment of the press, so the limit is tested against the
    // current number. With a limit of 5 a press at 4 asks for 5, and a press at 5 does nothing.
    if (proxy.getStoreInfo(info) && info.guards < info.guardLimit) {
        proxy.setGuards(static_cast<std::uint8_t>(info.guards + 1));
    }
}

void GuiKontor::onGuardsDown(const Core::Message&)
{
    Client::UiProxyOffice& proxy = m_context.office;
    Client::OfficeStoreInfo info;
    // The test for more than zero matters because of the narrow type: 0 - 1 cast to eight unsigned
    // bits would ask for 255 guards.
    if (proxy.getStoreInfo(info) && info.guards > 0) {
        proxy.setGuards(static_cast<std::uint8_t>(info.guards - 1));
    }
}

void GuiKontor::onModePressed(const Core::Message&)
{
    Client::UiProxyOffice& proxy = m_context.office;
    // Hiring leaves m_mode alone. When the store keeper signal arrives, refreshAdministratorPage
    // finds the page without a side and opens it on the sell side.
    if (m_modeAction == kHire) {
        proxy.hireAdministrator();
        return;
    }
    m_mode = m_modeAction;
    // An open picker belongs to a row of the old side, so it is closed before the list is rebuilt
    // for the new one.
    hidePicker();
    refreshAdministratorPage();
}

void GuiKontor::onCopyPressed(const Core::Message&)
{
    Client::UiProxyOffice& proxy = m_context.office;
    proxy.copyAdminSettings();
    m_copy->setShown(true);
    m_paste->setShown(true);
    // Asked again after the copy, because copying is what can make pasting possible; without this
    // the button would keep its old state until the next refresh.
    const bool paste = proxy.canPasteAdminSettings();
    m_paste->setEnabled(paste, paste, paste);
    m_paste->updateState();
}

void GuiKontor::onPastePressed(const Core::Message&)
{
    m_context.office.pasteAdminSettings();
}

namespace {

KontorAdminListElement* rowOfSender(const Core::Message& message)
{
    // The cast is unchecked, so this may be used only in handlers connected to messages of the
    // GuiMessage kind. The sender has to be the row element itself; for any other sender the
    // result is null and the handlers do nothing.
    const auto& gui = static_cast<const GuiMessage&>(message);
    GuiFocusElement* sender = gui.sender();
    if (auto* row = guiCast<KontorAdminListElement>(sender)) {
        return row;
    }
    return nullptr;
}

} // namespace

void GuiKontor::onRowGoodPressed(const Core::Message& message)
{
    Client::UiProxyOffice& proxy = m_context.office;
    for (std::int32_t row = 0; row < kAdminRows; ++row) {
        KontorAdminListElement* element = administratorRow(row);
        if (element == nullptr || element->goodButton() == nullptr ||
            GuiMessage::messageId(element->goodButton()->elementId(), GuiMessage::kPressed) != message.id()) {
            continue;
        }
        // The button has two meanings. On a row with a good it removes that good from the shown
        // side; on the extra row, whose good is not below kGoodCount, it opens the picker beside
        // it. A row at x 10 and y 200 puts the picker at 49 and 175.
        if (element->good < kGoodCount) {
            proxy.deactivateGood(static_cast<std::uint32_t>(element->good), static_cast<std::uint32_t>(side()));
        } else {
            showPicker(element->getVariableNumber("_x", 0.0) + 39.0, element->getVariableNumber("_y", 0.0) - 25.0);
        }
        return;
    }
}

void GuiKontor::onRowLockPressed(const Core::Message& message)
{
    Client::UiProxyOffice& proxy = m_context.office;
    for (std::int32_t row = 0; row < kAdminRows; ++row) {
        KontorAdminListElement* element = administratorRow(row);
        if (element == nullptr || element->lockButton() == nullptr ||
            GuiMessage::messageId(element->lockButton()->elementId(), GuiMessage::kPressed) != message.id()) {
            continue;
        }
        // The extra row has no order to lock, so a press there is dropped. Buy and sell orders
        // have separate locks, and m_mode decides which is toggled.
        if (element->good < kGoodCount) {
            const auto good = static_cast<std::uint32_t>(element->good);
            if (m_mode == kBuyMode) {
                proxy.toggleBuyLock(good);
            } else {
                proxy.toggleSellLock(good);
            }
        }
        return;
    }
}

void GuiKontor::onRowAmountEdited(const Core::Message& message)
{
    Client::UiProxyOffice& proxy = m_context.office;
    KontorAdminListElement* element = rowOfSender(message);
    if (element == nullptr || element->good >= kGoodCount) {
        return;
    }
    // The row knows only its place on screen, so the first visible index is added to reach its
    // item: with 3 scrolled away, row 2 belongs to item 5.
    const auto* item = m_adminList->itemAt(m_adminList->firstVisibleIndex() + element->row());
    const auto* order = item != nullptr ? static_cast<const KontorAdminListItem*>(item->cast(KontorAdminListItem::kTypeId))
                                        : nullptr;
    if (order == nullptr) {
        return;
    }
    const auto good = static_cast<std::uint32_t>(order->good);
    // The proxy takes amount and price together. The edited amount comes from the control and the
    // price from the stored order, so changing one does not disturb the other.
    const std::int32_t amount = element->amountControl()->value();
    if (m_mode == kBuyMode) {
        proxy.setBuyLimit(good, amount, order->price);
    } else {
        proxy.setSellLimit(good, amount, order->price);
    }
}

void GuiKontor::onRowPriceEdited(const Core::Message& message)
{
    Client::UiProxyOffice& proxy = m_context.office;
    KontorAdminListElement* element = rowOfSender(message);
    if (element == nullptr || element->good >= kGoodCount) {
        return;
    }
    const auto* item = m_adminList->itemAt(m_adminList->firstVisibleIndex() + element->row());
    const auto* order = item != nullptr ? static_cast<const KontorAdminListItem*>(item->cast(KontorAdminListItem::kTypeId))
                                        : nullptr;
    if (order == nullptr) {
        return;
    }
    const auto good = static_cast<std::uint32_t>(order->good);
    // The mirror of the amount handler: here the price comes from the control and the amount from
    // the stored order.
    const std::int32_t price = element->priceControl()->value();
    if (m_mode == kBuyMode) {
        proxy.setBuyLimit(good, order->amount, price);
    } else {
        proxy.setSellLimit(good, order->amount, price);
    }
}

void GuiKontor::onPickerPressed(const Core::Message& message)
{
    Client::UiProxyOffice& proxy = m_context.office;
    for (std::int32_t cell = 0; cell < kPickerRows * kPickerColumns; ++cell) {
        GuiListElement* element = m_picker->rowElement(cell);
        if (element == nullptr || GuiMessage::messageId(element->elementId(), GuiMessage::kPressed) != message.id()) {
            continue;
        }
        const GuiListItem* item = m_picker->itemAt(m_picker->firstVisibleIndex() + cell);
        const auto* good = item != nullptr ? static_cast<const TradeGoodListItem*>(item->cast(TradeGoodListItem::kTypeId))
                                           : nullptr;
        // An empty cell, as found behind the last free good, leaves the picker open. Otherwise the
        // good is added to the shown side, and the flag makes the next refill of the list scroll
        // down to it.
        if (good != nullptr) {
            proxy.activateGood(static_cast<std::uint32_t>(good->good), static_cast<std::uint32_t>(side()));
            hidePicker();
            m_scrollAfterActivation = true;
        }
        return;
    }
}

// ---- signals

void GuiKontor::onStorageSignal(const Core::Message&)
{
    // The signal handlers refresh only a page that is on show. A hidden page needs nothing,
    // because enterPage fills it from the proxy when it is opened.
    if (m_page == kGoods) {
        fillGoodsPage();
    }
}

void GuiKontor::onBalanceSignal(const Core::Message&)
{
    if (m_page == kResult) {
        fillResultPage();
    }
}

void GuiKontor::onStoreKeeperSignal(const Core::Message&)
{
    if (m_page == kAdministrator) {
        refreshAdministratorPage();
    } else if (m_page == kResult) {
        // Only the dismiss button depends on the store keeper here, so the numbers of the result
        // page are not read again.
        m_fire->setShown(m_context.office.storeKeeper() != nullptr);
    }
}

void GuiKontor::onTownSwitched(const Core::Message&)
{
    // Replaces the general headline written by init with one that names the town now shown.
    write(m_headline.get(), withArgs("ID_GUI_OFFICE_TITLE_TOWN", townName()), kAlignCentre, kHeadlineColour);
    // Remembered first because m_page is cleared below. Clearing it keeps enterPage from leaving
    // the page a second time, and entering it again refills it for the new town, so the player
    // stays on the same page.
    const std::int32_t page = m_page;
    leavePage(page);
    m_page = kNoPage;
    enterPage(page);
}

void GuiKontor::onGuardsSignal(const Core::Message&)
{
    if (m_page == kStore) {
        fillGuardBlock();
    }
}

void GuiKontor::onPlayerSignal(const Core::Message& message)
{
    const auto& signal = static_cast<const Client::GuiSignal&>(message);
    // The player signal covers more than moving house, so its first value is tested; only a
    // relocation changes what the private page shows about the home town and the move button.
    if (signal.a() == Client::PlayerSignal::kRelocated && m_page == kPrivate) {
        fillPrivatePage();
    }
}

void GuiKontor::onViewportChanged(const Core::Message&) { centerWindowBySize(*this, m_dialog); }

} // namespace NGFxGUI
