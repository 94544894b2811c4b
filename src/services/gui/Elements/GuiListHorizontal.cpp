/*
 * Holds a sequence of records and shows one of them at a time in a single display button, with
 * optional arrow buttons, the mouse wheel and the left and right keys to step through it.
 * Selecting and stepping set the current index; when it differs from the index last reported, the
 * change is posted, the record is written into the display and the arrows are updated. The parts
 * are created when the clip is bound, so records added earlier are kept but have no display to
 * fill. The mode decides whether stepping stops at the ends, wraps, swaps sides or only posts
 * messages.
 */
#include "services/gui/Elements/GuiListHorizontal.h"

#include "services/gui/Elements/GuiControlParts.h"
#include "services/gui/Elements/GuiTextField.h"
#include "services/gui/GuiMessage.h"

namespace NGFxGUI {

GuiListHorizontalItem::GuiListHorizontalItem(bool html, std::int32_t id, const char16_t* text, std::int32_t colour)
    : html(html), id(id), colour(colour), text(text != nullptr ? text : u"")
{
}

GuiListHorizontalItem::~GuiListHorizontalItem() = default;

// Resets colour, alignment and the html flag to the defaults along with the new text, and redraws
// nothing: the display shows it at the next fillRow.
void GuiListHorizontalItem::set(std::int32_t id, const char16_t* text)
{
    this->id = id;
    this->text = text != nullptr ? text : u"";
    colour = kDefaultColour;
    alignment = kCentered;
    html = false;
}

void GuiListHorizontalItem::fillRow(GuiButton* display)
{
    if (display == nullptr) {
        return;
    }
    const auto alignment = static_cast<std::uint32_t>(this->alignment);
    const auto colour = static_cast<std::uint32_t>(this->colour);
    // Only html records go through the coloured setter; plain text needs a text child, and without
    // one the row stays as it was.
    if (html) {
        display->setTextColored(text, alignment, colour);
    } else if (display->ensureTextChild()) {
        display->textChild()->setTextFormatted(text, alignment, colour, false);
    }
}

GuiListHorizontal::GuiListHorizontal(const char* path, std::int32_t elementId, std::int32_t mode)
    : GuiFocusElement(path, 0, elementId), m_mode(mode)
{
    setKind(kKindListHorizontal);
}

GuiListHorizontal::~GuiListHorizontal() = default;

void GuiListHorizontal::bindClip()
{
    GuiElement::bindClip();
    setShown(true);
    setEnabled(true, true, true);
    GuiMovieBase* owner = movie();
    // Read while binding, so it must be set before; without arrows the wheel over the display
    // still steps.
    if (arrows) {
        m_left = ControlParts::makeButton(*this, "control_scrollleft", true);
        m_right = ControlParts::makeButton(*this, "control_scrollright", true);
        if (m_left) {
            ControlParts::connectPart(owner, m_left->elementId(), GuiMessage::kPressed, this,
                                      &GuiListHorizontal::onLeftPressed);
            ControlParts::connectPart(owner, m_left->elementId(), GuiMessage::kMouseWheel, this,
                                      &GuiListHorizontal::onWheel);
        }
        if (m_right) {
            ControlParts::connectPart(owner, m_right->elementId(), GuiMessage::kPressed, this,
                                      &GuiListHorizontal::onRightPressed);
            ControlParts::connectPart(owner, m_right->elementId(), GuiMessage::kMouseWheel, this,
                                      &GuiListHorizontal::onWheel);
        }
    }
    m_display = ControlParts::makeButton(*this, "control_listitem", false);
    if (m_display) {
        ControlParts::connectPart(owner, m_display->elementId(), GuiMessage::kMouseWheel, this,
                                  &GuiListHorizontal::onWheel);
    }
}

void GuiListHorizontal::onFocus()
{
    if (m_display) {
        m_display->focus();
    }
    refresh(false, false);
}

void GuiListHorizontal::onUnfocus()
{
    // The arrows are reset here directly because refresh ignores an unfocused list.
    for (GuiButton* arrow : {m_left.get(), m_right.get()}) {
        if (arrow != nullptr) {
            arrow->gotoAndPlay("Normal");
        }
    }
    if (m_display) {
        m_display->unfocus();
    }
}

bool GuiListHorizontal::onKeyDown(std::int32_t key)
{
    // The keys keep their sides in the reversed mode too.
    return ControlParts::stepSelectionByKey(*this, key, kKeyLeft, kKeyRight) || GuiFocusElement::onKeyDown(key);
}

void GuiListHorizontal::showCurrent()
{
    if (m_currentIndex >= 0 && m_currentIndex < itemCount()) {
        m_items[static_cast<std::size_t>(m_currentIndex)]->fillRow(m_display.get());
    }
}

void GuiListHorizontal::append(Core::RefPtr<GuiListHorizontalItem> item)
{
    if (!item || itemCount() >= kMaxItems) {
        return;
    }
    // This mode holds a single record, so a new one replaces the old; clear also resets the
    // reported index, which makes the select below report again.
    if (m_mode == kArrowsOnly) {
        clear();
    }
    m_items.push_back(std::move(item));
    // Each append returns to the first record. With record 2 current this reports a change to 0;
    // with 0 already reported it does nothing, and the refresh below is what lets the right arrow
    // show that a second record arrived.
    select(0);
    refresh(false, false);
}

void GuiListHorizontal::addItem(std::int32_t id, const char16_t* text, std::int32_t colour, bool html)
{
    if (itemCount() >= kMaxItems) {
        return;
    }
    append(Core::makeRef<GuiListHorizontalItem>(html, id, text, colour));
}

void GuiListHorizontal::addItemRecord(GuiListHorizontalItem* item) { append(Core::RefPtr<GuiListHorizontalItem>(item)); }

void GuiListHorizontal::clear()
{
    m_items.clear();
    m_currentIndex = -1;
    m_lastReported = -1;
}

void GuiListHorizontal::report(bool rightAnimated)
{
    // Stored before posting, so a handler that selects the same index again during the post causes
    // no second report.
    m_lastReported = m_currentIndex;
    post(GuiMessage::kChanged);
    showCurrent();
    refresh(!rightAnimated, rightAnimated);
}

// An index out of range keeps the current record.
void GuiListHorizontal::select(std::int32_t index)
{
    if (m_mode == kArrowsOnly) {
        m_currentIndex = 0;
    } else if (index >= 0 && index < itemCount()) {
        m_currentIndex = index;
    }
    if (m_currentIndex != m_lastReported) {
        report(true);
    }
}

void GuiListHorizontal::selectById(std::int32_t id)
{
    if (m_items.empty()) {
        return;
    }
    // An unknown id leaves -1, which select ignores; among duplicate ids the first wins.
    std::int32_t index = -1;
    for (std::int32_t i = 0; i < itemCount(); ++i) {
        if (m_items[static_cast<std::size_t>(i)]->id == id) {
            index = i;
            break;
        }
    }
    select(index);
}

std::int32_t GuiListHorizontal::currentId() const
{
    return m_currentIndex >= 0 && m_currentIndex < itemCount() ? m_items[static_cast<std::size_t>(m_currentIndex)]->id
                                                              : -1;
}

void GuiListHorizontal::selectNext()
{
    // Here the index never moves; the message leaves the next step to whoever listens.
    if (m_mode == kArrowsOnly) {
        post(GuiMessage::kAfterLast);
        return;
    }
    if (m_items.empty()) {
        return;
    }
    ++m_currentIndex;
    if (m_currentIndex >= itemCount()) {
        // With three records, stepping on from 2 gives 3, which becomes 0 when wrapping and
        // otherwise 2 again, so nothing is reported at the end.
        m_currentIndex = m_mode == kWrap ? 0 : itemCount() - 1;
    }
    if (m_currentIndex != m_lastReported) {
        report(true);
    }
}

void GuiListHorizontal::selectPrevious()
{
    if (m_mode == kArrowsOnly) {
        post(GuiMessage::kBeforeFirst);
        return;
    }
    if (m_items.empty()) {
        return;
    }
    --m_currentIndex;
    if (m_currentIndex < 0) {
        m_currentIndex = m_mode == kWrap ? itemCount() - 1 : 0;
    }
    if (m_currentIndex != m_lastReported) {
        report(false);
    }
}

void GuiListHorizontal::refresh(bool leftAnimated, bool rightAnimated)
{
    if (!isFocused()) {
        return;
    }
    // With fewer than two records both arrows rest, even when wrapping.
    const bool few = itemCount() < 2;
    if (m_right) {
        const bool end = few || (m_currentIndex >= itemCount() - 1 && m_mode != kWrap);
        m_right->gotoAndPlay(end ? "Normal" : (rightAnimated ? "Scrolling" : "ScrollMore"));
    }
    if (m_left) {
        const bool end = few || (m_currentIndex <= 0 && m_mode != kWrap);
        m_left->gotoAndPlay(end ? "Normal" : (leftAnimated ? "Scrolling" : "ScrollMore"));
    }
}

void GuiListHorizontal::onLeftPressed(const Core::Message&)
{
    if (m_mode == kReversed) {
        selectNext();
    } else {
        selectPrevious();
    }
}

void GuiListHorizontal::onRightPressed(const Core::Message&)
{
    if (m_mode == kReversed) {
        selectPrevious();
    } else {
        selectNext();
    }
}

void GuiListHorizontal::onWheel(const Core::Message& message)
{
    const double delta = ControlParts::wheelDelta(message);
    const bool up = delta > 0.0;
    // Without this a zero delta would count as a downward turn.
    if (delta == 0.0) {
        return;
    }
    // Turning up steps back, except in the reversed mode: a delta of 1 there compares true with
    // true and steps forward.
    if (up != (m_mode == kReversed)) {
        selectPrevious();
    } else {
        selectNext();
    }
}

} // namespace NGFxGUI
