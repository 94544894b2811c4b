#pragma once
// Stand-in for a motion manager until the scene components exist: logs its calls.

#include "core/ReferencedObject.h"

namespace Components {

class MotionManager : public Core::ReferencedObjectUnchecked {
public:
    bool init();
    // Animates only when told to.
    void update(float seconds, bool animate);
};

} // namespace Components
