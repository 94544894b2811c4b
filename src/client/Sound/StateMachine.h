#pragma once
// A machine that runs one state at a time: a pushed state waits in the queue until the current
// one has been left and has finished fading out; then the next queued state is entered. Main
// thread only.
#include "core/RefPtr.h"
#include "core/ReferencedObject.h"

#include <cstddef>
#include <vector>

namespace Client {

class SoundState;

class StateMachine : public Core::ReferencedObjectUnchecked {
public:
    StateMachine();
    ~StateMachine() override;

    // False for none; else the state joins the queue, which takes over the caller's reference.
    virtual bool push(Core::RefPtr<SoundState> state);
    // Drops a left state once its fade has ended; updates the current state while no switch is
    // pending and notes a pending switch when states are queued; on the next updates the
    // current state is left, and once it is dropped the next queued state is entered.
    virtual void update(float time);

    SoundState* currentState() const { return m_current.get(); }
    // The state being left: the current state while it fades out, none otherwise.
    SoundState* outgoingState() const { return m_outgoing; }
    std::size_t queuedCount() const { return m_queue.size(); }
    const std::vector<Core::RefPtr<SoundState>>& queue() const { return m_queue; }
    bool isSwitchPending() const { return m_switchPending; }

protected:
    Core::RefPtr<SoundState> m_current;
    SoundState* m_outgoing = nullptr; // the current state (held by m_current) while it is left
    std::vector<Core::RefPtr<SoundState>> m_queue;
    bool m_switchPending = false;
};

} // namespace Client
