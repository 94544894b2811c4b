// The change synchronisation of towns, their buildings, production, shipyards, battles, shares,
// balances and the world's town sites as the client reads it: the server's description writes
// the values, the client stores them and tells the town view, its windows and the sound.
#include "ReactionFixture.h"

#include "client/Action/Receive/ActionSync.h"
#include "database/Battles/TownBattle.h"
#include "database/Fleet/ShipYard.h"
#include "database/TownMap/Building.h"
#include "database/TownMap/BuildingConstruction.h"
#include "database/TownMap/RowTable.h"
#include "database/TownMap/TownSiteSet.h"
#include "database/Towns/MayorBalance.h"
#include "database/Towns/Sovereign.h"
#include "database/Towns/Town.h"
#include "shared/DbAction/ActionStreamResult.h"
#include "shared/DbAction/ActionWriter.h"
#include "shared/Sync/SyncSections.h"
#include "support/Bytes.h"
#include "support/TestWorld.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace {

using ClientTest::Posted;
using ClientTest::Signal;
using Signals = std::vector<Signal>;
using Messages = std::vector<Posted>;
using Calls = std::vector<std::string>;

// Message ids: a dataset update of number n is 0x09 | n << 8.
constexpr std::uint32_t kBuildingUpdate = 0x0509;
// Number 13 gives 0x0D00 | 0x09 = 0x0D09. In the same way 0x0E09 is number 14, 0x1009 is 16 and
// 0x1F09 is 31.
constexpr std::uint32_t kTownSyncUpdate = 0x0D09;
constexpr std::uint32_t kTownBattleUpdate = 0x0E09;
constexpr std::uint32_t kTownViewUpdate = 0x1009;
constexpr std::uint32_t kTownViewEffect = 0x1F09;

constexpr std::uint32_t kEnd = Shared::SyncAction::kEndMarker;

// The server's change synchronisation of the records given (and of the world's town sites when
// the world is given), each body written by the one description the client reads.
class SyncOf final : public Shared::SyncAction {
public:
    // The record pointers are borrowed, so the records must live until the action is written.
    // Order in the list matters only among records of one kind, because each section picks its own
    // out of it. A null world leaves the world's section out of the mask.
    explicit SyncOf(std::vector<Database::Data*> records, Database::World* world = nullptr)
        : m_records(std::move(records)), m_world(world)
    {
    }

    // The tests change the server's records directly before pushing the action, so there is
    // nothing to carry out here and the action only carries bytes.
    void execute(Shared::ActionContext&) override {}
    // The frame supplies the hooks for the shared walk: the mask first, then count, entry and body
    // for the listed sections, and the end marker. What goes out therefore depends on the change
    // marks the records carry at the moment of writing, not on those at construction.
    void write(Shared::Translation& translation, Shared::ActionWriter& out) const override
    {
        Frame frame{*this, translation, out, Shared::SyncWriter(translation, out)};
        Shared::walkSyncFrame(frame);
    }

private:
    // Holds references to the action, the translation and the output, so it must not outlive the
    // write() call that builds it. The frame's own fields and the section bodies go to the same
    // output, so the order of the hook calls is the order of the bytes.
    struct Frame {
        const SyncOf& sync;
        Shared::Translation& translation;
        Shared::ActionWriter& out;
        Shared::SyncWriter writer;

        // Picks the given records that are of the section's type by dynamic_cast; others, and null
        // pointers, are skipped. The list is built anew at each call but in the same order, which
        // is why count() and entry() agree on what index i means.
        template <class Section>
        std::vector<typename Section::Record*> records() const
        {
            std::vector<typename Section::Record*> found;
            for (Database::Data* record : sync.m_records) {
                if (auto* own = dynamic_cast<typename Section::Record*>(record)) {
                    found.push_back(own);
                }
            }
            return found;
        }
        // A listed section gets its bit when at least one given record belongs to it; two
        // shipyards set one bit and are told apart by the count of 2. Of the sections without a
        // list, only the world's town sites can be set, and only when a world was given.
        std::uint32_t mask()
        {
            std::uint32_t bits = 0;
            Shared::forEachSyncSection([&]<class Section, std::size_t>() {
                if constexpr (Section::kListed) {
                    if (!records<Section>().empty()) {
                        bits |= Section::kBit;
                    }
                } else if (Section::kBit == Shared::SyncBit::kWorldSites && sync.m_world != nullptr) {
                    bits |= Section::kBit;
                }
            });
            out.u32(bits);
            return bits;
        }
        // Writes the number of entries that follow and returns the same number, so the walk visits
        // exactly as many records as the reader will expect.
        template <class Section>
        std::int32_t count()
        {
            const auto n = static_cast<std::int32_t>(records<Section>().size());
            out.s32(n);
            return n;
        }
        // The index must lie between 0 and count() - 1, as it is not checked here. The id goes out
        // before the body, so the reader knows the record before it meets the values.
        template <class Section>
        typename Section::Record* entry(std::int32_t i)
        {
            typename Section::Record* record = records<Section>()[static_cast<std::size_t>(i)];
            out.u32(translation.idOf(*record));
            return record;
        }
        template <class Section, std::size_t>
        void body(typename Section::Record& record)
        {
            Section::body(record, writer);
        }
        Database::World* world() const { return sync.m_world; }
        void noWorld() { out.s32(0); }
        void end() { out.u32(kEnd); }
        // The shared walk can ask whether to stop early. Writing has no damaged input to stop at,
        // so the answer stays no.
        static bool failed() { return false; }
    };

