#pragma once
// The question after the display options changed: keep them (Yes) or go back (No). It counts
// down from 15 seconds by the frame time and presses No by itself when the time is up.

#include "services/gui/Dialogs/GuiGenericDialog.h"

#include <string>

namespace NGFxGUI {

class KeepOptionsDialog : public GuiGenericDialog {
    NGFXGUI_TYPE(KeepOptionsDialog, GuiGenericDialog)

public:
    static constexpr float kCountdownSeconds = 15.0f;

    explicit KeepOptionsDialog(const char* path) : GuiGenericDialog(path) {}

    void fill() override;
    // The frame time in seconds.
    void update(float dt) override;
    float remainingTime() const { return m_remaining; }

private:
    std::u16string messageText() const;

    float m_remaining = -1.0f;
};

} // namespace NGFxGUI
