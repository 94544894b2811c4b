/*
 * Runs the game's client on the calling thread and its server, or the link to a remote host, on a
 * second one. The sides exchange action streams through two queues: update() empties
 * m_clientQueue, the server thread's loop empties m_serverQueue. The atomic m_state steers that
 * thread: startServer() and joinServer() move it from idle to a running state, stopServer() moves
 * it on to the matching stop state, and the thread itself sets it back to idle and ends. init()
 * has to come before a start, as it connects the queues and the send sink.
 */
#include "app/Game.h"


#include "client/Action/Receive/ReceiveActionQueue.h"
#include "client/Action/Send/SendActionQueue.h"
#include "client/Client.h"
#include "client/State/StateMgr.h"
#include "client/Ui/Observation.h"
#include "core/Core.h"
#include "core/Messaging/ThreadSystemQueue.h"
#include "core/Report.h"
#include "platform/os/Clock.h"
#include "screens/common/ScreenRegistry.h"
#include "server/Engine/ClientList.h"
#include "server/Engine/ServerActionDbUpdate.h"
#include "server/Engine/ServerData.h"
#include "server/Players/GameRequests.h"
#include "services/gui/CGFxPlayer.h"
#include "services/integration/Voice/Voice_Win32.h"
#include "shared/Data/Files/DataMgr.h"
#include "shared/DbAction/ActionMessage.h"
#include "shared/DbAction/ActionWriter.h"
#include "shared/DbAction/Net/DbActionNetClient.h"
#include "shared/Sync/Translation.h"

#include <algorithm>
#include <utility>

namespace {

using Shared::ActionMessage;

// Where the game's reports name themselves.
constexpr std::uint32_t kReportChannel = Client::StateMgr::kReportChannel;


Game::ClockReading counterReading() { return {os::performanceCounter(), os::performanceFrequency()}; }

// Posts the message to the queue, which keeps its own reference.
void post(Core::MessageQueue& queue, std::vector<std::uint8_t> stream, ActionMessage::Kind kind)
{
    const auto message = Core::RefPtr<ActionMessage>::adopt(new ActionMessage(kind, std::move(stream)));
    queue.post(*message);
}

} // namespace


Game::Game(Core::Core& core, const Shared::DataMgr& rules, const Shared::NavMap& navMap, const Shared::NameMgr& names)
    : m_server(std::make_unique<Server::ServerData>(rules)),
      m_client(Core::makeRef<Client::Client::Data>(core)),
      m_clientQueue(Core::RefPtr<Core::MessageQueue>::adopt(new Core::MessageQueue())),
      m_serverQueue(Core::RefPtr<Core::MessageQueue>::adopt(new Core::MessageQueue())),
      m_clock(&counterReading),
      m_sleep(&os::sleepMs)
{
    m_server->setNavMap(&navMap);
    m_server->setNames(&names);
    // The client is given the rules held by the server data, not the constructor's argument, so
    // both sides refer to the same object.
    m_client->setRules(&m_server->rules());
    m_client->setNavMap(&navMap);
    m_client->setNames(&names);
}

Game::~Game()
{
    // The thread runs a member function of this object, so it must have ended before any member is
    // destroyed.
    waitForServerThread();
    m_subscriptions.clear();
}

