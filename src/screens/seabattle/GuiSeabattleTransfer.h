#pragma once
// The goods transfer after a won boarding: the beaten convoy's hold on the left, the player's on
// the right, one row per good either held. Moving the mouse sideways over a row sets an amount,
// leaving the row moves it between the sea-battle proxy's two planned holds; closing the window
// sends the differences to the server and ends the battle. The screen keeps no game data.

#include "core/Messaging/Message.h"
#include "core/RefPtr.h"
#include "screens/common/ScreenPlacement.h"
#include "services/gui/Elements/GuiButton.h"
#include "services/gui/Elements/GuiList.h"
#include "services/gui/Elements/GuiSlider.h"
#include "services/gui/Elements/GuiTextField.h"
#include "services/gui/GuiScreen.h"

#include <cstdint>

namespace Client {
class Sound;
class StateMgr;
class UiProxySeaBattle;
} // namespace Client

namespace NGFxGUI {

class GuiSeabattleTransfer : public GuiScreen {
    NGFXGUI_TYPE(GuiSeabattleTransfer, GuiScreen)

public:
    static constexpr std::int32_t kRows = 8;
    static constexpr std::uint32_t kListFlags = 0x204;
    static constexpr double kTrackLength = 447.0;
    static constexpr double kBackgroundHeight = 764.0;
    static constexpr std::uint32_t kTitleColour = 0xDACFBB;
    static constexpr std::int32_t kCloseKey = static_cast<std::int32_t>(0x8BD2A90Cu);

    // What the goods transfer is given: the sea-battle proxy that plans and commits it, the
    // state manager that tells the player's emblem and the sound the slider plays on, both none
    // without a client.
    struct Context {
        Client::UiProxySeaBattle& seaBattle;
        Client::StateMgr* states;
        Client::Sound* sound;
    };

    GuiSeabattleTransfer(const char* path, const Context& context);
    ~GuiSeabattleTransfer() override;

    bool bindElements() override { return init(); }
    bool onMouseUp(std::int32_t button, double x, double y) override;

    bool init();
    void centerTransfer();
    void fillTransfer();
    void refreshTransferList();
    // The overlay over the row under the mouse (its index among the visible rows).
    void openTransferOverlay(std::int32_t visibleRow);
    void onOverlayMouseMove(const Core::Message&);
    void closeTransferOverlay();
    void hideTransferOverlay();
    void updateTransferOverlay();
    void onClosePressed(const Core::Message&);

    bool overlayOpen() const { return m_overlayOpen; }
    GuiList* list() const { return m_list.get(); }
    GuiMouseControlButton* overlay() const { return m_overlay.get(); }
    GuiSlider* slider() const { return m_slider.get(); }
    GuiButton* closeButton() const { return m_close.get(); }

private:
    void writeLoad();
    void playSlider() const;
    void onRowRollOver(const Core::Message& message);
    void onRowRollOut(const Core::Message&);
    void onCargoSignal(const Core::Message&) { refreshTransferList(); }
    void onViewportChanged(const Core::Message&) { centerTransfer(); }

    Context m_context;
    bool m_overlayOpen = false;
    double m_overlayStartX = 0.0;
    DialogSize m_dialog;

    Core::RefPtr<GuiButton> m_close;
    Core::RefPtr<GuiList> m_list;
    Core::RefPtr<GuiSlider> m_slider;
    Core::RefPtr<GuiTextField> m_sliderText;
    Core::RefPtr<GuiMouseControlButton> m_overlay;
    Core::RefPtr<GuiTextField> m_headline;
    Core::RefPtr<GuiTextField> m_nameLeft;
    Core::RefPtr<GuiTextField> m_nameRight;
    Core::RefPtr<GuiTextField> m_loadRight;
    Core::RefPtr<GuiTextField> m_amountLeft;
    Core::RefPtr<GuiTextField> m_amountRight;
    Core::RefPtr<GuiTextField> m_averageLeft;
    Core::RefPtr<GuiTextField> m_averageRight;
    Core::RefPtr<GuiTextField> m_amount;
    Core::RefPtr<GuiTextField> m_price;
};

} // namespace NGFxGUI
