#pragma once
// Stand-in for the GUI player until the GUI exists: its message queue, on which the client's
// GUI signals arrive. Nothing creates it yet; tests put one in place.

#include "core/CountedSingleton.h"
#include "core/Messaging/MessageQueue.h"
#include "core/RefPtr.h"
#include "core/ReferencedObject.h"

namespace NGFxGUI {

class CGFxPlayer : public Core::ReferencedObject, public Core::CountedSingleton<CGFxPlayer> {
public:
    static constexpr const char* kSingletonName = "CGFxPlayer";

    CGFxPlayer();

    Core::MessageQueue& messageQueue() const { return *m_queue; }

private:
    Core::RefPtr<Core::MessageQueue> m_queue;
};

} // namespace NGFxGUI
