#pragma once
#include "core/RefPtr.h"
#include "core/WideString.h"
#include "network/LobbyAddress.h"
#include "services/integration/ClientApp.h"
#include "services/integration/Matchmaking/ProcessRequests.h"

#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <variant>

namespace Integration {
class ConsoleUtility_Win32;
} // namespace Integration

namespace Client {

class ClientData;

// What the game puts into the registration of its hosted match (the GUID comes from the game's
// own connection, the name from the account).
struct MatchRegistration {
    bool flag = false;
    std::uint32_t values[2] = {};
    std::uint8_t colour = 255; // none
    std::uint32_t gameValue = 0;
    bool matchFlag = false;
    std::uint32_t furtherValue = 0;
};

// The client of the lobby service: screens and the game queue lobby requests here; they run one
// at a time as lobby processes of the console utility, their results become MessageAccountUpdate
// and MessageMatchmaking on the client's queue, and a sign-in lost during a game is renewed.
class MainApp : public Integration::ClientApp {
public:
    static constexpr const char* kTitleName = "Velmora4";
    static constexpr const char* kTitleSecretKey = "vakh";
    static constexpr const char* kAll = "all";
    static constexpr std::uint16_t kFirstLocalPort = 60045;
    static constexpr std::uint32_t kTimeoutMs = 5000;
    static constexpr float kRetrySeconds = 5.0f;
    static constexpr std::uint32_t kSearchResults = 20;
    static constexpr std::uint32_t kReportChannel = 666;

    enum State : int { kIdle = 0, kConnecting = 1, kConnected = 2, kResigning = 3 };

    MainApp();
    ~MainApp() override;
    MainApp(const MainApp&) = delete;
    MainApp& operator=(const MainApp&) = delete;

    // Takes the console utility from the client's platform; true.
    bool init(ClientData* client);
    // One frame with the frame time in seconds.
    void update(float seconds);
    // Drops every request and releases the console utility.
    void shutdown();

    void requestSignIn(const std::string& user);
    void requestSignInWithPassword(const std::string& user, const std::string& password);
    void requestSignOut();
    void requestUserName(const std::string& newName);
    void requestRegisterMatch(const MatchRegistration& match);
    void requestDeregisterMatch();
    // By the user name when one is given, else every match of the title.
    void requestSearch(const std::string& user);
    // Updates the hosted match with the data of its registration.
    void requestUpdateMatchData();
    // Joins (flag true) or leaves the match of the named host.
    void requestParticipant(const std::string& name, bool flag);

    bool onProcessResult(int kind, std::uint32_t code,
                         const std::shared_ptr<Integration::ProcessCallbackBase>& request) override;
    void onProcessEnded(int, bool) override {}

    // The lobby server; read from "/ini/lobby.ini" at init unless set before.
    void setLobbyAddress(const Network::LobbyAddress& address) { m_address = address; }

    State state() const { return m_state; }
    bool isSignedIn() const { return m_signedIn; }
    bool isMatchRegistered() const { return m_matchRegistered; }
    const Core::WideString& signedInName() const { return m_userName; }
    std::size_t queuedRequests() const { return m_queue.size() + (m_current ? 1 : 0); }
    // The kinds of the current request and then the queued ones.
    std::vector<int> requestKinds() const;

protected:
    // Whether the client shows a game (the state manager's game states); the re-sign-in is
    // tried only there.
    virtual bool isInGame() const;

private:
    enum Status : int { kWaiting = 0, kRunning = 1, kAnswered = 2, kFailed = 3 };
    using StartRecord =
        std::variant<std::monostate, Integration::SigninData, Integration::UserNameData, Integration::RegisterMatchData,
                     Integration::DeregisterMatchData, Integration::SearchMatchData, Integration::UpdateMatchData,
                     Integration::ParticipantData>;
    struct Request {
        int kind = 0;
        Status status = kWaiting;
        StartRecord record;
    };

    void append(int kind, StartRecord record);
    void run();
    void fail(const Request& request);
    void failAll();
    void post(std::uint32_t accountCode, const Core::WideString& name = Core::WideString());
    void postMatchmaking(std::uint32_t code, std::vector<Integration::FoundMatch> matches = {});
    void cancelProcess();
    void lostSignIn();
    void handleResult(int kind, std::uint32_t code, Integration::ProcessCallbackBase& request);
    Integration::RegisterMatchData registrationRecord() const;
    std::string accountName() const;

    std::deque<std::unique_ptr<Request>> m_queue;
    std::unique_ptr<Request> m_current;
    ClientData* m_client = nullptr;
    State m_state = kIdle;
    Core::WideString m_userName;
    std::string m_password; // of the sign-in, for signing in again
    Core::RefPtr<Integration::ConsoleUtility_Win32> m_utility;
    float m_now = 0.0f;
    float m_retryDeadline = 0.0f;
    bool m_signedIn = false;
    bool m_matchRegistered = false;
    std::int32_t m_retriesLeft = 0;
    std::uint16_t m_localPort = kFirstLocalPort;
    std::optional<Network::LobbyAddress> m_address;
    MatchRegistration m_match;
};

} // namespace Client
