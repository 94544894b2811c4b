/*
 * Shows a scrolling window of item records in a fixed set of row buttons, arranged in lines of one
 * or more columns. bindClip creates the rows and the scroll parts and subscribes to their reports.
 * The handlers move m_firstVisible or m_currentIndex, and fillRows then writes the visible records
 * into the rows. m_dirty and the changed flag of an item decide which rows are rewritten. Adding,
 * removing and clearing records leaves the rows as they are until the next fillRows, while refresh
 * deals only with the scroll arrows and the knob.
 */
#include "services/gui/Elements/GuiList.h"

#include "platform/movie/MovieView.h"
#include "services/gui/CGFxPlayer.h"
#include "services/gui/Elements/GuiControlParts.h"
#include "services/gui/Elements/GuiTextField.h"
#include "services/gui/GuiMessage.h"
#include "services/gui/GuiMovieBase.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace NGFxGUI {

namespace {

// Rounds up: 10 items by 3 columns give (10 + 2) / 3 = 4 lines. A divisor of zero or less gives 0.
std::int32_t ceilDiv(std::int32_t count, std::int32_t by) { return by > 0 ? (count + by - 1) / by : 0; }

// Between low and high; low wins when the range is empty.
template <class T>
T keepBetween(T value, T low, T high)
{
    return std::max(low, std::min(value, high));
}

} // namespace

GuiListElement::GuiListElement(const char* path, std::int32_t elementId) : GuiButton(path, elementId, 0, nullptr)
{
    setKind(kKindListRow);
}

GuiListElement::GuiListElement(const char* path, std::int32_t elementId, std::int32_t tooltipId,
                               const char* clickSound)
    : GuiButton(path, elementId, tooltipId, clickSound)
{
    setKind(kKindListRow);
}

GuiListItem::GuiListItem(std::int32_t id, std::int32_t colour, const char16_t* text, std::int32_t alignment)
    : id(id), colour(colour), alignment(alignment), text(text != nullptr ? text : u"")
{
}

GuiListItem::~GuiListItem() = default;

void GuiListItem::set(bool enabled, bool selected, const char16_t* text, std::int32_t id, std::int32_t colour,
                      std::int32_t alignment)
{
    this->enabled = enabled;
    this->selected = selected;
    this->text = text != nullptr ? text : u"";
    this->id = id;
    this->colour = colour;
    this->alignment = alignment;
    // Each set turns html off, so a record that holds HTML text needs the flag set again
    // afterwards.
    html = false;
    changed = true;
}

void GuiListItem::fillRow(GuiListElement* row, bool force)
{
    if (row == nullptr) {
        return;
    }
    // This comes before the early return because fillRows hides every row first; a row whose
    // record did not change must still reappear.
    row->setShown(true);
    // The flag tells whether the record changed, not whether this row showed another record
    // before. After scrolling the caller therefore has to force the fill, which fillRows does
    // through m_dirty.
    if (!changed && !force) {
        return;
    }
    const auto alignment = static_cast<std::uint32_t>(this->alignment);
    const auto colour = static_cast<std::uint32_t>(this->colour);
    if (html) {
        row->setTextColored(text, alignment, colour);
    } else if (row->ensureTextChild()) {
        row->textChild()->setTextFormatted(text, alignment, colour, false);
    }
    // The record's id doubles as the tooltip id of its row.
    row->setTooltipId(id);
    row->setEnabled(enabled, true, true);
    row->setChecked(selected);
    changed = false;
}

// m_columns is kept at 1 or more because the line arithmetic divides by it. The cell count uses
// the columns as given, so 0 columns mean no cells and no rows.
GuiList::GuiList(const char* path, std::int32_t elementId, GuiRowFactory rowFactory, std::uint32_t rows,
                 std::uint32_t columns, std::uint32_t flags)
    : GuiFocusElement(path, 0, elementId), flags(flags), rows(rows),
      m_visibleCells(static_cast<std::int32_t>(rows * columns)), m_columns(std::max<std::uint32_t>(columns, 1)),
      m_rowFactory(std::move(rowFactory))
{
    setKind(kKindList);
    windowSize = m_visibleCells;
    backgroundRows = rows;
}