    std::vector<Database::Data*> m_records;
    Database::World* m_world;
};

// A change synchronisation made byte by byte, for values and damage the server never writes.
class RawSync final : public Shared::SyncAction {
public:
    explicit RawSync(std::vector<std::uint8_t> bytes) : m_bytes(std::move(bytes)) {}

    void execute(Shared::ActionContext&) override {}
    void write(Shared::Translation&, Shared::ActionWriter& out) const override
    {
        // The bytes go out untouched: no mask, count, id or end marker is added. A test must
        // therefore put the whole frame into the bytes itself, kEnd included.
        for (std::uint8_t byte : m_bytes) {
            out.u8(byte);
        }
    }

private:
    std::vector<std::uint8_t> m_bytes;
};

// Holds the server's world and the helpers that carry its changes to the client. Records a test
// needs on both sides must be added before startWatchingHome(), since that is where the client
// takes its copy. After it, a test changes the server's record, calls sync() and checks the
// client's counterpart through mine() and the outputs through the take functions.
class SyncReactionsTownsTest : public ClientTest::ReactionFixture {
protected:
    // Two towns of region 0; the local player (trader 0) with an office in town 0, another
    // player; a mayor balance in town 0.
    void SetUp() override
    {
        Database::TownSiteSet::setSiteCount(Database::TownSiteSet::kMaxSites);
        TestSupport::TestWorld plan;
        plan.town({.mayorBalance = true}).town();
        plan.trader({.home = 0, .player = true}).trader({.home = 0, .player = true});
        plan.office(0, 0);
        home = &plan.townAt(0);
        away = &plan.townAt(1);
        local = &plan.traderAt(0);
        other = &plan.traderAt(1);
        office = &plan.officeAt(0);
        // The pointers above were taken before build() and are used throughout the tests, so they
        // must be the very records of the built world and not copies of them.
        world = plan.build();
    }

    // The client takes its copy with the local player and watches the home town; nothing the
    // server's records marked so far is left to send.
    void startWatchingHome()
    {
        // The client's copy must exist before the calls below, because the simulation, the local
        // player and the observed town all refer to records of that copy.
        start();
        client.simulation.setWorld(&loop->clientRootAs<Database::World>());
        setLocalPlayer(local);
        observeTown(home);
        // Building the world marks changes on the server's towns. Left in place, they would travel
        // with a test's first sync and add outputs that its expected values don't list.
        for (Database::Town* town : {home, away}) {
            quiet(*town);
        }
        // Comes last, so that signals and messages raised by the setup steps themselves are not
        // counted in the test.
        clearOutputs();
    }
    // Marks are kept on two levels: the town's own bits, and a change word inside the upgrades,
    // the status and the cart orders. Clearing only the town's bits would leave old marks in the
    // parts, to be sent with the next change of that part.
    static void quiet(Database::Town& town)
    {
        town.clearChangeBits();
        town.upgrades.changeWord = 0;
        town.status.changeWord = 0;
        town.cartOrders.changeWord = 0;
    }

    // The server sends the records' changes; the client reads and applies them.
    void sync(std::vector<Database::Data*> records, Database::World* sites = nullptr)
    {
        // By the time run() returns the client has applied the change, so callers can compare at
        // once.
        pushMade(new SyncOf(std::move(records), sites));
        run();
    }
    // Takes the same way as sync(), but the server's records play no part in it: their values and
    // change marks stay as they were, and the two sides may differ afterwards.
    void syncBytes(const TestSupport::Bytes& bytes)
    {
        pushMade(new RawSync(bytes.get()));
        run();
    }
    // The messages, each about the record (the fixture names no record of a town-view update).
    static Messages about(Messages messages, const Database::Data& record)
    {
        // The case tables leave the record as 0 because one table serves two towns; the id is
        // filled in here. {kTownSyncUpdate, 4, 0, 0} checked for the away town becomes
        // {kTownSyncUpdate, 4, away's id, 0}. The list is passed by value, so the table itself is
        // not altered.
        for (Posted& posted : messages) {
            posted.record = posted.id == kTownViewUpdate ? 0 : record.id();
        }
        return messages;
    }
    // The stream as a joined client reads its host's: checked, and refused whole when damaged.
    Shared::ActionStreamResult syncBytesFromPeer(const TestSupport::Bytes& bytes)
    {
        pushMade(new RawSync(bytes.get()));
        std::vector<std::uint8_t> stream;
        // Takes the queued bytes out directly instead of calling run(), so they can be handed to
        // the peer's reader and its result returned to the test.
        loop->sendQueue().flush(stream);
        const Shared::ActionStreamResult result = client.receiveQueue.deserializePeer(stream, loop->clientTranslation());
        // Runs even after a refusal: a test can then show that a refused stream left nothing in
        // the queue to be applied.
        client.receiveQueue.execute(loop->clientContext());
        return result;
    }
    // A stream of one listed section with one record's body.
    static TestSupport::Bytes oneEntry(std::uint32_t section, const Database::Data& record)
    {
        // Writes the mask, a count of 1 and the record's id. The caller goes on with the record's
        // change bits, the values these bits announce in the reader's order, and kEnd.
        TestSupport::Bytes bytes;
        bytes.u32(section).u32(1).u32(record.id());
        return bytes;
    }

