// The lobby service over the loopback address against lobby clients of the test's own: a raw
// peer each, on an address of its own where the case needs one (127.0.0.x), with the sealed
// connection of a lobby client and every packet it sent.
#include "platform/net/MessageIdentifiers.h"
#include "platform/net/RakPeer.h"
#include "platform/net/lobby/Lobby2Wire.h"
#include "platform/net/lobby/LobbyChannel.h"
#include "platform/net/lobby/LobbyServer.h"
#include "support/Loopback.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <functional>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace {

using namespace net::lobby2;

// Stands in for the slow hash: at once, or held until the test lets it go. Counts its calls.
class GateHasher : public net::PasswordHasher {
public:
    // The stored form is a fixed prefix and the password, so "pw" gives "h:pw" and matches can
    // rebuild it to compare. Both methods go through pass before they work anything out, so a
    // closed gate holds a call before it has a result.
    std::string hash(const std::string& password) override
    {
        pass();
        return "h:" + password;
    }
    bool matches(const std::string& password, const std::string& stored) override
    {
        pass();
        return stored == "h:" + password;
    }
    // No wake-up is needed here, since closing cannot make the condition awaited in pass come
    // true. Calls that have already left pass are not held back.
    void close()
    {
        const std::lock_guard lock(m_lock);
        m_open = false;
    }
    void open()
    {
        {
            // The inner scope lets go of the lock before the wake-up, so a woken thread does not
            // run straight into a lock still held here.
            const std::lock_guard lock(m_lock);
            m_open = true;
        }
        m_wake.notify_all();
    }
    // Counted on entry to pass, so a call still held at the gate is already included.
    int calls() const
    {
        const std::lock_guard lock(m_lock);
        return m_calls;
    }
    // How many calls are inside pass. A test polls this to learn that a hash has really started on
    // the service's side.
    int held() const
    {
        const std::lock_guard lock(m_lock);
        return m_held;
    }

private:
    // Blocks the calling thread while the gate is closed. The wait gives up m_lock while it
    // sleeps, which is what lets the test thread call open, calls and held in the meantime. With
    // the gate open the condition holds at once and the call passes straight through.
    void pass()
    {
        std::unique_lock lock(m_lock);
        ++m_calls;
        ++m_held;
        m_wake.wait(lock, [&] { return m_open; });
        --m_held;
    }

    mutable std::mutex m_lock;
    std::condition_variable m_wake;
    bool m_open = true;
    int m_calls = 0;
    int m_held = 0;
};

// A lobby client of the test's own.
class Link : public net::PluginInterface2 {
public:
    // Binding the socket to the given address makes the service see the link as coming from there,
    // so limits kept per address can be tried on one machine. Port 0 leaves the choice of port to
    // the system, so several links can share an address.
    explicit Link(const char* address)
    {
        const net::SocketDescriptor socket(0, address);
        EXPECT_EQ(m_peer->Startup(1, &socket, 1, 0), net::RAKNET_STARTED);
        m_peer->AttachPlugin(this);
    }
    // The peer holds this object as its plug-in, so it goes first, while the link is still whole
    // for any callback made during the peer's end.
    ~Link() override { m_peer.reset(); }

    // Keeps a copy of what the peer hands over for sending. Sealing is done before the peer gets
    // the bytes, so this is the sealed form, which the capture test searches and plays again.
    void OnSend(const unsigned char* data, unsigned int length, net::RakNetGUID) override
    {
        sent.emplace_back(data, data + length);
    }