GuiList::~GuiList() = default;

GuiRowFactory GuiList::defaultRowFactory()
{
    return [](const char* path, std::int32_t, std::int32_t elementId) {
        return new GuiListElement(path, elementId);
    };
}

void GuiList::setRowFactory(GuiRowFactory factory) { m_rowFactory = std::move(factory); }

void GuiList::connectPart(std::int32_t elementId, std::int32_t kind, void (GuiList::*method)(const Core::Message&))
{
    ControlParts::connectPart(movie(), elementId, kind, this, method);
}

// Asks the movie for the clip's place on the stage, which updateDropIndicator subtracts from mouse
// positions. It is read again when the viewport changes; without a view the old values stay.
void GuiList::readGlobalPosition()
{
    movie::MovieView* instance = view();
    if (instance == nullptr) {
        return;
    }
    const movie::Value path = movie::Value::fromUtf8(getPath());
    movie::Value x;
    movie::Value y;
    instance->invoke("getGlobalXPos", {path}, &x);
    instance->invoke("getGlobalYPos", {path}, &y);
    globalX = x.toNumber();
    globalY = y.toNumber();
}

void GuiList::bindClip()
{
    GuiElement::bindClip();
    setShown(true);
    setEnabled(true, true, true);

    GuiMovieBase* owner = movie();
    readGlobalPosition();
    // The viewport message arrives on the player's queue, not the movie's, yet the connection is
    // stored with the movie's own.
    if (CGFxPlayer* player = this->player(); player != nullptr && owner != nullptr) {
        owner->connections().push_back(
            player->messageQueue().connect(CGFxPlayer::kViewportChangedMessage, this, &GuiList::onViewportChanged));
    }
    if ((flags & kDropIndicator) != 0) {
        setVariableBool("marker._visible", false);
        // The marker's place in the movie is the zero point for later moves: updateDropIndicator
        // adds cell distances to it and hideDropIndicator restores it.
        m_indicatorX = getVariableNumber("marker._x", 0.0);
        m_indicatorY = getVariableNumber("marker._y", 0.0);
    }
    if (m_visibleCells > 0) {
        rowSpacing = 0.0;
        if (rows >= 2) {
            char member[64];
            // The item numbered like the column count is the first cell of the second line. With 3
            // columns the spacing is the y of list_item_3 less that of list_item_0; with a single
            // line it stays 0.
            std::snprintf(member, sizeof member, "list_item_%ld._y", static_cast<long>(m_columns));
            rowSpacing = getVariableNumber(member, 0.0) - getVariableNumber("list_item_0._y", 0.0);
        }
    }
    if ((flags & kBackgroundRows) != 0) {
        // This is the bottom edge with all rows in use; fillRows moves it up from here when fewer
        // are needed.
        m_backgroundBottomY = getVariableNumber("bg_bottom._y", 0.0);
    }
    if ((flags & kScrollControls) != 0) {
        m_scrollUp = ControlParts::makeButton(*this, "control_scrollup", true);
        m_scrollDown = ControlParts::makeButton(*this, "control_scrolldown", true);
        m_knob = ControlParts::makeMouseControl(*this, "control_scrollbar");
        if (m_scrollUp) {
            connectPart(m_scrollUp->elementId(), GuiMessage::kPressed, &GuiList::onScrollUpPressed);
            connectPart(m_scrollUp->elementId(), GuiMessage::kMouseWheel, &GuiList::onWheel);
        }
        if (m_scrollDown) {
            connectPart(m_scrollDown->elementId(), GuiMessage::kPressed, &GuiList::onScrollDownPressed);
            connectPart(m_scrollDown->elementId(), GuiMessage::kMouseWheel, &GuiList::onWheel);
        }
        if (m_knob) {
            const std::int32_t knobId = m_knob->elementId();
            connectPart(knobId, GuiMessage::kMouseDown, &GuiList::onKnobGrab);
            connectPart(knobId, GuiMessage::kReleased, &GuiList::onKnobRelease);
            connectPart(knobId, GuiMessage::kReleasedOutside, &GuiList::onKnobRelease);
            connectPart(knobId, GuiMessage::kMouseMove, &GuiList::onKnobMove);
            connectPart(knobId, GuiMessage::kMouseWheel, &GuiList::onWheel);
            m_trackLength = kTrackLength;
            // The hit mask's height in the movie is the smallest knob height. What the whole clip
            // has beyond it is kept as an extra for the bar: with a clip of 30 and a mask of 20
            // the extra is 10, so a knob height of 50 gives a bar of 60.
            m_knobMinimumHeight = m_knob->getVariableNumber("button_set.hitmask._height", 0.0);
            m_knobExtraHeight = m_knob->getVariableNumber("_height", 0.0) - m_knobMinimumHeight;
            m_trackTop = m_knob->getVariableNumber("_y", 0.0);
            // The knob starts hidden at full track length; refresh shows it once there are more
            // records than cells.
            placeKnob(m_trackTop, m_trackLength, false);
            m_knob->gotoAndPlayChild("button_set.bar", "Normal");
            m_knob->setRepeat(true);
        }
    }
    if ((flags & kMouseWheel) != 0) {
        m_wheel = ControlParts::makeButton(*this, "control_wheel", false);
        if (m_wheel) {
            connectPart(m_wheel->elementId(), GuiMessage::kMouseWheel, &GuiList::onWheel);
        }
    }
    // Binding again makes new rows, so the elements of the earlier binding have to go first.
    m_rowElements.clear();
    if (m_rowFactory && owner != nullptr) {
        for (std::int32_t i = 0; i < m_visibleCells; ++i) {
            const std::string path = std::string(getPath()) + "." + m_rowPrefix + std::to_string(i);
            // The factory returns a raw pointer, made with new in the default one, and adopt puts
            // it under the RefPtr.
            auto row = Core::RefPtr<GuiListElement>::adopt(m_rowFactory(path.c_str(), i, ControlParts::freshElementId()));
            if (!row) {
                continue;
            }
            owner->addElementByPath(path.c_str(), row.get(), (flags & kNoRowMouseHandler) == 0,
                                    kStandardMouseMask);
            // A row stays hidden until fillRows has a record for it.
            row->setShown(false);
            connectPart(row->elementId(), GuiMessage::kPressed, &GuiList::onRowPressed);
            connectPart(row->elementId(), GuiMessage::kFocus, &GuiList::onRowFocused);
            connectPart(row->elementId(), GuiMessage::kMouseWheel, &GuiList::onWheel);
            m_rowElements.push_back(std::move(row));
        }
    }
}