    // These are the server's records, borrowed from the world. The client's counterparts are
    // separate objects, reached through mine().
    Database::Town* home = nullptr;
    Database::Town* away = nullptr;
    Database::Trader* local = nullptr;
    Database::Trader* other = nullptr;
    Database::Office* office = nullptr;
};

// ---- Towns ----

TEST_F(SyncReactionsTownsTest, TownValuesTellTheTownViewOfTheObservedTownOnly)
{
    // The first pair of lists is expected when the home town's change arrives, the second when the
    // same change arrives for the away town, which nobody observes.
    struct Case {
        const char* name;
        std::function<void(Database::Town&)> change;
        Signals observed;
        Messages observedMessages;
        Signals elsewhere;
        Messages elsewhereMessages = {};
    };
    // The cases run in order on the same two towns and their values stay, which the checks after
    // the loop rely on. The state value is the one signal expected for both towns.
    const std::vector<Case> cases = {
        {"town byte", [](Database::Town& t) { t.setByteB(9); }, {{8, 0, -1, 0}}, {}, {}},
        {"two town values", [](Database::Town& t) { t.setWallWork(7); }, {}, {{kTownViewUpdate, 0, 0, 0}}, {}},
        {"status", [](Database::Town& t) { t.setUniversityState(3); }, {}, {{kTownSyncUpdate, 0, 0, 0}}, {}},
        {"event byte", [](Database::Town& t) { t.setCountdown(1); }, {{8, 1, -1, 0}}, {{kTownSyncUpdate, 0, 0, 0}}, {}},
        {"state value", [](Database::Town& t) { t.setStateValue(40); }, {{77, 0, -1, 0}}, {}, {{77, 0, -1, 0}}},
        // The defence order's message goes for any town; its signal for the observed one.
        {"cart count", [](Database::Town& t) { t.setCarts(3); }, {{88, 0, -1, 0}}, {{kTownSyncUpdate, 4, 0, 0}}, {},
         {{kTownSyncUpdate, 4, 0, 0}}},
        {"cart countdown", [](Database::Town& t) { t.setCartCountdown(5); }, {{88, 0, -1, 0}}, {}, {}},
        {"sticky flags", [](Database::Town& t) { t.addFlags(0x40); }, {}, {}, {}},
    };
    startWatchingHome();
    for (const Case& c : cases) {
        // Both towns change together but are sent one after the other, so the outputs of the
        // observed and the unobserved town can be checked apart.
        c.change(*home);
        c.change(*away);
        sync({home});
        EXPECT_EQ(takeSignals(), c.observed) << c.name;
        EXPECT_EQ(takeMessages(), about(c.observedMessages, *home)) << c.name;
        EXPECT_EQ(mine(home)->changeBits(), 0u) << c.name << ": a town's changes are only told";

        sync({away});
        EXPECT_EQ(takeSignals(), c.elsewhere) << c.name;
        EXPECT_EQ(takeMessages(), about(c.elsewhereMessages, *away)) << c.name;
    }
    EXPECT_EQ(mine(home)->wallWork(), 7);
    EXPECT_EQ(mine(home)->stateValue(), 40);
    EXPECT_EQ(mine(away)->cartOrders.carts, 3);
    // Both towns took part in the loop, so this also catches a value that was told correctly but
    // stored wrongly, in the unobserved town as well.
    EXPECT_TRUE(sameSaveForms());
}

TEST_F(SyncReactionsTownsTest, AnEventIndexBeyondTheTwoClearsBothEventBytes)
{
    // Set before the client takes its copy, so it starts from 11 and 4. The ASSERT below proves
    // that, and the zeros at the end can then come only from the stream.
    home->setCountdowns({11, 4});
    startWatchingHome();
    ASSERT_EQ(mine(home)->countdowns()[0], 11);

    // The index 5 is followed directly by the end marker, with no countdown value between them. A
    // reader that took a value after an index beyond the list would eat the marker's first byte.
    syncBytes(oneEntry(Shared::SyncBit::kTown, *home).u32(Database::Town::kCountdownsChanged).u8(5).u32(kEnd));
    EXPECT_EQ(mine(home)->countdowns(), (std::array<std::uint8_t, 2>{0, 0}));
    EXPECT_EQ(takeSignals(), (Signals{{8, 1, -1, 0}}));
    EXPECT_EQ(takeMessages(), (Messages{{kTownSyncUpdate, 0, home->id(), 0}}));
    EXPECT_EQ(mine(home)->changeBits(), 0u);
}

