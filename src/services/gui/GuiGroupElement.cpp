#include "services/gui/GuiGroupElement.h"

#include "services/gui/GuiMovieBase.h"

namespace NGFxGUI {

GuiFocusElement* GuiGroupElement::createFocusElement(const char* path, std::int32_t elementId)
{
    return createFocusElementWithMask(path, elementId, true, kStandardMouseMask);
}

GuiFocusElement* GuiGroupElement::createFocusElementWithMask(const char* path, std::int32_t elementId,
                                                             bool withHandler, std::int32_t mask)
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

} // namespace NGFxGUI