void GuiList::onViewportChanged(const Core::Message&) { readGlobalPosition(); }

void GuiList::onFocus()
{
    if (GuiListElement* row = currentRowElement(); row != nullptr && isFocused()) {
        row->focus();
    }
}

void GuiList::onUnfocus()
{
    if (m_scrollUp) {
        m_scrollUp->gotoAndPlay("Normal");
    }
    if (m_scrollDown) {
        m_scrollDown->gotoAndPlay("Normal");
    }
    if (GuiListElement* row = currentRowElement()) {
        row->unfocus();
    }
}

bool GuiList::onKeyDown(std::int32_t key)
{
    return ControlParts::stepSelectionByKey(*this, key, kKeyUp, kKeyDown) || GuiFocusElement::onKeyDown(key);
}

GuiListItem* GuiList::itemAt(std::int32_t index) const
{
    return index >= 0 && index < itemCount() ? m_items[static_cast<std::size_t>(index)].get() : nullptr;
}

// A page is one line of m_columns records, not a screenful: 10 records in 3 columns make 4 pages.
std::int32_t GuiList::pages() const { return ceilDiv(itemCount(), static_cast<std::int32_t>(m_columns)); }

// Negative when the records do not fill the cells, as with 2 records and 5 cells (-3).
// applyFirstVisible turns that into 0, since the low bound wins there.
std::int32_t GuiList::lastFirstVisible() const { return itemCount() - m_visibleCells; }

// Only moves the window and marks it dirty. The rows keep showing the old records until fillRows
// runs.
void GuiList::applyFirstVisible(std::int32_t first)
{
    first = keepBetween(first, 0, lastFirstVisible());
    if (first != m_firstVisible) {
        m_firstVisible = first;
        m_dirty = true;
    }
}