bool Game::init(const Shared::TimeInfo& time, Render::Device* device, Client::CursorManager* cursors, HWND window,
                const Client::LoginData& login)
{
    m_server->initialize(time);
    if (!m_client->create(time, device, cursors, this, login, window)) {
        return false;
    }
    // The built screens take their names in the client's GUI player beside the GUI's own classes.
    if (NGFxGUI::CGFxPlayer* player = m_client->getGuiPlayer()) {
        NGFxGUI::registerScreens(*player, {*m_client->getUiProxies(), m_client.get()});
    }
    // init() can run again without a shutdown() in between; connecting only once keeps a message
    // from being handled twice.
    if (m_subscriptions.empty()) {
        m_subscriptions.push_back(m_clientQueue->connect(ActionMessage::kServerActionsId, this, &Game::onServerActions));
        m_subscriptions.push_back(m_serverQueue->connect(ActionMessage::kClientRequestsId, this, &Game::onClientActions));
        m_subscriptions.push_back(m_clientQueue->connect(kJoinRequestId, this, &Game::onJoinRequest));
        // kJoinAcceptId has a handler on each queue. The queue a message is posted to decides
        // which one runs and on which thread.
        m_subscriptions.push_back(m_serverQueue->connect(kJoinAcceptId, this, &Game::onJoinAnswer));
        m_subscriptions.push_back(m_clientQueue->connect(kJoinAcceptId, this, &Game::onJoinAccepted));
        m_subscriptions.push_back(m_clientQueue->connect(kMatchmakingId, this, &Game::onMatchmakingResults));
        m_subscriptions.push_back(m_client->getMessageQueue()->connect(kMatchmakingId, this, &Game::onLobbyResult));
        m_subscriptions.push_back(m_serverQueue->connect(kNetChangeId, this, &Game::onNetChange));
    }
    // The frame's requests go to the server in one message.
    m_client->getSendQueue()->setSink([this](std::vector<std::uint8_t> stream) { postToServer(std::move(stream)); });
    m_net.reset();
    {
        std::lock_guard lock(m_joinMutex);
        m_join.clear();
    }
    if (m_client->getVoice() != nullptr) {
        initVoiceChat();
    }
    m_serverType = kServerNone;
    return true;
}

void Game::update(const Shared::TimeInfo& time)
{
    // The server's batches are handled before the client's update, so that update finds them in
    // the receive queue. send() comes last, so requests made during this frame leave with it.
    m_clientQueue->dispatchAll();
    m_client->update(time);
    m_client->getSendQueue()->send();
}

void Game::shutdown()
{
    // The server thread uses the server data, the network and the client's core, so it is ended
    // before any of these is taken apart.
    waitForServerThread();
    releaseNetwork();
    {
        std::lock_guard lock(m_joinMutex);
        m_join.clear();
    }
    m_subscriptions.clear();
    if (Integration::Voice_Win32* voice = m_client->getVoice()) {
        voice->setPeerCheck({});
    }
    // The sink captures this object. Emptying it first means that the client's own shutdown can
    // post nothing more to the server queue.
    m_client->getSendQueue()->setSink({});
    m_server->shutdown();
    m_client->shutdown();
}

void Game::startServer(std::int32_t type, Shared::ClientInfo& info)
{
    if (m_state.load() != kStateIdle) {
        return;
    }
    m_serverType = type;
    // Idle only says that the old thread has left its loop; it may still be in its final
    // releaseNetwork(). Waiting here keeps that call from tearing down the network created next.
    waitForServerThread();
    if (type == kServerLocal) {
        // Set before the thread starts, because a thread that finds the state idle skips its loop
        // and ends at once.
        m_state = kStateLocal;
        startServerThread();
        releaseNetwork();
        info.peerId = 0;
    } else {
        if (!createHostNetwork(type == kServerLanHost)) {
            return;
        }
        m_state = kStateHosting;
        startServerThread();
        // The host's own player has slot 0: pingRound() starts at slot 1, and
        // deliverAddressedActions() posts slot 0's replies locally instead of sending them.
        m_client->getStateMgr()->observation().setLocalPlayerSlot(0);
        info.peerId = getOwnGuid();
    }
    // This must follow the change of state, since onClientActions() drops requests that arrive
    // while the game is idle.
    sendGuidToServer(info);
}

void Game::joinServer()
{
    if (m_state.load() != kStateIdle) {
        return;
    }
    waitForServerThread();
    if (!createClientNetwork()) {
        // On failure the state stays idle and m_serverType keeps its value, as both are set only
        // once the network exists.
        return;
    }
    m_serverType = kServerNone;
    m_state = kStateJoined;
    startServerThread();
    m_client->getStateMgr()->observation().setLocalPlayerSlot(Client::Observation::kNoPlayerSlot);
}

