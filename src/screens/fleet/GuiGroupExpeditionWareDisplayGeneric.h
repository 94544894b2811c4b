#pragma once
// A ware slot of the expedition page: the good's icon, whose focus shows the good's name, and
// the amount below it.

#include "core/RefPtr.h"
#include "services/gui/Elements/GuiTextField.h"
#include "services/gui/GuiGroupElement.h"

#include <cstdint>

namespace NGFxGUI {

class GuiGroupExpeditionWareDisplayGeneric : public GuiGroupElement {
    NGFXGUI_TYPE(GuiGroupExpeditionWareDisplayGeneric, GuiGroupElement)

public:
    explicit GuiGroupExpeditionWareDisplayGeneric(const char* path) : GuiGroupElement(path, 0, 0) {}

    void bindClip() override;

    // The good's icon frame and tooltip, and the amount text (HTML).
    void show(std::int32_t good, const Core::WideString& amount);

    GuiFocusElement* icon() const { return m_icon.get(); }
    GuiTextField* amount() const { return m_amount.get(); }

private:
    Core::RefPtr<GuiFocusElement> m_icon;
    Core::RefPtr<GuiTextField> m_amount;
};

} // namespace NGFxGUI
