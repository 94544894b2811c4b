/*
 * Binds list rows to their movie clips and keeps the subscriptions a row class makes. Each
 * bindClip starts from an empty state and then calls the derived bindChildren, whose add helpers
 * end in adopt, where a child is registered with the movie and its path noted if no display object
 * stands there.
 */
#include "screens/common/ClipListElement.h"

#include "services/gui/Elements/GuiControlParts.h"

namespace NGFxGUI {

ClipListElement::ClipListElement(const char* path, std::int32_t elementId, OnBind onBind, const char* clickSound)
    : GuiListElement(path, elementId, 0, clickSound), m_onBind(onBind)
{
}

ClipListElement::~ClipListElement() = default;

void ClipListElement::bindClip()
{
    GuiListElement::bindClip();
    if (m_onBind == OnBind::ShowAndEnable) {
        setShown(true);
        setEnabled(true, true, true);
    }
    dropChildren();
    // adopt dereferences the movie, so without one no children are made; complete() then answers
    // true, as no path was noted.
    if (movie() != nullptr) {
        bindChildren();
    }
}

void ClipListElement::releaseClip()
{
    dropChildren();
    GuiListElement::releaseClip();
}

void ClipListElement::dropChildren()
{
    releaseChildren();
    m_connections.clear();
    m_missing.clear();
}

std::string ClipListElement::childPath(std::string_view name) const
{
    std::string path = getPath();
    path += ".button_set.";
    path += name;
    return path;
}

void ClipListElement::adopt(const std::string& path, GuiElement& child, MouseMask mouse)
{
    // A missing mask is passed as false and 0, which keeps it distinct from a given mask of 0. The
    // clip is tested only after registration.
    movie()->addElementByPath(path.c_str(), &child, mouse.has_value(), mouse.value_or(0));
    if (!child.clip().isDisplayObject()) {
        m_missing.push_back(path);
    }
}

Core::RefPtr<GuiTextField> ClipListElement::addText(std::string_view name) { return add<GuiTextField>(name, kNoMouse); }

Core::RefPtr<GuiButton> ClipListElement::addButton(std::string_view name, MouseMask mouse, const char* clickSound)
{
    return addMade(name, mouse, [clickSound](const char* path) {
        return Core::makeRef<GuiButton>(path, ControlParts::freshElementId(), 0, clickSound);
    });
}

Core::RefPtr<GuiMouseWheelFocusElement> ClipListElement::addWheelFocus(std::string_view name, std::int32_t tooltipId,
                                                                       MouseMask mouse)
{
    return addMade(name, mouse, [tooltipId](const char* path) {
        auto made = Core::makeRef<GuiMouseWheelFocusElement>(path, tooltipId, ControlParts::freshElementId());
        made->setWheel(true);
        return made;
    });
}

} // namespace NGFxGUI
