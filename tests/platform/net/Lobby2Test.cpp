/*
 * Checks the lobby protocol at three levels: the byte form of a Record, the service's answers, and
 * its limits on hashing and failed sign-ins. Requests are built by record() throughout; the wire
 * tests pass them through encode and decode, while the service tests hand them straight to
 * Lobby2Server::answer with the sender's GUID. The service keeps accounts, sign-ins and matches
 * between calls, so the order of the steps within a test matters: an account is registered, then
 * signed in, and only then may it submit a match. The limit tests replace the hasher and the
 * clock, so they can count hashes and move time by hand.
 */
#include "platform/net/lobby/Lobby2Server.h"
#include "platform/net/lobby/Lobby2Wire.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using namespace net::lobby2;

// Builds a request from just the fields a message needs, the rest staying empty. The callback id
// is always 7, so a test can check that an answer carries it back.
Record record(std::uint8_t id, std::vector<std::string> texts = {}, std::vector<std::uint32_t> values = {},
              std::vector<std::uint8_t> data = {}, bool flag = false)
{
    Record made;
    made.messageId = id;
    made.callbackId = 7;
    made.texts = std::move(texts);
    made.values = std::move(values);
    made.data = std::move(data);
    made.flag = flag;
    return made;
}

// Every byte of the GUID is different, so a swapped or lost byte would show in the comparison, and
// 2.5 has an exact binary form, so it can be compared for equality.
Match sampleMatch()
{
    Match match;
    match.id = 3;
    match.hostGuid = 0x1122334455667788ull;
    match.value0 = 8;
    match.value1 = 9;
    match.value = 2.5;
    match.text0 = "all";
    match.text1 = "note";
    match.data = {1, 2, 3};
    match.participants = {"Hanna", "Jost"};
    return match;
}

TEST(Lobby2WireTest, EveryMessageTravelsWithItsFields)
{
    // The submitted match carries exactly kMaxMatchData bytes, which shows that the limit itself
    // still passes; the refusal test below goes one byte over.
    const std::vector<Record> records = {
        record(kClientLogin, {"Velmora4", "vakh", "Hanna", "secret"}),
        record(kClientLogoff),
        record(kClientRegisterAccount, {"Hanna", "secret"}),
        record(kClientChangeHandle, {"Hanna", "Hanne"}),
        record(kRankingSubmitMatch, {"all", "Velmora4", "all", "Hanna"}, {1, 2, 3, 4, 5},
               std::vector<std::uint8_t>(kMaxMatchData, 0xAB), true),
        record(kRankingGetMatches, {"all", "Velmora4"}, {20, 8}),
        record(kRankingWipeUserMatches, {"Velmora4"}),
        record(kRankingUpdateMatchData, {"Velmora4", "all", "Hanna"}, {}, {9, 9}, true),
        record(kRankingJoinMatch, {"Velmora4", "Hanna"}),
        record(kRankingLeaveMatch, {"Velmora4", "Hanna"}),
        record(kRankingGetUserMatch, {"Velmora4", "Hanna"}, {20, 8}),
        record(kRankingGetMatchesBySubstring, {"Velmora4", "ann"}, {20, 8}),
    };
    for (const Record& sent : records) {
        // The cast makes the trace show a number, as an 8-bit id would be printed as a character.
        SCOPED_TRACE(static_cast<int>(sent.messageId));
        // The last argument tells the two shapes of a message apart: false for a request, true for
        // an answer, which also carries a result code and matches. Both ends must be given the
        // same value.
        const std::vector<unsigned char> bytes = encode(sent, false);
        const std::optional<Record> read = decode(bytes.data(), bytes.size(), false);
        ASSERT_TRUE(read.has_value());
        EXPECT_EQ(*read, sent);
    }

    Record answer = record(kRankingGetMatches, {"all", "Velmora4"}, {20, 8});
    answer.resultCode = L2RC_SUCCESS;
    // Two matches in a row show that reading the first one stops exactly where the second begins.
    answer.matches = {sampleMatch(), sampleMatch()};
    const std::vector<unsigned char> bytes = encode(answer, true);
    const std::optional<Record> read = decode(bytes.data(), bytes.size(), true);
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(*read, answer);
}