bool GuiList::isShowing(std::int32_t index) const
{
    return index >= m_firstVisible && index < m_firstVisible + m_visibleCells && index < itemCount();
}

// Null when the record is scrolled out of view, so callers have to test the result even for a
// valid index.
GuiListElement* GuiList::rowOf(std::int32_t index) const
{
    return isShowing(index) ? rowElement(index - m_firstVisible) : nullptr;
}

std::int32_t GuiList::backgroundRowCount() const
{
    if ((flags & kBackgroundRows) == 0) {
        return static_cast<std::int32_t>(rows);
    }
    // With a drag flag one more cell is counted, so that the background has room for a dropped
    // record. Example: 2 columns, 8 cells and 4 records give 5 cells and 3 background rows;
    // without the flag it is 4 cells and 2 rows.
    const std::int32_t extra = (flags & kDragFlags) != 0 ? 1 : 0;
    const std::int32_t shown = std::min(m_visibleCells, itemCount() + extra);
    return std::max(1, ceilDiv(shown, static_cast<std::int32_t>(m_columns)));
}

void GuiList::fillRows()
{
    for (const auto& row : m_rowElements) {
        row->setShown(false);
    }
    const auto columns = static_cast<std::int32_t>(m_columns);
    const std::int32_t lastPage = pages() - static_cast<std::int32_t>(rows);
    // Pulls the window back after records were removed: with 1 column, 2 rows, first visible 5 and
    // 4 records left, the last page is 2 and the window moves to 2. It has to come before the
    // fill, because it may set m_dirty, which forces the rows to be rewritten.
    if (columns > 0 && lastPage < m_firstVisible / columns) {
        applyFirstVisible(columns * lastPage);
    }
    for (std::int32_t cell = 0; cell < m_visibleCells && m_firstVisible + cell < itemCount(); ++cell) {
        m_items[static_cast<std::size_t>(m_firstVisible + cell)]->fillRow(rowElement(cell), m_dirty);
    }
    if (GuiListElement* row = currentRowElement()) {
        row->updateState();
    }
    if ((flags & kBackgroundRows) != 0) {
        const std::int32_t count = backgroundRowCount();
        for (std::int32_t i = 0; i < static_cast<std::int32_t>(rows); ++i) {
            char member[64];
            std::snprintf(member, sizeof member, "bg_row_%d._visible", static_cast<int>(i));
            setVariableBool(member, i < count);
        }
        // The bottom edge rises by one spacing for each unused row: a base of 130, spacing 20 and
        // 4 of 6 rows in use give 130 - 20 * 2 = 90.
        setVariableNumber("bg_bottom._y",
                          m_backgroundBottomY - rowSpacing * (static_cast<double>(rows) - static_cast<double>(count)));
        backgroundRows = static_cast<std::uint32_t>(count);
    }
    // Cleared last, since the fill above passes it on as the force flag.
    m_dirty = false;
}

void GuiList::addTextItem(const char16_t* text, std::int32_t id, std::int32_t colour, std::int32_t alignment)
{
    // A full list drops the new record without a report to the caller.
    if (itemCount() >= kMaxItems) {
        return;
    }
    m_items.push_back(Core::makeRef<GuiListItem>(id, colour, text, alignment));
    // The first record becomes the current one by itself. addItem does not do this, so a list
    // filled through it needs a selection by other means.
    if (itemCount() == 1) {
        selectIndex(0, 0, false);
    }
    refresh(false, false, true);
}

void GuiList::addItem(GuiListItem* item)
{
    if (item == nullptr || itemCount() >= kMaxItems) {
        return;
    }
    m_items.emplace_back(item);
    refresh(false, false, true);
}

bool GuiList::removeItemById(std::int32_t id)
{
    const auto found = std::find_if(m_items.begin(), m_items.end(), [id](const auto& item) { return item->id == id; });
    if (found == m_items.end()) {
        return false;
    }
    // Only the first record with this id goes. Removing the last remaining record leaves the
    // current index at -1, which means none.
    m_items.erase(found);
    // The current index keeps naming a record: the last one when it was beyond them.
    m_currentIndex = std::min(m_currentIndex, itemCount() - 1);
    m_dirty = true;
    return true;
}

