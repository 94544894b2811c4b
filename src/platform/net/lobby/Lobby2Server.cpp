/*
 * Answers the lobby requests of connected clients: accounts, sign-in and a list of registered
 * matches. A packet that opens on its connection's sealed channel goes from OnReceive through take
 * to begin, which replies at once or, for a login or registration, prepares a password job for a
 * worker thread. Update later collects the result, finish settles it and send seals the reply, so
 * without regular calls to Update those two requests stay unanswered. Meanwhile the connection's
 * further requests wait their turn. The worker sees jobs and results only; accounts, sessions and
 * matches stay on the calling side and have no lock.
 */
#include "platform/net/lobby/Lobby2Server.h"

#include "platform/net/MessageIdentifiers.h"
#include "platform/net/RakPeerInterface.h"

#include <crypt.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <set>
#include <thread>
#include <utility>

namespace net {

namespace {

using namespace lobby2;

// Counted in bytes, so a handle with multi-byte characters holds fewer than 32 of them.
constexpr std::size_t kMaxHandleBytes = 32;
// A system that is not connected (tests without a peer) counts as an address of its own.
constexpr std::uint64_t kOwnAddress = 1ull << 63;
// How often the idle limits are cleared out.
constexpr std::uint64_t kForgetEveryMs = 60 * 1000;

// Keeps no state between calls, so the worker thread and a direct answer() can use the same object
// at once.
class CryptHasher : public PasswordHasher {
public:
    // A fresh salt for every password; the hash keeps its method and salt in front.
    std::string hash(const std::string& password) override
    {
        // The null random source makes the library draw the salt from the system, and the cost 0
        // takes the method's default. An empty result stands for failure, which finish turns into
        // a refused registration.
        char setting[CRYPT_GENSALT_OUTPUT_SIZE];
        if (crypt_gensalt_rn("$y$", 0, nullptr, 0, setting, sizeof setting) == nullptr) {
            return {};
        }
        // On the heap because crypt_data is tens of kilobytes; make_unique also zeroes it, which
        // the library wants before its first use.
        auto data = std::make_unique<crypt_data>();
        const char* hash = crypt_rn(password.c_str(), setting, data.get(), sizeof *data);
        return hash != nullptr && hash[0] != '*' ? std::string(hash) : std::string();
    }

