#pragma once
// How a sea battle ended: title and text by the way it ended, what was won or lost, captured and
// lost ships, up to six goods of plunder. The one button closes the battle, or leads a winner who
// may take ships on to the goods transfer.

#include "core/Messaging/Message.h"
#include "core/RefPtr.h"
#include "screens/common/ScreenPlacement.h"
#include "services/gui/Elements/GuiButton.h"
#include "services/gui/Elements/GuiTextField.h"
#include "services/gui/GuiScreen.h"

#include <array>
#include <cstdint>

namespace Client {
class StateMgr;
class UiProxySeaBattle;
struct UiSeaBattleResult;
} // namespace Client

namespace NGFxGUI {

class GuiSeabattleResultDefaultDialog : public GuiScreen {
    NGFXGUI_TYPE(GuiSeabattleResultDefaultDialog, GuiScreen)

public:
    static constexpr std::int32_t kGoodsRows = 6;
    static constexpr std::uint32_t kTitleColour = 0xDACFBB;
    static constexpr std::int32_t kCaptureInfo = 53;

    // What the result screen is given: the sea-battle proxy whose result it shows and steps on,
    // and the state manager that tells the player's emblem (none without a client).
    struct Context {
        Client::UiProxySeaBattle& seaBattle;
        Client::StateMgr* states;
    };

    GuiSeabattleResultDefaultDialog(const char* path, const Context& context);
    ~GuiSeabattleResultDefaultDialog() override;

    bool bindElements() override;
    void fill();
    void center();

    GuiButton* okButton() const { return m_ok.get(); }

    // The title and end-text ids of an end type (none: the title stays, the text is empty).
    static const char* titleId(std::int32_t endType, bool won);
    static const char* endTextId(std::int32_t endType, bool won);
    // The outcome text of the record ("%1" filled), empty when there is none.
    static Core::WideString outcomeText(const Client::UiSeaBattleResult& result);

private:
    void onOkPressed(const Core::Message&);
    void onViewportChanged(const Core::Message&) { center(); }
    void layout(std::int32_t shownGoods);

    Context m_context;
    DialogSize m_dialog;
    Core::RefPtr<GuiButton> m_ok;
    Core::RefPtr<GuiFocusElement> m_playerEmblem;
    Core::RefPtr<GuiTextField> m_title;
    Core::RefPtr<GuiTextField> m_resultTitle;
    Core::RefPtr<GuiTextField> m_endText;
    Core::RefPtr<GuiTextField> m_outcome;
    Core::RefPtr<GuiTextField> m_capturedTitle;
    Core::RefPtr<GuiTextField> m_captured;
    Core::RefPtr<GuiTextField> m_lostTitle;
    Core::RefPtr<GuiTextField> m_lost;
    Core::RefPtr<GuiButton> m_captureInfo;
    std::array<Core::RefPtr<GuiFocusElement>, kGoodsRows> m_goodIcons;
    std::array<Core::RefPtr<GuiTextField>, kGoodsRows> m_goodAmounts;
};

} // namespace NGFxGUI
