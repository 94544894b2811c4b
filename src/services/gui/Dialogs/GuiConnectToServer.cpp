/*
 * Shows the transfer progress as text and bar and answers Cancel by itself once the value reaches
 * 100. The base's bindElements() calls fill() and layout() once; after that updateAnimations()
 * polls the host and redraws only on a change, with m_progress holding the value last drawn.
 */
#include "services/gui/Dialogs/GuiConnectToServer.h"

#include "services/gui/Elements/GuiButton.h"
#include "services/gui/Elements/GuiTextField.h"

#include <cstdio>

namespace NGFxGUI {

bool GuiConnectToServer::bindElements()
{
    m_progress = 0;
    return GuiGenericDialog::bindElements();
}

// A missing host, a negative report or one above 100 all count as 100, which makes
// updateAnimations() end the dialog.
std::uint8_t GuiConnectToServer::readProgress() const
{
    DialogHost* dialogs = host();
    const std::int32_t reported = dialogs != nullptr ? dialogs->connectProgress() : -1;
    if (reported < 0 || reported > 100) {
        return 100;
    }
    return static_cast<std::uint8_t>(reported);
}

void GuiConnectToServer::writeProgress()
{
    char percent[16];
    std::snprintf(percent, sizeof percent, "%d%%", static_cast<int>(m_progress));
    setMessageText(textWith("ID_GUI_NETWORK_SERVER_DATA_PROGRESS", {asciiText(percent)}), false);
    // At 50 percent the bar is 103.5 wide, half of kBarWidth.
    setDialogNumber("progress.bar._width", m_progress / 100.0 * kBarWidth);
}

void GuiConnectToServer::fill()
{
    m_progress = readProgress();
    setTitleText(u"");
    writeProgress();
    if (cancelButton() != nullptr) {
        cancelButton()->setTextFormatted(text("ID_GUI_CANCEL"), GuiTextField::kAlignCenter, 0xFFFFFFu, false);
    }
    setButtons(kCancelButton);
}

// Uses the text's own height, not the field's. With bottom at 100, both buttons go to 150 and the
// lower edge piece to 158.
void GuiConnectToServer::layout()
{
    const double bottom = dialogNumber("mctext._y") + dialogNumber("mctext.textfeld.textHeight");
    setDialogNumber("progress._y", bottom);
    setDialogNumber("button_ok._y", bottom + 50.0);
    setDialogNumber("button_cancel._y", bottom + 50.0);
    // The background for the height bottom + 82.
    setDialogNumber("bg.mask._height", bottom + 78.0);
    setDialogNumber("bg.middle._height", bottom - 2.0);
    setDialogNumber("bg.bottom._y", bottom + 58.0);
    centerOnScreen();
}

void GuiConnectToServer::updateAnimations()
{
    if (title() == nullptr) {
        return;
    }
    const std::uint8_t progress = readProgress();
    if (progress != m_progress) {
        m_progress = progress;
        writeProgress();
    }
    if (m_progress > 99) {
        answerCancel();
    }
}

} // namespace NGFxGUI
