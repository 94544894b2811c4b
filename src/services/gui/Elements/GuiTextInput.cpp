/*
 * Turns a text field into an input whose editing state is m_active, set by onActivate and cleared
 * by deactivating, confirming or cancelling. Each of these posts its message and then lets
 * updateInputState pick the frame. onTextChanged copies the movie's text back into the stored one.
 */
#include "services/gui/Elements/GuiTextInput.h"

#include "platform/movie/MovieView.h"
#include "services/gui/Elements/GuiButton.h"
#include "services/gui/GuiMessage.h"

#include <string>

namespace NGFxGUI {

GuiTextInput::GuiTextInput(const char* path, std::int32_t elementId) : GuiTextField(path)
{
    // Replaces the kind that the base constructor has just set.
    setKind(kKindTextInput);
    setElementId(elementId);
}

void GuiTextInput::onFocusableChanged(bool focusable)
{
    setChildMember("type", movie::Value::fromUtf8(focusable ? "input" : "dynamic"));
    setChildMember("selectable", movie::Value(focusable));
    updateInputState(false);
}

// While editing, the wheel is left unhandled here; otherwise it is reported as for other wheel
// elements.
bool GuiTextInput::onMouseWheel(double delta)
{
    if (m_active) {
        return false;
    }
    return GuiMouseWheelFocusElement::reportWheel(*this, delta);
}

void GuiTextInput::onActivate()
{
    const bool wasActive = m_active;
    // Set before posting, so a receiver already sees the input as active; repeated activation
    // posts and selects nothing.
    m_active = true;
    if (!wasActive) {
        post(GuiMessage::kInputActivated);
        if (m_selectionMode == kSelectAll) {
            if (movie::MovieView* instance = view()) {
                const double length = getVariableNumber("textfeld.text.length", 0.0);
                instance->invoke("Selection.setSelection", {movie::Value(0.0), movie::Value(length)});
            }
        } else if (m_selectionMode == kSelectClear) {
            setChildMember("text", movie::Value(std::u16string()));
            onTextChanged();
        }
    }
    updateInputState(false);
}

void GuiTextInput::onDeactivate()
{
    if (m_active) {
        post(GuiMessage::kInputDeactivated);
    }
    m_active = false;
    updateInputState(false);
}

void GuiTextInput::setMaxChars(std::int32_t count)
{
    setChildMember("maxChars", count > 0 ? movie::Value(static_cast<double>(count)) : movie::Value::null());
}

void GuiTextInput::setRestrict(const char16_t* characters)
{
    setChildMember("restrict", characters != nullptr ? movie::Value(characters) : movie::Value::null());
}

void GuiTextInput::setRestrict(const char* characters)
{
    setChildMember("restrict", characters != nullptr ? movie::Value::fromUtf8(characters) : movie::Value::null());
}

// The movie's focus moves first, because Selection.setSelection in onActivate works on the focused
// field.
void GuiTextInput::focusInput()
{
    if (movie::MovieView* instance = view()) {
        instance->invoke("Selection.setFocus", {movie::Value::fromUtf8(memberPath(kChildName))});
    }
    onActivate();
}

void GuiTextInput::onTextChanged()
{
    // An empty or missing text stays empty here, unlike a text the system sets.
    const movie::Value text = getTextFieldText();
    replaceText(text.isString() ? text.toWide() : std::u16string());
    post(GuiMessage::kTextChanged);
}

// Ends editing without kInputDeactivated; a later onDeactivate posts nothing, since m_active is
// already false.
void GuiTextInput::confirmInput()
{
    post(GuiMessage::kInputConfirmed);
    m_active = false;
    updateInputState(false);
}

void GuiTextInput::cancelInput(bool release)
{
    post(GuiMessage::kInputCancelled);
    if (release) {
        // Clears m_active before the movie's focus is dropped, so a deactivation caused by that
        // cannot post twice.
        onDeactivate();
        if (movie::MovieView* instance = view()) {
            instance->invoke("Selection.setFocus", {movie::Value::null()});
        }
        return;
    }
    m_active = false;
    updateInputState(false);
}

void GuiTextInput::updateInputState(bool pressed)
{
    std::int32_t label = 0;
    if (!isFocused() && !m_active) {
        label = isEnabled() ? 1 : 3;
    } else if (isEnabled() && isFocusable()) {
        // A press shows 7, the next unpressed update 8, and the one after that 4.
        label = pressed ? 7 : (m_stateLabel == 7 ? 8 : 4);
    } else {
        label = 6;
    }
    // Only a changed label plays, so repeated updates do not restart the animation. The initial 0
    // matches no computed label, so the first update plays.
    if (label != m_stateLabel) {
        gotoAndPlay(GuiButton::kLabels[static_cast<std::size_t>(label)]);
    }
    m_stateLabel = label;
}

} // namespace NGFxGUI
