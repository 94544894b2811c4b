#pragma once
#include <vector>

namespace anim {

class Control;

// What a control reports while it advances. The four notification slots, in slot order:
//   0 loopWrapped    the local time ran past the end and wrapped to the start
//   1 loopUnderflow  the local time ran below 0 and wrapped to the end
//   2 easedIn        an ease-in reached full weight
//   3 easedOut       an ease-out reached weight 0
// A listener that goes away first leaves every control it listens to.
class ControlListener {
public:
    ControlListener() = default;
    ControlListener(const ControlListener&) = delete;
    ControlListener& operator=(const ControlListener&) = delete;
    virtual ~ControlListener();

    virtual void loopWrapped(Control&) {}
    virtual void loopUnderflow(Control&) {}
    virtual void easedIn(Control&) {}
    virtual void easedOut(Control&) {}

private:
    friend class Control;
    std::vector<Control*> m_controls; // not counted: each control drops its listeners when it goes
};

} // namespace anim
