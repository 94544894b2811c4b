// The information requests as the server reads them from a client's stream: the pending cargo
// contents and the convoy states of the sender's own convoys and the world report of the sender's
// trader go to the sender alone; the world's citizen and production figures and the empty content
// answer go to every client.
#include "core/RefPtr.h"
#include "database/Fleet/Convoy.h"
#include "database/Towns/Town.h"
#include "database/Trade/AutoTradeLogic.h"
#include "database/Trade/LimitedContainer.h"
#include "database/Traders/Office.h"
#include "database/Traders/PlayerData.h"
#include "database/Traders/ReputationEntry.h"
#include "database/Traders/Trader.h"
#include "database/World/World.h"
#include "l10n/L10nLib.h"
#include "l10n/TableFixtures.h"
#include "server/ClientList.h"
#include "server/ServerData.h"
#include "server/WorldReport.h"
#include "shared/Data/Files/DataMgr.h"
#include "shared/DbAccess/GoodsTrade.h"
#include "shared/DbAction/ActionTable.h"
#include "shared/DbAction/Reply/DbActionReplyConvoyContent.h"
#include "shared/DbAction/Reply/DbActionReplyConvoyState.h"
#include "shared/DbAction/Reply/DbActionReplyWorldinfo.h"
#include "shared/DbAction/SharedActions.h"
#include "support/Bytes.h"
#include "support/RuleWorld.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using TestSupport::Bytes;
using TestSupport::RuleWorld;

// The host is registered before the rival, so it must be handed slot 0 and the rival slot 1; the
// fixture asserts both. Replies are looked up by these slot numbers, so swapping the two add()
// calls would misdirect the checks.
constexpr std::uint64_t kHostGuid = 0x100;
constexpr std::uint64_t kRivalGuid = 0xB0B0; // the second player's seat
constexpr std::uint8_t kHostSlot = 0;
constexpr std::uint8_t kRivalSlot = 1;

// Fills in the peer id alone and leaves the other fields at their defaults, since the tests tell
// the two clients apart by that id.
Shared::ClientInfo clientInfo(std::uint64_t guid)
{
    Shared::ClientInfo info;
    info.peerId = guid;
    return info;
}

// The texts of the report's labels; the good labels carry their own number.
std::vector<l10ntest::Text> reportTexts()
{
    // "Office" stands under two ids, as a town type and as ID_GUI_KONTOR. The expected lines stay
    // distinguishable by word order: a town line starts with the town's name ("Aldby Office"), an
    // office heading with the label ("Office Aldby").
    std::vector<l10ntest::Text> texts = {
        {"ID_GUI_TOWN_00", u"Aldby"},
        {"ID_GUI_TOWN_01", u"Brenn"},
        {"ID_GUI_TOWN_02", u"Corholm"},
        {"ID_GUI_TOWN_TYPE_00", u"Port"},
        {"ID_GUI_TOWN_TYPE_01", u"Hanse"},
        {"ID_GUI_TOWN_TYPE_02", u"Office"},
        {"ID_GUI_TOWN_TYPE_03", u"Factory"},
        {"ID_GUI_BUILDING_29", u"Houses"},
        {"ID_GUI_BUILDING_08", u"Metal works"},
        {"ID_GUI_BUILDING_30", u"Depots"},
        {"ID_GUI_TOWN_WEALTH_05", u"Wealth"},
        {"ID_GUI_REPUTATION", u"Standing"},
        {"ID_GUI_BUILD_TYPE_MAYOR", u"Mayor"},
        {"ID_GUI_BUILDING_33", u"Amenities"},
        {"ID_GUI_BUILDING_21", u"Church"},
        {"ID_GUI_BUILDING_24", u"Shipyard"},
        {"ID_GUI_KONTOR", u"Office"},
        {"ID_GUI_KONVOI", u"Convoy"},
        {"ID_GUI_X_SHIPNUMBER", u"%1 ships"},
        {"ID_GUI_TTD_BARRELS_SHIP", u"Barrels"},
        {"ID_GUI_X_GUNSS", u"%1 guns"},
        {"ID_GUI_X_SAILORS", u"%1 sailors"},
        {"ID_GUI_SHIPYARD_REPAIR_ACTUAL_STATE", u"Condition"},
    };
    // Text numbers 0 to 19 become the two-character labels GA to GT; number 8, for example, gives
    // ID_GUI_GOOD_08 the text "GI". No other text in the table begins with G, which lets a test
    // pick the goods lines out by their first character.
    for (unsigned n = 0; n < 20; ++n) {
        char id[32];
        std::snprintf(id, sizeof(id), "ID_GUI_GOOD_%02u", n);
        texts.push_back({id, u"G" + std::u16string(1, static_cast<char16_t>(u'A' + n))});
    }
    return texts;
}

