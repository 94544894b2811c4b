#pragma once
#include "platform/net/Packet.h"
#include "platform/net/RakNetGUID.h"
#include "platform/net/SystemAddress.h"

namespace net {

class RakPeerInterface;

// What a plug-in's OnReceive makes of a packet: dropped (the peer gives it back), passed on to
// the next plug-in and the owner, or kept by the plug-in (which gives it back itself).
enum PluginReceiveResult { RR_STOP_PROCESSING_AND_DEALLOCATE = 0, RR_CONTINUE_PROCESSING, RR_STOP_PROCESSING };

// Why a connection ended.
enum PI2_LostConnectionReason { LCR_CLOSED_BY_USER, LCR_DISCONNECTION_NOTIFICATION, LCR_CONNECTION_LOST };

// A plug-in of the peer: the peer calls it from Receive, on the thread that calls Receive, and
// tells it about connections as they come and go. Every hook does nothing unless overridden.
class PluginInterface2 {
public:
    PluginInterface2() = default;
    PluginInterface2(const PluginInterface2&) = delete;
    PluginInterface2& operator=(const PluginInterface2&) = delete;
    virtual ~PluginInterface2();

    virtual void OnAttach() {}
    virtual void OnDetach() {}
    // Once per Receive, before packets are taken.
    virtual void Update() {}
    virtual PluginReceiveResult OnReceive(Packet* packet);
    virtual void OnRakPeerStartup() {}
    virtual void OnRakPeerShutdown() {}
    virtual void OnClosedConnection(const SystemAddress& systemAddress, RakNetGUID rakNetGUID,
                                    PI2_LostConnectionReason lostConnectionReason);
    virtual void OnNewConnection(const SystemAddress& systemAddress, RakNetGUID rakNetGUID, bool isIncoming);
    // A connection attempt of ours ended without a connection; the packet says how (17, 20, 24, ...).
    virtual void OnFailedConnectionAttempt(Packet* packet);
    // A packet left for a remote system (or every one, with an unassigned GUID).
    virtual void OnSend(const unsigned char* data, unsigned int length, RakNetGUID target);

    // The peer the plug-in is attached to; null while detached.
    RakPeerInterface* GetRakPeerInterface() const { return rakPeerInterface; }
    void SetRakPeerInterface(RakPeerInterface* peer) { rakPeerInterface = peer; }

protected:
    RakPeerInterface* rakPeerInterface = nullptr;
};

} // namespace net
