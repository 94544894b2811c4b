#pragma once
// The pop-up in which the player names a new convoy made from the selected ship, or a new cart
// train made from the carts he keeps in the town chosen on the map: a default name (the region's
// convoy names, or the word for a cart train), a text input of at most 20 characters that refuses
// "<", ">", "|", line breaks and tabs, and OK and Cancel, both ending in the convoy or cart-train
// proxy.

#include "core/Messaging/Message.h"
#include "core/RefPtr.h"
#include "core/WideString.h"
#include "screens/common/ScreenPlacement.h"
#include "services/gui/Elements/GuiButton.h"
#include "services/gui/Elements/GuiTextField.h"
#include "services/gui/Elements/GuiTextInput.h"
#include "services/gui/GuiScreen.h"

#include <cstdint>
#include <string_view>

namespace Client {
class StateMgr;
class UiProxyConvoy;
class UiProxyTrekList;
} // namespace Client

namespace Core {
class MT19937;
} // namespace Core

namespace Shared {
class NameMgr;
} // namespace Shared

namespace NGFxGUI {

class GuiCreateConvoy : public GuiScreen {
    NGFXGUI_TYPE(GuiCreateConvoy, GuiScreen)

public:
    static constexpr std::int32_t kCloseKey = static_cast<std::int32_t>(0x8BD2A90Cu);
    static constexpr std::int32_t kMaxChars = 20;
    // "^" then the characters that cannot be typed: "<", ">", "|", line feed, carriage return, tab.
    static constexpr const char16_t* kRestrict = u"^<>|\n\r\t";
    static constexpr double kContentHeight = 222.0;
    // A ship outside a town has no region.
    static constexpr std::uint32_t kNoRegion = 8;
    static constexpr const char* kDialog = "_level0.createconvoy.dialog";

    // What the pop-up is given: the convoy and cart-train proxies that create and close, and for
    // the default name the state manager (the observed ship), the client's random numbers and the
    // name tables; the services are null without a client.
    struct Context {
        Client::UiProxyConvoy& convoy;
        Client::UiProxyTrekList& trekList;
        Client::StateMgr* states;
        Core::MT19937* random;
        const Shared::NameMgr* names;
    };

    GuiCreateConvoy(const char* path, const Context& context);
    ~GuiCreateConvoy() override;

    bool bindElements() override { return init(); }
    bool onMouseUp(std::int32_t button, double x, double y) override;
    bool init();

    // Blanks, tabs, carriage returns and line feeds removed from both ends.
    static Core::WideString trimmed(std::u16string_view text);

    GuiButton* okButton() const { return m_ok.get(); }
    GuiButton* cancelButton() const { return m_cancel.get(); }
    GuiTextInput* input() const { return m_input.get(); }
    const Core::WideString& defaultName() const { return m_defaultName; }
    bool trekMode() const { return m_trekMode; }

private:
    Core::WideString makeDefaultName() const;
    Core::WideString inputText() const;
    void close();
    void onOkPressed(const Core::Message&);
    void onCancelPressed(const Core::Message&);
    void onInputCommitted(const Core::Message&);
    void onInputChanged(const Core::Message&);
    void onViewportChanged(const Core::Message&);

    Context m_context;
    bool m_trekMode = false;
    DialogSize m_size;
    Core::WideString m_defaultName;
    Core::RefPtr<GuiButton> m_ok;
    Core::RefPtr<GuiButton> m_cancel;
    Core::RefPtr<GuiTextField> m_title;
    Core::RefPtr<GuiTextField> m_question;
    Core::RefPtr<GuiTextInput> m_input;
};

} // namespace NGFxGUI
