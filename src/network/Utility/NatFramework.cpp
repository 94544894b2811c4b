/*
 * Defines the interface's virtual destructor out of line; every derived destructor calls it.
 */
#include "network/Utility/NatFramework.h"

namespace Network {

NatFramework::~NatFramework() = default;

} // namespace Network
