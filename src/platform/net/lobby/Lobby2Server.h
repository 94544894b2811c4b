#pragma once
#include "platform/net/PluginInterface2.h"
#include "platform/net/lobby/Lobby2Wire.h"
#include "platform/net/lobby/LobbyChannel.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace net {

// Makes and checks the stored form of a password. Called on the lobby's hashing thread.
class PasswordHasher {
public:
    virtual ~PasswordHasher() = default;
    // The stored form (method, fresh salt and hash); empty when it cannot be made.
    virtual std::string hash(const std::string& password) = 0;
    virtual bool matches(const std::string& password, const std::string& stored) = 0;
};

// yescrypt through crypt(3), every byte of the hash compared.
std::shared_ptr<PasswordHasher> makeCryptHasher();

// The lobby of the service: one title with its secret key, accounts kept with salted password
// hashes, the sign-ins of the connected systems and the matches they registered. Answers every
// lobby request (lobby2::Record) to the system that sent it; a request out of shape closes that
// system's connection. What a system registered goes with its connection.
//
// Lobby messages travel sealed (LobbyChannel.h) with the service's key pair; without one, or in
// clear, none is taken and the system's connection is closed.
//
// Registrations and sign-ins hash a password, which is slow on purpose: the hashes run on a
// thread of their own, and the service thread goes on answering everybody else. A system's
// further requests wait behind its hash, in order. What one connection and one address may ask
// is limited (Limits); a request over a limit is answered L2RC_TRY_AGAIN_LATER at once.
class Lobby2Server : public PluginInterface2 {
public:
    static constexpr const char* kTitleName = "Velmora4";
    static constexpr const char* kTitleSecretKey = "vakh";
    // The most matches one search answers: the newest first, but one of each address before
    // a second of any, so that a few addresses cannot fill the answer.
    static constexpr std::size_t kMaxSearchResults = 20;

    struct Limits {
        // Registrations and sign-ins with a password (each costs a hash): a burst, then one
        // more every so many milliseconds; per connection and per address.
        std::uint32_t connectionBurst = 6;
        std::uint32_t connectionRefillMs = 5000;
        std::uint32_t addressBurst = 10;
        std::uint32_t addressRefillMs = 2000;
        // Requests of a connection waiting behind its hash; more are answered at once.
        std::size_t waitingPerConnection = 8;
        // Hashes waiting or running, service-wide.
        std::size_t hashQueue = 64;
        // Failed sign-ins, counted per account and address and per address: so many are free,
        // then each further one shuts that address's sign-ins (to the account, or to any) out
        // for a time that starts at the lock and doubles with each failure, up to maxLockMs.
        // An account's failures from an address are forgotten after a success from there, all
        // failures after failureMemoryMs without one.
        std::uint32_t accountFreeFailures = 5;
        std::uint32_t accountLockMs = 30000;
        std::uint32_t addressFreeFailures = 10;
        std::uint32_t addressLockMs = 10000;
        std::uint32_t maxLockMs = 15 * 60 * 1000;
        std::uint64_t failureMemoryMs = 24ull * 60 * 60 * 1000;
        // Failed sign-ins of an account from every address together: a burst, then one more
        // every so many milliseconds. While none is left, an address that has failed on the
        // account waits; one that has not (its owner's) is still let in.
        std::uint32_t accountWideFailures = 20;
        std::uint32_t accountWideRefillMs = 60000;
        // Matches from one address (each connection has at most one).
        std::size_t matchesPerAddress = 4;
    };
    // Milliseconds from any fixed start, never going back.
    using Clock = std::function<std::uint64_t()>;

    Lobby2Server();
    ~Lobby2Server() override;

    void setKeys(const lobby2::KeyPair& keys) { m_keys = keys; }
    const std::optional<lobby2::KeyPair>& keys() const { return m_keys; }
    void setLimits(const Limits& limits) { m_limits = limits; }
    const Limits& limits() const { return m_limits; }
    void setClock(Clock clock) { m_clock = std::move(clock); }
    // Before the first hash only.
    void setHasher(std::shared_ptr<PasswordHasher> hasher) { m_hasher = std::move(hasher); }

    // Hands out the finished hashes' answers.
    void Update() override;
    PluginReceiveResult OnReceive(Packet* packet) override;
    void OnNewConnection(const SystemAddress& systemAddress, RakNetGUID rakNetGUID, bool isIncoming) override;
    void OnClosedConnection(const SystemAddress& systemAddress, RakNetGUID rakNetGUID,
                            PI2_LostConnectionReason lostConnectionReason) override;
    void OnRakPeerShutdown() override;