// The label the table above gives the good with that text number.
std::u16string goodLabel(unsigned textNumber) { return u"G" + std::u16string(1, static_cast<char16_t>(u'A' + textNumber)); }

// Splits at CR LF and drops the terminators but keeps empty lines, because the report tests use
// those as section marks. An empty text gives no lines and passes the check on the end.
std::vector<std::u16string> linesOf(const std::u16string& text)
{
    std::vector<std::u16string> lines;
    std::size_t start = 0;
    // For "A\r\n\r\nB\r\n" the start moves 0, 3, 5, 8 and the lines are "A", "" and "B". The final
    // 8 equals the text's size; a remainder without a terminator would leave start short of it,
    // fail the check and be missing from the result.
    for (std::size_t end = text.find(u"\r\n"); end != std::u16string::npos; end = text.find(u"\r\n", start)) {
        lines.push_back(text.substr(start, end - start));
        start = end + 2;
    }
    EXPECT_EQ(start, text.size()) << "every line ends with CR LF";
    return lines;
}

// Cuts each UTF-16 unit down to a char, which loses nothing for the ASCII labels used here. It
// allows comparison with std::to_string results and readable failure output.
std::string narrow(const std::u16string& text) { return std::string(text.begin(), text.end()); }

// Borrowed pointers into the server's world. They are looked up afresh for each onServer() call
// rather than kept across passes.
struct Records {
    Database::World* world = nullptr;
    Database::Trader* player = nullptr; // the host's: offices in towns 0 and 1, two convoys
    Database::Trader* rival = nullptr;  // the second player's: no office, no convoy
    Database::Trader* merchant = nullptr;
};

// The rival is taken to be the last trader in the world's list, which holds because the fixture's
// plan adds him. A further trader appended after him would silently become the rival, though the
// constructor's assertions catch one that has offices or convoys.
Records recordsOf(Database::World& w)
{
    return {&w, &RuleWorld::trader(w, RuleWorld::Role::Player), w.traders().back().get(),
            &RuleWorld::trader(w, RuleWorld::Role::Merchant)};
}

class InfoRequestsTest : public ::testing::Test {
protected:
    // The label table is loaded before the world is built, and the clients are registered and
    // linked to their traders last, so that a test body starts with both seats taken.
    InfoRequestsTest()
    {
        // The library is reached through a shared instance(), so it is reset first and this
        // fixture's table does not depend on what ran before.
        NL10nIntern::shutdown();
        const auto table = l10ntest::buildTable(l10ntest::Layout::Wide, reportTexts());
        EXPECT_NE(NL10nIntern::CL10nLib::instance().loadMemory(table.data(), table.size()), nullptr);
        m_world = std::make_unique<RuleWorld>([](TestSupport::TestWorld& plan) { plan.trader({.home = 1, .player = true}); });
        // The lambda also makes the ASSERT_ macros usable here: they return from the enclosing
        // function, which a constructor does not permit. After a fatal failure at this stage gtest
        // does not run the test body.
        m_world->run([](Server::ServerData& server, Database::World& w) {
            Server::ClientList& clients = server.clients();
            ASSERT_EQ(clients.add(clientInfo(kHostGuid)), kHostSlot);
            ASSERT_EQ(clients.add(clientInfo(kRivalGuid)), kRivalSlot);
            const Records r = recordsOf(w);
            ASSERT_NE(r.rival, r.player);
            // Several tests depend on the rival owning nothing: his content answer has no entries
            // to list and his report consists of town sections alone.
            ASSERT_TRUE(r.rival->offices.empty() && r.rival->convoys.empty());
            clients.linkTrader(kHostSlot, r.player);
            clients.linkTrader(kRivalSlot, r.rival);
        });
    }
    ~InfoRequestsTest() override
    {
        // The world goes first, while the texts are still loaded. Left to the member's own
        // destruction it would go after this body, and so after the library's shutdown.
        m_world.reset();
        NL10nIntern::shutdown();
    }

    TestSupport::ServerThreadHarness& harness() { return m_world->harness(); }

