// The game's side of the lobby service (registering, deregistering and searching matches through
// the client's lobby client) and of voice chat with the players of a network game.
#include "app/Game.h"

#include "client/Client.h"
#include "client/Sound/Sound.h"
#include "client/MainApp.h"
#include "client/MessageMatchmaking.h"
#include "services/integration/Voice/Voice_Win32.h"

#include <algorithm>

namespace {

// Connects the main thread's voice chat and lobby calls with network state that the server thread
// holds. refreshPeerView copies the peers and their addresses into m_peerView under
// m_peerViewMutex, and the voice functions look peers up in that copy. The punch-through state
// crosses through two atomics: isLobbyReady sets m_punchthroughAsked, and the next refreshPeerView
// answers in m_punchthroughUp. m_lobbyRequestPending keeps one lobby request outstanding at a
// time: registering, deregistering and searching set it, onLobbyResult clears it.
constexpr std::uint16_t kVoiceMaxConnections = 4;
constexpr std::uint32_t kVoiceTimeoutMs = 10000;
constexpr std::uint32_t kVoiceSampleRate = 16000;

} // namespace

// ---- voice chat (main thread) ----

void Game::initVoiceChat()
{
    Integration::Voice_Win32* voice = m_client->getVoice();
    Client::Sound* sound = m_client->getSound();
    if (voice == nullptr || sound == nullptr || sound->getSoundSystem() == nullptr) {
        return;
    }
    // Set again on each call, because the member may still hold the port an earlier start ended up
    // with. The settings carry a pointer to it, so it must be filled before init.
    m_voicePort = m_net.config.voicePort;
    Integration::Voice::Settings settings;
    settings.sound = sound->getSoundService();
    settings.port = &m_voicePort;
    settings.maxConnections = kVoiceMaxConnections;
    settings.timeoutMs = kVoiceTimeoutMs;
    settings.sampleRate = kVoiceSampleRate;
    settings.punchthroughHost = m_net.config.lobbyHost;
    settings.punchthroughPort = m_net.config.lobbyPort;
    // Voice is exchanged only with the players of the game.
    voice->setPeerCheck(
        [this](std::uint64_t, const net::SystemAddress& address) { return isGamePeerAddress(address); });
    // Comes after setPeerCheck, so the check is in place before a voice connection can arrive.
    voice->init(settings);
}

// Compares the IPv4 address without the port, since a player's voice connection uses another port
// than its game connection. Players who share one address therefore all match as soon as one of
// them is a peer.
bool Game::isGamePeerAddress(const net::SystemAddress& address) const
{
    std::lock_guard lock(m_peerViewMutex);
    return std::any_of(m_peerView.peers.begin(), m_peerView.peers.end(),
                       [&](const auto& peer) { return peer.second.ipv4 == address.ipv4; });
}

// Builds the view without the lock and takes it just for the final move, so the main thread does
// not wait for the address lookups.
void Game::refreshPeerView()
{
    const NetAccess& net = m_net;
    PeerView view;
    if (net.gameConnection) {
        view.network = true;
        if (net.host) {
            for (const std::uint64_t guid : net.joinedPeers) {
                view.peers.emplace_back(guid, net.gameConnection->getAddressFromGuid(guid));
            }
        } else if (net.joinState.load() == NetAccess::kJoinedGame) {
            // A joining client has one peer, its host, and lists it from the joined state on.
            // While searching or asking, the list stays empty and the voice check admits nobody.
            view.peers.emplace_back(net.gameConnection->hostGuid(), net.gameConnection->hostAddress());
            view.host = net.hostRecord;
            view.joined = true;
        }
    }
    // exchange reads and clears the request in one step, so a request made during the look stays
    // set for the next pass. Without a request m_punchthroughUp keeps its last value.
    if (m_punchthroughAsked.exchange(false)) {
        m_punchthroughUp = m_net.ensurePunchthroughConnection();
    }
    std::lock_guard lock(m_peerViewMutex);
    m_peerView = std::move(view);
}

// Returns 0 when voice cannot connect or the attempt fails to start, 1 when an attempt has
// started, and otherwise the voice system's own connection state.
std::int32_t Game::connectVoicePeer()
{
    Integration::Voice_Win32* voice = m_client->getVoice();
    Network::System* system = voice != nullptr ? voice->getSystem() : nullptr;
    if (system == nullptr || !system->isStarted() || m_state.load() != kStateJoined) {
        return 0;
    }
    Network::RemotePeer host;
    bool joined = false;
    {
        std::lock_guard lock(m_peerViewMutex);
        host = m_peerView.host;
        joined = m_peerView.joined;
    }
    // An attempt under way or an existing connection is reported and not started a second time.
    if (system->getConnectionState(false) != Network::System::kNotConnected || !joined) {
        return system->getConnectionState(false);
    }
    // A direct host is reached by its address on the voice port configured here, any other by its
    // GUID through the punch-through service.
    if (m_net.isDirect(host)) {
        system->setNatPunchthrough(false);
        return system->connectToServer(host.address, m_net.config.voicePort) ? 1 : 0;
    }
    system->setNatPunchthrough(true);
    return system->connectToPunchthroughServer(host.guid) ? 1 : 0;
}