    bool matches(const std::string& password, const std::string& stored) override
    {
        // The empty string is what hash returns on failure, so it must match no password.
        if (stored.empty()) {
            return false;
        }
        auto data = std::make_unique<crypt_data>();
        // The stored hash serves as the setting: its method and salt are read from the front, so
        // the same password gives the same text again.
        const char* hash = crypt_rn(password.c_str(), stored.c_str(), data.get(), sizeof *data);
        // The lengths must agree before the loop below, which reads as many bytes of the new hash
        // as the stored one has.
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
};

// Registration and renaming both check new handles here. The empty handle must stay out because
// signedInHandle returns an empty string for a system that is not signed in. Control bytes are
// refused, while bytes from 0x80 up pass, so UTF-8 text is possible; without the unsigned cast
// they would be negative where char is signed, and be refused as below 0x20.
bool isValidHandle(const std::string& handle)
{
    if (handle.empty() || handle.size() > kMaxHandleBytes) {
        return false;
    }
    return std::none_of(handle.begin(), handle.end(),
                        [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; });
}

// Compares byte by byte. An empty part is found at the start of any text that is not empty, so a
// search for nothing matches every named participant.
bool containsIgnoringCase(const std::string& text, const std::string& part)
{
    const auto lower = [](char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); };
    return std::search(text.begin(), text.end(), part.begin(), part.end(),
                       [&](char a, char b) { return lower(a) == lower(b); }) != text.end();
}

// Takes one token; the bucket starts full and gains one every refill milliseconds.
template <class Bucket>
bool hasToken(Bucket& bucket, std::uint32_t burst, std::uint32_t refillMs, std::uint64_t now)
{
    if (!bucket.started) {
        bucket.started = true;
        bucket.tokens = burst;
        bucket.last = now;
    }
    // Only whole refill steps are credited, and last moves on by just those, so the remainder
    // counts towards the next token. With a refill of 1000 ms, last at 0 and now at 2500, two
    // tokens are gained and last becomes 2000; the other 500 ms are kept.
    if (now > bucket.last && refillMs > 0) {
        const std::uint64_t gained = (now - bucket.last) / refillMs;
        bucket.tokens = static_cast<std::uint32_t>(std::min<std::uint64_t>(burst, bucket.tokens + gained));
        bucket.last += gained * refillMs;
    }
    // A full bucket saves up no time: the wait for the next token starts now, not at some moment
    // while it was already full.
    if (bucket.tokens >= burst) {
        bucket.last = now;
    }
    // The bucket is brought up to date but not lowered; the caller takes the token itself. This
    // lets takeHashTokens look at two buckets before it charges either.
    return bucket.tokens > 0;
}

} // namespace

std::shared_ptr<PasswordHasher> makeCryptHasher() { return std::make_shared<CryptHasher>(); }

// What the worker needs for one password, copied so that it never reads the server's tables. The
// number leads from the result back to the entry in m_pending.
struct Lobby2Server::HashJob {
    std::uint64_t number = 0;
    bool check = false; // check the password against the stored hash, else make one
    std::string password;
    std::string stored;
};

// For a check only matched is meaningful, for a new password only hash, where empty means that
// hashing failed.
struct Lobby2Server::HashDone {
    std::uint64_t number = 0;
    std::string hash;
    bool matched = false;
};

namespace {

// Shared by the worker thread and by answer(), so both ways treat a job alike. It uses nothing but
// the hasher and the job and therefore needs no lock.
template <class Job, class Done>
Done runJob(PasswordHasher& hasher, const Job& job)
{
    Done done;
    done.number = job.number;
    if (job.check) {
        done.matched = hasher.matches(job.password, job.stored);
    } else {
        done.hash = hasher.hash(job.password);
    }
    return done;
}

} // namespace

// One thread that hashes the jobs in the order given.
class Lobby2Server::HashWorker {
public:
    explicit HashWorker(std::shared_ptr<PasswordHasher> hasher)
        : m_hasher(std::move(hasher)), m_thread([this] { run(); })
    {
    }
    // The flag is set under the lock so that the thread cannot miss it between testing its
    // condition and going to sleep. The join waits for a hash in progress, while jobs still queued
    // are dropped.
    ~HashWorker()
    {
        {
            const std::lock_guard lock(m_lock);
            m_stopping = true;
        }
        m_wake.notify_one();
        m_thread.join();
    }
    HashWorker(const HashWorker&) = delete;
    HashWorker& operator=(const HashWorker&) = delete;

    void push(HashJob job)
    {
        {
            const std::lock_guard lock(m_lock);
            m_jobs.push_back(std::move(job));
        }
        m_wake.notify_one();
    }
    // Hands over all results so far and leaves an empty list, so each result is delivered once. It
    // does not wait for jobs still running.
    std::vector<HashDone> takeDone()
    {
        const std::lock_guard lock(m_lock);
        return std::exchange(m_done, {});
    }

private:
    void run()
    {
        std::unique_lock lock(m_lock);
        for (;;) {
            // Stopping is tested before the queue, so the thread ends even when jobs are left.
            m_wake.wait(lock, [&] { return m_stopping || !m_jobs.empty(); });
            if (m_stopping) {
                return;
            }
            HashJob job = std::move(m_jobs.front());
            m_jobs.pop_front();
            // Hashing is slow on purpose, so the lock is open meanwhile; otherwise push and
            // takeDone would hold up the caller for a whole hash.
            lock.unlock();
            HashDone done = runJob<HashJob, HashDone>(*m_hasher, job);
            lock.lock();
            m_done.push_back(std::move(done));
        }
    }

    std::shared_ptr<PasswordHasher> m_hasher;
    std::mutex m_lock;
    std::condition_variable m_wake;
    std::deque<HashJob> m_jobs;
    std::vector<HashDone> m_done;
    bool m_stopping = false;
    std::thread m_thread; // last: it starts once the rest is there
};

Lobby2Server::Lobby2Server() : m_hasher(makeCryptHasher()) {}

// Defined here because m_worker can only destroy a HashWorker where that type is complete.
Lobby2Server::~Lobby2Server() = default;

// Milliseconds from a clock that does not jump with the wall time. The limits subtract earlier
// readings as unsigned numbers, so a clock set in m_clock must not run backwards either.
std::uint64_t Lobby2Server::now() const
{
    if (m_clock) {
        return m_clock();
    }
    return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                          std::chrono::steady_clock::now().time_since_epoch())
                                          .count());
}

std::uint64_t Lobby2Server::addressOf(std::uint64_t sender) const
{
    const auto found = m_connections.find(sender);
    return found != m_connections.end() ? found->second->address : (kOwnAddress | sender);
}