    // Runs f where the server's data may be touched and hands it fresh records. Callers capture
    // locals by reference and read them straight afterwards, so they rely on run() having finished
    // when it returns. An ASSERT_ inside f leaves f alone, not the test.
    template <class F>
    void onServer(F&& f)
    {
        m_world->run([&](Server::ServerData& server, Database::World& w) {
            Records r = recordsOf(w);
            f(server, r);
        });
    }
    // Gives the id under which the server's translation knows a record, which is what a request
    // carries on the wire; it is not the record's own id(). It makes its own onServer() call, so
    // the tests fetch ids before or between their other server steps.
    std::uint32_t id(std::function<const Database::Data*(Records&)> pick)
    {
        std::uint32_t found = 0;
        onServer([&](Server::ServerData& server, Records& r) {
            const Database::Data* record = pick(r);
            // A null pick yields 0, the same value the refusal table sends as "no record".
            found = record != nullptr ? server.translation().idOf(*record) : 0;
        });
        return found;
    }

    // Sends one request and runs the pass that executes it; what the reply list handed to each
    // slot in that pass, read back as the server's actions.
    using Replies = std::map<std::uint8_t, std::vector<Core::RefPtr<Shared::Sv2ClAction>>>;
    // Without a peer the request comes from the host. The tests use sub-type 0 for pending
    // contents, 1 for citizens, 2 for citizens with production, 3 for the empty content answer, 4
    // for convoy states and 5 for the report; 6 lies past the last.
    Replies ask(std::optional<std::uint64_t> peer, std::uint32_t record, std::uint8_t subType)
    {
        const Bytes bytes = Bytes().u8(80).u32(record).u8(subType);
        // A copy, not a reference: the harness accumulates replies over the whole test, and the
        // old stream counts are needed to tell what this pass added. With two streams for a slot
        // before and three after, the loop below reads index 2 alone.
        const auto before = harness().replies();
        if (peer) {
            harness().sendFromPeer(*peer, bytes.get());
        } else {
            harness().sendFromHost(bytes.get());
        }
        harness().runPasses(1);
        // A slot gets an entry here only once an action has been read for it, so empty() means
        // that no client was answered through the reply list. Actions sent to everyone do not show
        // up here.
        Replies replies;
        for (const auto& [slot, streams] : harness().replies()) {
            const std::size_t seen = before.contains(slot) ? before.at(slot).size() : 0;
            for (std::size_t i = seen; i < streams.size(); ++i) {
                // Decoding uses the server's own translation, so record references in an answer
                // resolve to the server's objects. That is why the tests can compare them with the
                // world's records by pointer.
                onServer([&](Server::ServerData& server, Records&) {
                    Shared::TableReceiveQueue<Shared::SharedSv2ClActions> queue;
                    queue.deserialize(streams[i], server.translation());
                    for (auto* action = queue.head(); action != nullptr; action = action->next()) {
                        // The RefPtr in the result keeps the action usable after the queue is
                        // cleared below.
                        replies[slot].emplace_back(action);
                    }
                    queue.clear();
                });
            }
        }
        return replies;
    }

    // Demands one answered slot, one action in it and the type A; otherwise it records a failure
    // and returns null, so callers check before dereferencing. The pointer is borrowed from
    // replies and is good only as long as that map holds the action.
    template <class A>
    static const A* only(const Replies& replies, std::uint8_t slot)
    {
        if (replies.size() != 1 || !replies.contains(slot) || replies.at(slot).size() != 1) {
            ADD_FAILURE() << "one answer for slot " << int{slot} << " alone";
            return nullptr;
        }
        const auto* answer = dynamic_cast<const A*>(replies.at(slot).front().get());
        EXPECT_NE(answer, nullptr);
        return answer;
    }

    // Returns the text by value, so it outlives the replies it came from. On a missing or wrong
    // answer the failure is already recorded and the text is empty, which linesOf() turns into no
    // lines.
    std::u16string reportFor(std::optional<std::uint64_t> peer, std::uint32_t trader, std::uint8_t slot)
    {
        const Replies replies = ask(peer, trader, 5);
        const auto* report = only<Shared::DbActionReplyWorldinfo>(replies, slot);
        return report != nullptr ? report->text() : std::u16string();
    }

    // The answers of the three kinds the client double has read from the streams to everyone.
    std::size_t answersToAll()
    {
        // A running total over the whole test; it has meaning only as a difference between two
        // calls.
        std::size_t count = 0;
        onServer([&](Server::ServerData&, Records&) {
            for (auto type : {Shared::Sv2ClActionType::ReplyConvoyContent, Shared::Sv2ClActionType::ReplyConvoyState,
                              Shared::Sv2ClActionType::ReplyWorldinfo}) {
                count += harness().client().fieldsOf(type).size();
            }
        });
        return count;
    }

    std::unique_ptr<RuleWorld> m_world;
};

// ---- contents and states of the sender's convoys ----

