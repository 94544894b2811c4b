#pragma once
#include "core/ReferencedObject.h"

namespace Shared {

class ActionReader;
class ActionWriter;
class Translation;

// A payload that an action carries inside its own fields: written and read at the action's place
// in the stream. Counted without locked instructions: it belongs to one thread.
class ActionData : public Core::ReferencedObjectUnchecked {
public:
    virtual void write(Translation& translation, ActionWriter& out) const = 0;
    virtual void read(Translation& translation, ActionReader& in) = 0;

protected:
    ActionData() = default;
    // A copy is a fresh object with its own count.
    ActionData(const ActionData&) : Core::ReferencedObjectUnchecked() {}
    ~ActionData() override = default;
};

} // namespace Shared
