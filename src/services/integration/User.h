#pragma once
#include "core/ReferencedObject.h"

namespace Integration {

class Saves;

// A user of the platform with the user's save-game service.
class User : public Core::ReferencedObject {
public:
    virtual Saves* getSaves() = 0;
    // Drops the save-game service; getSaves answers none afterwards.
    virtual void releaseSaves() = 0;
};

} // namespace Integration
