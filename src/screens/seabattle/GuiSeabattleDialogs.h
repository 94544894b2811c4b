#pragma once
// The dialogs in which the player decides a sea battle of his (attack, defend, escape) and
// confirms a siege of a town's harbour: both sides' ships, cannons and crew next to each other,
// the sides' emblems, and buttons whose answers go to the server through the proxies.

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
class UiProxyConvoy;
class UiProxySeaBattle;
} // namespace Client

namespace NGFxGUI {

// What the four dialogs share; each dialog class names its kind.
class GuiSeabattleDecisionDialog : public GuiScreen {
public:
    enum class Kind { Attack, Defend, Escape, Siege };

    // What a decision dialog is given: the sea-battle proxy its battle answers go to, the convoy
    // proxy of a siege's target, and the state manager (none without a client) that tells the
    // observed battle and the player and closes the siege window.
    struct Context {
        Client::UiProxySeaBattle& seaBattle;
        Client::UiProxyConvoy& convoy;
        Client::StateMgr* states;
    };

    GuiSeabattleDecisionDialog(const char* path, Kind kind, const Context& context);
    ~GuiSeabattleDecisionDialog() override;

    bool bindElements() override;
    void fill();
    void center();

    Kind kind() const { return m_kind; }
    // The buttons: automatic, manual, cancel, escape, OK (none where the dialog has none).
    GuiButton* autoButton() const { return m_auto.get(); }
    GuiButton* manualButton() const { return m_manual.get(); }
    GuiButton* cancelButton() const { return m_cancel.get(); }
    GuiButton* escapeButton() const { return m_escape.get(); }
    GuiButton* okButton() const { return m_ok.get(); }

    static double backgroundHeight(Kind kind);

private:
    void fillBattle();
    void fillSiege();
    void onAuto(const Core::Message&);
    void onManual(const Core::Message&);
    void onCancel(const Core::Message&);
    void onEscape(const Core::Message&);
    void onOk(const Core::Message&);
    void onViewportChanged(const Core::Message&) { center(); }
    void closeSiegeWindow() const;

    Kind m_kind;
    Context m_context;
    DialogSize m_dialog;
    Core::RefPtr<GuiButton> m_auto;
    Core::RefPtr<GuiButton> m_manual;
    Core::RefPtr<GuiButton> m_cancel;
    Core::RefPtr<GuiButton> m_escape;
    Core::RefPtr<GuiButton> m_ok;
    Core::RefPtr<GuiFocusElement> m_playerEmblem;
    Core::RefPtr<GuiFocusElement> m_townEmblem;
    Core::RefPtr<GuiTextField> m_title;
    Core::RefPtr<GuiTextField> m_body;
    Core::RefPtr<GuiTextField> m_info;
    Core::RefPtr<GuiTextField> m_headLeft;
    Core::RefPtr<GuiTextField> m_headRight;
    std::array<Core::RefPtr<GuiTextField>, 4> m_left;
    std::array<Core::RefPtr<GuiTextField>, 4> m_right;
    std::array<Core::RefPtr<GuiFocusElement>, 4> m_leftIcons;
    std::array<Core::RefPtr<GuiFocusElement>, 4> m_rightIcons;
};

class GuiSeabattleAttackDialog : public GuiSeabattleDecisionDialog {
    NGFXGUI_TYPE(GuiSeabattleAttackDialog, GuiSeabattleDecisionDialog)

public:
    GuiSeabattleAttackDialog(const char* path, const Context& context)
        : GuiSeabattleDecisionDialog(path, Kind::Attack, context)
    {
    }
};

class GuiSeabattleDefendDialog : public GuiSeabattleDecisionDialog {
    NGFXGUI_TYPE(GuiSeabattleDefendDialog, GuiSeabattleDecisionDialog)

public:
    GuiSeabattleDefendDialog(const char* path, const Context& context)
        : GuiSeabattleDecisionDialog(path, Kind::Defend, context)
    {
    }
};

class GuiSeabattleEscapeDialog : public GuiSeabattleDecisionDialog {
    NGFXGUI_TYPE(GuiSeabattleEscapeDialog, GuiSeabattleDecisionDialog)

public:
    GuiSeabattleEscapeDialog(const char* path, const Context& context)
        : GuiSeabattleDecisionDialog(path, Kind::Escape, context)
    {
    }
};

class GuiSeabattleSiegeDialog : public GuiSeabattleDecisionDialog {
    NGFXGUI_TYPE(GuiSeabattleSiegeDialog, GuiSeabattleDecisionDialog)

public:
    GuiSeabattleSiegeDialog(const char* path, const Context& context)
        : GuiSeabattleDecisionDialog(path, Kind::Siege, context)
    {
    }
};

} // namespace NGFxGUI