void Game::stopServer()
{
    // The server thread may set idle meanwhile: a request replaces only the state it was made for.
    for (const auto& [running, stopping] : {std::pair{kStateLocal, kStateStopLocal},
                                           std::pair{kStateHosting, kStateStopHosted},
                                           std::pair{kStateJoined, kStateStopJoined}}) {
        // A failed exchange overwrites expected with the actual state, so each round needs a fresh
        // copy. When hosting, the first pair fails and the second succeeds. From idle or from a
        // stop state no pair matches and nothing changes.
        std::int32_t expected = running;
        if (m_state.compare_exchange_strong(expected, stopping)) {
            return;
        }
    }
}

std::uint64_t Game::getOwnGuid() { return m_net.gameConnection ? m_net.gameConnection->getOwnGuid() : 0; }

std::uint64_t Game::getHostGuid() { return m_net.gameConnection ? m_net.gameConnection->hostGuid() : 0; }

bool Game::isWorldSynchronised() { return m_client->getSimulation()->worldReady(); }

bool Game::isLocalPlayerKnown() { return m_client->getStateMgr()->observation().localPlayer() != nullptr; }

void Game::waitForServerThread()
{
    // The request is repeated each round because the state may change while waiting. Once a stop
    // state is set, further requests match nothing, and the thread needs one more pass to clean up
    // and set idle.
    while (!m_thread.finished()) {
        if (m_state.load() != kStateIdle) {
            stopServer();
        }
        m_sleep(kWaitSleepMs);
    }
    if (m_thread.joinable()) {
        m_thread.join();
    }
}

void Game::startServerThread()
{
    m_thread = os::Thread(kThreadName, [this] { serverThread(); });
}

void Game::sendGuidToServer(const Shared::ClientInfo& info)
{
    // The greeting is built as a queue holding one action, and onClientActions() treats it no
    // differently from a frame's requests.
    Shared::Cl2SvActionQueue requests;
    requests.append(new Server::ServerActionGameGuid({.info = info}));
    Shared::Translation fresh;
    std::vector<std::uint8_t> stream;
    requests.serialize(fresh, stream);
    postToServer(std::move(stream));
}

void Game::onServerActions(const Core::Message& message)
{
    const std::int32_t state = m_state.load();
    // Batches still waiting when a stop has been asked for belong to a game that is being left, so
    // they are dropped before they reach the client.
    if (state == kStateIdle || state == kStateStopLocal || state == kStateStopHosted || state == kStateStopJoined) {
        return;
    }
    Client::ReceiveActionQueue& queue = *m_client->getReceiveQueue();
    if (queue.owner() == nullptr) {
        return;
    }
    const auto& batch = static_cast<const ActionMessage&>(message);
    Shared::Translation& translation = *m_client->getTranslation();
    if (state != kStateJoined) {
        queue.deserialize(batch.payload(), translation);
        return;
    }
    // A joined game's batches come from the host over the network: read checked.
    const Shared::ActionStreamResult result = queue.deserializePeer(batch.payload(), translation);
    if (!result.ok()) {
        CORE_REPORT(kReportChannel, "Game::onServerActions",
                    "the host's actions cannot be read (%s, action %u at byte %llu): leaving the game",
                    result.describe(), static_cast<unsigned>(result.type()),
                    static_cast<unsigned long long>(result.offset()));
        leaveRefusedGame();
    }
}

void Game::leaveRefusedGame()
{
    // The end of the game is an action the client creates itself and places in the queue where the
    // host's actions arrive; the main menu is requested after it.
    Client::ReceiveActionQueue& queue = *m_client->getReceiveQueue();
    queue.append(queue.create(static_cast<std::uint32_t>(Shared::Sv2ClActionType::GameEnd)));
    m_client->getStateMgr()->requestState(Client::StateMgr::kMainMenu);
}

