#pragma once
#include "components/Component.h"

#include <cstdint>

namespace Client {

// The base of every game-logic component of the client, stored under "LogicInterface", so an
// object has at most one. The views and the registry branch on its logic type.
class LogicInterface : public Components::Component {
public:
    static constexpr const char* kInterfaceName = "LogicInterface";

    // Names the kind of game object (the building cursor is 4).
    virtual std::int32_t logicType() const = 0;
    // Sets the owner's transform (and what the component derives from it) from its game record;
    // called once after creation and again after the record data changed.
    virtual void place() = 0;

protected:
    explicit LogicInterface(const char* className) : Components::Component(kInterfaceName, className) {}
};

} // namespace Client
