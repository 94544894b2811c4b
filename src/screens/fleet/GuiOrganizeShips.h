#pragma once
// The reorganisation window: rows dragged between the selected convoy (right list) and the
// harbour of its town or a second convoy of the player there (left list), or between the selected
// cart train (right) and the carts the player keeps in its town (left). With two convoys the
// window also swaps the captains and moves sailors between them. Every move goes through the
// convoy or cart-train proxy; the lists change only when the server's answer arrives.

#include "core/Messaging/Message.h"
#include "core/RefPtr.h"
#include "screens/common/ScreenPlacement.h"
#include "services/gui/Elements/GuiButton.h"
#include "services/gui/Elements/GuiList.h"
#include "services/gui/Elements/GuiTextField.h"
#include "services/gui/Elements/GuiTransferControl.h"
#include "services/gui/Elements/ShipListItem.h"
#include "services/gui/GuiScreen.h"

#include <cstdint>

namespace Client {
class Simulation;
class UiProxyConvoy;
class UiProxyTrekList;
} // namespace Client

namespace NGFxGUI {

class GuiOrganizeShips : public GuiScreen {
    NGFXGUI_TYPE(GuiOrganizeShips, GuiScreen)

public:
    static constexpr std::int32_t kCloseKey = static_cast<std::int32_t>(0x8BD2A90Cu);
    static constexpr std::uint32_t kRows = 8;
    static constexpr std::uint32_t kListFlags = 0x264;
    static constexpr double kTrackLength = 306.0;
    static constexpr double kHarbourHeight = 505.0;
    static constexpr double kConvoysHeight = 630.0;
    static constexpr const char* kDialog = "_level0.organize_ships.dialog";

    // What the window is given: the convoy and cart-train proxies every move goes through, and
    // the simulation whose rules count the ship types (null without a client).
    struct Context {
        Client::UiProxyConvoy& convoy;
        Client::UiProxyTrekList& trekList;
        Client::Simulation* simulation;
    };

    GuiOrganizeShips(const char* path, const Context& context);
    ~GuiOrganizeShips() override;

    bool bindElements() override { return init(); }
    bool onMouseUp(std::int32_t button, double x, double y) override;
    void onDragStart(GuiList* list, GuiElement* row, GuiElement* image) override;
    void onDropOnOtherList(GuiList* list, GuiElement* row, GuiList* target, std::int32_t index) override;
    bool init();

    GuiList* leftList() const { return m_left.get(); }
    GuiList* rightList() const { return m_right.get(); }
    GuiTransferControl* sailors() const { return m_sailors.get(); }
    GuiButton* captainControl(bool right) const { return right ? m_captainRight.get() : m_captainLeft.get(); }
    GuiButton* exitButton() const { return m_exit.get(); }
    bool cartMode() const { return m_cartMode; }

private:
    bool twoConvoys() const;
    std::int32_t shipTypeCount() const;
    void fillContent();
    void fillList(std::int32_t side);
    void fillShipList(std::int32_t side);
    void fillCartList(std::int32_t side);
    void setRowTooltips(GuiList& list);
    void refreshCaptains();
    void refreshSailors();
    void close();
    void sendSailors(bool toLeft);
    void centerDialog();

    void onExitPressed(const Core::Message&);
    void onCaptainPressed(const Core::Message&);
    void onSailorsLeft(const Core::Message&);
    void onSailorsRight(const Core::Message&);
    void onConvoySignal(const Core::Message& message);
    void onHarbourSignal(const Core::Message&);
    void onConvoyStateSignal(const Core::Message&);
    void onViewportChanged(const Core::Message&);

    Context m_context;
    bool m_cartMode = false;
    DialogSize m_size;
    Core::RefPtr<GuiButton> m_exit;
    Core::RefPtr<GuiButton> m_info;
    Core::RefPtr<GuiFocusElement> m_captainIconLeft;
    Core::RefPtr<GuiFocusElement> m_captainIconRight;
    Core::RefPtr<GuiTextField> m_headline;
    Core::RefPtr<GuiTextField> m_infoText;
    Core::RefPtr<GuiTextField> m_leftName;
    Core::RefPtr<GuiTextField> m_rightName;
    Core::RefPtr<GuiList> m_left;
    Core::RefPtr<GuiList> m_right;
    Core::RefPtr<GuiFocusElement> m_captainGroup;
    Core::RefPtr<GuiFocusElement> m_leftIcon;
    Core::RefPtr<GuiFocusElement> m_rightIcon;
    Core::RefPtr<GuiTextField> m_captainTextRight;
    Core::RefPtr<GuiTextField> m_captainTextLeft;
    Core::RefPtr<GuiButton> m_captainRight;
    Core::RefPtr<GuiButton> m_captainLeft;
    Core::RefPtr<GuiTransferControl> m_sailors;
    Core::RefPtr<GuiTextField> m_maxLeft;
    Core::RefPtr<GuiTextField> m_maxRight;
    Core::RefPtr<ShipListElement> m_drag;
};

} // namespace NGFxGUI
