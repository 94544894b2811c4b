// The requests about the game as a whole, read from the host's own client or from a peer as the
// server reads them: what each queues for the clients, which the sender may ask, and the repairs
// of a loaded world.
#include "server/ServerFixture.h"

#include "core/Report.h"
#include "database/Battles/SeaBattle.h"
#include "database/DatabaseTypes.h"
#include "database/Events/EventTownElection.h"
#include "database/TownMap/TownSiteSet.h"
#include "database/Traders/Mission.h"
#include "server/Engine/ChatLimit.h"
#include "server/Engine/ClientList.h"
#include "server/Engine/SystemActions.h"
#include "server/Players/GameRequests.h"
#include "services/serialization/ObjectBytes.h"
#include "shared/DbAction/ActionWriter.h"
#include "shared/DbAction/Game/DbActionGameActivity.h"
#include "shared/DbAction/Game/DbActionGamePauseInfo.h"
#include "shared/DbAction/Net/DbActionNetChat.h"
#include "shared/DbAction/Net/DbActionNetClient.h"
#include "shared/DbAction/Net/DbActionNetKick.h"
#include "shared/Request/GameRequests.h"
#include "support/Singletons.h"
#include "support/TestWorld.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;
using Server::RequestSender;

// Slots are handed out in the order of announcement, so threeClients() gives these three the slots
// 0, 1 and 2, and the expected actions count on it. The tests use 0x999 for a GUID nobody holds,
// so no constant here may take that value.
constexpr std::uint64_t kHostGuid = 0x100;
constexpr std::uint64_t kPeerA = 0xA0A0;
constexpr std::uint64_t kPeerB = 0xB0B0;

// The sink is a free function without access to the fixture, so what it records lives at namespace
// scope. The mutex guards the list between the sink and the tests that read or clear it.
std::mutex g_reportMutex;
std::vector<std::string> g_reports;

// Keeps lines of the server's own channel at report level and drops the rest, so a test may look
// at the first line or count lines without other modules' output in between. The text is copied by
// its length, since the list outlives the call.
void recordReport(std::uint32_t code, int level, const char* text, int length)
{
    if (code == Server::ServerData::kReportChannel && level == Core::ReportLevelReport) {
        std::lock_guard lock(g_reportMutex);
        g_reports.emplace_back(text, static_cast<std::size_t>(length));
    }
}

Shared::ClientInfo clientInfo(std::uint64_t guid, const char16_t* name)
{
    Shared::ClientInfo info;
    // The count given to setName includes the terminating zero: "Host" is passed as 5, not 4.
    // numberText() follows the same rule for the texts of chats.
    info.setName(name, static_cast<int>(std::char_traits<char16_t>::length(name)) + 1);
    info.peerId = guid;
    return info;
}

// The stream of the requests, written from their payloads as a client writes them.
template <Shared::NumberedPayload... P>
Bytes request(const P&... payloads)
{
    Shared::Translation translation;
    Bytes bytes;
    Shared::ActionWriter out(bytes);
    (Shared::writeRequest(payloads, translation, out), ...);
    return bytes;
}

// The bytes the server's send queue writes for the actions.
template <class... A>
Bytes sent(A*... actions)
{
    // The queue takes over a reference to each action. Callers therefore pass actions straight
    // from new; one that is still held elsewhere needs addReference() first, as the saving test
    // does, or it would be released once too often.
    Shared::Sv2ClActionQueue queue;
    (queue.append(actions), ...);
    Shared::Translation translation;
    Bytes bytes;
    queue.serialize(translation, bytes);
    return bytes;
}

// Gives each chat a text of its own, so a comparison of bytes shows which lines came through and
// in which order. Widening char by char is enough because decimal digits are ASCII.
Core::WideString numberText(int number)
{
    const std::string digits = std::to_string(number);
    const std::u16string units(digits.begin(), digits.end());
    Core::WideString text;
    text.assignChars(units.c_str(), static_cast<int>(units.size()) + 1);
    return text;
}

// Chat requests naming the host's slot, with the numbers first .. first + count - 1 as texts.
Bytes chats(int first, std::size_t count)
{
    Shared::Translation translation;
    Bytes bytes;
    Shared::ActionWriter out(bytes);
    for (int i = first; i < first + static_cast<int>(count); ++i) {
        Shared::writeRequest(Shared::GameChatRequest{.slot = 0, .text = numberText(i)}, translation, out);
    }
    return bytes;
}

// What the server writes for those chats from the slot.
Bytes chatsSent(std::uint8_t slot, int first, std::size_t count)
{
    // One queue holds all the chats, because the expected bytes have to match a single flush of
    // the server's queue. A count of 0 gives the bytes of an empty queue.
    Shared::Sv2ClActionQueue queue;
    for (int i = first; i < first + static_cast<int>(count); ++i) {
        queue.append(new Shared::DbActionNetChat(slot, numberText(i)));
    }
    Shared::Translation translation;
    Bytes bytes;
    queue.serialize(translation, bytes);
    return bytes;
}

// Puts the parts one after another in the order given, so the order of the arguments is the order
// in which the senders' requests are expected to have run.
Bytes joined(std::initializer_list<Bytes> parts)
{
    Bytes all;
    for (const Bytes& part : parts) {
        all.insert(all.end(), part.begin(), part.end());
    }
    return all;
}

