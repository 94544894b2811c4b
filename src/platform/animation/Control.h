#pragma once
#include "core/RefPtr.h"
#include "core/ReferencedObject.h"
#include "platform/animation/Binding.h"

#include <vector>

namespace anim {

class ControlListener;

// Plays one binding: a local time that wraps at the clip's duration, a number of loops left and
// a weight that ease-in and ease-out curves move between 0 and 1 (smoothly: 3u² − 2u³ of the
// eased fraction u). A new control is enabled, loops without limit and plays at full weight.
class Control : public Core::ReferencedObject {
public:
    enum class Easing { None, In, Out };
    static constexpr int kUnlimitedCycles = -1;

    explicit Control(Core::RefPtr<Binding> binding);
    ~Control() override;

    Binding& binding() const { return *m_binding; }
    // Seconds of the binding's clip.
    float duration() const;

    // A disabled control neither advances nor contributes to its skeleton's pose.
    bool enabled() const { return m_enabled; }
    void setEnabled(bool enabled) { m_enabled = enabled; }
    // Wraps still allowed (-1: no limit); without any left the time stops at the end (or at 0
    // when running backwards).
    int cycles() const { return m_cycles; }
    void setCycles(int cycles) { m_cycles = cycles; }

    // Seconds into the clip, 0 ≤ t < duration (0 for a clip without length; the duration itself
    // once the loops ran out going forwards).
    float localTime() const { return m_localTime; }
    // Wrapped into the clip; a time that is not a number becomes 0. Reports nothing.
    void setLocalTime(float seconds);

    // The weight rises to 1 over the seconds, from where an ease-out left it, or from 0 when the
    // control is at full weight (a new control fades in); 0 seconds or less: at once.
    void easeIn(float seconds);
    // The weight falls to 0 over the seconds from where it is.
    void easeOut(float seconds);
    Easing easing() const { return m_easing; }
    // The ease weight, 0 to 1.
    float weight() const;

    // Each listener once; the control does not keep it alive.
    void addListener(ControlListener* listener);
    void removeListener(ControlListener* listener);
    std::size_t listenerCount() const { return m_listeners.size(); }

    // Moves the local time and the ease by the seconds (negative runs the clip backwards, the
    // ease goes on forwards), then notifies the listeners: loop notices first, then the ease.
    // A time step that is not a finite number changes nothing.
    void advance(float seconds);

private:
    using Slot = void (ControlListener::*)(Control&);
    void notify(Slot slot);

    Core::RefPtr<Binding> m_binding;
    bool m_enabled = true;
    int m_cycles = kUnlimitedCycles;
    float m_localTime = 0.0f;
    Easing m_easing = Easing::None;
    float m_weight = 1.0f; // the weight when not easing
    float m_easeFrom = 1.0f;
    float m_easeSeconds = 0.0f;
    float m_easeElapsed = 0.0f;
    std::vector<ControlListener*> m_listeners;
};

} // namespace anim
