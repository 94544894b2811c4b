/*
 * Lets the user step through entries shown one at a time, or pick one from a list that drops open.
 * Arrow presses and the wheel go through selectPrevious() and selectNext(), a picked row through
 * select(). Each of them changes m_currentIndex and then calls report(), which posts the change,
 * refills the display and updates the arrows. Opening rebuilds the list from m_items, so a row's
 * index is also the index of its entry. bindClip() creates the parts and reads the public
 * settings, so these must be set before it runs.
 */
#include "services/gui/Elements/GuiPullDownMenu.h"

#include "services/gui/Elements/GuiControlParts.h"
#include "services/gui/GuiMessage.h"
#include "services/gui/GuiMovieBase.h"

#include <string>

namespace NGFxGUI {

GuiPullDownMenu::GuiPullDownMenu(std::int32_t elementId, std::int32_t tooltipId, const char* path,
                                 std::int32_t listRows, bool withTextInput)
    : GuiFocusElement(path, tooltipId, elementId), m_withTextInput(withTextInput), m_listRows(listRows)
{
    setKind(kKindPullDownMenu);
}

GuiPullDownMenu::~GuiPullDownMenu() = default;

void GuiPullDownMenu::bindClip()
{
    GuiElement::bindClip();
    setShown(true);
    setEnabled(true, true, true);
    GuiMovieBase* owner = movie();
    // Read only at binding: setting it later adds no buttons.
    if (arrows) {
        m_left = ControlParts::makeButton(*this, "control_scrollleft", true);
        m_right = ControlParts::makeButton(*this, "control_scrollright", true);
        if (m_left) {
            ControlParts::connectPart(owner, m_left->elementId(), GuiMessage::kPressed, this, &GuiPullDownMenu::onPrevious);
            ControlParts::connectPart(owner, m_left->elementId(), GuiMessage::kMouseWheel, this, &GuiPullDownMenu::onWheel);
        }
        if (m_right) {
            ControlParts::connectPart(owner, m_right->elementId(), GuiMessage::kPressed, this, &GuiPullDownMenu::onNext);
            ControlParts::connectPart(owner, m_right->elementId(), GuiMessage::kMouseWheel, this,
                                      &GuiPullDownMenu::onWheel);
        }
    }
    m_display = ControlParts::makeButton(*this, "control_listitem", false);
    if (m_display) {
        ControlParts::connectPart(owner, m_display->elementId(), GuiMessage::kPressed, this,
                                  &GuiPullDownMenu::onDisplayPressed);
        ControlParts::connectPart(owner, m_display->elementId(), GuiMessage::kMouseWheel, this,
                                  &GuiPullDownMenu::onWheel);
    }
    if (owner != nullptr) {
        const std::string listPath = ControlParts::childPath(*this, "control_list");
        auto list = Core::makeRef<GuiList>(listPath.c_str(), ControlParts::freshElementId(),
                                           GuiList::defaultRowFactory(), static_cast<std::uint32_t>(m_listRows), 1,
                                           listFlags);
        // The list is kept only if addElement() hands back this same element. Otherwise m_list is
        // not set, and setOpen() has no rows to fill.
        if (owner->addElement(list.get(), crc32(listPath.c_str())) == list.get()) {
            m_list = list;
            ControlParts::connectPart(owner, m_list->elementId(), GuiMessage::kChanged, this,
                                      &GuiPullDownMenu::onRowPicked);
        }
        if (m_withTextInput) {
            const std::string inputPath = ControlParts::childPath(*this, "text_input");
            auto input = Core::makeRef<GuiTextInput>(inputPath.c_str(), ControlParts::freshElementId());
            if (owner->addElement(input.get(), crc32(inputPath.c_str())) == input.get()) {
                input->addFocusHandler();
                input->addInputHandler();
                input->setSelectionMode(GuiTextInput::kSelectAll);
                input->storeSize();
                m_textInput = input;
            }
        }
    }
    // The list starts hidden, and m_open is reset with it so that the first press on the display
    // opens it.
    setVariableBool("control_list._visible", false);
    m_open = false;
}

void GuiPullDownMenu::onFocus()
{
    if (m_display) {
        m_display->focus();
    }
    // refresh() does nothing while the element is unfocused, so the arrows catch up here with
    // changes made in the meantime.
    refresh(false, false);
}

void GuiPullDownMenu::onUnfocus()
{
    for (GuiButton* arrow : {m_left.get(), m_right.get()}) {
        if (arrow != nullptr) {
            arrow->gotoAndPlay("Normal");
        }
    }
    if (m_display) {
        m_display->unfocus();
    }
    if (m_list) {
        m_list->unfocus();
    }
    // Losing the focus also closes the list. The clip's visibility and m_open change together, or
    // the next press on the display would toggle the wrong way.
    setVariableBool("control_list._visible", false);
    m_open = false;
}

bool GuiPullDownMenu::onKeyDown(std::int32_t key)
{
    // The helper has the first chance at the key; one it does not take goes on to the base class.
    return ControlParts::stepSelectionByKey(*this, key, kKeyLeft, kKeyRight) || GuiFocusElement::onKeyDown(key);
}

void GuiPullDownMenu::showCurrent()
{
    // The index is -1 before the first selection, so both ends are checked before it is used.
    if (m_currentIndex >= 0 && m_currentIndex < itemCount()) {
        m_items[static_cast<std::size_t>(m_currentIndex)]->fillRow(m_display.get());
    }
}

void GuiPullDownMenu::addItem(std::int32_t id, const char16_t* text, std::int32_t colour)
{
    // An entry beyond kMaxItems is dropped, and the caller is not told.
    if (itemCount() >= kMaxItems) {
        return;
    }
    m_items.push_back(Core::makeRef<GuiListHorizontalItem>(false, id, text, colour));
    // With nothing selected yet, the first entry becomes the current one, and this posts kChanged
    // through report(). Later entries leave the selection alone.
    if (itemCount() == 1) {
        select(0);
    }
    refresh(false, false);
}

void GuiPullDownMenu::clear() { m_items.clear(); }

void GuiPullDownMenu::report(bool nextAnimated)
{
    // Callers set m_currentIndex first, because showCurrent() reads it. Only the arrow in the
    // direction of the step gets the animation.
    post(GuiMessage::kChanged);
    showCurrent();
    refresh(!nextAnimated, nextAnimated);
}

void GuiPullDownMenu::select(std::int32_t index)
{
    // Selecting the current entry again also ends here, so it posts no second kChanged.
    if (index < 0 || index >= itemCount() || index == m_currentIndex) {
        return;
    }
    m_currentIndex = index;
    report(true);
}

std::int32_t GuiPullDownMenu::currentId() const
{
    return m_currentIndex >= 0 && m_currentIndex < itemCount() ? m_items[static_cast<std::size_t>(m_currentIndex)]->id
                                                              : -1;
}

void GuiPullDownMenu::selectNext()
{
    if (m_items.empty()) {
        return;
    }
    std::int32_t next = m_currentIndex + 1;
    if (next >= itemCount()) {
        // With three entries and index 2, next is 3 and becomes 0 when wrap is 1, otherwise 2. In
        // the second case it equals m_currentIndex, so nothing is posted.
        next = wrap == 1 ? 0 : itemCount() - 1;
    }
    if (next != m_currentIndex) {
        m_currentIndex = next;
        report(true);
    }
}

void GuiPullDownMenu::selectPrevious()
{
    if (m_items.empty()) {
        return;
    }
    std::int32_t previous = m_currentIndex - 1;
    if (previous < 0) {
        // The mirror of selectNext(): from index 0 of three entries, -1 becomes 2 when wrap is 1,
        // otherwise 0, which posts nothing.
        previous = wrap == 1 ? itemCount() - 1 : 0;
    }
    if (previous != m_currentIndex) {
        m_currentIndex = previous;
        report(false);
    }
}

void GuiPullDownMenu::setOpen(bool open)
{
    // The rows are rebuilt at each opening, so an entry added while the list is open appears at
    // the next opening. They are added in the order of m_items, which onRowPicked() relies on.
    if (open && m_list) {
        m_list->clear();
        for (const auto& item : m_items) {
            m_list->addTextItem(item->text.c_str(), item->id, listColour == kOwnColours ? item->colour : listColour,
                                item->alignment);
        }
        m_list->fillRows();
    }
    setVariableBool("control_list._visible", open);
    m_open = open;
}

void GuiPullDownMenu::refresh(bool leftAnimated, bool rightAnimated)
{
    if (!isFocused()) {
        return;
    }
    const bool few = itemCount() < 2;
    if (m_right) {
        // An arrow with nowhere to go shows "Normal". Without wrapping, index 2 of three entries
        // stops the right arrow and leaves the left one active; with wrap 1 both stay active.
        const bool end = few || (m_currentIndex >= itemCount() - 1 && wrap != 1);
        m_right->gotoAndPlay(end ? "Normal" : (rightAnimated ? "Scrolling" : "ScrollMore"));
    }
    if (m_left) {
        const bool end = few || (m_currentIndex <= 0 && wrap != 1);
        m_left->gotoAndPlay(end ? "Normal" : (leftAnimated ? "Scrolling" : "ScrollMore"));
    }
}

void GuiPullDownMenu::onDisplayPressed(const Core::Message&) { setOpen(!m_open); }

void GuiPullDownMenu::onRowPicked(const Core::Message&)
{
    if (!m_items.empty() && m_list) {
        // The row index serves directly as the entry index. Picking the current entry changes
        // nothing, but the list still closes below.
        select(m_list->currentIndex());
    }
    setOpen(false);
}

void GuiPullDownMenu::onPrevious(const Core::Message&) { selectPrevious(); }

void GuiPullDownMenu::onNext(const Core::Message&) { selectNext(); }

void GuiPullDownMenu::onWheel(const Core::Message& message)
{
    const double delta = ControlParts::wheelDelta(message);
    // A positive delta steps back, a negative one forward, and zero does nothing.
    if (delta > 0.0) {
        selectPrevious();
    } else if (delta < 0.0) {
        selectNext();
    }
}

} // namespace NGFxGUI
