/*
 * Holds an integer inside a range and shows it in a text that can be edited. The minus and plus
 * buttons and the arrow keys go through stepDown and stepUp, typed text goes through applyTyped
 * and parseTyped into setValueNotify, and callers use setValue to change the number without a
 * message. These paths meet in m_value, from which the button states and the text are derived.
 * bindClip creates the parts and connects them to the handlers; before that they are null, and the
 * value logic works without them.
 */
#include "services/gui/Elements/GuiValueControl.h"

#include "services/gui/CGFxPlayer.h"
#include "services/gui/Elements/GuiControlParts.h"
#include "services/gui/GuiMessage.h"
#include "services/gui/GuiMovieBase.h"

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <string>

namespace NGFxGUI {

namespace {

// The maximum is applied last and wins if the limits are crossed: a range of 10 to 5 gives 5.
// std::clamp has undefined behaviour for such a range.
std::int32_t clampValue(std::int32_t value, std::int32_t minimum, std::int32_t maximum)
{
    return std::min(std::max(value, minimum), maximum);
}

// Takes a magnitude of 0 or more. The count starts at 1 so that 0 has a digit; 1234 is divided
// three times and gives 4.
std::int32_t digitsOf(std::int64_t magnitude)
{
    std::int32_t digits = 1;
    while (magnitude >= 10) {
        magnitude /= 10;
        ++digits;
    }
    return digits;
}

} // namespace

GuiValueControl::GuiValueControl(std::int32_t elementId, std::int32_t tooltipId, const char* path, std::int32_t wrap,
                                 std::uint32_t options)
    : GuiFocusElement(path, tooltipId, elementId), m_wrap(wrap), m_options(options)
{
    setKind(kKindSlider);
}

GuiValueControl::~GuiValueControl() = default;

// A null name is stored as the empty string, which playStepSound takes as silence.
void GuiValueControl::setSound(const char* name) { m_sound = name != nullptr ? name : ""; }

void GuiValueControl::playStepSound() const
{
    if (m_sound.empty()) {
        return;
    }
    if (CGFxPlayer* player = this->player()) {
        player->playSound(m_sound.c_str());
    }
}

void GuiValueControl::bindClip()
{
    GuiElement::bindClip();
    GuiMovieBase* owner = movie();
    m_minus = ControlParts::makeButton(*this, "elemente.button_sub", true);
    m_plus = ControlParts::makeButton(*this, "elemente.button_add", true);
    m_mask = ControlParts::makeButton(*this, "button_mask", false);
    // The mask gets no press handler; it takes part in the hover state and passes the wheel on.
    for (GuiButton* part : {m_minus.get(), m_plus.get(), m_mask.get()}) {
        if (part == nullptr) {
            continue;
        }
        const std::int32_t id = part->elementId();
        if (part == m_minus.get()) {
            ControlParts::connectPart(owner, id, GuiMessage::kPressed, this, &GuiValueControl::onMinusPressed);
        } else if (part == m_plus.get()) {
            ControlParts::connectPart(owner, id, GuiMessage::kPressed, this, &GuiValueControl::onPlusPressed);
        }
        ControlParts::connectPart(owner, id, GuiMessage::kFocus, this, &GuiValueControl::onHover);
        ControlParts::connectPart(owner, id, GuiMessage::kUnfocus, this, &GuiValueControl::onHover);
        ControlParts::connectPart(owner, id, GuiMessage::kMouseWheel, this, &GuiValueControl::onPartWheel);
    }
    if (owner != nullptr) {
        const std::string path = ControlParts::childPath(*this, "mctext");
        auto text = Core::makeRef<GuiTextInput>(path.c_str(), ControlParts::freshElementId());
        // The field is kept only if the movie hands back this very object for the path. Otherwise
        // m_text is not set here, and the methods that use it test it first.
        if (owner->addElement(text.get(), crc32(path.c_str())) == text.get()) {
            text->addFocusHandler();
            text->addInputHandler();
            text->setSelectionMode(GuiTextInput::kSelectAll);
            const std::int32_t id = text->elementId();
            ControlParts::connectPart(owner, id, GuiMessage::kInputConfirmed, this, &GuiValueControl::onConfirmed);
            ControlParts::connectPart(owner, id, GuiMessage::kInputCancelled, this, &GuiValueControl::onCancelled);
            ControlParts::connectPart(owner, id, GuiMessage::kFocus, this, &GuiValueControl::onHover);
            ControlParts::connectPart(owner, id, GuiMessage::kUnfocus, this, &GuiValueControl::onHover);
            ControlParts::connectPart(owner, id, GuiMessage::kInputDeactivated, this, &GuiValueControl::onHover);
            ControlParts::connectPart(owner, id, GuiMessage::kMouseWheel, this, &GuiValueControl::onPartWheel);
            // The hyphen is escaped because an unescaped one means a range of characters in the
            // movie's restrict string. Without kNegative no sign can be typed.
            text->setRestrict((m_options & kNegative) != 0 ? "0-9+\\-" : "0-9");
            m_text = text;
        }
    }
    setShown(true);
    setEnabled(true, true, true);
    // The group starts hidden; onHover shows it once one of the parts has the focus.
    setVariableBool("elemente._visible", false);
}

void GuiValueControl::onFocusableChanged(bool focusable)
{
    if (m_text) {
        // Passes on the focusable flag alone; the text keeps its own enabled and selectable flags.
        m_text->setEnabled(m_text->isEnabled(), focusable, m_text->isSelectable());
        m_text->onFocusableChanged(focusable);
    }
}

bool GuiValueControl::onKeyDown(std::int32_t key)
{
    if (isEnabled() && (key == kKeyLeft || key == kKeyRight)) {
        if (key == kKeyLeft) {
            stepDown();
        } else {
            stepUp();
        }
        // Sounds for the key even when the value was already at its end and did not move.
        playStepSound();
        return true;
    }
    return GuiFocusElement::onKeyDown(key);
}

bool GuiValueControl::onMouseWheel(double delta) { return GuiMouseWheelFocusElement::reportWheel(*this, delta); }

// For -1000 to 500 with kGroupSeparators and kNegative, the magnitude 1000 has 4 digits, one
// separator and one sign make it 6. llabs works on a 64-bit number, so the lowest 32-bit minimum
// has a magnitude too.
std::int32_t GuiValueControl::maxCharsFor(std::int32_t minimum, std::int32_t maximum, std::uint32_t options)
{
    // The digits of the larger magnitude, so that a range at or below 0 has a length too.
    const std::int64_t magnitude = std::max(std::llabs(minimum), std::llabs(maximum));
    const std::int32_t digits = digitsOf(magnitude);
    std::int32_t length = digits;
    if ((options & kGroupSeparators) != 0) {
        length += (digits - 1) / 3;
    }
    if ((options & kNegative) != 0) {
        ++length;
    }
    return length;
}

void GuiValueControl::setRange(std::int32_t minimum, std::int32_t maximum)
{
    m_minimum = minimum;
    m_maximum = maximum;
    if (m_text) {
        m_text->setMaxChars(maxCharsFor(minimum, maximum, m_options));
    }
    // Brings the old value into the new range and refreshes buttons and text: 80 becomes 50 when
    // the range shrinks to 0 to 50. No message is posted.
    setValue(m_value);
}

void GuiValueControl::updateButtons()
{
    // A wrapping control can step on from either end, so its buttons are left enabled.
    if (m_wrap == kWrap) {
        return;
    }
    if (m_plus) {
        const bool room = m_value != m_maximum;
        m_plus->setEnabled(room, room, room);
    }
    if (m_minus) {
        const bool room = m_value != m_minimum;
        m_minus->setEnabled(room, room, room);
    }
}

void GuiValueControl::writeText()
{
    if (!m_text) {
        return;
    }
    std::u16string text;
    // The word shown here is not a number to parseTyped, so applyTyped leaves the value alone when
    // it reads it back.
    if ((m_options & kShowMax) != 0 && m_value == m_maximum) {
        text = kMaxText;
    } else {
        const std::string digits = std::to_string(m_value);
        text.assign(digits.begin(), digits.end());
    }
    m_text->setTextFormatted(text, GuiTextField::kAlignCenter, 0, false);
}

void GuiValueControl::setValue(std::int32_t value)
{
    m_value = clampValue(value, m_minimum, m_maximum);
    updateButtons();
    // While the player is typing, the text is left alone so that a value set from outside does not
    // wipe the input.
    if (!m_text || !m_text->isActive()) {
        writeText();
    }
    onChanged(false);
}

void GuiValueControl::setValueNotify(std::int32_t value)
{
    setValue(value);
    post(GuiMessage::kValueStepped);
    // Written again because setValue skips an active text; after a confirmed or cancelled edit the
    // field has to show the stored value.
    writeText();
}

// With range 0 to 100 and step 10, 5 goes to 0 and not to 95: wrapping starts only from exactly
// the minimum, so the next step gives 100 with kWrap and stays at 0 without it. The subtraction is
// done in 64 bits so that it cannot overflow near the lowest 32-bit value.
void GuiValueControl::stepDown()
{
    if (m_wrap == kWrap && m_value == m_minimum) {
        m_value = m_maximum;
    } else {
        m_value = static_cast<std::int32_t>(std::max<std::int64_t>(std::int64_t{m_value} - step, m_minimum));
    }
    post(GuiMessage::kValueStepped);
    updateButtons();
    writeText();
    onChanged(true);
}

void GuiValueControl::stepUp()
{
    if (m_wrap == kWrap && m_value == m_maximum) {
        m_value = m_minimum;
    } else {
        // The mirror of stepDown: 95 with step 10 stops at 100, and only the step after that wraps
        // to the minimum.
        m_value = static_cast<std::int32_t>(std::min<std::int64_t>(std::int64_t{m_value} + step, m_maximum));
    }
    // m_value is already final here, so a receiver that asks for value() gets the new number.
    post(GuiMessage::kValueStepped);
    updateButtons();
    writeText();
    onChanged(true);
}

void GuiValueControl::setTooltipId(std::int32_t id)
{
    // Compared before the base call, which sets the new id.
    const bool changed = id != getTooltipId();
    GuiFocusElement::setTooltipId(id);
    if (changed && m_text && m_text->isActive()) {
        setVariableBool("elemente._visible", false);
        m_text->cancelInput(true);
    }
}

// "-1.250" gives -1250, while "+", "." and "12a" give nothing. A number too large for 32 bits
// becomes the nearest limit: "99999999999" gives 2147483647.
std::optional<std::int32_t> GuiValueControl::parseTyped(std::u16string_view text)
{
    // Typed by the player: the magnitude stops growing long before it could overflow.
    constexpr std::int64_t kCap = std::int64_t{1} << 40;
    std::size_t at = 0;
    bool negative = false;
    if (!text.empty() && (text[0] == u'-' || text[0] == u'+')) {
        negative = text[0] == u'-';
        at = 1;
    }
    std::int64_t magnitude = 0;
    bool digit = false;
    for (; at < text.size(); ++at) {
        const char16_t c = text[at];
        if (c == u'.') {
            continue;
        }
        if (c < u'0' || c > u'9') {
            return std::nullopt;
        }
        digit = true;
        magnitude = std::min(magnitude * 10 + (c - u'0'), kCap);
    }
    // A sign or dots alone, like an empty text, must not count as 0.
    if (!digit) {
        return std::nullopt;
    }
    const std::int64_t signedValue = negative ? -magnitude : magnitude;
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(signedValue, std::numeric_limits<std::int32_t>::min(),
                                                              std::numeric_limits<std::int32_t>::max()));
}