    // Only starts the attempt, with up to 12 tries 500 ms apart. Success shows later, when update
    // handles the acceptance and service becomes nonzero.
    void connect(std::uint16_t port)
    {
        EXPECT_EQ(m_peer->Connect("127.0.0.1", port, nullptr, 0, nullptr, 0, 12, 500, 0),
                  net::CONNECTION_ATTEMPT_STARTED);
    }
    // Empties the peer's queue. A packet goes back to the peer only after handle is done with it,
    // so handle must copy whatever it wants to keep.
    void update()
    {
        while (net::Packet* packet = m_peer->Receive()) {
            handle(*packet);
            m_peer->DeallocatePacket(packet);
        }
    }
    // Needs service to be set, as sendRaw addresses the message to it. The channel is not ready
    // when this returns, but only once handle has passed the service's reply to finishClient.
    void exchangeKeys(const PublicKey& serviceKey) { sendRaw(channel.startClient(serviceKey)); }
    // Encodes a request, seals it and sends it without waiting for the answer, so a test can pile
    // up many requests. The channel must be ready. The last argument of encode is false for a
    // request, where handle decodes with true for an answer.
    void send(std::uint8_t id, std::uint8_t callback, std::vector<std::string> texts,
              std::vector<std::uint32_t> values = {})
    {
        Record request;
        request.messageId = id;
        request.callbackId = callback;
        request.texts = std::move(texts);
        request.values = std::move(values);
        const std::vector<unsigned char> bytes = encode(request, false);
        // A sealed message is accepted only as the next one of its connection, so each is sent as
        // soon as it is sealed.
        sendRaw(channel.seal(bytes.data(), bytes.size()));
    }
    // Sends bytes as they stand, without sealing. Besides the key exchange, this lets a test send
    // a message in clear or repeat a captured one. Ordered delivery matters, because sealed
    // messages that changed places would no longer open.
    void sendRaw(const std::vector<unsigned char>& bytes)
    {
        m_peer->Send(reinterpret_cast<const char*>(bytes.data()), static_cast<int>(bytes.size()), net::HIGH_PRIORITY,
                     net::RELIABLE_ORDERED, 0, net::RakNetGUID(service), false);
    }
    std::uint64_t guid() const { return m_peer->GetMyGUID().g; }
    // Counts over all answers since the link was made, not only those to the latest request.
    int count(std::uint32_t code) const
    {
        return static_cast<int>(
            std::count_if(answers.begin(), answers.end(), [&](const Record& answer) { return answer.resultCode == code; }));
    }

    // The service's GUID, zero until the connection is accepted. The waits for a connection test
    // for exactly that.
    std::uint64_t service = 0;
    // Set when the service closes the connection or it is lost, and not reset afterwards: a new
    // connection takes a new Link.
    bool closed = false;
    SecureChannel channel;
    // In order of arrival and not cleared by the tests, which compare its size before and after a
    // request.
    std::vector<Record> answers;
    std::vector<std::vector<unsigned char>> sent;

private:
    void handle(const net::Packet& packet)
    {
        switch (packet.data[0]) {
        case net::ID_CONNECTION_REQUEST_ACCEPTED:
            service = packet.guid.g;
            break;
        case net::ID_DISCONNECTION_NOTIFICATION:
        case net::ID_CONNECTION_LOST:
            closed = true;
            break;
        case net::ID_LOBBY2_KEY_EXCHANGE:
            EXPECT_TRUE(channel.finishClient(packet.data, packet.length));
            break;
        case net::ID_LOBBY2_SEALED: {
            const auto opened = channel.open(packet.data, packet.length);
            // A failed ASSERT returns from handle only, so update still gives the packet back. It
            // also keeps the empty optional from being read below.
            ASSERT_TRUE(opened.has_value()) << "the service's answers open";
            const auto answer = decode(opened->data(), opened->size(), true);
            ASSERT_TRUE(answer.has_value());
            answers.push_back(*answer);
            break;
        }
        default:
            break;
        }
    }

    std::unique_ptr<net::RakPeerInterface> m_peer = std::make_unique<net::RakPeer>();
};

