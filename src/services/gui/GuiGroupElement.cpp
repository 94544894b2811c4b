#include "services/gui/GuiGroupElement.h"

#include "services/gui/Elements/GuiButton.h"
#include "services/gui/GuiMovieBase.h"

namespace NGFxGUI {

GuiFocusElement* GuiGroupElement::createFocusElement(const char* path, std::int32_t elementId)
{
    return createFocusElementWithMask(path, elementId, true, kStandardMouseMask);
}

GuiFocusElement* GuiGroupElement::createFocusElementWithMask(const char* path, std::int32_t elementId, bool withHandler,
                                                             std::int32_t mask)
{
    GuiMovieBase* owner = movie();
    if (owner == nullptr) {
        return nullptr;
    }
    const auto element = Core::makeRef<GuiFocusElement>(path, 0, elementId);
    if (owner->addElement(element.get(), crc32(path)) != element.get()) {
        return nullptr;
    }
    if (withHandler) {
        element->addMouseHandler(mask);
    }
    return element.get();
}

GuiButton* GuiGroupElement::createButton(const char* path, std::int32_t elementId, std::int32_t tooltipId,
                                         const char* clickSound)
{
    GuiMovieBase* owner = movie();
    if (owner == nullptr) {
        return nullptr;
    }
    const auto button = Core::makeRef<GuiButton>(path, elementId, tooltipId, clickSound);
    if (owner->addElement(button.get(), crc32(path)) != button.get()) {
        return nullptr;
    }
    button->addMouseHandler(kStandardMouseMask);
    return button.get();
}

} // namespace NGFxGUI
