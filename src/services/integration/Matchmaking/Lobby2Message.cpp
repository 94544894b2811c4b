/*
 * Translates between typed lobby messages and the common Record that travels to and from the
 * service. For a request, writeRequest puts a message's fields into the record's texts, values,
 * flag and data, where a field is known by its position alone. For an answer, the factory makes
 * the type that fits the message id, and readAnswer takes over what the record holds beyond its
 * result code. callCallback then hands the message to a callback object under its concrete type.
 */
#include "services/integration/Matchmaking/Lobby2Message.h"

namespace Integration {

using net::lobby2::Record;

Lobby2Message::~Lobby2Message() = default;
Lobby2Callbacks::~Lobby2Callbacks() = default;
Lobby2MessageFactory::~Lobby2MessageFactory() = default;

// The position carries the meaning: title name 0, secret key 1, user name 2, password 3. Swapping
// two texts would still compile, but the receiver would read the wrong field. The same holds for
// the other writeRequest methods.
void Client_Login::writeRequest(Record& record) const
{
    record.texts = {titleName, titleSecretKey, userName, userPassword};
}
// Repeated in each concrete class because the type of this goes with the call; a shared version in
// a base class would pass the base type.
void Client_Login::callCallback(Lobby2Callbacks& callbacks) { callbacks.MessageResult(this); }

void Client_Logoff::callCallback(Lobby2Callbacks& callbacks) { callbacks.MessageResult(this); }

void Client_RegisterAccount::writeRequest(Record& record) const { record.texts = {userName, password}; }
void Client_RegisterAccount::callCallback(Lobby2Callbacks& callbacks) { callbacks.MessageResult(this); }

// The present name comes first and the new one second.
void Client_ChangeHandle::writeRequest(Record& record) const { record.texts = {userName, newHandle}; }
void Client_ChangeHandle::callCallback(Lobby2Callbacks& callbacks) { callbacks.MessageResult(this); }

void Ranking_SubmitMatch::writeRequest(Record& record) const
{
    record.texts = {gameType, titleName, matchNote, participant};
    record.flag = flag;
    // Five values travel in one list: the four of the array at 0 to 3, then furtherValue at 4.
    record.values = {values[0], values[1], values[2], values[3], furtherValue};
    record.data = binaryData;
}
void Ranking_SubmitMatch::callCallback(Lobby2Callbacks& callbacks) { callbacks.MessageResult(this); }

void RankingSearch::writeRequest(Record& record) const
{
    record.texts = {text0, text1};
    record.values = {value0, value1};
}
// The callback number and result code are already set by Lobby2Client::receiveAnswer, so just the
// matches are copied here. The copy lets the message outlive the record.
void RankingSearch::readAnswer(const Record& record) { matches = record.matches; }

void Ranking_GetMatches::callCallback(Lobby2Callbacks& callbacks) { callbacks.MessageResult(this); }
void Ranking_GetUserMatch::callCallback(Lobby2Callbacks& callbacks) { callbacks.MessageResult(this); }
void Ranking_GetMatchesBySubstring::callCallback(Lobby2Callbacks& callbacks) { callbacks.MessageResult(this); }

void Ranking_WipeUserMatches::writeRequest(Record& record) const { record.texts = {titleName}; }
void Ranking_WipeUserMatches::callCallback(Lobby2Callbacks& callbacks) { callbacks.MessageResult(this); }

void Ranking_UpdateMatchData::writeRequest(Record& record) const
{
    // The title comes before the game type here, the other way round from Ranking_SubmitMatch, so
    // the two lists cannot be shared.
    record.texts = {titleName, gameType, userName};
    record.flag = flag;
    record.data = binaryData;
}
void Ranking_UpdateMatchData::callCallback(Lobby2Callbacks& callbacks) { callbacks.MessageResult(this); }

// Title first, then user; joining and leaving are told apart by the message id, not by these
// texts.
void RankingParticipant::writeRequest(Record& record) const { record.texts = {titleName, userName}; }
void Ranking_JoinMatch::callCallback(Lobby2Callbacks& callbacks) { callbacks.MessageResult(this); }
void Ranking_LeaveMatch::callCallback(Lobby2Callbacks& callbacks) { callbacks.MessageResult(this); }

// Makes an empty message for an incoming answer, owned by the caller, who fills it from the
// record. Sending does not pass through here, so a new message type without a case could still be
// sent, but its answer would get nullptr and be dropped by Lobby2Client::receiveAnswer.
std::unique_ptr<Lobby2Message> Lobby2MessageFactory::Alloc(std::uint8_t messageId)
{
    switch (messageId) {
    case net::lobby2::kClientLogin:
        return std::make_unique<Client_Login>();
    case net::lobby2::kClientLogoff:
        return std::make_unique<Client_Logoff>();
    case net::lobby2::kClientRegisterAccount:
        return std::make_unique<Client_RegisterAccount>();
    case net::lobby2::kClientChangeHandle:
        return std::make_unique<Client_ChangeHandle>();
    case net::lobby2::kRankingSubmitMatch:
        return std::make_unique<Ranking_SubmitMatch>();
    case net::lobby2::kRankingGetMatches:
        return std::make_unique<Ranking_GetMatches>();
    case net::lobby2::kRankingGetUserMatch:
        return std::make_unique<Ranking_GetUserMatch>();
    case net::lobby2::kRankingGetMatchesBySubstring:
        return std::make_unique<Ranking_GetMatchesBySubstring>();
    case net::lobby2::kRankingWipeUserMatches:
        return std::make_unique<Ranking_WipeUserMatches>();
    case net::lobby2::kRankingUpdateMatchData:
        return std::make_unique<Ranking_UpdateMatchData>();
    case net::lobby2::kRankingJoinMatch:
        return std::make_unique<Ranking_JoinMatch>();
    case net::lobby2::kRankingLeaveMatch:
        return std::make_unique<Ranking_LeaveMatch>();
    default:
        return nullptr;
    }
}

} // namespace Integration