void GuiList::clear()
{
    m_items.clear();
    // No record is current any more.
    m_currentIndex = -1;
    // The rows still show the old records here; the next fillRows hides them and brings the window
    // back to 0.
    m_dirty = true;
    refresh(false, false, true);
}

// Changes the records only and marks just those that were selected, so a following fillRows
// rewrites no more rows than needed.
void GuiList::resetPressed()
{
    for (const auto& item : m_items) {
        if (item->selected) {
            item->selected = false;
            item->changed = true;
        }
    }
}

void GuiList::focusCurrentRow()
{
    if (GuiListElement* row = currentRowElement(); row != nullptr && isFocused()) {
        row->focus();
    }
}

// A negative index starts at 0 and disabled records are skipped forwards: asking for 2 when 2 and
// 3 are disabled selects 4. Nothing happens when no enabled record follows or the result is
// already current. A negative firstVisible leaves the window alone unless the record lies outside
// it.
void GuiList::selectIndex(std::int32_t index, std::int32_t firstVisible, bool fill)
{
    index = std::max(index, 0);
    while (index < itemCount() && !m_items[static_cast<std::size_t>(index)]->enabled) {
        ++index;
    }
    if (index >= itemCount() || index == m_currentIndex) {
        return;
    }
    // The old row is found through m_currentIndex and the window position, so it has to lose the
    // focus before either changes.
    if (GuiListElement* old = currentRowElement()) {
        old->unfocus();
    }
    m_currentIndex = index;
    if (firstVisible >= 0) {
        applyFirstVisible(firstVisible);
        if (fill) {
            fillRows();
        }
    }
    const auto columns = static_cast<std::int32_t>(m_columns);
    std::int32_t wanted = m_firstVisible;
    if (index >= m_firstVisible + m_visibleCells) {
        // Moves by whole lines until the record is in the last one. With 3 columns and 6 cells,
        // index 7 gives ((7 - 6) / 3 + 1) * 3 = 3, so records 3 to 8 show. Going up, index 4 gives
        // (4 / 3) * 3 = 3.
        wanted = ((index - m_visibleCells) / columns + 1) * columns;
    } else if (index < m_firstVisible) {
        wanted = (index / columns) * columns;
    }
    if (wanted != m_firstVisible) {
        applyFirstVisible(wanted);
        if (fill) {
            fillRows();
        }
    }
    // The focus follows the scrolling, because the window position decides which row holds the
    // record.
    focusCurrentRow();
    // Leaves the current record as the only selected one. The fills above ran before this, so the
    // new marks reach the rows with the next fillRows.
    for (std::int32_t i = 0; i < itemCount(); ++i) {
        GuiListItem& item = *m_items[static_cast<std::size_t>(i)];
        const bool selected = i == m_currentIndex;
        if (item.selected != selected) {
            item.selected = selected;
            item.changed = true;
        }
    }
    refresh(false, false, true);
}

void GuiList::selectById(std::int32_t id)
{
    std::int32_t index = -1;
    for (std::int32_t i = 0; i < itemCount(); ++i) {
        if (m_items[static_cast<std::size_t>(i)]->id == id) {
            index = i;
            break;
        }
    }
    // An unknown id passes -1, which selectIndex raises to 0, so the first enabled record is
    // selected instead.
    selectIndex(index, -1, true);
}

// Moves the current index and the focus to the next enabled record but, unlike selectIndex, leaves
// the selected marks of the records alone. At the end nothing moves.
void GuiList::selectNext()
{
    std::int32_t next = m_currentIndex + 1;
    while (next < itemCount() && !m_items[static_cast<std::size_t>(next)]->enabled) {
        ++next;
    }
    if (next >= itemCount()) {
        // With windowSize 20 and windowOffset 5 the message goes out while the current index is
        // below 20 - 5 - 1 = 14.
        if ((flags & kEdgeMessages) != 0 && m_currentIndex < windowSize - windowOffset - 1) {
            post(GuiMessage::kAfterLast);
        }
        return;
    }
    if (GuiListElement* old = currentRowElement()) {
        old->unfocus();
    }
    m_currentIndex = next;
    const auto columns = static_cast<std::int32_t>(m_columns);
    if (next - m_firstVisible > m_visibleCells - columns) {
        // Puts the new record in the last line: with 1 column, 4 cells and the window at 0, going
        // to record 4 moves the window to 1 + 4 - 4 = 1.
        applyFirstVisible(columns + next - m_visibleCells);
        fillRows();
    }
    focusCurrentRow();
    refresh(false, true, true);
}