// Runs the service on loopback inside the test, with a hasher and a clock the test controls. The
// service and the links are updated by turns within until, on the test's own thread, so a link
// sees no answer unless a wait that lists it is running.
class LobbyServiceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        lobby.lobby().setHasher(hasher);
        // The callback reads the fixture's own field, so adding to clock in a test moves the
        // service's time at once, without sleeping.
        lobby.lobby().setClock([this] { return clock; });
        net::LobbyServer::Settings settings;
        // Port 0 takes a free port, which join then learns from lobby.port().
        settings.port = 0;
        settings.bindAddress = "127.0.0.1";
        settings.keys = keys;
        ASSERT_TRUE(lobby.start(settings));
    }
    void TearDown() override
    {
        // Opened first, because a test that failed with the gate closed leaves a hash waiting in
        // pass, and a shutdown that waits for running hashes would then not return.
        hasher->open();
        lobby.shutdown();
    }

    // Each round updates the service first and then the listed links, so an answer sent in a round
    // can be picked up in that round or a later one. A link left out keeps its packets waiting in
    // its peer.
    bool until(const std::function<bool()>& condition, std::initializer_list<Link*> links)
    {
        return TestSupport::pollUntil(condition, [&] {
            lobby.update();
            for (Link* link : links) {
                link->update();
            }
        });
    }
    // Connects the link and exchanges the keys, with the service's public key unless told.
    ::testing::AssertionResult join(Link& link, const PublicKey* serviceKey = nullptr)
    {
        // The order is fixed: the key exchange is addressed by the service's GUID, which is known
        // only once the connection is accepted, and nothing can be sealed until the exchange is
        // finished.
        link.connect(lobby.port());
        if (!until([&] { return link.service != 0; }, {&link})) {
            return ::testing::AssertionFailure() << "not connected";
        }
        link.exchangeKeys(serviceKey != nullptr ? *serviceKey : keys.publicKey);
        if (!until([&] { return link.channel.ready(); }, {&link})) {
            return ::testing::AssertionFailure() << "no keys exchanged";
        }
        return ::testing::AssertionSuccess();
    }
    // One request and its answer's code.
    std::uint32_t ask(Link& link, std::uint8_t id, std::vector<std::string> texts,
                      std::vector<std::uint32_t> values = {})
    {
        // The number of answers so far also serves as the callback number. The wait ends with the
        // first new answer and the last one is taken as the reply, so no earlier request of this
        // link may still be unanswered.
        const std::size_t before = link.answers.size();
        link.send(id, static_cast<std::uint8_t>(before), std::move(texts), std::move(values));
        // A closed connection ends the wait too, rather than letting it run out, and counts as no
        // answer even if one came just before.
        if (!until([&] { return link.answers.size() > before || link.closed; }, {&link}) || link.closed) {
            ADD_FAILURE() << "no answer";
            return 0xFFFFFFFFu;
        }
        return link.answers.back().resultCode;
    }
    std::uint32_t signIn(Link& link, const std::string& handle, const std::string& password)
    {
        return ask(link, kClientLogin, {"Velmora4", "vakh", handle, password});
    }
    // The host's GUID travels as two 32-bit values, low half first. A host of 0x0000000100000002
    // is sent as 2, 1 and then the three zeros.
    std::uint32_t submit(Link& link, std::uint64_t host)
    {
        return ask(link, kRankingSubmitMatch, {"all", "Velmora4", "all", "x"},
                   {static_cast<std::uint32_t>(host), static_cast<std::uint32_t>(host >> 32), 0, 0, 0});
    }
    // An account made directly on the service.
    std::uint32_t addAccount(const std::string& handle, const std::string& password)
    {
        // Goes straight to the service's answer function, so no link, key exchange or update is
        // needed. Each call poses as a different system, 0xACC0000 and then 0xACC0001, so the
        // accounts do not draw on one connection's allowance. The result is needed at once, so the
        // gate has to be open.
        Record request;
        request.messageId = kClientRegisterAccount;
        request.texts = {handle, password};
        return lobby.lobby().answer(0xACC0000 + nextMaker++, request).resultCode;
    }
    // Raises only the two hash allowances, starting from the limits in force. The limits on failed
    // sign-ins and on matches stay as they are, so a refusal in these tests comes from the rule
    // under test and not from the number of hashes.
    void widenHashLimits()
    {
        net::Lobby2Server::Limits limits = lobby.lobby().limits();
        limits.connectionBurst = 1000;
        limits.addressBurst = 1000;
        lobby.lobby().setLimits(limits);
    }

    std::shared_ptr<GateHasher> hasher = std::make_shared<GateHasher>();
    KeyPair keys = KeyPair::generate();
    // In milliseconds. It stands still unless a test adds to it, so no allowance refills and no
    // lock runs out by itself during a slow run.
    std::uint64_t clock = 1'000'000;
    std::uint64_t nextMaker = 0;
    // Declared last and so destroyed first, while the clock its callback reads still exists.
    net::LobbyServer lobby;
};