// A server with a replaced world creator and a recording report sink. Most tests go through
// receive(): a stream is read as coming from the host or from a peer, executed, and the bytes it
// queued for the clients are compared with those sent() writes for the expected actions. Answers
// meant for one client alone do not show there; they wait in m_server.replies().
class GameRequestsTest : public ServerTest::ServerFixture {
protected:
    GameRequestsTest()
    {
        Database::registerDatabaseTypes(m_singletons.library());
        m_server.clients().createSyncSet();
        // Stands in for the real world generation: a single market town that is home to one
        // player's trader, with the time set to the step passed in. The settings are ignored, so a
        // test of starting a game can check that a world appears, not what the settings did to it.
        m_server.simulation().setWorldCreator([](Server::ServerData&, std::uint32_t step, const Shared::NewGameSettings&) {
            return TestSupport::TestWorld().time(step).town({.market = true}).trader({.home = 0, .player = true}).build();
        });
        m_previousSink = Core::replaceReportSink(&recordReport);
        g_reports.clear();
    }
    // The sink goes back first, so nothing reported during the clean-up is recorded. The server
    // belongs to the base class and is destroyed after m_singletons, so whatever it still holds
    // has to go here, while the singletons exist. Replies, clients and queued events are cleared
    // before the world is dropped, because actions can refer to the world.
    ~GameRequestsTest() override
    {
        Core::replaceReportSink(m_previousSink);
        m_server.replies().clear();
        m_server.clients().clear();
        m_server.eventQueue().clear();
        m_server.simulation().dropWorld();
        m_server.translation().clear();
    }

    // The stream read from the sender and executed, as the next frame does; what it queued.
    Bytes receive(const Bytes& stream, const RequestSender& sender = RequestSender::host())
    {
        // The host's stream is taken without a result to check, while a peer's can be refused, so
        // a refusal fails the test here. Tests that expect a refusal, or that look at the share of
        // one frame, call the receive queue directly.
        if (sender.isHost()) {
            m_server.receiveQueue().receiveFromHost(stream, m_server.translation());
        } else {
            EXPECT_TRUE(m_server.receiveQueue().receiveFromPeer(stream, m_server.translation(), *sender.peer).ok());
        }
        m_server.receiveQueue().executeAll(m_server.context());
        return flush();
    }

    // The host in slot 0 and two peers after it, announced by the host as their joins are
    // accepted; nothing left queued.
    void threeClients()
    {
        // All three announcements come from the host, since a peer's own announcement seats
        // nobody. The returned bytes are dropped, and as receive() flushes the queue, the next
        // receive() in a test shows its own actions alone.
        receive(request(Shared::GameGuidRequest{.info = clientInfo(kHostGuid, u"Host")}));
        receive(request(Shared::GameGuidRequest{.info = clientInfo(kPeerA, u"A")}));
        receive(request(Shared::GameGuidRequest{.info = clientInfo(kPeerB, u"B")}));
    }

    // Creates the world and registers it with the server's translation, as the tests need both
    // before they send requests about a running game. A failing ASSERT in here ends this helper,
    // not the test that called it.
    void runWorld()
    {
        m_server.simulation().createWorld(1000, {});
        ASSERT_EQ(m_server.translation().registerWorld(m_server.simulation().world(), true),
                  Shared::Translation::AddResult::Ok);
    }

    // How many times the pause bookkeeping ran.
    std::size_t bookkeeping()
    {
        // The pause update is counted by the report lines that name it, one run for each such
        // line. Clearing g_reports therefore also sets this count back to 0.
        std::size_t runs = 0;
        for (const std::string& line : reports()) {
            runs += line.find("Server::DbAccess::updateGamePause") != std::string::npos ? 1 : 0;
        }
        return runs;
    }
    // Returns a copy made under the lock, so a test can walk through the lines while the sink may
    // still add to the list.
    std::vector<std::string> reports()
    {
        std::lock_guard lock(g_reportMutex);
        return g_reports;
    }

    // As a member of the derived class this is built after the base's server but before the
    // constructor's body, which already needs its library, and it is destroyed before the server
    // is.
    TestSupport::FreshSingletons m_singletons;
    Core::ReportSink m_previousSink = nullptr;
};

TEST_F(GameRequestsTest, AnAnnouncedClientGetsASlotAndEveryoneTheWholeTable)
{
    const Shared::ClientInfo host = clientInfo(kHostGuid, u"Host");
    // The action carries the client, its slot and the number of slots. With one client that is
    // slot 0 of 1; once the peer is in, the host's entry is sent again as 0 of 2, followed by the
    // peer's as 1 of 2, so every client learns the new size.
    EXPECT_EQ(receive(request(Shared::GameGuidRequest{.info = host})),
              sent(new Shared::DbActionNetClient(host, 0, 1)));

    // The host announces a peer whose join it accepted.
    const Shared::ClientInfo peer = clientInfo(kPeerA, u"A");
    EXPECT_EQ(receive(request(Shared::GameGuidRequest{.info = peer})),
              sent(new Shared::DbActionNetClient(host, 0, 2), new Shared::DbActionNetClient(peer, 1, 2)));
    EXPECT_EQ(m_server.clients().slotOf(kPeerA), 1);
    EXPECT_EQ(m_server.clients().at(0)->info.name, host.name);
}

