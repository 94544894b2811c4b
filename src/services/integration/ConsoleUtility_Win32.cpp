/*
 * Runs the client's side of the lobby connection: a network system, the lobby client plugged into
 * it, the process manager that works through both, and a voice object made on request. init starts
 * and connects the system, and update drives everything once per frame; before init there is no
 * system and update does nothing. The system's queue reports connection events to the handlers,
 * which set the lobby client's server address first and then tell the process manager.
 */
#include "services/integration/ConsoleUtility_Win32.h"

#include "network/GuidMessage.h"
#include "network/NetMessage.h"
#include "network/System.h"
#include "services/integration/Matchmaking/Lobby2Client.h"
#include "services/integration/Matchmaking/Process.h"
#include "services/integration/Matchmaking/ProcessMgr_Win32.h"
#include "services/integration/Voice/Voice_Win32.h"

namespace Integration {

ConsoleUtility_Win32::ConsoleUtility_Win32(ClientApp* client) : m_client(client) {}

// The order follows who points at whom. The queue connections go before the objects their handlers
// use; the process manager holds plain pointers to the lobby client and the system, so it goes
// before both. The system is shut down and released before the lobby client, which is attached to
// it as a plug-in by plain pointer.
ConsoleUtility_Win32::~ConsoleUtility_Win32()
{
    if (m_voice) {
        m_voice->shutdown();
        m_voice.reset();
    }
    m_connections.clear();
    m_processMgr.reset();
    if (m_system) {
        m_system->shutdown(300);
    }
    m_system.reset();
    m_lobby2Client.reset();
}

int ConsoleUtility_Win32::init(const ServerSettings& settings)
{
    // The system is made once and kept, even when a later step fails, so calling init again does
    // not connect the handlers twice.
    if (!m_system) {
        m_system = Core::makeRef<Network::System>();
        Core::MessageQueue& queue = m_system->queue();
        const std::uint16_t channel = m_system->channel();
        using Network::NetMessage;
        m_connections.push_back(queue.connect(NetMessage::key(NetMessage::kConnectionAccepted, channel), this,
                                              &ConsoleUtility_Win32::onConnectionAccepted));
        m_connections.push_back(queue.connect(NetMessage::key(NetMessage::kConnectionLost, channel), this,
                                              &ConsoleUtility_Win32::onConnectionLost));
        m_connections.push_back(queue.connect(NetMessage::key(NetMessage::kDisconnected, channel), this,
                                              &ConsoleUtility_Win32::onDisconnected));
        m_connections.push_back(
            queue.connect(NetMessage::key(kEventSignedIn, channel), this, &ConsoleUtility_Win32::onSignedIn));
        m_connections.push_back(
            queue.connect(NetMessage::key(kEventSignedOut, channel), this, &ConsoleUtility_Win32::onSignedOut));
    }
    m_settings = settings;
    Network::System::Settings start;
    // The system runs as a client with room for one connection, the one to the lobby server.
    start.host = false;
    start.port = settings.localPort;
    start.maxConnections = 1;
    start.timeoutMs = settings.timeoutMs;
    start.connectIntervalMs = 500;
    start.limitBandwidth = true;
    start.bandwidthLimit = 0x200000;
    if (!m_system->start(start)) {
        return kFailed;
    }
    if (!m_system->connectToServer(settings.serverHost.c_str(), settings.serverPort, nullptr)) {
        return kFailed;
    }
    // Reached once starting and connecting have both succeeded. m_processMgr is made last and so
    // marks the whole group as built; a later init skips the block and keeps the same objects.
    if (!m_processMgr) {
        m_lobby2Client = std::make_unique<Lobby2Client>();
        m_factory = std::make_unique<Lobby2MessageFactory>();
        // The lobby client keeps a plain pointer to the factory, and drops answers while it has
        // none, so the factory is set before the plug-in is attached.
        m_lobby2Client->SetMessageFactory(m_factory.get());
        m_system->attachPlugin(m_lobby2Client.get());
        {
            const std::lock_guard lock(m_lock);
            m_lobby2Client->SetCallbackInterface(this);
        }
        m_processMgr = std::make_unique<ProcessMgr_Win32>(m_client, m_lobby2Client.get(), m_system.get());
    }
    // Set on every init, so a changed key is taken over too. The lobby client reads it when the
    // server address is set, so it has to be in place before the connection is accepted; a channel
    // already open keeps its keys.
    m_lobby2Client->SetServerKey(settings.serverKey);
    // Connecting may still be under way here, which is not a failure: acceptance is reported later
    // through onConnectionAccepted.
    switch (m_system->getConnectionState(false)) {
    case Network::System::kConnected:
        return kConnected;
    case Network::System::kConnecting:
        return kConnecting;
    case Network::System::kDisconnecting:
    case Network::System::kNotConnected:
        return kNotConnected;
    default:
        return kFailed;
    }
}

void ConsoleUtility_Win32::update()
{
    if (!m_system) {
        return;
    }
    // Nothing but the lobby travels here: a payload is dropped.
    m_system->popReceivedMessage();
    m_system->update();
    if (m_processMgr) {
        // Steps after the system's update, so that the processes work with the connection state
        // that update left.
        m_processMgr->step();
    }
    if (m_voice) {
        m_voice->update();
    }
}

// The pointer stays owned by this object, and the destructor shuts the voice down, so callers must
// not keep it longer.
Voice_Win32* ConsoleUtility_Win32::getVoice()
{
    if (!m_voice) {
        m_voice = Core::makeRef<Voice_Win32>();
    }
    return m_voice.get();
}

void ConsoleUtility_Win32::onConnectionAccepted(const Core::Message& message)
{
    if (const auto* accepted = dynamic_cast<const Network::GuidMessage*>(&message)) {
        m_serverGuid = accepted->guid();
        // The address comes before the notice: a process that sends a request in reply then finds
        // the key exchange begun and its request waits, instead of being answered as not
        // connected.
        if (m_lobby2Client) {
            m_lobby2Client->SetServerAddress(m_serverGuid);
        }
    }
    if (m_processMgr) {
        m_processMgr->onConnectionNotice(Process::kNoticeAccepted);
    }
}

void ConsoleUtility_Win32::onConnectionLost(const Core::Message&)
{
    // Signing in belongs to the connection, so its state falls back to 0 with it. Address 0 drops
    // the lobby client's channel before the processes hear of the loss; requests they send from
    // then on are answered at once as not connected.
    m_lobbyState = 0;
    if (m_lobby2Client) {
        m_lobby2Client->SetServerAddress(0);
    }
    if (m_processMgr) {
        m_processMgr->onConnectionNotice(Process::kNoticeLost);
    }
}

// Does the same as onConnectionLost but passes on a different notice, so the processes can tell
// the two cases apart.
void ConsoleUtility_Win32::onDisconnected(const Core::Message&)
{
    m_lobbyState = 0;
    if (m_lobby2Client) {
        m_lobby2Client->SetServerAddress(0);
    }
    if (m_processMgr) {
        m_processMgr->onConnectionNotice(Process::kNoticeDisconnected);
    }
}

void ConsoleUtility_Win32::onSignedIn(const Core::Message&) { m_lobbyState = kSignedIn; }

void ConsoleUtility_Win32::onSignedOut(const Core::Message&) { m_lobbyState = 0; }

} // namespace Integration