TEST(Lobby2WireTest, AnythingOutOfShapeIsRefusedWhole)
{
    Record answer = record(kRankingGetUserMatch, {"Velmora4", "Hanna"}, {20, 8});
    answer.matches = {sampleMatch()};
    const std::vector<unsigned char> good = encode(answer, true);
    // Every cut short.
    for (std::size_t length = 0; length < good.size(); ++length) {
        EXPECT_FALSE(decode(good.data(), length, true).has_value()) << length;
    }
    // A byte left over.
    std::vector<unsigned char> longer = good;
    longer.push_back(0);
    EXPECT_FALSE(decode(longer.data(), longer.size(), true).has_value());

    // Data over 1024 bytes, a flag of 2, an unknown message, another identifier.
    std::vector<unsigned char> submit =
        encode(record(kRankingUpdateMatchData, {"Velmora4", "all", "Hanna"}, {}, {1}, true), false);
    std::vector<unsigned char> oversized = submit;
    // Counted from the end, the message closes with the flag, two length bytes, low byte first,
    // and the single data byte. The length therefore starts three bytes before the end, and the
    // flag is the byte before it.
    const std::size_t dataLength = submit.size() - 3; // 16-bit length, then the one byte
    oversized[dataLength] = 0x01;
    oversized[dataLength + 1] = 0x04; // 1025
    // With the one byte already there this makes 1 + 1024 = 1025 data bytes, just what the length
    // now says. Length and content agree, so only the size limit is left to refuse the message.
    oversized.insert(oversized.end(), 1024, 0);
    EXPECT_FALSE(decode(oversized.data(), oversized.size(), false).has_value());
    std::vector<unsigned char> badFlag = submit;
    badFlag[dataLength - 1] = 2;
    EXPECT_FALSE(decode(badFlag.data(), badFlag.size(), false).has_value());
    std::vector<unsigned char> unknown = submit;
    // Byte 0 is the packet's identifier and byte 1 the message id; each is spoiled in a copy of
    // its own.
    unknown[1] = 200;
    EXPECT_FALSE(decode(unknown.data(), unknown.size(), false).has_value());
    std::vector<unsigned char> other = submit;
    other[0] = 101;
    EXPECT_FALSE(decode(other.data(), other.size(), false).has_value());
    // The untouched message still decodes, so each refusal above is due to the one change made to
    // its copy.
    EXPECT_TRUE(decode(submit.data(), submit.size(), false).has_value());
}

// The service without a network: requests of systems named by GUID.
class Lobby2ServerTest : public ::testing::Test {
protected:
    // Gives only the result code; tests that need the other fields of the answer call the server
    // directly.
    std::uint32_t ask(std::uint64_t sender, const Record& request) { return server.answer(sender, request).resultCode; }
    // The title is fixed and the key defaults to the one the service accepts for it, so a plain
    // call varies only the handle and the password.
    std::uint32_t login(std::uint64_t sender, const std::string& handle, const std::string& password,
                        const std::string& key = "vakh")
    {
        return ask(sender, record(kClientLogin, {"Velmora4", key, handle, password}));
    }
    // Sent from system 99, which never signs in: registering an account needs no sign-in first.
    std::uint32_t registerAccount(const std::string& handle, const std::string& password)
    {
        return ask(99, record(kClientRegisterAccount, {handle, password}));
    }
    // The GUID travels as two 32-bit values, low half first: 0xAABBCCDD11223344 becomes 0x11223344
    // and 0xAABBCCDD. Of the numbers after it, 8 comes back as the match's value0 and 12 as its
    // value. The last text names a player other than the sender, to show that the service does not
    // use it.
    std::uint32_t submit(std::uint64_t sender, std::uint64_t guid, const std::string& title = "Velmora4")
    {
        return ask(sender, record(kRankingSubmitMatch, {"all", title, "all", "someone else"},
                                  {static_cast<std::uint32_t>(guid), static_cast<std::uint32_t>(guid >> 32), 8, 9, 12},
                                  {255, 0, 0, 0}, true));
    }
    // Drops the result code, so the tests judge a search by its matches alone.
    std::vector<Match> search(std::uint64_t sender, const Record& request)
    {
        return server.answer(sender, request).matches;
    }

    // GoogleTest builds a new fixture for each test, so every test starts without accounts,
    // sign-ins or matches.
    net::Lobby2Server server;
};