TEST_F(GameRequestsTest, APeersOwnAnnouncementTakesNoSeatAndChangesNoEntry)
{
    threeClients();
    // Copied before the loop: a reference into the client list would change along with the entry
    // and the comparison below could never fail.
    const Shared::ClientInfo before = m_server.clients().at(1)->info;
    struct Case {
        const char* what;
        std::uint64_t named;
        const char16_t* name;
    };
    const Case cases[] = {
        {"its own GUID, another name", kPeerA, u"Somebody else"},
        {"the host's GUID", kHostGuid, u"Host"},
        {"a GUID nobody has", 0x999, u"New"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_TRUE(receive(request(Shared::GameGuidRequest{.info = clientInfo(c.named, c.name)}),
                            RequestSender::fromPeer(kPeerA))
                        .empty());
        EXPECT_EQ(m_server.clients().at(1)->info, before);
        EXPECT_EQ(m_server.clients().count(), 3u);
        EXPECT_EQ(m_server.clients().slotCount(), 3u);
    }

    // Once it left, its announcement does not seat it again.
    receive(request(Shared::GameLeaveRequest{.guid = kPeerA}), RequestSender::fromPeer(kPeerA));
    ASSERT_EQ(m_server.clients().slotOf(kPeerA), Server::ClientList::kNoSlot);
    for (int round = 0; round < 3; ++round) {
        EXPECT_TRUE(receive(request(Shared::GameGuidRequest{.info = clientInfo(kPeerA, u"A")}),
                            RequestSender::fromPeer(kPeerA))
                        .empty());
    }
    EXPECT_EQ(m_server.clients().slotOf(kPeerA), Server::ClientList::kNoSlot);
    EXPECT_EQ(m_server.clients().count(), 2u);
}

TEST_F(GameRequestsTest, AnAnnouncedNameIsCutToWhatAPlayerCanType)
{
    const std::u16string longName(5000, u'x');
    // The emoji takes two UTF-16 units. After kMaxNameChars - 1 letters its first half would be
    // the last unit allowed and its second half would be cut off, so the whole pair is dropped and
    // the kept name is one unit shorter than the limit.
    std::u16string pairAtTheCut(Shared::ClientInfo::kMaxNameChars - 1, u'y');
    pairAtTheCut += u"\U0001F600z";
    struct Case {
        const char* what;
        std::u16string name;
        std::u16string kept;
    };
    const Case cases[] = {
        {"a long name", longName, longName.substr(0, Shared::ClientInfo::kMaxNameChars)},
        {"a name as long as the limit", std::u16string(Shared::ClientInfo::kMaxNameChars, u'k'),
         std::u16string(Shared::ClientInfo::kMaxNameChars, u'k')},
        {"a pair across the cut", pairAtTheCut, pairAtTheCut.substr(0, Shared::ClientInfo::kMaxNameChars - 1)},
    };
    std::uint64_t guid = kPeerA;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        receive(request(Shared::GameGuidRequest{.info = clientInfo(guid, c.name.c_str())}));
        ASSERT_NE(m_server.clients().find(guid), nullptr);
        EXPECT_EQ(std::u16string(m_server.clients().find(guid)->info.name.view()), c.kept);
        // Each case gets a GUID of its own, so find() returns the entry made by this case and not
        // one renamed from the case before.
        ++guid;
    }
}

TEST_F(GameRequestsTest, LeavingEmptiesTheSlotTellsEveryoneAndRedoesThePauses)
{
    threeClients();
    // The pause is written directly into slot 1 and into the server's reasons, with no request
    // sent. The count of bookkeeping runs thus starts at 0, and the reasons can drop to 0 only if
    // the leaver's bits are taken out and the sum is made anew.
    m_server.clients().at(1)->pauseBits = 0x10;
    m_server.setPauseReasons(0x10);

    // Unknown: nothing queued, no bookkeeping.
    EXPECT_TRUE(receive(request(Shared::GameLeaveRequest{.guid = 0x999})).empty());
    EXPECT_EQ(bookkeeping(), 0u);

    // A peer naming the host leaves itself.
    const Bytes told =
        receive(request(Shared::GameLeaveRequest{.guid = kHostGuid}), RequestSender::fromPeer(kPeerA));
    EXPECT_NE(m_server.clients().at(0), nullptr);
    EXPECT_EQ(m_server.clients().at(1), nullptr);
    // The slot is emptied, not removed: the count stays 3 and peer B keeps slot 2. The table sent
    // to the clients has a blank entry for slot 1 for the same reason.
    EXPECT_EQ(m_server.clients().slotCount(), 3u);
    const Bytes table = sent(new Shared::DbActionNetClient(m_server.clients().at(0)->info, 0, 3),
                             new Shared::DbActionNetClient({}, 1, 3),
                             new Shared::DbActionNetClient(m_server.clients().at(2)->info, 2, 3));
    // More bytes than the table are expected, because the pause update queues something behind it.
    // Only the front is compared, and the ASSERT keeps the range below from running past the end
    // of what was told.
    ASSERT_GT(told.size(), table.size());
    EXPECT_EQ(Bytes(told.begin(), told.begin() + static_cast<std::ptrdiff_t>(table.size())), table);
    EXPECT_EQ(m_server.pauseReasons(), 0u) << "the leaver's pause went with it";
    EXPECT_EQ(bookkeeping(), 1u);
}

