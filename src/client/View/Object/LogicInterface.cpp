/*
 * Looks up an object's logic component by interface name, giving null for a null object or a
 * failed cast.
 */
#include "client/View/Object/LogicInterface.h"

#include "components/Object.h"

namespace Client {

LogicInterface::~LogicInterface() = default;

LogicInterface* LogicInterface::of(const Components::Object* object)
{
    if (object == nullptr) {
        return nullptr;
    }
    return dynamic_cast<LogicInterface*>(object->findInterface(Components::internName(kInterfaceName)));
}

} // namespace Client