void GuiList::selectPrevious()
{
    std::int32_t previous = m_currentIndex - 1;
    while (previous >= 0 && !m_items[static_cast<std::size_t>(previous)]->enabled) {
        --previous;
    }
    if (previous < 0 || previous >= itemCount()) {
        if ((flags & kEdgeMessages) != 0 && windowOffset >= 1) {
            post(GuiMessage::kBeforeFirst);
        }
        return;
    }
    if (GuiListElement* old = currentRowElement()) {
        old->unfocus();
    }
    m_currentIndex = previous;
    if (previous < m_firstVisible) {
        applyFirstVisible(previous);
        fillRows();
    }
    focusCurrentRow();
    refresh(true, false, true);
}

void GuiList::scrollUp()
{
    applyFirstVisible(m_firstVisible - static_cast<std::int32_t>(m_columns));
    // The focus stays on the same row button while the window moves beneath it, so the current
    // index must be taken anew. With 1 column, the focus in cell 2 and the window going from 5 to
    // 4, it changes from 7 to 6. This needs the new m_firstVisible, hence the order.
    takeFocusedRow();
    refresh(true, false, true);
    fillRows();
}

void GuiList::scrollDown()
{
    const auto columns = static_cast<std::int32_t>(m_columns);
    // Stops when another line would leave empty rows at the end: 10 records in 1 column with 4
    // rows allow a window start of 6, so a press at 5 still scrolls and one at 6 does not.
    if (pages() - static_cast<std::int32_t>(rows) < m_firstVisible / columns + 1) {
        return;
    }
    applyFirstVisible(m_firstVisible + columns);
    takeFocusedRow();
    refresh(false, true, true);
    fillRows();
}

GuiListItem* GuiList::findItemById(std::int32_t id) const
{
    const auto found = std::find_if(m_items.begin(), m_items.end(), [id](const auto& item) { return item->id == id; });
    return found != m_items.end() ? found->get() : nullptr;
}

GuiListItem* GuiList::currentItem() const { return itemAt(m_currentIndex); }

std::int32_t GuiList::currentItemId() const
{
    const GuiListItem* item = currentItem();
    return item != nullptr ? item->id : -1;
}

GuiListElement* GuiList::rowElement(std::int32_t visibleIndex) const
{
    return visibleIndex >= 0 && visibleIndex < static_cast<std::int32_t>(m_rowElements.size())
               ? m_rowElements[static_cast<std::size_t>(visibleIndex)].get()
               : nullptr;
}

GuiListElement* GuiList::currentRowElement() const { return rowOf(m_currentIndex); }

// The result is a cell on screen, not a record index: with the window at 5, a match in record 7
// gives 2.
std::int32_t GuiList::visibleIndexOfId(std::int32_t id) const
{
    for (std::int32_t cell = 0; cell < m_visibleCells && m_firstVisible + cell < itemCount(); ++cell) {
        if (m_items[static_cast<std::size_t>(m_firstVisible + cell)]->id == id) {
            return cell;
        }
    }
    return -1;
}

void GuiList::placeKnob(double y, double height, bool shown)
{
    if (!m_knob) {
        return;
    }
    m_knob->setElement("_y", y);
    m_knob->setVariableNumber("button_set.bar._height", m_knobExtraHeight + height);
    m_knob->setVariableNumber("button_set.hitmask._height", height);
    m_knob->setShown(shown);
    m_knob->setEnabled(false, !shown, true);
}