TEST_F(GameRequestsTest, PauseRequests)
{
    // A sender of nullopt is the host, who acts for the slot it names; a peer acts for its own
    // slot. slotBits are the pause bits of slots 0 to 2 afterwards, info says whether a pause info
    // leads the queued bytes, and log holds slot, bits and set flag. In the last case peer B names
    // slot 1 with 0x40, yet slot 2 is paused and logged as "2 64 1".
    struct Case {
        const char* what;
        std::uint8_t set;
        std::uint8_t bits;
        std::optional<std::uint64_t> sender;
        std::uint8_t namedSlot;
        std::uint32_t slotBits[3];
        bool info;
        const char* log;
    };
    const Case cases[] = {
        {"bits 5 set travel whole", 1, 5, std::nullopt, 0, {5, 0, 0}, true, "Server pause 0 5 1"},
        {"bits 1 alone are only logged", 1, 1, std::nullopt, 0, {0, 0, 0}, false, "Server pause 0 1 1"},
        {"bits 2 alone are only logged", 1, 2, std::nullopt, 1, {0, 0, 0}, false, "Server pause 1 2 1"},
        {"a set flag of 2 clears", 2, 0x10, std::nullopt, 1, {0, 0, 0}, true, "Server pause 1 16 0"},
        {"a peer pauses its own slot", 1, 0x40, kPeerB, 1, {0, 0, 0x40}, true, "Server pause 2 64 1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        threeClients();
        {
            // threeClients() may have left lines of its own. With the list emptied after it, the
            // first line and the count of bookkeeping runs belong to the request under test.
            std::lock_guard lock(g_reportMutex);
            g_reports.clear();
        }
        const RequestSender sender = c.sender ? RequestSender::fromPeer(*c.sender) : RequestSender::host();
        // The set flag as the stream carries it: only the byte 1 sets.
        const Bytes queued = receive(Bytes{7, c.set, c.bits, c.namedSlot}, sender);
        for (std::uint8_t slot = 0; slot < 3; ++slot) {
            EXPECT_EQ(m_server.clients().at(slot)->pauseBits, c.slotBits[slot]) << int{slot};
        }
        // Only the front of the queued bytes is compared, as more may follow the info. The size is
        // checked first, so that an empty answer is not read beyond its end.
        const Bytes info = sent(new Shared::DbActionGamePauseInfo(sender.isHost() ? c.namedSlot : 2, 0));
        EXPECT_EQ(queued.size() >= info.size() && Bytes(queued.begin(), queued.begin() + static_cast<std::ptrdiff_t>(info.size())) == info,
                  c.info);
        const std::vector<std::string> logged = reports();
        ASSERT_FALSE(logged.empty());
        // The bookkeeping runs once in every case, even when the bits are only logged. The
        // request's own line comes before it, which is why logged[0] below is the request's.
        EXPECT_EQ(bookkeeping(), 1u);
        EXPECT_EQ(logged[0], std::string(".\\Action\\Receive\\ServerActionGame.cpp(0) : Report from "
                                         "'Server::ServerActionGamePause::execute' : ") +
                                 c.log + "\n");
        // Puts clients and pause reasons back for the next case, whose threeClients() must again
        // hand out slots 0 to 2 with no pause bits set.
        m_server.clients().clear();
        m_server.setPauseReasons(Server::ServerData::kSystemPause);
    }
}

TEST_F(GameRequestsTest, SpeedRequests)
{
    threeClients();
    // A known starting speed: command 0 steps it up by one, so the host's accepted request below
    // announces 3. The three requests before it must leave the speed at 2, or that number would be
    // off.
    m_server.simulation().timer().setSpeed(2);
    // Stepping the speed is the host's; a peer's or an unknown command is ignored.
    EXPECT_TRUE(
        receive(request(Shared::GameSpeedRequest{.slot = 0, .command = 0}), RequestSender::fromPeer(kPeerA))
            .empty());
    EXPECT_TRUE(receive(request(Shared::GameSpeedRequest{.slot = 1, .command = 0})).empty());
    EXPECT_TRUE(receive(request(Shared::GameSpeedRequest{.slot = 0, .command = 4})).empty());
    EXPECT_EQ(receive(request(Shared::GameSpeedRequest{.slot = 0, .command = 0})),
              sent(new Server::ServerActionSystemSpeed(m_server, 3)));

    // The battle speed needs every vote; a peer votes for its own slot whatever it names.
    EXPECT_EQ(receive(request(Shared::GameSpeedRequest{.slot = 0, .command = 2})).size(),
              sent(new Shared::DbActionNetClient(m_server.clients().at(0)->info, 0, 3)).size());
    receive(request(Shared::GameSpeedRequest{.slot = 0, .command = 2}), RequestSender::fromPeer(kPeerA));
    EXPECT_EQ(m_server.clients().at(1)->battleSpeedVote, 1);
    const Bytes last =
        receive(request(Shared::GameSpeedRequest{.slot = 0, .command = 2}), RequestSender::fromPeer(kPeerB));
    // The speed action is searched for anywhere in the answer, because the last vote queues other
    // bytes too. It appears with the third of three votes; an emptied slot or a missing voter
    // would change what counts as everyone.
    const Bytes speed = sent(new Server::ServerActionSystemSpeed(m_server, 4));
    EXPECT_NE(std::search(last.begin(), last.end(), speed.begin(), speed.end()), last.end()) << "all voted: fast forward";
}

TEST_F(GameRequestsTest, SavingSendsTheWorldToTheAskingSlotAlone)
{
    threeClients();
    receive(request(Shared::GameSaveRequest{.slot = 1, .saveFlag = true}), RequestSender::fromPeer(kPeerA));
    EXPECT_TRUE(m_server.replies().empty()) << "no world, nothing to save";

    runWorld();
    // The seconds are cut, not rounded: 75.8 adds 75 to the world's play time and the counter goes
    // back to 0, so the remaining 0.8 is not carried over. The checks below hold both halves of
    // that.
    m_server.simulation().setPlayedSeconds(75.8f);
    // Any flag byte but 0 is passed on as 1.
    EXPECT_TRUE(receive(Bytes{6, 0, 7}, RequestSender::fromPeer(kPeerA)).empty());
    ASSERT_EQ(m_server.replies().size(), 1u);
    EXPECT_EQ(m_server.replies()[0].slot, 1) << "the peer's own slot";
    EXPECT_EQ(m_server.simulation().world()->playTime(), 75u);
    EXPECT_EQ(m_server.simulation().playedSeconds(), 0.0f);
    Bytes world;
    // The expected bytes are taken after the request has run, since saving first writes the play
    // time into the world. Saved any earlier, they would lack the 75 seconds.
    Serialization::saveObjectToBytes(world, m_server.simulation().world());
    // replies() still holds the action while sent() gives a reference away, so one more is added
    // for the queue to release.
    m_server.replies()[0].action->addReference();
    EXPECT_EQ(sent(m_server.replies()[0].action.get()), sent(new Server::ServerActionSystemSaved(world, 75, 1, 1)));
}

TEST_F(GameRequestsTest, AClientHasOneSavedWorldAtATimeHoweverOftenItAsks)
{
    threeClients();
    runWorld();
    // A flood of save requests in one stream, naming any slot.
    Bytes flood;
    // The requests name slots 0, 1 and 2 in turn. Read from peer A they all count for slot 1 and
    // end as one reply. All 200 must fit within a peer's limit of waiting requests, as receive()
    // expects the stream to be taken.
    for (int i = 0; i < 200; ++i) {
        flood.insert(flood.end(), {6, static_cast<std::uint8_t>(i % 3), 1});
    }
    receive(flood, RequestSender::fromPeer(kPeerA));
    ASSERT_EQ(m_server.replies().size(), 1u);
    EXPECT_EQ(m_server.replies()[0].slot, 1);
    // Another client's request is its own; the host's flood for slot 1 is joined to the waiting one.
    receive(request(Shared::GameSaveRequest{.slot = 2}), RequestSender::fromPeer(kPeerB));
    receive(flood);
    std::vector<std::uint8_t> slots;
    for (const Server::ServerData::Reply& reply : m_server.replies()) {
        slots.push_back(reply.slot);
    }
    // The replies are in the order they were made: 1 for peer A, 2 for peer B, then 0. The host
    // may ask for any slot, so its flood names all three, but slots 1 and 2 already have a reply
    // waiting and only slot 0 gets a new one.
    EXPECT_EQ(slots, (std::vector<std::uint8_t>{1, 2, 0}));

    // Delivered, the next request makes a new one.
    m_server.replies().clear();
    receive(flood, RequestSender::fromPeer(kPeerA));
    EXPECT_EQ(m_server.replies().size(), 1u);
}

TEST_F(GameRequestsTest, APeersRequestsPastItsShareOfAFrameWaitInOrderAndTheHostsDoNot)
{
    using Queue = Server::ReceiveActionQueue;
    constexpr std::size_t kShare = Queue::kPeerRequestsPerFrame;
    threeClients();
    // The chats stand for any request here: the peers' chat limit is out of their way.
    m_server.chatLimit().setRate({.burst = 100000, .linesPerSecond = 0.0, .dropAfter = 100000});
    Queue& queue = m_server.receiveQueue();
    Shared::Translation& ids = m_server.translation();
    // The three senders number their chats from 0, 1000 and 2000, so the flushed bytes show whose
    // lines ran and in which order. Peer A sends 10 more than its share, and the host just as
    // many, to show that the share binds the peer alone.
    ASSERT_TRUE(queue.receiveFromPeer(chats(0, kShare + 10), ids, kPeerA).ok());
    queue.receiveFromHost(chats(1000, kShare + 10), ids);
    ASSERT_TRUE(queue.receiveFromPeer(chats(2000, 5), ids, kPeerB).ok());
    queue.executeFrame(m_server.context());
    // Everything runs in order of arrival, except that peer A's last 10 are passed over and stay
    // queued. They hold up neither the host nor peer B, who came later.
    EXPECT_EQ(flush(), joined({chatsSent(1, 0, kShare), chatsSent(0, 1000, kShare + 10), chatsSent(2, 2000, 5)}));
    EXPECT_EQ(queue.queuedFrom(kPeerA), 10u);

    // The peer's next stream waits behind what is left of its last one.
    ASSERT_TRUE(queue.receiveFromPeer(chats(3000, 5), ids, kPeerA).ok());
    queue.executeFrame(m_server.context());
    // The second frame starts with number kShare, the first one left over, and goes on to the new
    // stream. Its 10 + 5 = 15 requests fit into one share, so the queue is empty afterwards.
    EXPECT_EQ(flush(), joined({chatsSent(1, static_cast<int>(kShare), 10), chatsSent(1, 3000, 5)}));
    EXPECT_TRUE(queue.empty());
}

TEST_F(GameRequestsTest, AStreamPastAPeersBoundsIsRefusedWholeAndTheFloodNeverRuns)
{
    using Queue = Server::ReceiveActionQueue;
    threeClients();
    Queue& queue = m_server.receiveQueue();
    Shared::Translation& ids = m_server.translation();
    struct Case {
        const char* what;
        Bytes stream;
        Shared::ActionStreamError error;
    };
    // The 100000 chats break both bounds and are refused for their length, so the length is
    // checked before requests are counted. The filler bytes of the second case need not form
    // requests for the same reason. The third stream is short enough but holds one request more
    // than may wait.
    const Case cases[] = {
        {"100000 chats", chats(0, 100000), Shared::ActionStreamError::StreamTooLong},
        {"one byte too long", Bytes(Queue::kPeerStreamBytes + 1, 9), Shared::ActionStreamError::StreamTooLong},
        {"one request too many", chats(0, Queue::kPeerWaitingLimit + 1), Shared::ActionStreamError::TooManyActions},
    };
    for (const Case& c : cases) {
        const Shared::ActionStreamResult result = queue.receiveFromPeer(c.stream, ids, kPeerA);
        EXPECT_EQ(result.error(), c.error) << c.what;
        // Nothing of a refused stream is kept, not even the requests that would have fitted within
        // the limit.
        EXPECT_TRUE(queue.empty()) << c.what;
    }
    // Within the bounds the stream is taken; then the peer's queued requests count.
    ASSERT_TRUE(queue.receiveFromPeer(chats(0, Queue::kPeerWaitingLimit), ids, kPeerA).ok());
    // The limit is on what waits, not on one stream: with kPeerWaitingLimit already queued, a
    // single further chat is refused until some have run.
    EXPECT_EQ(queue.receiveFromPeer(chats(0, 1), ids, kPeerA).error(), Shared::ActionStreamError::TooManyActions);
    EXPECT_TRUE(queue.receiveFromPeer(chats(0, 1), ids, kPeerB).ok()) << "another peer has its own bounds";
    EXPECT_EQ(queue.queuedFrom(kPeerA), Queue::kPeerWaitingLimit);
    queue.clear();
}

TEST_F(GameRequestsTest, ChatActivityAndThePauseOnTrade)
{
    threeClients();
    // A count of 1 is an empty text.
    const Bytes chat{9, 2, 0, 1, 0, 0, 0};
    EXPECT_EQ(receive(chat, RequestSender::fromPeer(kPeerB)), sent(new Shared::DbActionNetChat(2, {})));
    Core::WideString hello;
    hello.assignChars(u"hi", 3);
    EXPECT_EQ(receive(request(Shared::GameChatRequest{.slot = 2, .text = hello}),
                      RequestSender::fromPeer(kPeerA)),
              sent(new Shared::DbActionNetChat(1, hello)));

    EXPECT_TRUE(receive(request(Shared::GameActivityRequest{.activity = 2})).empty()) << "no world";
    runWorld();
    EXPECT_TRUE(receive(request(Shared::GameActivityRequest{.activity = 2}), RequestSender::fromPeer(kPeerA)).empty())
        << "the activity is the host's";
    EXPECT_EQ(receive(request(Shared::GameActivityRequest{.activity = 2})),
              sent(new Shared::DbActionGameActivity(m_server.simulation().world(), 2)));

    receive(request(Shared::GamePauseOnTradeRequest{.slot = 0, .option = true}),
            RequestSender::fromPeer(kPeerA));
    EXPECT_FALSE(m_server.simulation().pauseOnTrade());
    receive(request(Shared::GamePauseOnTradeRequest{.slot = 0, .option = true}));
    EXPECT_TRUE(m_server.simulation().pauseOnTrade());
    // Sent while the option is on, so the check shows that the byte 2 switches it off and is not
    // merely ignored.
    receive(Bytes{11, 0, 2}); // only the option byte 1 is on
    EXPECT_FALSE(m_server.simulation().pauseOnTrade());
}

TEST_F(GameRequestsTest, APeersChatIsCutToALineAndHeldToARateOfItsOwn)
{
    threeClients();
    // A line longer than a player types is cut, whoever sent it.
    const std::u16string longLine(Shared::GameChatRequest::kMaxChars + 50, u'x');
    const Core::WideString cut(std::u16string_view(longLine).substr(0, Shared::GameChatRequest::kMaxChars));
    // The line from peer A counts against its burst, which is why the first step below expects
    // burst - 1 lines. The host's line costs nothing.
    for (const std::optional<std::uint64_t> peer : {std::optional<std::uint64_t>(kPeerA), std::optional<std::uint64_t>()}) {
        const RequestSender sender = peer ? RequestSender::fromPeer(*peer) : RequestSender::host();
        EXPECT_EQ(receive(request(Shared::GameChatRequest{.slot = 0, .text = Core::WideString(longLine)}), sender),
                  sent(new Shared::DbActionNetChat(peer ? 1 : 0, cut)));
    }

    // Each peer has a burst of lines, then so many a second; what comes over that is not
    // relayed, and a peer that keeps at it is given up.
    const Server::ChatLimit::Rate rate = m_server.chatLimit().rate();
    const auto burst = static_cast<std::size_t>(rate.burst);
    // The chat limit measures time by the server's frame time, which stands still unless a test
    // moves it. Lines sent at the same setting therefore gain no new allowance, however many
    // receive() calls they take.
    const auto at = [&](float seconds) { m_server.setFrameTime({.seconds = seconds, .ticks = 0, .frequency = 1}); };
    struct Step {
        const char* what;
        float seconds;
        std::uint64_t peer;
        std::size_t lines;
        std::size_t relayed;
    };
    // Lines come out of the allowance until it is used up, so the relayed ones are the first of
    // each step. Half a second gives one line back, and of three sent one passes. Ten seconds
    // would give back far more than the burst, but the allowance stops at the burst, so one of
    // burst + 1 is still refused.
    const Step steps[] = {
        {"the rest of the burst and more at once", 0.0f, kPeerA, burst + 3, burst - 1},
        {"another peer's own burst", 0.0f, kPeerB, burst, burst},
        {"half a second gains one line", 0.5f, kPeerA, 3, 1},
        {"ten quiet seconds fill the burst again", 10.5f, kPeerA, burst + 1, burst},
    };
    int first = 0;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        at(step.seconds);
        const std::uint8_t slot = step.peer == kPeerA ? 1 : 2;
        EXPECT_EQ(receive(chats(first, step.lines), RequestSender::fromPeer(step.peer)),
                  chatsSent(slot, first, step.relayed));
        // Moves on by the lines sent, not by those relayed, so the numbers of refused lines are
        // not used again by a later step.
        first += static_cast<int>(step.lines);
        EXPECT_TRUE(m_server.disconnecting().empty());
    }
    // The host is not limited.
    EXPECT_EQ(receive(chats(5000, 3 * burst)), chatsSent(0, 5000, 3 * burst));

    // Refused lines without a quiet time between them: the peer is given up once, with a line
    // in the report.
    EXPECT_TRUE(receive(chats(first, 2 * rate.dropAfter), RequestSender::fromPeer(kPeerA)).empty());
    EXPECT_EQ(m_server.disconnecting(), std::vector<std::uint64_t>{kPeerA});
    const std::vector<std::string> logged = reports();
    EXPECT_EQ(std::count_if(logged.begin(), logged.end(),
                            [](const std::string& line) { return line.find("keeps chatting past") != std::string::npos; }),
              1);
    EXPECT_EQ(receive(chats(0, 1), RequestSender::fromPeer(kPeerB)), chatsSent(2, 0, 1)) << "another peer chats on";
    // The fixture's destructor does not empty this list, so the test does it itself.
    m_server.disconnecting().clear();
}

