#pragma once
// The list control: records shown in a fixed grid of row clips ("list_item_0", "list_item_1",
// ... under the list's clip) from a first visible record on, with arrow buttons, a draggable
// knob, the mouse wheel and the cursor keys to scroll, a current record (the row under focus),
// selected records, optional background rows and a drop indicator for row drag and drop.

#include "core/Messaging/Message.h"
#include "core/RefPtr.h"
#include "core/ReferencedObject.h"
#include "services/gui/Elements/GuiButton.h"
#include "services/gui/GuiFocusElement.h"
#include "services/gui/GuiGroupElement.h"

#include <cstdint>
#include <string>
#include <vector>

namespace NGFxGUI {

// The default row of a list: a button for one row clip.
class GuiListElement : public GuiButton {
    NGFXGUI_TYPE(GuiListElement, GuiButton)

public:
    GuiListElement(const char* path, std::int32_t elementId);
    GuiListElement(const char* path, std::int32_t elementId, std::int32_t tooltipId, const char* clickSound);
};
static_assert(GuiListElement::kTypeId == 0xE4EAC1CBu);

// One record of a list; screens derive their own records and fill their rows themselves.
class GuiListItem : public Core::ReferencedObject {
public:
    static constexpr const char* kTypeName = "GuiListItem";
    static constexpr std::uint32_t kTypeId = typeIdOf(kTypeName);

    // A null text gives the empty text.
    GuiListItem(std::int32_t id, std::int32_t colour, const char16_t* text, std::int32_t alignment);
    ~GuiListItem() override;

    // Shows the record in the row; a record that did not change is only made visible unless forced.
    virtual void fillRow(GuiListElement* row, bool force);
    virtual std::uint32_t typeId() const { return kTypeId; }
    virtual const char* typeName() const { return kTypeName; }
    virtual GuiListItem* cast(std::uint32_t id) { return id == kTypeId ? this : nullptr; }
    virtual const GuiListItem* cast(std::uint32_t id) const { return id == kTypeId ? this : nullptr; }
    virtual bool isA(std::uint32_t id) const { return cast(id) != nullptr; }

    // Stores all as plain text and flags the record as changed.
    void set(bool enabled, bool selected, const char16_t* text, std::int32_t id, std::int32_t colour,
             std::int32_t alignment);

    bool enabled = true;
    bool selected = false;
    bool changed = true;
    bool html = false;
    std::int32_t id = 0;
    std::int32_t colour = 0;
    std::int32_t alignment = 0;
    std::u16string text;
};
static_assert(GuiListItem::kTypeId == 0x0BC1766Bu);

class GuiList : public GuiFocusElement {
    NGFXGUI_TYPE(GuiList, GuiFocusElement)

public:
    // List flags.
    static constexpr std::uint32_t kMultiSelect = 0x001;
    static constexpr std::uint32_t kEdgeMessages = 0x002;
    static constexpr std::uint32_t kScrollControls = 0x004;
    static constexpr std::uint32_t kDropInList = 0x008;
    static constexpr std::uint32_t kDropOutside = 0x010;
    static constexpr std::uint32_t kDropOnOtherList = 0x020;
    static constexpr std::uint32_t kDragFlags = kDropInList | kDropOutside | kDropOnOtherList;
    static constexpr std::uint32_t kDropIndicator = 0x040;
    static constexpr std::uint32_t kBackgroundRows = 0x080;
    static constexpr std::uint32_t kNoRowMouseHandler = 0x100;
    static constexpr std::uint32_t kMouseWheel = 0x200;
    static constexpr std::uint32_t kPressKeepsSelection = 0x400;
    static constexpr std::uint32_t kPressToggles = 0x800;

    static constexpr std::int32_t kMaxItems = 999;
    static constexpr const char* kRowPrefix = "list_item_";
    static constexpr double kTrackLength = 100.0;
    static constexpr std::int32_t kKeyUp = 38;
    static constexpr std::int32_t kKeyDown = 40;
    static constexpr std::int32_t kKeyReport = 65;

    GuiList(const char* path, std::int32_t elementId, GuiRowFactory rowFactory, std::uint32_t rows,
            std::uint32_t columns, std::uint32_t flags);
    ~GuiList() override;

    // Rows of plain GuiListElement buttons.
    static GuiRowFactory defaultRowFactory();

    void bindClip() override;
    void onFocus() override;
    void onUnfocus() override;
    bool onKeyDown(std::int32_t key) override;

    virtual void setRowFactory(GuiRowFactory factory);
    // The scroll track's length, after binding (binding sets the standard one).
    void setTrackLength(double length) { m_trackLength = length; }
    // The width of a row in movie units, as the screen that owns the list sets it (0 until then).
    void setRowWidth(double width) { m_rowWidth = width; }
    double rowWidth() const { return m_rowWidth; }
    virtual void fillRows();