// Checks the service in two stages: with the gate closed, where one hash is stuck and the rest
// must queue or be refused, and after it opens, where each request must have been answered once.
TEST_F(LobbyServiceTest, AFloodOfRegistrationsHoldsNeitherTheServiceNorAnotherSystem)
{
    // The two links use different addresses, so what the flood uses up for its own address does
    // not touch the other one.
    Link victim("127.0.0.2");
    Link attacker("127.0.0.1");
    ASSERT_TRUE(join(victim));
    ASSERT_TRUE(join(attacker));
    ASSERT_EQ(ask(victim, kClientRegisterAccount, {"Vera", "pw"}), L2RC_SUCCESS);
    ASSERT_EQ(signIn(victim, "Vera", "pw"), L2RC_SUCCESS);

    // Every hash is held while 200 registrations arrive at once.
    hasher->close();
    // Small enough that each request gets its own one-byte callback number, 0 to 199.
    constexpr int kFlood = 200;
    for (int i = 0; i < kFlood; ++i) {
        attacker.send(kClientRegisterAccount, static_cast<std::uint8_t>(i), {"flood" + std::to_string(i), "pw"});
    }
    // One hash runs, a few requests wait behind it in order, the rest are answered at once.
    const int waiting = static_cast<int>(lobby.lobby().limits().waitingPerConnection);
    // Of the 200 requests one is being hashed and a few are queued, so the rest have answers. With
    // a queue of 4, for example, that is 200 - 1 - 4 = 195. The comparison is exact, so a second
    // hash started or a longer queue would fail the wait.
    ASSERT_TRUE(until([&] { return hasher->held() == 1 && static_cast<int>(attacker.answers.size()) == kFlood - 1 - waiting; },
                      {&victim, &attacker}));
    EXPECT_EQ(attacker.count(L2RC_TRY_AGAIN_LATER), kFlood - 1 - waiting);

    // Meanwhile the service answers the victim, the attacker's hash still held.
    const std::size_t victimAnswers = victim.answers.size();
    // A search needs no password hash, so it can be answered while the only running hash is stuck.
    victim.send(kRankingGetMatches, 9, {"all", "Velmora4"}, {20, 8});
    ASSERT_TRUE(until([&] { return victim.answers.size() > victimAnswers; }, {&victim, &attacker}));
    EXPECT_EQ(victim.answers.back().resultCode, L2RC_SUCCESS);
    // Still one held call: the answer did not have to wait for the gate, and no queued request
    // slipped into a second hash.
    EXPECT_EQ(hasher->held(), 1);
    EXPECT_FALSE(victim.closed);
    EXPECT_EQ(lobby.lobby().signedInHandle(victim.guid()), "Vera");

    hasher->open();
    // Once the gate opens the held request finishes and the queued ones follow, bringing the
    // answers up to one for each request.
    ASSERT_TRUE(until([&] { return static_cast<int>(attacker.answers.size()) == kFlood; }, {&victim, &attacker}));
    // The connection's burst of hashes was registered; everything else was held back.
    const int burst = static_cast<int>(lobby.lobby().limits().connectionBurst);
    // The clock has not moved, so the allowance has not refilled. A burst of 3, for example, would
    // give 3 registrations and 197 refusals, the early refusals and the later ones taken together.
    EXPECT_EQ(attacker.count(L2RC_SUCCESS), burst);
    EXPECT_EQ(attacker.count(L2RC_TRY_AGAIN_LATER), kFlood - burst);
    EXPECT_EQ(lobby.lobby().hashesPending(), 0u);
    EXPECT_FALSE(attacker.closed);
    EXPECT_FALSE(victim.closed);
}

TEST_F(LobbyServiceTest, PasswordGuessesStopAfterAFewFailuresForAGrowingTime)
{
    // Thirty guesses in a row must run into the rule for failed sign-ins. With the normal
    // allowances the hash limit could refuse them first, with the same code.
    widenHashLimits();
    ASSERT_EQ(addAccount("Hanna", "right"), L2RC_SUCCESS);
    Link guesser("127.0.0.1");
    Link owner("127.0.0.2");
    ASSERT_TRUE(join(guesser));
    ASSERT_TRUE(join(owner));

    // Taken after the account is made, whose registration used a hash as well.
    const int before = hasher->calls();
    constexpr int kGuesses = 30;
    for (int i = 0; i < kGuesses; ++i) {
        guesser.send(kClientLogin, static_cast<std::uint8_t>(i), {"Velmora4", "vakh", "Hanna", "guess" + std::to_string(i)});
    }
    ASSERT_TRUE(until([&] { return static_cast<int>(guesser.answers.size()) == kGuesses; }, {&guesser}));
    const int free = static_cast<int>(lobby.lobby().limits().accountFreeFailures);
    // The first guesses are checked and fail, and those after the free failures are turned away
    // unchecked. Both counts must add up to all thirty.
    EXPECT_EQ(guesser.count(L2RC_Client_Login_HANDLE_NOT_IN_USE_OR_BAD_SECRET_KEY), free);
    EXPECT_EQ(guesser.count(L2RC_TRY_AGAIN_LATER), kGuesses - free);
    EXPECT_EQ(hasher->calls() - before, free) << "a refused guess costs no hash";

    // The account is shut for 30 seconds from the guesser's address, even with the right
    // password; each further failure doubles that.
    EXPECT_EQ(signIn(guesser, "Hanna", "right"), L2RC_TRY_AGAIN_LATER);
    // One millisecond short of the lock's end, so still refused. The next step reaches exactly
    // 30,000 and the password is checked, which also shows that attempts refused during the lock
    // do not prolong it.
    clock += 30'000 - 1;
    EXPECT_EQ(signIn(guesser, "Hanna", "right"), L2RC_TRY_AGAIN_LATER);
    clock += 1;
    // A wrong password on purpose: this one further failure doubles the lock from 30 to 60
    // seconds, whose last millisecond is tried next.
    EXPECT_EQ(signIn(guesser, "Hanna", "again"), L2RC_Client_Login_HANDLE_NOT_IN_USE_OR_BAD_SECRET_KEY);
    clock += 60'000 - 1;
    EXPECT_EQ(signIn(guesser, "Hanna", "right"), L2RC_TRY_AGAIN_LATER);

    // Meanwhile the owner signs in from her own address at once.
    EXPECT_EQ(signIn(owner, "Hanna", "right"), L2RC_SUCCESS);
    EXPECT_EQ(lobby.lobby().signedInHandle(owner.guid()), "Hanna");
    // Once the guesser's time is over its password is checked again.
    clock += 1;
    // The owner is signed in by now, so the right password yields this code instead of success. A
    // link still locked out would get the refusal to try later.
    EXPECT_EQ(signIn(guesser, "Hanna", "right"), L2RC_Client_Login_ALREADY_LOGGED_IN);
}