TEST_F(SyncReactionsTownsTest, TheLocalPlayerMovingInOrOutOfATownIsSignalled)
{
    struct Case {
        const char* name;
        Database::Trader* before;
        Database::Trader* after;
        Signals expected;
    };
    startWatchingHome();
    // Being replaced by another player counts as leaving for the local one, hence 11 both times,
    // while a town passing from nobody to another player says nothing.
    const std::vector<Case> cases = {
        {"moves in", nullptr, local, {{20, 10, -1, 0}}},
        {"replaced", local, other, {{20, 11, -1, 0}}},
        {"leaves", local, nullptr, {{20, 11, -1, 0}}},
        {"another player", nullptr, other, {}},
    };
    for (const Case& c : cases) {
        // The starting resident is set on both sides by hand, so the client's step from before to
        // after is exactly the one in the table. quiet() then drops the mark this left on the
        // server.
        away->setResidentTrader(c.before, Database::Hideout::kNoMayor);
        mine(away)->setResidentTrader(mine(c.before), Database::Hideout::kNoMayor);
        quiet(*away);
        away->setResidentTrader(c.after, Database::Hideout::kNoMayor);
        sync({away});
        EXPECT_EQ(mine(away)->getResidentTrader(), mine(c.after)) << c.name;
        EXPECT_EQ(takeSignals(), c.expected) << c.name << ": in any town";
    }
}

TEST_F(SyncReactionsTownsTest, TheUpgradeListTellsItsWindowAndTheResidentMayor)
{
    startWatchingHome();
    home->addUpgradeValue(50);
    sync({home});
    EXPECT_TRUE(takeSignals().empty()) << "the mayor hears of the value only when he is the local player";

    home->setResidentTrader(local, Database::Hideout::kNoMayor);
    // The move into the town raises a signal of its own, so it is sent first and cleared. What
    // remains for the next check is the value's signal alone.
    sync({home});
    clearOutputs();
    home->addUpgradeValue(50);
    sync({home});
    EXPECT_EQ(takeSignals(), (Signals{{7, 0, -1, 0}}));
    // Two additions of 50: the first was stored as well, although nobody was told of it.
    EXPECT_EQ(mine(home)->upgrades.value, 100u);

    home->addUpgrade();
    home->addUpgrade();
    sync({home});
    EXPECT_EQ(takeSignals(), (Signals{{10, 0, -1, 0}})) << "the new entries";
    EXPECT_EQ(mine(home)->upgrades.entries.size(), 2u);

    // A current index past the list is kept at its end.
    TestSupport::Bytes bytes = oneEntry(Shared::SyncBit::kTown, *home);
    // The town's change bits are followed by the list's own change word and then the index. The
    // list holds two entries, so 9 is cut to 2, one past the last entry.
    bytes.u32(Database::Town::kUpgradesChanged).u16(Database::TownUpgradeList::kByteAChanged).u8(9).u32(kEnd);
    syncBytes(bytes);
    EXPECT_EQ(mine(home)->upgrades.byteA, 2);
    EXPECT_EQ(takeSignals(), (Signals{{10, 0, -1, 0}}));
    EXPECT_EQ(mine(home)->upgrades.changeWord, 0);

    // Finished projects close their window when it is open.
    using Request = Client::StateMgr::WindowRequest;
    // The closed round must come first: the window requests are not cleared between rounds, and
    // that round is expected to leave them empty.
    for (const bool open : {false, true}) {
        // Sets the client back to 1, so that each round makes the same step from 1 to 2. The field
        // is written directly, so both the list's change word and the town's bit have to be set by
        // hand.
        home->upgrades.byteB = 1;
        home->upgrades.changeWord = Database::TownUpgradeList::kByteBChanged;
        home->markChanged(Database::Town::kUpgradesChanged);
        sync({home});
        if (open) {
            client.state.pushWindowRequest(34, true);
        }
        home->upgrades.byteB = 2;
        home->upgrades.changeWord = Database::TownUpgradeList::kByteBChanged;
        home->markChanged(Database::Town::kUpgradesChanged);
        sync({home});
        EXPECT_EQ(mine(home)->upgrades.byteB, 2);
        // One signal from each of the two syncs of this round, as nothing was taken between them.
        EXPECT_EQ(takeSignals(), (Signals{{10, 0, -1, 0}, {10, 0, -1, 0}}));
        const std::vector<Request> expected =
            open ? std::vector<Request>{{34, true}, {34, false}} : std::vector<Request>{};
        // The open round sees its own request to open window 34 and then the one to close it; the
        // closed round sees neither.
        EXPECT_EQ(client.state.windowRequests(), expected) << (open ? "open" : "closed");
    }
}

// ---- Buildings and their production ----