// Finds the sender's state or makes it. Each Connection has its own allocation, so a reference to
// it outlives changes to the map until that very entry is erased.
Lobby2Server::Connection& Lobby2Server::connection(std::uint64_t sender)
{
    std::unique_ptr<Connection>& made = m_connections[sender];
    if (!made) {
        made = std::make_unique<Connection>();
        made->address = kOwnAddress | sender;
    }
    return *made;
}

void Lobby2Server::OnNewConnection(const SystemAddress& systemAddress, RakNetGUID rakNetGUID, bool)
{
    connection(rakNetGUID.g).address = systemAddress.ipv4;
}

// Ends the session and removes the matches this connection registered. A password job still
// running keeps its entry in m_pending, so that Update can settle it without a connection.
void Lobby2Server::OnClosedConnection(const SystemAddress&, RakNetGUID rakNetGUID, PI2_LostConnectionReason)
{
    dropSession(rakNetGUID.g);
    m_connections.erase(rakNetGUID.g);
}

void Lobby2Server::OnRakPeerShutdown()
{
    // Destroying the worker first joins its thread; results not collected by then are lost with
    // it. As finish will not run for them, the marks that begin set are cleared below. Left as
    // they were, checks above 0 would block every rename of the account and checking would refuse
    // each later login from that address. Accounts and their failure records stay.
    m_worker.reset();
    m_pending.clear();
    for (auto& [name, account] : m_accounts) {
        account.checks = 0;
        for (auto& [address, attempts] : account.from) {
            attempts.checking = false;
        }
    }
    m_connections.clear();
    m_sessions.clear();
    m_matches.clear();
    m_matchOwners.clear();
}

// Clears the lobby's own state before telling the peer, so a later OnClosedConnection finds
// nothing left to remove. References to the sender's Connection are dead after this call, which is
// why OnReceive returns straight after it.
void Lobby2Server::closeConnection(std::uint64_t sender)
{
    dropSession(sender);
    m_connections.erase(sender);
    if (rakPeerInterface != nullptr) {
        rakPeerInterface->CloseConnection(RakNetGUID(sender), true, 0, LOW_PRIORITY);
    }
}

PluginReceiveResult Lobby2Server::OnReceive(Packet* packet)
{
    if (packet->length == 0 || packet->wasGeneratedLocally) {
        return RR_CONTINUE_PROCESSING;
    }
    const unsigned char kind = packet->data[0];
    if (kind != ID_LOBBY2_SEND_MESSAGE && kind != ID_LOBBY2_KEY_EXCHANGE && kind != ID_LOBBY2_SEALED) {
        return RR_CONTINUE_PROCESSING;
    }
    const std::uint64_t sender = packet->guid.g;
    // Asked before connection() makes the entry: a sender first heard of through a packet takes
    // its address from that packet, a known one keeps what it has.
    const bool known = m_connections.count(sender) != 0;
    Connection& from = connection(sender);
    if (!known) {
        from.address = packet->systemAddress.ipv4;
    }
    // Without keys no channel can be set up, so a lobby packet of any kind then closes the
    // connection.
    if (!m_keys || kind == ID_LOBBY2_SEND_MESSAGE) {
        // Lobby messages travel sealed only: whoever sends one in clear is no lobby client.
        closeConnection(sender);
        return RR_STOP_PROCESSING_AND_DEALLOCATE;
    }
    if (kind == ID_LOBBY2_KEY_EXCHANGE) {
        const std::optional<std::vector<unsigned char>> answer =
            from.channel.acceptClient(*m_keys, packet->data, packet->length);
        if (!answer) {
            closeConnection(sender);
            return RR_STOP_PROCESSING_AND_DEALLOCATE;
        }
        // Goes to the peer directly, since send() would seal it and the client needs this answer
        // to finish setting up the channel. It uses the same ordered channel as the sealed
        // replies, so it arrives before them.
        rakPeerInterface->Send(reinterpret_cast<const char*>(answer->data()), static_cast<int>(answer->size()),
                               HIGH_PRIORITY, RELIABLE_ORDERED, 0, packet->guid, false);
        return RR_STOP_PROCESSING_AND_DEALLOCATE;
    }
    const std::optional<std::vector<unsigned char>> message = from.channel.open(packet->data, packet->length);
    const std::optional<Record> request =
        message ? decode(message->data(), message->size(), false) : std::optional<Record>();
    if (!request) {
        // Not sealed with this connection's keys as its next message, or out of shape: the
        // system is not a lobby client that can be answered.
        closeConnection(sender);
        return RR_STOP_PROCESSING_AND_DEALLOCATE;
    }
    take(sender, *request);
    return RR_STOP_PROCESSING_AND_DEALLOCATE;
}

