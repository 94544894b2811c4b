#include "platform/net/lobby/Lobby2Server.h"

#include "platform/net/MessageIdentifiers.h"
#include "platform/net/RakPeerInterface.h"

#include <crypt.h>

#include <algorithm>
#include <cctype>
#include <memory>

namespace net {

namespace {

using namespace lobby2;

constexpr std::size_t kMaxHandleBytes = 32;

// A fresh salt for every password; the hash keeps its method and salt in front.
std::string hashPassword(const std::string& password)
{
    char setting[CRYPT_GENSALT_OUTPUT_SIZE];
    if (crypt_gensalt_rn("$y$", 0, nullptr, 0, setting, sizeof setting) == nullptr) {
        return {};
    }
    auto data = std::make_unique<crypt_data>();
    const char* hash = crypt_rn(password.c_str(), setting, data.get(), sizeof *data);
    return hash != nullptr && hash[0] != '*' ? std::string(hash) : std::string();
}

bool passwordMatches(const std::string& password, const std::string& stored)
{
    if (stored.empty()) {
        return false;
    }
    auto data = std::make_unique<crypt_data>();
    const char* hash = crypt_rn(password.c_str(), stored.c_str(), data.get(), sizeof *data);
    if (hash == nullptr || std::char_traits<char>::length(hash) != stored.size()) {
        return false;
    }
    // Every byte compared, so the time does not tell where the first difference lies.
    unsigned char difference = 0;
    for (std::size_t i = 0; i < stored.size(); ++i) {
        difference |= static_cast<unsigned char>(hash[i] ^ stored[i]);
    }
    return difference == 0;
}

bool isValidHandle(const std::string& handle)
{
    if (handle.empty() || handle.size() > kMaxHandleBytes) {
        return false;
    }
    return std::none_of(handle.begin(), handle.end(),
                        [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; });
}

bool containsIgnoringCase(const std::string& text, const std::string& part)
{
    const auto lower = [](char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); };
    return std::search(text.begin(), text.end(), part.begin(), part.end(),
                       [&](char a, char b) { return lower(a) == lower(b); }) != text.end();
}

} // namespace

PluginReceiveResult Lobby2Server::OnReceive(Packet* packet)
{
    if (packet->length == 0 || packet->data[0] != ID_LOBBY2_SEND_MESSAGE || packet->wasGeneratedLocally) {
        return RR_CONTINUE_PROCESSING;
    }
    const std::optional<Record> request = decode(packet->data, packet->length, false);
    if (!request) {
        // Out of shape: the system is not a lobby client that can be answered.
        dropSession(packet->guid.g);
        rakPeerInterface->CloseConnection(packet->guid, true, 0, LOW_PRIORITY);
        return RR_STOP_PROCESSING_AND_DEALLOCATE;
    }
    const std::vector<unsigned char> bytes = encode(answer(packet->guid.g, *request), true);
    rakPeerInterface->Send(reinterpret_cast<const char*>(bytes.data()), static_cast<int>(bytes.size()),
                           HIGH_PRIORITY, RELIABLE_ORDERED, 0, packet->guid, false);
    return RR_STOP_PROCESSING_AND_DEALLOCATE;
}

void Lobby2Server::OnClosedConnection(const SystemAddress&, RakNetGUID rakNetGUID, PI2_LostConnectionReason)
{
    dropSession(rakNetGUID.g);
}

void Lobby2Server::OnRakPeerShutdown()
{
    m_sessions.clear();
    m_matches.clear();
    m_matchOwners.clear();
}

void Lobby2Server::dropSession(std::uint64_t sender)
{
    m_sessions.erase(sender);
    for (auto owner = m_matchOwners.begin(); owner != m_matchOwners.end();) {
        if (owner->second != sender) {
            ++owner;
            continue;
        }
        std::erase_if(m_matches, [&](const Match& match) { return match.id == owner->first; });
        owner = m_matchOwners.erase(owner);
    }
}

std::string Lobby2Server::signedInHandle(std::uint64_t sender) const
{
    const auto session = m_sessions.find(sender);
    return session != m_sessions.end() ? session->second : std::string();
}