TEST_F(InfoRequestsTest, ASecondContentRequestListsOnlyTheConvoysWhoseCargoChangedSince)
{
    const std::uint32_t player = id([](Records& r) { return r.player; });
    onServer([](Server::ServerData&, Records& r) {
        ASSERT_EQ(r.player->convoys.size(), 2u);
        for (const auto& convoy : r.player->convoys) {
            // Marks both cargoes as changed, so the first request has two entries to return.
            convoy->cargo()->setGoods(3, 7, 20.0f); // both pending
        }
    });

    auto replies = ask(std::nullopt, player, 0);
    const auto* first = only<Shared::DbActionReplyConvoyContent>(replies, kHostSlot);
    ASSERT_NE(first, nullptr);
    onServer([&](Server::ServerData&, Records& r) {
        EXPECT_EQ(first->trader(), r.player);
        ASSERT_EQ(first->entries().records.size(), 2u);
        // Records and values are parallel lists: entry i pairs a convoy with its cargo's total.
        // Answering also clears the cargo's change mark, and that is what makes the next request
        // shorter.
        for (std::size_t i = 0; i < 2; ++i) {
            EXPECT_EQ(first->entries().records[i].get(), r.player->convoys[i].get()) << "in list order";
            EXPECT_EQ(first->entries().values[i], r.player->convoys[i]->cargo()->total());
            EXPECT_EQ(r.player->convoys[i]->cargo()->contentsChanged(), 0) << "reported, no longer pending";
        }
        // Touches the second convoy alone, so it should be the single entry of the next answer.
        r.player->convoys[1]->cargo()->setGoods(3, 50, 20.0f);
    });

    // Assigning to replies lets go of the earlier actions, so the first answer must not be read
    // from here on.
    replies = ask(std::nullopt, player, 0);
    const auto* second = only<Shared::DbActionReplyConvoyContent>(replies, kHostSlot);
    ASSERT_NE(second, nullptr);
    onServer([&](Server::ServerData&, Records& r) {
        ASSERT_EQ(second->entries().records.size(), 1u);
        EXPECT_EQ(second->entries().records[0].get(), r.player->convoys[1].get());
        EXPECT_EQ(second->entries().values[0], r.player->convoys[1]->cargo()->total());
    });

    // With no pending cargo the reply is still sent; a caller can count on one answer per valid
    // request, even with nothing to list.
    replies = ask(std::nullopt, player, 0);
    const auto* third = only<Shared::DbActionReplyConvoyContent>(replies, kHostSlot);
    ASSERT_NE(third, nullptr);
    EXPECT_TRUE(third->entries().records.empty()) << "nothing changed: an answer without entries";
    EXPECT_TRUE(m_world->clientAgrees());
}

TEST_F(InfoRequestsTest, AConvoyStateRequestAnswersTheOwnersChangedConditions)
{
    const std::uint32_t convoy = id([](Records& r) { return r.player->convoys[1].get(); });
    std::uint32_t expected = 0;
    onServer([&](Server::ServerData&, Records& r) {
        // With the first convoy's condition mark cleared and the second's condition newly set, one
        // entry with 61 is the expected result.
        r.player->convoys[0]->clearChangeBits(Database::Convoy::kChangeCondition);
        r.player->convoys[1]->setCondition(61);
        // This is the convoy's own id(), whereas the id sent in the request comes from the
        // translation; the two must not be mixed up.
        expected = r.player->convoys[1]->id();
    });
    // Asked before the host's request, so the answer below also shows that the refused one left
    // the changed condition to be reported.
    const auto replies = ask(kRivalGuid, id([](Records& r) { return r.rival; }), 4);
    EXPECT_TRUE(replies.empty()) << "the rival names his trader, not a convoy";

    const auto mine = ask(std::nullopt, convoy, 4);
    const auto* state = only<Shared::DbActionReplyConvoyState>(mine, kHostSlot);
    ASSERT_NE(state, nullptr);
    ASSERT_EQ(state->conditions().size(), 1u);
    EXPECT_EQ(state->conditions()[0].first->id(), expected);
    EXPECT_EQ(state->conditions()[0].second, 61);
}

