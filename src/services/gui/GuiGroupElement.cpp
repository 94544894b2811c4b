/*
 * Builds GUI controls and hands them to the movie the group belongs to. The create methods share
 * one course: fetch the movie, make the control under a local reference, register it under the
 * CRC-32 of its path, and compare what addElement answers with the new control. A different answer
 * means the new control was not taken, so the local reference drops it and the caller gets
 * nullptr. Handlers and other work that need the registered element follow that check. The
 * returned pointers carry no reference of their own, so a caller that keeps one must count it
 * itself.
 */
#include "services/gui/GuiGroupElement.h"

#include "services/gui/Elements/GuiButton.h"
#include "services/gui/Elements/GuiList.h"
#include "services/gui/Elements/GuiListHorizontal.h"
#include "services/gui/Elements/GuiPullDownMenu.h"
#include "services/gui/Elements/GuiScrollText.h"
#include "services/gui/Elements/GuiSlider.h"
#include "services/gui/Elements/GuiTransferControl.h"
#include "services/gui/Elements/GuiVideo.h"
#include "platform/movie/MovieView.h"
#include "services/gui/Elements/GuiTextInput.h"
#include "services/gui/GuiMovieBase.h"
#include "services/gui/GuiScreen.h"
#include "services/gui/GuiTooltipp.h"

