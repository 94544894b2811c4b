/*
 * Binds the icon and the amount text of a ware slot when its clip is bound, then fills both from a
 * good's number and a finished text.
 */
#include "screens/fleet/GuiGroupExpeditionWareDisplayGeneric.h"

#include "screens/common/BaseListItem.h"
#include "services/gui/Elements/GuiControlParts.h"
#include "services/gui/GuiMovieBase.h"
#include "services/gui/GuiTooltipp.h"

#include <string>

namespace NGFxGUI {

void GuiGroupExpeditionWareDisplayGeneric::bindClip()
{
    GuiGroupElement::bindClip();
    GuiMovieBase* owner = movie();
    // Without a movie nothing can be registered, so both parts stay null; show() tests them before
    // use for that reason.
    if (owner == nullptr) {
        return;
    }
    const std::string iconPath = std::string(getPath()) + ".icon";
    m_icon = Core::makeRef<GuiFocusElement>(iconPath.c_str(), 0, ControlParts::freshElementId());
    owner->addElementByPath(iconPath.c_str(), m_icon.get(), true, 13);
    GuiTooltipp::attach(0, m_icon.get(), nullptr, GuiTooltipp::kGood);
    const std::string textPath = std::string(getPath()) + ".mctext";
    m_amount = Core::makeRef<GuiTextField>(textPath.c_str());
    owner->addElementByPath(textPath.c_str(), m_amount.get(), false, 0);
    m_amount->setTextFormatted(u"", GuiTextField::kAlignCenter, 0, false);
}

void GuiGroupExpeditionWareDisplayGeneric::show(std::int32_t good, const Core::WideString& amount)
{
    // Goods 0 to 19 map to frames 9 to 28, so good 4 shows frame 13. A number outside that range
    // falls back to frame 29.
    const std::int32_t frame = good >= 0 && good < 20 ? 9 + good : 29;
    if (m_icon) {
        m_icon->gotoAndStopChild("button_set.icon", fleetIconFrame(frame));
        m_icon->setVariableBool("button_set.prod._visible", false);
        m_icon->setTooltipId(good);
    }
    if (m_amount) {
        m_amount->setHtmlText(amount.view());
    }
}

} // namespace NGFxGUI