    // The answer to one request of the system with the GUID, hashing at once (tests without a
    // peer): the request's numbers, the result code and, for a search, the matches; its other
    // fields blank. A system not connected counts as an address of its own.
    lobby2::Record answer(std::uint64_t sender, const lobby2::Record& request);
    // The handle the system is signed in with; empty when none.
    std::string signedInHandle(std::uint64_t sender) const;
    const std::vector<lobby2::Match>& matches() const { return m_matches; }
    // Hashes waiting or running on the hashing thread.
    std::size_t hashesPending() const { return m_pending.size(); }

private:
    class HashWorker;
    struct HashJob;
    struct HashDone;

    struct Failures {
        std::uint32_t count = 0;
        std::uint64_t last = 0;
        std::uint64_t lockedUntil = 0;
    };
    struct Bucket {
        bool started = false;
        std::uint32_t tokens = 0;
        std::uint64_t last = 0;
    };
    // An account's sign-ins from one address.
    struct Attempts {
        Failures failures;
        bool checking = false; // a sign-in's hash runs
    };
    struct Account {
        std::string passwordHash; // crypt(3) form: method, salt and hash
        std::map<std::uint64_t, Attempts> from; // by address
        Bucket failures;                        // the failures every address may still make
        std::size_t checks = 0;                 // sign-ins whose hash runs
    };
    struct Connection {
        std::uint64_t address = 0; // the IPv4 address, or a stand-in of its own
        lobby2::SecureChannel channel;
        Bucket hashes;
        bool hashing = false;
        std::deque<lobby2::Record> waiting;
    };
    struct Pending {
        std::uint64_t sender = 0;
        std::uint64_t address = 0;
        lobby2::Record request;
        std::string stored; // the hash checked against, for a sign-in
    };
    struct Owner {
        std::uint64_t guid = 0;
        std::uint64_t address = 0;
    };

    std::uint64_t now() const;
    std::uint64_t addressOf(std::uint64_t sender) const;
    Connection& connection(std::uint64_t sender);
    void closeConnection(std::uint64_t sender);
    void send(std::uint64_t sender, const lobby2::Record& answer);
    // A request taken off the wire: answered now, started hashing, or left waiting.
    void take(std::uint64_t sender, const lobby2::Record& request);
    // The answer, or none when a hash must run first (the job and what finishes it are filled).
    std::optional<lobby2::Record> begin(std::uint64_t sender, const lobby2::Record& request, HashJob& job,
                                        Pending& pending, bool queued);
    lobby2::Record finish(Pending& pending, const HashDone& done, bool connected);
    void drainWaiting(std::uint64_t sender);

    bool takeHashTokens(std::uint64_t sender, std::uint64_t address);
    bool locked(const Failures& failures) const;
    // Whether failures were counted and are not forgotten yet.
    bool failed(const Failures& failures) const;
    void fail(Failures& failures, std::uint32_t freeFailures, std::uint32_t lockMs);
    // Whether an address may try the account: not locked out from it, and when it has failed on
    // it, a failure left to the account.
    bool mayTry(Account& account, std::uint64_t address);

    std::uint32_t changeHandle(const std::string& handle, const lobby2::Record& request);
    std::uint32_t submitMatch(std::uint64_t sender, const std::string& handle, const lobby2::Record& request);
    std::uint32_t updateMatchData(const std::string& handle, const lobby2::Record& request);
    std::uint32_t joinOrLeave(const std::string& handle, const lobby2::Record& request);
    void search(const lobby2::Record& request, std::vector<lobby2::Match>& out) const;
    void removeMatches(const std::function<bool(const lobby2::Match&, const Owner&)>& which);
    void dropSession(std::uint64_t sender);
    void forgetIdle();

    std::optional<lobby2::KeyPair> m_keys;
    Limits m_limits;
    Clock m_clock;
    std::shared_ptr<PasswordHasher> m_hasher;
    std::unique_ptr<HashWorker> m_worker;
    std::map<std::uint64_t, Pending> m_pending; // by job number
    std::uint64_t m_nextJob = 1;
    std::uint64_t m_lastForgetting = 0;

    std::map<std::string, Account> m_accounts;
    std::map<std::uint64_t, std::unique_ptr<Connection>> m_connections; // by GUID
    std::map<std::uint64_t, Bucket> m_addressHashes;
    std::map<std::uint64_t, Failures> m_addressFailures;
    std::map<std::uint64_t, std::string> m_sessions; // GUID of the system → handle
    std::vector<lobby2::Match> m_matches;          // participants[0] is the owner's handle
    std::map<std::uint32_t, Owner> m_matchOwners;  // match id → the registering system
    std::uint32_t m_nextMatchId = 1;
};

} // namespace net