namespace NGFxGUI {

// Goes through createFocusElementWithMask, so both share the same failure cases.
GuiFocusElement* GuiGroupElement::createFocusElement(const char* path, std::int32_t elementId)
{
    return createFocusElementWithMask(path, elementId, true, kStandardMouseMask);
}

// Without withHandler the mask is ignored and no mouse handler is added. That suits clips which
// are only moved, shown or hidden from code, such as the treasure map parts in GuiMissions.
GuiFocusElement* GuiGroupElement::createFocusElementWithMask(const char* path, std::int32_t elementId, bool withHandler,
                                                             std::int32_t mask)
{
    GuiMovieBase* owner = movie();
    if (owner == nullptr) {
        return nullptr;
    }
    const auto element = Core::makeRef<GuiFocusElement>(path, 0, elementId);
    // Comparing pointers, not just testing for null, also catches the case where addElement
    // answers with some other element.
    if (owner->addElement(element.get(), crc32(path)) != element.get()) {
        return nullptr;
    }
    // The handler is added only after registration, so a rejected element never gets one.
    if (withHandler) {
        element->addMouseHandler(mask);
    }
    return element.get();
}

// Every button gets the standard mouse mask; the caller has no say in it, unlike with
// createFocusElementWithMask.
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

// Takes no element id and adds no handler, since the field is made for showing text.
GuiTextField* GuiGroupElement::createTextField(const char* path)
{
    GuiMovieBase* owner = movie();
    if (owner == nullptr) {
        return nullptr;
    }
    const auto field = Core::makeRef<GuiTextField>(path);
    return owner->addElement(field.get(), crc32(path)) == field.get() ? field.get() : nullptr;
}

// Adds focus and input handlers where the other interactive elements here get a mouse handler.
GuiTextInput* GuiGroupElement::createTextInput(const char* path, std::int32_t elementId)
{
    GuiMovieBase* owner = movie();
    if (owner == nullptr) {
        return nullptr;
    }
    const auto input = Core::makeRef<GuiTextInput>(path, elementId);
    if (owner->addElement(input.get(), crc32(path)) != input.get()) {
        return nullptr;
    }
    input->addFocusHandler();
    input->addInputHandler();
    return input.get();
}

GuiTextFieldUtility* GuiGroupElement::createTextFieldUtility(const char* path, std::int32_t anchor,
                                                             std::uint32_t placement)
{
    GuiMovieBase* owner = movie();
    if (owner == nullptr) {
        return nullptr;
    }
    const auto field = Core::makeRef<GuiTextFieldUtility>(path, anchor, placement);
    if (owner->addElement(field.get(), crc32(path)) != field.get()) {
        return nullptr;
    }
    // Reads the parent after registration, because only then is the field bound to its clip.
    field->readParent();
    return field.get();
}

// The row factory is moved into the list, which then owns it. No mouse handler is added here for
// the list itself.
GuiList* GuiGroupElement::createList(const char* path, std::int32_t elementId, GuiRowFactory rowFactory,
                                     std::uint32_t rows, std::uint32_t columns, std::uint32_t flags)
{
    GuiMovieBase* owner = movie();
    if (owner == nullptr) {
        return nullptr;
    }
    const auto list = Core::makeRef<GuiList>(path, elementId, std::move(rowFactory), rows, columns, flags);
    if (owner->addElement(list.get(), crc32(path)) != list.get()) {
        return nullptr;
    }
    // One bit of kDragFlags is enough. The list is announced only when this group is itself a
    // GuiScreen; in another kind of group it is still created and returned, but no screen learns
    // of it here.
    if ((flags & GuiList::kDragFlags) != 0) {
        if (auto* screen = guiCast<GuiScreen>(this)) {
            screen->addDragList(list.get());
        }
    }
    return list.get();
}

// Mind the order of the two ids: the tooltip id comes first here, while the GuiSlider constructor
// takes the element id first. Both are plain integers, so a swap would compile without a
// complaint.
GuiSlider* GuiGroupElement::createSlider(std::int32_t tooltipId, std::int32_t elementId, const char* stepSound,
                                         double minimumKnobWidth, double trackWidth, const char* path)
{
    GuiMovieBase* owner = movie();
    if (owner == nullptr) {
        return nullptr;
    }
    const auto slider = Core::makeRef<GuiSlider>(path, minimumKnobWidth, trackWidth, elementId, tooltipId);
    // Set before registration, so the slider already has its step sound when the movie receives
    // it.
    slider->setSound(stepSound);
    return owner->addElement(slider.get(), crc32(path)) == slider.get() ? slider.get() : nullptr;
}

GuiScrollText* GuiGroupElement::createScrollText(const char* path, std::int32_t elementId, std::int32_t mode)
{
    GuiMovieBase* owner = movie();
    if (owner == nullptr) {
        return nullptr;
    }
    const auto text = Core::makeRef<GuiScrollText>(elementId, path, static_cast<std::uint32_t>(mode));
    return owner->addElement(text.get(), crc32(path)) == text.get() ? text.get() : nullptr;
}

GuiListHorizontal* GuiGroupElement::createListHorizontal(const char* path, std::int32_t elementId, std::int32_t mode)
{
    GuiMovieBase* owner = movie();
    if (owner == nullptr) {
        return nullptr;
    }
    const auto list = Core::makeRef<GuiListHorizontal>(path, elementId, mode);
    return owner->addElement(list.get(), crc32(path)) == list.get() ? list.get() : nullptr;
}

GuiTransferControl* GuiGroupElement::createTransferControl(const char* path, std::int32_t elementId)
{
    GuiMovieBase* owner = movie();
    if (owner == nullptr) {
        return nullptr;
    }
    const auto control = Core::makeRef<GuiTransferControl>(elementId, path);
    return owner->addElement(control.get(), crc32(path)) == control.get() ? control.get() : nullptr;
}

// The tooltip id precedes the element id here and follows it in the constructor call below.
GuiPullDownMenu* GuiGroupElement::createPullDownMenu(const char* path, std::int32_t tooltipId, std::int32_t elementId,
                                                     std::int32_t rows, bool withTextInput)
{
    GuiMovieBase* owner = movie();
    if (owner == nullptr) {
        return nullptr;
    }
    const auto menu = Core::makeRef<GuiPullDownMenu>(elementId, tooltipId, path, rows, withTextInput);
    return owner->addElement(menu.get(), crc32(path)) == menu.get() ? menu.get() : nullptr;
}

GuiFocusElement* GuiGroupElement::createTooltipElement(const char* path, GuiScreen* screen, std::int32_t dataId,
                                                       std::int32_t kind, std::int32_t tooltipId,
                                                       std::int32_t elementId)
{
    GuiMovieBase* owner = movie();
    // The path is tested as well, before the element is made and crc32 reads it.
    if (owner == nullptr || path == nullptr) {
        return nullptr;
    }
    const auto element = Core::makeRef<GuiFocusElement>(path, tooltipId, elementId);
    if (owner->addElement(element.get(), crc32(path)) != element.get()) {
        return nullptr;
    }
    element->addMouseHandler(kStandardMouseMask);
    // Attached last, when the element is known to be registered. The data id goes first and the
    // kind last, unlike in this method's own parameters.
    GuiTooltipp::attach(dataId, element.get(), screen, kind);
    return element.get();
}

GuiVideo* GuiGroupElement::createVideo(const char* path, std::int32_t elementId)
{
    GuiMovieBase* owner = movie();
    if (owner == nullptr) {
        return nullptr;
    }
    const auto video = Core::makeRef<GuiVideo>(elementId, path);
    if (owner->addElement(video.get(), crc32(path)) != video.get()) {
        return nullptr;
    }
    // A movie without an instance still gets its video element; only the file source and the
    // initVideo call are left out.
    if (movie::MovieView* instance = owner->instance()) {
        // The stream plays the video descriptors of the game's files unless told otherwise.
        if (!instance->fileSource()) {
            instance->setFileSource(&GuiVideo::readFromFileTree);
        }
        // The movie's own function receives the clip path, and it runs only once a file source is
        // in place.
        instance->invoke("initVideo", {movie::Value::fromUtf8(path)});
    }
    return video.get();
}

} // namespace NGFxGUI
