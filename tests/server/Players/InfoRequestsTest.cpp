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
#include "server/Engine/ServerData.h"
#include "server/World/WorldReport.h"
#include "shared/Data/Files/DataMgr.h"
#include "shared/DbAccess/GoodsTrade.h"
#include "shared/DbAction/ActionTable.h"
#include "shared/DbAction/Convoy/ConvoyChanges.h"
#include "shared/DbAction/Reply/DbActionReplyConvoyContent.h"
#include "shared/DbAction/Reply/DbActionReplyConvoyState.h"
#include "shared/DbAction/Reply/DbActionReplyWorldinfo.h"
#include "shared/DbAction/SharedActions.h"
#include "shared/Request/InfoRequests.h"
#include "support/RequestFixture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace {

using Shared::InfoRequest;
using TestSupport::RuleWorld;

// The constructor seats the peer under this value and the tests pass the same value to ask() as
// the sender, so a change here moves both together.
constexpr std::uint64_t kRivalGuid = 0xB0B0; // the second player's seat

// The texts of the report's labels; the good labels carry their own number.
std::vector<l10ntest::Text> reportTexts()
{
    // The text "Office" is given twice on purpose of the report's own labels: once as a town type
    // and once as the heading of an office section. A town's line starts with the town's name, so
    // the tests can still tell the two apart by looking for the whole line "Office Aldby".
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
    // Twenty goods get the texts GA to GT. For n = 8 the id is ID_GUI_GOOD_08, with the zero that
    // %02u pads in, and the text is "GI". Every label is two characters long, which the substr(0,
    // 2) checks in the towns report test rely on.
    for (unsigned n = 0; n < 20; ++n) {
        char id[32];
        std::snprintf(id, sizeof(id), "ID_GUI_GOOD_%02u", n);
        texts.push_back({id, u"G" + std::u16string(1, static_cast<char16_t>(u'A' + n))});
    }
    return texts;
}

// The label the table above gives the good with that text number.
std::u16string goodLabel(unsigned textNumber) { return u"G" + std::u16string(1, static_cast<char16_t>(u'A' + textNumber)); }

// Splits at each CR LF and drops the pair, so "a\r\n\r\nb\r\n" becomes "a", "" and "b". The empty
// lines are kept because the report tests find the sections by them. An empty text gives no lines.
std::vector<std::u16string> linesOf(const std::u16string& text)
{
    std::vector<std::u16string> lines;
    std::size_t start = 0;
    for (std::size_t end = text.find(u"\r\n"); end != std::u16string::npos; end = text.find(u"\r\n", start)) {
        lines.push_back(text.substr(start, end - start));
        start = end + 2;
    }
    // After the last pair, start stands behind it, which is the end of the text only if the last
    // line was closed. For "a\r\nb" it is 3 against a size of 4; the check fails and the "b" is
    // missing from the result.
    EXPECT_EQ(start, text.size()) << "every line ends with CR LF";
    return lines;
}

// Cuts each UTF-16 unit down to a char, which keeps the text intact for ASCII alone. The labels
// and numbers in these tests are ASCII, and the narrow form is what makes a failed comparison
// readable.
std::string narrow(const std::u16string& text) { return std::string(text.begin(), text.end()); }

// Plain pointers into the server's world that own nothing. The tests fetch them anew in every
// block that runs on the server and do not carry them from one block to the next.
struct Records {
    Database::Trader* player = nullptr; // the host's: offices in towns 0 and 1, two convoys
    Database::Trader* rival = nullptr;  // the second player's: no office, no convoy
    // A computer trader with at least one convoy, used to show that the host gets no answer about
    // a trader he does not play.
    Database::Trader* merchant = nullptr;
};

Records recordsOf(Database::World& w)
{
    // The second player is found as the last trader of the world, which holds because the
    // fixture's constructor adds him after the rule world's own. A trader added behind him would
    // be taken for the rival here.
    return {&RuleWorld::trader(w, RuleWorld::Role::Player), w.traders().back().get(),
            &RuleWorld::trader(w, RuleWorld::Role::Merchant)};
}