TEST_F(Lobby2ServerTest, SignsInOnlyWithTheAccountsPasswordAndTheTitlesKey)
{
    // An unknown handle gets the same code as a wrong password further down, so the answer does
    // not tell which of the two was wrong.
    EXPECT_EQ(login(1, "Hanna", "secret"), L2RC_Client_Login_HANDLE_NOT_IN_USE_OR_BAD_SECRET_KEY);
    EXPECT_EQ(registerAccount("Hanna", "secret"), L2RC_SUCCESS);
    EXPECT_EQ(registerAccount("Hanna", "other"), L2RC_Client_RegisterAccount_HANDLE_ALREADY_IN_USE);
    EXPECT_EQ(registerAccount("", "x"), L2RC_INVALID_INPUT);
    // The password is right here, so only the title's key can be the cause of the refusal.
    EXPECT_EQ(login(1, "Hanna", "secret", "nope"), L2RC_Client_Login_BAD_TITLE_OR_TITLE_SECRET_KEY);
    EXPECT_EQ(login(1, "Hanna", "wrong"), L2RC_Client_Login_HANDLE_NOT_IN_USE_OR_BAD_SECRET_KEY);
    EXPECT_EQ(login(1, "Hanna", ""), L2RC_Client_Login_HANDLE_NOT_IN_USE_OR_BAD_SECRET_KEY);
    // An empty handle means that nobody is signed in on that system; the failed tries above must
    // leave no trace of a sign-in.
    EXPECT_EQ(server.signedInHandle(1), "");
    EXPECT_EQ(ask(1, record(kClientLogoff)), L2RC_NOT_LOGGED_IN);
    const Record answer = server.answer(1, record(kClientLogin, {"Velmora4", "vakh", "Hanna", "secret"}));
    EXPECT_EQ(answer.resultCode, L2RC_SUCCESS);
    EXPECT_EQ(answer.callbackId, 7);
    EXPECT_EQ(answer.texts, std::vector<std::string>(4)) << "the password is not sent back";
    EXPECT_EQ(server.signedInHandle(1), "Hanna");
    // An account is signed in on one system at a time. The right password does not move it to
    // system 2; only the logoff below frees it.
    EXPECT_EQ(login(2, "Hanna", "secret"), L2RC_Client_Login_ALREADY_LOGGED_IN);
    EXPECT_EQ(ask(1, record(kClientLogoff)), L2RC_SUCCESS);
    EXPECT_EQ(login(2, "Hanna", "secret"), L2RC_SUCCESS);
}

TEST_F(Lobby2ServerTest, RenamesOnlyTheSignedInAccount)
{
    registerAccount("Hanna", "a");
    registerAccount("Jost", "b");
    EXPECT_EQ(ask(1, record(kClientChangeHandle, {"Hanna", "Hanne"})), L2RC_NOT_LOGGED_IN);
    login(1, "Hanna", "a");
    // The old handle has to be the sender's own: system 1 is signed in as Hanna and may not rename
    // Jost.
    EXPECT_EQ(ask(1, record(kClientChangeHandle, {"Jost", "Josta"})), L2RC_Client_ChangeHandle_HANDLE_NOT_CHANGED);
    // A rename to the same handle counts as no change, not as a clash with a handle in use.
    EXPECT_EQ(ask(1, record(kClientChangeHandle, {"Hanna", "Hanna"})), L2RC_Client_ChangeHandle_HANDLE_NOT_CHANGED);
    EXPECT_EQ(ask(1, record(kClientChangeHandle, {"Hanna", "Jost"})),
              L2RC_Client_ChangeHandle_NEW_HANDLE_ALREADY_IN_USE);
    EXPECT_EQ(ask(1, record(kClientChangeHandle, {"Hanna", "Hanne"})), L2RC_SUCCESS);
    EXPECT_EQ(server.signedInHandle(1), "Hanne");
    // The sign-in follows the account to its new handle, so this is refused as already signed in
    // rather than unknown, while the old handle no longer leads to any account.
    EXPECT_EQ(login(2, "Hanne", "a"), L2RC_Client_Login_ALREADY_LOGGED_IN);
    EXPECT_EQ(login(2, "Hanna", "a"), L2RC_Client_Login_HANDLE_NOT_IN_USE_OR_BAD_SECRET_KEY);
}

