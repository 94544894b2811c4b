/*
 * Gives the hooks their neutral defaults: events are ignored and OnReceive lets the packet
 * continue, so a plug-in overrides only what it needs.
 */
#include "platform/net/PluginInterface2.h"

namespace net {

PluginInterface2::~PluginInterface2() = default;

PluginReceiveResult PluginInterface2::OnReceive(Packet*) { return RR_CONTINUE_PROCESSING; }

void PluginInterface2::OnClosedConnection(const SystemAddress&, RakNetGUID, PI2_LostConnectionReason) {}

void PluginInterface2::OnNewConnection(const SystemAddress&, RakNetGUID, bool) {}

void PluginInterface2::OnFailedConnectionAttempt(Packet*) {}

void PluginInterface2::OnSend(const unsigned char*, unsigned int, RakNetGUID) {}

} // namespace net