// The report's texts, loaded before the world is made and let go of after it is gone.
class ReportTexts {
protected:
    // The fixture lists this class before RequestFixture among its bases. C++ builds bases in that
    // order and destroys them in reverse, which is what puts the texts around the lifetime of the
    // world. Swapping the two bases would break that.
    ReportTexts()
    {
        // The library is one shared instance for the whole test program, so whatever an earlier
        // test left in it is shut down before this table is loaded.
        NL10nIntern::shutdown();
        const auto table = l10ntest::buildTable(l10ntest::Layout::Wide, reportTexts());
        EXPECT_NE(NL10nIntern::CL10nLib::instance().loadMemory(table.data(), table.size()), nullptr);
    }
    ~ReportTexts() { NL10nIntern::shutdown(); }
    // The destructor shuts down the shared library, so a copy going out of scope would take the
    // texts away from the fixture that is still using them.
    ReportTexts(const ReportTexts&) = delete;
    ReportTexts& operator=(const ReportTexts&) = delete;
};

// The rule world with a second player. The host's client (slot 0) plays the first player, the
// rival's (slot 1) the second.
class InfoRequestsTest : public ::testing::Test, private ReportTexts, protected TestSupport::RequestFixture {
protected:
    // The record a request names, picked from the server's world; none for no record.
    using RecordPick = std::function<Database::Data*(Database::World&)>;

    static constexpr std::uint8_t kRivalSlot = 1;

    InfoRequestsTest()
        : RequestFixture([](TestSupport::TestWorld& plan) { plan.trader({.home = 1, .player = true}); })
    {
        // The host is seated first and the peer second, which gives them slots 0 and 1. kHostSlot
        // and kRivalSlot depend on this order, since the slot the peer receives is not checked
        // here.
        seatHost();
        seatPeer(kRivalGuid, lastTrader);
        // The tests build on these facts: the rival's report can consist of the towns alone only
        // while he has neither office nor convoy. A failed ASSERT leaves the lambda and not the
        // constructor, but the test is still marked as failed.
        run([](Server::ServerData&, Database::World& w) {
            const Records r = recordsOf(w);
            ASSERT_NE(r.rival, r.player);
            ASSERT_TRUE(r.rival->offices.empty() && r.rival->convoys.empty());
        });
    }

    // Has the signature of a RecordPick, so that it can stand in a table of cases next to player
    // and lastTrader.
    static Database::Data* merchant(Database::World& w) { return recordsOf(w).merchant; }

    // Sends one request and runs the pass that executes it; what the reply list handed to each
    // slot in that pass, read back as the server's actions.
    using Replies = std::map<std::uint8_t, std::vector<Core::RefPtr<Shared::Sv2ClAction>>>;
    Replies ask(const Sender& from, const RecordPick& record, std::uint8_t subType)
    {
        // The harness keeps the streams of all passes so far, so the new ones are found by
        // comparing counts. With two streams for a slot before and three after, the loop below
        // reads index 2 alone.
        const auto before = harness().replies();
        send(from, [&](Database::World& w) {
            // An empty pick sends a request with a null record, which is how a case without a
            // record is made.
            return InfoRequest{.record = record ? record(w) : nullptr, .subType = subType};
        });
        Replies replies;
        for (const auto& [slot, streams] : harness().replies()) {
            // A slot that had no stream before the request is missing from the snapshot; it counts
            // as zero seen, so all its streams are new.
            const std::size_t seen = before.contains(slot) ? before.at(slot).size() : 0;
            for (std::size_t i = seen; i < streams.size(); ++i) {
                // The stream is read back with the server's own translation, which needs the
                // server at hand. The records in an answer are therefore the server's objects, and
                // the tests can compare them by pointer.
                run([&](Server::ServerData& server, Database::World&) {
                    Shared::TableReceiveQueue<Shared::SharedSv2ClActions> queue;
                    queue.deserialize(streams[i], server.translation());
                    for (auto* action = queue.head(); action != nullptr; action = action->next()) {
                        // The map gets an entry for a slot once an action for it has been read. An
                        // empty map thus means that nobody was answered, which the tests check
                        // with empty().
                        replies[slot].emplace_back(action);
                    }
                    // The queue lets go of its actions here; the references stored in replies keep
                    // them for the caller.
                    queue.clear();
                });
            }
        }
        return replies;
    }