    // Nothing at 999 records. The first record appended as text becomes current.
    void addTextItem(const char16_t* text, std::int32_t id, std::int32_t colour, std::int32_t alignment);
    void addItem(GuiListItem* item);
    // Whether a record with the id was there; no redraw.
    bool removeItemById(std::int32_t id);
    void clear();
    void resetPressed();
    // With first visible below 0 the first visible record moves only as far as the new one needs.
    void selectIndex(std::int32_t index, std::int32_t firstVisible, bool fill);
    void selectById(std::int32_t id);
    void selectNext();
    void selectPrevious();
    void scrollUp();
    void scrollDown();
    GuiListItem* findItemById(std::int32_t id) const;
    GuiListItem* currentItem() const;
    std::int32_t currentItemId() const;
    GuiListElement* rowElement(std::int32_t visibleIndex) const;
    GuiListElement* currentRowElement() const;
    std::int32_t visibleIndexOfId(std::int32_t id) const;
    void refresh(bool scrolledUp, bool scrolledDown, bool updateKnob);

    // The drop indicator follows the point (screen coordinates); hidden again.
    void updateDropIndicator(double x, double y);
    void hideDropIndicator();
    // Whether the element is one of the list's visible row elements.
    bool hasRowElement(const GuiElement* element) const;

    std::int32_t itemCount() const { return static_cast<std::int32_t>(m_items.size()); }
    GuiListItem* itemAt(std::int32_t index) const;
    std::int32_t currentIndex() const { return m_currentIndex; }
    std::int32_t firstVisibleIndex() const { return m_firstVisible; }
    std::int32_t visibleCells() const { return m_visibleCells; }
    std::uint32_t columns() const { return m_columns; }
    GuiButton* scrollUpButton() const { return m_scrollUp.get(); }
    GuiButton* scrollDownButton() const { return m_scrollDown.get(); }
    GuiButton* wheelArea() const { return m_wheel.get(); }
    GuiMouseControlButton* knob() const { return m_knob.get(); }
    // How many background rows show (the rows without background rows).
    std::int32_t backgroundRowCount() const;

    // Screens that page their data set these; only the edge messages read them.
    std::int32_t windowSize = 0;
    std::int32_t windowOffset = 0;

    // Read by the screen's row drag and drop.
    std::uint32_t flags = 0;
    std::uint32_t rows = 0;
    std::uint32_t backgroundRows = 0;
    double rowSpacing = 0.0;
    double globalX = 0.0;
    double globalY = 0.0;
    std::int32_t dropIndex = 0;
    // Lists with equal keys take each other's rows; the drag image is the element of this key.
    std::uint32_t dragImageKey = 0;

private:
    void connectPart(std::int32_t elementId, std::int32_t kind, void (GuiList::*method)(const Core::Message&));
    void readGlobalPosition();
    std::int32_t pages() const;
    std::int32_t lastFirstVisible() const;
    // Clamps and stores the first visible index; dirty when it changed.
    void applyFirstVisible(std::int32_t first);
    bool isShowing(std::int32_t index) const;
    GuiListElement* rowOf(std::int32_t index) const;
    void placeKnob(double y, double height, bool shown);
    void focusCurrentRow();
    // The first focused row makes its record current (kind 1).
    void takeFocusedRow();

    void onScrollUpPressed(const Core::Message&);
    void onScrollDownPressed(const Core::Message&);
    void onWheel(const Core::Message& message);
    void onKnobGrab(const Core::Message&);
    void onKnobRelease(const Core::Message&);
    void onKnobMove(const Core::Message&);
    void onRowPressed(const Core::Message&);
    void onRowFocused(const Core::Message&);
    void onViewportChanged(const Core::Message&);

    std::vector<Core::RefPtr<GuiListItem>> m_items;
    std::vector<Core::RefPtr<GuiListElement>> m_rowElements;
    bool m_knobDragged = false;
    bool m_dirty = true;
    std::int32_t m_visibleCells = 0;
    std::int32_t m_currentIndex = -1;
    std::int32_t m_firstVisible = 0;
    std::uint32_t m_columns = 1;
    double m_trackLength = kTrackLength;
    double m_rowWidth = 0.0;
    double m_knobMinimumHeight = 0.0;
    double m_knobExtraHeight = 0.0;
    double m_trackTop = 0.0;
    double m_grabOffsetX = 0.0;
    double m_grabOffsetY = 0.0;
    double m_indicatorX = 0.0;
    double m_indicatorY = 0.0;
    double m_backgroundBottomY = 0.0;
    GuiRowFactory m_rowFactory;
    std::string m_rowPrefix = kRowPrefix;
    Core::RefPtr<GuiButton> m_scrollUp;
    Core::RefPtr<GuiButton> m_scrollDown;
    Core::RefPtr<GuiButton> m_wheel;
    Core::RefPtr<GuiMouseControlButton> m_knob;
};
static_assert(GuiList::kTypeId == 0x16B395FDu);

} // namespace NGFxGUI