// Two counts work together here: one for the account from a single address, and one for the
// account from all addresses. The test spends the second and checks that an address without
// failures of its own is still let in.
TEST_F(LobbyServiceTest, GuessesFromOtherAddressesNeverShutTheOwnerOut)
{
    widenHashLimits();
    ASSERT_EQ(addAccount("Hanna", "right"), L2RC_SUCCESS);
    const net::Lobby2Server::Limits& limits = lobby.lobby().limits();
    const int free = static_cast<int>(limits.accountFreeFailures);
    const int accountWide = static_cast<int>(limits.accountWideFailures);
    // Four addresses failing their free guesses use up the shared count exactly, so the fifth
    // meets it already empty.
    ASSERT_EQ(accountWide, 4 * free) << "the fifth attacker comes after the account's failures are spent";

    // Five attacking addresses, one after the other, ten guesses each.
    std::vector<std::unique_ptr<Link>> attackers;
    for (const char* address : {"127.0.0.11", "127.0.0.12", "127.0.0.13", "127.0.0.14", "127.0.0.15"}) {
        // Held through pointers, because a peer keeps its link's address as a plug-in and a
        // growing vector would move its elements.
        attackers.push_back(std::make_unique<Link>(address));
        ASSERT_TRUE(join(*attackers.back()));
    }
    // Must be more than the free failures, or no address would reach its own lock.
    constexpr int kGuesses = 10;
    const int before = hasher->calls();
    for (const auto& attacker : attackers) {
        for (int i = 0; i < kGuesses; ++i) {
            attacker->send(kClientLogin, static_cast<std::uint8_t>(i), {"Velmora4", "vakh", "Hanna", "guess" + std::to_string(i)});
        }
        // Waits for one link's answers before the next begins, so the shared count is spent in a
        // known order.
        ASSERT_TRUE(until([&] { return static_cast<int>(attacker->answers.size()) == kGuesses; }, {attacker.get()}));
    }
    // Each of the first four fails its free guesses and is shut out; the fifth, after the
    // account's failures are spent, gets one guess.
    std::vector<int> failures;
    for (const auto& attacker : attackers) {
        failures.push_back(attacker->count(L2RC_Client_Login_HANDLE_NOT_IN_USE_OR_BAD_SECRET_KEY));
        EXPECT_EQ(attacker->count(L2RC_TRY_AGAIN_LATER), kGuesses - failures.back());
    }
    EXPECT_EQ(failures, (std::vector<int>{free, free, free, free, 1}));
    // Only checked guesses cost a hash. With 5 free failures, for example, that is 4 × 5 + 1 = 21
    // hashes for 50 guesses.
    EXPECT_EQ(hasher->calls() - before, accountWide + 1);

    // The owner signs in from her own address, which has not failed.
    Link owner("127.0.0.2");
    ASSERT_TRUE(join(owner));
    EXPECT_EQ(signIn(owner, "Hanna", "right"), L2RC_SUCCESS);
    EXPECT_EQ(lobby.lobby().signedInHandle(owner.guid()), "Hanna");
    // Signed off, so the sign-in at the end of the test starts with nobody signed in to the
    // account.
    ASSERT_EQ(ask(owner, kClientLogoff, {}), L2RC_SUCCESS);

    // An attacker whose own lock is over still waits for the account's slower rate: one more
    // failure a minute for all of them together.
    Link& first = *attackers.front();
    clock += limits.accountLockMs;
    EXPECT_EQ(signIn(first, "Hanna", "again"), L2RC_TRY_AGAIN_LATER);
    // Brings the time passed to exactly one refill of the shared count. With a lock of 30 seconds
    // and a refill of a minute, that is 30 seconds more.
    clock += limits.accountWideRefillMs - limits.accountLockMs;
    EXPECT_EQ(signIn(first, "Hanna", "again"), L2RC_Client_Login_HANDLE_NOT_IN_USE_OR_BAD_SECRET_KEY);
    // This link's own lock is over as well, but the failure just before used up the single one
    // that had come back.
    EXPECT_EQ(signIn(*attackers[1], "Hanna", "again"), L2RC_TRY_AGAIN_LATER);
    // And the owner still gets in.
    EXPECT_EQ(signIn(owner, "Hanna", "right"), L2RC_SUCCESS);
}