TEST_F(Lobby2ServerTest, MatchesAreRegisteredSearchedAndGoWithTheirSystem)
{
    // Hanna's lobby client (1) and her game (0xAABBCCDD11223344) on one address, Jost's on another.
    server.OnNewConnection(net::SystemAddress(0x0A000001u, 5000), net::RakNetGUID(1), true);
    server.OnNewConnection(net::SystemAddress(0x0A000001u, 5001), net::RakNetGUID(0xAABBCCDD11223344ull), true);
    server.OnNewConnection(net::SystemAddress(0x0A000002u, 5000), net::RakNetGUID(2), true);
    server.OnNewConnection(net::SystemAddress(0x0A000002u, 5001), net::RakNetGUID(0x55ull), true);
    registerAccount("Hanna", "a");
    registerAccount("Jost", "b");
    // The accounts exist by now but nobody is signed in, and that alone is enough to refuse the
    // match.
    EXPECT_EQ(submit(1, 0xAABBCCDD11223344ull), L2RC_NOT_LOGGED_IN);
    login(1, "Hanna", "a");
    login(2, "Jost", "b");
    EXPECT_EQ(submit(1, 0xAABBCCDD11223344ull, "Other"), L2RC_Ranking_SubmitMatch_TITLE_NOT_IN_USE);
    EXPECT_EQ(submit(1, 0xAABBCCDD11223344ull), L2RC_SUCCESS);
    EXPECT_EQ(submit(2, 0x55ull), L2RC_SUCCESS);

    // The first value caps the number of matches returned: 20 leaves room for both, while the same
    // search with 1 below returns a single one.
    const std::vector<Match> all = search(2, record(kRankingGetMatches, {"all", "Velmora4"}, {20, 8}));
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0].hostGuid, 0x55ull); // the newest first
    EXPECT_EQ(all[1].hostGuid, 0xAABBCCDD11223344ull);
    EXPECT_EQ(all[1].participants, std::vector<std::string>{"Hanna"}); // the signed-in name, not the given one
    EXPECT_EQ(all[1].value0, 8u);
    EXPECT_EQ(all[1].value, 12.0);
    EXPECT_EQ(all[1].data, (std::vector<std::uint8_t>{255, 0, 0, 0}));
    EXPECT_EQ(search(2, record(kRankingGetMatches, {"all", "Velmora4"}, {1, 8})).size(), 1u);
    EXPECT_EQ(search(2, record(kRankingGetUserMatch, {"Velmora4", "Hanna"}, {20, 8})).size(), 1u);
    // The substring is compared without regard to case: "ANN" is found in Hanna and not in Jost.
    EXPECT_EQ(search(2, record(kRankingGetMatchesBySubstring, {"Velmora4", "ANN"}, {20, 8})).size(), 1u);

    // A match is named by its title and a player's handle, not by its id; here Jost joins the one
    // Hanna submitted.
    EXPECT_EQ(ask(2, record(kRankingJoinMatch, {"Velmora4", "Hanna"})), L2RC_SUCCESS);
    EXPECT_EQ(ask(2, record(kRankingJoinMatch, {"Velmora4", "Nobody"})), L2RC_Ranking_JoinMatch_UNKNOWN_MATCH);
    // The service's own list runs oldest first, the reverse of a search result, so Hanna's match
    // is at the front.
    EXPECT_EQ(server.matches().front().participants, (std::vector<std::string>{"Hanna", "Jost"}));
    EXPECT_EQ(ask(2, record(kRankingLeaveMatch, {"Velmora4", "Hanna"})), L2RC_SUCCESS);
    EXPECT_EQ(ask(1, record(kRankingUpdateMatchData, {"Velmora4", "all", "Hanna"}, {}, {7}, true)), L2RC_SUCCESS);
    // An update replaces the data whole: the four bytes submitted earlier give way to one.
    EXPECT_EQ(server.matches().front().data, std::vector<std::uint8_t>{7});
    EXPECT_EQ(ask(1, record(kRankingUpdateMatchData, {"Other", "all", "Hanna"}, {}, {7}, true)),
              L2RC_Ranking_UpdateMatchData_TITLE_NOT_IN_USE);

    // Hanna's system goes: her match and sign-in go with it. Jost wipes his own.
    server.OnClosedConnection(net::SystemAddress(), net::RakNetGUID(1), net::LCR_CONNECTION_LOST);
    EXPECT_EQ(server.signedInHandle(1), "");
    ASSERT_EQ(server.matches().size(), 1u);
    EXPECT_EQ(ask(2, record(kRankingWipeUserMatches, {"Velmora4"})), L2RC_SUCCESS);
    EXPECT_TRUE(server.matches().empty());
}

