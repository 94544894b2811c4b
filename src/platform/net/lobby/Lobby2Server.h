#pragma once
#include "platform/net/PluginInterface2.h"
#include "platform/net/lobby/Lobby2Wire.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace net {

// The lobby of the service: one title with its secret key, accounts kept with salted password
// hashes, the sign-ins of the connected systems and the matches they registered. Answers every
// lobby request (lobby2::Record) to the system that sent it; a request out of shape closes that
// system's connection. What a system registered goes with its connection.
class Lobby2Server : public PluginInterface2 {
public:
    static constexpr const char* kTitleName = "Velmora4";
    static constexpr const char* kTitleSecretKey = "vakh";
    // The most matches one search answers.
    static constexpr std::size_t kMaxSearchResults = 20;

    PluginReceiveResult OnReceive(Packet* packet) override;
    void OnClosedConnection(const SystemAddress& systemAddress, RakNetGUID rakNetGUID,
                            PI2_LostConnectionReason lostConnectionReason) override;
    void OnRakPeerShutdown() override;

    // The answer to one request of the system with the GUID (also for tests without a peer): the
    // request's numbers, the result code and, for a search, the matches; its other fields blank.
    lobby2::Record answer(std::uint64_t sender, const lobby2::Record& request);
    // The handle the system is signed in with; empty when none.
    std::string signedInHandle(std::uint64_t sender) const;
    const std::vector<lobby2::Match>& matches() const { return m_matches; }

private:
    struct Account {
        std::string passwordHash; // crypt(3) form: method, salt and hash
    };

    std::uint32_t login(std::uint64_t sender, const lobby2::Record& request);
    std::uint32_t registerAccount(const lobby2::Record& request);
    std::uint32_t changeHandle(const std::string& handle, const lobby2::Record& request);
    std::uint32_t submitMatch(std::uint64_t sender, const std::string& handle, const lobby2::Record& request);
    std::uint32_t updateMatchData(const std::string& handle, const lobby2::Record& request);
    std::uint32_t joinOrLeave(const std::string& handle, const lobby2::Record& request);
    void search(const lobby2::Record& request, std::vector<lobby2::Match>& out) const;
    void dropSession(std::uint64_t sender);

    std::map<std::string, Account> m_accounts;
    std::map<std::uint64_t, std::string> m_sessions; // GUID of the system → handle
    std::vector<lobby2::Match> m_matches;          // participants[0] is the owner's handle
    std::map<std::uint32_t, std::uint64_t> m_matchOwners; // match id → GUID of the registering system
    std::uint32_t m_nextMatchId = 1;
};

} // namespace net
