#pragma once
#include "core/ReferencedObject.h"

namespace Render {

class StateSet;

// Answers parameter look-ups from several state sets, the most recently pushed first. The
// sets are not counted: they outlive their stay on the stack.
class StateSetStack : public Core::ReferencedObject {
public:
    static constexpr const char* kTypeName = "Render::StateSetStack";

    void push(StateSet* set);
};

} // namespace Render