TEST_F(InfoRequestsTest, AnswersAboutATraderAreTheSendersOwnAndHisAlone)
{
    const std::uint32_t player = id([](Records& r) { return r.player; });
    const std::uint32_t rival = id([](Records& r) { return r.rival; });
    const std::uint32_t merchant = id([](Records& r) { return r.merchant; });
    const std::uint32_t playerConvoy = id([](Records& r) { return r.player->convoys[0].get(); });
    const std::uint32_t merchantConvoy = id([](Records& r) { return r.merchant->convoys[0].get(); });
    const std::uint32_t town = id([](Records& r) { return &RuleWorld::town(*r.world, 0); });
    // An empty peer means the host sends the request; the name serves as the failure message.
    struct Case {
        const char* name;
        std::optional<std::uint64_t> peer;
        std::uint32_t record;
        std::uint8_t subType;
    };
    // The refusals concern sub-types 0, 4 and 5, the ones tied to the sender's trader. They cover
    // another owner's record, a computer trader's record, a record of the wrong kind, no record at
    // all and an unknown sub-type.
    const Case cases[] = {
        {"a peer asking for the host's contents", kRivalGuid, player, 0},
        {"the host asking for the rival's contents", std::nullopt, rival, 0},
        {"the host asking for a computer trader's contents", std::nullopt, merchant, 0},
        {"contents of a record that is no trader", std::nullopt, playerConvoy, 0},
        {"a peer asking for the state of the host's convoy", kRivalGuid, playerConvoy, 4},
        {"the state of a computer trader's convoy", std::nullopt, merchantConvoy, 4},
        {"a convoy state for a record that is no convoy", std::nullopt, town, 4},
        {"a peer asking for the host's report", kRivalGuid, player, 5},
        {"the host asking for a computer trader's report", std::nullopt, merchant, 5},
        {"no record", std::nullopt, 0, 5},
        {"a sub-type past the last", std::nullopt, player, 6},
    };
    for (const Case& c : cases) {
        // Makes a cargo of the player and one of the merchant pending ahead of each case. Without
        // that, the check after the request could not tell a refusal from a request that had
        // quietly cleared the marks.
        onServer([](Server::ServerData&, Records& r) {
            for (auto* trader : {r.player, r.merchant}) {
                trader->convoys[0]->cargo()->setGoods(4, 9, 15.0f);
            }
        });
        // Two channels have to stay silent: ask() sees what the reply list handed to single slots,
        // while an action sent to everyone would show only in the client double's count.
        const std::size_t answersBefore = answersToAll();
        EXPECT_TRUE(ask(c.peer, c.record, c.subType).empty()) << c.name;
        EXPECT_EQ(answersToAll(), answersBefore) << c.name << ": nothing for everybody either";
        onServer([&](Server::ServerData&, Records& r) {
            for (auto* trader : {r.player, r.merchant}) {
                EXPECT_NE(trader->convoys[0]->cargo()->contentsChanged(), 0) << c.name << ": still pending";
            }
        });
    }

    // The peer asks for his own: the answer is his alone.
    EXPECT_NE(only<Shared::DbActionReplyWorldinfo>(ask(kRivalGuid, rival, 5), kRivalSlot), nullptr);
    // The rival has no convoys, yet his own content request is valid and gets its answer.
    EXPECT_NE(only<Shared::DbActionReplyConvoyContent>(ask(kRivalGuid, rival, 0), kRivalSlot), nullptr);
}

// ---- figures for every client ----

