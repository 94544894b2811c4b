#include "platform/animation/ControlListener.h"

#include "platform/animation/Control.h"

namespace anim {

ControlListener::~ControlListener()
{
    // Each removal takes the control out of m_controls.
    while (!m_controls.empty()) {
        m_controls.back()->removeListener(this);
    }
}

} // namespace anim