    template <class A>
    static const A* only(const Replies& replies, std::uint8_t slot)
    {
        // Fails if a second slot was answered, if the answer went to another slot or if there were
        // two answers. The contains() check stands before at(), which would throw for a missing
        // slot.
        if (replies.size() != 1 || !replies.contains(slot) || replies.at(slot).size() != 1) {
            ADD_FAILURE() << "one answer for slot " << int{slot} << " alone";
            return nullptr;
        }
        // An answer of another kind gives null and a failure of its own. The pointer returned
        // belongs to the replies passed in, so the caller must keep that map unchanged for as long
        // as it uses the answer.
        const auto* answer = dynamic_cast<const A*>(replies.at(slot).front().get());
        EXPECT_NE(answer, nullptr);
        return answer;
    }

    std::u16string reportFor(const Sender& from, const RecordPick& trader, std::uint8_t slot)
    {
        const Replies replies = ask(from, trader, InfoRequest::kWorldReport);
        const auto* report = only<Shared::DbActionReplyWorldinfo>(replies, slot);
        // The text is returned by value because the replies that own it end with this method.
        // Without a fitting answer it is empty; linesOf() then gives no lines, and the test stops
        // at its own assertion.
        return report != nullptr ? report->text() : std::u16string();
    }

    // The answers of the three kinds the client double has read from the streams to everyone
    // since the snapshot.
    std::size_t answersToAll(const Figures& since)
    {
        std::size_t count = 0;
        // ask() sees what the reply list handed to single slots. An answer sent to everybody by
        // mistake would not show there, so these three kinds are counted in the common streams as
        // well.
        for (auto type : {Shared::Sv2ClActionType::ReplyConvoyContent, Shared::Sv2ClActionType::ReplyConvoyState,
                          Shared::Sv2ClActionType::ReplyWorldinfo}) {
            count += told(type, since).size();
        }
        return count;
    }
};

// ---- contents and states of the sender's convoys ----

TEST_F(InfoRequestsTest, ASecondContentRequestListsOnlyTheConvoysWhoseCargoChangedSince)
{
    run([](Server::ServerData&, Database::World& w) {
        const Records r = recordsOf(w);
        ASSERT_EQ(r.player->convoys.size(), 2u);
        // Both convoys are changed before the first request, so the first answer must hold two
        // entries; the later answers are measured against that.
        for (const auto& convoy : r.player->convoys) {
            convoy->cargo()->setGoods(3, 7, 20.0f); // both pending
        }
    });

    auto replies = ask(kFromHost, player, InfoRequest::kConvoyContents);
    const auto* first = only<Shared::DbActionReplyConvoyContent>(replies, kHostSlot);
    ASSERT_NE(first, nullptr);
    // The comparison runs on the server, since the answer's records are the server's own convoys
    // and the totals are read from their live cargo.
    run([&](Server::ServerData&, Database::World& w) {
        const Records r = recordsOf(w);
        EXPECT_EQ(first->trader(), r.player);
        // Stops the lambda before the loop indexes records and values, which would run past the
        // end of a shorter answer.
        ASSERT_EQ(first->entries().records.size(), 2u);
        for (std::size_t i = 0; i < 2; ++i) {
            EXPECT_EQ(first->entries().records[i].get(), r.player->convoys[i].get()) << "in list order";
            EXPECT_EQ(first->entries().values[i], r.player->convoys[i]->cargo()->total());
            // Giving the answer is what clears the mark. If it stayed set, the second request
            // would list both convoys again.
            EXPECT_EQ(r.player->convoys[i]->cargo()->contentsChanged(), 0) << "reported, no longer pending";
        }
        // Changes the second convoy alone, while the first has been reported and left untouched.
        // One entry is therefore expected from the next request.
        r.player->convoys[1]->cargo()->setGoods(3, 50, 20.0f);
    });

    // Assigning the new replies releases the previous ones together with their actions, so the
    // pointer first must not be used from here on.
    replies = ask(kFromHost, player, InfoRequest::kConvoyContents);
    const auto* second = only<Shared::DbActionReplyConvoyContent>(replies, kHostSlot);
    ASSERT_NE(second, nullptr);
    run([&](Server::ServerData&, Database::World& w) {
        const Records r = recordsOf(w);
        ASSERT_EQ(second->entries().records.size(), 1u);
        EXPECT_EQ(second->entries().records[0].get(), r.player->convoys[1].get());
        EXPECT_EQ(second->entries().values[0], r.player->convoys[1]->cargo()->total());
    });

    // No cargo was touched since the second request. The sender must still receive an answer,
    // merely one without entries, so that a client waiting for it is not left without one.
    replies = ask(kFromHost, player, InfoRequest::kConvoyContents);
    const auto* third = only<Shared::DbActionReplyConvoyContent>(replies, kHostSlot);
    ASSERT_NE(third, nullptr);
    EXPECT_TRUE(third->entries().records.empty()) << "nothing changed: an answer without entries";
    EXPECT_TRUE(clientAgrees());
}

