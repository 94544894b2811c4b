/*
 * Drives a button clip from its state and turns mouse input into messages on the movie's queue.
 * Changes of focus, enabling and check end in updateState, which takes a frame label from
 * stateLabelIndex and sends the clip there, while presses and releases jump to frames of their
 * own. The caption is a child element made at the first text call and dropped with the clip. What
 * goes through postMessage is lost while the element has no movie.
 */
#include "services/gui/Elements/GuiButton.h"

#include "core/Messaging/MessageCentral.h"
#include "platform/movie/MovieView.h"
#include "services/gui/CGFxPlayer.h"
#include "services/gui/Elements/GuiTextInput.h"
#include "services/gui/GuiMessage.h"
#include "services/gui/GuiMovieBase.h"

#include <cmath>

namespace NGFxGUI {

namespace {

void postMessage(GuiFocusElement& element, GuiMessage& message)
{
    if (GuiMovieBase* movie = element.movie()) {
        movie->queue().post(message);
    }
}

GuiMousePoint point(double x, double y)
{
    return {static_cast<float>(x), static_cast<float>(y), 0.0f, 0.0f};
}

} // namespace

// Static and given the element, so that GuiButton, which does not derive from this class, can
// report the wheel the same way.
bool GuiMouseWheelFocusElement::reportWheel(GuiFocusElement& element, double delta)
{
    if (!element.hasWheel()) {
        return false;
    }
    const auto message = Core::makeRef<GuiMouseWheelMessage>(element.elementId(), &element, delta);
    postMessage(element, *message);
    return true;
}

GuiButton::GuiButton(const char* path, std::int32_t elementId, std::int32_t tooltipId, const char* clickSound)
    : GuiFocusElement(path, tooltipId, elementId), m_clickSound(clickSound != nullptr ? clickSound : "")
{
    setKind(kKindButton);
}

GuiButton::~GuiButton() { m_textChild = nullptr; }

void GuiButton::bindClip()
{
    GuiElement::bindClip();
    setVisibleFlag(true);
    setVariableBool("_visible", true);
    // Shows the state through the enabled change.
    setEnabled(true, true, true);
}

void GuiButton::releaseClip()
{
    GuiElement::releaseClip();
    // The caption belongs to the released clip, so the next text call makes a new one. A caption
    // that was refused before stays refused, because m_textChildAllowed is not set again.
    m_textChild = nullptr;
}

std::string GuiButton::getTextFieldType() const
{
    const movie::MovieView* instance = view();
    if (instance == nullptr) {
        return {};
    }
    const movie::Value type = instance->getVariable(memberPath(kCaptionType));
    return type.isString() ? type.toUtf8() : std::string();
}

bool GuiButton::ensureTextChild()
{
    if (!m_textChildAllowed) {
        return false;
    }
    if (m_textChild) {
        return true;
    }
    // The button must already be in a movie here: without an owner no child is made, and the test
    // below then turns the caption off for good.
    GuiMovieBase* owner = movie();
    const std::string path = std::string(getPath()) + "." + kCaptionClip;
    Core::RefPtr<GuiTextField> child;
    bool input = false;
    if (owner != nullptr) {
        if (getTextFieldType() == "input") {
            Core::MessageCentral* central = Core::MessageCentral::instance();
            const std::uint32_t id = central != nullptr ? central->allocDynamicId(kCaptionIdKey) : 0;
            child = Core::makeRef<GuiTextInput>(path.c_str(), static_cast<std::int32_t>(id)).get();
            input = true;
        } else {
            child = Core::makeRef<GuiTextField>(path.c_str());
        }
    }
    // A child exists only when there is an owner, so the first test also guards the owner pointer.
    // Getting back anything but our own child counts as a refusal.
    if (!child || owner->addElement(child.get(), crc32(path.c_str())) != child.get()) {
        m_textChildAllowed = false;
        return false;
    }
    if (input) {
        child->addFocusHandler();
        child->addInputHandler();
    }
    m_textChild = child;
    return true;
}

void GuiButton::setTextFormatted(std::u16string_view text, std::uint32_t alignment, std::uint32_t colour,
                                 bool autoWidth)
{
    if (ensureTextChild()) {
        m_textChild->setTextFormatted(text, alignment, colour, autoWidth);
    }
}

void GuiButton::setTextColored(std::u16string_view text, std::uint32_t alignment, std::uint32_t colour)
{
    if (!ensureTextChild()) {
        return;
    }
    m_textChild->setAlignment(alignment);
    m_textChild->setHtmlText(text);
    m_textChild->setTextColor(colour);
}

void GuiButton::setChecked(bool checked)
{
    m_checked = checked;
    updateState();
    onCheckedChanged(checked);
}

// An unselectable button ignores focus and check and gives 1 or 3. A focused and checked one gives
// 5 without asking whether it is enabled. Example: selectable, unfocused, checked and enabled
// gives 2, "NormalCheck".
std::int32_t GuiButton::stateLabelIndex() const
{
    if (!isSelectable()) {
        return isEnabled() ? 1 : 3;
    }
    if (isFocused()) {
        if (m_checked) {
            return 5;
        }
        return isEnabled() ? 4 : 6;
    }
    if (m_checked) {
        return isEnabled() ? 2 : 6;
    }
    return isEnabled() ? 1 : 3;
}

void GuiButton::updateState()
{
    const char* label = kLabels[static_cast<std::size_t>(stateLabelIndex())];
    gotoAndStopChild(kStateClip, label);
    gotoAndPlay(label);
    onStateChanged();
}

// The sound does not depend on post: an enabled button pressed with post false still clicks. A
// disabled one is silent and reports only when post is set.
void GuiButton::press(bool post)
{
    if (isSelectable()) {
        gotoAndPlay(kLabels[8]);
    }
    onStateChanged();
    if (isEnabled()) {
        if (post) {
            this->post(GuiMessage::kPressed);
        }
        if (!m_clickSound.empty()) {
            if (CGFxPlayer* player = this->player()) {
                player->playSound(m_clickSound.c_str());
            }
        }
    } else if (post) {
        this->post(GuiMessage::kPressedDisabled);
    }
}

bool GuiButton::onPress(bool buttonFlag)
{
    if (isSelectable()) {
        gotoAndStopChild(kStateClip, kLabels[7]);
        gotoAndPlay(kLabels[7]);
    }
    onStateChanged();
    return GuiFocusElement::onPress(buttonFlag);
}

bool GuiButton::onRelease()
{
    if (isSelectable()) {
        gotoAndPlay(kLabels[8]);
    }
    onStateChanged();
    return GuiFocusElement::onRelease();
}

bool GuiButton::onReleaseOutside()
{
    // Letting go outside is no click, so the clip returns to the frame of its state instead of
    // playing "Release".
    updateState();
    return GuiFocusElement::onReleaseOutside();
}

void GuiMouseControlButton::onMouseMove(double x, double y, double value)
{
    // A report for the same position posts nothing. The message carries the old and the new point,
    // so it has to be built before the last position is overwritten.
    if (std::fabs(x - m_lastX) > 0.0 || std::fabs(y - m_lastY) > 0.0) {
        const auto message =
            Core::makeRef<GuiMouseMoveMessage>(elementId(), this, point(m_lastX, m_lastY), point(x, y), value);
        postMessage(*this, *message);
        m_lastX = x;
        m_lastY = y;
    }
    m_lastValue = value;
}

bool GuiMouseControlButton::onMouseDown(std::int32_t button, double x, double y, bool)
{
    reportButton(button, x, y, true);
    return false;
}

bool GuiMouseControlButton::onMouseUp(std::int32_t button, double x, double y)
{
    reportButton(button, x, y, false);
    return false;
}

void GuiMouseControlButton::reportButton(std::int32_t button, double x, double y, bool down)
{
    std::int32_t kind = 0;
    if (button == 1) {
        kind = down ? GuiMessage::kLeftButtonDown : GuiMessage::kLeftButtonUp;
    } else if (button == 2) {
        kind = down ? GuiMessage::kRightButtonDown : GuiMessage::kRightButtonUp;
    } else {
        // Buttons other than 1 and 2 are dropped without a message.
        return;
    }
    const auto message =
        Core::makeRef<GuiMouseButtonMessage>(elementId(), kind, this, point(x, y), static_cast<double>(button));
    postMessage(*this, *message);
}

} // namespace NGFxGUI