Record Lobby2Server::answer(std::uint64_t sender, const Record& given)
{
    // Every field the message has is there (a decoded record has them all already).
    Record request = given;
    const std::optional<Shape> known = shapeOf(given.messageId);
    if (known) {
        request.texts.resize(known->texts);
        request.values.resize(known->values);
    }
    // The answer repeats no field of the request (the login's password stays where it was sent).
    Record reply;
    reply.messageId = request.messageId;
    reply.callbackId = request.callbackId;
    if (!known) {
        reply.resultCode = L2RC_INVALID_INPUT;
        return reply;
    }
    reply.texts.resize(known->texts);
    reply.values.resize(known->values);
    if (request.messageId == kClientLogin) {
        reply.resultCode = login(sender, request);
        return reply;
    }
    if (request.messageId == kClientRegisterAccount) {
        reply.resultCode = registerAccount(request);
        return reply;
    }
    const std::string handle = signedInHandle(sender);
    if (handle.empty()) {
        reply.resultCode = L2RC_NOT_LOGGED_IN;
        return reply;
    }
    const auto text = [&](std::size_t i) -> const std::string& { return request.texts.at(i); };
    switch (request.messageId) {
    case kClientLogoff:
        dropSession(sender);
        reply.resultCode = L2RC_SUCCESS;
        break;
    case kClientChangeHandle:
        reply.resultCode = changeHandle(handle, request);
        if (reply.resultCode == L2RC_SUCCESS) {
            m_sessions[sender] = text(1);
        }
        break;
    case kRankingSubmitMatch:
        reply.resultCode = submitMatch(sender, handle, request);
        break;
    case kRankingWipeUserMatches:
        if (text(0) != kTitleName) {
            reply.resultCode = L2RC_Ranking_WipeUserMatches_TITLE_NOT_IN_USE;
            break;
        }
        for (const Match& match : m_matches) {
            if (match.participants.front() == handle) {
                m_matchOwners.erase(match.id);
            }
        }
        std::erase_if(m_matches, [&](const Match& match) { return match.participants.front() == handle; });
        reply.resultCode = L2RC_SUCCESS;
        break;
    case kRankingUpdateMatchData:
        reply.resultCode = updateMatchData(handle, request);
        break;
    case kRankingJoinMatch:
    case kRankingLeaveMatch:
        reply.resultCode = joinOrLeave(handle, request);
        break;
    case kRankingGetMatches:
    case kRankingGetUserMatch:
    case kRankingGetMatchesBySubstring:
        search(request, reply.matches);
        reply.resultCode = L2RC_SUCCESS;
        break;
    default:
        reply.resultCode = L2RC_INVALID_INPUT;
        break;
    }
    return reply;
}

std::uint32_t Lobby2Server::login(std::uint64_t sender, const Record& request)
{
    const std::string& title = request.texts.at(0);
    const std::string& key = request.texts.at(1);
    const std::string& handle = request.texts.at(2);
    const std::string& password = request.texts.at(3);
    if (title != kTitleName || key != kTitleSecretKey) {
        return L2RC_Client_Login_BAD_TITLE_OR_TITLE_SECRET_KEY;
    }
    const auto account = m_accounts.find(handle);
    if (account == m_accounts.end() || !passwordMatches(password, account->second.passwordHash)) {
        return L2RC_Client_Login_HANDLE_NOT_IN_USE_OR_BAD_SECRET_KEY;
    }
    for (const auto& [guid, signedIn] : m_sessions) {
        if (signedIn == handle && guid != sender) {
            return L2RC_Client_Login_ALREADY_LOGGED_IN;
        }
    }
    m_sessions[sender] = handle;
    return L2RC_SUCCESS;
}

std::uint32_t Lobby2Server::registerAccount(const Record& request)
{
    const std::string& handle = request.texts.at(0);
    if (!isValidHandle(handle)) {
        return L2RC_INVALID_INPUT;
    }
    if (m_accounts.count(handle) != 0) {
        return L2RC_Client_RegisterAccount_HANDLE_ALREADY_IN_USE;
    }
    Account account{hashPassword(request.texts.at(1))};
    if (account.passwordHash.empty()) {
        return L2RC_INVALID_INPUT;
    }
    m_accounts.emplace(handle, std::move(account));
    return L2RC_SUCCESS;
}