TEST_F(InfoRequestsTest, AConvoyStateRequestAnswersTheOwnersChangedConditions)
{
    // The first convoy's condition mark is cleared and the second's condition is set to 61, which
    // leaves one changed convoy. Its id is handed out instead of a pointer, so the comparison
    // below needs no access to the world.
    const std::uint32_t expected = look([](Server::ServerData&, Database::World& w) {
        const Records r = recordsOf(w);
        r.player->convoys[0]->clearChangeBits(Database::Convoy::kChangeCondition);
        r.player->convoys[1]->setCondition(61);
        return r.player->convoys[1]->id();
    });
    // The rival asks first on purpose. The host's answer afterwards still has to carry the 61,
    // which shows that the refused request did not use up the pending change.
    const auto replies = ask(kRivalGuid, lastTrader, InfoRequest::kConvoyState);
    EXPECT_TRUE(replies.empty()) << "the rival names his trader, not a convoy";

    const auto mine = ask(
        kFromHost, [](Database::World& w) { return player(w)->convoys[1].get(); }, InfoRequest::kConvoyState);
    const auto* state = only<Shared::DbActionReplyConvoyState>(mine, kHostSlot);
    ASSERT_NE(state, nullptr);
    // Guards the two index reads below; a second entry here would mean that the cleared condition
    // of the first convoy was reported too.
    ASSERT_EQ(state->conditions().size(), 1u);
    EXPECT_EQ(state->conditions()[0].first->id(), expected);
    EXPECT_EQ(state->conditions()[0].second, 61);
}

TEST_F(InfoRequestsTest, AnswersAboutATraderAreTheSendersOwnAndHisAlone)
{
    // These picks are resolved against the server's world when the request is sent, so the table
    // of cases below can be built without holding any record.
    const RecordPick playerConvoy = [](Database::World& w) { return player(w)->convoys[0].get(); };
    const RecordPick merchantConvoy = [](Database::World& w) { return recordsOf(w).merchant->convoys[0].get(); };
    const RecordPick town = [](Database::World& w) { return &RuleWorld::town(w, 0); };
    struct Case {
        const char* name;
        Sender from;
        RecordPick record;
        std::uint8_t subType;
    };
    // Each case breaks one condition: the record is not the sender's own, it is of the wrong kind,
    // it is missing or the sub-type is out of range. The nullptr in "no record" makes an empty
    // RecordPick, which ask() turns into a null record.
    const Case cases[] = {
        {"a peer asking for the host's contents", kRivalGuid, player, InfoRequest::kConvoyContents},
        {"the host asking for the rival's contents", kFromHost, lastTrader, InfoRequest::kConvoyContents},
        {"the host asking for a computer trader's contents", kFromHost, merchant, InfoRequest::kConvoyContents},
        {"contents of a record that is no trader", kFromHost, playerConvoy, InfoRequest::kConvoyContents},
        {"a peer asking for the state of the host's convoy", kRivalGuid, playerConvoy, InfoRequest::kConvoyState},
        {"the state of a computer trader's convoy", kFromHost, merchantConvoy, InfoRequest::kConvoyState},
        {"a convoy state for a record that is no convoy", kFromHost, town, InfoRequest::kConvoyState},
        {"a peer asking for the host's report", kRivalGuid, player, InfoRequest::kWorldReport},
        {"the host asking for a computer trader's report", kFromHost, merchant, InfoRequest::kWorldReport},
        {"no record", kFromHost, nullptr, InfoRequest::kWorldReport},
        {"a sub-type past the last", kFromHost, player, InfoRequest::kLastSubType + 1},
    };
    for (const Case& c : cases) {
        // The goods are set again before each case, so the check at its end does not depend on
        // what an earlier case left. The merchant's cargo is marked as well because some cases
        // name him or his convoy.
        run([](Server::ServerData&, Database::World& w) {
            const Records r = recordsOf(w);
            for (auto* trader : {r.player, r.merchant}) {
                trader->convoys[0]->cargo()->setGoods(4, 9, 15.0f);
            }
        });
        // The snapshot is taken after the cargo was changed and directly before the request, so
        // that answersToAll() counts what this request caused.
        const Figures before = figures();
        EXPECT_TRUE(ask(c.from, c.record, c.subType).empty()) << c.name;
        EXPECT_EQ(answersToAll(before), 0u) << c.name << ": nothing for everybody either";
        run([&](Server::ServerData&, Database::World& w) {
            const Records r = recordsOf(w);
            for (auto* trader : {r.player, r.merchant}) {
                // A refused request must leave the mark alone. If it cleared it, the owner's next
                // request would miss the change.
                EXPECT_NE(trader->convoys[0]->cargo()->contentsChanged(), 0) << c.name << ": still pending";
            }
        });
    }

    // The peer asks for his own: the answer is his alone.
    EXPECT_NE(only<Shared::DbActionReplyWorldinfo>(ask(kRivalGuid, lastTrader, InfoRequest::kWorldReport), kRivalSlot),
              nullptr);
    // The rival has no convoy, yet his own request is answered. That separates "nothing to list"
    // from "not allowed to ask", which gives no answer at all. The temporary replies live until
    // the end of the statement, long enough for the pointer check.
    EXPECT_NE(only<Shared::DbActionReplyConvoyContent>(ask(kRivalGuid, lastTrader, InfoRequest::kConvoyContents),
                                                       kRivalSlot),
              nullptr);
}

