#pragma once

namespace Serialization {
class TypeLibrary;
}

namespace Shared {

// Registers the serializable classes of the shared rules ("DataMgr") and the road splines that
// the rule tables' town maps hold as objects.
void registerSharedTypes(Serialization::TypeLibrary& library);

} // namespace Shared