TEST_F(GameRequestsTest, KickingAndQuittingAreTheHostsToDecide)
{
    threeClients();
    // A peer cannot kick, even naming the host as the requester.
    const auto kick = [](std::uint64_t kicked) {
        return request(Shared::GameKickRequest{.requester = kHostGuid, .kicked = kicked});
    };
    EXPECT_TRUE(receive(kick(kPeerA), RequestSender::fromPeer(kPeerB)).empty());
    EXPECT_TRUE(receive(kick(0x999)).empty()) << "no such client";
    // The kick is only announced to the clients. The entry stays until the kicked client leaves,
    // which is why peer B is still there to quit further down.
    EXPECT_EQ(receive(kick(kPeerB)), sent(new Shared::DbActionNetKick(kPeerB, 0)));
    EXPECT_NE(m_server.clients().find(kPeerB), nullptr) << "kept until it leaves";

    runWorld();
    // A peer quitting, even without keeping the game, only leaves.
    const auto quit = [](std::uint64_t guid, std::uint8_t keepGame) {
        return request(Shared::QuitGameRequest{.guid = guid, .keepGame = keepGame});
    };
    // Peer A names the host and asks not to keep the game; the sender decides, so peer A alone
    // goes and the world stays. Unlike a leave request, a quit queues no client table.
    EXPECT_TRUE(receive(quit(kHostGuid, 0), RequestSender::fromPeer(kPeerA)).empty());
    EXPECT_EQ(m_server.clients().find(kPeerA), nullptr);
    EXPECT_NE(m_server.clients().find(kHostGuid), nullptr);
    EXPECT_NE(m_server.simulation().world(), nullptr);
    // The host may name another client: peer B is taken out. With keepGame at 1 the world goes on;
    // the host's own quit with 0 below ends it.
    EXPECT_TRUE(receive(quit(kPeerB, 1)).empty());
    EXPECT_EQ(m_server.clients().find(kPeerB), nullptr);
    EXPECT_NE(m_server.simulation().world(), nullptr) << "kept";

    EXPECT_EQ(receive(quit(kHostGuid, 0)), sent(new Server::ServerActionGameEnd(m_server)));
    EXPECT_EQ(m_server.simulation().world(), nullptr) << "the end of the game applies on the server too";
}