void GuiValueControl::applyTyped()
{
    if (!m_text) {
        return;
    }
    const movie::Value typed = m_text->getTextFieldText();
    // Text that is no number changes nothing and posts nothing. A readable one is reported even if
    // it equals the present value.
    if (const auto number = parseTyped(typed.isString() ? typed.toWide() : std::u16string())) {
        setValueNotify(clampValue(*number, m_minimum, m_maximum));
    }
}

void GuiValueControl::onMinusPressed(const Core::Message&)
{
    stepDown();
    playStepSound();
}

void GuiValueControl::onPlusPressed(const Core::Message&)
{
    stepUp();
    playStepSound();
}

// Serves focus gained, focus lost and the end of input alike, so it looks at the parts' present
// state and not at the message. When none of them is focused or active any more, the group is
// hidden and the typed text is taken over.
void GuiValueControl::onHover(const Core::Message&)
{
    const auto focused = [](const GuiFocusElement* part) { return part != nullptr && part->isFocused(); };
    const bool engaged = focused(m_mask.get()) || focused(m_minus.get()) || focused(m_plus.get()) ||
                         focused(m_text.get()) || (m_text && m_text->isActive());
    setVariableBool("elemente._visible", engaged);
    if (!engaged) {
        applyTyped();
    }
}

// Joins the wheel over a part with the wheel over the control itself, so an override of
// onMouseWheel sees both.
void GuiValueControl::onPartWheel(const Core::Message& message) { onMouseWheel(ControlParts::wheelDelta(message)); }

void GuiValueControl::onConfirmed(const Core::Message&) { applyTyped(); }

// The typed text never reached m_value, so setting the same value again puts the old number back
// into the field and reports it.
void GuiValueControl::onCancelled(const Core::Message&) { setValueNotify(m_value); }

} // namespace NGFxGUI
