#pragma once
#include "platform/net/RakNetGUID.h"
#include "platform/net/SystemAddress.h"

namespace net {

// Names a remote system by its GUID or, when that is unassigned, by its address.
struct AddressOrGUID {
    RakNetGUID rakNetGuid;
    SystemAddress systemAddress;

    AddressOrGUID(const RakNetGUID& guid) : rakNetGuid(guid) {}                 // NOLINT: either names a system
    AddressOrGUID(const SystemAddress& address) : systemAddress(address) {}     // NOLINT: either names a system

    bool IsUndefined() const
    {
        return rakNetGuid == UNASSIGNED_RAKNET_GUID && systemAddress == UNASSIGNED_SYSTEM_ADDRESS;
    }
};

} // namespace net