void Game::onClientActions(const Core::Message& message)
{
    const std::int32_t state = m_state.load();
    // The requests of a joined game that is being left have no host any more; those of an idle
    // game have no server.
    if (state == kStateIdle || state == kStateStopJoined) {
        return;
    }
    const auto& requests = static_cast<const ActionMessage&>(message);
    if (state == kStateJoined) {
        // Passed on as the bytes they are, because a joined game has no server here to read them.
        sendToHost(requests.payload());
        return;
    }
    // Reached in a local or hosted game, even while it is stopping; clearServerGame() then empties
    // this queue before the state becomes idle.
    m_server->receiveQueue().receiveFromHost(requests.payload(), m_server->translation());
}

Shared::TimeInfo Game::readTime(std::uint64_t reference) const
{
    const ClockReading reading = m_clock();
    Shared::TimeInfo time;
    // Ticks are counted from the reference: with a reference of 5000, a reading of 35000 and a
    // frequency of 10000, ticks is 30000 and seconds is 3. A frequency of 0 skips the division and
    // leaves seconds as the new record has it.
    time.frequency = reading.frequency;
    time.ticks = reading.ticks - reference;
    if (reading.frequency != 0) {
        time.seconds =
            static_cast<float>(static_cast<long double>(time.ticks) / static_cast<long double>(reading.frequency));
    }
    return time;
}

std::uint32_t Game::passSleepMs(bool preSimulating, float stepSeconds)
{
    // No pause while pre-simulating, so the passes follow each other directly.
    if (preSimulating) {
        return 0;
    }
    if (stepSeconds < kShortStepLimit) {
        // Seconds times 500 is half the step in milliseconds, and the cast drops the fraction. For
        // a step of 0.0625 s, if below kShortStepLimit, that is 31.25, cut to 31, and the pass
        // sleeps 33 ms.
        const float milliseconds = 500.0f * stepSeconds;
        return 2 + static_cast<std::uint32_t>(milliseconds);
    }
    return kLongSleepMs;
}

void Game::serverThread()
{
    // Each run of the thread takes its own reference, so the server's time starts near zero for
    // each game.
    const std::uint64_t reference = m_clock().ticks;
    Core::Core& core = *m_client->getCore();
    core.initThread(true);
    Shared::TimeInfo time = readTime(reference);
    m_now = time.seconds;
    m_lastPingRound = time.seconds;
    // A stop state is not idle, so a stop asked for before the first pass still gets the pass that
    // cleans up.
    if (m_state.load() != kStateIdle) {
        do {
            m_serverQueue->dispatchAll();
            if (Core::MessageQueue* system = Core::ThreadSystemQueue::get()) {
                system->dispatchAll();
            }
            // Read after both queues are emptied, so the time spent in their handlers is already
            // counted when the state's pass runs.
            time = readTime(reference);
            m_now = time.seconds;
            runStatePass(time);
            refreshPeerView();
            m_sleep(passSleepMs(m_server->preSimulating(), m_server->simulation().timer().stepSeconds()));
        } while (m_state.load() != kStateIdle);
    }
    releaseNetwork();
    core.exitThread();
}

void Game::runStatePass(const Shared::TimeInfo& time)
{
    // The state is loaded once per pass; a stop requested while the pass runs is met by the next
    // one.
    switch (m_state.load()) {
    case kStateLocal: updateServer(time, false); break;
    case kStateHosting:
        pingRound();
        m_net.now = m_now;
        if (m_net.gameConnection) {
            m_net.gameConnection->update();
            m_net.dropLatePeers();
        }
        updateServer(time, true);
        break;
    case kStateJoined: m_net.update(m_now); break;
    case kStateStopLocal:
    case kStateStopHosted:
        // Clearing happens on the thread that also updates the server, so the world is not cleared
        // in the middle of an update.
        clearServerGame();
        // The type is reset before idle is set. Once the state is idle, startServer() may store a
        // new type, which a later reset would overwrite.
        m_serverType = kServerNone;
        m_state = kStateIdle;
        break;
    case kStateStopJoined:
        m_net.now = m_now;
        if (m_net.gameConnection) {
            // The connection gets one last update before the loop ends and releaseNetwork() runs.
            m_net.gameConnection->update();
        }
        m_state = kStateIdle;
        break;
    default: m_state = kStateIdle; break;
    }
}