TEST_F(SyncReactionsTownsTest, BuildingsOfTheObservedTownTellTheirStateAndRepair)
{
    Database::Building& shown = TestSupport::TestWorld::addBuilding(*home, office, 3, {});
    Database::Building& elsewhere = TestSupport::TestWorld::addBuilding(*away, nullptr, 3, {});
    // Starting from 2 gives room for both directions: the step to 3 is more damage and stays
    // silent, and the later step from 3 to 0 is the repair.
    shown.setByteC(2);
    elsewhere.setByteC(2);
    startWatchingHome();
    const auto id = static_cast<std::int32_t>(shown.id());

    struct Case {
        const char* name;
        std::uint32_t bit;
        std::function<void(Database::Building&)> change;
        Signals signals;
        Messages messages;
        Messages elsewhere = {}; // the repair's effect shows in any town
    };
    // The building's message for the observed town. The repair sends it too, after the effect,
    // whereas the unobserved town gets the effect alone.
    const Messages told = {{kBuildingUpdate, 2, shown.id(), 0}};
    const std::vector<Case> cases = {
        {"renters", Database::Building::kRenterChanged, [](Database::Building& b) { b.setRenter(4); }, {}, {}},
        {"state", Database::Building::kStateChanged, [](Database::Building& b) { b.setState(1); }, {{46, 0, id, 0}}, told},
        {"more damage", Database::Building::kByteCChanged, [](Database::Building& b) { b.setByteC(3); }, {}, {}},
        {"repaired", Database::Building::kByteCChanged, [](Database::Building& b) { b.setByteC(0); }, {{46, 0, id, 0}},
         {{kTownViewEffect, 0, 0, 0}, {kBuildingUpdate, 2, shown.id(), 0}},
         {{kTownViewEffect, 0, 0, 0}}},
        {"on the street", Database::Building::kOnStreetChanged, [](Database::Building& b) { b.setOnStreet(true); }, {},
         {}},
    };
    for (const Case& c : cases) {
        c.change(shown);
        // The bit is marked explicitly, so each case sends its field whether or not the setter
        // marks it.
        shown.markChanged(c.bit);
        sync({&shown});
        EXPECT_EQ(takeSignals(), c.signals) << c.name;
        EXPECT_EQ(takeMessages(), c.messages) << c.name;

        c.change(elsewhere);
        elsewhere.markChanged(c.bit);
        sync({&elsewhere});
        EXPECT_TRUE(takeSignals().empty()) << c.name;
        EXPECT_EQ(takeMessages(), c.elsewhere) << c.name;
    }
    EXPECT_TRUE(sameSaveForms());
}

TEST_F(SyncReactionsTownsTest, AProductionSlotTakesOnlyAGoodBelowTwentyWithAnAmount)
{
    Database::Building& building = TestSupport::TestWorld::addBuilding(*home, office, 3, {});
    auto site = Core::makeRef<Database::BuildingConstruction>();
    site->building = &building;
    site->town = home;
    site->applyActive(1);
    // Fills the slots with goods 2, 4, 6, 8 and amounts 10, 20, 30, 40; slot 3, for example, gets
    // 2 * 3 + 2 = 8 and 10 * 3 + 10 = 40. Different values show which slot a later change reached.
    for (std::size_t slot = 0; slot < 4; ++slot) {
        site->applySlot(slot, static_cast<std::uint8_t>(2 * slot + 2), static_cast<std::uint16_t>(10 * slot + 10));
    }
    home->constructions.push_back(site);
    startWatchingHome();
    Database::BuildingConstruction* copy = mine(site.get());
    ASSERT_NE(copy, nullptr);

    using Site = Database::BuildingConstruction;
    // Good 20 is the first one past the limit, slot 1 has a valid good but no amount, and slot 2
    // is valid. Slot 3 is changed but left unmarked below, so the client must keep its good 8.
    site->applySlot(0, 20, 15);
    site->applySlot(1, 5, 0);
    site->applySlot(2, 7, 35);
    site->applySlot(3, 2, 40);
    site->setCounter(6);
    site->markChanged(Site::kCounterChanged | Site::kSlotChanged << 0 | Site::kSlotChanged << 1 |
                      Site::kSlotChanged << 2);
    sync({site.get()});
    EXPECT_EQ(copy->slotGood(), (std::array<std::uint8_t, 4>{2, 4, 7, 8})) << "good 20 and amount 0 are ignored";
    EXPECT_EQ(copy->slotAmount(), (std::array<std::uint16_t, 4>{10, 20, 35, 40}));
    EXPECT_EQ(copy->counter(), 6);
    // Unlike a town, the construction keeps the marks of what it stored. The ignored slots 0 and 1
    // leave none, so a mark means a value was really taken.
    EXPECT_EQ(copy->changeBits(), Site::kCounterChanged | Site::kSlotChanged << 2);
    EXPECT_TRUE(takeMessages().empty());

    // Any state but 1 is inactive: the amounts go, each cleared slot marked.
    copy->clearChangeBits();
    TestSupport::Bytes bytes = oneEntry(Shared::SyncBit::kConstruction, *site);
    // State 7 is read before slot 3. It clears the four amounts, slot 3's 40 among them, and then
    // slot 3 takes good 3 with amount 12. Read the other way round, the 12 would be lost.
    bytes.u32(Site::kStateChanged | Site::kSlotChanged << 3).u8(7).u8(3).u16(12).u32(kEnd);
    syncBytes(bytes);
    EXPECT_EQ(copy->active(), 0);
    EXPECT_EQ(copy->slotGood(), (std::array<std::uint8_t, 4>{2, 4, 7, 3}));
    EXPECT_EQ(copy->slotAmount(), (std::array<std::uint16_t, 4>{0, 0, 0, 12})) << "the slot after the state stands";
    // The slot bits lie side by side, so 0xF * kSlotChanged covers slots 0 to 3.
    EXPECT_EQ(copy->changeBits(), Site::kStateChanged | 0xF * Site::kSlotChanged);
    EXPECT_EQ(takeMessages(), (Messages{{kBuildingUpdate, 2, building.id(), 0}}));
}

// ---- Shipyards ----

