#pragma once
// The horizontal list: a selector showing one entry at a time in one display clip, with a left
// and a right arrow stepping through the entries (stopping at the ends, wrapping, reporting the
// arrows only, or stepping the other way round, by mode).

#include "core/Messaging/Message.h"
#include "core/RefPtr.h"
#include "core/ReferencedObject.h"
#include "services/gui/Elements/GuiButton.h"
#include "services/gui/GuiFocusElement.h"
#include "services/gui/Crc32.h"

#include <cstdint>
#include <string>
#include <vector>

namespace NGFxGUI {

// One entry of a horizontal list or a pull-down menu.
class GuiListHorizontalItem : public Core::ReferencedObject {
public:
    static constexpr const char* kTypeName = "GuiListHorizontalItem";
    static constexpr std::uint32_t kTypeId = typeIdOf(kTypeName);
    static constexpr std::int32_t kCentered = 2;
    static constexpr std::int32_t kDefaultColour = 0xDACFBB;

    // A null text gives the empty text.
    GuiListHorizontalItem(bool html, std::int32_t id, const char16_t* text, std::int32_t colour);
    ~GuiListHorizontalItem() override;

    virtual void fillRow(GuiButton* display);
    virtual std::uint32_t typeId() const { return kTypeId; }
    virtual const char* typeName() const { return kTypeName; }
    virtual GuiListHorizontalItem* cast(std::uint32_t id) { return id == kTypeId ? this : nullptr; }
    virtual const GuiListHorizontalItem* cast(std::uint32_t id) const { return id == kTypeId ? this : nullptr; }
    virtual bool isA(std::uint32_t id) const { return cast(id) != nullptr; }

    // Plain text in the default colour, centered.
    void set(std::int32_t id, const char16_t* text);

    bool html = false;
    std::int32_t id = 0;
    std::int32_t colour = 0;
    std::int32_t alignment = kCentered;
    std::u16string text;
};
static_assert(GuiListHorizontalItem::kTypeId == 0x4557BF19u);

class GuiListHorizontal : public GuiFocusElement {
    NGFXGUI_TYPE(GuiListHorizontal, GuiFocusElement)

public:
    // Modes.
    static constexpr std::int32_t kStopAtEnds = 0;
    static constexpr std::int32_t kWrap = 1;
    static constexpr std::int32_t kArrowsOnly = 2;
    static constexpr std::int32_t kReversed = 3;
    static constexpr std::int32_t kMaxItems = 999;
    static constexpr std::int32_t kKeyLeft = 37;
    static constexpr std::int32_t kKeyRight = 39;
    static constexpr std::int32_t kKeyReport = 65;

    GuiListHorizontal(const char* path, std::int32_t elementId, std::int32_t mode);
    ~GuiListHorizontal() override;

    void bindClip() override;
    void onFocus() override;
    void onUnfocus() override;
    bool onKeyDown(std::int32_t key) override;
    // The current entry fills the display element.
    virtual void showCurrent();

    void addItem(std::int32_t id, const char16_t* text, std::int32_t colour, bool html);
    void addItemRecord(GuiListHorizontalItem* item);
    void clear();
    void select(std::int32_t index);
    void selectById(std::int32_t id);
    std::int32_t currentId() const;
    void selectNext();
    void selectPrevious();
    void refresh(bool leftAnimated, bool rightAnimated);

    std::int32_t itemCount() const { return static_cast<std::int32_t>(m_items.size()); }
    std::int32_t currentIndex() const { return m_currentIndex; }
    std::int32_t mode() const { return m_mode; }
    GuiButton* leftArrow() const { return m_left.get(); }
    GuiButton* rightArrow() const { return m_right.get(); }
    GuiButton* display() const { return m_display.get(); }

    // Whether the arrows are made at binding.
    bool arrows = true;

private:
    void append(Core::RefPtr<GuiListHorizontalItem> item);
    void report(bool rightAnimated);

    void onLeftPressed(const Core::Message&);
    void onRightPressed(const Core::Message&);
    void onWheel(const Core::Message& message);

    std::int32_t m_lastReported = -1;
    std::int32_t m_currentIndex = -1;
    std::int32_t m_mode;
    Core::RefPtr<GuiButton> m_left;
    Core::RefPtr<GuiButton> m_right;
    Core::RefPtr<GuiButton> m_display;
    std::vector<Core::RefPtr<GuiListHorizontalItem>> m_items;
};
static_assert(GuiListHorizontal::kTypeId == 0x25997F76u);

} // namespace NGFxGUI