// An arrow shows "Scrolling" when the move went its way, "ScrollMore" when records only wait
// there, and "Normal" otherwise. updateKnob is false during a drag, when the mouse places the
// knob.
void GuiList::refresh(bool scrolledUp, bool scrolledDown, bool updateKnob)
{
    if ((flags & kScrollControls) == 0) {
        return;
    }
    const bool overflow = itemCount() > m_visibleCells;
    if (m_scrollDown) {
        const bool more = overflow && m_firstVisible + m_visibleCells < itemCount();
        m_scrollDown->gotoAndPlay(more ? (scrolledDown ? "Scrolling" : "ScrollMore") : "Normal");
    }
    if (m_scrollUp) {
        const bool more = overflow && m_firstVisible > 0;
        m_scrollUp->gotoAndPlay(more ? (scrolledUp ? "Scrolling" : "ScrollMore") : "Normal");
    }
    if (!updateKnob || !m_knob) {
        return;
    }
    if (!overflow) {
        placeKnob(m_trackTop, m_trackLength, false);
        return;
    }
    const auto pageCount = static_cast<double>(pages());
    const double height =
        keepBetween(static_cast<double>(rows) * m_trackLength / pageCount, m_knobMinimumHeight, m_trackLength);
    const double row = static_cast<double>(m_firstVisible / static_cast<std::int32_t>(m_columns));
    const double y = m_trackTop + row / (pageCount - static_cast<double>(rows)) * (m_trackLength - height);
    placeKnob(keepBetween(y, m_trackTop, m_trackTop + m_trackLength - height), height, true);
}

void GuiList::onScrollUpPressed(const Core::Message&) { scrollUp(); }

void GuiList::onScrollDownPressed(const Core::Message&) { scrollDown(); }

void GuiList::onWheel(const Core::Message& message)
{
    if ((flags & kMouseWheel) == 0) {
        return;
    }
    // Only the sign counts: each wheel message scrolls one line whatever its size, and 0, also
    // given for other message types, does nothing.
    const double delta = ControlParts::wheelDelta(message);
    if (delta > 0.0) {
        scrollUp();
    } else if (delta < 0.0) {
        scrollDown();
    }
}

void GuiList::onKnobGrab(const Core::Message&)
{
    // Keeps the distance from the knob's origin to the mouse, so that the knob does not jump to
    // the pointer when the drag begins.
    m_grabOffsetX = m_knob->lastX() - m_knob->getElementDouble("_x", 0.0);
    m_grabOffsetY = m_knob->lastY() - m_knob->getElementDouble("_y", 0.0);
    m_knobDragged = true;
}

void GuiList::onKnobRelease(const Core::Message&) { m_knobDragged = false; }

void GuiList::onKnobMove(const Core::Message&)
{
    if (!m_knobDragged || !m_knob) {
        return;
    }
    const double knobHeight = m_knob->getVariableNumber("button_set.hitmask._height", 0.0);
    const double y =
        keepBetween(m_knob->lastY() - m_grabOffsetY, m_trackTop, m_trackTop + m_trackLength - knobHeight);
    m_knob->setElement("_y", y);
    // A knob as long as the track has nowhere to travel, and the division below would be by zero.
    if (m_trackLength > knobHeight) {
        const auto columns = static_cast<std::int32_t>(m_columns);
        const double travel = (y - m_trackTop) / (m_trackLength - knobHeight) *
                              static_cast<double>(pages() - static_cast<std::int32_t>(rows));
        const auto first = columns * static_cast<std::int32_t>(std::trunc(travel + 0.5));
        if (first != m_firstVisible) {
            applyFirstVisible(first);
            refresh(false, false, false);
            fillRows();
        }
    }
}

// The message is not asked which row was pressed; the current record is used, which a row's focus
// report sets through takeFocusedRow. The change message is posted even when the flags keep the
// selection or no record is current.
void GuiList::onRowPressed(const Core::Message&)
{
    GuiListItem* current = currentItem();
    if (current != nullptr && (flags & kPressKeepsSelection) == 0) {
        // The new state must be worked out before resetPressed clears the mark, or a toggle could
        // not switch a selected record off.
        const bool state = (flags & kPressToggles) != 0 ? !current->selected : true;
        if ((flags & kMultiSelect) == 0) {
            resetPressed();
            fillRows();
        }
        if (current->selected != state) {
            current->selected = state;
            current->changed = true;
        }
        if (GuiListElement* row = currentRowElement()) {
            current->fillRow(row, false);
        }
    }
    post(GuiMessage::kChanged);
}