TEST_F(SyncReactionsTownsTest, TheShipyardKeepsItsProgressBelowAHundredAndTellsTheObservedTown)
{
    for (Database::Town* town : {home, away}) {
        auto yard = Core::makeRef<Database::ShipYard>();
        yard->initialize(town);
        // The local reference ends with each round of the loop, so the yard lives on through the
        // town's hold on it.
        town->attachShipYard(yard.get());
    }
    startWatchingHome();
    Database::ShipYard& yard = *home->shipYard;
    Database::ShipYard& far = *away->shipYard;
    yard.clearChangeBits();
    far.clearChangeBits();

    struct Case {
        const char* name;
        std::function<void(Database::ShipYard&)> change;
        Signals signals;
        Messages messages;
        std::uint8_t progress;
    };
    // The progress column carries over: 250 is stored as 99, and the later cases don't touch it,
    // so they expect 99 again.
    const std::vector<Case> cases = {
        {"progress", [](Database::ShipYard& y) { y.setByteA(42); }, {}, {}, 42},
        {"progress past the end", [](Database::ShipYard& y) { y.setByteA(250); }, {}, {}, 99},
        {"order", [](Database::ShipYard& y) { y.setBuildClock(900); }, {{45, 0, -1, 0}}, {}, 99},
        {"goods", [](Database::ShipYard& y) { y.setMissingGoods(0x5); }, {}, {{kTownSyncUpdate, 1, 0, 0}}, 99},
    };
    for (const Case& c : cases) {
        c.change(yard);
        c.change(far);
        // Both yards travel in one section with a count of 2. Both copies must store the values,
        // while the outputs must come from the home town's yard alone.
        sync({&yard, &far});
        EXPECT_EQ(mine(&yard)->byteA(), c.progress) << c.name;
        EXPECT_EQ(mine(&far)->byteA(), c.progress) << c.name;
        EXPECT_EQ(takeSignals(), c.signals) << c.name;
        // The message names the yard's town and not the yard, hence the home town's id.
        EXPECT_EQ(takeMessages(), about(c.messages, *home)) << c.name;
    }
    EXPECT_EQ(mine(&yard)->missingGoods(), 0x5);
}

// ---- Town battles ----

class SyncTownBattleTest : public SyncReactionsTownsTest {
protected:
    // A battle for the home town with two defending towers and three soldiers.
    void SetUp() override
    {
        // The base must run first, because the towers and the battle are attached to the home town
        // it creates.
        SyncReactionsTownsTest::SetUp();
        tower0 = &TestSupport::TestWorld::addBuilding(*home, nullptr, 42, {});
        tower1 = &TestSupport::TestWorld::addBuilding(*home, nullptr, 43, {});
        battle = Core::makeRef<Database::TownBattle>();
        Database::Building* defenders[] = {tower0, tower1};
        battle->initialize(home, tower0, defenders, 1, 100, false);
        // Replaces the tower list with two fresh entries, so the valid indexes are 0 and 1
        // whatever initialize() put there.
        battle->towers().assign(2, Database::TowerEntry{});
        battle->setWalkerCount(3, 10);
        battle->setState(3);
        home->setTownBattle(battle.get());
    }
    void startBattle()
    {
        startWatchingHome();
        // Must follow the client's copy and precede the test's own changes, or the marks left by
        // SetUp would be sent along with them.
        quietBattle();
        clearOutputs();
    }
    // The battle's bits say which lists are sent, and the bits in each tower and soldier say which
    // of its fields. Both levels have to be cleared.
    void quietBattle()
    {
        battle->clearChangeBits();
        for (auto& tower : battle->towers()) {
            tower.changeBits = 0;
        }
        for (auto& soldier : battle->soldiers()) {
            soldier.changeBits = 0;
        }
    }
    Database::TownBattle* copy() { return mine(battle.get()); }

    Database::Building* tower0 = nullptr;
    Database::Building* tower1 = nullptr;
    Core::RefPtr<Database::TownBattle> battle;
};

TEST_F(SyncTownBattleTest, TheObservedTownCheersWhenItsDefenceHolds)
{
    startBattle();
    // The battle was copied in state 3, so the client sees the step from 3 to 5, which is the one
    // that brings the cheer.
    battle->setState(5);
    battle->markChanged(Database::TownBattle::kChangeState);
    sync({battle.get()});
    EXPECT_EQ(copy()->state(), 5u);
    EXPECT_EQ(takeSounds(), (Calls{"vl/battle/atmo/cheerOne (0, 0, 0)"}));

    // Not from another state, and not for a town nobody watches.
    battle->setState(3);
    battle->markChanged(Database::TownBattle::kChangeState);
    sync({battle.get()});
    observation().observeTown(mine(away));
    services.clear();
    battle->setState(5);
    battle->markChanged(Database::TownBattle::kChangeState);
    sync({battle.get()});
    EXPECT_TRUE(takeSounds().empty());
}

