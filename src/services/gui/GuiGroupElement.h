#pragma once
// A focus element that creates child elements and registers them in its movie (screens and
// panels derive from it). Each creation registers the element under the key of its path, which
// binds it; the movie's element map holds it, and none comes back when it cannot be made.

#include "services/gui/GuiFocusElement.h"

#include <cstdint>
#include <functional>

namespace NGFxGUI {

class GuiButton;
class GuiList;
class GuiListElement;
class GuiListHorizontal;
class GuiPullDownMenu;
class GuiScreen;
class GuiScrollText;
class GuiSlider;
class GuiTextField;
class GuiTextFieldUtility;
class GuiTextInput;
class GuiTransferControl;
class GuiVideo;

// Makes a list's row element: (row clip path, row index, element id).
using GuiRowFactory = std::function<GuiListElement*(const char* path, std::int32_t row, std::int32_t elementId)>;

class GuiGroupElement : public GuiFocusElement {
    NGFXGUI_TYPE(GuiGroupElement, GuiFocusElement)

public:
    using GuiFocusElement::GuiFocusElement;

    // A plain focus element (tooltip id 0) with the standard mouse handler.
    GuiFocusElement* createFocusElement(const char* path, std::int32_t elementId);
    GuiFocusElement* createFocusElementWithMask(const char* path, std::int32_t elementId, bool withHandler,
                                                std::int32_t mask);

    // The controls.
    GuiButton* createButton(const char* path, std::int32_t elementId, std::int32_t tooltipId, const char* clickSound);
    GuiTextField* createTextField(const char* path);
    GuiTextInput* createTextInput(const char* path, std::int32_t elementId);
    // Anchor 1 keeps the parent's left edge, any other its right edge; placement 0, 1 or 2.
    GuiTextFieldUtility* createTextFieldUtility(const char* path, std::int32_t anchor, std::uint32_t placement);
    GuiList* createList(const char* path, std::int32_t elementId, GuiRowFactory rowFactory, std::uint32_t rows,
                        std::uint32_t columns, std::uint32_t flags);
    GuiListHorizontal* createListHorizontal(const char* path, std::int32_t elementId, std::int32_t mode);
    GuiSlider* createSlider(std::int32_t tooltipId, std::int32_t elementId, const char* stepSound,
                            double minimumKnobWidth, double trackWidth, const char* path);
    GuiScrollText* createScrollText(const char* path, std::int32_t elementId, std::int32_t mode);
    GuiTransferControl* createTransferControl(const char* path, std::int32_t elementId);
    GuiPullDownMenu* createPullDownMenu(const char* path, std::int32_t tooltipId, std::int32_t elementId,
                                        std::int32_t rows, bool withTextInput);
    GuiVideo* createVideo(const char* path, std::int32_t elementId);
    // A plain focus element with the standard mouse handler and the tooltip kind attached
    // (GuiTooltipp::attach with the data id); none, and nothing attached, when it cannot be made.
    GuiFocusElement* createTooltipElement(const char* path, GuiScreen* screen, std::int32_t dataId, std::int32_t kind,
                                          std::int32_t tooltipId, std::int32_t elementId);
};

} // namespace NGFxGUI