// ---- figures for every client ----

TEST_F(InfoRequestsTest, TheWorldsFiguresGoToEveryClient)
{
    // The id is what the server and the client have in common: it is looked for in the text of the
    // production message and later finds the client's copy of the office.
    const std::uint32_t office = id([](Database::World& w) { return player(w)->offices[0].get(); });
    run([](Server::ServerData&, Database::World& w) {
        const Records r = recordsOf(w);
        for (const auto& town : w.towns()) {
            for (const auto& o : town->offices) {
                // Clears the marks of all offices in all towns, so that the two masks set below
                // are the only reasons to send an office.
                o->settings.changeMask = 0;
            }
        }
        // The worker maximum of the player's first office changed in its third slot, and only the
        // slot's own bits changed in the second office.
        r.player->offices[0]->settings.workerMax[2] = 33;
        // The value above is written directly to the field, so the mark has to be set by hand. The
        // shift selects the slot counted from zero: the third slot has index 2 and needs a shift
        // by 2.
        r.player->offices[0]->settings.changeMask = Database::OfficeSettings::kWorkerMaxChanged << 2;
        // A town's citizens changed: the figures carry them, and the regular synchronisation not.
        RuleWorld::town(w, 1).market()->setCountValue(2500);
        // This office must not appear in the production message; the size of 1 checked below would
        // otherwise be 2.
        r.player->offices[1]->settings.changeMask = Database::OfficeSettings::kSlotChanged;
    });
    // All counts below run from this one snapshot and add up across the requests, which is why the
    // citizens go from 1 to 2.
    const Figures start = figures();
    const auto countOf = [&](Shared::Sv2ClActionType type) { return told(type, start).size(); };

    // The rival names the host's trader and is served all the same, unlike with the requests about
    // a trader. The empty result shows that the figures do not travel as a reply to him.
    EXPECT_TRUE(ask(kRivalGuid, player, InfoRequest::kWorldCitizens).empty())
        << "any record will do, and nothing is a reply";
    EXPECT_EQ(countOf(Shared::Sv2ClActionType::SyncWorldCitizen), 1u);
    run([&](Server::ServerData& server, Database::World&) {
        // Takes the client's own copy of the town, not the server's, so the value compared has
        // really gone through the stream.
        const Database::Town& copy = RuleWorld::town(*harness().client().world(), 1);
        EXPECT_EQ(copy.market()->countValue(), 2500u) << "the client took the citizens over";
        EXPECT_EQ(RuleWorld::town(*server.simulation().world(), 1).market()->secondChangeBits() &
                      Database::TradeContainer::kCountValueChanged,
                  0u);
    });

    EXPECT_TRUE(ask(kFromHost, player, InfoRequest::kWorldProduction).empty());
    // One more citizens message has gone out since the first request, so the production request
    // brings the citizens along with it.
    EXPECT_EQ(countOf(Shared::Sv2ClActionType::SyncWorldCitizen), 2u);
    const std::vector<std::string> production = told(Shared::Sv2ClActionType::SyncWorldProduction, start);
    ASSERT_EQ(production.size(), 1u) << "the changed office alone";
    EXPECT_NE(production.back().find(std::to_string(office)), std::string::npos) << production.back();
    run([&](Server::ServerData&, Database::World& w) {
        // The mark is gone after sending, so a further request would not repeat this office.
        EXPECT_EQ(player(w)->offices[0]->settings.changeMask, 0) << "sent";
        // Both an unknown id and a record of another type give null here, which the assertion
        // catches before the settings are read.
        const auto* copy = dynamic_cast<const Database::Office*>(harness().client().translation().find(office));
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(copy->settings.workerMax[2], 33);
    });

    // The third request for everybody. It travels as an action of the convoy content kind in the
    // common streams, so nothing is found in the replies to the sender.
    EXPECT_TRUE(ask(kRivalGuid, player, InfoRequest::kNoContents).empty());
    EXPECT_EQ(countOf(Shared::Sv2ClActionType::ReplyConvoyContent), 1u);
    EXPECT_TRUE(clientAgrees());
}

