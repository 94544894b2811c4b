/*
 * Defines the units of work the client runs to sign in and out, rename a user and handle matches.
 * Control enters through stepState(), and setting m_delivered marks a process as finished. The
 * three local classes set it at once. MessageProcess keeps the stepping in one place and leaves
 * the message, the mapping of the answer and the request object to hooks of its derived classes.
 * Sign-in and match search derive from Process directly, because they can need more than one
 * message.
 */
#pragma once
#include "services/integration/Matchmaking/Process.h"
#include "services/integration/Matchmaking/ProcessRequests.h"

#include <memory>

namespace Integration {

// Processes without lobby messages: they finish at their first step.
class LocalSigninProcess_Win32 : public Process {
public:
    LocalSigninProcess_Win32(Lobby2Client* client, Network::System* system);

protected:
    // Only the flag is set: the client is not used and no result is written here.
    void stepState(ClientApp&) override { m_delivered = true; }
};

class StorageSelectProcess_Win32 : public Process {
public:
    StorageSelectProcess_Win32(Lobby2Client* client, Network::System* system);

protected:
    void stepState(ClientApp&) override { m_delivered = true; }
};

class SaveProcess_Win32 : public Process {
public:
    SaveProcess_Win32(Lobby2Client* client, Network::System* system);

protected:
    void stepState(ClientApp&) override { m_delivered = true; }
};

// Signs in: waits for the lobby connection, logs in and, when the service does not know the
// name, registers the account and logs in again.
class SigninProcess_Win32 : public Process {
public:
    // The numbers do not give the order of the run. Going by the sequence above, a name the
    // service does not know passes login (4, 5), then registration (2, 3), then login again (4,
    // 5). The wait state has the number after its check or send state; kCancelled stands apart at
    // 10.
    enum State : int {
        kCheckConnection = 0,
        kWaitConnection = 1,
        kSendRegistration = 2,
        kWaitRegistration = 3,
        kSendLogin = 4,
        kWaitLogin = 5,
        kCancelled = 10,
    };

    // Result codes.
    static constexpr std::uint32_t kSignedIn = 0;
    static constexpr std::uint32_t kLoginCancelled = 1;
    static constexpr std::uint32_t kBadTitle = 2;
    static constexpr std::uint32_t kUnknownWithoutPassword = 3;
    static constexpr std::uint32_t kConnectionFailed = 4;
    static constexpr std::uint32_t kAlreadyLoggedIn = 5;
    static constexpr std::uint32_t kHandleInUse = 6;
    static constexpr std::uint32_t kRegistrationFailed = 7;
    static constexpr std::uint32_t kProfanity = 8;
    static constexpr std::uint32_t kNoClient = 9;
    // The state kCancelled is 10 as well. State is an unscoped enum and converts to an integer
    // without a cast, so handing kCancelled to deliverCode() would compile and mean kOtherFailure;
    // the code for a cancelled login is kLoginCancelled, 1.
    static constexpr std::uint32_t kOtherFailure = 10;

    SigninProcess_Win32(Lobby2Client* client, Network::System* system, SigninData data);

    void cancel() override;
    void onConnectionNotice(ClientApp& client, int notice) override;

protected:
    void stepState(ClientApp& client) override;

private:
    void deliverCode(ClientApp& client, std::uint32_t code);
    void onLoginResult(ClientApp& client, std::uint32_t result);

    // Has to stay intact after the first login message, since registration and the second login
    // need the same data in later steps.
    SigninData m_data;
    ProcessResult m_result;
    // Starts at 0, so the value alone cannot tell "no answer yet" from an answer of 0.
    std::uint32_t m_loginResult = 0;
};

// A process of one request and one answer: the message, what it maps the answer to and the
// code it delivers when there is no lobby client.
class MessageProcess : public Process {
public:
    MessageProcess(int kind, Lobby2Client* client, Network::System* system, std::uint8_t messageId,
                   std::uint32_t noClientCode);

protected:
    void stepState(ClientApp& client) override;
    // The caller becomes the owner of the message. The hook is const and takes no arguments, so
    // what goes into the message has to be stored in the process beforehand.
    virtual std::unique_ptr<Lobby2Message> makeMessage() const = 0;
    virtual std::uint32_t mapResult(std::uint32_t result) const = 0;
    virtual std::shared_ptr<ProcessCallbackBase> makeRequest() const = 0;
    // Empty by default, so a derived class overrides it only when success needs a follow-up; here
    // SignoutProcess_Win32 does.
    virtual void onSuccess() {}

