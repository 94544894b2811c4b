/*
 * Prints each text on its own line and flushes at once; a null text gives an empty line.
 */
#include "platform/net/NatPunchthroughDebugInterface.h"

#include <cstdio>

namespace net {

NatPunchthroughDebugInterface::~NatPunchthroughDebugInterface() = default;

void NatPunchthroughDebugInterface_PacketLogger::OnClientMessage(const char* msg)
{
    std::printf("%s\n", msg != nullptr ? msg : "");
    std::fflush(stdout);
}

} // namespace net