// Drops the answer silently when the connection has gone or the channel yields nothing. Sealed
// messages are opened in sequence, hence the reliable, ordered delivery on one channel.
void Lobby2Server::send(std::uint64_t sender, const Record& answer)
{
    const auto found = m_connections.find(sender);
    if (found == m_connections.end() || rakPeerInterface == nullptr) {
        return;
    }
    const std::vector<unsigned char> bytes = encode(answer, true);
    const std::vector<unsigned char> sealed = found->second->channel.seal(bytes.data(), bytes.size());
    if (sealed.empty()) {
        return;
    }
    rakPeerInterface->Send(reinterpret_cast<const char*>(sealed.data()), static_cast<int>(sealed.size()), HIGH_PRIORITY,
                           RELIABLE_ORDERED, 0, RakNetGUID(sender), false);
}

void Lobby2Server::take(std::uint64_t sender, const Record& request)
{
    Connection& from = connection(sender);
    // One password job per connection at a time. Requests arriving meanwhile are queued in order,
    // so one sent right after a login is handled with the session that login opens. Once the queue
    // is full, the request is refused at once, ahead of those waiting, and the callback id tells
    // the client which one it was.
    if (from.hashing) {
        if (from.waiting.size() < m_limits.waitingPerConnection) {
            from.waiting.push_back(request);
            return;
        }
        Record refused;
        refused.messageId = request.messageId;
        refused.callbackId = request.callbackId;
        refused.resultCode = L2RC_TRY_AGAIN_LATER;
        if (const std::optional<Shape> shape = shapeOf(request.messageId)) {
            refused.texts.resize(shape->texts);
            refused.values.resize(shape->values);
        }
        send(sender, refused);
        return;
    }
    HashJob job;
    Pending pending;
    // An empty result means that job and pending are filled and the reply will come from finish.
    const std::optional<Record> reply = begin(sender, request, job, pending, true);
    if (reply) {
        send(sender, *reply);
        return;
    }
    // Made at the first password job, and again at the first one after a shutdown.
    if (!m_worker) {
        m_worker = std::make_unique<HashWorker>(m_hasher);
    }
    job.number = m_nextJob++;
    from.hashing = true;
    m_pending.emplace(job.number, std::move(pending));
    m_worker->push(std::move(job));
}

void Lobby2Server::Update()
{
    const std::uint64_t time = now();
    // With the last clearing at 120000 the next is due from 180000 on, at whichever Update comes
    // first.
    if (time >= m_lastForgetting + kForgetEveryMs) {
        m_lastForgetting = time;
        forgetIdle();
    }
    if (!m_worker) {
        return;
    }
    for (const HashDone& done : m_worker->takeDone()) {
        const auto found = m_pending.find(done.number);
        if (found == m_pending.end()) {
            continue;
        }
        Pending pending = std::move(found->second);
        m_pending.erase(found);
        const auto from = m_connections.find(pending.sender);
        const bool connected = from != m_connections.end();
        // Settled even without a connection: a failed login must still count, a registration still
        // takes effect, and the marks on the account must be released.
        const Record reply = finish(pending, done, connected);
        if (!connected) {
            continue;
        }
        // Cleared before the queue is drained, as take would otherwise put each waiting request
        // back into it.
        from->second->hashing = false;
        send(pending.sender, reply);
        drainWaiting(pending.sender);
    }
}

// Runs waiting requests until none is left or one starts a password job, which sets hashing again
// and leaves the rest for the next Update. The connection is looked up anew each round instead of
// trusting an earlier iterator.
void Lobby2Server::drainWaiting(std::uint64_t sender)
{
    for (;;) {
        const auto found = m_connections.find(sender);
        if (found == m_connections.end() || found->second->hashing || found->second->waiting.empty()) {
            return;
        }
        const Record next = std::move(found->second->waiting.front());
        found->second->waiting.pop_front();
        take(sender, next);
    }
}

void Lobby2Server::dropSession(std::uint64_t sender)
{
    m_sessions.erase(sender);
    removeMatches([&](const Match&, const Owner& owner) { return owner.guid == sender; });
}