TEST_F(LobbyServiceTest, TheSignInTravelsSealedAndACapturedOneOpensNothingLater)
{
    // Long and distinctive enough that finding it in sealed bytes by chance can be left out of
    // account.
    const std::string password = "the-password";
    ASSERT_EQ(addAccount("Hanna", password), L2RC_SUCCESS);
    std::vector<unsigned char> captured;
    {
        // The scope ends the first link before the second begins, while the captured packet lives
        // on outside it.
        Link first("127.0.0.1");
        ASSERT_TRUE(join(first));
        ASSERT_EQ(signIn(first, "Hanna", password), L2RC_SUCCESS);
        // What went over the wire: neither the password nor any lobby message in clear.
        for (const std::vector<unsigned char>& packet : first.sent) {
            EXPECT_EQ(std::search(packet.begin(), packet.end(), password.begin(), password.end()), packet.end());
            // Makes sure there is a first byte to look at below.
            ASSERT_FALSE(packet.empty());
            EXPECT_NE(packet[0], net::ID_LOBBY2_SEND_MESSAGE);
            if (packet[0] == net::ID_LOBBY2_SEALED) {
                // The last sealed packet wins. After join the sign-in is the only request sent, so
                // that is the one kept.
                captured = packet;
            }
        }
        ASSERT_FALSE(captured.empty());
        // Played again on its own connection it is not the next message: the connection goes.
        first.sendRaw(captured);
        ASSERT_TRUE(until([&] { return first.closed; }, {&first}));
        // The sign-in ends with its connection, so the handle is empty again.
        EXPECT_EQ(lobby.lobby().signedInHandle(first.guid()), "");
    }
    // On a new connection, after its own key exchange, it does not open either.
    Link second("127.0.0.1");
    // The same address and the same service key, yet this connection has keys of its own, so a
    // packet sealed for the first one does not fit.
    ASSERT_TRUE(join(second));
    second.sendRaw(captured);
    ASSERT_TRUE(until([&] { return second.closed; }, {&second}));
    EXPECT_TRUE(second.answers.empty());
    EXPECT_EQ(lobby.lobby().signedInHandle(second.guid()), "");
}

TEST_F(LobbyServiceTest, LobbyMessagesInClearOrUnderAnotherKeyCloseTheConnection)
{
    ASSERT_EQ(addAccount("Hanna", "secret"), L2RC_SUCCESS);
    Record login;
    // The handle and password are right, so a case can only be refused for the way the message
    // travels.
    login.messageId = kClientLogin;
    login.texts = {"Velmora4", "vakh", "Hanna", "secret"};
    const KeyPair other = KeyPair::generate();
    struct Case {
        const char* name;
        std::function<void(Link&)> act;
    };
    const std::vector<Case> cases = {
        {"in clear", [&](Link& link) { link.sendRaw(encode(login, false)); }},
        {"in clear after the key exchange",
         [&](Link& link) {
             link.exchangeKeys(keys.publicKey);
             // Inside a case a failed ASSERT leaves only the lambda. The loop then goes on to its
             // own checks.
             ASSERT_TRUE(until([&] { return link.channel.ready(); }, {&link}));
             link.sendRaw(encode(login, false));
         }},
        {"sealed for another service",
         [&](Link& link) {
             // The exchange still completes on the link's side with the wrong public key. The
             // mismatch takes effect at the first sealed message, which the service cannot open.
             link.exchangeKeys(other.publicKey);
             ASSERT_TRUE(until([&] { return link.channel.ready(); }, {&link}));
             link.send(kClientLogin, 1, login.texts);
         }},
        {"a second key exchange",
         [&](Link& link) {
             link.exchangeKeys(keys.publicKey);
             ASSERT_TRUE(until([&] { return link.channel.ready(); }, {&link}));
             // A separate channel builds the second opening message, so the link's own finished
             // channel is left as it was.
             SecureChannel again;
             link.sendRaw(again.startClient(keys.publicKey));
         }},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        // A new link for each case, since each one ends with its connection closed.
        Link link("127.0.0.1");
        link.connect(lobby.port());
        // Waits for the connection only and does not use join, because the cases differ in whether
        // and how keys are exchanged.
        ASSERT_TRUE(until([&] { return link.service != 0; }, {&link}));
        test.act(link);
        ASSERT_TRUE(until([&] { return link.closed; }, {&link}));
        EXPECT_TRUE(link.answers.empty());
        EXPECT_EQ(lobby.lobby().signedInHandle(link.guid()), "");
    }
}

