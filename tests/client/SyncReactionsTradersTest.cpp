// The change synchronisation of traders, offices, office balances, guilds, player data, missions,
// sea battles, their ships, value tables and the world's research as the client reads it: the
// server's writer makes the stream from marked records, the client's receive queue reads it
// through Client::ActionSync, and the client's copies take the server's values and react.
#include "client/UserOptions.h"
#include "client/PostedMessages.h"
#include "ReactionFixture.h"

#include "database/Battles/SeaBattle.h"
#include "database/Battles/SeaBattleShip.h"
#include "database/Fleet/Convoy.h"
#include "database/Fleet/Ship.h"
#include "database/Trade/AutoTradeLogic.h"
#include "database/Traders/Guild.h"
#include "database/Traders/Mission.h"
#include "database/Traders/Office.h"
#include "database/Traders/OfficeBalance.h"
#include "database/Traders/PlayerData.h"
#include "database/Traders/Trader.h"
#include "database/World/Research.h"
#include "shared/DbAction/ActionStreamResult.h"
#include "shared/Sync/SyncAction.h"
#include "shared/Sync/SyncSections.h"
#include "support/Bytes.h"
#include "support/TestWorld.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace {

using ClientTest::Posted;
using ClientTest::Signal;
using Signals = std::vector<Signal>;
using Lines = std::vector<std::string>;

// The server's change synchronisation of the records a test marked: each record under its
// section bit, the world parts of the bits given, written by the one description of the bodies.
class MarkedSync final : public Shared::SyncAction {
public:
    // The world is kept as a plain pointer and not owned, so it must outlive the action. The
    // frame's walk asks for it through world().
    explicit MarkedSync(Database::World& world) : m_world(&world) {}

    // Adds one record to the list of its section and returns the action, so that calls can be
    // chained. Records are plain pointers and must live until the stream is written. Adding two
    // records under one bit leaves the mask as it was and makes that section's count 2.
    MarkedSync& add(std::uint32_t bit, Database::Data& record)
    {
        m_mask |= bit;
        m_records[bit].push_back(&record);
        return *this;
    }
    // Sets the bit alone, for a part that belongs to the world itself: there is no record to list,
    // and its values are reached through world().
    MarkedSync& addWorldPart(std::uint32_t bit)
    {
        m_mask |= bit;
        return *this;
    }

    // Nothing is to be done on the server, because a test has already changed the records
    // directly. The action exists for what write() puts into the stream.
    void execute(Shared::ActionContext&) override {}
    bool executeAtOnce() const override { return false; }
    // The frame object bundles the stream, the id translation and the body writer, and
    // walkSyncFrame() calls its hooks in stream order. The method is const, so writing leaves the
    // mask and the lists as they were.
    void write(Shared::Translation& translation, Shared::ActionWriter& out) const override
    {
        Writing frame{*this, translation, out, Shared::SyncWriter(translation, out)};
        Shared::walkSyncFrame(frame);
    }

private:
    // The writing side of the frame walk. Hooks such as mask(), count() and entry() both write a
    // value and return it, so the walk goes on with exactly the number or record that went into
    // the stream.
    struct Writing {
        const MarkedSync& sync;
        Shared::Translation& translation;
        Shared::ActionWriter& out;
        Shared::SyncWriter writer;

        std::uint32_t mask()
        {
            out.u32(sync.m_mask);
            return sync.m_mask;
        }
        // Looks up with find(), because operator[] would insert and the action is const here. For
        // a bit without records it returns a static empty list, which keeps the returned reference
        // valid after the call and gives the section a count of 0.
        const std::vector<Database::Data*>& listed(std::uint32_t bit) const
        {
            static const std::vector<Database::Data*> none;
            const auto found = sync.m_records.find(bit);
            return found != sync.m_records.end() ? found->second : none;
        }
        template <class Section>
        std::int32_t count()
        {
            const auto n = static_cast<std::int32_t>(listed(Section::kBit).size());
            out.s32(n);
            return n;
        }
        template <class Section>
        typename Section::Record* entry(std::int32_t i)
        {
            // The record must be of the class that its section describes. A record added under
            // another section's bit makes the cast give null, and the next line already needs the
            // record for its id. The index comes from the walk and must stay below count().
            auto* record = dynamic_cast<typename Section::Record*>(listed(Section::kBit)[static_cast<std::size_t>(i)]);
            out.u32(translation.idOf(*record));
            return record;
        }
        template <class Section, std::size_t>
        void body(typename Section::Record& record)
        {
            Section::body(record, writer);
        }
        Database::World* world() const { return sync.m_world; }
        static void noWorld() {}
        void end() { out.u32(Shared::SyncAction::kEndMarker); }
        // Writing reports no failure, so the walk has no cause from this side to stop before the
        // end marker.
        static bool failed() { return false; }
    };

    Database::World* m_world;
    std::uint32_t m_mask = 0;
    // Records by section bit, in the order in which they were added. The map's own order does not
    // decide the order of the sections in the stream; the walk does, by asking for one section's
    // list at a time.
    std::map<std::uint32_t, std::vector<Database::Data*>> m_records;
};

// A small world: the player's home town (whose resident is a town merchant), a second town
// where the player has an office with its balance, a third town; the player and a second player
// (both with player data), a pirate clan; a guild, a mission of the player, a sea battle of two
// ships and a convoy with a trade-route table.
class SyncReactionsTradersTest : public ClientTest::ReactionFixture {
protected:
    // Positions of the three towns in the plan. The same numbers index the towns vector, which is
    // filled in the world's order.
    static constexpr std::size_t kHome = 0;
    static constexpr std::size_t kForeign = 1;
    static constexpr std::size_t kThird = 2;

