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
class UiProxySet;
} // namespace Client

namespace NGFxGUI {

class GuiTownView : public GuiScreen {
    NGFXGUI_TYPE(GuiTownView, GuiScreen)

public:
    // The performance test screen of the window table.
    static constexpr std::uint32_t kPerformanceTestWindow = 63;

    explicit GuiTownView(const char* path);
    ~GuiTownView() override;
    static GuiElement* create(const char* path);

    bool bindElements() override { return init(); }

    bool init();

    // Button 1 to 3, none outside.
    GuiButton* button(std::int32_t number) const;

private:
    Client::UiProxySet* proxies() const;
    void onPressed(const Core::Message& message);
    void onShown(const Core::Message& message);

    std::array<Core::RefPtr<GuiButton>, 3> m_buttons;
};

} // namespace NGFxGUI
