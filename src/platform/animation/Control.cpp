/*
 * Drives the playback of one clip: advance moves the local time by a step, wraps or stops it at
 * the clip's ends and moves the ease along. It tells the listeners last, so they see the control's
 * finished state. weight() derives the eased weight from the start value, the elapsed time and the
 * direction, and m_weight only holds it between eases. Control and listener keep pointers to each
 * other, and whichever is destroyed first clears both sides.
 */
#include "platform/animation/Control.h"

#include "core/Report.h"
#include "platform/animation/ArchiveChecks.h"
#include "platform/animation/ControlListener.h"

#include <algorithm>
#include <cmath>

namespace anim {

namespace {

float smoothStep(float u) { return u * u * (3.0f - 2.0f * u); }

} // namespace

Control::Control(Core::RefPtr<Binding> binding) : m_binding(std::move(binding))
{
    // duration() and binding() dereference these without a check, so a control has to be built
    // with both.
    if (!m_binding || m_binding->clip() == nullptr) {
        CORE_ERROR(kKitErrorCode, "anim::Control::Control", "%s", "a control needs a binding with its clip");
    }
}

Control::~Control()
{
    // Ends because each removal shortens m_listeners. It also takes this control out of the
    // listener's own list, which the listener's destructor would otherwise follow to a dead
    // control.
    while (!m_listeners.empty()) {
        removeListener(m_listeners.back());
    }
}

float Control::duration() const { return m_binding->clip()->duration(); }

void Control::setLocalTime(float seconds)
{
    const float length = duration();
    if (!std::isfinite(seconds) || !(length > 0.0f)) {
        m_localTime = 0.0f;
        return;
    }
    // fmod keeps the sign of its first argument: with a length of 2, -0.5 stays -0.5 and becomes
    // 1.5 below.
    float t = std::fmod(seconds, length);
    if (t < 0.0f) {
        t += length;
    }
    // A tiny negative time plus the length can round to the length itself, which counts as the
    // start.
    m_localTime = t < length ? t : 0.0f;
}

void Control::easeIn(float seconds)
{
    const float now = weight();
    // An interrupted ease goes on from its present weight. weight() depends on m_easing, so it is
    // read before the direction changes.
    m_easeFrom = m_easing == Easing::None && now >= 1.0f ? 0.0f : now;
    m_easing = Easing::In;
    m_easeSeconds = std::isfinite(seconds) && seconds > 0.0f ? seconds : 0.0f;
    m_easeElapsed = 0.0f;
}

void Control::easeOut(float seconds)
{
    m_easeFrom = weight();
    m_easing = Easing::Out;
    m_easeSeconds = std::isfinite(seconds) && seconds > 0.0f ? seconds : 0.0f;
    m_easeElapsed = 0.0f;
}

float Control::weight() const
{
    if (m_easing == Easing::None) {
        return m_weight;
    }
    const float target = m_easing == Easing::In ? 1.0f : 0.0f;
    // An ease without length counts as complete, which avoids dividing by 0. One second into a
    // four-second ease-in from 0.4, u is 0.25, the curve gives 0.15625 and the weight is 0.49375.
    const float u = m_easeSeconds > 0.0f ? std::min(m_easeElapsed / m_easeSeconds, 1.0f) : 1.0f;
    return m_easeFrom + (target - m_easeFrom) * smoothStep(u);
}

void Control::addListener(ControlListener* listener)
{
    if (listener == nullptr || std::find(m_listeners.begin(), m_listeners.end(), listener) != m_listeners.end()) {
        return;
    }
    m_listeners.push_back(listener);
    listener->m_controls.push_back(this);
}

void Control::removeListener(ControlListener* listener)
{
    const auto at = std::find(m_listeners.begin(), m_listeners.end(), listener);
    if (at == m_listeners.end()) {
        return;
    }
    m_listeners.erase(at);
    auto& controls = listener->m_controls;
    // The search result needs no check: addListener enters the pair in both lists together.
    controls.erase(std::find(controls.begin(), controls.end(), this));
}

void Control::advance(float seconds)
{
    if (!m_enabled || !std::isfinite(seconds)) {
        return;
    }
    bool wrapped = false;
    bool underflow = false;
    const float length = duration();
    if (length > 0.0f) {
        const float t = m_localTime + seconds;
        if (t >= length || t < 0.0f) {
            // Whole clip lengths passed over (at least one).
            const float passes = t >= length ? std::floor(t / length) : std::floor(-t / length) + 1.0f;
            if (m_cycles == 0) {
                m_localTime = t >= length ? length : 0.0f;
            } else if (m_cycles > 0 && passes > static_cast<float>(m_cycles)) {
                // More passes than loops left: the time stops at the end it ran into, still with
                // one notice. With length 2, time 1.5 and a step of 5, t is 6.5 and passes is 3:
                // two loops left stop at 2, three leave 0 loops and time 0.5.
                m_localTime = t >= length ? length : 0.0f;
                m_cycles = 0;
                (t >= length ? wrapped : underflow) = true;
            } else {
                if (m_cycles > 0) {
                    m_cycles -= static_cast<int>(passes);
                }
                (t >= length ? wrapped : underflow) = true;
                setLocalTime(t);
            }
        } else {
            m_localTime = t;
        }
    }

    bool easedIn = false;
    bool easedOut = false;
    if (m_easing != Easing::None) {
        m_easeElapsed += std::fabs(seconds);
        // An ease of 0 seconds also ends here, on the next advance, so its notice is still sent.
        if (!(m_easeElapsed < m_easeSeconds)) {
            easedIn = m_easing == Easing::In;
            easedOut = m_easing == Easing::Out;
            m_weight = easedIn ? 1.0f : 0.0f;
            m_easing = Easing::None;
        }
    }

    // A listener may drop this control's last outside reference while it is told.
    const Core::RefPtr<Control> keep(this);
    if (wrapped) {
        notify(&ControlListener::loopWrapped);
    }
    if (underflow) {
        notify(&ControlListener::loopUnderflow);
    }
    if (easedIn) {
        notify(&ControlListener::easedIn);
    }
    if (easedOut) {
        notify(&ControlListener::easedOut);
    }
}

void Control::notify(Slot slot)
{
    // Listeners may leave (or others join) while they are told: each one still registered is
    // told once.
    const std::vector<ControlListener*> listeners = m_listeners;
    for (ControlListener* listener : listeners) {
        // A destroyed listener has already removed itself from m_listeners, so this search keeps
        // its stale pointer in the copy from being called.
        if (std::find(m_listeners.begin(), m_listeners.end(), listener) != m_listeners.end()) {
            (listener->*slot)(*this);
        }
    }
}

} // namespace anim
