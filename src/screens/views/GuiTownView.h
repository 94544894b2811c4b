#pragma once
// The town view's shell: three developer buttons (the editor, an object built where the player
// stands, the performance test); a GUI signal shows or hides the whole movie.

#include "core/Messaging/Message.h"
#include "core/RefPtr.h"
#include "services/gui/Elements/GuiButton.h"
#include "services/gui/GuiScreen.h"

#include <array>
#include <cstdint>

namespace Client {
class StateMgr;
class UiProxyTownList;
} // namespace Client

namespace NGFxGUI {

class GuiTownView : public GuiScreen {
    NGFXGUI_TYPE(GuiTownView, GuiScreen)

public:
    // The performance test screen of the window table.
    static constexpr std::uint32_t kPerformanceTestWindow = 63;

    // What the town view is given: the town list whose office its second button asks for, and
    // the state manager that opens the performance test (none without a client).
    struct Context {
        Client::UiProxyTownList& townList;
        Client::StateMgr* states;
    };

    GuiTownView(const char* path, const Context& context);
    ~GuiTownView() override;

    bool bindElements() override { return init(); }

    bool init();

    // Button 1 to 3, none outside.
    GuiButton* button(std::int32_t number) const;

private:
    void onPressed(const Core::Message& message);
    void onShown(const Core::Message& message);

    Context m_context;
    std::array<Core::RefPtr<GuiButton>, 3> m_buttons;
};

} // namespace NGFxGUI