    std::uint8_t m_messageId;
    std::uint32_t m_noClientCode;
    ProcessResult m_result;
};

class SignoutProcess_Win32 : public MessageProcess {
public:
    SignoutProcess_Win32(Lobby2Client* client, Network::System* system);

protected:
    std::unique_ptr<Lobby2Message> makeMessage() const override;
    std::uint32_t mapResult(std::uint32_t result) const override;
    std::shared_ptr<ProcessCallbackBase> makeRequest() const override;
    // Tells the lobby connection that the sign-in is gone.
    void onSuccess() override;
};

class UpdateUserNameProcess_Win32 : public MessageProcess {
public:
    UpdateUserNameProcess_Win32(Lobby2Client* client, Network::System* system, UserNameData data);

protected:
    std::unique_ptr<Lobby2Message> makeMessage() const override;
    std::uint32_t mapResult(std::uint32_t result) const override;
    std::shared_ptr<ProcessCallbackBase> makeRequest() const override;

private:
    // The way from the constructor to makeMessage() and makeRequest(), which take no arguments.
    // The match and participant processes below keep their data for the same reason.
    UserNameData m_data;
};

class RegisterMatchProcess_Win32 : public MessageProcess {
public:
    RegisterMatchProcess_Win32(Lobby2Client* client, Network::System* system, RegisterMatchData data);

protected:
    std::unique_ptr<Lobby2Message> makeMessage() const override;
    std::uint32_t mapResult(std::uint32_t result) const override;
    std::shared_ptr<ProcessCallbackBase> makeRequest() const override;

private:
    RegisterMatchData m_data;
};

class DeregisterMatchProcess_Win32 : public MessageProcess {
public:
    DeregisterMatchProcess_Win32(Lobby2Client* client, Network::System* system, DeregisterMatchData data);

protected:
    std::unique_ptr<Lobby2Message> makeMessage() const override;
    std::uint32_t mapResult(std::uint32_t result) const override;
    std::shared_ptr<ProcessCallbackBase> makeRequest() const override;

private:
    DeregisterMatchData m_data;
};

class UpdateMatchDataProcess_Win32 : public MessageProcess {
public:
    UpdateMatchDataProcess_Win32(Lobby2Client* client, Network::System* system, UpdateMatchData data);

protected:
    std::unique_ptr<Lobby2Message> makeMessage() const override;
    std::uint32_t mapResult(std::uint32_t result) const override;
    std::shared_ptr<ProcessCallbackBase> makeRequest() const override;

private:
    UpdateMatchData m_data;
};

class UpdateMatchParticipantProcess_Win32 : public MessageProcess {
public:
    UpdateMatchParticipantProcess_Win32(Lobby2Client* client, Network::System* system, ParticipantData data);

protected:
    std::unique_ptr<Lobby2Message> makeMessage() const override;
    std::uint32_t mapResult(std::uint32_t result) const override;
    std::shared_ptr<ProcessCallbackBase> makeRequest() const override;

private:
    ParticipantData m_data;
};

// Searches by title (one message) or by user (two messages, finished when both are answered).
class SearchMatchProcess_Win32 : public Process {
public:
    SearchMatchProcess_Win32(Lobby2Client* client, Network::System* system, SearchMatchData data);

protected:
    void stepState(ClientApp& client) override;

private:
    // A mode other than kByUser gives false and so counts as a search by title; a mode added to
    // SearchMatchData needs its own test.
    bool byUser() const { return m_data.mode == SearchMatchData::kByUser; }

    SearchMatchData m_data;
    ProcessResult m_result;
};

} // namespace Integration