TEST_F(GameRequestsTest, StartingIsTheHostsAndOnlyWithoutAWorld)
{
    threeClients();
    Shared::NewGameSettings settings;
    settings.difficulty = 2;
    receive(request(Shared::StartGameRequest{.settings = settings}), RequestSender::fromPeer(kPeerA));
    EXPECT_EQ(m_server.simulation().world(), nullptr);
    receive(request(Shared::StartGameRequest{.settings = settings}));
    Database::World* started = m_server.simulation().world();
    ASSERT_NE(started, nullptr);
    receive(request(Shared::StartGameRequest{.settings = settings}));
    // The pointer is compared because a second start would put a newly created world in place of
    // the running one.
    EXPECT_EQ(m_server.simulation().world(), started) << "a second start is ignored";
}

TEST_F(GameRequestsTest, ALoadedWorldIsPutRight)
{
    // Sites 0 to 31 exist for the test's process if nothing set fewer.
    Database::TownSiteSet::setSiteCount(32);
    ASSERT_GE(Database::TownSiteSet::siteCount(), 4u);
    // The missions assigned below find their rule by the hash of this name. The index has to be
    // rebuilt after the list changes, or the hash would not lead to the new entry.
    m_rules->missions.resize(1);
    m_rules->missions[0].name = "LF07";
    m_rules->rebuildMissionIndex();

    TestSupport::TestWorld plan;
    plan.time(5000)
        .town({.market = true})
        .town({.market = true})
        .town({.market = true})
        .trader({.home = 0, .player = true})
        .convoy({.owner = 0, .town = 0, .ships = 2})
        .convoy({.owner = 0, .town = 1, .ships = 1});
    Database::World& world = plan.world();
    // A real-time battle.
    auto battle = Core::makeRef<Database::SeaBattle>();
    // Stored as a battle of kind 3, fought in real time and undecided. After the load it must no
    // longer be real-time and must have outcome 5, while its kind is still 3.
    battle->initialize(&world, &plan.convoyAt(0), &plan.convoyAt(1), 3, Database::SeaBattle::kUndecided);
    world.seaBattles().push_back(battle);
    // Town 1 holds its election; town 2 carries a stale no-election flag it keeps. Towns 1 and 2
    // strike their own coins: the load leaves that flag alone.
    constexpr std::uint32_t kNoElection = 0x10000;
    constexpr std::uint32_t kCoinage = 0x10;
    auto election = Core::makeRef<Database::EventTownElection>();
    plan.townAt(1).dataPart->events.push_back(Core::RefPtr<Database::Event>(election.get()));
    plan.townAt(1).status.setFlags(kNoElection | kCoinage, true);
    plan.townAt(2).status.setFlags(kNoElection | kCoinage, true);
    // Research: site 3 current; a running research mission in town 2, a finished one in town 1.
    world.research().secondIndex = 3;
    // The pairs are town and mission state: 3 is running, 4 finished. Together with the current
    // site 3, the load must mark site 2 for the running mission and leave site 1 unmarked.
    for (const auto& [town, state] : {std::pair{2, 3u}, std::pair{1, 4u}}) {
        Database::MissionObjects objects;
        objects.listA.push_back(&plan.townAt(static_cast<std::size_t>(town)));
        auto mission = Core::makeRef<Database::Mission>();
        mission->assign(Shared::DataMgr::missionNameHash("LF07"), &plan.traderAt(0), &plan.townAt(0), state, objects);
        world.missionBlock().missions.push_back(mission);
    }
    // Nothing in this world accounts for site 9, so it has to be gone after the load: the set is
    // built anew from the research and the running missions, not added to.
    world.researchSites().set(9);
    // Convoy 1 keeps figures of its own.
    plan.convoyAt(1).setFlags(0x8, true);
    const Database::WorldOwner saved = plan.build();
    Bytes bytes;
    Serialization::saveObjectToBytes(bytes, saved.get());

    threeClients();
    receive(request(Shared::LoadGameRequest{.bytes = bytes}), RequestSender::fromPeer(kPeerA));
    EXPECT_EQ(m_server.simulation().world(), nullptr) << "loading is the host's";
    receive(request(Shared::LoadGameRequest{.bytes = bytes}));
    Database::World* loaded = m_server.simulation().world();
    ASSERT_NE(loaded, nullptr);

    const Database::SeaBattle& fought = *loaded->seaBattles()[0];
    EXPECT_FALSE(fought.realTime());
    EXPECT_EQ(fought.outcome(), 5u);
    EXPECT_EQ(fought.kind(), 3);

    EXPECT_TRUE(loaded->researchSites().contains(3));
    EXPECT_TRUE(loaded->researchSites().contains(2));
    EXPECT_FALSE(loaded->researchSites().contains(1));
    EXPECT_FALSE(loaded->researchSites().contains(9));
    EXPECT_EQ(loaded->researchSites().changedWords(), 0xFF);
    EXPECT_NE(loaded->markerIndex().changeWord() & Database::World::kResearchSitesChanged, 0u);

    // Town 0 has no election and no flags, and gains the no-election flag. Town 1 has an election,
    // so the flag is taken away and 0x10 remains. Town 2 has no election and already carries both,
    // so it stays at 0x10010.
    const std::uint32_t expectedFlags[] = {kNoElection, kCoinage, kNoElection | kCoinage};
    for (std::size_t t = 0; t < 3; ++t) {
        EXPECT_EQ(loaded->towns()[t]->status.flagWord & (kNoElection | kCoinage), expectedFlags[t]) << t;
    }
    // The load changed the flags of towns 0 and 1, and each change must be marked in the change
    // word. Town 2's flags did not change, so nothing is claimed about its mark.
    EXPECT_NE(loaded->towns()[0]->status.changeWord & Database::TownStatus::kFlagsChanged, 0u);
    EXPECT_NE(loaded->towns()[1]->status.changeWord & Database::TownStatus::kFlagsChanged, 0u);
}

TEST_F(GameRequestsTest, ADamagedLoadIsToldAndRepairsNothing)
{
    // Four bytes that do not make up a world. No client was announced, so the failure action must
    // be all that is queued; anything a repair had sent would break the exact comparison.
    const Bytes stream = request(Shared::LoadGameRequest{.bytes = {1, 2, 3, 4}});
    const Bytes queued = receive(stream);
    EXPECT_EQ(m_server.simulation().world(), nullptr);
    EXPECT_EQ(queued, sent(new Server::ServerActionSystemFailure()));
}

} // namespace