// The service's limits, hashing at once with a stand-in hash and a clock of the test's own.
class Lobby2LimitsTest : public ::testing::Test {
protected:
    // Stores a password as "h:" and the text, and counts both hashing and checking in calls, so a
    // test can tell whether a request got as far as the costly step.
    class QuickHasher : public net::PasswordHasher {
    public:
        std::string hash(const std::string& password) override
        {
            ++calls;
            return "h:" + password;
        }
        bool matches(const std::string& password, const std::string& stored) override
        {
            ++calls;
            return stored == "h:" + password;
        }
        int calls = 0;
    };

    Lobby2LimitsTest()
    {
        server.setHasher(hasher);
        // The clock is read through this at every call, so a test moves the service's time simply
        // by adding milliseconds to the member.
        server.setClock([this] { return clock; });
        // Systems 1 to 3 on one address, 4 on another.
        for (std::uint64_t system = 1; system <= 4; ++system) {
            const std::uint32_t address = system == 4 ? 0x0A000002u : 0x0A000001u;
            server.OnNewConnection(net::SystemAddress(address, static_cast<std::uint16_t>(5000 + system)),
                                   net::RakNetGUID(system), true);
        }
    }
    // The password is always "pw", which the sign-ins meant to succeed use as well.
    std::uint32_t registerFrom(std::uint64_t sender, const std::string& handle)
    {
        return server.answer(sender, record(kClientRegisterAccount, {handle, "pw"})).resultCode;
    }
    std::uint32_t login(std::uint64_t sender, const std::string& handle, const std::string& password)
    {
        return server.answer(sender, record(kClientLogin, {"Velmora4", "vakh", handle, password})).resultCode;
    }

    std::shared_ptr<QuickHasher> hasher = std::make_shared<QuickHasher>();
    // Declared before the server, and so destroyed after it: the function given to setClock never
    // outlives the value it reads.
    std::uint64_t clock = 5'000'000;
    net::Lobby2Server server;
};

TEST_F(Lobby2LimitsTest, HashesAreLimitedPerConnectionAndPerAddressAndComeBackWithTime)
{
    net::Lobby2Server::Limits limits;
    // Each connection may hash 4 times at once and regains one every 5 s; each address may hash 10
    // times and regains one every 2 s. A request needs room in both.
    limits.connectionBurst = 4;
    limits.connectionRefillMs = 5000;
    limits.addressBurst = 10;
    limits.addressRefillMs = 2000;
    server.setLimits(limits);
    int made = 0;
    // Every registration gets a new handle, so none can fail because its name is taken.
    const auto next = [&] { return "user" + std::to_string(made++); };
    // Systems 1 and 2 take four hashes each from their shared address, which leaves 10 - 8 = 2 for
    // system 3 although its own four are untouched. System 4 has an address to itself and gets its
    // full four.
    struct Step {
        std::uint64_t sender;
        int successes; // of five registrations in a row
    };
    // Four a connection, ten an address.
    for (const Step step : {Step{1, 4}, Step{2, 4}, Step{3, 2}, Step{4, 4}}) {
        SCOPED_TRACE(step.sender);
        int successes = 0;
        for (int i = 0; i < 5; ++i) {
            const std::uint32_t code = registerFrom(step.sender, next());
            EXPECT_TRUE(code == L2RC_SUCCESS || code == L2RC_TRY_AGAIN_LATER) << code;
            successes += code == L2RC_SUCCESS ? 1 : 0;
        }
        EXPECT_EQ(successes, step.successes);
    }
    // 4 + 4 + 2 + 4 = 14 registrations went through, with one hash each; the other six of the
    // twenty tries cost none.
    EXPECT_EQ(hasher->calls, 14) << "nothing held back was hashed";
    // The address gains one every two seconds, the connection one every five.
    clock += 2000 - 1;
    EXPECT_EQ(registerFrom(3, next()), L2RC_TRY_AGAIN_LATER);
    clock += 1;
    // This also shows that a try refused by the address costs the connection nothing: system 3 was
    // refused several times, yet it still has hashes of its own left.
    EXPECT_EQ(registerFrom(3, next()), L2RC_SUCCESS);
    EXPECT_EQ(registerFrom(3, next()), L2RC_TRY_AGAIN_LATER);
    // System 1 ran dry 7 s ago by now and has regained one hash. The address has regained three in
    // that time, of which system 3 used one.
    clock += 5000;
    EXPECT_EQ(registerFrom(1, next()), L2RC_SUCCESS);
    EXPECT_EQ(registerFrom(1, next()), L2RC_TRY_AGAIN_LATER) << "the address had two more, the connection one";
    // Checks that need no hash are not held back.
    EXPECT_EQ(registerFrom(1, "user0"), L2RC_Client_RegisterAccount_HANDLE_ALREADY_IN_USE);
}