// ---- the world report ----

TEST_F(InfoRequestsTest, AReportOfATraderWithoutOfficesOrConvoysHoldsTheTownsAlone)
{
    std::vector<std::u16string> townLines;
    std::vector<std::int32_t> highest(20);
    std::vector<std::uint32_t> stock(20);
    run([&](Server::ServerData& server, Database::World& w) {
        // The last town has no citizens.
        Database::TradeContainer& market = *RuleWorld::town(w, 2).market();
        // The count and the three values set to zero below are the four numbers of the town's
        // first line, which must still be printed as "0, 0, 0, 0".
        market.setCountValue(0);
        for (std::size_t i = 0; i < 3; ++i) {
            market.setThreeValue(i, 0);
        }
        const std::u16string names[] = {u"Aldby", u"Brenn", u"Corholm"};
        const std::u16string types[] = {u"Port", u"Hanse", u"Office", u"Factory"};
        for (const auto& town : w.towns()) {
            // Builds the expected start of each town's first line from the town's index and the
            // type in the rules: index 0 with type 0 gives "Aldby Port". The order is that of the
            // world's list of towns.
            townLines.push_back(names[town->index] + u" " + types[server.rules().towns.at(town->index).townType]);
        }
        for (std::uint32_t good = 0; good < 20; ++good) {
            stock[good] = market.amount(good);
            // The price is taken after the citizens were set to zero, since the report will see
            // the market in that state.
            highest[good] = Shared::DbAccess::unitPrice(server.rules(), 0, market, good, w);
        }
    });
    const std::vector<std::u16string> lines = linesOf(reportFor(kRivalGuid, lastTrader, kRivalSlot));
    ASSERT_FALSE(lines.empty());

    // Every section starts with an empty line, followed by a town's first line.
    std::vector<std::size_t> starts;
    // The empty lines mark the sections. One empty line more than there are towns would mean an
    // office, convoy or route section, which a trader without any of them must not have.
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].empty()) {
            starts.push_back(i);
        }
    }
    ASSERT_EQ(starts.size(), townLines.size()) << "one section per town and nothing else";
    for (std::size_t t = 0; t < starts.size(); ++t) {
        ASSERT_LT(starts[t] + 1, lines.size());
        // rfind with position 0 can match at the very start alone, so a result of 0 means that the
        // line begins with the expected text.
        EXPECT_EQ(lines[starts[t] + 1].rfind(townLines[t], 0), 0u) << narrow(lines[starts[t] + 1]);
        EXPECT_NE(lines[starts[t] + 2].rfind(u"Houses ", 0), std::u16string::npos);
    }
    EXPECT_EQ(lines[starts[2] + 1], townLines[2] + u" 0, 0, 0, 0") << "no citizens: four zeros all the same";

    // The goods lines of the last town, in the goods' order with their labels' numbers.
    std::vector<std::u16string> goods;
    // The last town's section is also the last of this report, so the search may run to the end of
    // the lines.
    for (std::size_t i = starts[2] + 1; i < lines.size(); ++i) {
        // No other label in the table begins with a capital G, and the comma with two blanks marks
        // the goods lines. The size check comes first so that the first character of an empty line
        // is not read.
        if (lines[i].size() > 2 && lines[i][0] == u'G' && lines[i].find(u",  ") != std::u16string::npos) {
            goods.push_back(lines[i]);
        }
    }
    ASSERT_EQ(goods.size(), 20u);
    // Maps a good to the number of its text. The two agree for goods 0 to 7 and part after that:
    // good 8 has text 9, so its line starts with "GJ", while good 13 has text 8 and starts with
    // "GI".
    const unsigned numbers[20] = {0, 1, 2, 3, 4, 5, 6, 7, 9, 10, 12, 14, 16, 8, 15, 17, 18, 19, 13, 11};
    for (std::uint32_t good = 0; good < 20; ++good) {
        // A stock of 12 and a price of 34 for good 8 would give the line "GJ 12,  34", with two
        // blanks behind the comma.
        const std::string expected = " " + std::to_string(stock[good]) + ",  " + std::to_string(highest[good]);
        EXPECT_EQ(narrow(goods[good]), narrow(goodLabel(numbers[good])) + expected) << "good " << good;
        EXPECT_EQ(Server::DbAccess::goodTextNumber(good), numbers[good]);
    }
    EXPECT_EQ(goods[13].substr(0, 2), goodLabel(8)) << "good 13 is labelled ID_GUI_GOOD_08";
    EXPECT_EQ(goods[8].substr(0, 2), goodLabel(9)) << "good 8 is labelled ID_GUI_GOOD_09";
}

