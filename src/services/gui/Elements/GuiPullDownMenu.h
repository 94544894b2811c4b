/*
 * Declares a selector whose state is a vector of entries, the index of the current one and an open
 * flag; the display and the rows of the list are filled from these. A screen sets the public
 * fields, lets the element bind its clip, and adds entries with addItem(). The entry type is
 * shared with the horizontal list, and each entry fills the display through its own fillRow().
 */
#pragma once
// The pull-down menu: one display clip shows the current entry; pressing it opens a list of all
// entries, and picking a row selects that entry and closes the list.

#include "core/Messaging/Message.h"
#include "core/RefPtr.h"
#include "services/gui/Elements/GuiButton.h"
#include "services/gui/Elements/GuiList.h"
#include "services/gui/Elements/GuiListHorizontal.h"
#include "services/gui/Elements/GuiTextInput.h"
#include "services/gui/GuiFocusElement.h"

#include <cstdint>
#include <vector>

namespace NGFxGUI {

class GuiPullDownMenu : public GuiFocusElement {
    NGFXGUI_TYPE(GuiPullDownMenu, GuiFocusElement)

public:
    static constexpr std::int32_t kMaxItems = 999;
    // As listColour, this gives each row the colour stored in its entry instead of one colour for
    // all rows.
    static constexpr std::int32_t kOwnColours = -1;
    static constexpr std::uint32_t kListFlags = GuiList::kScrollControls | GuiList::kMouseWheel;
    static constexpr std::int32_t kKeyLeft = 37;
    static constexpr std::int32_t kKeyRight = 39;
    static constexpr std::int32_t kKeyReport = 65;

    GuiPullDownMenu(std::int32_t elementId, std::int32_t tooltipId, const char* path, std::int32_t listRows,
                    bool withTextInput);
    ~GuiPullDownMenu() override;

    void bindClip() override;
    void onFocus() override;
    void onUnfocus() override;
    bool onKeyDown(std::int32_t key) override;
    // The current entry fills the display element.
    virtual void showCurrent();

    void addItem(std::int32_t id, const char16_t* text, std::int32_t colour);
    void clear();
    void select(std::int32_t index);
    std::int32_t currentId() const;
    void selectNext();
    void selectPrevious();
    // Opening refills the list from the entries before showing it; closing only hides it.
    void setOpen(bool open);

    bool isOpen() const { return m_open; }
    std::int32_t itemCount() const { return static_cast<std::int32_t>(m_items.size()); }
    std::int32_t currentIndex() const { return m_currentIndex; }
    GuiButton* leftArrow() const { return m_left.get(); }
    GuiButton* rightArrow() const { return m_right.get(); }
    GuiButton* display() const { return m_display.get(); }
    GuiList* list() const { return m_list.get(); }
    GuiTextInput* textInput() const { return m_textInput.get(); }

    // Set by the screen: arrows are made at binding; wrap 1 jumps from one end to the other.
    bool arrows = false;
    // Any value other than 1 stops at the ends.
    std::int32_t wrap = 0;
    // Read at each opening, so a change shows the next time the list opens.
    std::int32_t listColour = kOwnColours;
    // Passed to the list when bindClip() creates it; a later change does not reach that list.
    std::uint32_t listFlags = kListFlags;

private:
    void report(bool nextAnimated);
    void refresh(bool leftAnimated, bool rightAnimated);

    void onDisplayPressed(const Core::Message&);
    void onRowPicked(const Core::Message&);
    void onPrevious(const Core::Message&);
    void onNext(const Core::Message&);
    void onWheel(const Core::Message& message);

    bool m_withTextInput;
    bool m_open = false;
    // -1 until an entry is selected; currentId() then returns -1 as well.
    std::int32_t m_currentIndex = -1;
    std::int32_t m_listRows;
    Core::RefPtr<GuiButton> m_left;
    Core::RefPtr<GuiButton> m_right;
    Core::RefPtr<GuiButton> m_display;
    // Created only when the constructor was asked for a text input and the element has a movie at
    // binding.
    Core::RefPtr<GuiTextInput> m_textInput;
    Core::RefPtr<GuiList> m_list;
    std::vector<Core::RefPtr<GuiListHorizontalItem>> m_items;
};
// Stops the build if the type id ever changes.
static_assert(GuiPullDownMenu::kTypeId == 0xBF7E0612u);

} // namespace NGFxGUI
