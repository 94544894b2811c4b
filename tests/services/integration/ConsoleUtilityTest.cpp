/*
 * Runs the utility and its process manager against a lobby service that the test can also question
 * directly. A test connects by repeating init() and update(), starts a process such as a sign-in,
 * a registration or a search, and steps update() until the recording client has a result. Waiting
 * therefore always means stepping, and a utility that isn't stepped stands still. Results are
 * checked on both sides: the code and state the client sees, and the name the service has on
 * record for that system. A process ends after its result unless the client holds the request.
 */
#include "network/System.h"
#include "platform/net/lobby/Lobby2Wire.h"
#include "services/integration/ConsoleUtility_Win32.h"
#include "services/integration/Matchmaking/Lobby2Client.h"
#include "services/integration/Matchmaking/ProcessMgr_Win32.h"
#include "services/integration/Voice/Voice_Win32.h"

#include "LobbyFixture.h"

#include <gtest/gtest.h>

namespace {

using Integration::ConsoleUtility_Win32;
using Integration::ProcessCallbackBase;
using IntegrationTest::RecordingClientApp;

class ConsoleUtilityTest : public IntegrationTest::LobbyFixture {
protected:
    void TearDown() override
    {
        // The utilities are released here and not left to the member destructors, which run after
        // TearDown(), when the base fixture has already taken its part down.
        utility.reset();
        other.reset();
        LobbyFixture::TearDown();
    }

    // Describes a good connection to the fixture's service, including the service's own key. Tests
    // spoil one field at a time: an empty host, a missing key or a foreign key.
    ConsoleUtility_Win32::ServerSettings settings(std::string host = "127.0.0.1")
    {
        ConsoleUtility_Win32::ServerSettings made;
        made.localPort = &localPort;
        made.serverPort = lobby.port();
        made.serverHost = std::move(host);
        made.timeoutMs = 5000;
        made.serverKey = lobby.publicKey();
        return made;
    }

    // Connects the utility to the service.
    ::testing::AssertionResult connect(ConsoleUtility_Win32& connecting)
    {
        // Each connection gets a port variable of its own, starting at 0, so that connecting a
        // second utility doesn't share localPort with the first.
        std::uint16_t port = 0;
        ConsoleUtility_Win32::ServerSettings given = settings();
        given.localPort = &port;
        // Any state other than kConnected would do; it keeps the condition false until init() has
        // run once.
        int state = ConsoleUtility_Win32::kFailed;
        if (!until([&] { return state == ConsoleUtility_Win32::kConnected; },
                   [&] {
                       // init() is called again on each step with the same settings and returns
                       // the state reached so far; the update() after it lets the connection
                       // progress.
                       state = connecting.init(given);
                       connecting.update();
                   })) {
            return ::testing::AssertionFailure() << "no connection, last state " << state;
        }
        return ::testing::AssertionSuccess();
    }

    // Valid after a successful connect(); a utility whose init() failed has no process manager,
    // and this would dereference null.
    Integration::ProcessMgr_Win32& manager() { return *utility->getProcessMgr(); }
    bool runUntil(const std::function<bool()>& condition, ConsoleUtility_Win32* which = nullptr)
    {
        // Without an argument the fixture's first utility is stepped. Only the chosen one moves,
        // so a test with two clients has to name the second.
        ConsoleUtility_Win32& stepped = which != nullptr ? *which : *utility;
        return until(condition, [&] { stepped.update(); });
    }
    void addAccount(const std::string& handle, const std::string& password)
    {
        // The request goes straight to the service object, so the account exists before any
        // utility has connected.
        net::lobby2::Record request;
        request.messageId = net::lobby2::kClientRegisterAccount;
        request.texts = {handle, password};
        // In a helper, a failed ASSERT leaves just the helper; the calling test carries on.
        ASSERT_EQ(lobby.lobby().answer(999, request).resultCode, net::lobby2::L2RC_SUCCESS);
    }
    static Integration::SigninData signin(std::string user, std::string password)
    {
        return Integration::SigninData{"Velmora4", "vakh", std::move(user), std::move(password)};
    }
    std::string signedInName(ConsoleUtility_Win32& which)
    {
        // Asks the service and not the client who is signed in; an empty string means nobody under
        // this utility's guid.
        return lobby.lobby().signedInHandle(which.getSystem()->getOwnGuid());
    }

