#pragma once
// The list control. Its behaviour comes with the lists' issue; what a screen's row drag and drop
// reads and calls of it is declared here (the calls do nothing yet, services/gui/NotYetBuilt.cpp).

#include "services/gui/GuiFocusElement.h"

#include <cstdint>

namespace NGFxGUI {

class GuiList : public GuiFocusElement {
    NGFXGUI_TYPE(GuiList, GuiFocusElement)

public:
    using GuiFocusElement::GuiFocusElement;

    // The drop indicator follows the point; hidden again.
    void updateDropIndicator(double x, double y);
    void hideDropIndicator();
    // Whether the element is one of the list's visible row elements.
    bool hasRowElement(const GuiElement* element) const;

    std::uint32_t flags = 0;
    std::uint32_t rows = 0;
    std::uint32_t backgroundRows = 0;
    double rowSpacing = 0.0;
    double globalX = 0.0;
    double globalY = 0.0;
    std::int32_t dropIndex = 0;
    // Lists with equal keys take each other's rows; the drag image is the element of this key.
    std::uint32_t dragImageKey = 0;
};
static_assert(GuiList::kTypeId == 0x16B395FDu);

} // namespace NGFxGUI
