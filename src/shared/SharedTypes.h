#pragma once

namespace Serialization {
class TypeLibrary;
}

namespace Shared {

// Registers the serializable classes of the shared rules ("DataMgr").
void registerSharedTypes(Serialization::TypeLibrary& library);

} // namespace Shared