TEST_F(SyncTownBattleTest, TowersOfTheObservedBuildingAreSignalledAndTheirListEndsAtItsMark)
{
    startBattle();
    observation().observeBuilding(mine(tower1));
    auto& towers = battle->towers();
    towers[0].setRealA(0.5f);
    towers[1].setRealA(0.25f);
    towers[1].order = 6;
    // Adds the bit rather than assigning it, since the change of realA just made on this tower
    // must stay marked too.
    towers[1].changeBits |= Database::TowerEntry::kChangeOrder;
    battle->markChanged(Database::TownBattle::kChangeTowers);
    // The ram follows the towers' end mark.
    battle->ram().ramValue = 77;
    // The ram has change bits of its own besides the battle's kChangeRam. If the reader missed the
    // end mark of the tower list, it would take these bytes for another tower and the value 77
    // would not arrive.
    battle->ram().ramChangeBits = Database::TownRam::kChangeRamValue;
    battle->markChanged(Database::TownBattle::kChangeRam);
    sync({battle.get()});
    // Tower 1 changed in two fields and gives two signals. Tower 0 changed as well, but it is not
    // the observed building and gives none.
    EXPECT_EQ(takeSignals(), (Signals{{29, 0, -1, 0}, {29, 1, -1, 0}})) << "tower 1 is the observed building";
    EXPECT_TRUE(takeMessages().empty());
    EXPECT_EQ(copy()->towers()[0].realA, 0.5f);
    EXPECT_EQ(copy()->towers()[1].order, 6u);
    EXPECT_EQ(copy()->ram().ramValue, 77u);

    towers[0].valueA = 300;
    towers[0].changeBits = Database::TowerEntry::kChangeValueA;
    battle->markChanged(Database::TownBattle::kChangeTowers);
    sync({battle.get()});
    EXPECT_TRUE(takeSignals().empty());
    EXPECT_EQ(takeMessages(), (Messages{{kTownBattleUpdate, 2, battle->id(), 0}})) << "a tower's shot";
    EXPECT_EQ(copy()->towers()[0].changeBits, Database::TowerEntry::kChangeValueA)
        << "the town view finds the tower that fired by its flags";
    EXPECT_EQ(copy()->towers()[1].changeBits, 0) << "a tower of an earlier change is not told again";
}

TEST_F(SyncTownBattleTest, ATowerIndexBeyondTheListRefusesTheWholeStream)
{
    startBattle();
    home->setStateValue(12);
    TestSupport::Bytes bytes;
    bytes.u32(Shared::SyncBit::kTown | Shared::SyncBit::kTownBattle);
    // A valid town entry comes first: count, id, change bits and the new state value 12. Reading
    // and applying in one pass would already have stored it when the bad tower was met.
    bytes.u32(1).u32(home->id()).u32(Database::Town::kStateValueChanged).u16(12);
    // Two towers make 1 the last valid index, so 2 is the first one beyond. The rest is well
    // formed: no flags for that tower, then the list's end mark 0xFFFF.
    bytes.u32(1).u32(battle->id()).u32(Database::TownBattle::kChangeTowers).u16(2).u8(0).u16(0xFFFF);
    bytes.u32(kEnd);
    EXPECT_FALSE(syncBytesFromPeer(bytes).ok());
    EXPECT_EQ(mine(home)->stateValue(), 0) << "nothing of the stream applies";
    EXPECT_TRUE(takeSignals().empty());
}

TEST_F(SyncTownBattleTest, ASoldierWhoseHitPointsRunOutIsDeadAndStaysSo)
{
    startBattle();
    auto& soldiers = battle->soldiers();
    soldiers[1].hitPoints = 0.0f;
    soldiers[1].changeBits = Database::TownSoldier::kChangeHitPoints;
    soldiers[2].hitPoints = 4.0f;
    soldiers[2].changeBits = Database::TownSoldier::kChangeHitPoints;
    battle->markChanged(Database::TownBattle::kChangeSoldiers);
    sync({battle.get()});
    // The stream carried only the hit points. The client itself sets the state 8 when they reach
    // 0, and leaves soldier 2, with 4 left, at 0.
    EXPECT_EQ(copy()->soldiers()[1].furtherByte, 8);
    EXPECT_EQ(copy()->soldiers()[2].furtherByte, 0);
    EXPECT_EQ(copy()->soldiers()[2].hitPoints, 4.0f);
    EXPECT_EQ(takeMessages(), (Messages{{kTownBattleUpdate, 2, battle->id(), 0}}));

    // A dead soldier takes no other state; a living one does, and either tells the battle.
    soldiers[1].furtherByte = 3;
    soldiers[1].changeBits = Database::TownSoldier::kChangeFurtherByte;
    soldiers[2].furtherByte = 3;
    soldiers[2].changeBits = Database::TownSoldier::kChangeFurtherByte;
    battle->markChanged(Database::TownBattle::kChangeSoldiers);
    sync({battle.get()});
    // The two sides differ here on purpose: the server's soldier 1 now holds 3, while the client
    // keeps 8.
    EXPECT_EQ(copy()->soldiers()[1].furtherByte, 8);
    EXPECT_EQ(copy()->soldiers()[2].furtherByte, 3);
    // Two soldiers changed but the battle is told once for the whole change.
    EXPECT_EQ(takeMessages(), (Messages{{kTownBattleUpdate, 2, battle->id(), 0}}));

    // Hit points alone, still above 0, tell nothing.
    soldiers[0].hitPoints = 7.0f;
    soldiers[0].changeBits = Database::TownSoldier::kChangeHitPoints;
    battle->markChanged(Database::TownBattle::kChangeSoldiers);
    sync({battle.get()});
    EXPECT_TRUE(takeMessages().empty());
    EXPECT_EQ(copy()->soldiers()[0].hitPoints, 7.0f);
}

