#pragma once
#include "platform/net/lobby/Lobby2Wire.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Integration {

class Lobby2Callbacks;

// One lobby request and, once answered, its result: the message number, the callback number of
// the result object that waits for it and the service's result code. Each message class names
// its fields and maps them to the wire record (net::lobby2::Record) in the order the wire keeps.
class Lobby2Message {
public:
    explicit Lobby2Message(std::uint8_t messageId) : m_messageId(messageId) {}
    virtual ~Lobby2Message();

    std::uint8_t messageId() const { return m_messageId; }
    // The request's fields into the record.
    virtual void writeRequest(net::lobby2::Record& record) const = 0;
    // What the answer adds (only the searches add anything).
    virtual void readAnswer(const net::lobby2::Record&) {}
    // The result notification of this message class on the callbacks.
    virtual void callCallback(Lobby2Callbacks& callbacks) = 0;

    std::uint8_t callbackId = 0;
    std::uint32_t resultCode = net::lobby2::L2RC_SUCCESS;

private:
    std::uint8_t m_messageId;
};

class Client_Login : public Lobby2Message {
public:
    Client_Login() : Lobby2Message(net::lobby2::kClientLogin) {}
    void writeRequest(net::lobby2::Record& record) const override;
    void callCallback(Lobby2Callbacks& callbacks) override;

    std::string titleName;
    std::string titleSecretKey;
    std::string userName;
    std::string userPassword;
};

class Client_Logoff : public Lobby2Message {
public:
    Client_Logoff() : Lobby2Message(net::lobby2::kClientLogoff) {}
    void writeRequest(net::lobby2::Record&) const override {}
    void callCallback(Lobby2Callbacks& callbacks) override;
};

class Client_RegisterAccount : public Lobby2Message {
public:
    Client_RegisterAccount() : Lobby2Message(net::lobby2::kClientRegisterAccount) {}
    void writeRequest(net::lobby2::Record& record) const override;
    void callCallback(Lobby2Callbacks& callbacks) override;

    std::string userName;
    std::string password;
};

class Client_ChangeHandle : public Lobby2Message {
public:
    Client_ChangeHandle() : Lobby2Message(net::lobby2::kClientChangeHandle) {}
    void writeRequest(net::lobby2::Record& record) const override;
    void callCallback(Lobby2Callbacks& callbacks) override;

    std::string userName;
    std::string newHandle;
};

class Ranking_SubmitMatch : public Lobby2Message {
public:
    Ranking_SubmitMatch() : Lobby2Message(net::lobby2::kRankingSubmitMatch) {}
    void writeRequest(net::lobby2::Record& record) const override;
    void callCallback(Lobby2Callbacks& callbacks) override;

    std::string gameType;
    std::string titleName;
    std::string matchNote;
    std::string participant;
    bool flag = false;
    std::uint32_t values[4] = {};
    std::uint32_t furtherValue = 0;
    std::vector<std::uint8_t> binaryData;
};

// The three searches share their fields: two texts, two values; the answer lists matches.
class RankingSearch : public Lobby2Message {
public:
    using Lobby2Message::Lobby2Message;
    void writeRequest(net::lobby2::Record& record) const override;
    void readAnswer(const net::lobby2::Record& record) override;

    std::string text0;
    std::string text1;
    std::uint32_t value0 = 0;
    std::uint32_t value1 = 0;
    std::vector<net::lobby2::Match> matches;
};

class Ranking_GetMatches : public RankingSearch {
public:
    Ranking_GetMatches() : RankingSearch(net::lobby2::kRankingGetMatches) {}
    void callCallback(Lobby2Callbacks& callbacks) override;
};

class Ranking_GetUserMatch : public RankingSearch {
public:
    Ranking_GetUserMatch() : RankingSearch(net::lobby2::kRankingGetUserMatch) {}
    void callCallback(Lobby2Callbacks& callbacks) override;
};

class Ranking_GetMatchesBySubstring : public RankingSearch {
public:
    Ranking_GetMatchesBySubstring() : RankingSearch(net::lobby2::kRankingGetMatchesBySubstring) {}
    void callCallback(Lobby2Callbacks& callbacks) override;
};

class Ranking_WipeUserMatches : public Lobby2Message {
public:
    Ranking_WipeUserMatches() : Lobby2Message(net::lobby2::kRankingWipeUserMatches) {}
    void writeRequest(net::lobby2::Record& record) const override;
    void callCallback(Lobby2Callbacks& callbacks) override;

    std::string titleName;
};

class Ranking_UpdateMatchData : public Lobby2Message {
public:
    Ranking_UpdateMatchData() : Lobby2Message(net::lobby2::kRankingUpdateMatchData) {}
    void writeRequest(net::lobby2::Record& record) const override;
    void callCallback(Lobby2Callbacks& callbacks) override;

    std::string titleName;
    std::string gameType;
    std::string userName;
    bool flag = false;
    std::vector<std::uint8_t> binaryData;
};

// Joining and leaving share their fields: the title and the name of the match's host.
class RankingParticipant : public Lobby2Message {
public:
    using Lobby2Message::Lobby2Message;
    void writeRequest(net::lobby2::Record& record) const override;

    std::string titleName;
    std::string userName;
};

class Ranking_JoinMatch : public RankingParticipant {
public:
    Ranking_JoinMatch() : RankingParticipant(net::lobby2::kRankingJoinMatch) {}
    void callCallback(Lobby2Callbacks& callbacks) override;
};

class Ranking_LeaveMatch : public RankingParticipant {
public:
    Ranking_LeaveMatch() : RankingParticipant(net::lobby2::kRankingLeaveMatch) {}
    void callCallback(Lobby2Callbacks& callbacks) override;
};

// What is told of answered messages: one notification per message class, each passing on to
// messageResult unless overridden. Registered with the lobby client under its callback number.
class Lobby2Callbacks {
public:
    virtual ~Lobby2Callbacks();

    virtual void MessageResult(Client_Login* message) { messageResult(*message); }
    virtual void MessageResult(Client_Logoff* message) { messageResult(*message); }
    virtual void MessageResult(Client_RegisterAccount* message) { messageResult(*message); }
    virtual void MessageResult(Client_ChangeHandle* message) { messageResult(*message); }
    virtual void MessageResult(Ranking_SubmitMatch* message) { messageResult(*message); }
    virtual void MessageResult(Ranking_GetMatches* message) { messageResult(*message); }
    virtual void MessageResult(Ranking_GetUserMatch* message) { messageResult(*message); }
    virtual void MessageResult(Ranking_GetMatchesBySubstring* message) { messageResult(*message); }
    virtual void MessageResult(Ranking_WipeUserMatches* message) { messageResult(*message); }
    virtual void MessageResult(Ranking_UpdateMatchData* message) { messageResult(*message); }
    virtual void MessageResult(Ranking_JoinMatch* message) { messageResult(*message); }
    virtual void MessageResult(Ranking_LeaveMatch* message) { messageResult(*message); }
    virtual void messageResult(Lobby2Message&) {}

    std::uint8_t callbackId = 0;
};

// Makes the message of a number.
class Lobby2MessageFactory {
public:
    virtual ~Lobby2MessageFactory();
    // None for a number no message class has.
    virtual std::unique_ptr<Lobby2Message> Alloc(std::uint8_t messageId);
};

} // namespace Integration
