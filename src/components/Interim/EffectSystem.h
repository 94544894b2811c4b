#pragma once
// Stand-in for the scene's effect system until the scene components exist: logs its calls.

#include "core/ReferencedObject.h"

namespace Components {

class EffectSystem : public Core::ReferencedObjectUnchecked {
public:
    // Reads the effect definitions.
    void loadDefinitions();
    void update(float stepSeconds);
};

} // namespace Components