// ---- Shares and balances ----

TEST_F(SyncReactionsTownsTest, SharesAreKeptWithinOneAndTellTheObservedTownsRegion)
{
    auto sovereign = Core::makeRef<Database::Sovereign>();
    sovereign->initialize(0, world.get(), 0);
    // Added before the client starts, so that it has a copy. The assertion below makes sure that
    // the home town belongs to this sovereign, which the signal depends on.
    world->sovereigns().push_back(sovereign);
    startWatchingHome();
    ASSERT_TRUE(sovereign->hasTown(home));
    Database::Sovereign* copy = mine(sovereign.get());

    TestSupport::Bytes bytes = oneEntry(Shared::SyncBit::kSovereign, *sovereign);
    // As a float, 0x3FC00000 has exponent 127 and a mantissa of one half, so it is 1.5. Both
    // values lie above 1 and are cut to 1.0.
    bytes.u32(Database::Sovereign::kChangeRatio).u32(0x3FC00000).u32(0x3FC00000).u32(kEnd); // 1.5, 1.5
    syncBytes(bytes);
    EXPECT_EQ(copy->ratio(), 1.0f);
    EXPECT_EQ(copy->previousRatio(), 1.0f) << "the second value within its own bounds";
    EXPECT_EQ(takeSignals(), (Signals{{27, 0, -1, 0}}));

    // With no town observed the value is still stored, but there is no region to tell.
    observation().observeTown(nullptr);
    sovereign->setRatio(0.25f);
    sync({sovereign.get()});
    EXPECT_EQ(copy->ratio(), 0.25f);
    EXPECT_TRUE(takeSignals().empty());
}

TEST_F(SyncReactionsTownsTest, TheTownBalanceStoresItsSumsQuietlyAndTellsTheResidentMayor)
{
    home->mayorBalance->initialize(home, 10);
    home->setResidentTrader(local, Database::Hideout::kNoMayor);
    startWatchingHome();
    Database::MayorBalance& balance = *home->mayorBalance;
    Database::MayorBalance* copy = mine(&balance);
    ASSERT_NE(copy, nullptr);
    // Clears marks brought over with the copy, so the check below sees only what the stream sets.
    copy->clearChangeBits();

    TestSupport::Bytes bytes = oneEntry(Shared::SyncBit::kMayorBalance, balance);
    // 0x7F sets the seven lowest bits, one for each of the seven values that follow: six of 32
    // bits and the rate, 30, in one byte.
    bytes.u32(0x7F).u32(1).u32(2).u32(3).u32(4).u32(5).u32(6).u8(30).u32(kEnd);
    syncBytes(bytes);
    EXPECT_EQ(copy->changeBits(), Database::MayorBalance::kRateChanged) << "the sums and the total have no bit";
    EXPECT_EQ(takeSignals(), (Signals{{7, 0, -1, 0}}));

    // The change of mayor is sent and its outputs dropped first. The same bytes then arrive again,
    // so the resident is the only difference from the first time.
    home->setResidentTrader(other, Database::Hideout::kNoMayor);
    sync({home});
    clearOutputs();
    syncBytes(bytes);
    EXPECT_TRUE(takeSignals().empty()) << "another mayor's balance";
}

// ---- The world's town sites ----

TEST_F(SyncReactionsTownsTest, TownSitesAnnounceATownsNewStateAndAlwaysTellTheSeaMap)
{
    // Makes room for sites 0 and 1 before the client copies the world. The change word is cleared
    // afterwards so that this growth is not sent.
    world->markerIndex().grow(Database::RowTable{}, 2);
    startWatchingHome();
    Database::World& server = *world;
    server.markerIndex().clearChangeWord();

    server.markerIndex().setBit(1, Database::Town::kMarkerFlag2, true);
    // With no records given, the mask holds the world's bit alone. Site 1 is not the observed
    // town, and its new state is announced all the same.
    sync({}, &server);
    EXPECT_EQ(loop->clientRootAs<Database::World>().markerIndex().marker(1), Database::Town::kMarkerFlag2);
    EXPECT_EQ(takeVideoRequests(), (Calls{"UiProxyVideo::playEventSpeech(37, 1)"}));
    EXPECT_EQ(takeSignals(), (Signals{{28, 0, -1, 0}}));

    services.clear();
    server.markerIndex().setBit(1, Database::Town::kMarkerBlockade, true);
    server.researchedSites().set(1);
    // The researched sites have no change word of their own here: their bit is set in the marker
    // index's word, and without it the new site would not be sent.
    server.markerIndex().markChanged(Database::World::kResearchedSitesChanged);
    sync({}, &server);
    EXPECT_TRUE(takeVideoRequests().empty()) << "the state was on already";
    // The researched sites signal first with 71, and the closing 28 comes as in the sync before.
    EXPECT_EQ(takeSignals(), (Signals{{71, 0, -1, 0}, {28, 0, -1, 0}}));
    EXPECT_TRUE(loop->clientRootAs<Database::World>().researchedSites().contains(1));
}

} // namespace