void GuiList::onRowFocused(const Core::Message&) { takeFocusedRow(); }

// The first focused row decides: its cell plus the window start becomes the current index, and the
// list reports focus. Without a focused row the current index stays.
void GuiList::takeFocusedRow()
{
    for (std::int32_t cell = 0; cell < static_cast<std::int32_t>(m_rowElements.size()); ++cell) {
        if (m_rowElements[static_cast<std::size_t>(cell)]->isFocused()) {
            m_currentIndex = cell + m_firstVisible;
            post(GuiMessage::kFocus);
            return;
        }
    }
}

// Works out the gap a dragged record would fall into, counted in cells on screen from 0 to the
// number of filled cells; the window start is not added.
void GuiList::updateDropIndicator(double x, double y)
{
    const std::int32_t limit = std::min(itemCount(), m_visibleCells);
    const double firstY = getVariableNumber("list_item_0._y", 0.0);
    if (m_columns <= 1) {
        const double d = getVariableNumber("list_item_1._y", 0.0) - firstY;
        // The gap changes at the middle of a row. With globalY 100, row distance 20 and both
        // firstY and m_indicatorY 0, y = 125 gives (25 + 10) / 20 = 1.75 and so 1, while y = 130
        // gives 2.
        const double at = d != 0.0 ? std::trunc((y - globalY - (firstY + m_indicatorY - d) / 2.0) / d) : 0.0;
        // The inner bounds come before the cast, since converting a double that does not fit the
        // integer type is undefined.
        dropIndex = keepBetween(static_cast<std::int32_t>(keepBetween(at, -1.0e6, 1.0e6)), 0, limit);
        if ((flags & kDropIndicator) != 0) {
            setVariableBool("marker._visible", true);
            setVariableNumber("marker._y", dropIndex * d + m_indicatorY);
        }
        return;
    }
    const double firstX = getVariableNumber("list_item_0._x", 0.0);
    const double dx = getVariableNumber("list_item_1._x", 0.0) - firstX;
    const auto columns = static_cast<std::int32_t>(m_columns);
    const double columnAt = dx != 0.0 ? std::trunc((x - globalX - (firstX + m_indicatorX - dx) / 2.0) / dx) : 0.0;
    const double rowAt = rowSpacing != 0.0 ? std::trunc((y - firstY - globalY) / rowSpacing) : 0.0;
    std::int32_t column = keepBetween(static_cast<std::int32_t>(keepBetween(columnAt, 0.0, 1.0e6)), 0, columns);
    std::int32_t row = keepBetween(static_cast<std::int32_t>(keepBetween(rowAt, 0.0, 1.0e6)), 0,
                                   static_cast<std::int32_t>(rows) - 1);
    // A column equal to the column count means past the end of a line, which is the same gap as
    // the start of the next one: with 3 columns, column 3 of row 0 becomes column 0 of row 1,
    // index 3. The last row has no next one and keeps it.
    if (column == columns && row + 1 < static_cast<std::int32_t>(rows)) {
        column = 0;
        ++row;
    }
    dropIndex = std::min(column + columns * row, limit);
    // Taken again from the capped index, so that the marker stands at the gap really used. With 3
    // columns and 4 records, column 2 of row 1 gives 5, is capped to 4 and shows at column 1 of
    // row 1.
    column = dropIndex % columns;
    row = dropIndex / columns;
    if ((flags & kDropIndicator) != 0) {
        setVariableBool("marker._visible", true);
        setVariableNumber("marker._x", column * dx + m_indicatorX);
        setVariableNumber("marker._y", row * rowSpacing + m_indicatorY);
    }
}

// Puts the marker back to its place from the movie and hides it; dropIndex keeps its last value
// and can still be read.
void GuiList::hideDropIndicator()
{
    if ((flags & kDropIndicator) == 0) {
        return;
    }
    setVariableNumber("marker._x", m_indicatorX);
    setVariableNumber("marker._y", m_indicatorY);
    setVariableBool("marker._visible", false);
}

bool GuiList::hasRowElement(const GuiElement* element) const
{
    return std::any_of(m_rowElements.begin(), m_rowElements.end(),
                       [element](const auto& row) { return row.get() == element; });
}

} // namespace NGFxGUI
