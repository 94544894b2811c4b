/*
 * Restarts the countdown at each fill, rewrites the message with the time left at each update, and
 * gives the No answer by pressing the Cancel button itself.
 */
#include "services/gui/Dialogs/KeepOptionsDialog.h"

#include "services/gui/Elements/GuiButton.h"
#include "services/gui/Elements/GuiTextField.h"

namespace NGFxGUI {

std::u16string KeepOptionsDialog::messageText() const
{
    std::u16string message = text("ID_GUI_OPTIONS_ACCEPT_CHANGES_TMPL");
    if (DialogHost* dialogs = host()) {
        message = dialogs->decimalText(std::move(message), m_remaining);
    }
    return message;
}

void KeepOptionsDialog::fill()
{
    m_remaining = kCountdownSeconds;
    show(text("ID_GUI_OPTIONS_APPLY"), messageText(), text("ID_GUI_YES"), text("ID_GUI_NO"), kOkButton | kCancelButton);
}

void KeepOptionsDialog::update(float dt)
{
    GuiGenericDialog::update(dt);
    if (m_remaining > 0.0f) {
        m_remaining -= dt;
        setMessageText(messageText(), true);
    }
    // The limit is 1 second, so a countdown from 15 presses after about 14. The start value of -1
    // meets it too, so fill has to run before updates.
    if (m_remaining <= 1.0f && cancelButton() != nullptr && cancelButton()->isEnabled()) {
        cancelButton()->press(true);
    }
}

} // namespace NGFxGUI
