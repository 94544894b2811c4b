/*
 * Implements the lobby processes as small state machines that advance by at most one state per
 * step. Sign-in makes sure of the connection, logs in and, for a name the service does not accept,
 * registers it and logs in again. MessageProcess covers the processes with one message and one
 * answer: its subclasses build the message, translate the service's result into the client's code
 * and make the request object. The search sends one or two messages and merges their matches. All
 * of them gather answers in m_result and finish through deliver(), after which stepState() is no
 * longer called.
 */
#include "services/integration/Matchmaking/Processes_Win32.h"

#include "network/NetMessage.h"
#include "network/System.h"
#include "services/integration/ClientApp.h"
#include "services/integration/ConsoleUtility_Win32.h"
#include "services/integration/Matchmaking/Lobby2Client.h"

#include <algorithm>

namespace Integration {

namespace {

using namespace net::lobby2;

// Posts the lobby event on the lobby's system and updates it at once, so that it is handled now.
void postLobbyEvent(Network::System* system, std::uint8_t code)
{
    // Without a system the event is skipped and the caller carries on, so a sign-in or sign-out
    // still delivers its success.
    if (system == nullptr) {
        return;
    }
    const auto event = Core::RefPtr<Network::NetMessage>::adopt(new Network::NetMessage(code));
    system->postMessage(*event);
    system->update();
}

int hostState(const Network::System* system)
{
    // A missing system reads as not connected, so the sign-in can deliver a connection failure
    // instead of using a null pointer.
    return system != nullptr ? system->getConnectionState(false) : Network::System::kNotConnected;
}

FoundMatch toFoundMatch(const Match& match)
{
    FoundMatch found;
    found.id = match.id;
    found.host.guid = match.hostGuid;
    found.host.systemIndex = -1;
    found.host.ping = 0;
    found.host.matchValue0 = match.value0;
    found.host.matchValue1 = match.value1;
    found.value = match.value;
    found.texts[0] = match.text0;
    found.texts[1] = match.text1;
    found.data = match.data;
    found.participants = match.participants;
    return found;
}

} // namespace

LocalSigninProcess_Win32::LocalSigninProcess_Win32(Lobby2Client* client, Network::System* system)
    : Process(kProcessLocalSignin, client, system)
{
}

StorageSelectProcess_Win32::StorageSelectProcess_Win32(Lobby2Client* client, Network::System* system)
    : Process(kProcessStorageSelect, client, system)
{
}

SaveProcess_Win32::SaveProcess_Win32(Lobby2Client* client, Network::System* system)
    : Process(kProcessSave, client, system)
{
}

// --- sign-in

SigninProcess_Win32::SigninProcess_Win32(Lobby2Client* client, Network::System* system, SigninData data)
    : Process(kProcessSignin, client, system), m_data(std::move(data)),
      m_result(client, {kClientLogin, kClientRegisterAccount})
{
}

void SigninProcess_Win32::cancel()
{
    Process::cancel();
    // stepState() has no case for this state and onConnectionNotice() returns on it, so a
    // cancelled sign-in sends and delivers nothing more.
    m_state = kCancelled;
}

void SigninProcess_Win32::deliverCode(ClientApp& client, std::uint32_t code)
{
    auto request = std::make_shared<SigninRequest>();
    // This is the latest login answer, whatever the delivered code is about. If a login is refused
    // and the registration that follows finds the name taken, the code is kHandleInUse while
    // loginResult still holds the refusal of the login.
    request->loginResult = m_loginResult;
    request->userName = m_data.userName;
    deliver(client, std::move(request), code);
}

void SigninProcess_Win32::onConnectionNotice(ClientApp& client, int notice)
{
    if (m_delivered || m_state == kCancelled) {
        return;
    }
    // The notice only changes the state; the login itself goes out with the next step. In other
    // states an accepted connection changes nothing, so a login already sent is not repeated.
    if (notice == kNoticeAccepted && m_state == kWaitConnection) {
        dropPending();
        m_state = kSendLogin;
        return;
    }
    // A connection that goes while the process waits for it or for an answer ends the wait.
    if ((notice == kNoticeLost || notice == kNoticeDisconnected) &&
        (m_state == kWaitConnection || m_state == kWaitRegistration || m_state == kWaitLogin)) {
        deliverCode(client, kConnectionFailed);
    }
}

void SigninProcess_Win32::stepState(ClientApp& client)
{
    // The longest successful path is that of a new name with a password: kSendLogin, kWaitLogin,
    // kSendRegistration, kWaitRegistration, then kSendLogin and kWaitLogin once more, ending in
    // kSignedIn.
    switch (m_state) {
    case kCheckConnection:
        switch (hostState(m_system)) {
        case Network::System::kConnecting:
            m_state = kWaitConnection;
            break;
        case Network::System::kConnected:
        // A system that is disconnecting is let through as well; if it is still in that state at
        // kWaitLogin, the wait ends there with kConnectionFailed.
        case Network::System::kDisconnecting:
            m_state = kSendLogin;
            break;
        default:
            // A connection attempt that starts is waited for; one that cannot start fails.
            if (m_system != nullptr && m_system->ensureConnected()) {
                m_state = kWaitConnection;
            } else {
                deliverCode(client, kConnectionFailed);
            }
            break;
        }
        break;
    case kWaitConnection: {
        const int state = hostState(m_system);
        // After ensureConnected() the system must have left kNotConnected by the next step, since
        // that state counts as a failed attempt here. While it is connecting, the process simply
        // stays in this state.
        if (state == Network::System::kDisconnecting || state == Network::System::kNotConnected) {
            deliverCode(client, kConnectionFailed);
        } else if (state == Network::System::kConnected) {
            // Looking at the state as well as listening for the notice means that either one is
            // enough to go on.
            m_state = kSendLogin;
        }
        break;
    }
    case kSendRegistration: {
        Client_RegisterAccount message;
        message.userName = m_data.userName;
        message.password = m_data.password;
        // Clears the slots of both message numbers, including the login refusal that led here.
        m_result.reset();
        if (!send(message, m_result)) {
            deliverCode(client, kNoClient);
            break;
        }
        m_state = kWaitRegistration;
        break;
    }
    case kWaitRegistration:
        // The connection is looked at before the answer, so an answer that is already in is passed
        // over when the system is disconnecting.
        if (hostState(m_system) == Network::System::kDisconnecting) {
            deliverCode(client, kConnectionFailed);
        } else if (m_result.received(kClientRegisterAccount)) {
            switch (m_result.code(kClientRegisterAccount)) {
            case L2RC_SUCCESS:
                // Registering does not sign the user in, so the login is sent again with the same
                // data.
                m_state = kSendLogin;
                break;
            case L2RC_PROFANITY_FILTER_CHECK_FAILED:
                deliverCode(client, kProfanity);
                break;
            case L2RC_Client_RegisterAccount_HANDLE_ALREADY_IN_USE:
                deliverCode(client, kHandleInUse);
                break;
            default:
                deliverCode(client, kRegistrationFailed);
                break;
            }
        }
        break;
    case kSendLogin: {
        Client_Login message;
        message.titleName = m_data.titleName;
        message.titleSecretKey = m_data.titleSecretKey;
        message.userName = m_data.userName;
        message.userPassword = m_data.password;
        // Needed for the second login after a registration: the slot would otherwise still hold
        // the first refusal, messageResult() would drop the new answer, and kWaitLogin would act
        // on the old one.
        m_result.reset();
        if (!send(message, m_result)) {
            deliverCode(client, kNoClient);
            break;
        }
        m_state = kWaitLogin;
        break;
    }
    case kWaitLogin:
        if (hostState(m_system) == Network::System::kDisconnecting) {
            deliverCode(client, kConnectionFailed);
        } else if (m_result.received(kClientLogin)) {
            // The slot stays filled after this, but each result either delivers or changes the
            // state, so one answer is handled once.
            onLoginResult(client, m_result.code(kClientLogin));
        }
        break;
    default:
        break;
    }
}

void SigninProcess_Win32::onLoginResult(ClientApp& client, std::uint32_t result)
{
    // Stored before the switch because deliverCode() copies it into the request.
    m_loginResult = result;
    switch (result) {
    case L2RC_SUCCESS:
        // The event is posted and handled before the delivery, so the lobby system has already
        // dealt with it when the client hears of the sign-in.
        postLobbyEvent(m_system, ConsoleUtility_Win32::kEventSignedIn);
        deliverCode(client, kSignedIn);
        break;
    case L2RC_Client_Login_HANDLE_NOT_IN_USE_OR_BAD_SECRET_KEY:
        // This code covers both an unknown name and a bad secret, so a registration settles which
        // it was: a new name is registered and logged in, an existing one comes back as
        // kHandleInUse. With an empty password no registration is tried.
        if (m_data.password.empty()) {
            deliverCode(client, kUnknownWithoutPassword);
        } else {
            m_state = kSendRegistration;
        }
        break;
    case L2RC_Client_Login_ALREADY_LOGGED_IN:
        deliverCode(client, kAlreadyLoggedIn);
        break;
    case L2RC_Client_Login_CANCELLED:
        deliverCode(client, kLoginCancelled);
        break;
    case L2RC_Client_Login_CABLE_NOT_CONNECTED:
    case L2RC_Client_Login_NET_NOT_CONNECTED:
        // Network trouble reported by the service gets the same code as a connection lost on this
        // side, so the client has one case to handle; loginResult keeps the difference.
        deliverCode(client, kConnectionFailed);
        break;
    case L2RC_Client_Login_BAD_TITLE_OR_TITLE_SECRET_KEY:
        deliverCode(client, kBadTitle);
        break;
    default:
        deliverCode(client, kOtherFailure);
        break;
    }
}

// --- one message, one answer

MessageProcess::MessageProcess(int kind, Lobby2Client* client, Network::System* system, std::uint8_t messageId,
                               std::uint32_t noClientCode)
    : Process(kind, client, system), m_messageId(messageId), m_noClientCode(noClientCode),
      m_result(client, {messageId})
{
}

void MessageProcess::stepState(ClientApp& client)
{
    // State 0 sends and state 1 waits. The message goes out once per process, so m_result needs no
    // reset.
    if (m_state == 0) {
        const std::unique_ptr<Lobby2Message> message = makeMessage();
        if (!send(*message, m_result)) {
            // The message never went out, so mapResult() has nothing to translate and the code
            // given to the constructor is used instead.
            deliver(client, makeRequest(), m_noClientCode);
            return;
        }
        // Even an answer that arrives during the send is read in the next step at the earliest.
        m_state = 1;
        return;
    }
    if (m_state == 1 && m_result.received(m_messageId)) {
        const std::uint32_t result = m_result.code(m_messageId);
        if (result == L2RC_SUCCESS) {
            // Runs before the delivery, so that its effects, such as the signed-out event, are in
            // place when the client is told.
            onSuccess();
        }
        deliver(client, makeRequest(), mapResult(result));
    }
}

SignoutProcess_Win32::SignoutProcess_Win32(Lobby2Client* client, Network::System* system)
    : MessageProcess(kProcessSignout, client, system, kClientLogoff, 4)
{
}
std::unique_ptr<Lobby2Message> SignoutProcess_Win32::makeMessage() const { return std::make_unique<Client_Logoff>(); }
// With the constructor's 4 for a message that could not be sent, the client sees 0, 2 or 4.
std::uint32_t SignoutProcess_Win32::mapResult(std::uint32_t result) const { return result == L2RC_SUCCESS ? 0 : 2; }
std::shared_ptr<ProcessCallbackBase> SignoutProcess_Win32::makeRequest() const
{
    return std::make_shared<SignoutRequest>();
}
void SignoutProcess_Win32::onSuccess() { postLobbyEvent(m_system, ConsoleUtility_Win32::kEventSignedOut); }

UpdateUserNameProcess_Win32::UpdateUserNameProcess_Win32(Lobby2Client* client, Network::System* system,
                                                         UserNameData data)
    : MessageProcess(kProcessUserName, client, system, kClientChangeHandle, 7), m_data(std::move(data))
{
}
std::unique_ptr<Lobby2Message> UpdateUserNameProcess_Win32::makeMessage() const
{
    auto message = std::make_unique<Client_ChangeHandle>();
    message->userName = m_data.currentName;
    message->newHandle = m_data.newName;
    return message;
}
std::uint32_t UpdateUserNameProcess_Win32::mapResult(std::uint32_t result) const
{
    // These numbers are the client's own codes, not the service's. They must stay distinct from
    // the 7 given to the constructor, which means that nothing was sent.
    switch (result) {
    case L2RC_SUCCESS:
        return 0;
    case L2RC_Client_ChangeHandle_NEW_HANDLE_ALREADY_IN_USE:
        return 3;
    case L2RC_Client_ChangeHandle_HANDLE_NOT_CHANGED:
        return 1;
    case L2RC_Client_ChangeHandle_INVALID_PASSWORD:
        return 2;
    default:
        return 5;
    }
}
std::shared_ptr<ProcessCallbackBase> UpdateUserNameProcess_Win32::makeRequest() const
{
    return std::make_shared<UpdateUserNameRequest>();
}

RegisterMatchProcess_Win32::RegisterMatchProcess_Win32(Lobby2Client* client, Network::System* system,
                                                       RegisterMatchData data)
    : MessageProcess(kProcessRegisterMatch, client, system, kRankingSubmitMatch, 3), m_data(std::move(data))
{
}
std::unique_ptr<Lobby2Message> RegisterMatchProcess_Win32::makeMessage() const
{
    auto message = std::make_unique<Ranking_SubmitMatch>();
    message->gameType = m_data.texts[0];
    message->titleName = m_data.texts[1];
    message->matchNote = m_data.texts[2];
    message->participant = m_data.texts[3];
    message->flag = m_data.flag;
    // Copies the whole source array, so the message's array must be at least as long; both hold
    // four values.
    std::copy(std::begin(m_data.values), std::end(m_data.values), message->values);
    message->furtherValue = m_data.furtherValue;
    // Data longer than kMaxMatchData is cut to its first bytes without an error, and shorter data
    // goes whole. Taking the smaller length also keeps the end iterator below within the vector.
    const std::size_t length = std::min(m_data.matchData.size(), kMaxMatchData);
    message->binaryData.assign(m_data.matchData.begin(), m_data.matchData.begin() + static_cast<std::ptrdiff_t>(length));
    return message;
}
std::uint32_t RegisterMatchProcess_Win32::mapResult(std::uint32_t result) const
{
    // Only a title that is not in use is told apart, as 1; any other failure is 2, and 3 is left
    // to the constructor for a message not sent.
    return result == L2RC_SUCCESS ? 0 : result == L2RC_Ranking_SubmitMatch_TITLE_NOT_IN_USE ? 1 : 2;
}
std::shared_ptr<ProcessCallbackBase> RegisterMatchProcess_Win32::makeRequest() const
{
    return std::make_shared<RegisterMatchRequest>();
}

DeregisterMatchProcess_Win32::DeregisterMatchProcess_Win32(Lobby2Client* client, Network::System* system,
                                                           DeregisterMatchData data)
    : MessageProcess(kProcessDeregisterMatch, client, system, kRankingWipeUserMatches, 2), m_data(std::move(data))
{
}
std::unique_ptr<Lobby2Message> DeregisterMatchProcess_Win32::makeMessage() const
{
    auto message = std::make_unique<Ranking_WipeUserMatches>();
    message->titleName = m_data.titleName;
    return message;
}
std::uint32_t DeregisterMatchProcess_Win32::mapResult(std::uint32_t result) const
{
    // Every failure reported by the service becomes 1; the constructor's 2 stands for a message
    // not sent.
    return result == L2RC_SUCCESS ? 0 : 1;
}
std::shared_ptr<ProcessCallbackBase> DeregisterMatchProcess_Win32::makeRequest() const
{
    return std::make_shared<DeregisterMatchRequest>();
}

UpdateMatchDataProcess_Win32::UpdateMatchDataProcess_Win32(Lobby2Client* client, Network::System* system,
                                                           UpdateMatchData data)
    : MessageProcess(kProcessUpdateMatchData, client, system, kRankingUpdateMatchData, 3), m_data(std::move(data))
{
}
std::unique_ptr<Lobby2Message> UpdateMatchDataProcess_Win32::makeMessage() const
{
    auto message = std::make_unique<Ranking_UpdateMatchData>();
    // The title comes first here and the game type second, the reverse of RegisterMatchData, so
    // the two text arrays cannot be filled by the same code.
    message->titleName = m_data.texts[0];
    message->gameType = m_data.texts[1];
    message->userName = m_data.texts[2];
    message->flag = m_data.flag;
    // The same cut as when registering a match: excess bytes are dropped and the update still goes
    // out.
    const std::size_t length = std::min(m_data.matchData.size(), kMaxMatchData);
    message->binaryData.assign(m_data.matchData.begin(), m_data.matchData.begin() + static_cast<std::ptrdiff_t>(length));
    return message;
}
std::uint32_t UpdateMatchDataProcess_Win32::mapResult(std::uint32_t result) const
{
    return result == L2RC_SUCCESS ? 0 : result == L2RC_Ranking_UpdateMatchData_TITLE_NOT_IN_USE ? 1 : 2;
}
std::shared_ptr<ProcessCallbackBase> UpdateMatchDataProcess_Win32::makeRequest() const
{
    return std::make_shared<UpdateMatchDataRequest>();
}

UpdateMatchParticipantProcess_Win32::UpdateMatchParticipantProcess_Win32(Lobby2Client* client,
                                                                         Network::System* system, ParticipantData data)
    : MessageProcess(kProcessUpdateMatchParticipant, client, system,
                     data.action == ParticipantData::kLeave ? kRankingLeaveMatch : kRankingJoinMatch, 4),
      m_data(std::move(data))
{
}
std::unique_ptr<Lobby2Message> UpdateMatchParticipantProcess_Win32::makeMessage() const
{
    std::unique_ptr<RankingParticipant> message;
    // This test must agree with the one in the constructor, which picks the number to wait for. If
    // they differed, the answer would match no slot and the process would stay in state 1. Any
    // action other than kLeave joins.
    if (m_data.action == ParticipantData::kLeave) {
        message = std::make_unique<Ranking_LeaveMatch>();
    } else {
        message = std::make_unique<Ranking_JoinMatch>();
    }
    message->titleName = m_data.texts[0];
    message->userName = m_data.texts[1];
    return message;
}
std::uint32_t UpdateMatchParticipantProcess_Win32::mapResult(std::uint32_t result) const
{
    // An unknown match is 3 and other failures are 1; the constructor's 4 means that nothing was
    // sent.
    return result == L2RC_SUCCESS ? 0 : result == L2RC_Ranking_JoinMatch_UNKNOWN_MATCH ? 3 : 1;
}
std::shared_ptr<ProcessCallbackBase> UpdateMatchParticipantProcess_Win32::makeRequest() const
{
    auto request = std::make_shared<UpdateMatchParticipantDataRequest>();
    // Joining and leaving share one process kind, so this value tells the client which it was: 0
    // for kJoin, 1 for kLeave.
    request->value = m_data.action;
    return request;
}

// --- search

SearchMatchProcess_Win32::SearchMatchProcess_Win32(Lobby2Client* client, Network::System* system,
                                                   SearchMatchData data)
    : Process(kProcessSearchMatch, client, system), m_data(std::move(data)),
      m_result(client, {kRankingGetMatches, kRankingGetUserMatch, kRankingGetMatchesBySubstring})
{
}

void SearchMatchProcess_Win32::stepState(ClientApp& client)
{
    if (m_state == 0) {
        // Checked once up front because the results of the send() calls below are not looked at.
        if (!hasFactory()) {
            deliver(client, std::make_shared<SearchMatchRequest>(), 1);
            return;
        }
        if (byUser()) {
            Ranking_GetUserMatch user;
            Ranking_GetMatchesBySubstring substring;
            // Both searches carry the same fields and report to the same m_result, which collects
            // their matches in one list. They read texts[1] and texts[2], while the search by
            // title reads texts[0] and texts[1].
            for (RankingSearch* search : {static_cast<RankingSearch*>(&user), static_cast<RankingSearch*>(&substring)}) {
                search->text0 = m_data.texts[1];
                search->text1 = m_data.texts[2];
                search->value0 = m_data.values[0];
                search->value1 = m_data.values[1];
                send(*search, m_result);
            }
        } else {
            Ranking_GetMatches search;
            search.text0 = m_data.texts[0];
            search.text1 = m_data.texts[1];
            search.value0 = m_data.values[0];
            search.value1 = m_data.values[1];
            send(search, m_result);
        }
        m_state = 1;
        return;
    }
    // The list must name just the messages sent above. m_result has slots for all three searches,
    // and waiting for one that was not sent would never end.
    std::vector<std::uint8_t> waited;
    if (byUser()) {
        waited = {kRankingGetUserMatch, kRankingGetMatchesBySubstring};
    } else {
        waited = {kRankingGetMatches};
    }
    if (m_state != 1 || !std::all_of(waited.begin(), waited.end(), [&](std::uint8_t id) { return m_result.received(id); })) {
        return;
    }
    // One failed search fails the whole process, and the matches of the other are not passed on.
    // The client can thus tell code 1 with an empty list from code 0 with an empty list, where
    // nothing was found.
    const bool failed =
        std::any_of(waited.begin(), waited.end(), [&](std::uint8_t id) { return m_result.code(id) != L2RC_SUCCESS; });
    auto request = std::make_shared<SearchMatchRequest>();
    if (!failed) {
        // A match both searches found is listed once.
        for (const Match& match : m_result.matches()) {
            // Matches are compared by id, and the one whose answer came first is kept. If the
            // first answer lists 5 and 9 and the second 9 and 12, the client gets 5, 9, 12.
            if (std::none_of(request->matches.begin(), request->matches.end(),
                             [&](const FoundMatch& found) { return found.id == match.id; })) {
                request->matches.push_back(toFoundMatch(match));
            }
        }
    }
    deliver(client, std::move(request), failed ? 1 : 0);
}

} // namespace Integration
