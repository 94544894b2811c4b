#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace net::lobby2 {

// The lobby requests, by message number. A request and its answer share the number.
enum MessageId : std::uint8_t {
    kClientLogin = 15,
    kClientLogoff = 16,
    kClientRegisterAccount = 17,
    kClientChangeHandle = 25,
    kRankingSubmitMatch = 48,
    kRankingGetMatches = 49,
    kRankingWipeUserMatches = 54,
    kRankingUpdateMatchData = 57,
    kRankingJoinMatch = 58,
    kRankingLeaveMatch = 59,
    kRankingGetUserMatch = 62,
    kRankingGetMatchesBySubstring = 63,
};

// Result codes of the answers.
enum ResultCode : std::uint32_t {
    L2RC_SUCCESS = 0,
    L2RC_PROFANITY_FILTER_CHECK_FAILED = 8,
    L2RC_NOT_LOGGED_IN = 11,
    L2RC_INVALID_INPUT = 12,
    L2RC_Client_Login_HANDLE_NOT_IN_USE_OR_BAD_SECRET_KEY = 47,
    L2RC_Client_Login_ALREADY_LOGGED_IN = 49,
    L2RC_Client_Login_CANCELLED = 50,
    L2RC_Client_Login_CABLE_NOT_CONNECTED = 51,
    L2RC_Client_Login_NET_NOT_CONNECTED = 52,
    L2RC_Client_Login_BAD_TITLE_OR_TITLE_SECRET_KEY = 56,
    L2RC_Client_RegisterAccount_HANDLE_ALREADY_IN_USE = 58,
    L2RC_Client_ChangeHandle_NEW_HANDLE_ALREADY_IN_USE = 70,
    L2RC_Client_ChangeHandle_HANDLE_NOT_CHANGED = 71,
    L2RC_Client_ChangeHandle_INVALID_PASSWORD = 72,
    L2RC_Ranking_SubmitMatch_TITLE_NOT_IN_USE = 109,
    L2RC_Ranking_WipeUserMatches_TITLE_NOT_IN_USE = 115,
    L2RC_Ranking_UpdateMatchData_TITLE_NOT_IN_USE = 120,
    L2RC_Ranking_UpdateMatchData_UNKNOWN_MATCH = 121,
    L2RC_Ranking_JoinMatch_UNKNOWN_MATCH = 124,
    // The service's own: a limit of the connection, its address or the account holds the request
    // back (too many sign-ins, registrations or matches, or failed sign-ins); it may be asked again
    // later.
    L2RC_TRY_AGAIN_LATER = 250,
};

// Limits of the wire form; a message beyond them is refused whole.
inline constexpr std::size_t kMaxTextBytes = 256;
inline constexpr std::size_t kMaxMatchData = 1024;
inline constexpr std::size_t kMaxMatches = 256;
inline constexpr std::size_t kMaxParticipants = 64;

// One match as the service keeps it and a search answers it.
struct Match {
    std::uint32_t id = 0;
    std::uint64_t hostGuid = 0;
    std::uint32_t value0 = 0;
    std::uint32_t value1 = 0;
    double value = 0.0;
    std::string text0;
    std::string text1;
    std::vector<std::uint8_t> data;
    std::vector<std::string> participants;

    bool operator==(const Match&) const = default;
};

// Every lobby message in one record; which fields travel depends on the message number
// (shapeOf). An answer repeats the request's callback number and adds its result code and, for
// the searches, the matches.
struct Record {
    std::uint8_t messageId = 0;
    std::uint8_t callbackId = 0;
    std::uint32_t resultCode = L2RC_SUCCESS;
    std::vector<std::string> texts;
    bool flag = false;
    std::vector<std::uint32_t> values;
    std::vector<std::uint8_t> data;
    std::vector<Match> matches;

    bool operator==(const Record&) const = default;
};

// The fields of one message: how many texts and values, whether the flag and the data travel,
// whether the answer lists matches.
struct Shape {
    std::uint8_t texts = 0;
    bool flag = false;
    std::uint8_t values = 0;
    bool data = false;
    bool matches = false;
};

// The shape of a known message number; none for any other.
std::optional<Shape> shapeOf(std::uint8_t messageId);

// The packet (identifier ID_LOBBY2_SEND_MESSAGE first): message number, callback number, result
// code (32-bit), then the shape's fields: texts as a 16-bit length and UTF-8, the flag as a byte,
// 32-bit values, the data as a 16-bit length and bytes, and in answers the matches as a 16-bit
// count of records. Little-endian. Texts, values and the data beyond the shape's count are not
// written; missing ones are written empty.
std::vector<unsigned char> encode(const Record& record, bool answer);

// The record of a packet, or none when anything is out of shape: an unknown message, a length
// past the end or over its limit, a flag other than 0 or 1, bytes left over.
std::optional<Record> decode(const unsigned char* bytes, std::size_t length, bool answer);

} // namespace net::lobby2