    SyncReactionsTradersTest()
    {
        // The plan's order fixes where the traders are found below. The pirate goes into the
        // pirates' own table and takes no place in traders(), so the fourth trader planned, the
        // rival, is traders()[2]. Planning another trader before it would move that index.
        TestSupport::TestWorld plan;
        plan.town({.market = true}).town({.market = true}).town({.market = true});
        plan.trader({.home = kHome, .player = true, .money = 1500});
        plan.trader({.kind = Database::Trader::kComputerMerchant, .home = kHome});
        plan.trader({.kind = Database::Trader::kFirstPirateKind});
        plan.trader({.home = kForeign, .player = true, .money = 700});
        plan.office(0, kForeign);
        plan.convoy({.owner = 0, .town = kHome, .cargo = true, .ships = 2});
        world = plan.build();

        Database::World& w = *world;
        player = w.traders()[0].get();
        merchant = w.traders()[1].get();
        pirate = w.pirates().traders[0][0].get();
        rival = w.traders()[2].get();
        for (const auto& town : w.towns()) {
            towns.push_back(town.get());
        }
        // The resident merchant and his factor of 0.5 at home are what the shares test measures
        // the player against: there the player's share has to reach 0.45.
        towns[kHome]->setResidentTrader(merchant, 0);
        merchant->setReputationFactor(towns[kHome], 0.5f);

        // The player's one office lies in the second town, so a reaction that depends on the
        // office's town has to be tested with kForeign and not with the home town.
        office = player->offices[0].get();
        balance = Database::OfficeBalance::create();
        balance->initialize(office, 0);
        office->balance = balance;

        guild = Core::makeRef<Database::Guild>();
        guild->setTown(towns[kHome]);
        towns[kHome]->attachGuild(guild.get());

        mission = Core::makeRef<Database::Mission>();
        // Owner and town matter to the mission tests: the signal depends on the player being the
        // local one, and the town message names this home town.
        mission->assign(0, player, towns[kHome], Database::Mission::kStateNew, {});
        w.missionBlock().missions.push_back(mission);

        Database::Convoy& convoy = *player->convoys[0];
        logic = Core::makeRef<Database::AutoTradeLogic>();
        convoy.setAutoTradeLogic(logic.get());

        battle = Core::makeRef<Database::SeaBattle>();
        w.seaBattles().push_back(battle);
        // One battle ship is made for each hull of the convoy, which gives two. The battle's list
        // holds the references, so the plain pointers in ships stay valid as long as the battle
        // does.
        for (const auto& hull : convoy.ships()) {
            auto ship = Core::makeRef<Database::SeaBattleShip>();
            ship->initialize(battle.get(), hull.get());
            battle->ships().push_back(ship);
            ships.push_back(ship.get());
        }
        // The office's balance, the guild, the mission, the trade table and the battle are all in
        // place before the start, because the tests later ask mine() for the client's copy of each
        // of them.
        start();
        // Only what a test marks travels.
        loop->serverTranslation().forEachRecord([](std::uint32_t, Database::Data& record) { record.clearChangeBits(); });
        // The office settings and the research keep change words in fields of their own, so these
        // are cleared by name beside the records' change bits. Left set, they would add values to
        // a stream that a test did not mark.
        office->settings.changeMask = 0;
        w.research().changeWord = 0;
        // The simulation gets the client's world, not the server's, since the reactions under test
        // have to work on the client's copies.
        client.simulation.setWorld(&loop->clientRootAs<Database::World>());
        // The video queue counts the rules' towns.
        rules->towns.resize(std::max(rules->towns.size(), w.towns().size()));
        // Runs after the rules' town table has been made at least as long as the world's. The
        // outputs are cleared last, so that signals and messages of the set-up do not turn up in a
        // test's first take.
        client.simulation.init(&client, *rules);
        connectVideos();
        setLocalPlayer(player);
        clearOutputs();
    }

    // The server's records go to the client in one change synchronisation; the client's
    // signals, messages and the stand-ins' calls are what the test takes.
    void sync(std::uint32_t bit, Database::Data& record)
    {
        // The action is handed to pushMade() and not deleted here. When run() returns, the client
        // has read and applied the stream, so a test can check the copies and take the outputs at
        // once.
        auto* action = new MarkedSync(*world);
        action->add(bit, record);
        pushMade(action);
        run();
    }
    void syncResearch()
    {
        auto* action = new MarkedSync(*world);
        // Research has no entry in the record lists; its bit in the mask is all that asks for it.
        // What is sent is chosen by the research's changeWord, which the test sets beforehand.
        action->addWorldPart(Shared::SyncBit::kWorldResearch);
        pushMade(action);
        run();
    }
    // A stream that a peer sent, read checked; whether it was taken.
    bool receiveFromPeer(const std::vector<std::uint8_t>& stream)
    {
        const Shared::ActionStreamResult result = client.receiveQueue.deserializePeer(stream, loop->clientTranslation());
        // The queue is executed even when the stream was refused. That gives a refusal its
        // meaning: if part of a bad stream had been queued, it would be applied here and show in
        // the client's copies.
        client.receiveQueue.execute(loop->clientContext());
        return result.ok();
    }

    // The id as text, for the expected lines of the video calls; sid() gives the same id as the
    // signed number that a signal carries.
    static std::string id(const Database::Data* record) { return std::to_string(record->id()); }
    static std::int32_t sid(const Database::Data* record) { return static_cast<std::int32_t>(record->id()); }

    // These pointers are the server's records. A test changes them, syncs, and then looks at the
    // client's copy through mine(); checking the pointer itself would only show what the test has
    // just written.
    Database::Trader* player = nullptr;
    Database::Trader* merchant = nullptr;
    Database::Trader* pirate = nullptr;
    Database::Trader* rival = nullptr;
    std::vector<Database::Town*> towns;
    Database::Office* office = nullptr;
    Core::RefPtr<Database::OfficeBalance> balance;
    Core::RefPtr<Database::Guild> guild;
    Core::RefPtr<Database::Mission> mission;
    Core::RefPtr<Database::AutoTradeLogic> logic;
    Core::RefPtr<Database::SeaBattle> battle;
    std::vector<Database::SeaBattleShip*> ships;
};

