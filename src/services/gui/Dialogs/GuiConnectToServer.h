#pragma once
// The progress dialog of a joining network client, in its own movie ("_level0.connect2server"):
// the share of the server's data transferred so far as text and bar, and Cancel. At full
// progress (or without a report) it gives the Cancel answer by itself.

#include "services/gui/Dialogs/GuiGenericDialog.h"

#include <cstdint>

namespace NGFxGUI {

class GuiConnectToServer : public GuiGenericDialog {
    NGFXGUI_TYPE(GuiConnectToServer, GuiGenericDialog)

public:
    static constexpr const char* kMovie = "Ui/GuiConnectToServer.swf";
    static constexpr const char* kClipPath = "_level0.connect2server";
    static constexpr double kBarWidth = 207.0;

    explicit GuiConnectToServer(const char* path) : GuiGenericDialog(path) {}

    bool bindElements() override;
    void fill() override;
    void layout() override;
    void updateAnimations() override;
    std::uint8_t progress() const { return m_progress; }

private:
    std::uint8_t readProgress() const;
    void writeProgress();

    std::uint8_t m_progress = 0;
};

} // namespace NGFxGUI
