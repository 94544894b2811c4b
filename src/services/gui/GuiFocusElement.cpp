/*
 * Turns key and mouse input on one element into messages on the movie's queue, and moves the focus
 * between elements. Each key maps to a name: the action name presses this element, and any other
 * name is the path of the element to go to. fireAction settles which of the two happens, using the
 * key stored in m_lastKey. A held mouse press can repeat; that state is shared by all elements and
 * has one holder at a time.
 */
#include "services/gui/GuiFocusElement.h"

#include "core/Messaging/MessageQueue.h"
#include "services/gui/CGFxPlayer.h"
#include "services/gui/GuiMessage.h"
#include "services/gui/GuiMovieBase.h"
#include "services/gui/GuiScreen.h"

namespace NGFxGUI {

namespace {

// The auto repeat of the whole GUI: one element repeats at a time.
struct AutoRepeat {
    // Not owned; the holder's destructor clears it.
    GuiFocusElement* holder = nullptr;
    float countdown = 0.0f;
    float speed = GuiFocusElement::kRepeatStartSpeed;
    bool repeating = false;
};

AutoRepeat& autoRepeat()
{
    static AutoRepeat repeat;
    return repeat;
}

// Navigation looks at most this many elements along one key's entries.
constexpr int kMaxNavigationSteps = 100;

} // namespace

GuiFocusElement::GuiFocusElement(const char* path) : GuiElement(path) {}

GuiFocusElement::GuiFocusElement(const char* path, std::int32_t tooltipId, std::int32_t elementId)
    : GuiElement(path), m_tooltipId(tooltipId), m_elementId(elementId)
{
}

GuiFocusElement::~GuiFocusElement()
{
    // Without this the shared state would keep a dangling pointer, and onPress would give no other
    // element the repeat while the holder is not null.
    if (autoRepeat().holder == this) {
        endRepeat();
    }
}

const GuiFocusElement* GuiFocusElement::repeatHolder() { return autoRepeat().holder; }

void GuiFocusElement::endRepeat()
{
    AutoRepeat& repeat = autoRepeat();
    repeat.countdown = 0.0f;
    repeat.holder = nullptr;
    repeat.speed = kRepeatStartSpeed;
    repeat.repeating = false;
}

void GuiFocusElement::playSound(const std::string& name) const
{
    if (name.empty()) {
        return;
    }
    if (CGFxPlayer* player = this->player()) {
        player->playSound(name.c_str());
    }
}

void GuiFocusElement::post(std::int32_t kind)
{
    if (movie() == nullptr) {
        return;
    }
    // The message carries the element's id, the kind of event and the element itself as its
    // sender.
    const auto message = Core::makeRef<GuiMessage>(m_elementId, kind, this);
    movie()->queue().post(*message);
}

void GuiFocusElement::setEnabled(bool enabled, bool focusable, bool selectable)
{
    m_enabled = enabled;
    m_focusable = focusable;
    m_selectable = selectable;
    // The hook runs after the flags are stored, and also when none of them changed.
    onEnabledChanged(enabled);
}

// Being disabled does not rule out focus: an element left focusable can still be reached by
// navigation, and an action on it is then posted as kPressedDisabled.
void GuiFocusElement::setDisabled(bool focusable, bool selectable)
{
    m_enabled = false;
    m_focusable = focusable;
    m_selectable = selectable;
    onEnabledChanged(false);
}

void GuiFocusElement::focus()
{
    // The sound plays only when the focus is gained, but the hook and the message follow on every
    // call. unfocus does the same with its own sound, except that it posts before its hook.
    if (!m_focused) {
        playSound(m_focusSound);
    }
    m_focused = true;
    onFocus();
    post(GuiMessage::kFocus);
}

void GuiFocusElement::unfocus()
{
    if (m_focused) {
        playSound(m_unfocusSound);
    }
    m_focused = false;
    post(GuiMessage::kUnfocus);
    onUnfocus();
}

void GuiFocusElement::addEventName(std::int32_t key, const char* name)
{
    // A later name for the same key replaces the earlier one.
    m_keyNames.insert_or_assign(key, std::string(name != nullptr ? name : ""));
}

const std::string* GuiFocusElement::eventName(std::int32_t key) const
{
    const auto found = m_keyNames.find(key);
    return found != m_keyNames.end() ? &found->second : nullptr;
}

// A key without a name returns false. The action key counts as handled even when the element is
// disabled, though nothing is posted then.
bool GuiFocusElement::onKeyDown(std::int32_t key)
{
    const std::string* name = eventName(key);
    if (name == nullptr) {
        return false;
    }
    if (*name == kActionName) {
        if (m_enabled) {
            post(GuiMessage::kActionKeyDown);
            m_lastKey = key;
            m_forcedAction = false;
            if (m_focusable) {
                press(false);
            }
        }
        return true;
    }
    playSound(kNavigationSound);
    // Must be set before fireAction, which looks up the name by this key.
    m_lastKey = key;
    fireAction();
    return true;
}

// Only the action key has a release message; navigation is finished on key down, so its release
// returns false.
bool GuiFocusElement::onKeyUp(std::int32_t key)
{
    const std::string* name = eventName(key);
    if (name == nullptr || *name != kActionName) {
        return false;
    }
    post(GuiMessage::kActionKeyUp);
    return true;
}

void GuiFocusElement::fireAction()
{
    // onPress sets this flag, and the first fireAction after it does nothing but clear it.
    if (m_pressPending) {
        m_pressPending = false;
        return;
    }
    const std::string* name = eventName(m_lastKey);
    if (name == nullptr) {
        m_pressPending = false;
        return;
    }
    if (*name == kActionName || m_forcedAction) {
        // A disabled element still answers, with a message kind of its own, so listeners can tell
        // the two apart.
        post(m_enabled ? GuiMessage::kPressed : GuiMessage::kPressedDisabled);
        m_pressPending = false;
        return;
    }
    // Along the key's entries: a focusable element ends the search, a disabled one passes it on.
    GuiFocusElement* found = nullptr;
    if (GuiMovieBase* owner = movie()) {
        const GuiFocusElement* current = this;
        // If the key leads from A to B and from B to C, and only C is focusable, B is passed over
        // and C is found. The step limit ends the search when unfocusable elements point to each
        // other in a ring.
        for (int step = 0; step < kMaxNavigationSteps; ++step) {
            const std::string* next = current->eventName(m_lastKey);
            // The name is hashed just as setPath hashes a path, so it must match the target's full
            // path exactly.
            GuiFocusElement* element = guiCast<GuiFocusElement>(owner->findElement(crc32(next != nullptr ? next->c_str() : "")));
            if (element == nullptr) {
                break; // the current element stays, and so would every further step
            }
            found = element;
            if (element->isFocusable()) {
                break;
            }
            current = element;
        }
        GuiScreen* screen = owner->activeScreen();
        // When the chain breaks off, the last element reached is still used, focusable or not.
        // With no element found, or a screen found, the present focus stays.
        if (found != nullptr && found->kind() != kKindScreen && screen != nullptr) {
            if (GuiFocusElement* focused = screen->focusedElement()) {
                // The old element loses the focus first, so its unfocus message is posted before
                // the new element is given the focus.
                focused->unfocus();
                screen->clearFocusedElement();
            }
            screen->setFocus(found);
        }
    }
    m_pressPending = false;
}

bool GuiFocusElement::onPress(bool buttonFlag)
{
    m_pressed = true;
    m_pressPending = true;
    // With the flag set, only the message is posted and no repeat is started.
    if (buttonFlag) {
        post(GuiMessage::kPressedWithFlag);
        return true;
    }
    AutoRepeat& repeat = autoRepeat();
    // An element that already holds the repeat keeps it; a second one pressed meanwhile does not
    // repeat.
    if (repeat.holder == nullptr && m_repeat) {
        repeat.holder = this;
        repeat.countdown = kRepeatDelay;
        repeat.speed = kRepeatStartSpeed;
        repeat.repeating = false;
    }
    post(GuiMessage::kMouseDown);
    return true;
}

bool GuiFocusElement::onRelease()
{
    post(GuiMessage::kReleased);
    AutoRepeat& repeat = autoRepeat();
    // If holding the button has already caused repeated presses, letting go does not add one more.
    // A short click has not repeated yet, so its press happens here.
    if (!(repeat.holder == this && repeat.repeating)) {
        m_forcedAction = false;
        if (m_focusable) {
            press(true);
        }
    }
    m_pressed = false;
    if (repeat.holder == this) {
        endRepeat();
    }
    return true;
}

// Letting go outside the element cancels the click: no press follows, and a running repeat ends.
bool GuiFocusElement::onReleaseOutside()
{
    post(GuiMessage::kReleasedOutside);
    m_pressed = false;
    if (autoRepeat().holder == this) {
        endRepeat();
    }
    return true;
}

void GuiFocusElement::update(float dt)
{
    AutoRepeat& repeat = autoRepeat();
    if (repeat.holder != this || !m_pressed) {
        return;
    }
    // The speed scales the time that passes: at speed 2 an update of 0.1 takes 0.2 off the
    // countdown, so a rising speed shortens the gap between presses.
    repeat.countdown -= repeat.speed * dt;
    if (repeat.countdown <= 0.0f) {
        // The countdown starts afresh and any overshoot is dropped, so one update causes at most
        // one press, however long it was.
        repeat.countdown = kRepeatDelay;
        repeat.repeating = true;
        m_forcedAction = false;
        if (m_focusable) {
            press(true);
        }
    }
    // The speed grows only once repeating has begun. The limit is tested before the step is added,
    // so the final speed can end slightly above it.
    if (repeat.repeating && repeat.speed < kRepeatSpeedLimit) {
        repeat.speed += kRepeatSpeedGrowth * dt;
    }
}

} // namespace NGFxGUI