// Keeps m_matches and m_matchOwners in step: a match and its owner entry go together. The
// remaining matches keep their order, oldest first, which search relies on. A match without an
// owner entry is shown to the test with a default Owner.
void Lobby2Server::removeMatches(const std::function<bool(const Match&, const Owner&)>& which)
{
    std::erase_if(m_matches, [&](const Match& match) {
        const auto owner = m_matchOwners.find(match.id);
        const Owner none;
        if (!which(match, owner != m_matchOwners.end() ? owner->second : none)) {
            return false;
        }
        if (owner != m_matchOwners.end()) {
            m_matchOwners.erase(owner);
        }
        return true;
    });
}

void Lobby2Server::forgetIdle()
{
    const std::uint64_t time = now();
    // An entry goes once its lock is over and its last failure is older than the memory span.
    // fail() would restart the count at that age anyway, so forgetting it changes no later
    // decision.
    const auto idle = [&](const Failures& failures) {
        return time >= failures.lockedUntil && time - failures.last >= m_limits.failureMemoryMs;
    };
    std::erase_if(m_addressFailures, [&](const auto& entry) { return idle(entry.second); });
    for (auto& [handle, account] : m_accounts) {
        // An entry under check stays, since its flag is what makes mayTry refuse a second check
        // from the same address.
        std::erase_if(account.from, [&](const auto& entry) { return !entry.second.checking && idle(entry.second.failures); });
    }
    for (auto entry = m_addressHashes.begin(); entry != m_addressHashes.end();) {
        // hasToken first credits the time passed. A bucket that is full again behaves like a new
        // one, so it can be dropped.
        const bool full = hasToken(entry->second, m_limits.addressBurst, m_limits.addressRefillMs, time) &&
                          entry->second.tokens >= m_limits.addressBurst;
        entry = full ? m_addressHashes.erase(entry) : std::next(entry);
    }
}

std::string Lobby2Server::signedInHandle(std::uint64_t sender) const
{
    const auto session = m_sessions.find(sender);
    return session != m_sessions.end() ? session->second : std::string();
}

// Charges one password job to both the connection and its address, so opening more connections
// from one address does not raise the address's share. Neither bucket is lowered unless both have
// a token.
bool Lobby2Server::takeHashTokens(std::uint64_t sender, std::uint64_t address)
{
    const std::uint64_t time = now();
    Bucket& own = connection(sender).hashes;
    Bucket& shared = m_addressHashes[address];
    if (!hasToken(own, m_limits.connectionBurst, m_limits.connectionRefillMs, time) ||
        !hasToken(shared, m_limits.addressBurst, m_limits.addressRefillMs, time)) {
        return false;
    }
    --own.tokens;
    --shared.tokens;
    return true;
}

bool Lobby2Server::locked(const Failures& failures) const { return now() < failures.lockedUntil; }

bool Lobby2Server::failed(const Failures& failures) const
{
    return failures.count > 0 && now() - failures.last < m_limits.failureMemoryMs;
}

// Decides whether this address may check a password for the account now. An address with no record
// may; one with a check running or a lock may not. One that failed recently also needs the
// account-wide bucket to hold a token, which finish takes only if the check fails.
bool Lobby2Server::mayTry(Account& account, std::uint64_t address)
{
    const auto attempts = account.from.find(address);
    if (attempts == account.from.end()) {
        return true;
    }
    const Failures& failures = attempts->second.failures;
    if (attempts->second.checking || locked(failures)) {
        return false;
    }
    return !failed(failures) ||
           hasToken(account.failures, m_limits.accountWideFailures, m_limits.accountWideRefillMs, now());
}

// Counts a failure and locks once the free ones are used up, doubling the lock each time. With 5
// free failures and a lock of 1000 ms, the fifth locks for 1000 ms, the sixth for 2000 and the
// seventh for 4000, up to maxLockMs. A failure after the memory span starts again at one.
void Lobby2Server::fail(Failures& failures, std::uint32_t freeFailures, std::uint32_t lockMs)
{
    const std::uint64_t time = now();
    if (failures.count > 0 && time - failures.last >= m_limits.failureMemoryMs) {
        failures.count = 0;
    }
    ++failures.count;
    failures.last = time;
    if (failures.count >= freeFailures) {
        // Capped at 32 so that a 32-bit lockMs shifted by it still fits in 64 bits.
        const std::uint32_t doublings = std::min<std::uint32_t>(failures.count - freeFailures, 32);
        const std::uint64_t window = std::min<std::uint64_t>(static_cast<std::uint64_t>(lockMs) << doublings,
                                                             m_limits.maxLockMs);
        failures.lockedUntil = time + window;
    }
}

