/*
 * Keeps what is common to network peers: the list of attached plug-ins and the queue of packets
 * waiting to be handed out. An implementation's pollNetwork fills the queue; Receive empties it,
 * offering a packet to the plug-ins in attach order before the caller sees it. The notify methods
 * pass on the implementation's events in the same order. Plug-ins stay their owner's property,
 * while queued packets belong to the peer until handed out or kept by a plug-in.
 */
#include "platform/net/RakPeerInterface.h"

#include "platform/net/PluginInterface2.h"
#include "platform/net/RakPeer.h"

#include <algorithm>
#include <atomic>
#include <cstring>

namespace net {

namespace {

RakPeerInterface* makeNetworkPeer() { return new RakPeer(); }

// Atomic, so a replacement on one thread and GetInstance on another don't race; it never holds
// null, as replaceFactory puts the network maker in place of one.
std::atomic<RakPeerInterface::Factory> g_factory{&makeNetworkPeer};

} // namespace

SocketDescriptor::SocketDescriptor(std::uint16_t localPort, const char* localHost)
    : port(localPort)
{
    if (localHost != nullptr) {
        // Copies at most 31 characters; the 32nd byte keeps its zero from the member initializer
        // and ends the text. A longer address is cut.
        std::strncpy(hostAddress, localHost, sizeof hostAddress - 1);
    }
}

RakPeerInterface* RakPeerInterface::GetInstance() { return g_factory.load(std::memory_order_acquire)(); }

void RakPeerInterface::DestroyInstance(RakPeerInterface* peer) { delete peer; }

RakPeerInterface::Factory RakPeerInterface::replaceFactory(Factory factory)
{
    return g_factory.exchange(factory != nullptr ? factory : &makeNetworkPeer, std::memory_order_acq_rel);
}

// The derived part is already gone here, so an OnDetach hook run from this call can't use the
// implementation. A derived destructor may call releaseAll earlier; this second call then finds
// both containers empty.
RakPeerInterface::~RakPeerInterface() { releaseAll(); }

void RakPeerInterface::AttachPlugin(PluginInterface2* plugin)
{
    if (plugin == nullptr || std::find(m_plugins.begin(), m_plugins.end(), plugin) != m_plugins.end()) {
        return;
    }
    m_plugins.push_back(plugin);
    // The peer is set before OnAttach so that the hook can use it. A plug-in attached to a running
    // peer gets the startup call it missed.
    plugin->SetRakPeerInterface(this);
    plugin->OnAttach();
    if (IsActive()) {
        plugin->OnRakPeerStartup();
    }
}

void RakPeerInterface::DetachPlugin(PluginInterface2* plugin)
{
    auto it = std::find(m_plugins.begin(), m_plugins.end(), plugin);
    if (it == m_plugins.end()) {
        return;
    }
    // Removed before the hook runs, yet the peer pointer is cleared only after it, so OnDetach can
    // still reach the peer.
    m_plugins.erase(it);
    plugin->OnDetach();
    plugin->SetRakPeerInterface(nullptr);
}

Packet* RakPeerInterface::Receive()
{
    // A plug-in may detach plug-ins from its hooks: the walk goes over a copy.
    const std::vector<PluginInterface2*> plugins = m_plugins;
    // A plug-in detached during the walk is still in the copy and gets its call, so it must stay
    // alive until the walk ends.
    for (PluginInterface2* plugin : plugins) {
        plugin->Update();
    }
    // Polls at most once per call, and not while packets wait: one pushed from Update puts the
    // network work off to a later call.
    if (m_waiting.empty()) {
        pollNetwork();
    }
    while (!m_waiting.empty()) {
        Packet* packet = m_waiting.front();
        m_waiting.pop_front();
        PluginReceiveResult result = RR_CONTINUE_PROCESSING;
        // Copied anew for each packet, so a plug-in attached or detached while one packet was
        // handled counts from the next.
        const std::vector<PluginInterface2*> receivers = m_plugins;
        for (PluginInterface2* plugin : receivers) {
            result = plugin->OnReceive(packet);
            if (result != RR_CONTINUE_PROCESSING) {
                break;
            }
        }
        if (result == RR_CONTINUE_PROCESSING) {
            return packet;
        }
        // Any other stopping result leaves the packet with the plug-in that stopped it, which must
        // free it or push it back.
        if (result == RR_STOP_PROCESSING_AND_DEALLOCATE) {
            DeallocatePacket(packet);
        }
    }
    return nullptr;
}

void RakPeerInterface::DeallocatePacket(Packet* packet) { delete packet; }

Packet* RakPeerInterface::AllocatePacket(unsigned int dataSize)
{
    auto* packet = new Packet();
    // An empty packet still gets one byte of storage, so data is never null.
    packet->storage = std::make_unique<unsigned char[]>(dataSize > 0 ? dataSize : 1);
    packet->data = packet->storage.get();
    packet->length = dataSize;
    packet->wasGeneratedLocally = true;
    return packet;
}

void RakPeerInterface::PushBackPacket(Packet* packet, bool pushAtHead)
{
    if (packet == nullptr) {
        return;
    }
    if (pushAtHead) {
        // Head pushes come out last in, first out: pushing A, then B, hands out B before A.
        m_waiting.push_front(packet);
    } else {
        m_waiting.push_back(packet);
    }
}

void RakPeerInterface::notifyStartup()
{
    const std::vector<PluginInterface2*> plugins = m_plugins;
    for (PluginInterface2* plugin : plugins) {
        plugin->OnRakPeerStartup();
    }
}

void RakPeerInterface::notifyShutdown()
{
    const std::vector<PluginInterface2*> plugins = m_plugins;
    for (PluginInterface2* plugin : plugins) {
        plugin->OnRakPeerShutdown();
    }
}

void RakPeerInterface::notifyNewConnection(const SystemAddress& address, RakNetGUID guid, bool isIncoming)
{
    const std::vector<PluginInterface2*> plugins = m_plugins;
    for (PluginInterface2* plugin : plugins) {
        plugin->OnNewConnection(address, guid, isIncoming);
    }
}

void RakPeerInterface::notifyClosedConnection(const SystemAddress& address, RakNetGUID guid,
                                              PI2_LostConnectionReason reason)
{
    const std::vector<PluginInterface2*> plugins = m_plugins;
    for (PluginInterface2* plugin : plugins) {
        plugin->OnClosedConnection(address, guid, reason);
    }
}

void RakPeerInterface::notifyFailedConnectionAttempt(Packet* packet)
{
    const std::vector<PluginInterface2*> plugins = m_plugins;
    for (PluginInterface2* plugin : plugins) {
        plugin->OnFailedConnectionAttempt(packet);
    }
}

void RakPeerInterface::notifySend(const unsigned char* data, unsigned int length, RakNetGUID target)
{
    // Walks the live list, unlike the other notifications: an OnSend hook must not attach or
    // detach plug-ins, which would invalidate the iteration.
    for (PluginInterface2* plugin : m_plugins) {
        plugin->OnSend(data, length, target);
    }
}

void RakPeerInterface::clearWaitingPackets()
{
    for (Packet* packet : m_waiting) {
        delete packet;
    }
    m_waiting.clear();
}

void RakPeerInterface::releaseAll()
{
    clearWaitingPackets();
    // Ends because DetachPlugin shrinks the list by one each time; the last attached goes first.
    while (!m_plugins.empty()) {
        DetachPlugin(m_plugins.back());
    }
}

} // namespace net
