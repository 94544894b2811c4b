/*
 * Keeps an integer value between a minimum and a maximum and shows it as the position of a knob on
 * a track. Buttons, keys and wheel change m_value, and showValue() turns it into a knob position;
 * dragging or pressing the track starts from the position, and dragTo() turns it into a value.
 * Both ways meet in placeKnob(), which keeps the knob on the track. setValue() and setRange() are
 * ignored during a drag, so outside updates cannot pull the knob away from the mouse.
 */
#include "services/gui/Elements/GuiSlider.h"

#include "platform/movie/MovieView.h"
#include "services/gui/CGFxPlayer.h"
#include "services/gui/Elements/GuiControlParts.h"
#include "services/gui/GuiMessage.h"

#include <algorithm>
#include <cmath>

namespace NGFxGUI {

namespace {

// The maximum wins when the range is inverted.
std::int32_t clampValue(std::int32_t value, std::int32_t minimum, std::int32_t maximum)
{
    return std::min(std::max(value, minimum), maximum);
}

} // namespace

GuiSlider::GuiSlider(const char* path, double minimumKnobWidth, double trackWidth, std::int32_t elementId,
                     std::int32_t tooltipId)
    : GuiFocusElement(path, tooltipId, elementId), m_trackWidth(trackWidth), m_minimumKnobWidth(minimumKnobWidth)
{
    setKind(kKindSlider);
}

GuiSlider::~GuiSlider() = default;

// A null name turns the step sound off, as playStepSound() skips an empty one.
void GuiSlider::setSound(const char* name) { m_sound = name != nullptr ? name : ""; }

void GuiSlider::playStepSound() const
{
    if (m_sound.empty()) {
        return;
    }
    if (CGFxPlayer* player = this->player()) {
        player->playSound(m_sound.c_str());
    }
}

void GuiSlider::bindClip()
{
    GuiElement::bindClip();
    setShown(true);
    setEnabled(true, true, true);
    GuiMovieBase* owner = movie();
    if (stepButtons) {
        m_minus = ControlParts::makeButton(*this, "button_sub", true);
        m_plus = ControlParts::makeButton(*this, "button_add", true);
        if (m_minus) {
            ControlParts::connectPart(owner, m_minus->elementId(), GuiMessage::kPressed, this,
                                      &GuiSlider::onMinusPressed);
        }
        if (m_plus) {
            ControlParts::connectPart(owner, m_plus->elementId(), GuiMessage::kPressed, this, &GuiSlider::onPlusPressed);
        }
    }
    m_track = ControlParts::makeMouseControl(*this, "control_wheel");
    if (m_track) {
        const std::int32_t id = m_track->elementId();
        ControlParts::connectPart(owner, id, GuiMessage::kMouseDown, this, &GuiSlider::onTrackPressed);
        // Pressing the track starts a drag as well, so a release on the track must also be able to
        // end it.
        ControlParts::connectPart(owner, id, GuiMessage::kReleased, this, &GuiSlider::onKnobRelease);
        ControlParts::connectPart(owner, id, GuiMessage::kReleasedOutside, this, &GuiSlider::onKnobRelease);
        ControlParts::connectPart(owner, id, GuiMessage::kMouseWheel, this, &GuiSlider::onWheel);
    }
    m_knob = ControlParts::makeMouseControl(*this, "control_slider");
    if (m_knob) {
        const std::int32_t id = m_knob->elementId();
        ControlParts::connectPart(owner, id, GuiMessage::kMouseDown, this, &GuiSlider::onKnobGrab);
        ControlParts::connectPart(owner, id, GuiMessage::kReleased, this, &GuiSlider::onKnobRelease);
        ControlParts::connectPart(owner, id, GuiMessage::kReleasedOutside, this, &GuiSlider::onKnobRelease);
        ControlParts::connectPart(owner, id, GuiMessage::kMouseMove, this, &GuiSlider::onKnobMove);
        // The knob's place in the clip as bound marks the left end of the track; all later
        // positions count from it.
        m_trackX = m_knob->getElementDouble("_x", 0.0);
        m_knobX = m_trackX;
        if (!resizableKnob) {
            // With a knob of fixed size the argument is ignored and the width is read from the
            // clip.
            setKnobWidth(0.0);
        }
    }
}

void GuiSlider::onFocus()
{
    if (m_knob) {
        m_knob->focus();
    }
}

void GuiSlider::onUnfocus()
{
    for (GuiButton* button : {m_minus.get(), m_plus.get()}) {
        if (button != nullptr) {
            button->gotoAndPlay("Normal");
        }
    }
    if (m_knob) {
        m_knob->unfocus();
    }
}

bool GuiSlider::onKeyDown(std::int32_t key)
{
    // Handled keys return true even when the value is already at its end. A disabled slider passes
    // them to the base class.
    if (isEnabled() && (key == kKeyLeft || key == kKeyRight)) {
        if (key == kKeyLeft) {
            stepDown();
        } else {
            stepUp();
        }
        playStepSound();
        return true;
    }
    return GuiFocusElement::onKeyDown(key);
}

void GuiSlider::setKnobWidth(double width)
{
    if (!m_knob) {
        return;
    }
    if (resizableKnob) {
        // The minimum is applied last, so it wins even over a track shorter than itself.
        m_knobWidth = std::max(std::min(width, m_trackWidth), m_minimumKnobWidth);
        m_knob->setElement("_width", m_knobWidth);
    } else {
        m_knobWidth = m_knob->getElementDouble("_width", m_knobWidth);
    }
}

void GuiSlider::setRange(std::int32_t minimum, std::int32_t maximum)
{
    if (m_knobDragged) {
        return;
    }
    m_minimum = minimum;
    m_maximum = maximum;
    if (resizableKnob) {
        // Subtracted as doubles, because the difference of two 32-bit integers can overflow.
        const double span = static_cast<double>(maximum) - static_cast<double>(minimum);
        // The track width is taken as the visible part of the range. A track of 200 over a span of
        // 400 gives a knob of 100; a span of 100 would give 400, which setKnobWidth() cuts to 200.
        // An empty range fills the track.
        setKnobWidth(span == 0.0 ? m_trackWidth : m_trackWidth * (m_trackWidth / span));
    }
    // A knob that fills the track cannot move, so it is disabled together with the step buttons.
    // m_value and the knob's position are not adjusted here; setValue() does that.
    const bool movable = m_trackWidth > m_knobWidth;
    for (GuiFocusElement* part : {static_cast<GuiFocusElement*>(m_knob.get()),
                                  static_cast<GuiFocusElement*>(stepButtons ? m_minus.get() : nullptr),
                                  static_cast<GuiFocusElement*>(stepButtons ? m_plus.get() : nullptr)}) {
        if (part != nullptr) {
            part->setEnabled(movable, true, true);
        }
    }
}

// A negative pressedDirection marks the minus button as pressed, a positive one the plus button,
// and 0 neither. A button whose end is reached shows "NormalDisable".
void GuiSlider::refreshButtons(std::int32_t pressedDirection)
{
    if (m_plus && m_plus->isEnabled()) {
        m_plus->gotoAndPlay(m_value < m_maximum ? (pressedDirection > 0 ? "Press" : "Normal") : "NormalDisable");
    }
    if (m_minus && m_minus->isEnabled()) {
        m_minus->gotoAndPlay(m_value > m_minimum ? (pressedDirection < 0 ? "Press" : "Normal") : "NormalDisable");
    }
}

void GuiSlider::stepDown()
{
    // Computed in 64 bits so that the subtraction cannot overflow before the limit applies. From 3
    // with a step of 5 and a minimum of 0, -2 becomes 0.
    m_value = static_cast<std::int32_t>(std::max<std::int64_t>(std::int64_t{m_value} - step, m_minimum));
    refreshButtons(-1);
    showValue(true);
}

void GuiSlider::stepUp()
{
    m_value = static_cast<std::int32_t>(std::min<std::int64_t>(std::int64_t{m_value} + step, m_maximum));
    refreshButtons(1);
    showValue(true);
}

void GuiSlider::setValue(std::int32_t value)
{
    if (m_knobDragged) {
        return;
    }
    m_value = clampValue(value, m_minimum, m_maximum);
    refreshButtons(0);
    // A value set by code posts no kChanged, unlike one reached by stepping.
    showValue(false);
}

void GuiSlider::showValue(bool notify)
{
    const double span = static_cast<double>(m_maximum) - static_cast<double>(m_minimum);
    // An empty range puts the knob at the left end instead of dividing by zero.
    const double share = span != 0.0 ? (static_cast<double>(m_value) - m_minimum) / span : 0.0;
    // Only the track minus the knob is free travel. For 25 in 0..100, a track of 220, a knob of 20
    // and a left end at 10, this gives 0.25 * 200 + 10 = 60.
    placeKnob(notify, share * (m_trackWidth - m_knobWidth) + m_trackX);
}

void GuiSlider::placeKnob(bool notify, double x)
{
    x = std::max(m_trackX, std::min(x, m_trackX + m_trackWidth - m_knobWidth));
    // kChanged is posted only when the knob really moves, so a step at the end of the range is
    // silent.
    if (x != m_knobX) {
        m_knobX = x;
        if (notify) {
            post(GuiMessage::kChanged);
        }
    }
    if (m_knob) {
        m_knob->setElement("_x", m_knobX);
    }
}

// Both callers check m_knob first. The offset comes from the knob's current _x, so a caller that
// moves the knob must do so before this.
void GuiSlider::grab()
{
    m_knobDragged = true;
    post(kKnobGrabbed);
    m_grabOffsetX = m_knob->lastX() - m_knob->getElementDouble("_x", 0.0);
    m_grabOffsetY = m_knob->lastY() - m_knob->getElementDouble("_y", 0.0);
}

void GuiSlider::dragTo(double x)
{
    // Without live, the move posts nothing and onKnobRelease() reports the change once at the end.
    placeKnob(live, x);
    const std::int32_t before = m_value;
    // Also keeps both divisions below away from zero; otherwise the value falls back to the
    // minimum.
    if (m_trackWidth > m_knobWidth && step > 0) {
        const double span = static_cast<double>(m_maximum) - static_cast<double>(m_minimum);
        // Adding half a step before cutting off rounds to the nearest step. In 0..100 with step
        // 10, a knob at 23 percent of its travel gives 23 + 5 = 28, which is cut to 20. The knob
        // itself stays where the mouse holds it.
        const double raw = (m_knobX - m_trackX) / (m_trackWidth - m_knobWidth) * span + m_minimum + (step / 2);
        const double stepped = static_cast<double>(step) * std::trunc(raw / step);
        // Whole steps may pass the maximum (0..105 in tens); the value never does.
        const double low = std::min<double>(m_minimum, m_maximum);
        const double high = m_maximum;
        // Limited before the cast, so the result fits the integer type.
        m_value = static_cast<std::int32_t>(std::max(low, std::min(stepped, high)));
    } else {
        m_value = m_minimum;
    }
    // A drag sounds only when the value reaches another step, not at every mouse move.
    if (m_value != before) {
        playStepSound();
    }
    refreshButtons(0);
}

void GuiSlider::onMinusPressed(const Core::Message&)
{
    stepDown();
    playStepSound();
}

void GuiSlider::onPlusPressed(const Core::Message&)
{
    stepUp();
    playStepSound();
}

void GuiSlider::onTrackPressed(const Core::Message&)
{
    if (!m_knob || !m_track) {
        return;
    }
    double globalX = 0.0;
    if (movie::MovieView* instance = view()) {
        movie::Value x;
        instance->invoke("getGlobalXPos", {movie::Value::fromUtf8(getPath())}, &x);
        globalX = x.toNumber();
    }
    // Converts the mouse position into the slider's own coordinates and puts the knob there. It
    // must come before grab(), which measures its offset from this place.
    m_knob->setElement("_x", m_track->lastX() - globalX);
    grab();
    // Mouse minus offset is the x just set; dragTo() limits it to the track and derives the value.
    dragTo(m_knob->lastX() - m_grabOffsetX);
}

void GuiSlider::onWheel(const Core::Message& message)
{
    const double delta = ControlParts::wheelDelta(message);
    // A positive delta lowers the value, a negative one raises it; zero returns without a sound.
    if (delta > 0.0) {
        stepDown();
    } else if (delta < 0.0) {
        stepUp();
    } else {
        return;
    }
    playStepSound();
}

void GuiSlider::onKnobGrab(const Core::Message&)
{
    if (m_knob) {
        grab();
    }
}

void GuiSlider::onKnobMove(const Core::Message&)
{
    if (m_knobDragged && m_knob) {
        dragTo(m_knob->lastX() - m_grabOffsetX);
    }
}

void GuiSlider::onKnobRelease(const Core::Message&)
{
    // Ignores a release that ends no drag, such as a second one for the same press.
    if (!m_knobDragged) {
        return;
    }
    if (!live) {
        post(GuiMessage::kChanged);
    }
    post(kKnobReleased);
    // Cleared last: a handler that runs inside the posts above still finds the drag active, so its
    // setValue() or setRange() has no effect.
    m_knobDragged = false;
}

} // namespace NGFxGUI