// The direct way, without worker or queue: a password is hashed on the calling thread and the
// reply is complete on return. The connection counts as present, so a successful login opens a
// session.
Record Lobby2Server::answer(std::uint64_t sender, const Record& request)
{
    HashJob job;
    Pending pending;
    if (std::optional<Record> reply = begin(sender, request, job, pending, false)) {
        return *reply;
    }
    const HashDone done = runJob<HashJob, HashDone>(*m_hasher, job);
    return finish(pending, done, true);
}

// Handles a request as far as it goes without hashing. It returns the reply, or nothing after
// filling job and pending, in which case finish must follow exactly once to release the marks set
// on the account. The queued flag applies the limit on pending jobs, which the direct way does not
// need.
std::optional<Record> Lobby2Server::begin(std::uint64_t sender, const Record& given, HashJob& job, Pending& pending,
                                          bool queued)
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
    const std::uint64_t address = addressOf(sender);
    // Gives references into request, so none of them may be used after hashWith has moved request
    // into pending.
    const auto text = [&](std::size_t i) -> const std::string& { return request.texts.at(i); };
    const auto hashWith = [&](bool check, const std::string& password, const std::string& stored) {
        job.check = check;
        job.password = password;
        job.stored = stored;
        pending.sender = sender;
        pending.address = address;
        pending.stored = stored;
        pending.request = std::move(request);
        return std::nullopt;
    };
    const auto hashRefused = [&] { return queued && m_pending.size() >= m_limits.hashQueue; };

    if (request.messageId == kClientLogin) {
        const std::string& handle = text(2);
        if (text(0) != kTitleName || text(1) != kTitleSecretKey) {
            reply.resultCode = L2RC_Client_Login_BAD_TITLE_OR_TITLE_SECRET_KEY;
            return reply;
        }
        const auto fromAddress = m_addressFailures.find(address);
        if (fromAddress != m_addressFailures.end() && locked(fromAddress->second)) {
            reply.resultCode = L2RC_TRY_AGAIN_LATER;
            return reply;
        }
        // An unknown handle costs no hash but counts against the address, and gets the same result
        // code as a wrong password.
        const auto account = m_accounts.find(handle);
        if (account == m_accounts.end()) {
            fail(m_addressFailures[address], m_limits.addressFreeFailures, m_limits.addressLockMs);
            reply.resultCode = L2RC_Client_Login_HANDLE_NOT_IN_USE_OR_BAD_SECRET_KEY;
            return reply;
        }
        // Guesses from other addresses shut out neither the owner's address nor any that has
        // not failed on the account.
        if (!mayTry(account->second, address) || hashRefused() || !takeHashTokens(sender, address)) {
            reply.resultCode = L2RC_TRY_AGAIN_LATER;
            return reply;
        }
        // Both marks last until finish. checking keeps this address to one check at a time on the
        // account, and checks holds off a rename.
        account->second.from[address].checking = true;
        ++account->second.checks;
        const std::string password = text(3);
        return hashWith(true, password, account->second.passwordHash);
    }
    if (request.messageId == kClientRegisterAccount) {
        const std::string& handle = text(0);
        if (!isValidHandle(handle)) {
            reply.resultCode = L2RC_INVALID_INPUT;
            return reply;
        }
        // Spares a hash for a name already taken. finish asks again, since another system may
        // register the name while this password is being hashed.
        if (m_accounts.count(handle) != 0) {
            reply.resultCode = L2RC_Client_RegisterAccount_HANDLE_ALREADY_IN_USE;
            return reply;
        }
        if (hashRefused() || !takeHashTokens(sender, address)) {
            reply.resultCode = L2RC_TRY_AGAIN_LATER;
            return reply;
        }
        const std::string password = text(1);
        return hashWith(false, password, std::string());
    }
    // A copy, because logging off erases the session entry it comes from and a rename overwrites
    // it. Everything below needs a session.
    const std::string handle = signedInHandle(sender);
    if (handle.empty()) {
        reply.resultCode = L2RC_NOT_LOGGED_IN;
        return reply;
    }
    switch (request.messageId) {
    case kClientLogoff:
        dropSession(sender);
        reply.resultCode = L2RC_SUCCESS;
        break;
    case kClientChangeHandle:
        reply.resultCode = changeHandle(handle, request);
        // changeHandle renames the account and the matches; the session follows here, or the next
        // request would act under a handle that no longer exists.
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
        // The first participant is the account that registered the match: submitMatch puts it
        // there and joinOrLeave leaves it in place.
        removeMatches([&](const Match& match, const Owner&) { return match.participants.front() == handle; });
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

Record Lobby2Server::finish(Pending& pending, const HashDone& done, bool connected)
{
    const Record& request = pending.request;
    Record reply;
    reply.messageId = request.messageId;
    reply.callbackId = request.callbackId;
    if (const std::optional<Shape> shape = shapeOf(request.messageId)) {
        reply.texts.resize(shape->texts);
        reply.values.resize(shape->values);
    }
    if (request.messageId == kClientRegisterAccount) {
        const std::string& handle = request.texts.at(0);
        if (m_accounts.count(handle) != 0) {
            reply.resultCode = L2RC_Client_RegisterAccount_HANDLE_ALREADY_IN_USE;
        } else if (done.hash.empty()) {
            reply.resultCode = L2RC_INVALID_INPUT;
        } else {
            Account account;
            account.passwordHash = done.hash;
            m_accounts.emplace(handle, std::move(account));
            reply.resultCode = L2RC_SUCCESS;
        }
        return reply;
    }
    const std::string& handle = request.texts.at(2);
    const auto account = m_accounts.find(handle);
    // Releases the marks begin set, before any return below, so that no outcome leaves the account
    // blocked.
    if (account != m_accounts.end()) {
        account->second.from[pending.address].checking = false;
        --account->second.checks;
    }
    // The result holds only for the hash it was checked against; if the account no longer has that
    // hash, the login fails.
    if (account == m_accounts.end() || account->second.passwordHash != pending.stored) {
        reply.resultCode = L2RC_Client_Login_HANDLE_NOT_IN_USE_OR_BAD_SECRET_KEY;
        return reply;
    }
    if (!done.matched) {
        // Counted even when the system has gone meanwhile.
        fail(account->second.from[pending.address].failures, m_limits.accountFreeFailures, m_limits.accountLockMs);
        Bucket& left = account->second.failures;
        if (hasToken(left, m_limits.accountWideFailures, m_limits.accountWideRefillMs, now())) {
            --left.tokens;
        }
        fail(m_addressFailures[pending.address], m_limits.addressFreeFailures, m_limits.addressLockMs);
        reply.resultCode = L2RC_Client_Login_HANDLE_NOT_IN_USE_OR_BAD_SECRET_KEY;
        return reply;
    }
    // The address's failures on the account are forgotten; what the account may still fail
    // from elsewhere stays as it is.
    account->second.from.erase(pending.address);
    // Reached only with the right password. A handle has at most one session, but the same system
    // may sign in again.
    for (const auto& [guid, signedIn] : m_sessions) {
        if (signedIn == handle && guid != pending.sender) {
            reply.resultCode = L2RC_Client_Login_ALREADY_LOGGED_IN;
            return reply;
        }
    }
    // A system that has gone gets no session: its closing has already been handled, so nothing
    // would remove the session and the handle would stay signed in.
    if (connected) {
        m_sessions[pending.sender] = handle;
    }
    reply.resultCode = L2RC_SUCCESS;
    return reply;
}

std::uint32_t Lobby2Server::changeHandle(const std::string& handle, const Record& request)
{
    const std::string& current = request.texts.at(0);
    const std::string& wanted = request.texts.at(1);
    // Only the signed-in account can be renamed, and not while a sign-in to it is checked.
    if (current != handle || wanted == handle) {
        return L2RC_Client_ChangeHandle_HANDLE_NOT_CHANGED;
    }
    if (!isValidHandle(wanted)) {
        return L2RC_INVALID_INPUT;
    }
    if (m_accounts.count(wanted) != 0) {
        return L2RC_Client_ChangeHandle_NEW_HANDLE_ALREADY_IN_USE;
    }
    const auto account = m_accounts.find(handle);
    // A pending login finds its account by handle, so a rename during the check would make finish
    // miss it and leave its marks set.
    if (account == m_accounts.end() || account->second.checks > 0) {
        return L2RC_Client_ChangeHandle_HANDLE_NOT_CHANGED;
    }
    // Re-keying the extracted node moves the account whole, with its password hash and failure
    // records.
    auto node = m_accounts.extract(account);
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
    const std::uint64_t address = addressOf(sender);
    // The low half comes first: the values 5 and 1 give 0x100000005, or 4294967301.
    const std::uint64_t hostGuid = static_cast<std::uint64_t>(request.values.at(0)) |
                                   (static_cast<std::uint64_t>(request.values.at(1)) << 32);
    // The host is the registrant's own system: the one registering, or another of the same
    // address connected here (the game's own connection, which joiners punch through to).
    const auto host = m_connections.find(hostGuid);
    const bool own = hostGuid == sender || (host != m_connections.end() && host->second->address == address);
    if (!own) {
        return L2RC_INVALID_INPUT;
    }
    // One match per account and per connection: registering again replaces it.
    const auto replaced = [&](const Match& match, const Owner& owner) {
        return match.participants.front() == handle || owner.guid == sender;
    };
    std::size_t fromAddress = 0;
    for (const Match& match : m_matches) {
        const auto owner = m_matchOwners.find(match.id);
        const Owner none;
        const Owner& by = owner != m_matchOwners.end() ? owner->second : none;
        if (replaced(match, by)) {
            continue;
        }
        // Nobody else's match may name the same host.
        if (match.hostGuid == hostGuid) {
            return L2RC_INVALID_INPUT;
        }
        if (by.address == address) {
            ++fromAddress;
        }
    }
    if (fromAddress >= m_limits.matchesPerAddress) {
        return L2RC_TRY_AGAIN_LATER;
    }
    // Removed only after every refusal has been passed, so a rejected request leaves the earlier
    // match standing.
    removeMatches(replaced);
    Match match;
    match.id = m_nextMatchId++;
    match.hostGuid = hostGuid;
    match.value0 = request.values.at(2);
    match.value1 = request.values.at(3);
    match.value = static_cast<double>(request.values.at(4));
    match.text0 = request.texts.at(0);
    match.text1 = request.texts.at(2);
    match.data = request.data;
    // The participant is whoever is signed in, whatever name the request gives.
    match.participants.push_back(handle);
    // The owner is kept beside the match, not in it: dropSession finds the matches of a closed
    // connection by its guid, and the limit and search go by its address.
    m_matchOwners[match.id] = Owner{sender, address};
    m_matches.push_back(std::move(match));
    return L2RC_SUCCESS;
}

std::uint32_t Lobby2Server::updateMatchData(const std::string& handle, const Record& request)
{
    if (request.texts.at(0) != kTitleName) {
        return L2RC_Ranking_UpdateMatchData_TITLE_NOT_IN_USE;
    }
    // The first hit is enough, as submitMatch keeps one match per registering account.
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
        // The search starts after the registrant, who therefore cannot leave their own match this
        // way. Joining twice, or leaving without having joined, changes nothing and still
        // succeeds.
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

// Collects matches into out for the three search requests. A foreign title gives an empty list,
// which begin still reports as success.
void Lobby2Server::search(const Record& request, std::vector<Match>& out) const
{
    const bool byTitle = request.messageId == kRankingGetMatches;
    const std::string& title = request.texts.at(byTitle ? 1 : 0);
    if (title != kTitleName) {
        return;
    }
    // Only the search by title names a count of its own, cut to kMaxSearchResults; asking for 0
    // returns nothing.
    const std::size_t wanted = byTitle ? std::min<std::size_t>(request.values.at(0), kMaxSearchResults)
                                       : kMaxSearchResults;
    const std::string& name = request.texts.at(1);
    // The newest first, the first of each address at once and the others after them.
    std::set<std::uint64_t> addresses;
    std::vector<const Match*> later;
    for (auto match = m_matches.rbegin(); match != m_matches.rend() && out.size() < wanted; ++match) {
        bool found = byTitle;
        if (request.messageId == kRankingGetUserMatch) {
            found = match->participants.front() == name;
        } else if (request.messageId == kRankingGetMatchesBySubstring) {
            found = std::any_of(match->participants.begin(), match->participants.end(),
                                [&](const std::string& participant) { return containsIgnoringCase(participant, name); });
        }
        if (!found) {
            continue;
        }
        const auto owner = m_matchOwners.find(match->id);
        // A match without an owner entry gets an address made from its id, so such matches do not
        // crowd each other out.
        const std::uint64_t address = owner != m_matchOwners.end() ? owner->second.address : kOwnAddress | match->id;
        // Insertion succeeds only for an address not seen yet. With matches A2, A1, B1 from newest
        // to oldest and three wanted, A2 and B1 go out first and A1 follows; with two wanted, A1
        // is left out, so one address cannot fill the list while others have matches.
        if (addresses.insert(address).second) {
            out.push_back(*match);
        } else {
            // Pointers suffice, as m_matches does not change during the search.
            later.push_back(&*match);
        }
    }
    for (auto match = later.begin(); match != later.end() && out.size() < wanted; ++match) {
        out.push_back(**match);
    }
}

} // namespace net
