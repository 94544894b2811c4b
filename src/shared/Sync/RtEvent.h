#pragma once
#include "core/RefPtr.h"
#include "core/ReferencedObject.h"

namespace Shared {

template <class Owner>
class RtEventList;

// A real-time event acting on its owner (the server data or the client): due at a time in
// seconds, kept in its owner's list in due order.
template <class Owner>
class RtEvent : public Core::ReferencedObjectUnchecked {
public:
    explicit RtEvent(float dueTime = 0.0f) : m_dueTime(dueTime) {}

    // Performs the event; the time it is due next, or 0 or less when it is finished.
    virtual float run(Owner& owner, float now) = 0;

    float dueTime() const { return m_dueTime; }
    void setDueTime(float dueTime) { m_dueTime = dueTime; }
    RtEvent* next() const { return m_next.get(); }

private:
    friend class RtEventList<Owner>;

    float m_dueTime;
    Core::RefPtr<RtEvent> m_next;
};

} // namespace Shared
