/*
 * Runs the player's lobby requests one at a time through the console utility and turns the answers
 * into account and matchmaking messages on the client's queue. The request builders only append;
 * update moves the front request into m_current, connects when there is something to do and lets
 * run start the process. onProcessResult marks the request as answered and passes the result to
 * handleResult, and the next update drops it. A sign-in lost in game is repeated by lostSignIn
 * ahead of the waiting requests; in other cases failAll answers them all as failed.
 */
#include "client/MainApp.h"

#include "client/ClientData.h"
#include "client/MessageAccountUpdate.h"
#include "client/MessageMatchmaking.h"
#include "client/ServerAccess.h"
#include "client/State/StateMgr.h"
#include "client/UserAccount.h"
#include "core/Messaging/MessageQueue.h"
#include "core/Report.h"
#include "services/integration/ConsoleUtility_Win32.h"
#include "services/integration/Matchmaking/ProcessMgr_Win32.h"
#include "services/integration/Platform_Win32.h"

namespace Client {

namespace {

using namespace Integration;

constexpr const char* kUpdate = "Client::MainApp::update";

// Writes the value with its lowest byte first, whatever the machine's byte order: 0x0102 at 4
// gives bytes 4 to 7 as 02 01 00 00. The vector must already hold at + 4 bytes, as nothing is
// grown or checked here.
void writeU32(std::vector<std::uint8_t>& out, std::size_t at, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i) {
        out[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(value >> (8 * i));
    }
}

// The 12 bytes of match data: the colour index, the game value at byte 4, the flag at byte 8.
std::vector<std::uint8_t> matchData(const MatchRegistration& match)
{
    std::vector<std::uint8_t> data(12, 0);
    data[0] = match.colour;
    writeU32(data, 4, match.gameValue);
    data[8] = match.matchFlag ? 1 : 0;
    return data;
}

Core::WideString wide(const std::string& utf8)
{
    // Only the pointer is passed on, so the text ends at the first zero byte of the string.
    Core::WideString text;
    text.assignUtf8(utf8.c_str());
    return text;
}

} // namespace

MainApp::MainApp() = default;

// The platform, which may be gone already, drops the console utility itself.
MainApp::~MainApp() = default;

bool MainApp::init(ClientData* client)
{
    m_client = client;
    // A repeated init keeps the utility it has. If none can be made, init still returns true, and
    // the missing utility shows only when the first request tries to connect and fails.
    if (!m_utility && client != nullptr) {
        if (Platform_Win32* platform = client->getPlatform()) {
            m_utility = dynamic_cast<ConsoleUtility_Win32*>(platform->createConsoleUtility(this));
        }
    }
    if (!m_address) {
        m_address = Network::LobbyAddress::read();
    }
    // The connection and sign-in start over, but requests queued before init stay in the queue.
    m_state = kIdle;
    m_signedIn = false;
    m_matchRegistered = false;
    return true;
}

void MainApp::shutdown()
{
    // The open requests are dropped without failure messages, unlike in failAll.
    m_queue.clear();
    m_current.reset();
    if (m_utility) {
        // Our own hold on the utility ends before the platform is told to release it.
        m_utility.reset();
        if (Platform_Win32* platform = m_client != nullptr ? m_client->getPlatform() : nullptr) {
            platform->releaseConsoleUtility();
        }
    }
    m_userName = Core::WideString();
    m_password.clear();
}

std::vector<int> MainApp::requestKinds() const
{
    std::vector<int> kinds;
    if (m_current) {
        // The request in progress comes first, then the waiting ones in the order they will run.
        kinds.push_back(m_current->kind);
    }
    for (const auto& request : m_queue) {
        kinds.push_back(request->kind);
    }
    return kinds;
}

bool MainApp::isInGame() const
{
    const StateMgr* states = m_client != nullptr ? m_client->getStateMgr() : nullptr;
    return states != nullptr && (states->currentState() & StateMgr::kInGameMask) != 0;
}

std::string MainApp::accountName() const
{
    const UserAccount* account = m_client != nullptr ? m_client->getUserAccount() : nullptr;
    // The user account's name wins; the name of the last successful sign-in serves only while
    // there is no account.
    return account != nullptr ? account->userName().toUtf8Buffer() : m_userName.toUtf8Buffer();
}

// --- the request builders

void MainApp::append(int kind, StartRecord record)
{
    auto request = std::make_unique<Request>();
    request->kind = kind;
    // The record's type must match the kind: run reads it with std::get, which throws
    // std::bad_variant_access on a mismatch.
    request->record = std::move(record);
    m_queue.push_back(std::move(request));
}

void MainApp::requestSignIn(const std::string& user) { requestSignInWithPassword(user, std::string()); }

void MainApp::requestSignInWithPassword(const std::string& user, const std::string& password)
{
    append(kProcessSignin, SigninData{kTitleName, kTitleSecretKey, user, password});
}

void MainApp::requestSignOut() { append(kProcessSignout, std::monostate()); }

void MainApp::requestUserName(const std::string& newName)
{
    // The current name is taken when the request is queued, not when it runs.
    append(kProcessUserName, UserNameData{accountName(), newName});
}

RegisterMatchData MainApp::registrationRecord() const
{
    RegisterMatchData record;
    record.texts[0] = kAll;
    record.texts[1] = kTitleName;
    record.texts[2] = kAll;
    record.texts[3] = accountName();
    record.flag = m_match.flag;
    // Joiners punch through to the GUID of the hosting game's own connection.
    ServerAccess* game = m_client != nullptr ? m_client->getServerAccess() : nullptr;
    const std::uint64_t guid = game != nullptr ? game->getOwnGuid() : 0;
    // The 64-bit GUID travels as two 32-bit halves, the lower one first: 0x0000000A0000000B gives
    // 0xB and then 0xA. Without server access both are 0.
    record.values[0] = static_cast<std::uint32_t>(guid);
    record.values[1] = static_cast<std::uint32_t>(guid >> 32);
    record.values[2] = m_match.values[0];
    record.values[3] = m_match.values[1];
    record.matchData = matchData(m_match);
    record.furtherValue = m_match.furtherValue;
    return record;
}

void MainApp::requestRegisterMatch(const MatchRegistration& match)
{
    // The registration is kept because requestUpdateMatchData builds its record from it, and
    // lostSignIn needs it to register the match again after a reconnect.
    m_match = match;
    append(kProcessRegisterMatch, registrationRecord());
}

void MainApp::requestDeregisterMatch() { append(kProcessDeregisterMatch, DeregisterMatchData{kTitleName}); }

void MainApp::requestSearch(const std::string& user)
{
    SearchMatchData record;
    // An empty user name searches without the by-user mode; the empty text is still sent along.
    record.mode = user.empty() ? 0 : SearchMatchData::kByUser;
    record.texts[0] = kAll;
    record.texts[1] = kTitleName;
    record.texts[2] = user;
    record.values[0] = kSearchResults;
    ServerAccess* game = m_client != nullptr ? m_client->getServerAccess() : nullptr;
    record.values[1] = game != nullptr ? game->getNetworkVersion() : 0;
    append(kProcessSearchMatch, std::move(record));
}

void MainApp::requestUpdateMatchData()
{
    UpdateMatchData record;
    record.texts[0] = kTitleName;
    record.texts[1] = kAll;
    record.texts[2] = accountName();
    record.flag = m_match.flag;
    record.matchData = matchData(m_match);
    append(kProcessUpdateMatchData, std::move(record));
}

void MainApp::requestParticipant(const std::string& name, bool flag)
{
    ParticipantData record;
    record.action = flag ? ParticipantData::kJoin : ParticipantData::kLeave;
    record.texts[0] = kTitleName;
    record.texts[1] = name;
    append(kProcessUpdateMatchParticipant, std::move(record));
}

// --- the frame

void MainApp::cancelProcess()
{
    if (ProcessMgr_Win32* manager = m_utility ? m_utility->getProcessMgr() : nullptr) {
        manager->cancel();
    }
}

void MainApp::update(float seconds)
{
    // The value is stored, not summed up: retry deadlines are compared with it, so callers must
    // pass a running time and not the length of a frame.
    m_now = seconds;
    // Answered requests are dropped here rather than in onProcessResult, so that m_current still
    // exists while handleResult reads its record.
    if (m_current && m_current->status == kAnswered) {
        cancelProcess();
        m_current.reset();
    }
    if (!m_current && !m_queue.empty()) {
        m_current = std::move(m_queue.front());
        m_queue.pop_front();
    }
    // Nothing connects until a request is there; an idle client with an empty queue stays
    // unconnected.
    if (m_state == kIdle && m_current) {
        m_state = kConnecting;
    }
    if (m_state == kConnecting) {
        ConsoleUtility_Win32::ServerSettings settings;
        settings.localPort = &m_localPort;
        settings.serverPort = m_address ? m_address->port : Network::LobbyAddress::kDefaultPort;
        settings.serverHost = m_address ? m_address->host : std::string();
        settings.serverKey = m_address ? m_address->serverKey : std::nullopt;
        settings.timeoutMs = kTimeoutMs;
        // While the utility answers kConnecting, the state stays as it is and init is called again
        // with the same settings on the next update. Without a utility the result counts as a
        // failure, so requests are answered instead of waiting forever.
        const int result = m_utility ? m_utility->init(settings) : ConsoleUtility_Win32::kFailed;
        if (result == ConsoleUtility_Win32::kConnected) {
            m_state = kConnected;
        } else if (result != ConsoleUtility_Win32::kConnecting) {
            // Back to idle, so that a request made later starts a new attempt to connect.
            m_state = kIdle;
            failAll();
            return;
        }
    }
    // Not an else branch: a connection made just above lets the first request start in this same
    // update.
    if (m_state == kConnected) {
        if (!m_signedIn) {
            // Before the sign-in only a sign-in may run. Any other request at the front fails the
            // whole queue, even a sign-in behind it: a search followed by a sign-in fails both.
            // After that run finds no current request and returns.
            if (m_current && m_current->kind != kProcessSignin) {
                failAll();
            }
            run();
        } else if (m_utility && m_utility->getLobbyState() != ConsoleUtility_Win32::kSignedIn) {
            lostSignIn();
        } else {
            run();
        }
        return;
    }
    if (m_state == kResigning && m_current) {
        // A waiting sign-in starts once its deadline has passed; a running one is left alone until
        // onProcessResult marks it.
        if (m_current->status == kWaiting && m_retryDeadline < m_now) {
            run();
        } else if (m_current->status == kFailed) {
            cancelProcess();
            if (m_retriesLeft > 0) {
                // lostSignIn grants one retry, so two sign-ins are tried in all: the first failure
                // brings the count from 1 to 0 and waits kRetrySeconds, the second finds 0 and
                // gives up. The report shows the count after the decrement.
                --m_retriesLeft;
                m_current->status = kWaiting;
                m_retryDeadline = m_now + kRetrySeconds;
                Core::raiseReport(kReportChannel, __FILE__, __LINE__, kUpdate, "Retrying to reconnect %u",
                                  static_cast<unsigned>(m_retriesLeft));
            } else {
                Core::raiseReport(kReportChannel, __FILE__, __LINE__, kUpdate, "All reconnect attempts failed");
                failAll();
                // m_signedIn is still set, so if the lobby is still not signed in, the next update
                // comes to lostSignIn again.
                m_state = kConnected;
            }
        }
    }
}

void MainApp::lostSignIn()
{
    // The sign-in is only repeated in game, and not while the player is signing out, when losing
    // it is what was asked for.
    if (isInGame() && !(m_current && m_current->kind == kProcessSignout)) {
        if (m_current) {
            if (m_current->status == kRunning) {
                cancelProcess();
            }
            // The interrupted request goes back to the front as waiting, so that run starts it
            // again from its kept record.
            m_current->status = kWaiting;
            m_queue.push_front(std::move(m_current));
        }
        if (m_matchRegistered) {
            // The service forgot the match with the connection: it is registered anew.
            auto registration = std::make_unique<Request>();
            registration->kind = kProcessRegisterMatch;
            registration->record = registrationRecord();
            // Pushed after the interrupted request and so placed before it. With a search running
            // and an update queued, the order becomes sign-in, registration, search, update.
            m_queue.push_front(std::move(registration));
            // Must be cleared, or run would answer the new registration as already done without
            // sending it.
            m_matchRegistered = false;
        }
        m_current = std::make_unique<Request>();
        m_current->kind = kProcessSignin;
        m_current->record = SigninData{kTitleName, kTitleSecretKey, m_userName.toUtf8Buffer(), m_password};
        m_retriesLeft = 1;
        // Matters only when run cannot start the sign-in below for want of a process manager; the
        // request then stays waiting and update tries it after this deadline.
        m_retryDeadline = m_now + kRetrySeconds;
        m_state = kResigning;
        run();
        return;
    }
    // The failures are posted before the message that the sign-in is lost.
    failAll();
    m_signedIn = false;
    post(MessageAccountUpdate::kSignInLost);
}

void MainApp::run()
{
    // update calls this every frame while connected, so a request already running or answered must
    // not be started twice.
    if (!m_current || m_current->status != kWaiting) {
        return;
    }
    ProcessMgr_Win32* manager = m_utility ? m_utility->getProcessMgr() : nullptr;
    Request& request = *m_current;
    const auto start = [&](auto startProcess) {
        // Without a manager the request keeps waiting and is tried again by a later run.
        if (manager != nullptr) {
            startProcess(*manager);
            request.status = kRunning;
        }
    };
    switch (request.kind) {
    case kProcessSignin:
        start([&](ProcessMgr_Win32& m) { m.startSignin(std::get<SigninData>(request.record)); });
        break;
    case kProcessSignout:
        start([&](ProcessMgr_Win32& m) { m.startSignout(); });
        break;
    case kProcessUserName:
        start([&](ProcessMgr_Win32& m) { m.startUpdateUserName(std::get<UserNameData>(request.record)); });
        break;
    case kProcessRegisterMatch:
        if (m_matchRegistered) {
            // A match already registered is answered on the spot, without a process; the next
            // update drops the request.
            postMatchmaking(MessageMatchmaking::kRegistered);
            request.status = kAnswered;
            break;
        }
        // The status stays waiting, so each update asks again. Requests queued behind the
        // registration wait with it, as only one is current.
        if (ServerAccess* game = m_client != nullptr ? m_client->getServerAccess() : nullptr;
            game != nullptr && !game->isLobbyReady()) {
            break; // waits until the game may register
        }
        start([&](ProcessMgr_Win32& m) { m.startRegisterMatch(std::get<RegisterMatchData>(request.record)); });
        break;
    case kProcessDeregisterMatch:
        start([&](ProcessMgr_Win32& m) { m.startDeregisterMatch(std::get<DeregisterMatchData>(request.record)); });
        break;
    case kProcessSearchMatch:
        start([&](ProcessMgr_Win32& m) { m.startSearchMatch(std::get<SearchMatchData>(request.record)); });
        break;
    case kProcessUpdateMatchData:
        start([&](ProcessMgr_Win32& m) { m.startUpdateMatchData(std::get<UpdateMatchData>(request.record)); });
        break;
    case kProcessUpdateMatchParticipant:
        start([&](ProcessMgr_Win32& m) { m.startUpdateMatchParticipant(std::get<ParticipantData>(request.record)); });
        break;
    default:
        request.status = kRunning;
        break;
    }
}

// --- failures and results

void MainApp::post(std::uint32_t accountCode, const Core::WideString& name)
{
    // Without a client or its message queue the message is dropped silently.
    if (Core::MessageQueue* queue = m_client != nullptr ? m_client->getMessageQueue() : nullptr) {
        const auto message = Core::RefPtr<MessageAccountUpdate>::adopt(new MessageAccountUpdate(accountCode, name));
        queue->post(*message);
    }
}

void MainApp::postMatchmaking(std::uint32_t code, std::vector<FoundMatch> matches)
{
    if (Core::MessageQueue* queue = m_client != nullptr ? m_client->getMessageQueue() : nullptr) {
        MessageMatchmaking::post(*queue, code, std::move(matches));
    }
}

void MainApp::fail(const Request& request)
{
    switch (request.kind) {
    case kProcessSignin:
    case kProcessSignout:
    case kProcessUserName:
        post(MessageAccountUpdate::kFailed);
        break;
    case kProcessRegisterMatch:
        postMatchmaking(MessageMatchmaking::kRegisterFailed);
        break;
    case kProcessDeregisterMatch:
        postMatchmaking(MessageMatchmaking::kDeregisterFailed);
        break;
    case kProcessSearchMatch:
        postMatchmaking(MessageMatchmaking::kSearchFailed);
        break;
    case kProcessUpdateMatchData:
        postMatchmaking(MessageMatchmaking::kUpdateFailed);
        break;
    case kProcessUpdateMatchParticipant:
        postMatchmaking(MessageMatchmaking::kParticipantFailed);
        break;
    default:
        break;
    }
}

void MainApp::failAll()
{
    if (m_current) {
        // Only a running process needs cancelling; a waiting request has none, and update has
        // already cancelled a failed one.
        if (m_current->status == kRunning) {
            cancelProcess();
        }
        fail(*m_current);
        m_current.reset();
    }
    while (!m_queue.empty()) {
        // Each request leaves the queue before its failure is posted, so it is answered once, in
        // queue order.
        const std::unique_ptr<Request> request = std::move(m_queue.front());
        m_queue.pop_front();
        fail(*request);
    }
}

bool MainApp::onProcessResult(int kind, std::uint32_t code, const std::shared_ptr<ProcessCallbackBase>& request)
{
    // A result that does not fit the current request, such as one arriving after failAll emptied
    // it, is ignored.
    if (!m_current || m_current->kind != kind || request == nullptr) {
        return true;
    }
    // The repeated sign-in posts no account message and keeps the stored name and password.
    // Success resumes the queue on the next update; failure is only marked here, and update
    // decides between a retry and giving up.
    if (kind == kProcessSignin && m_state == kResigning) {
        if (code == 0) {
            m_current->status = kAnswered;
            m_state = kConnected;
            Core::raiseReport(kReportChannel, __FILE__, __LINE__, "Client::MainApp::onProcessResult",
                              "Reconnect successful");
        } else {
            m_current->status = kFailed;
            Core::raiseReport(kReportChannel, __FILE__, __LINE__, "Client::MainApp::onProcessResult",
                              "Reconnect failed");
        }
        return true;
    }
    m_current->status = kAnswered;
    handleResult(kind, code, *request);
    return true;
}

void MainApp::handleResult(int kind, std::uint32_t code, ProcessCallbackBase& request)
{
    switch (kind) {
    case kProcessSignin:
        if (code == 0) {
            const auto* signin = dynamic_cast<const SigninRequest*>(&request);
            // The name comes from the answered process and the password from our own record; both
            // are kept for signing in again in lostSignIn.
            m_userName = wide(signin != nullptr ? signin->userName : std::string());
            if (const auto* record = std::get_if<SigninData>(&m_current->record)) {
                m_password = record->password;
            }
            post(MessageAccountUpdate::kSignedIn, m_userName);
            m_signedIn = true;
        } else {
            std::uint32_t update = MessageAccountUpdate::kFailed;
            switch (code) {
            case 3:
                update = MessageAccountUpdate::kUnknownWithoutPassword;
                break;
            case 5:
                update = MessageAccountUpdate::kAlreadyLoggedIn;
                break;
            case 6:
                update = MessageAccountUpdate::kHandleInUse;
                break;
            case 8:
                update = MessageAccountUpdate::kProfanity;
                break;
            default:
                break;
            }
            post(update);
        }
        break;
    case kProcessSignout:
        if (code == 0) {
            post(MessageAccountUpdate::kSignedOut);
            m_signedIn = false;
        } else {
            post(MessageAccountUpdate::kFailed, m_userName);
        }
        break;
    case kProcessUserName:
        if (code == 0) {
            // Signing in again later uses the new name.
            if (const auto* record = std::get_if<UserNameData>(&m_current->record)) {
                m_userName = wide(record->newName);
            }
            post(MessageAccountUpdate::kSignedIn);
        } else {
            // The codes have their own meaning here: 3 is a name in use, while for a sign-in 3 is
            // an unknown user without a password.
            post(code == 1 ? MessageAccountUpdate::kProfanity
                           : code == 3 ? MessageAccountUpdate::kHandleInUse : MessageAccountUpdate::kFailed);
        }
        break;
    case kProcessRegisterMatch:
        if (code == 0) {
            postMatchmaking(MessageMatchmaking::kRegistered);
            m_matchRegistered = true;
        } else {
            postMatchmaking(MessageMatchmaking::kRegisterFailed);
        }
        break;
    case kProcessDeregisterMatch:
        if (code == 0) {
            postMatchmaking(MessageMatchmaking::kDeregistered);
            // Cleared only on success; after a failed attempt the match still counts as
            // registered.
            m_matchRegistered = false;
        } else {
            postMatchmaking(MessageMatchmaking::kDeregisterFailed);
        }
        break;
    case kProcessSearchMatch:
        if (code == 0) {
            const auto* search = dynamic_cast<const SearchMatchRequest*>(&request);
            // If the process is not of the expected type, the search still ends as done, with an
            // empty list.
            postMatchmaking(MessageMatchmaking::kSearchDone,
                            search != nullptr ? search->matches : std::vector<FoundMatch>());
        } else {
            postMatchmaking(MessageMatchmaking::kSearchFailed);
        }
        break;
    default:
        break;
    }
}

} // namespace Client
