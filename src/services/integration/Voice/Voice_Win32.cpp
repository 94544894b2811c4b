/*
 * Runs voice chat by joining a network system, the voice plug-in and the sound adapter. init
 * starts the network, connects the message handlers, sizes the plug-in's buffers and then sets up
 * the adapter, which needs that size. In each update the adapter exchanges samples with the
 * plug-in before the network system takes its own step. The handlers use the owner's peer check to
 * ask admitted peers for a channel and to close other incoming connections.
 */
#include "services/integration/Voice/Voice_Win32.h"

#include "core/Report.h"
#include "network/AddressMessage.h"
#include "network/GuidMessage.h"
#include "network/NetMessage.h"
#include "network/ReportChannel.h"
#include "network/System.h"
#include "platform/net/RakPeerInterface.h"
#include "sound/SoundSystem.h"

#include <mutex>

namespace Integration {

namespace {

constexpr const char* kSourceFile = ".\\Voice_Win32.cpp";

// Bytes of one voice buffer at the rate: 2048 at 16000 Hz (integer divisions, rate 1 .. 32000).
std::uint32_t bufferSizeFor(std::uint32_t sampleRate) { return 2 * (2048 / (32000 / sampleRate)); }

} // namespace

Voice_Win32::Voice_Win32() = default;

Voice_Win32::~Voice_Win32()
{
    // Stops the sound side while the plug-in and the sound lock are still there, as release() uses
    // both. The sound service therefore has to outlive this object unless shutdown() ran before.
    m_adapter.release();
    m_connections.clear();
    // The peer goes first: it lets go of the plug-in.
    if (m_system) {
        m_system->shutdown(0);
    }
}

void Voice_Win32::setPeerCheck(RakVoice::PeerCheck check)
{
    // Copied first because the next line moves the check away. Both copies must stay the same:
    // this one decides about connections, the plug-in's about channels and frames.
    m_peerCheck = check;
    m_plugin.setPeerCheck(std::move(check));
}

bool Voice_Win32::admitted(std::uint64_t guid, const net::SystemAddress& address) const
{
    // An empty std::function would throw when called, so without a check no peer is admitted.
    return m_peerCheck && m_peerCheck(guid, address);
}

bool Voice_Win32::init(const Settings& settings)
{
    // The copy shares the caller's sound service and port variable, as both are plain pointers.
    m_settings = settings;
    if (m_settings.sound == nullptr) {
        return false;
    }
    // A rate above 32000 Hz (or of 0) has no buffer size: 32000 / rate would be 0.
    if (m_settings.sampleRate == 0 || m_settings.sampleRate > kMaxSampleRate) {
        return false;
    }
    if (!m_system) {
        m_system = Core::makeRef<Network::System>();
    }
    // A system that is already running is kept as it is, so new port, connection or timeout
    // settings have no effect on it.
    if (!m_system->isStarted()) {
        Network::System::Settings network;
        network.host = false;
        network.port = m_settings.port;
        network.maxConnections = m_settings.maxConnections;
        network.timeoutMs = m_settings.timeoutMs;
        network.deliverAsEvents = true;
        network.meshPlugins = true;
        if (!m_system->start(network) || !m_system->acceptConnections()) {
            return false;
        }
    }

    // The handlers are connected once per object. shutdown() keeps them, and connecting them again
    // in a later init would run each handler twice per message.
    if (m_connections.empty()) {
        Core::MessageQueue& queue = m_system->queue();
        const std::uint16_t channel = m_system->channel();
        using Network::NetMessage;
        m_connections.push_back(queue.connect(NetMessage::key(NetMessage::kConnectionAccepted, channel), this,
                                              &Voice_Win32::onConnectionAccepted));
        m_connections.push_back(queue.connect(NetMessage::key(NetMessage::kNewIncomingConnection, channel), this,
                                              &Voice_Win32::onNewIncomingConnection));
        m_connections.push_back(queue.connect(NetMessage::key(NetMessage::kConnectionLost, channel), this,
                                              &Voice_Win32::onConnectionLost));
        m_connections.push_back(queue.connect(NetMessage::key(NetMessage::kNatPunchthroughFailed, channel), this,
                                              &Voice_Win32::onPunchthroughFailed));
        m_connections.push_back(queue.connect(NetMessage::key(NetMessage::kVoiceOpenRequest, channel), this,
                                              &Voice_Win32::onChannelRequest));
        m_connections.push_back(queue.connect(NetMessage::key(NetMessage::kVoiceOpenReply, channel), this,
                                              &Voice_Win32::onChannelReply));
        m_connections.push_back(queue.connect(NetMessage::key(NetMessage::kVoiceClosed, channel), this,
                                              &Voice_Win32::onChannelClosed));
    }

    m_system->attachPlugin(&m_plugin);
    // The integer division makes rates share sizes: 11025 Hz gives 32000 / 11025 = 2, so 1024
    // samples or 2048 bytes, the same as 16000 Hz, while 8000 Hz gives 1024 bytes.
    m_plugin.init(m_settings.sampleRate, bufferSizeFor(m_settings.sampleRate));

    // Without a low-level sound system init still succeeds: the network runs, but the adapter
    // stays unset and the punch-through server is not configured.
    if (audio::System* sound = m_settings.sound->voiceSystem()) {
        m_system->setPunchthroughServer(m_settings.punchthroughHost.c_str(), m_settings.punchthroughPort);
        std::recursive_mutex& lock = m_settings.sound->soundLock();
        // SetupAdapter locks the same mutex again on this thread, which works because it is
        // recursive.
        const std::lock_guard<std::recursive_mutex> guard(lock);
        if (!m_adapter.SetupAdapter(&m_plugin, sound, &lock)) {
            Core::raiseReport(VoiceAdapter_Fmod::kReportChannel, kSourceFile, __LINE__, "Integration::Voice_Win32::init",
                              "An error occurred while initializing FMOD sounds.\n");
            return false;
        }
    }
    m_initialized = true;
    return true;
}

void Voice_Win32::shutdown()
{
    // Cleared first, so the setters and update() leave the adapter alone from here on. The system
    // object and the handler connections are kept for a later init.
    m_initialized = false;
    m_adapter.release();
    if (m_system) {
        m_system->shutdown(300);
    }
}

void Voice_Win32::setMicMuted(bool muted)
{
    // Calls before a successful init are dropped, not remembered for later.
    if (m_initialized) {
        m_adapter.setMicMuted(muted);
    }
}

void Voice_Win32::setTalking(bool talking)
{
    if (m_initialized) {
        m_adapter.setTalking(talking);
    }
}

// Reports muted until init has succeeded, although the adapter's own flag starts as not muted.
bool Voice_Win32::isMicMuted() { return m_initialized ? m_adapter.isMicMuted() : true; }

bool Voice_Win32::isTalking() { return m_initialized ? m_adapter.isTalking() : false; }

void Voice_Win32::update()
{
    if (!m_system) {
        return;
    }
    if (m_initialized) {
        m_adapter.update(*m_system);
    }
    // Runs even when voice is not initialized, for example after a failed sound setup, so a
    // started network system goes on being served.
    m_system->update();
}

void Voice_Win32::onConnectionAccepted(const Core::Message& message)
{
    // The cast is unchecked: this handler may only be connected to message keys whose messages are
    // GuidMessage objects.
    const std::uint64_t guid = static_cast<const Network::GuidMessage&>(message).guid();
    // Voice goes only to the game's peers (the punch-through server is connected too).
    if (admitted(guid, m_system->getAddressFromGuid(guid))) {
        m_plugin.requestVoiceChannel(guid);
    }
}

void Voice_Win32::onNewIncomingConnection(const Core::Message& message)
{
    const auto& event = static_cast<const Network::AddressMessage&>(message);
    net::SystemAddress address;
    if (!address.FromStringExplicitPort(event.address(), event.port())) {
        return;
    }
    // An admitted peer needs no action here, since the side that made the connection asks for the
    // voice channel in onConnectionAccepted.
    if (!admitted(m_system->getGuidFromAddress(address), address) && m_system->peer() != nullptr) {
        m_system->peer()->CloseConnection(address, true);
    }
}

void Voice_Win32::onConnectionLost(const Core::Message& message)
{
    const std::uint64_t guid = static_cast<const Network::GuidMessage&>(message).guid();
    Core::raiseReport(Network::kReportChannel, kSourceFile, __LINE__, "Integration::Voice_Win32::onConnectionLost",
                      "%s: connection lost detected. Try to reconnect.",
                      m_system->getOwnAddress().ToString(true).c_str());
    // Goes back through the punch-through server with the guid from the message, rather than
    // connecting to the old address directly.
    m_system->connectToPunchthroughServer(guid);
}

void Voice_Win32::onPunchthroughFailed(const Core::Message& message)
{
    const std::uint64_t guid = static_cast<const Network::GuidMessage&>(message).guid();
    Core::raiseReport(Network::kReportChannel, kSourceFile, __LINE__, "Integration::Voice_Win32::onPunchthroughFailed",
                      "%s: nat punch through failed. Try to connect again.",
                      m_system->getOwnAddress().ToString(true).c_str());
    // No attempts are counted here, so each reported failure starts another one.
    m_system->connectToPunchthroughServer(guid);
}

void Voice_Win32::onChannelRequest(const Core::Message&)
{
    // Only a report, as are the two handlers below; the state of the channels is kept in the
    // plug-in.
    Core::raiseReport(Network::kReportChannel, kSourceFile, __LINE__, "Integration::Voice_Win32::onChannelRequest",
                      "Got new channel request");
}

void Voice_Win32::onChannelReply(const Core::Message&)
{
    Core::raiseReport(Network::kReportChannel, kSourceFile, __LINE__, "Integration::Voice_Win32::onChannelReply",
                      "Got new channel reply");
}

void Voice_Win32::onChannelClosed(const Core::Message&)
{
    Core::raiseReport(Network::kReportChannel, kSourceFile, __LINE__, "Integration::Voice_Win32::onChannelClosed",
                      "Close channel");
}

} // namespace Integration
