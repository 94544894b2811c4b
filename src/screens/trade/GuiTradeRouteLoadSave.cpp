/*
 * Runs the window that lists saved trade routes and passes the player's choice to the trade-route
 * proxy. init creates and checks the controls, measures the dialog, fills the list and then
 * connects the messages. From there list changes lead to updateSelection, which sets the name
 * field, the buttons and m_selectedIndex, while typing leads to onNameChanged and the main button
 * or a confirmed name to confirm. The proxy owns the routes and the mode; when it signals a
 * change, the whole list is rebuilt, because rows are identified by their position in the proxy's
 * list.
 */
#include "screens/trade/GuiTradeRouteLoadSave.h"

#include "client/GuiSignal.h"
#include "client/Ui/UiProxyAutoTrade.h"
#include "l10n/L10n.h"
#include "services/gui/CGFxPlayer.h"
#include "services/gui/Elements/GuiControlParts.h"
#include "services/gui/GuiMessage.h"
#include "services/gui/GuiMovieBase.h"
#include "services/gui/ScreenHelpers.h"

#include <algorithm>
#include <string>
#include <vector>

namespace NGFxGUI {

// Stops the build if the type id of the class ever moves away from this value.
static_assert(GuiTradeRouteLoadSave::kTypeId == 0xD86B3827u);

namespace {

constexpr const char* kClickSound = GuiButton::kDefaultClickSound;
constexpr const char* kOpenSound = "vl/gui/window/open";
constexpr std::uint32_t kAlignLeft = 0;
constexpr std::uint32_t kAlignCentre = 2;
constexpr std::uint32_t kBlack = 0;
// Not typed into a name: the file name's forbidden marks and the line and tab characters.
constexpr const char16_t* kNameRestrict = u"^<>|\n\r\t";

// Asks for both the element and a real clip behind it, as an element can exist while its path
// leads to nothing on the stage.
bool bound(const GuiElement* element) { return element != nullptr && element->clip().isDisplayObject(); }

Core::WideString number(std::int32_t value)
{
    Core::WideString text;
    text.format(u"%d", static_cast<int>(value));
    return text;
}

void setUsable(GuiFocusElement& element, bool usable)
{
    if (usable) {
        element.setEnabled(true, true, true);
    } else {
        element.setDisabled(false, false);
    }
}

} // namespace

// ---------------------------------------------------------------------------------------------
// The rows.

TradeRouteLoadSaveItem::TradeRouteLoadSaveItem(std::int32_t id, const char16_t* name, std::int32_t stops,
                                               std::int32_t optionsWord)
    : GuiListItem(id, 0, name, static_cast<std::int32_t>(kAlignLeft)), stopCount(stops), options(optionsWord)
{
}

void TradeRouteLoadSaveItem::fillRow(GuiListElement* row, bool force)
{
    if (row == nullptr) {
        return;
    }
    // The base fill is always forced, whatever the caller passed; force has no effect here.
    GuiListItem::fillRow(row, true);
    (void)force;
    row->updateState();
    // A row of another element type keeps what the base class filled in and gets no numbers.
    auto* element = guiCast<TradeRouteLoadSaveElement>(row);
    if (element == nullptr) {
        return;
    }
    if (GuiTextField* towns = element->townsText()) {
        towns->setText(number(stopCount).view());
    }
    if (GuiTextField* time = element->timeText()) {
        time->setText(number(options).view());
    }
}

void TradeRouteLoadSaveElement::bindChildren()
{
    m_towns = addText("text_towns");
    m_time = addText("text_time");
}

// Gives up the references alone; bindChildren fetches both fields again.
void TradeRouteLoadSaveElement::releaseChildren()
{
    m_towns = nullptr;
    m_time = nullptr;
}

// ---------------------------------------------------------------------------------------------
// The screen.

GuiTradeRouteLoadSave::GuiTradeRouteLoadSave(const char* path, const Context& context)
    : GuiScreen(path), m_context(context)
{
    setOpenSound(kOpenSound);
}

GuiTradeRouteLoadSave::~GuiTradeRouteLoadSave() = default;

// Asked of the proxy at each call and not stored, so the screen holds no copy of the mode that
// could differ.
bool GuiTradeRouteLoadSave::saveMode() const { return m_context.routes.loadSaveMode() != 0; }

// Narrows the half-open range first to last from both ends and leaves inner blanks alone. Two
// spaces, "Nord", a space and a tab have length 8; first stops at 2 and last at 6, which leaves
// "Nord". For a name of blanks first meets last and the result is empty, which callers take as no
// name.
std::u16string GuiTradeRouteLoadSave::trimmedName(std::u16string_view name)
{
    const auto blank = [](char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; };
    std::size_t first = 0;
    std::size_t last = name.size();
    while (first < last && blank(name[first])) {
        ++first;
    }
    while (last > first && blank(name[last - 1])) {
        --last;
    }
    return std::u16string(name.substr(first, last - first));
}

bool GuiTradeRouteLoadSave::init()
{
    const std::string dialog = std::string(getPath()) + ".dialog.";
    const auto at = [&dialog](const char* relative) { return dialog + relative; };
    const auto button = [&](const char* relative) {
        return Core::RefPtr<GuiButton>(
            createButton(at(relative).c_str(), ControlParts::freshElementId(), 0, kClickSound));
    };
    m_exit = button("bg.button_exit");
    m_save = button("button_save");
    m_delete = button("button_delete");
    m_headline = Core::RefPtr<GuiTextField>(createTextField(at("bg.headline").c_str()));
    m_info = Core::RefPtr<GuiTextField>(createTextField(at("text_info").c_str()));
    m_name = Core::RefPtr<GuiTextInput>(createTextInput(at("text_name").c_str(), ControlParts::freshElementId()));
    // Rows are made as TradeRouteLoadSaveElement, the type that TradeRouteLoadSaveItem::fillRow
    // casts to for its two extra texts.
    m_list = Core::RefPtr<GuiList>(createList(at("filelist").c_str(), ControlParts::freshElementId(),
                                              &ClipListElement::create<TradeRouteLoadSaveElement>, kRows, 1, kListFlags));
    const GuiElement* kept[] = {m_exit.get(), m_save.get(), m_delete.get(), m_headline.get(),
                                m_info.get(), m_name.get(), m_list.get()};
    // Everything after this line, in init and in the handlers, uses these members without a null
    // check, so one missing control makes init fail here.
    if (!std::all_of(std::begin(kept), std::end(kept), bound)) {
        return false;
    }
    GuiMovieBase* own = movie();
    if (own == nullptr) {
        return false;
    }
    if (m_exit->ensureTextChild()) {
        m_exit->textChild()->setTextFormatted(Core::fromTextId("ID_GUI_CANCEL").view(), kAlignCentre, kBlack, false);
    }
    if (m_delete->ensureTextChild()) {
        m_delete->textChild()->setTextFormatted(Core::fromTextId("ID_GUI_DELETE").view(), kAlignCentre, kBlack,
                                                false);
    }
    m_info->setTextFormatted(Core::fromTextId("ID_GUI_NO_TRADEROUTES").view(), kAlignCentre, kBlack, false);

    m_name->storeSize();
    m_name->setMaxChars(kMaxNameLength);
    m_name->setRestrict(kNameRestrict);
    m_name->setSelectionMode(GuiTextInput::kSelectAll);

    const bool save = saveMode();
    m_headline->setTextFormatted(Core::fromTextId(save ? "ID_GUI_ROUTE_SAVE" : "ID_GUI_ROUTE_LOAD").view(),
                                 kAlignCentre, kHeadlineColour, false);
    if (m_save->ensureTextChild()) {
        m_save->textChild()->setTextFormatted(Core::fromTextId(save ? "ID_GUI_SAVE" : "ID_GUI_LOAD").view(),
                                              kAlignCentre, kBlack, false);
    }
    // Starts out in black; fillRouteList further down ends in updateSelection, which replaces it
    // with the hint colour or with the name of a selected route.
    m_name->setTextFormatted(
        Core::fromTextId(save ? "ID_GUI_TRADEROUTE_ENTER_NAME" : "ID_GUI_TRADEROUTE_SELECT_ROUTE").view(),
        kAlignCentre, kBlack, false);
    m_name->setEnabled(true, save, true);
    setUsable(*m_save, save);
    setUsable(*m_delete, false);

    // The size used for centring is smaller than the clip: a clip of 800 by 600 counts as 788 by
    // 582. It is taken once here and reused by centre at each viewport change.
    m_dialog.width = getVariableNumber("dialog._width", 0.0) - 12.0;
    m_dialog.height = getVariableNumber("dialog._height", 0.0) - 18.0;
    // The lower edge of the info text, for example _y 100 plus height 40 gives 140. It must be
    // read before fillRouteList, because updateLayout moves this same clip and a later reading
    // would drift.
    m_textInfoBottom =
        getVariableNumber("dialog.text_info._y", 0.0) + getVariableNumber("dialog.text_info._height", 0.0);
    layoutDialogBackground(false, getVariableNumber("dialog._height", 0.0) + 514.0, this, m_exit.get());
    m_list->setTrackLength(kTrackLength);

    // The same path the exit button was created with, so that the close key is tied to that
    // button.
    const std::string exitPath = at("bg.button_exit");
    mapKeyDown(kCloseKey, exitPath.c_str());
    m_exit->addEventName(kCloseKey, "Action");

    // Comes before the connections below, so the first fill does not depend on onListChanged;
    // fillRouteList updates the selection itself.
    fillRouteList();
    centre();
    own->setScreen(this);
    ControlParts::connectPart(own, m_exit->elementId(), GuiMessage::kPressed, this,
                              &GuiTradeRouteLoadSave::onExitPressed);
    ControlParts::connectPart(own, m_save->elementId(), GuiMessage::kPressed, this,
                              &GuiTradeRouteLoadSave::onSavePressed);
    ControlParts::connectPart(own, m_delete->elementId(), GuiMessage::kPressed, this,
                              &GuiTradeRouteLoadSave::onDeletePressed);
    ControlParts::connectPart(own, m_name->elementId(), GuiMessage::kFocus, this, &GuiTradeRouteLoadSave::onNameFocus);
    ControlParts::connectPart(own, m_name->elementId(), GuiMessage::kInputConfirmed, this,
                              &GuiTradeRouteLoadSave::onNameConfirmed);
    ControlParts::connectPart(own, m_name->elementId(), GuiMessage::kTextChanged, this,
                              &GuiTradeRouteLoadSave::onNameEdited);
    ControlParts::connectPart(own, m_list->elementId(), GuiMessage::kChanged, this,
                              &GuiTradeRouteLoadSave::onListChanged);
    // The window opens without a player too, but then it hears neither of changed routes nor of a
    // changed viewport.
    if (CGFxPlayer* gui = player()) {
        Core::MessageQueue& queue = gui->messageQueue();
        own->connections().push_back(queue.connect(Client::GuiSignal::messageId(Client::GuiSignalId::SavedRoutes),
                                                   this, &GuiTradeRouteLoadSave::onRoutesChanged));
        own->connections().push_back(
            queue.connect(CGFxPlayer::kViewportChangedMessage, this, &GuiTradeRouteLoadSave::onViewportChanged));
    }
    return true;
}

void GuiTradeRouteLoadSave::centre() { centerPopup(*this, m_dialog); }

// Rebuilds the list from nothing. The item id is the route's position in savedRoutes(), and
// m_selectedIndex is handed to the proxy in that meaning, so ids hold only until the next refill.
void GuiTradeRouteLoadSave::fillRouteList()
{
    m_list->clear();
    const auto& saved = m_context.routes.savedRoutes();
    // An empty list is hidden here, and updateLayout shows the info text and the picture in its
    // place.
    m_list->setVariableBool("_visible", !saved.empty());
    for (std::size_t i = 0; i < saved.size(); ++i) {
        const Client::UiProxyAutoTrade::ProxyRoute& route = saved[i];
        auto item = Core::makeRef<TradeRouteLoadSaveItem>(static_cast<std::int32_t>(i), route.displayName.c_str(),
                                                          route.stopCount, static_cast<std::int32_t>(route.timeValue));
        m_list->addItem(item.get());
    }
    m_list->fillRows();
    updateSelection();
    updateLayout();
}

// The state with no route selected: the main button is usable in save mode alone, and delete is
// off in both modes, since there is nothing to delete.
void GuiTradeRouteLoadSave::showHint()
{
    const bool save = saveMode();
    m_name->setTextFormatted(
        Core::fromTextId(save ? "ID_GUI_TRADEROUTE_ENTER_NAME" : "ID_GUI_TRADEROUTE_SELECT_ROUTE").view(),
        kAlignCentre, kHintColour, false);
    setUsable(*m_save, save);
    m_delete->setEnabled(false, false, true);
}

void GuiTradeRouteLoadSave::updateSelection()
{
    // An empty list is never asked for its current item.
    const GuiListItem* current = m_list->itemCount() > 0 ? m_list->currentItem() : nullptr;
    m_selectedIndex = current != nullptr ? current->id : -1;
    // A current item that is not marked as selected does not count; the index set above is then
    // taken back to -1.
    if (current != nullptr && current->selected) {
        // The route's name goes into the input, so confirming in save mode offers this name to the
        // proxy.
        m_name->setTextFormatted(current->text, kAlignCentre, kBlack, false);
        setUsable(*m_save, true);
        setUsable(*m_delete, true);
        return;
    }
    m_selectedIndex = -1;
    showHint();
}

void GuiTradeRouteLoadSave::updateLayout()
{
    const bool empty = m_list->itemCount() == 0;
    m_info->setVariableBool("_visible", empty);
    setVariableBool("dialog.bg_pic._visible", empty);
    // With routes present the text and picture are hidden, so their position need not be worked
    // out.
    if (!empty) {
        return;
    }
    // Keeps the text's lower edge in place however many lines it has: with a bottom of 140 and a
    // text height of 25 it starts at 115, and the picture's scroll mask is given 50.
    const double y = m_textInfoBottom - getVariableNumber("dialog.text_info.textfeld.textHeight", 0.0);
    m_info->setVariableNumber("_y", y);
    updateScrollMask(y - 65.0, this, "dialog.bg_pic");
}

void GuiTradeRouteLoadSave::onNameChanged()
{
    // In load mode the button follows the list selection, not the text, so edits are ignored.
    if (!saveMode()) {
        return;
    }
    // A name of blanks alone leaves the button disabled, by the same trimming that confirm
    // applies.
    setUsable(*m_save, !trimmedName(m_name->text()).empty());
}

// Shared by the main button and by confirming in the name field, so both take the same path.
void GuiTradeRouteLoadSave::confirm()
{
    if (!saveMode()) {
        m_context.routes.selectRouteToLoad(m_selectedIndex);
        return;
    }
    const std::u16string name = trimmedName(m_name->text());
    if (!name.empty()) {
        // The item count is passed as the index, one past the last row: with three routes the ids
        // are 0 to 2 and this hands on 3. A blank name never gets this far.
        m_context.routes.askOverwriteRoute(m_list->itemCount(), name);
    }
}

bool GuiTradeRouteLoadSave::onMouseUp(std::int32_t button, double x, double y)
{
    // The base class sees the event first, and its answer is returned unchanged even when button 2
    // closes the window.
    const bool handled = GuiScreen::onMouseUp(button, x, y);
    if (button == 2) {
        m_context.routes.closeLoadSave();
    }
    return handled;
}

void GuiTradeRouteLoadSave::releaseClip()
{
    // The handlers use these members unchecked, so none may run between this point and the next
    // successful init.
    m_exit = nullptr;
    m_save = nullptr;
    m_delete = nullptr;
    m_headline = nullptr;
    m_info = nullptr;
    m_name = nullptr;
    m_list = nullptr;
    GuiScreen::releaseClip();
}

void GuiTradeRouteLoadSave::onExitPressed(const Core::Message&)
{
    m_context.routes.closeLoadSave();
}

void GuiTradeRouteLoadSave::onSavePressed(const Core::Message&) { confirm(); }

void GuiTradeRouteLoadSave::onDeletePressed(const Core::Message&)
{
    // -1 means that no route is selected, and then nothing is asked.
    if (m_selectedIndex >= 0) {
        m_context.routes.askDeleteRoute(m_selectedIndex);
    }
}

// Takes away the hint or confirmed colour as soon as the field is entered; the text itself stays.
void GuiTradeRouteLoadSave::onNameFocus(const Core::Message&) { m_name->setTextColor(kBlack); }

void GuiTradeRouteLoadSave::onNameConfirmed(const Core::Message&)
{
    // This colour stays until the field gets focus again or the text is set anew.
    m_name->setTextColor(kConfirmedColour);
    confirm();
}

void GuiTradeRouteLoadSave::onNameEdited(const Core::Message&) { onNameChanged(); }

void GuiTradeRouteLoadSave::onListChanged(const Core::Message&) { updateSelection(); }

void GuiTradeRouteLoadSave::onRoutesChanged(const Core::Message&)
{
    // Positions shift when a route goes: after route 0 is deleted, the former route 1 is 0. The
    // old index is therefore dropped before the refill picks a new one.
    m_selectedIndex = -1;
    fillRouteList();
}

void GuiTradeRouteLoadSave::onViewportChanged(const Core::Message&) { centre(); }

} // namespace NGFxGUI
