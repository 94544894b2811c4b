#pragma once
// The summary button of the fleet list's trade-route page: the chosen convoy's or cart train's
// row (icon, condition bar, ship or cart count, crew or guards, load, cannons and order), drawn
// again each frame while the page shows.

#include "core/Messaging/Message.h"
#include "core/RefPtr.h"
#include "services/gui/Elements/GuiButton.h"
#include "services/gui/Elements/GuiTextField.h"

#include <array>
#include <cstdint>

namespace Client {
class UiProxyConvoy;
class UiProxyTownList;
class UiProxyTrekList;
} // namespace Client

namespace NGFxGUI {

class GuiTradeRouteButton : public GuiButton {
    NGFXGUI_TYPE(GuiTradeRouteButton, GuiButton)

public:
    static constexpr std::int32_t kNoEntry = -1;
    static constexpr std::int32_t kElementKind = 7;

    // What the button reads its row from, handed over by its screen: the convoys, the cart
    // trains and the towns they lie in or head for.
    struct Context {
        const Client::UiProxyConvoy& convoy;
        const Client::UiProxyTrekList& trekList;
        const Client::UiProxyTownList& townList;
    };

    GuiTradeRouteButton(const char* path, std::int32_t elementId, const Context& context);

    void bindClip() override;
    void releaseClip() override;

    void show(std::int32_t entryId, bool isConvoy);

    std::int32_t entryId() const { return m_entryId; }
    bool isConvoy() const { return m_isConvoy != 0; }
    GuiFocusElement* icon(std::size_t index) const { return index < m_icons.size() ? m_icons[index].get() : nullptr; }
    GuiTextFieldUtility* order() const { return m_order.get(); }
    // "schiffe", "besatzung", "waren", "kanonen".
    GuiTextField* text(std::size_t index) const { return index < m_texts.size() ? m_texts[index].get() : nullptr; }

private:
    void onChildFocus(const Core::Message&);
    void onChildUnfocus(const Core::Message&);
    void onChildRollOver(const Core::Message&);
    void onChildRollOut(const Core::Message&);

    Context m_context;
    std::int32_t m_entryId = kNoEntry;
    std::uint8_t m_isConvoy = 0;
    // icon_ship, icon_barrels, icon_crew, icon_cannon.
    std::array<Core::RefPtr<GuiFocusElement>, 4> m_icons;
    Core::RefPtr<GuiButton> m_mask;
    Core::RefPtr<GuiTextFieldUtility> m_order;
    std::array<Core::RefPtr<GuiTextField>, 4> m_texts;
};

} // namespace NGFxGUI
