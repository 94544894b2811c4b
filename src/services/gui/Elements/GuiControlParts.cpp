/*
 * Creates the child buttons of composite controls and registers them in the control's movie. Both
 * makers go through registerPart, which forms the path, draws an element id, adds the part and
 * gives it its mouse mask. The control then subscribes to reports by that id.
 */
#include "services/gui/Elements/GuiControlParts.h"

#include "core/Messaging/MessageCentral.h"

namespace NGFxGUI::ControlParts {

namespace {

// Every mouse report: buttons, moves, presses and rolls.
constexpr std::int32_t kEveryMouseEvent = 15;

template <class T>
Core::RefPtr<T> registerPart(const GuiElement& control, const char* child, std::int32_t mask)
{
    GuiMovieBase* movie = control.movie();
    if (movie == nullptr) {
        return {};
    }
    const std::string path = childPath(control, child);
    auto part = Core::makeRef<T>(path.c_str(), freshElementId(), 0, nullptr);
    // The movie has to hand back this very part; any other result counts as a refusal and gives an
    // empty pointer, so callers test the part before connecting it.
    if (movie->addElement(part.get(), crc32(path.c_str())) != part.get()) {
        return {};
    }
    part->addMouseHandler(mask);
    return part;
}

} // namespace

std::int32_t freshElementId()
{
    Core::MessageCentral* central = Core::MessageCentral::instance();
    // Without a message central the parts share id 0, and subscriptions by id cannot tell them
    // apart.
    return central != nullptr ? static_cast<std::int32_t>(central->allocDynamicId(kPartIdKey)) : 0;
}

std::string childPath(const GuiElement& control, const char* child)
{
    return std::string(control.getPath()) + "." + child;
}

Core::RefPtr<GuiButton> makeButton(const GuiElement& control, const char* child, bool repeat)
{
    auto button = registerPart<GuiButton>(control, child, GuiElement::kStandardMouseMask);
    if (button) {
        button->setRepeat(repeat);
    }
    return button;
}

Core::RefPtr<GuiMouseControlButton> makeMouseControl(const GuiElement& control, const char* child)
{
    return registerPart<GuiMouseControlButton>(control, child, kEveryMouseEvent);
}

double wheelDelta(const Core::Message& message)
{
    const auto* wheel = dynamic_cast<const GuiMouseWheelMessage*>(&message);
    return wheel != nullptr ? wheel->delta : 0.0;
}

} // namespace NGFxGUI::ControlParts
