#pragma once
#include "network/RemotePeer.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Integration {

// The kinds of lobby processes (also what a client hears with each result).
enum ProcessKind : int {
    kProcessLocalSignin = 0,
    kProcessSignin = 1,
    kProcessSignout = 2,
    kProcessUserName = 5,
    kProcessStorageSelect = 6,
    kProcessSave = 7,
    kProcessRegisterMatch = 8,
    kProcessDeregisterMatch = 9,
    kProcessSearchMatch = 10,
    kProcessUpdateMatchData = 11,
    kProcessUpdateMatchParticipant = 12,
    kProcessNone = 13,
};

// Start records of the processes.
struct SigninData {
    std::string titleName;
    std::string titleSecretKey;
    std::string userName;
    std::string password;
};

struct UserNameData {
    std::string currentName;
    std::string newName;
};

struct RegisterMatchData {
    std::string texts[4];
    bool flag = false;
    std::uint32_t values[4] = {};
    std::vector<std::uint8_t> matchData; // at most 1024 bytes
    std::uint32_t furtherValue = 0;
};

struct DeregisterMatchData {
    std::string titleName;
};

struct SearchMatchData {
    static constexpr std::int32_t kByUser = 1;
    std::int32_t mode = 0; // kByUser, else by title
    std::string texts[3];
    std::uint32_t values[2] = {};
};

struct UpdateMatchData {
    std::string texts[3];
    bool flag = false;
    std::vector<std::uint8_t> matchData; // at most 1024 bytes
};

struct ParticipantData {
    static constexpr std::int32_t kJoin = 0;
    static constexpr std::int32_t kLeave = 1;
    std::int32_t action = kJoin;
    std::string texts[2];
};

// A match a search found.
struct FoundMatch {
    std::uint32_t id = 0;
    Network::RemotePeer host; // GUID, system index -1, ping 0 and the match's two values
    double value = 0.0;
    std::string texts[2];
    std::vector<std::uint8_t> data;
    std::vector<std::string> participants;
};

// What a process hands the client with its result. Both sides hold it while status is
// kBothHold; the client lets go by setting kClientDone, the process by setting kProcessDropped.
struct ProcessCallbackBase {
    static constexpr std::int32_t kBothHold = 0;
    static constexpr std::int32_t kClientDone = 1;
    static constexpr std::int32_t kProcessDropped = 2;

    virtual ~ProcessCallbackBase() = default;

    std::int32_t status = kBothHold;
    std::uint32_t code = 0;
};

struct SigninRequest : ProcessCallbackBase {
    std::uint32_t loginResult = 0; // the service's answer to the login
    std::string userName;           // the name signed in with
};
struct SignoutRequest : ProcessCallbackBase {};
struct UpdateUserNameRequest : ProcessCallbackBase {};
struct RegisterMatchRequest : ProcessCallbackBase {};
struct DeregisterMatchRequest : ProcessCallbackBase {};
struct SearchMatchRequest : ProcessCallbackBase {
    std::vector<FoundMatch> matches;
};
struct UpdateMatchDataRequest : ProcessCallbackBase {};
struct UpdateMatchParticipantDataRequest : ProcessCallbackBase {
    std::int32_t value = 0;
};

} // namespace Integration
