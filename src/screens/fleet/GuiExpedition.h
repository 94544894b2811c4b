#pragma once
// The expedition window: the selected convoy is sent to a spot on the expedition map or to a
// port found earlier (the map element), with the home town it returns to chosen from a pull-down
// list. It opens and closes only through openExpeditionScreen, which checks the convoy first.

#include "core/Messaging/Delegate.h"
#include "core/Messaging/Message.h"
#include "core/RefPtr.h"
#include "screens/common/ScreenPlacement.h"
#include "services/gui/Elements/GuiButton.h"
#include "services/gui/Elements/GuiPullDownMenu.h"
#include "services/gui/Elements/GuiTextField.h"
#include "services/gui/GuiScreen.h"

#include <cstdint>

namespace Client {
class UiProxyExpedition;
} // namespace Client

namespace NGFxGUI {

class GuiExpeditionElement;

class GuiExpedition : public GuiScreen {
    NGFXGUI_TYPE(GuiExpedition, GuiScreen)

public:
    static constexpr std::int32_t kCloseKey = static_cast<std::int32_t>(0x8BD2A90Cu);
    static constexpr std::int32_t kTownRows = 20;
    static constexpr std::int32_t kInfoKind = 35;
    static constexpr const char* kDialog = "_level0.expedition.dialog";

    // What the window is given: the expedition proxy that lists the return towns, sends the
    // convoy and closes the window, and that the map element shows the ports of.
    struct Context {
        Client::UiProxyExpedition& expedition;
    };

    GuiExpedition(const char* path, const Context& context);
    ~GuiExpedition() override;

    bool bindElements() override { return init(); }
    bool onMouseUp(std::int32_t button, double x, double y) override;
    void releaseClip() override;
    bool init();

    GuiButton* okButton() const { return m_ok.get(); }
    GuiButton* cancelButton() const { return m_cancel.get(); }
    GuiPullDownMenu* towns() const { return m_towns.get(); }
    GuiExpeditionElement* map() const { return m_map.get(); }

    // The chosen spot (map-picture pixels, packed x << 16 | y) in expedition-map units.
    static std::int32_t spotToMap(std::int32_t packed, bool high, double pictureSize, double mapSize);

private:
    void fillTowns();
    void sendExpedition();
    void close();
    void onOkPressed(const Core::Message&);
    void onCancelPressed(const Core::Message&);
    void onTownChanged(const Core::Message&) {}
    void onMapChanged(std::uint32_t);

    Context m_context;
    Core::RefPtr<GuiButton> m_ok;
    Core::RefPtr<GuiButton> m_cancel;
    Core::RefPtr<GuiTextField> m_label;
    Core::RefPtr<GuiPullDownMenu> m_towns;
    Core::RefPtr<GuiExpeditionElement> m_map;
    Core::DelegateBase::ConnectionRef m_mapConnection;
    DialogSize m_size;
};

} // namespace NGFxGUI