TEST_F(InfoRequestsTest, TheReportFollowsTheTownsWithTheTradersOfficesConvoysAndRoutes)
{
    run([](Server::ServerData&, Database::World& w) {
        const Records r = recordsOf(w);
        Database::Town& first = RuleWorld::town(w, 0);
        Database::Town& second = RuleWorld::town(w, 1);
        r.player->playerData->initialize(0, 0, u"Hanna", u"Berg", 0);
        first.setResidentTrader(r.player, 0);
        // A quarter has an exact binary form, so the report's "Standing 0.25" does not hang on how
        // a float is rounded.
        r.player->setReputationFactor(&first, 0.25f);
        // The first office: a metal works slot of 45 workers and two depots beyond the office.
        Database::Office& office = *r.player->offices[0];
        // The first slot holds good 8 and the others hold 20, one past the last good, with no
        // workers. The office section must therefore show a single works line.
        office.settings.slotGood = {8, 20, 20, 20, 20};
        office.settings.workerMax = {45, 0, 0, 0, 0};
        office.settings.houses = 2;
        office.settings.shortB = 1;
        w.research().valueA = 500; // the storage of one office building or depot
        office.storage->setCapacity(3 * 500);
        // The first convoy runs a route from the first town to the second and is under way; the
        // second holds a route back but does not run it, lying free in port.
        auto route = Core::makeRef<Database::AutoTradeLogic>();
        route->addStop(&first);
        route->addStop(&second);
        Database::Convoy& convoy = *r.player->convoys[0];
        convoy.setAutoTradeLogic(route.get());
        // The state decides whether a route is reported, not the mere presence of one: the idle
        // convoy below has a route too but another state.
        convoy.setState(Shared::kOrderTradeRoute);
        convoy.setMode(Shared::ConvoyChanges::kStateAtSea);
        // This route lists the same towns in reverse. Were it reported by mistake, a line "Brenn,
        // Aldby" would turn up behind the expected one.
        auto unused = Core::makeRef<Database::AutoTradeLogic>();
        unused->addStop(&second);
        unused->addStop(&first);
        Database::Convoy& idle = *r.player->convoys[1];
        idle.setAutoTradeLogic(unused.get());
        idle.setState(Shared::kOrderNone);
        idle.setMode(Shared::ConvoyChanges::kStateNew);
    });
    const std::u16string text = reportFor(kFromHost, player, kHostSlot);
    const std::vector<std::u16string> lines = linesOf(text);

    // Looks for a whole line and gives the first match, or the number of lines if there is none.
    // Comparing the result with lines.size() is thus the test for presence.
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
    run([&](Server::ServerData& server, Database::World& w) {
        const Records r = recordsOf(w);
        // The number of workers per building belongs to good 8, the one put into the office's
        // first slot.
        unit = server.rules().tradeSystem.workersPerBuilding[8];
        for (std::uint32_t good = 0; good < 20; ++good) {
            officeStock.push_back(r.player->offices[0]->storage->amount(good));
        }
        const Database::Convoy& convoy = *r.player->convoys[0];
        ships = static_cast<std::uint32_t>(convoy.ships().size());
        capacity = convoy.cargo()->capacity();
        condition = convoy.condition();
    });
    // The unit divides the 45 workers below, so a zero has to stop the test here.
    ASSERT_GT(unit, 0u);

    // The first office's section, after the towns.
    const std::size_t office = find(u"Office Aldby");
    ASSERT_LT(office, lines.size());
    EXPECT_TRUE(lines[office - 1].empty());
    // Integer division drops the remainder: with 20 workers to a building, 45 workers would show
    // as 2.
    EXPECT_EQ(narrow(lines[office + 1]), "Metal works " + std::to_string(45 / unit));
    // The office was given houses 2 and shortB 1, and the line shows 3.
    EXPECT_EQ(narrow(lines[office + 2]), "Houses 3");
    // The capacity of 1500 holds three units of 500. One belongs to the office itself, which
    // leaves two depots.
    EXPECT_EQ(narrow(lines[office + 3]), "Depots 2");
    std::size_t next = office + 4;
    for (std::uint32_t good = 0; good < 20; ++good) {
        // Goods without stock have no line, so next moves on only for goods that are expected and
        // ends behind the last of them.
        if (officeStock[good] != 0) {
            ASSERT_LT(next, lines.size());
            EXPECT_EQ(narrow(lines[next++]), narrow(goodLabel(Server::DbAccess::goodTextNumber(good))) + " " +
                                                  std::to_string(officeStock[good]) + ",  12")
                << "the average price, truncated";
        }
    }
    // at() throws when the report ends too early, which fails the test instead of reading past the
    // lines.
    EXPECT_TRUE(lines.at(next).empty());
    EXPECT_EQ(lines.at(next + 1), u"Office Brenn") << "the second office follows";

    // The convoys, then the route of the one that runs it.
    const std::size_t convoy = find(u"Convoy");
    // One check covers the five index reads below. It also fails when no "Convoy" line was found,
    // since find() then gives lines.size().
    ASSERT_LT(convoy + 5, lines.size());
    EXPECT_EQ(narrow(lines[convoy + 1]), std::to_string(ships) + " ships");
    EXPECT_EQ(narrow(lines[convoy + 2]), "Barrels " + std::to_string(capacity));
    // The numbers of guns and sailors are not worked out here, so these two lines are checked for
    // their wording alone.
    EXPECT_NE(lines[convoy + 3].find(u" guns"), std::u16string::npos);
    EXPECT_NE(lines[convoy + 4].find(u" sailors"), std::u16string::npos);
    EXPECT_EQ(narrow(lines[convoy + 5]), "Condition " + std::to_string(condition) + "%");
    // The indices below subtract from an unsigned size, which would wrap around for a report of
    // fewer than three lines.
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[lines.size() - 3], u"");
    EXPECT_EQ(lines[lines.size() - 2], u"Convoy");
    EXPECT_EQ(lines[lines.size() - 1], u"Aldby, Brenn") << "the route's stops in order";
    std::size_t convoySections = 0;
    for (const auto& line : lines) {
        // Both the convoy sections and the route section carry this heading: two convoys and one
        // running route make 3. A section for the idle convoy's route would make it 4.
        convoySections += line == u"Convoy" ? 1 : 0;
    }
    EXPECT_EQ(convoySections, 3u) << "two convoys and the one route that runs";

    // Without a storage unit in the world the depots cannot be counted: their line is left out.
    run([](Server::ServerData&, Database::World& w) { w.research().valueA = 0; });
    const std::vector<std::u16string> without = linesOf(reportFor(kFromHost, player, kHostSlot));
    // Exactly one line is gone against the first report. Together with the loop below this shows
    // that it was the depots line and that the rest of the office section stayed.
    ASSERT_EQ(without.size(), lines.size() - 1);
    for (const auto& line : without) {
        EXPECT_EQ(line.find(u"Depots"), std::u16string::npos);
    }
}

} // namespace