TEST_F(Lobby2LimitsTest, FailedSignInsShutTheAccountAndTheAddressForAGrowingTime)
{
    // Starts from the service's own limits and changes three of them; the bursts are set so high
    // that the hash limits cannot answer in place of the failure limits.
    net::Lobby2Server::Limits limits = server.limits();
    limits.connectionBurst = 1000;
    limits.addressBurst = 1000;
    limits.addressFreeFailures = 1000; // the account's limit alone, first
    server.setLimits(limits);
    ASSERT_EQ(registerFrom(4, "Hanna"), L2RC_SUCCESS);

    // A success forgets the account's failures.
    for (int i = 0; i < 4; ++i) {
        ASSERT_EQ(login(4, "Hanna", "wrong"), L2RC_Client_Login_HANDLE_NOT_IN_USE_OR_BAD_SECRET_KEY);
    }
    ASSERT_EQ(login(4, "Hanna", "pw"), L2RC_SUCCESS);
    // Without the reset by the success above, the first of these would be the fifth failure and
    // the next try would be held back.
    for (int i = 0; i < 4; ++i) {
        ASSERT_EQ(login(4, "Hanna", "wrong"), L2RC_Client_Login_HANDLE_NOT_IN_USE_OR_BAD_SECRET_KEY);
    }
    // The fifth failure in a row shuts the account for 30 s, and the time doubles with each one
    // after, up to 15 minutes.
    std::uint64_t window = 30'000;
    // The windows for failures 5 to 12 are 30, 60, 120, 240 and 480 s, then three times 900 s, as
    // doubling 480 gives 960 and the cap cuts it.
    for (int failure = 5; failure <= 12; ++failure) {
        SCOPED_TRACE(failure);
        // The previous window has just run out, so this try is let through to the password check,
        // fails, and opens the next, longer window.
        ASSERT_EQ(login(4, "Hanna", "wrong"), L2RC_Client_Login_HANDLE_NOT_IN_USE_OR_BAD_SECRET_KEY);
        clock += window - 1;
        // One millisecond before the end even the right password is held back. Such a try neither
        // counts as a failure nor clears the count, or the windows that follow would not fit.
        EXPECT_EQ(login(4, "Hanna", "pw"), L2RC_TRY_AGAIN_LATER);
        clock += 1;
        window = std::min<std::uint64_t>(window * 2, 15 * 60'000);
    }
    // A day later the failures are forgotten: five are free again.
    clock += limits.failureMemoryMs;
    // Had the old count been kept, the first of these would shut the account at once and the
    // second would be told to try again later.
    for (int i = 0; i < 4; ++i) {
        ASSERT_EQ(login(4, "Hanna", "wrong"), L2RC_Client_Login_HANDLE_NOT_IN_USE_OR_BAD_SECRET_KEY);
    }
    // System 4 is still signed in from before, and signing in again from the same system is
    // accepted, unlike from another one.
    EXPECT_EQ(login(4, "Hanna", "pw"), L2RC_SUCCESS);

    // An address that failed ten times, with any handles, waits 10 s before its next try; the
    // other address does not.
    limits.addressFreeFailures = 10;
    server.setLimits(limits);
    ASSERT_EQ(registerFrom(1, "Jost"), L2RC_SUCCESS);
    // The tries rotate over systems 1 to 3, which share an address, and each uses a new handle. No
    // account gathers more than one failure, so only the address's count reaches ten.
    for (int i = 0; i < 10; ++i) {
        ASSERT_EQ(login(1 + i % 3, "nobody" + std::to_string(i), "x"), L2RC_Client_Login_HANDLE_NOT_IN_USE_OR_BAD_SECRET_KEY);
    }
    const int hashes = hasher->calls;
    // Jost's account has no failures and the password is right, so it is the address that holds
    // this back; the unchanged count of hashes shows that the password was not even checked.
    EXPECT_EQ(login(2, "Jost", "pw"), L2RC_TRY_AGAIN_LATER);
    EXPECT_EQ(hasher->calls, hashes);
    EXPECT_EQ(login(4, "Hanna", "pw"), L2RC_SUCCESS) << "the other address";
    clock += 10'000;
    EXPECT_EQ(login(2, "Jost", "pw"), L2RC_SUCCESS);
}

} // namespace