TEST_F(LobbyServiceTest, OneAddressCannotBuryAnotherHostsMatch)
{
    widenHashLimits();
    for (int i = 0; i < 20; ++i) {
        ASSERT_EQ(addAccount("a" + std::to_string(i), "pw"), L2RC_SUCCESS);
    }
    for (const char* name : {"b1", "b2", "b3", "b4", "b5", "Honest", "Seeker"}) {
        ASSERT_EQ(addAccount(name, "pw"), L2RC_SUCCESS);
    }
    // One connection signs in as twenty accounts in turn and registers a match under each: it
    // keeps one.
    Link attacker("127.0.0.1");
    ASSERT_TRUE(join(attacker));
    for (int i = 0; i < 20; ++i) {
        // Signing in again on the same connection replaces the account signed in before, with no
        // sign-off between.
        ASSERT_EQ(signIn(attacker, "a" + std::to_string(i), "pw"), L2RC_SUCCESS);
        ASSERT_EQ(submit(attacker, attacker.guid()), L2RC_SUCCESS);
    }
    EXPECT_EQ(lobby.lobby().matches().size(), 1u);

    // More connections from the address: four matches at most.
    std::vector<std::unique_ptr<Link>> more;
    std::vector<std::uint32_t> codes;
    for (const char* name : {"b1", "b2", "b3", "b4", "b5"}) {
        more.push_back(std::make_unique<Link>("127.0.0.1"));
        ASSERT_TRUE(join(*more.back()));
        ASSERT_EQ(signIn(*more.back(), name, "pw"), L2RC_SUCCESS);
        codes.push_back(submit(*more.back(), more.back()->guid()));
    }
    // The first link already has one match at this address, so b1 to b3 fill the remaining places,
    // 1 + 3 = 4, and the last two are refused.
    EXPECT_EQ(codes, (std::vector<std::uint32_t>{L2RC_SUCCESS, L2RC_SUCCESS, L2RC_SUCCESS, L2RC_TRY_AGAIN_LATER,
                                                 L2RC_TRY_AGAIN_LATER}));
    EXPECT_EQ(lobby.lobby().matches().size(), 4u);

    // The honest host on another address names only its own system as the host, and nobody
    // else may name it.
    Link honest("127.0.0.2");
    ASSERT_TRUE(join(honest));
    ASSERT_EQ(signIn(honest, "Honest", "pw"), L2RC_SUCCESS);
    // The GUID belongs to a connected system, but one at another address. The next case names a
    // system that is not connected at all.
    EXPECT_EQ(submit(honest, attacker.guid()), L2RC_INVALID_INPUT) << "another address's system";
    EXPECT_EQ(submit(honest, 0x1234), L2RC_INVALID_INPUT) << "no system connected";
    EXPECT_EQ(submit(honest, honest.guid()), L2RC_SUCCESS);
    EXPECT_EQ(submit(attacker, honest.guid()), L2RC_INVALID_INPUT);

    Link seeker("127.0.0.3");
    ASSERT_TRUE(join(seeker));
    ASSERT_EQ(signIn(seeker, "Seeker", "pw"), L2RC_SUCCESS);
    ASSERT_EQ(ask(seeker, kRankingGetMatches, {"all", "Velmora4"}, {20, 8}), L2RC_SUCCESS);
    const std::vector<Match>& found = seeker.answers.back().matches;
    // Four matches from the crowded address and the honest one. The page of 20 leaves room for all
    // of them.
    EXPECT_EQ(found.size(), 5u);
    EXPECT_TRUE(std::any_of(found.begin(), found.end(), [&](const Match& match) {
        return match.hostGuid == honest.guid() && match.participants == std::vector<std::string>{"Honest"};
    }));
}