// Traders.

TEST_F(SyncReactionsTradersTest, MoneyTellsThePlayerTheDifferenceEvenWhenItStayed)
{
    struct Case {
        const char* what;
        Database::Trader** trader;
        std::int32_t add;
        Signals signals;
        bool bitKept;
    };
    // The last number of the signal is the difference, not the new amount: from 1500, adding 250
    // signals 250, and taking 1000 then signals -1000. The cases run on the same traders, so each
    // starts from the sum that the one before it left.
    const std::vector<Case> cases = {
        {"unchanged", &player, 0, {{20, 1, -1, 0}}, false},
        {"more", &player, 250, {{20, 1, -1, 250}}, true},
        {"less", &player, -1000, {{20, 1, -1, -1000}}, true},
        {"another player's", &rival, 300, {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Database::Trader& server = **c.trader;
        server.addMoney(c.add, 0);
        // The bit is set by hand so that the case that adds 0 is sent as well. Its signal still
        // comes, with difference 0, while the copy gives the bit back.
        server.markChanged(Database::Trader::kMoneyChanged);
        Database::Trader* copy = mine(&server);
        // Cleared before the sync, so that a money bit found afterwards was set by this sync and
        // not by an earlier case.
        copy->clearChangeBits();
        sync(Shared::SyncBit::kTrader, server);
        EXPECT_EQ(copy->money(), server.money());
        EXPECT_EQ(takeSignals(), c.signals);
        EXPECT_EQ((copy->changeBits() & Database::Trader::kMoneyChanged) != 0, c.bitKept);
    }
}

TEST_F(SyncReactionsTradersTest, TheLocalPlayersRankIsSpokenHintedAndClearsTheGameFlags)
{
    Core::RefPtr<Shared::DataMgr> table = Core::makeRef<Shared::DataMgr>();
    // Six rows cover the ranks 0 to 5. They are alike except for row 3, so a step between ranks
    // changes the requirements only when it enters or leaves that row.
    table->rankRequirements.rows.resize(6);
    table->rankRequirements.rows[3].goodsCount = 12; // a rank class of its own
    // The client reads the rank table through its simulation's rule tables.
    client.simulation.init(&client, *table);
    // Signal 3 follows the rank table: from 0 to 2 the rows are alike and nothing is signalled, to
    // 3 and from 3 to 5 they differ. Rank 12 lies past the six rows and brings neither signal nor
    // speech, yet it is a rise and clears the flags. The fall to 0 leaves them set.
    struct Case {
        std::uint8_t rank;
        Signals signals;
        Lines videos;
        bool flagsCleared;
    };
    // The player climbs from rank 0 step by step.
    const std::vector<Case> cases = {
        {2, {}, {"UiProxyVideo::playEventSpeech(13, 2)"}, true},
        {3, {{3, 0, -1, 0}}, {"UiProxyVideo::playEventSpeech(14, 3)"}, true},
        {5, {{3, 0, -1, 0}}, {"UiProxyVideo::playEventSpeech(16, 5)", "UiProxyVideo::playAdvisorHint(4, 0)"}, true},
        {12, {}, {}, true}, // the tip was given already
        {0, {}, {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int{c.rank});
        // Both flags are raised anew for each case, so a flag found down afterwards was cleared by
        // this sync. The outputs are emptied after that, to leave only what the sync brings.
        client.proxies.game().setStateFlagA(true);
        client.proxies.game().setStateFlagB(true);
        clearOutputs();
        player->setRank(c.rank);
        sync(Shared::SyncBit::kTrader, *player);
        EXPECT_EQ(mine(player)->rank(), c.rank);
        EXPECT_EQ(takeSignals(), c.signals);
        EXPECT_EQ(takeVideoRequests(), c.videos);
        EXPECT_EQ(client.proxies.game().stateFlagA(), !c.flagsCleared);
        EXPECT_EQ(client.proxies.game().stateFlagB(), !c.flagsCleared);
    }

    // Another trader's rank is only stored; an unchanged rank takes its bit back.
    rival->setRank(7);
    sync(Shared::SyncBit::kTrader, *rival);
    EXPECT_EQ(mine(rival)->rank(), 7);
    EXPECT_TRUE(takeVideoRequests().empty());
    mine(rival)->clearChangeBits();
    // setRank() needs no marking by the test, as the syncs above show. Here the rank stays 7, so
    // the bit is set by hand to send an unchanged value.
    rival->markChanged(Database::Trader::kRankChanged);
    sync(Shared::SyncBit::kTrader, *rival);
    EXPECT_EQ(mine(rival)->changeBits(), 0u);
}

TEST_F(SyncReactionsTradersTest, ReputationsAndSharesAreKeptWithinTheirRanges)
{
    // Values out of range, which no operation of the trader stores: a damaged stream's.
    auto& entry = const_cast<Database::ReputationEntry&>(player->getReputationEntry(towns[kThird]));
    entry.value = 5000;
    // As an unsigned word this is 4294967293. The copy is expected to hold 0 and not the upper
    // limit 1000, so the range check has to take the word as signed.
    entry.officeStanding = static_cast<std::uint32_t>(-3);
    entry.factor = 2.5f;
    auto& low = const_cast<Database::ReputationEntry&>(player->getReputationEntry(towns[kForeign]));
    low.value = -1200;
    low.officeStanding = 1500;
    low.factor = -4.0f;
    player->setOverallReputation(1.7f);
    player->changeStanding(0.0f);
    // Marked by hand, because the entries were written directly and not through the trader's
    // operations. The client then has to bring 5000 down to 1000, -1200 up to -1000, and the
    // factors 2.5 and -4.0 to 1.0 and -1.0.
    player->markChanged(Database::Trader::kReputationsChanged);
    sync(Shared::SyncBit::kTrader, *player);

    const Database::Trader* copy = mine(player);
    const Database::ReputationEntry* third = copy->findReputationEntry(mine(towns[kThird]));
    ASSERT_NE(third, nullptr);
    EXPECT_EQ(third->value, 1000);
    EXPECT_EQ(third->officeStanding, 0u);
    EXPECT_EQ(third->factor, 1.0f);
    const Database::ReputationEntry* foreign = copy->findReputationEntry(mine(towns[kForeign]));
    ASSERT_NE(foreign, nullptr);
    EXPECT_EQ(foreign->value, -1000);
    EXPECT_EQ(foreign->officeStanding, 1000u);
    EXPECT_EQ(foreign->factor, -1.0f);
    EXPECT_EQ(copy->overallReputation(), 1.0f);
    EXPECT_EQ(takeSignals(), (Signals{{20, 5, -1, 0}, {8, 2, -1, 0}}));
}

TEST_F(SyncReactionsTradersTest, TheLocalPlayersSharesBringVideosAndHints)
{
    Database::Town* home = towns[kHome];
    // The order of the cases matters, since the client compares with the share it already holds.
    // 0.45 brings the video because 0.3 came before it, and 0.6 is silent because the mark of 0.45
    // had been reached. In the third town 0.3 is announced, and the following 0.25 is not.
    struct Case {
        const char* what;
        Database::Town* town;
        std::int32_t value;
        std::uint32_t second;
        float share;
        Lines videos;
    };
    // The resident merchant's share at home is 0.5: the mark is 0.45.
    const std::vector<Case> cases = {
        {"home, below the mark", home, 0, 0, 0.3f, {}},
        {"home, reaching the mark", home, 0, 0, 0.45f, {"UiProxyVideo::playEventVideo(" + id(home) + ", 14)"}},
        {"home, above the mark already", home, 0, 0, 0.6f, {}},
        {"home, the reputation above the share", home, 500, 300, 0.7f,
         {"UiProxyVideo::playAdvisorHint(5, " + std::to_string(home->index) + ")"}},
        {"home, a full share", home, 1000, 1000, 1.0f, {}},
        {"a town without the player's office", towns[kThird], 0, 0, 0.3f,
         {"UiProxyVideo::playEventVideo(" + id(towns[kThird]) + ", 15)"}},
        {"a quarter share", towns[kThird], 0, 0, 0.25f, {}},
        {"the office's town", towns[kForeign], 0, 0, 0.9f, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto& entry = const_cast<Database::ReputationEntry&>(player->getReputationEntry(c.town));
        entry.value = c.value;
        entry.officeStanding = c.second;
        entry.factor = c.share;
        player->markChanged(Database::Trader::kReputationsChanged);
        sync(Shared::SyncBit::kTrader, *player);
        EXPECT_EQ(takeVideoRequests(), c.videos);
        // The videos were taken above; this drops the signals that the same sync raised, so that
        // they do not pile up from case to case.
        clearOutputs();
    }
}

TEST_F(SyncReactionsTradersTest, AClanWithAShareOfTheSeaIsAnnounced)
{
    // The clan has no hideout in this world, so the announcements are expected to carry the value
    // for no index.
    const std::string index = std::to_string(Database::Hideout::kNoIndex);
    // The bit is sent although the share is 0, which shows that the announcement depends on the
    // share and not on the arrival of the reputations.
    pirate->setOverallReputation(0.0f);
    pirate->markChanged(Database::Trader::kReputationsChanged);
    sync(Shared::SyncBit::kTrader, *pirate);
    EXPECT_TRUE(takeSignals().empty()) << "no share";

    pirate->setOverallReputation(0.2f);
    pirate->setStanding(1.5f);
    pirate->markChanged(Database::Trader::kReputationsChanged);
    sync(Shared::SyncBit::kTrader, *pirate);
    EXPECT_EQ(mine(pirate)->standing(), 1.5f) << "a standing is stored as sent (a clan's is a day)";
    EXPECT_EQ(takeSignals(), (Signals{{70, 0, -1, 0}}));
    EXPECT_EQ(takeVideoRequests(),
              (Lines{"UiProxyVideo::playEventSpeech(1, " + index + ")", "UiProxyVideo::playAdvisorHint(14, " + index + ")"}));

    clearOutputs();
    // The same share of 0.2 as the clan's, but held by an ordinary trader who is not the local
    // player: the announcement has to depend on the kind of trader.
    rival->setOverallReputation(0.2f);
    rival->markChanged(Database::Trader::kReputationsChanged);
    sync(Shared::SyncBit::kTrader, *rival);
    EXPECT_TRUE(takeSignals().empty()) << "another player";
    EXPECT_TRUE(takeVideoRequests().empty());
}

TEST_F(SyncReactionsTradersTest, AReputationTownTheClientLacksRefusesTheWholeStream)
{
    using TestSupport::Bytes;
    const std::int32_t before = mine(player)->money();
    const auto trader = static_cast<std::uint32_t>(player->id());
    const auto known = static_cast<std::uint32_t>(towns[kThird]->id());
    // Builds the stream by hand, so that it can name a town that the server's writer could not.
    // The money, 99, stands before the town's id, so the reader has already passed a good value
    // when it meets the unknown town.
    const auto stream = [&](std::uint32_t town) -> std::vector<std::uint8_t> {
        return Bytes()
            .u8(128)
            .u32(Shared::SyncBit::kTrader)
            .u32(1)
            .u32(trader)
            .u32(Database::Trader::kMoneyChanged | Database::Trader::kReputationsChanged)
            .u32(99)
            .u32(1)
            .u32(town)
            .u32(10)
            .u32(20)
            .u32(std::bit_cast<std::uint32_t>(0.1f))
            .u32(std::bit_cast<std::uint32_t>(0.1f))
            .u32(Shared::SyncAction::kEndMarker);
    };
    EXPECT_FALSE(receiveFromPeer(stream(99999)));
    EXPECT_EQ(mine(player)->money(), before) << "nothing of a refused stream applies";
    EXPECT_TRUE(takeSignals().empty());

    // The same bytes with a known town are accepted, so the refusal was due to the town's id
    // alone, and a refused stream does not keep the queue from taking the next one. Money travels
    // as the new amount: the copy holds 99, not the old sum plus 99.
    EXPECT_TRUE(receiveFromPeer(stream(known)));
    EXPECT_EQ(mine(player)->money(), 99);
    const Database::ReputationEntry* entry = mine(player)->findReputationEntry(mine(towns[kThird]));
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->value, 10);
}

// Offices and their balances.

TEST_F(SyncReactionsTradersTest, OfficeSettingsTellTheGuardsToTheirOwnerAndEveryOfficeChange)
{
    using Settings = Database::OfficeSettings;
    Database::Office* copy = mine(office);
    office->settings.byteA = 4;
    office->settings.workerMax[2] = 30;
    // The worker limits have one bit for each index, so the change at index 2 is the first such
    // bit shifted by 2. The houses are marked without a change, to see the copy drop their bit.
    office->settings.changeMask = Settings::kByteAChanged | (Settings::kWorkerMaxChanged << 2) | Settings::kHousesChanged;
    sync(Shared::SyncBit::kOffice, *office);
    EXPECT_EQ(copy->settings.byteA, 4);
    EXPECT_EQ(copy->settings.workerMax[2], 30);
    EXPECT_EQ(takeSignals(), (Signals{{11, 0, -1, 0}, {46, 0, -1, 0}}));
    EXPECT_EQ(copy->settings.changeMask, Settings::kByteAChanged | (Settings::kWorkerMaxChanged << 2))
        << "the houses stayed";

    // The guards alone: a body of three bytes.
    copy->settings.changeMask = 0;
    office->settings.byteA = 5;
    office->settings.changeMask = Settings::kByteAChanged;
    sync(Shared::SyncBit::kOffice, *office);
    EXPECT_EQ(copy->settings.byteA, 5);
    EXPECT_EQ(takeSignals(), (Signals{{11, 0, -1, 0}, {46, 0, -1, 0}}));

    setLocalPlayer(rival);
    // The guards get a new value in every step, 4, 5 and now 6, so the missing signal 11 is due to
    // the changed local player and not to an unchanged value.
    office->settings.byteA = 6;
    office->settings.changeMask = Settings::kByteAChanged;
    sync(Shared::SyncBit::kOffice, *office);
    EXPECT_EQ(takeSignals(), (Signals{{46, 0, -1, 0}})) << "not the player's office";
}

TEST_F(SyncReactionsTradersTest, TheLocalOfficesBalanceTellsTheMessagesAndTheObservedTown)
{
    Client::UserOptions options; // the advisor settings at their defaults: hints on
    client.userOptions = &options;
    client.proxies.messages().connect(&client);
    client.proxies.messages().update(1.0f); // advice comes only once the clock is past its time
    Database::OfficeBalance* copy = mine(balance.get());
    // A category is replaced as a whole, so its present values are copied first and one of them is
    // changed. The other sums keep their values.
    Database::OfficeBalance::Category values = balance->category(3);
    values[Database::OfficeBalance::kTotalSum] = 77;
    balance->setCategory(3, values);
    balance->setValueC(5);
    // Three marks with three outcomes: the category is stored but leaves no bit on the copy, value
    // C is stored and keeps its bit, and value A has not changed and loses it.
    balance->markChanged(Database::OfficeBalance::categoryBit(3) | Database::OfficeBalance::kValueCChanged |
                         Database::OfficeBalance::kValueAChanged);
    sync(Shared::SyncBit::kOfficeBalance, *balance);
    EXPECT_EQ(copy->category(3)[Database::OfficeBalance::kTotalSum], 77);
    EXPECT_EQ(copy->valueC(), 5u);
    EXPECT_EQ(copy->changeBits(), Database::OfficeBalance::kValueCChanged)
        << "categories carry no bit; value A stayed";
    EXPECT_EQ(takeSignals(), (Signals{{72, 0, 1, 0}, {66, 0, -1, 0}})) << "the town advice's hint, then the advisor notice";
    EXPECT_EQ(ClientTest::hintTypes(client.proxies.messages()), (std::vector<std::int32_t>{Client::AdvisorHint::kTown}))
        << "the town advice";
    // The options live in this test's own scope, so the client's pointer to them is taken back
    // before they end. The syncs that follow expect no advisor signals.
    client.userOptions = nullptr;
    EXPECT_TRUE(takeMessages().empty());

    // With the office's town observed, the change also posts a town message. The first sync posted
    // none, because no town was observed then.
    observeTown(towns[kForeign]);
    balance->setValueA(9);
    balance->markChanged(Database::OfficeBalance::kValueAChanged);
    sync(Shared::SyncBit::kOfficeBalance, *balance);
    EXPECT_EQ(takeSignals(), (Signals{{4, 0, -1, 0}}));
    EXPECT_EQ(takeMessages(), (std::vector<Posted>{{Client::MessageTownSyncUpdate::kId, 2,
                                                    static_cast<std::uint32_t>(towns[kForeign]->id()), 0}}));

    // With another local player the sync still stores value C, which becomes 6, but neither
    // signals nor posts. Storing and reacting are separate steps.
    setLocalPlayer(rival);
    balance->setValueC(6);
    balance->markChanged(Database::OfficeBalance::kValueCChanged);
    sync(Shared::SyncBit::kOfficeBalance, *balance);
    EXPECT_TRUE(takeSignals().empty());
    EXPECT_TRUE(takeMessages().empty());
    EXPECT_EQ(copy->valueC(), 6u);
}

// Guilds and player data.

TEST_F(SyncReactionsTradersTest, AGuildEntryOfThePlayerTellsThePlayersFigures)
{
    guild->getOrAddMember(rival).privileges = 0x2;
    // The privileges are written through the member's reference, which the guild cannot notice, so
    // the change has to be marked by hand.
    guild->markChanged(Database::Guild::kChangePrivileges);
    sync(Shared::SyncBit::kGuild, *guild);
    EXPECT_TRUE(takeSignals().empty());

    guild->getOrAddMember(player).privileges = 0x9;
    guild->markChanged(Database::Guild::kChangePrivileges);
    sync(Shared::SyncBit::kGuild, *guild);
    EXPECT_EQ(takeSignals(), (Signals{{20, 4, -1, 0}}));
    Database::Guild* copy = mine(guild.get());
    // getOrAddMember() would add a missing member instead of reporting it, so the comparison of
    // the privileges is what shows that both entries arrived. The rival's entry from the first
    // sync must survive the second.
    EXPECT_EQ(copy->getOrAddMember(mine(player)).privileges, 0x9u);
    EXPECT_EQ(copy->getOrAddMember(mine(rival)).privileges, 0x2u);
}

TEST_F(SyncReactionsTradersTest, PlayerDataTellsTheLocalPlayerWhatChanged)
{
    using Database::PlayerData;
    PlayerData& data = *player->playerData;
    struct Case {
        const char* what;
        std::uint32_t bits;
        // A plain function pointer: the lambdas capture nothing, and so the town that the
        // candidacies case needs is passed in as an argument.
        void (*change)(PlayerData&, Database::Town*);
        Signals signals;
        Lines calls;
    };
    const std::vector<Case> cases = {
        {"status with a new company value", PlayerData::kStatusChanged,
         [](PlayerData& p, Database::Town*) {
             // The block is changed on a copy and set as a whole. Raising total adds signal 20, 3
             // to the general 20, 2; the next case changes another word of the same block and gets
             // only the general one.
             Database::PlayerStatus status = p.statusBlock();
             status.total += 1000;
             p.setStatusBlock(status);
         },
         {{20, 2, 0xFFFF, 0}, {20, 3, -1, 0}},
         {}},
        {"status without a new company value", PlayerData::kStatusChanged,
         [](PlayerData& p, Database::Town*) {
             Database::PlayerStatus status = p.statusBlock();
             status.word3 += 1;
             p.setStatusBlock(status);
         },
         {{20, 2, 0xFFFF, 0}},
         {}},
        {"elder-man candidate", PlayerData::kElderManCandidateChanged,
         [](PlayerData& p, Database::Town*) { p.setElderManCandidate(1); }, {{20, 6, -1, 0}}, {}},
        {"candidacies", PlayerData::kCandidaciesChanged, [](PlayerData& p, Database::Town* town) { p.addTown(town); },
         {{20, 7, -1, 0}}, {}},
        // The logbook proxy's answer to the advisor level is tested with it (UiProxyLogbookTest).
        {"status byte", PlayerData::kByteCChanged, [](PlayerData& p, Database::Town*) { p.setByteC(0x2); }, {}, {}},
        {"carts", PlayerData::kCartsChanged, [](PlayerData& p, Database::Town*) { p.setCartCount(3, 1); },
         {{24, 0, -1, 0}}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.change(data, towns[kThird]);
        data.markChanged(c.bits);
        sync(Shared::SyncBit::kPlayerData, data);
        EXPECT_EQ(takeSignals(), c.signals);
        EXPECT_EQ(services.matching("UiProxy"), c.calls);
        clearOutputs();
    }
    // The cases all worked on the same player data, so the copy must now hold their changes
    // together, not just the last one.
    const PlayerData& copy = *mine(player)->playerData;
    EXPECT_TRUE(copy.isElderManCandidate());
    EXPECT_EQ(copy.candidacies().size(), 1u);
    // The count comes first in setCartCount() and the kind second: setCartCount(3, 1) gives three
    // carts of kind 1.
    EXPECT_EQ(copy.getCartCount(1), 3u);
    EXPECT_EQ(copy.statusBlock().total, data.statusBlock().total);

    // Another player's data: only the carts' signal, which is everyone's.
    PlayerData& other = *rival->playerData;
    other.setElderManCandidate(1);
    other.setCartCount(2, 0);
    // The status block is marked but left as it was, so its bit must be missing from the copy,
    // while the two real changes keep theirs.
    other.markChanged(PlayerData::kElderManCandidateChanged | PlayerData::kCartsChanged | PlayerData::kStatusChanged);
    sync(Shared::SyncBit::kPlayerData, other);
    EXPECT_EQ(takeSignals(), (Signals{{24, 0, -1, 0}}));
    EXPECT_TRUE(services.matching("UiProxy").empty());
    EXPECT_EQ(mine(rival)->playerData->changeBits(),
              PlayerData::kElderManCandidateChanged | PlayerData::kCartsChanged)
        << "the status block stayed";
}

// Missions.

TEST_F(SyncReactionsTradersTest, AMissionAlwaysCarriesBothWordsAndTellsItsOwner)
{
    Database::Mission* copy = mine(mission.get());
    mission->objects().value = 44;
    mission->objects().changeWord = Database::MissionObjects::kValueChanged;
    sync(Shared::SyncBit::kMission, *mission);
    EXPECT_EQ(copy->objects().value, 44u);
    EXPECT_EQ(takeSignals(), (Signals{{63, 0, sid(mission.get()), 0}}));
    EXPECT_TRUE(takeMessages().empty()) << "no observed town";

    observeTown(towns[kHome]);
    // Nothing has been marked since the last sync. The mission is sent all the same, and its
    // owner's signal comes again, so the signal stands for the arrival of the mission and not for
    // a changed value.
    sync(Shared::SyncBit::kMission, *mission);
    EXPECT_EQ(takeSignals(), (Signals{{63, 0, sid(mission.get()), 0}})) << "both words 0";
    EXPECT_EQ(takeMessages(),
              (std::vector<Posted>{{Client::MessageTownSyncUpdate::kId, 3, static_cast<std::uint32_t>(towns[kHome]->id()), 0}}));

    setLocalPlayer(rival);
    sync(Shared::SyncBit::kMission, *mission);
    EXPECT_TRUE(takeSignals().empty());
    EXPECT_TRUE(takeMessages().empty());
}

TEST_F(SyncReactionsTradersTest, AMissionsRecordListKeepsEmptySlotsForRecordsTheClientLacks)
{
    auto stray = Core::makeRef<Database::Town>();
    // The stray town gets an id on the server after the client was started, so the stream can name
    // it while the client has no record under that id.
    loop->serverTranslation().getId(*stray);
    auto& listA = mission->objects().listA;
    listA.clear();
    listA.emplace_back(towns[kForeign]);
    listA.emplace_back(stray.get());
    listA.emplace_back(nullptr);
    mission->objects().changeWord = Database::MissionObjects::kListAChanged;
    sync(Shared::SyncBit::kMission, *mission);
    const auto& list = mine(mission.get())->objects().listA;
    // The size is checked first because positions count: the unknown town and the null entry both
    // become empty slots, and the known town stays at index 0. Dropping the unknown one would move
    // the entries behind it.
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0].get(), mine(towns[kForeign]));
    EXPECT_EQ(list[1].get(), nullptr);
    EXPECT_EQ(list[2].get(), nullptr);
    // The stray town ends with this test, so its entry is taken out of the server's translation,
    // which the fixture still uses.
    loop->serverTranslation().remove(*stray);
}

// Sea battles and their ships.

TEST_F(SyncReactionsTradersTest, ABattlesOutcomeRefreshesTheObservedBattleAndIsPosted)
{
    Database::SeaBattle* copy = mine(battle.get());
    const auto battleId = static_cast<std::uint32_t>(battle->id());
    // Both bits are marked without a new value. The update message is still posted, while the
    // window stays closed because no battle is observed.
    battle->markChanged(Database::SeaBattle::kChangeOutcome | Database::SeaBattle::kChangeResultSide);
    sync(Shared::SyncBit::kSeaBattle, *battle);
    EXPECT_EQ(client.proxies.seaBattle().battleWindow(), Client::UiProxySeaBattle::kNoWindow);
    EXPECT_EQ(takeMessages(), (std::vector<Posted>{{Client::MessageSeaBattleUpdate::kId, 2, battleId, battleId}}));
    EXPECT_EQ(copy->changeBits() & Database::SeaBattle::kChangeResultSide, 0u) << "the side stayed";

    setLocalPlayer(player);
    // The observation needs the client's copy, not the server's battle. Whatever observing itself
    // puts out is cleared, so the single message counted below comes from the outcome.
    observation().observeSeaBattle(copy);
    clearOutputs();
    battle->setOutcome(Database::SeaBattle::kPlayerWon);
    sync(Shared::SyncBit::kSeaBattle, *battle);
    EXPECT_EQ(client.proxies.seaBattle().battleWindow(), Client::UiProxySeaBattle::kResultWindow)
        << "the observed battle's end shows its result";
    EXPECT_EQ(takeMessages().size(), 1u);
}

TEST_F(SyncReactionsTradersTest, ABattleShipSignalsEachGroupInReadingOrderThenItsShipsNotice)
{
    using Database::SeaBattleShip;
    Database::SeaBattleShip& ship = *ships[0];
    const std::int32_t i = sid(&ship);
    // Two change words are sent for a battle ship: bits are those of the battle ship, notice those
    // of the hull behind it. The hull's signals come last; a notice of 0x2 gives 52, 7, and 0x6
    // gives 52, 7 and then 52, 5.
    struct Case {
        const char* what;
        std::uint32_t bits;
        std::uint32_t notice;
        Signals signals;
    };
    // The expected order is that of reading, not of the signals' numbers: orders give 2 before
    // ammunition gives 1. Signal 3 appears twice because the current speed and the speeds each
    // raise it, and equal signals are not merged.
    const std::vector<Case> cases = {
        {"an empty first word still reads the second", 0, 0x6, {{52, 7, i, 0}, {52, 5, i, 0}}},
        {"nothing at all", 0, 0, {}},
        {"orders and ammunition", SeaBattleShip::kChangeOrders | SeaBattleShip::kChangeAmmunition, 0,
         {{52, 2, i, 0}, {52, 1, i, 0}}},
        {"figures, sails and speeds",
         SeaBattleShip::kChangeTypeFigure | SeaBattleShip::kChangeSailLevel | SeaBattleShip::kChangeCurrentSpeed |
             SeaBattleShip::kChangeSpeeds,
         0x2, {{52, 6, i, 0}, {52, 4, i, 0}, {52, 3, i, 0}, {52, 3, i, 0}, {52, 7, i, 0}}},
        {"target and state", SeaBattleShip::kChangeTarget | SeaBattleShip::kChangeState, 0,
         {{52, 8, i, 0}, {52, 11, i, 0}}},
        {"leader and bytes", SeaBattleShip::kChangeLeader | SeaBattleShip::kChangeByteA | SeaBattleShip::kChangeByteB,
         0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ship.markChanged(c.bits);
        ship.ship()->markChanged(c.notice);
        sync(Shared::SyncBit::kSeaBattleShip, ship);
        // The hull's bits are cleared by hand, or the notice of one case would travel again with
        // the next. The case with nothing at all depends on this, since the one before it marked
        // 0x6.
        ship.ship()->clearChangeBits();
        EXPECT_EQ(takeSignals(), c.signals);
    }
}

TEST_F(SyncReactionsTradersTest, ABattleShipsValuesTargetAndSinking)
{
    using Database::SeaBattleShip;
    SeaBattleShip& ship = *ships[0];
    SeaBattleShip* copy = mine(&ship);
    ship.setTarget(ships[1]);
    ship.setByteA(3);
    sync(Shared::SyncBit::kSeaBattleShip, ship);
    // The target travels as an id and has to be resolved to the client's own copy of the second
    // ship, not to the server's record.
    EXPECT_EQ(copy->target(), mine(ships[1]));
    EXPECT_EQ(copy->byteA(), 3);
    EXPECT_TRUE(takeMessages().empty()) << "not the observed ship";

    // From here the ship is the observed one, so losing its target posts a notice; the same kind
    // of change was silent before.
    observation().observeSeaBattleShip(copy);
    clearOutputs();
    ship.setTarget(nullptr);
    sync(Shared::SyncBit::kSeaBattleShip, ship);
    EXPECT_EQ(copy->target(), nullptr);
    EXPECT_EQ(takeMessages(), (std::vector<Posted>{{Client::MessageNotice::kBattleShipTargetChanged.value()}}));

    // A byte sent again unchanged takes its bit back.
    copy->clearChangeBits();
    ship.markChanged(SeaBattleShip::kChangeByteA);
    sync(Shared::SyncBit::kSeaBattleShip, ship);
    EXPECT_EQ(copy->changeBits(), 0u);

    // Orders that arrive while the client's ship sinks leave it without its own steering.
    ship.setAutoSteering(true);
    ship.markChanged(SeaBattleShip::kChangeOrders);
    // Makes sure that the server's ship does steer itself. Without this the last check could pass
    // just because false was sent.
    ASSERT_TRUE(ship.autoSteering());
    sync(Shared::SyncBit::kSeaBattleShip, ship);
    EXPECT_TRUE(copy->autoSteering()) << "sailing";
    // The state is set on the client's copy alone, and the server goes on sending orders with
    // automatic steering. The false at the end therefore comes from the client's reaction to its
    // own sinking ship.
    copy->setState(SeaBattleShip::kStateSinking);
    ship.markChanged(SeaBattleShip::kChangeOrders);
    sync(Shared::SyncBit::kSeaBattleShip, ship);
    EXPECT_FALSE(copy->autoSteering());
}

// Value tables and the world's research.

TEST_F(SyncReactionsTradersTest, AValueTablesRoundIsStoredWithoutItsBit)
{
    using Database::AutoTradeLogic;
    AutoTradeLogic* copy = mine(logic.get());
    copy->clearChangeBits();
    logic->setStartTime(1234);
    // Both bits are sent, but the copy is expected to keep only the start time's. A round's
    // results are stored without leaving a change behind.
    logic->markChanged(AutoTradeLogic::kChangeRoundResults | AutoTradeLogic::kChangeStartTime);
    sync(Shared::SyncBit::kRouteLogic, *logic);
    EXPECT_EQ(copy->startTime(), 1234);
    EXPECT_EQ(copy->changeBits(), AutoTradeLogic::kChangeStartTime);
}

TEST_F(SyncReactionsTradersTest, ResearchSignalsWhatChanged)
{
    using Database::Research;
    Research& research = world->research();
    // Both sides get four values, so that index 1, which the cases use, exists in the server's
    // table and in the client's.
    research.remainingValues.assign(4, 0.0f);
    Research& copy = loop->clientRootAs<Database::World>().research();
    copy.remainingValues.assign(4, 0.0f);
    // The cases build on each other: the effort of item 1 goes from 300 to 200 to 0. Signal 9, 1
    // comes when the item is new and again when its effort reaches 0, while 9, 3 follows every
    // change of the effort. An unchanged level is silent, but the two bytes signal 9, 4 even when
    // they stay the same.
    struct Case {
        const char* what;
        std::uint32_t bits;
        void (*change)(Research&);
        Signals signals;
    };
    const std::vector<Case> cases = {
        {"a new item with effort", Research::kItemChanged,
         [](Research& r) {
             r.currentIndex = 1;
             r.remainingValues[1] = 300.0f;
         },
         {{9, 1, -1, 0}, {9, 3, -1, 0}}},
        {"the same item, less effort", Research::kItemChanged, [](Research& r) { r.remainingValues[1] = 200.0f; },
         {{9, 3, -1, 0}}},
        {"the item done", Research::kItemChanged, [](Research& r) { r.remainingValues[1] = 0.0f; },
         {{9, 1, -1, 0}, {9, 3, -1, 0}}},
        {"a new value byte", Research::kItemChanged, [](Research& r) { r.secondIndex = 2; }, {{9, 2, -1, 0}}},
        {"a new level", Research::kLevelChanged, [](Research& r) { r.setLevel(3); }, {{9, 0, -1, 0}}},
        {"the same level", Research::kLevelChanged, [](Research&) {}, {}},
        {"a value", Research::kValueAChanged, [](Research& r) { r.valueA = 12; }, {{9, 4, -1, 0}}},
        {"the same bytes", Research::kByteAChanged | Research::kByteBChanged, [](Research&) {}, {{9, 4, -1, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.change(research);
        research.changeWord = c.bits;
        // Emptied for each case, so that the last check of the word speaks of the final case
        // alone: its two bytes were sent unchanged and had to give their bits back.
        copy.changeWord = 0;
        syncResearch();
        EXPECT_EQ(takeSignals(), c.signals);
    }
    EXPECT_EQ(copy.currentIndex, 1);
    EXPECT_EQ(copy.secondIndex, 2);
    EXPECT_EQ(copy.level, 3);
    EXPECT_EQ(copy.valueA, 12);
    EXPECT_EQ(copy.changeWord, 0u) << "the bytes stayed";
}

} // namespace