void Game::updateServer(const Shared::TimeInfo& time, bool toPeers)
{
    std::vector<std::uint8_t> stream;
    m_server->update(time, stream);
    if (!stream.empty()) {
        if (toPeers) {
            // The peers come first because postToClient() moves the stream away.
            m_net.sendToPeers(stream);
        }
        postToClient(std::move(stream));
    }
    // Replies to single clients go out after the frame's common stream.
    if (!m_server->replies().empty()) {
        deliverAddressedActions();
    }
    // The peers the server gave up on this frame are disconnected.
    for (const std::uint64_t guid : std::exchange(m_server->disconnecting(), {})) {
        // The server's list was exchanged for an empty one before the loop, so a peer added to it
        // meanwhile waits for the next update. A peer that is no longer joined is skipped.
        if (m_net.isJoinedPeer(guid)) {
            dropPeer(guid);
        }
    }
}

void Game::pingRound()
{
    // Exactly the interval is not yet enough. As m_lastPingRound is set when the thread starts,
    // the first round comes only after a full interval.
    if (!(m_now > m_lastPingRound + kPingInterval)) {
        return;
    }
    Server::ClientList& clients = m_server->clients();
    const auto count = static_cast<std::uint8_t>(clients.slotCount());
    for (std::uint8_t slot = 1; slot < count; ++slot) {
        Server::ClientRecord* client = clients.at(slot);
        if (client == nullptr) {
            continue;
        }
        const int ping = m_net.gameConnection ? m_net.gameConnection->getAveragePing(client->info.peerId) : 0;
        // The field is unsigned, so a negative answer is raised to 0 first: -1 is stored as 0
        // instead of 4294967295.
        client->info.ping = static_cast<std::uint32_t>(std::max(ping, 0));
        Server::queueAction(*m_server, new Server::ServerActionDbUpdate<Shared::DbActionNetClient>(
                                           *m_server, client->info, slot, count));
    }
    m_lastPingRound = m_now;
}

void Game::clearServerGame()
{
    // The queued actions and the clients hold records of the world: they go before it.
    m_server->sendQueue().clear();
    m_server->receiveQueue().clear();
    m_server->replies().clear();
    m_server->clients().clear();
    m_server->clearGame();
}

void Game::deliverAddressedActions()
{
    // Taken over whole and each action let go of once written: a saved world is held at most
    // twice, as its action and as its stream, and only while it is being sent.
    std::vector<Server::ServerData::Reply> replies;
    replies.swap(m_server->replies());
    for (Server::ServerData::Reply& reply : replies) {
        std::vector<std::uint8_t> stream;
        {
            // The inner block ends the writer, which was built on the stream, before the stream is
            // moved or sent. A reply is its type byte followed by its body, in the same form for
            // both destinations.
            Shared::ActionWriter out(stream);
            out.u8(reply.action->typeByte());
            reply.action->write(m_server->translation(), out);
        }
        reply.action.reset();
        if (reply.slot == 0) {
            postToClient(std::move(stream));
            continue;
        }
        // The joined list is reordered when a peer leaves: the slot's client names the peer.
        if (const Server::ClientRecord* client = m_server->clients().at(reply.slot)) {
            // A reply for a slot whose client has gone finds no record and is dropped.
            m_net.sendToPeer(stream, client->info.peerId);
        }
    }
}

void Game::postToClient(std::vector<std::uint8_t> stream)
{
    // Called from the server thread; the handler runs later, in update(). The stream is moved
    // along, so the caller keeps no hold on its bytes.
    post(*m_clientQueue, std::move(stream), ActionMessage::Kind::ServerActions);
}

void Game::postToServer(std::vector<std::uint8_t> stream)
{
    // The opposite direction: the client's send sink and sendGuidToServer() post here, and the
    // server thread's loop hands the message to onClientActions().
    post(*m_serverQueue, std::move(stream), ActionMessage::Kind::ClientRequests);
}