TEST_F(InfoRequestsTest, TheWorldsFiguresGoToEveryClient)
{
    const std::uint32_t player = id([](Records& r) { return r.player; });
    const std::uint32_t office = id([](Records& r) { return r.player->offices[0].get(); });
    // Counts the actions of one type the client double has read so far. The test compares
    // differences, because earlier synchronisation may have contributed some already.
    const auto countOf = [this](Shared::Sv2ClActionType type) {
        std::size_t count = 0;
        onServer([&](Server::ServerData&, Records&) { count = harness().client().fieldsOf(type).size(); });
        return count;
    };
    // All offices start without change marks, so that the production figures can come only from
    // the marks set further down.
    onServer([](Server::ServerData&, Records& r) {
        for (const auto& town : r.world->towns()) {
            for (const auto& o : town->offices) {
                o->settings.changeMask = 0;
            }
        }
        // The worker maximum of the player's first office changed in its third slot, and only the
        // slot's own bits changed in the second office.
        r.player->offices[0]->settings.workerMax[2] = 33;
        // The worker-maximum marks take one bit per slot, so the third slot, index 2, is the base
        // bit shifted by 2. The mask is written by hand to go with the value assigned above.
        r.player->offices[0]->settings.changeMask = Database::OfficeSettings::kWorkerMaxChanged << 2;
        // A town's citizens changed: the figures carry them, and the regular synchronisation not.
        RuleWorld::town(*r.world, 1).market()->setCountValue(2500);
        r.player->offices[1]->settings.changeMask = Database::OfficeSettings::kSlotChanged;
    });
    const std::size_t citizens = countOf(Shared::Sv2ClActionType::SyncWorldCitizen);
    const std::size_t production = countOf(Shared::Sv2ClActionType::SyncWorldProduction);
    const std::size_t contents = countOf(Shared::Sv2ClActionType::ReplyConvoyContent);

    EXPECT_TRUE(ask(kRivalGuid, player, 1).empty()) << "any record will do, and nothing is a reply";
    EXPECT_EQ(countOf(Shared::Sv2ClActionType::SyncWorldCitizen), citizens + 1);
    onServer([&](Server::ServerData& server, Records&) {
        // Looks at the client double's copy of the town rather than the server's, which shows that
        // the figure was sent and applied.
        const Database::Town& copy = RuleWorld::town(*harness().client().world(), 1);
        EXPECT_EQ(copy.market()->countValue(), 2500u) << "the client took the citizens over";
        // On the server the mark for the changed count is gone once the figures are out.
        EXPECT_EQ(RuleWorld::town(*server.simulation().world(), 1).market()->secondChangeBits() &
                      Database::TradeContainer::kCountValueChanged,
                  0u);
    });

    EXPECT_TRUE(ask(std::nullopt, player, 2).empty());
    // The test has not changed the citizens since the previous request, and they are sent again
    // nonetheless: sub-type 2 repeats them and adds production. The second office carries just the
    // slot mark, which does not count as a production change.
    EXPECT_EQ(countOf(Shared::Sv2ClActionType::SyncWorldCitizen), citizens + 2);
    ASSERT_EQ(countOf(Shared::Sv2ClActionType::SyncWorldProduction), production + 1) << "the changed office alone";
    onServer([&](Server::ServerData&, Records& r) {
        const auto fields = harness().client().fieldsOf(Shared::Sv2ClActionType::SyncWorldProduction);
        EXPECT_NE(fields.back().find(std::to_string(office)), std::string::npos) << fields.back();
        EXPECT_EQ(r.player->offices[0]->settings.changeMask, 0) << "sent";
        // Server and client share the ids, so the server's id finds the client's copy; the cast
        // gives null if the client does not know it as an office.
        const auto* copy = dynamic_cast<const Database::Office*>(harness().client().translation().find(office));
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(copy->settings.workerMax[2], 33);
    });

    // The same action type as the personal content reply, but here it reaches the client double as
    // a message to all and leaves the reply list empty.
    EXPECT_TRUE(ask(kRivalGuid, player, 3).empty());
    EXPECT_EQ(countOf(Shared::Sv2ClActionType::ReplyConvoyContent), contents + 1);
    EXPECT_TRUE(m_world->clientAgrees());
}

// ---- the world report ----