TEST_F(LobbyServiceTest, AHandfulOfAddressesCannotFillASearchAndHideAnHonestMatch)
{
    widenHashLimits();
    ASSERT_EQ(addAccount("Honest", "pw"), L2RC_SUCCESS);
    ASSERT_EQ(addAccount("Seeker", "pw"), L2RC_SUCCESS);
    Link honest("127.0.0.2");
    ASSERT_TRUE(join(honest));
    ASSERT_EQ(signIn(honest, "Honest", "pw"), L2RC_SUCCESS);
    // Registered before the others, so this is the oldest match and the first to drop off a page
    // sorted only by age.
    ASSERT_EQ(submit(honest, honest.guid()), L2RC_SUCCESS);

    // Six addresses register as many matches as each may, all newer than the honest one.
    const std::size_t perAddress = lobby.lobby().limits().matchesPerAddress;
    constexpr int kAddresses = 6;
    std::vector<std::unique_ptr<Link>> attackers;
    for (int address = 0; address < kAddresses; ++address) {
        for (std::size_t i = 0; i < perAddress; ++i) {
            const std::string handle = "h" + std::to_string(address) + "_" + std::to_string(i);
            ASSERT_EQ(addAccount(handle, "pw"), L2RC_SUCCESS);
            attackers.push_back(std::make_unique<Link>(("127.0.0." + std::to_string(21 + address)).c_str()));
            Link& attacker = *attackers.back();
            ASSERT_TRUE(join(attacker));
            ASSERT_EQ(signIn(attacker, handle, "pw"), L2RC_SUCCESS);
            ASSERT_EQ(submit(attacker, attacker.guid()), L2RC_SUCCESS);
        }
    }
    // With four matches for each address this is 6 × 4 + 1 = 25, more than the 20 asked for, so
    // plain newest-first order would cut off the honest match.
    ASSERT_EQ(lobby.lobby().matches().size(), kAddresses * perAddress + 1);

    Link seeker("127.0.0.3");
    ASSERT_TRUE(join(seeker));
    ASSERT_EQ(signIn(seeker, "Seeker", "pw"), L2RC_SUCCESS);
    struct Case {
        const char* what;
        std::uint8_t id;
        std::vector<std::string> texts;
        std::vector<std::uint32_t> values;
        std::size_t found;
    };
    // The page of seven has exactly one place for each address, so one address shown twice would
    // push another out. The search for "H" must find the "h" handles too, or it could not fill a
    // page.
    const Case cases[] = {
        {"a full page", kRankingGetMatches, {"all", "Velmora4"}, {20, 8}, net::Lobby2Server::kMaxSearchResults},
        {"a page of seven", kRankingGetMatches, {"all", "Velmora4"}, {kAddresses + 1, 8}, kAddresses + 1},
        {"by name", kRankingGetMatchesBySubstring, {"Velmora4", "H"}, {}, net::Lobby2Server::kMaxSearchResults},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(ask(seeker, c.id, c.texts, c.values), L2RC_SUCCESS);
        const std::vector<Match>& found = seeker.answers.back().matches;
        ASSERT_EQ(found.size(), c.found);
        EXPECT_TRUE(std::any_of(found.begin(), found.end(), [&](const Match& match) {
            return match.hostGuid == honest.guid() && match.participants == std::vector<std::string>{"Honest"};
        }));
        // The newest of each address first, then the others, newest first.
        const auto address = [&](const Match& match) {
            // The owner's handle tells which address a match came from: "h5_3" gives 5, and
            // "Honest" gives -1.
            const std::string& name = match.participants.front();
            return name == "Honest" ? -1 : name[1] - '0';
        };
        std::vector<int> firsts;
        for (std::size_t i = 0; i < kAddresses + 1; ++i) {
            firsts.push_back(address(found[i]));
        }
        // Addresses registered in the order 0 to 5, so 5 holds the newest match, and the honest
        // one, older than all of them, closes the group.
        EXPECT_EQ(firsts, (std::vector<int>{5, 4, 3, 2, 1, 0, -1}));
        for (std::size_t i = 1; i < found.size(); ++i) {
            // A higher id means a newer match, and ids fall within each group. At index 7 the
            // second group begins: the honest match before it is the oldest, so the ids rise there
            // and the pair is skipped.
            if (i != kAddresses + 1) {
                EXPECT_GT(found[i - 1].id, found[i].id) << i;
            }
        }
    }
}

} // namespace