void Game::disconnectVoicePeer()
{
    Integration::Voice_Win32* voice = m_client->getVoice();
    Network::System* system = voice != nullptr ? voice->getSystem() : nullptr;
    // An attempt that is still connecting is left alone.
    if (system != nullptr && system->getConnectionState(false) == Network::System::kConnected) {
        system->disconnect(false);
    }
}

// Takes a game GUID in and gives the voice GUID out. False leaves the argument untouched: there is
// no voice system or no game connection. True with 0 means there is no voice peer for it.
bool Game::getVoiceGuid(std::uint64_t& guid)
{
    Integration::Voice_Win32* voice = m_client->getVoice();
    Network::System* system = voice != nullptr ? voice->getSystem() : nullptr;
    if (system == nullptr) {
        return false;
    }
    net::SystemAddress address;
    {
        std::lock_guard lock(m_peerViewMutex);
        if (!m_peerView.network) {
            return false;
        }
        const auto found = std::find_if(m_peerView.peers.begin(), m_peerView.peers.end(),
                                        [&](const auto& peer) { return peer.first == guid; });
        if (found != m_peerView.peers.end()) {
            address = found->second;
        }
    }
    // A GUID that is no peer of the game has no voice peer.
    if (address == net::UNASSIGNED_SYSTEM_ADDRESS) {
        guid = 0;
        return true;
    }
    // The voice system has GUIDs of its own, so the peer is found by its game address with the
    // port replaced.
    address.port = m_net.config.voicePort;
    guid = system->getGuidFromAddress(address);
    return true;
}

// ---- the lobby (main thread) ----

bool Game::isLobbyReady()
{
    // Only an Internet host needs the lobby service; other types count as ready at once.
    if (m_serverType.load() != kServerInternetHost) {
        return true;
    }
    bool voiceReady = true;
    Integration::Voice_Win32* voice = m_client->getVoice();
    // Without running voice chat only the game connection has to reach the service.
    if (voice != nullptr && voice->isInitialized() && voice->getSystem() != nullptr) {
        Network::System& system = *voice->getSystem();
        const int state = system.getConnectionState(true);
        if (state == Network::System::kNotConnected && !m_net.config.lobbyHost.empty()) {
            system.connectToServer(m_net.config.lobbyHost.c_str(), m_net.config.lobbyPort);
        }
        // Uses the state read before connectToServer, so the call that starts the connection still
        // reports false and a later one sees the result.
        voiceReady = state == Network::System::kConnected;
    }
    // The server thread looks at the game connection on its next pass.
    m_punchthroughAsked = true;
    return voiceReady && m_punchthroughUp.load();
}

void Game::registerLobbyGame()
{
    Client::MainApp* lobby = m_client->getMainApp();
    // isLobbyReady stands last because it has side effects: it may start a connection and asks the
    // server thread to look. A refusal for whatever reason is answered with kRegisterFailed.
    if (lobby != nullptr && !m_lobbyRequestPending && m_serverType.load() == kServerInternetHost && isLobbyReady()) {
        // The lobby client registers the match under the game connection's own GUID.
        Client::MatchRegistration match;
        match.matchFlag = m_lobbyJoinAllowed;
        lobby->requestRegisterMatch(match);
        m_lobbyRequestPending = true;
        return;
    }
    Client::MessageMatchmaking::post(*m_client->getMessageQueue(), Client::MessageMatchmaking::kRegisterFailed);
}

void Game::deregisterLobbyGame()
{
    Client::MainApp* lobby = m_client->getMainApp();
    if (lobby == nullptr || m_lobbyRequestPending || m_serverType.load() != kServerInternetHost) {
        Client::MessageMatchmaking::post(*m_client->getMessageQueue(), Client::MessageMatchmaking::kDeregisterFailed);
        return;
    }
    lobby->requestDeregisterMatch();
    m_lobbyRequestPending = true;
}

void Game::searchLobbyGames(const Core::WideString& text)
{
    Client::MainApp* lobby = m_client->getMainApp();
    // Unlike registering, a refused search posts no failure message.
    if (lobby == nullptr || !canSearch() || m_lobbyRequestPending) {
        return;
    }
    // Queued before the lobby is asked. The results reach the network side through the same
    // server-side queue, so they find the search already started.
    postSearchStart(true);
    lobby->requestSearch(text.toUtf8Buffer());
    m_lobbyRequestPending = true;
}

void Game::onLobbyResult(const Core::Message& message)
{
    const auto& result = static_cast<const Client::MessageMatchmaking&>(message);
    // A search's results reach the network side, which waits for them.
    if (m_lobbyRequestPending && (result.code() == Client::MessageMatchmaking::kSearchDone ||
                                  result.code() == Client::MessageMatchmaking::kSearchFailed)) {
        Client::MessageMatchmaking::post(*m_clientQueue, result.code(), result.matches());
    }
    // Cleared for each result, also for those of registering and deregistering, which are not
    // passed on.
    m_lobbyRequestPending = false;
}