std::uint32_t Lobby2Server::changeHandle(const std::string& handle, const Record& request)
{
    const std::string& current = request.texts.at(0);
    const std::string& wanted = request.texts.at(1);
    // Only the signed-in account can be renamed.
    if (current != handle || wanted == handle) {
        return L2RC_Client_ChangeHandle_HANDLE_NOT_CHANGED;
    }
    if (!isValidHandle(wanted)) {
        return L2RC_INVALID_INPUT;
    }
    if (m_accounts.count(wanted) != 0) {
        return L2RC_Client_ChangeHandle_NEW_HANDLE_ALREADY_IN_USE;
    }
    auto node = m_accounts.extract(handle);
    node.key() = wanted;
    m_accounts.insert(std::move(node));
    for (Match& match : m_matches) {
        for (std::string& name : match.participants) {
            if (name == handle) {
                name = wanted;
            }
        }
    }
    return L2RC_SUCCESS;
}

std::uint32_t Lobby2Server::submitMatch(std::uint64_t sender, const std::string& handle, const Record& request)
{
    if (request.texts.at(1) != kTitleName) {
        return L2RC_Ranking_SubmitMatch_TITLE_NOT_IN_USE;
    }
    // One match per account: registering again replaces it.
    for (const Match& match : m_matches) {
        if (match.participants.front() == handle) {
            m_matchOwners.erase(match.id);
        }
    }
    std::erase_if(m_matches, [&](const Match& match) { return match.participants.front() == handle; });
    Match match;
    match.id = m_nextMatchId++;
    match.hostGuid = static_cast<std::uint64_t>(request.values.at(0)) |
                     (static_cast<std::uint64_t>(request.values.at(1)) << 32);
    match.value0 = request.values.at(2);
    match.value1 = request.values.at(3);
    match.value = static_cast<double>(request.values.at(4));
    match.text0 = request.texts.at(0);
    match.text1 = request.texts.at(2);
    match.data = request.data;
    // The participant is whoever is signed in, whatever name the request gives.
    match.participants.push_back(handle);
    m_matchOwners[match.id] = sender;
    m_matches.push_back(std::move(match));
    return L2RC_SUCCESS;
}

std::uint32_t Lobby2Server::updateMatchData(const std::string& handle, const Record& request)
{
    if (request.texts.at(0) != kTitleName) {
        return L2RC_Ranking_UpdateMatchData_TITLE_NOT_IN_USE;
    }
    for (Match& match : m_matches) {
        if (match.participants.front() == handle) {
            match.data = request.data;
            return L2RC_SUCCESS;
        }
    }
    return L2RC_Ranking_UpdateMatchData_UNKNOWN_MATCH;
}

std::uint32_t Lobby2Server::joinOrLeave(const std::string& handle, const Record& request)
{
    if (request.texts.at(0) != kTitleName) {
        return L2RC_INVALID_INPUT;
    }
    // The match is the one the named account registered.
    const std::string& host = request.texts.at(1);
    for (Match& match : m_matches) {
        if (match.participants.front() != host) {
            continue;
        }
        auto& names = match.participants;
        const auto own = std::find(names.begin() + 1, names.end(), handle);
        if (request.messageId == kRankingLeaveMatch) {
            if (own != names.end()) {
                names.erase(own);
            }
        } else if (own == names.end() && handle != host && names.size() < kMaxParticipants) {
            names.push_back(handle);
        }
        return L2RC_SUCCESS;
    }
    return L2RC_Ranking_JoinMatch_UNKNOWN_MATCH;
}

void Lobby2Server::search(const Record& request, std::vector<Match>& out) const
{
    const bool byTitle = request.messageId == kRankingGetMatches;
    const std::string& title = request.texts.at(byTitle ? 1 : 0);
    if (title != kTitleName) {
        return;
    }
    const std::size_t wanted = byTitle ? std::min<std::size_t>(request.values.at(0), kMaxSearchResults)
                                       : kMaxSearchResults;
    const std::string& name = request.texts.at(1);
    // The newest first.
    for (auto match = m_matches.rbegin(); match != m_matches.rend() && out.size() < wanted; ++match) {
        bool found = byTitle;
        if (request.messageId == kRankingGetUserMatch) {
            found = match->participants.front() == name;
        } else if (request.messageId == kRankingGetMatchesBySubstring) {
            found = std::any_of(match->participants.begin(), match->participants.end(),
                                [&](const std::string& participant) { return containsIgnoringCase(participant, name); });
        }
        if (found) {
            out.push_back(*match);
        }
    }
}

} // namespace net