    std::uint16_t localPort = 0;
    // Each recorder is declared before the utility that gets its address, so it is also destroyed
    // after it.
    RecordingClientApp client;
    Core::RefPtr<ConsoleUtility_Win32> utility = Core::makeRef<ConsoleUtility_Win32>(&client);
    RecordingClientApp otherClient;
    Core::RefPtr<ConsoleUtility_Win32> other = Core::makeRef<ConsoleUtility_Win32>(&otherClient);
};

TEST_F(ConsoleUtilityTest, InitWithoutAReachableServerFailsAndMakesNoProcessManager)
{
    // The empty host is refused by the first init() call, with no stepping needed.
    EXPECT_EQ(utility->init(settings("")), ConsoleUtility_Win32::kFailed);
    EXPECT_EQ(utility->getProcessMgr(), nullptr);
    // A frame has to be harmless without a process manager, and the lobby state stays 0.
    utility->update();
    EXPECT_EQ(utility->getLobbyState(), 0);
}

TEST_F(ConsoleUtilityTest, VoiceChatIsMadeOnTheFirstRequestAndKept)
{
    Integration::Voice_Win32* voice = utility->getVoice();
    ASSERT_NE(voice, nullptr);
    EXPECT_EQ(utility->getVoice(), voice);
    // Not started: the utility's frame passes it by, and the utility's end shuts it down.
    utility->update();
    EXPECT_FALSE(voice->isInitialized());
}

TEST_F(ConsoleUtilityTest, AnUnknownNameWithAPasswordIsRegisteredAndSignedIn)
{
    ASSERT_TRUE(connect(*utility));
    // No account was added, so this single sign-in has to register Hanna before it can succeed.
    manager().startSignin(signin("Hanna", "secret"));
    ASSERT_TRUE(runUntil([&] { return !client.results.empty(); }));
    EXPECT_EQ(client.results[0].kind, Integration::kProcessSignin);
    EXPECT_EQ(client.results[0].code, 0u);
    EXPECT_EQ(utility->getLobbyState(), ConsoleUtility_Win32::kSignedIn);
    EXPECT_EQ(signedInName(*utility), "Hanna");

    // Not held by the client, the process ends itself.
    ASSERT_TRUE(runUntil([&] { return !client.ended.empty(); }));
    // The second value tells how the process ended: false when it finished by itself, true when
    // another process cancelled it.
    EXPECT_EQ(client.ended[0], (RecordingClientApp::Ended{Integration::kProcessSignin, false}));
    EXPECT_EQ(manager().currentKind(), Integration::kProcessNone);

    manager().startSignout();
    // The results are not cleared after the sign-in, so the sign-out's answer is the second entry.
    ASSERT_TRUE(runUntil([&] { return client.results.size() == 2; }));
    EXPECT_EQ(client.results[1].kind, Integration::kProcessSignout);
    EXPECT_EQ(client.results[1].code, 0u);
    EXPECT_EQ(utility->getLobbyState(), 0);
    EXPECT_EQ(signedInName(*utility), "");
}

TEST_F(ConsoleUtilityTest, LoginResultsAreMappedToSignInCodes)
{
    // The account has to exist first. Otherwise the wrong-password case would meet an unknown name
    // with a password and register it instead of failing with 6.
    addAccount("Hanna", "secret");
    ASSERT_TRUE(connect(*utility));
    struct Case {
        const char* what;
        Integration::SigninData data;
        std::uint32_t code;
    };
    const Case cases[] = {
        {"unknown name without password: not registered", signin("Jost", ""), 3},
        {"a wrong password: the name is someone else's", signin("Hanna", "guess"), 6},
        {"a wrong title key", Integration::SigninData{"Velmora4", "nope", "Hanna", "secret"}, 2},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        // Cleared for each case so that results[0] can't be the previous case's answer.
        client.results.clear();
        manager().startSignin(test.data);
        ASSERT_TRUE(runUntil([&] { return !client.results.empty(); }));
        EXPECT_EQ(client.results[0].code, test.code);
        EXPECT_EQ(utility->getLobbyState(), 0);
        EXPECT_EQ(signedInName(*utility), "");
    }
    // Checks that the first case left no account behind. The result code covers both an unknown
    // name and a bad title key; the title and key here are those that signin() uses successfully,
    // so it has to mean the name.
    net::lobby2::Record login;
    login.messageId = net::lobby2::kClientLogin;
    login.texts = {"Velmora4", "vakh", "Jost", ""};
    EXPECT_EQ(lobby.lobby().answer(998, login).resultCode,
              net::lobby2::L2RC_Client_Login_HANDLE_NOT_IN_USE_OR_BAD_SECRET_KEY);

    // The right password signs in; a second system under the same name is refused.
    client.results.clear();
    manager().startSignin(signin("Hanna", "secret"));
    ASSERT_TRUE(runUntil([&] { return !client.results.empty(); }));
    EXPECT_EQ(client.results[0].code, 0u);
    // The first utility stays signed in as Hanna while just the second is stepped, so the right
    // password is refused with 5 because the name is taken.
    ASSERT_TRUE(connect(*other));
    other->getProcessMgr()->startSignin(signin("Hanna", "secret"));
    ASSERT_TRUE(runUntil([&] { return !otherClient.results.empty(); }, other.get()));
    EXPECT_EQ(otherClient.results[0].code, 5u);
}

TEST_F(ConsoleUtilityTest, TheLobbyIsUsedOnlyWithTheServicesOwnKey)
{
    addAccount("Hanna", "secret");
    struct Case {
        const char* what;
        std::optional<net::lobby2::PublicKey> key;
    };
    // The account and password are right in both cases, so the failure can only come from the key.
    const Case cases[] = {
        {"no key: nothing is sent", std::nullopt},
        {"another service's key: the service cannot open the sign-in", net::lobby2::KeyPair::generate().publicKey},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        RecordingClientApp recording;
        const auto tried = Core::makeRef<ConsoleUtility_Win32>(&recording);
        std::uint16_t port = 0;
        ConsoleUtility_Win32::ServerSettings given = settings();
        given.localPort = &port;
        given.serverKey = test.key;
        int state = ConsoleUtility_Win32::kFailed;
        // connect() can't be used here because it always takes the service's own key from
        // settings(). The connection itself comes up with either key; the key first matters at the
        // sign-in.
        ASSERT_TRUE(until([&] { return state == ConsoleUtility_Win32::kConnected; },
                          [&] {
                              state = tried->init(given);
                              tried->update();
                          }));
        tried->getProcessMgr()->startSignin(signin("Hanna", "secret"));
        ASSERT_TRUE(until([&] { return !recording.results.empty(); }, [&] { tried->update(); }));
        EXPECT_EQ(recording.results[0].code, 4u) << "a connection failure";
        EXPECT_EQ(signedInName(*tried), "");
        // Neither a missing nor a foreign key may leave the lobby client sealed.
        EXPECT_FALSE(tried->getLobby2Client()->isSealed());
    }
}

TEST_F(ConsoleUtilityTest, ASearchStartedDuringTheSignInCancelsTheSignInFirst)
{
    ASSERT_TRUE(connect(*utility));
    manager().startSignin(signin("Hanna", "secret"));
    // One step gets the sign-in going without waiting for its answer, so the search finds it still
    // running.
    utility->update();
    Integration::SearchMatchData search;
    search.texts[0] = "all";
    search.texts[1] = "Velmora4";
    search.values[0] = 20;
    manager().startSearchMatch(search);
    // No update() lies between the start of the search and this check: the running sign-in is
    // ended inside startSearchMatch() itself.
    ASSERT_EQ(client.ended.size(), 1u);
    EXPECT_EQ(client.ended[0], (RecordingClientApp::Ended{Integration::kProcessSignin, true}));
    EXPECT_EQ(manager().currentKind(), Integration::kProcessSearchMatch);
    ASSERT_TRUE(runUntil([&] { return !client.results.empty(); }));
    // Only the search is answered; it fails, nobody being signed in.
    ASSERT_EQ(client.results.size(), 1u);
    EXPECT_EQ(client.results[0].kind, Integration::kProcessSearchMatch);
    EXPECT_EQ(client.results[0].code, 1u);
}

TEST_F(ConsoleUtilityTest, ARequestTheClientHoldsBlocksItsProcessUntilTheClientIsDone)
{
    ASSERT_TRUE(connect(*utility));
    // Has to be set before the result arrives, since the process would otherwise end on its own
    // soon after delivering it.
    client.holdRequests = true;
    manager().startSignin(signin("Hanna", "secret"));
    ASSERT_TRUE(runUntil([&] { return !client.results.empty(); }));
    const std::shared_ptr<ProcessCallbackBase> request = client.results[0].request;
    ASSERT_NE(request, nullptr);
    EXPECT_EQ(request->status, ProcessCallbackBase::kBothHold);
    // The number of steps is arbitrary; it just gives the process ample chance to end wrongly
    // while the request is held.
    for (int i = 0; i < 20; ++i) {
        utility->update();
    }
    EXPECT_TRUE(client.ended.empty());
    EXPECT_EQ(manager().currentKind(), Integration::kProcessSignin);

    // Changing the status is the client's whole answer. The process notices it in the next
    // update(), so a single step is enough.
    request->status = ProcessCallbackBase::kClientDone;
    utility->update();
    ASSERT_EQ(client.ended.size(), 1u);
    EXPECT_EQ(client.ended[0], (RecordingClientApp::Ended{Integration::kProcessSignin, false}));
    EXPECT_EQ(manager().currentKind(), Integration::kProcessNone);
}

TEST_F(ConsoleUtilityTest, ARegisteredMatchIsFoundByTitleAndByUser)
{
    ASSERT_TRUE(connect(*utility));
    manager().startSignin(signin("Hanna", "secret"));
    ASSERT_TRUE(runUntil([&] { return !client.results.empty(); }));
    Integration::RegisterMatchData match;
    match.texts[0] = "all";
    match.texts[1] = "Velmora4";
    match.texts[2] = "all";
    match.texts[3] = "Hanna";
    // The host is the registrant's own system.
    const std::uint64_t own = utility->getSystem()->getOwnGuid();
    // The 64-bit guid travels as two 32-bit halves, the low one first: 0x0000000500000007 would be
    // sent as 7 and then 5. The search result has to join them again to equal own.
    match.values[0] = static_cast<std::uint32_t>(own);
    match.values[1] = static_cast<std::uint32_t>(own >> 32);
    // These two values come back in the search result as matchValue0 and matchValue1.
    match.values[2] = 4;
    match.values[3] = 8;
    // Compared as a whole with what the search returns, so the bytes have to pass through the
    // service unchanged.
    match.matchData = {3, 0, 0, 0, 7, 0, 0, 0, 1, 0, 0, 0};
    manager().startRegisterMatch(match);
    ASSERT_TRUE(runUntil([&] { return client.results.size() == 2; }));
    EXPECT_EQ(client.results[1].code, 0u);

    struct Case {
        std::int32_t mode;
        const char* name;
    };
    // "ann" is a part of "Hanna", so the search by user has to match inside a name and not just
    // the full name.
    for (const Case test : {Case{0, ""}, Case{Integration::SearchMatchData::kByUser, "ann"}}) {
        SCOPED_TRACE(test.mode);
        client.results.clear();
        // Holding keeps the search process from ending by itself while its matches are read below.
        client.holdRequests = true;
        Integration::SearchMatchData search;
        search.mode = test.mode;
        search.texts[0] = "all";
        search.texts[1] = "Velmora4";
        search.texts[2] = test.name;
        search.values[0] = 20;
        manager().startSearchMatch(search);
        ASSERT_TRUE(runUntil([&] { return !client.results.empty(); }));
        EXPECT_EQ(client.results[0].code, 0u);
        // The recorder keeps requests by their base type; the matches belong to the search
        // request, hence the checked cast.
        const auto* found = dynamic_cast<Integration::SearchMatchRequest*>(client.results[0].request.get());
        ASSERT_NE(found, nullptr);
        ASSERT_EQ(found->matches.size(), 1u); // found by both searches, listed once
        EXPECT_EQ(found->matches[0].host.guid, own);
        EXPECT_EQ(found->matches[0].host.systemIndex, -1);
        EXPECT_EQ(found->matches[0].host.matchValue0, 4u);
        EXPECT_EQ(found->matches[0].host.matchValue1, 8u);
        EXPECT_EQ(found->matches[0].data, match.matchData);
        // The registrant is listed as a participant without a separate step to join.
        EXPECT_EQ(found->matches[0].participants, std::vector<std::string>{"Hanna"});
        // Releases the held search, so that the next pass of the loop can start its own.
        client.results[0].request->status = ProcessCallbackBase::kClientDone;
    }
}

} // namespace
