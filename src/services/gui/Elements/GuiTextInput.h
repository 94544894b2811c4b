#pragma once
// The editable text field: follows the movie's keyboard focus, reports editing start and end,
// confirmation with Enter, cancellation with Escape and every change of the text as GUI
// messages, and carries the input limits (maximum length, allowed characters).

#include "services/gui/Elements/GuiTextField.h"

#include <cstdint>

namespace NGFxGUI {

class GuiTextInput : public GuiTextField {
    NGFXGUI_TYPE(GuiTextInput, GuiTextField)

public:
    // What activation does to the text.
    static constexpr std::int32_t kSelectNothing = 0;
    static constexpr std::int32_t kSelectAll = 1;
    static constexpr std::int32_t kSelectClear = 2;

    GuiTextInput(const char* path, std::int32_t elementId);

    void onFocus() override { updateInputState(false); }
    void onUnfocus() override { updateInputState(false); }
    void onEnabledChanged(bool) override { updateInputState(false); }
    void onFocusableChanged(bool focusable) override;
    void press(bool) override { updateInputState(true); }
    bool onMouseWheel(double delta) override;

    virtual void onActivate();
    virtual void onDeactivate();

    // No limit for a count of 0 or less.
    void setMaxChars(std::int32_t count);
    // A character set such as "0-9" or "^<>|" (a leading '^' excludes); none allows every character.
    void setRestrict(const char16_t* characters);
    void setRestrict(const char* characters);
    void focusInput();
    void onTextChanged();
    void confirmInput();
    void cancelInput(bool release);
    // Shows the frame of the input's state.
    void updateInputState(bool pressed);

    bool isActive() const { return m_active; }
    std::int32_t stateLabel() const { return m_stateLabel; }
    std::int32_t selectionMode() const { return m_selectionMode; }
    void setSelectionMode(std::int32_t mode) { m_selectionMode = mode; }

private:
    std::int32_t m_stateLabel = 0;
    bool m_active = false;
    std::int32_t m_selectionMode = kSelectNothing;
};
static_assert(GuiTextInput::kTypeId == 0xBAE3CCEBu);

} // namespace NGFxGUI