TEST_F(InfoRequestsTest, AReportOfATraderWithoutOfficesOrConvoysHoldsTheTownsAlone)
{
    const std::uint32_t rival = id([](Records& r) { return r.rival; });
    std::vector<std::u16string> townLines;
    std::vector<std::int32_t> highest(20);
    std::vector<std::uint32_t> stock(20);
    onServer([&](Server::ServerData& server, Records& r) {
        // The last town has no citizens.
        Database::TradeContainer& market = *RuleWorld::town(*r.world, 2).market();
        // The count and the three values are set to zero so that the town's first line must end in
        // the four zeros checked below.
        market.setCountValue(0);
        for (std::size_t i = 0; i < 3; ++i) {
            market.setThreeValue(i, 0);
        }
        const std::u16string names[] = {u"Aldby", u"Brenn", u"Corholm"};
        const std::u16string types[] = {u"Port", u"Hanse", u"Office", u"Factory"};
        for (const auto& town : r.world->towns()) {
            townLines.push_back(names[town->index] + u" " + types[server.rules().towns.at(town->index).townType]);
        }
        // Expected stock and price are read from the server before the request, the price through
        // unitPrice() itself, so the test does not hard-code numbers that depend on the rules.
        for (std::uint32_t good = 0; good < 20; ++good) {
            stock[good] = market.amount(good);
            highest[good] = Shared::DbAccess::unitPrice(server.rules(), 0, market, good, *r.world);
        }
    });
    const std::vector<std::u16string> lines = linesOf(reportFor(kRivalGuid, rival, kRivalSlot));
    ASSERT_FALSE(lines.empty());

    // Every section starts with an empty line, followed by a town's first line.
    std::vector<std::size_t> starts;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].empty()) {
            starts.push_back(i);
        }
    }
    // Offices, convoys and routes would each open with an empty line too, so three empty lines for
    // three towns prove that no such section was written.
    ASSERT_EQ(starts.size(), townLines.size()) << "one section per town and nothing else";
    for (std::size_t t = 0; t < starts.size(); ++t) {
        ASSERT_LT(starts[t] + 1, lines.size());
        // rfind() with position 0 can match only at the start, so this is a prefix test; the rest
        // of the line holds figures that are not compared here.
        EXPECT_EQ(lines[starts[t] + 1].rfind(townLines[t], 0), 0u) << narrow(lines[starts[t] + 1]);
        EXPECT_NE(lines[starts[t] + 2].rfind(u"Houses ", 0), std::u16string::npos);
    }
    EXPECT_EQ(lines[starts[2] + 1], townLines[2] + u" 0, 0, 0, 0") << "no citizens: four zeros all the same";

    // The goods lines of the last town, in the goods' order with their labels' numbers.
    std::vector<std::u16string> goods;
    // Goods lines look like "GA 12,  30", with two blanks after the comma. The town's first line
    // separates its figures by a comma and one blank, so the filter passes it over.
    for (std::size_t i = starts[2] + 1; i < lines.size(); ++i) {
        if (lines[i].size() > 2 && lines[i][0] == u'G' && lines[i].find(u",  ") != std::u16string::npos) {
            goods.push_back(lines[i]);
        }
    }
    ASSERT_EQ(goods.size(), 20u);
    // Indexed by good, the value being the number in the label's id. Goods 0 to 7 keep their own
    // number, while good 8 has text 9 ("GJ") and good 13 has text 8 ("GI"). The lines come in the
    // order of the goods, not of the labels.
    const unsigned numbers[20] = {0, 1, 2, 3, 4, 5, 6, 7, 9, 10, 12, 14, 16, 8, 15, 17, 18, 19, 13, 11};
    for (std::uint32_t good = 0; good < 20; ++good) {
        const std::string expected = " " + std::to_string(stock[good]) + ",  " + std::to_string(highest[good]);
        EXPECT_EQ(narrow(goods[good]), narrow(goodLabel(numbers[good])) + expected) << "good " << good;
        EXPECT_EQ(Server::DbAccess::goodTextNumber(good), numbers[good]);
    }
    EXPECT_EQ(goods[13].substr(0, 2), goodLabel(8)) << "good 13 is labelled ID_GUI_GOOD_08";
    EXPECT_EQ(goods[8].substr(0, 2), goodLabel(9)) << "good 8 is labelled ID_GUI_GOOD_09";
}

