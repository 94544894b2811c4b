#pragma once
#include "core/ReferencedObject.h"

namespace Integration {

// The lobby's sign-in and matchmaking processes, reached through the platform.
class ConsoleUtility : public Core::ReferencedObject {
public:
    // The per-frame step of the lobby connection and its running process.
    virtual void update() = 0;
};

} // namespace Integration
