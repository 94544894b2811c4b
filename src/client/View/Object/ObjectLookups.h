#pragma once
#include "components/Component.h"
#include "components/Object.h"
#include "core/RefPtr.h"

#include <cstdint>
#include <string>

namespace Components {
class Asset;
}

namespace Shared {
class DataMgr;
}

namespace Client {

class ClientData;

// What the object code looks up about an object and the client, each null-safe.
namespace ObjectLookup {

// The object's component of the interface, as T; null without an object or such a component.
template <class T>
T* componentOf(const Components::Object* object, const char* interfaceName)
{
    return object != nullptr ? dynamic_cast<T*>(object->findInterface(Components::internName(interfaceName)))
                             : nullptr;
}

// The client's asset of the name (the database's fallback for an unknown one); none without a
// database or a name.
Core::RefPtr<Components::Asset> lookUpAsset(ClientData* client, const char* name);
inline Core::RefPtr<Components::Asset> lookUpAsset(ClientData* client, const std::string& name)
{
    return lookUpAsset(client, name.c_str());
}

// The static data of the client's simulation, or none.
const Shared::DataMgr* rulesOf(ClientData* client);

// The region byte of the town the client shows; 0 without one.
std::uint32_t currentRegion(ClientData* client);

} // namespace ObjectLookup

} // namespace Client