TEST_F(InfoRequestsTest, TheReportFollowsTheTownsWithTheTradersOfficesConvoysAndRoutes)
{
    const std::uint32_t player = id([](Records& r) { return r.player; });
    onServer([](Server::ServerData&, Records& r) {
        Database::Town& first = RuleWorld::town(*r.world, 0);
        Database::Town& second = RuleWorld::town(*r.world, 1);
        // The two name parts reappear in the line "Mayor Hanna Berg", once the player is made the
        // first town's resident trader below.
        r.player->playerData->initialize(0, 0, u"Hanna", u"Berg", 0);
        first.setResidentTrader(r.player, 0);
        r.player->getReputationEntry(&first).factor = 0.25f;
        // The first office: a metal works slot of 45 workers and two depots beyond the office.
        Database::Office& office = *r.player->offices[0];
        // One slot works good 8. The value 20 lies one past the last good, 19, and those slots,
        // which also have no workers, add no line to the office's section.
        office.settings.slotGood = {8, 20, 20, 20, 20};
        office.settings.workerMax = {45, 0, 0, 0, 0};
        // The report adds these two figures: 2 and 1 give the expected "Houses 3".
        office.settings.houses = 2;
        office.settings.shortB = 1;
        r.world->research().valueA = 500; // the storage of one office building or depot
        // The capacity of 1500 divided by 500 gives 3 units; one is the office building itself,
        // which leaves the expected "Depots 2".
        office.storage->setCapacity(3 * 500);
        // The first convoy runs a route from the first town to the second; the second lies idle.
        auto route = Core::makeRef<Database::AutoTradeLogic>();
        route->addStop(&first);
        route->addStop(&second);
        Database::Convoy& convoy = *r.player->convoys[0];
        // The local reference ends with this lambda, while the report is requested later, so the
        // route has to live on through the convoy.
        convoy.setAutoTradeLogic(route.get());
        convoy.setMode(3);
    });
    const std::u16string text = reportFor(std::nullopt, player, kHostSlot);
    const std::vector<std::u16string> lines = linesOf(text);

    // Returns the first line equal to the whole text, or lines.size() if there is none; hence the
    // comparisons with lines.size() before an index is used.
    const auto find = [&lines](std::u16string_view line) {
        for (std::size_t i = 0; i < lines.size(); ++i) {
            if (lines[i] == line) {
                return i;
            }
        }
        return lines.size();
    };
    EXPECT_LT(find(u"Standing 0.25"), lines.size());
    EXPECT_LT(find(u"Mayor Hanna Berg"), lines.size());

    std::uint32_t unit = 0;
    std::vector<std::uint32_t> officeStock;
    std::uint32_t ships = 0;
    std::uint32_t capacity = 0;
    std::uint32_t condition = 0;
    onServer([&](Server::ServerData& server, Records& r) {
        // Index 8 is the good set for the first slot. The divisor comes from the rules, so the
        // expected number of works follows them, and it is asserted to be above zero before the
        // division.
        unit = server.rules().tradeSystem.workersPerBuilding[8];
        for (std::uint32_t good = 0; good < 20; ++good) {
            officeStock.push_back(r.player->offices[0]->storage->amount(good));
        }
        const Database::Convoy& convoy = *r.player->convoys[0];
        ships = static_cast<std::uint32_t>(convoy.ships().size());
        capacity = convoy.cargo()->capacity();
        condition = convoy.condition();
    });
    ASSERT_GT(unit, 0u);

    // The first office's section, after the towns.
    const std::size_t office = find(u"Office Aldby");
    ASSERT_LT(office, lines.size());
    EXPECT_TRUE(lines[office - 1].empty());
    // Whole works only: the integer division drops the remainder, so a unit of 20 would turn the
    // 45 workers into 2.
    EXPECT_EQ(narrow(lines[office + 1]), "Metal works " + std::to_string(45 / unit));
    EXPECT_EQ(narrow(lines[office + 2]), "Houses 3");
    EXPECT_EQ(narrow(lines[office + 3]), "Depots 2");
    // An office lists just the goods it has in stock, unlike a town, which lists all twenty. The
    // position therefore advances only for a non-zero amount and ends on the empty line that
    // closes the section.
    std::size_t next = office + 4;
    for (std::uint32_t good = 0; good < 20; ++good) {
        if (officeStock[good] != 0) {
            ASSERT_LT(next, lines.size());
            EXPECT_EQ(narrow(lines[next++]), narrow(goodLabel(Server::DbAccess::goodTextNumber(good))) + " " +
                                                  std::to_string(officeStock[good]) + ",  12")
                << "the average price, truncated";
        }
    }
    EXPECT_TRUE(lines.at(next).empty());
    EXPECT_EQ(lines.at(next + 1), u"Office Brenn") << "the second office follows";

    // The convoys, then the route of the one that runs it.
    const std::size_t convoy = find(u"Convoy");
    // Finds the first convoy's section; five lines must follow the heading before they can be
    // indexed. Guns and sailors are checked by label alone, the other three with their values.
    ASSERT_LT(convoy + 5, lines.size());
    EXPECT_EQ(narrow(lines[convoy + 1]), std::to_string(ships) + " ships");
    EXPECT_EQ(narrow(lines[convoy + 2]), "Barrels " + std::to_string(capacity));
    EXPECT_NE(lines[convoy + 3].find(u" guns"), std::u16string::npos);
    EXPECT_NE(lines[convoy + 4].find(u" sailors"), std::u16string::npos);
    EXPECT_EQ(narrow(lines[convoy + 5]), "Condition " + std::to_string(condition) + "%");
    ASSERT_GE(lines.size(), 3u);
    // The route closes the report: an empty line, the convoy heading again and the stops, with no
    // further section after it.
    EXPECT_EQ(lines[lines.size() - 3], u"");
    EXPECT_EQ(lines[lines.size() - 2], u"Convoy");
    EXPECT_EQ(lines[lines.size() - 1], u"Aldby, Brenn") << "the route's stops in order";
    std::size_t convoySections = 0;
    for (const auto& line : lines) {
        convoySections += line == u"Convoy" ? 1 : 0;
    }
    EXPECT_EQ(convoySections, 3u) << "two convoys and one route";

    // Without a storage unit in the world the depots cannot be counted: their line is left out.
    onServer([](Server::ServerData&, Records& r) { r.world->research().valueA = 0; });
    // The unit that divided the capacity is now zero. Exactly one line fewer shows that the depot
    // line is dropped and the rest of the section stays.
    const std::vector<std::u16string> without = linesOf(reportFor(std::nullopt, player, kHostSlot));
    ASSERT_EQ(without.size(), lines.size() - 1);
    for (const auto& line : without) {
        EXPECT_EQ(line.find(u"Depots"), std::u16string::npos);
    }
}

} // namespace
