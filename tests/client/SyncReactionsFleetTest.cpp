// The change synchronisation of the fleet as the client takes it: the frame's sections in their
// travelling order, the server's values in the client's convoys, ships, cart trains, captains and
// goods containers, their change bits as each field marks them, and what the selection, the
// lists, the views and the user messages hear of it. A damaged stream applies nothing.
#include "client/UserOptions.h"
#include "client/PostedMessages.h"
#include "ReactionFixture.h"

#include "database/Fleet/Captain.h"
#include "database/Fleet/Trek.h"
#include "database/SeaMap/HideoutData.h"
#include "database/SeaMap/SeaMapNode.h"
#include "database/Trade/LimitedContainer.h"
#include "database/Trade/TradeContainer.h"
#include "database/Traders/Office.h"
#include "server/Engine/ServerActionSync.h"
#include "server/Engine/ServerData.h"
#include "server/Engine/SyncSet.h"
#include "shared/DbAction/ActionStreamResult.h"
#include "shared/DbAction/Convoy/ConvoyChanges.h"
#include "shared/DbAction/Convoy/DbActionCreateConvoy.h"
#include "shared/Sync/SyncSections.h"
#include "support/Bytes.h"
#include "support/TestWorld.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace {

using ClientTest::Posted;
using ClientTest::Signal;
using Signals = std::vector<Signal>;
using Calls = std::vector<std::string>;
using TestSupport::Bytes;
namespace SyncBit = Shared::SyncBit;

// Leading byte of each stream the tests write by hand. The 32-bit mask of sections follows it,
// then the sections themselves, and kEnd closes the synchronisation.
constexpr std::uint8_t kSync = 128;
constexpr std::uint32_t kEnd = 0xBADEAFFE;
// First number of the posted messages the tests expect: this one for a convoy in the observed
// town, the next for a convoy with a place on the sea map, the last for a ship laid up in the
// observed town.
constexpr std::uint32_t kTownConvoyMessage = 0x909;
constexpr std::uint32_t kSeaConvoyMessage = 0x009;
constexpr std::uint32_t kShipMessage = 0xB09;

// Prices travel as the 32-bit pattern of the float. Writing -1.0f through u32 directly would
// convert the value instead of keeping its bits, so hand-made streams pass each price through
// here.
std::uint32_t bitsOf(float value) { return std::bit_cast<std::uint32_t>(value); }

// Keeps the server's records in its members and compares them with the client's counterparts,
// which mine() finds. A test changes a server record and calls sync(), which sends it through the
// real server action, or writes the bytes itself and calls receive(). The second way is for what
// the server's own writing does not give on demand: damaged order, unknown ids, or a field sent
// unchanged. Afterwards the test reads the client's values, its change bits and the collected
// signals, messages and video requests.
class SyncReactionsFleetTest : public ClientTest::ReactionFixture {
protected:
    // Two towns with markets; the local player's convoy A in town 0 (two ships, a captain) and B
    // at sea, another player's convoy C in town 0, each with its cargo; the local player's offices
    // in both towns with their storage, his cart train in town 0 and a ship of his laid up there.
    void SetUp() override
    {
        // The plan is local to SetUp, but the record pointers taken from it are used by every
        // test, so they have to stay valid through build(). Index arguments follow the order in
        // which the records are declared here.
        TestSupport::TestWorld plan;
        plan.town({.market = true}).town({.market = true});
        // Both traders are players. The first becomes the local player below; the second owns
        // convoy C, so the tests can tell "another player's" from "the local player's".
        plan.trader({.home = 0, .player = true}).trader({.home = 0, .player = true});
        plan.convoy({.owner = 0, .town = 0, .cargo = true, .ships = 2, .captain = true})
            .convoy({.owner = 0, .cell = {5, 6}, .cargo = true, .ships = 1})
            .convoy({.owner = 1, .town = 0, .cargo = true, .ships = 1});
        plan.office(0, 0).office(0, 1);
        home = &plan.townAt(0);
        away = &plan.townAt(1);
        local = &plan.traderAt(0);
        a = &plan.convoyAt(0);
        b = &plan.convoyAt(1);
        c = &plan.convoyAt(2);
        homeOffice = &plan.officeAt(0);
        awayOffice = &plan.officeAt(1);
        // Storages, cart train and laid-up ship are attached before build() and start(), because
        // the tests later ask for the client's counterpart of each of them.
        homeOffice->storage = Core::makeRef<Database::LimitedContainer>();
        awayOffice->storage = Core::makeRef<Database::LimitedContainer>();
        trek = Core::makeRef<Database::Trek>();
        // The temporary reference to the new goods container ends with this statement. From then
        // on the cargo lives through the cart train, and tests reach it with trek->cargo().
        trek->initialize(local, 3, home, Core::makeRef<Database::GoodsContainer>().get(), 0);
        laidUp = Core::makeRef<Database::Ship>();
        laidUp->setOwner(local);
        laidUp->setLayUpLocation(home);
        home->dataPart->laidUpShips.push_back(laidUp);
        world = plan.build();
        start();
        setLocalPlayer(local);
        // Building the world leaves change marks behind. They are cleared on both sides: on the
        // server they would travel with the first sync(), on the client they would spoil the exact
        // comparisons of changeBits(). The outputs go last, so that nothing said during the setup
        // counts as a reaction.
        clearBits(loop->serverRoot());
        clearBits(loop->clientRoot());
        clearOutputs();
    }
    void TearDown() override
    {
        // Lets go of the set's entries and of the two records the fixture holds by reference while
        // its other members still exist; members are destroyed only after TearDown.
        set.clear();
        trek.reset();
        laidUp.reset();
    }

    // Every change word of the records the root reaches, cleared.
    static void clearBits(Database::Data& root)
    {
        // Serves as queue and as list of the visited at once: records are appended while the loop
        // walks on. References may form circles, and the search before each push_back is what ends
        // the walk.
        std::vector<Database::Data*> open{&root};
        std::vector<Core::ReferencedObject*> held;
        // Goes by index, since push_back may move the vector's contents and would leave iterators
        // invalid.
        for (std::size_t i = 0; i < open.size(); ++i) {
            open[i]->clearChangeBits();
            // A market keeps its own fields' marks in a second word beside that of its goods, and
            // a storage does the same for its limits. Clearing only the common word would leave
            // those standing.
            if (auto* market = dynamic_cast<Database::TradeContainer*>(open[i])) {
                market->clearSecondChangeBits();
            }
            if (auto* storage = dynamic_cast<Database::LimitedContainer*>(open[i])) {
                storage->clearLimitChangeBits();
            }
            held.clear();
            open[i]->collectReferences(held);
            for (Core::ReferencedObject* object : held) {
                // Referenced objects that are not database records give null here and are passed
                // over.
                auto* next = dynamic_cast<Database::Data*>(object);
                if (next != nullptr && std::find(open.begin(), open.end(), next) == open.end()) {
                    open.push_back(next);
                }
            }
        }
    }

    // The server's change synchronisation of the records, read and executed by the client.
    template <class... R>
    void sync(R*... records)
    {
        (set.add(records), ...);
        // Sends what is marked on the records at this moment. A later sync() of the same record
        // carries only what was changed or marked since; the tests with several rounds depend on
        // it, for instance when a ship's flag is sent again without the value R of the round
        // before.
        pushMade(new Server::ServerActionSync(server, set));
        run();
    }
    // A stream made by the test, read as a peer's.
    Shared::ActionStreamResult receive(const std::vector<std::uint8_t>& stream)
    {
        // Reading and executing are separate steps, and the result returned is that of the
        // reading. The queue is executed even after a refusal, so a test that finds the client
        // unchanged also shows that nothing of the damaged stream was left in the queue.
        const Shared::ActionStreamResult result = client.receiveQueue.deserializePeer(stream, loop->clientTranslation());
        client.receiveQueue.execute(loop->clientContext());
        return result;
    }

    // Signals are written with signed numbers, -1 among them, while records give unsigned ids to
    // the streams. The cast lets an id stand in a Signal.
    static std::int32_t id(const Database::Data* record) { return static_cast<std::int32_t>(record->id()); }
    // Does not check the index: convoy A has ships 0 and 1, B and C only ship 0.
    Database::Ship& ship(const Database::Convoy* convoy, std::size_t i = 0) { return *convoy->ships()[i]; }

    // Built from the base fixture's rules during construction, before SetUp runs, so the base
    // class has to have them ready in its constructor.
    Server::ServerData server{*rules};
    Server::SyncSet set;
    Database::Town* home = nullptr;
    Database::Town* away = nullptr;
    Database::Trader* local = nullptr;
    Database::Convoy* a = nullptr;
    Database::Convoy* b = nullptr;
    Database::Convoy* c = nullptr;
    Database::Office* homeOffice = nullptr;
    Database::Office* awayOffice = nullptr;
    // Held by reference because SetUp creates these two itself; the raw pointers above point to
    // records that belong to the planned world.
    Core::RefPtr<Database::Trek> trek;
    Core::RefPtr<Database::Ship> laidUp;
};

// ---- The frame ----

TEST_F(SyncReactionsFleetTest, TheSectionsTravelInTheTableOrderNotTheBitOrder)
{
    // Each pair: the section read first carries an entry without id, the one read second a
    // record of its kind. Read in bit order, the record's id lands in the other section.
    Database::Ship& ship = this->ship(a);
    Database::TradeContainer& market = *home->market();
    // Both streams of a row carry the same mask and the same two sections; only the order of the
    // sections differs.
    struct Case {
        const char* what;
        std::vector<std::uint8_t> inOrder;
        std::vector<std::uint8_t> inBitOrder;
    };
    // An entry whose id is 0 ends right after the id, with no change word. In the first row the
    // reader takes count 1 and id 0 for the sea-battle ships, then count 1, the ship's id, its
    // change word and 4321 for the ships. With the sections swapped, the ship's id is looked up
    // among the sea-battle ships and the stream is refused. Markets and storages have two change
    // words after the id, both 0 here.
    const std::vector<Case> cases = {
        {"sea-battle ships before ships",
         Bytes().u8(kSync).u32(SyncBit::kSeaBattleShip | SyncBit::kShip)
             .u32(1).u32(0)
             .u32(1).u32(ship.id()).u32(Database::Ship::kChangeValueR).u32(4321)
             .u32(kEnd),
         Bytes().u8(kSync).u32(SyncBit::kSeaBattleShip | SyncBit::kShip)
             .u32(1).u32(ship.id()).u32(Database::Ship::kChangeValueR).u32(4321)
             .u32(1).u32(0)
             .u32(kEnd)},
        {"goods containers before markets",
         Bytes().u8(kSync).u32(SyncBit::kGoods | SyncBit::kMarket)
             .u32(1).u32(0)
             .u32(1).u32(market.id()).u32(0).u32(0)
             .u32(kEnd),
         Bytes().u8(kSync).u32(SyncBit::kGoods | SyncBit::kMarket)
             .u32(1).u32(market.id()).u32(0).u32(0)
             .u32(1).u32(0)
             .u32(kEnd)},
        {"storages before buildings",
         Bytes().u8(kSync).u32(SyncBit::kStorage | SyncBit::kBuilding)
             .u32(1).u32(homeOffice->storage->id()).u32(0).u32(0)
             .u32(1).u32(0)
             .u32(kEnd),
         Bytes().u8(kSync).u32(SyncBit::kStorage | SyncBit::kBuilding)
             .u32(1).u32(0)
             .u32(1).u32(homeOffice->storage->id()).u32(0).u32(0)
             .u32(kEnd)},
    };
    // The stream in proper order runs first in each row, so the refusal of the second is due to
    // its order and not to the records, which were just accepted. The loop's c hides the convoy of
    // that name.
    for (const Case& c : cases) {
        EXPECT_TRUE(receive(c.inOrder).ok()) << c.what;
        EXPECT_FALSE(receive(c.inBitOrder).ok()) << c.what << ": read in bit order";
    }
    EXPECT_EQ(mine(&ship)->valueR(), 4321u);
}

TEST_F(SyncReactionsFleetTest, AMaskOfNoneIsTheMaskAndTheEndMarkOnly)
{
    // Two synchronisations of 9 bytes each, back to back. If the empty one took a word too many or
    // too few, the next leading byte would be looked for in the wrong place and the reading would
    // fail.
    const std::vector<std::uint8_t> twice = Bytes().u8(kSync).u32(0).u32(kEnd).u8(kSync).u32(0).u32(kEnd);
    const Shared::ActionStreamResult result = receive(twice);
    EXPECT_TRUE(result.ok()) << result.describe();
    EXPECT_TRUE(takeSignals().empty());
}

TEST_F(SyncReactionsFleetTest, AnUnknownRecordRefusesTheWholeStream)
{
    // The local name hides the helper ship(), which is therefore called through this->.
    const Database::Ship& ship = this->ship(a);
    // The convoy's entry is complete and valid, and comes before the bad one: it would set town
    // index 7. Only the ship's id, 99999, belongs to no record, so an action that applied entries
    // while reading would already have changed the convoy.
    const std::vector<std::uint8_t> stream = Bytes()
                                                 .u8(kSync)
                                                 .u32(SyncBit::kConvoy | SyncBit::kShip)
                                                 .u32(1).u32(a->id()).u32(Database::Convoy::kChangeTownIndex).u8(7)
                                                 .u32(1).u32(99999).u32(0)
                                                 .u32(kEnd);
    EXPECT_EQ(receive(stream).error(), Shared::ActionStreamError::UnknownRecord);
    // Here the id does exist, but it is a ship's and stands in the captains' section. A lookup by
    // id alone would accept it, so the kind has to be checked as well.
    const std::vector<std::uint8_t> wrongKind = Bytes()
                                                    .u8(kSync)
                                                    .u32(SyncBit::kConvoy | SyncBit::kCaptain)
                                                    .u32(1).u32(a->id()).u32(Database::Convoy::kChangeTownIndex).u8(7)
                                                    .u32(1).u32(ship.id()).u32(0)
                                                    .u32(kEnd);
    EXPECT_EQ(receive(wrongKind).error(), Shared::ActionStreamError::UnknownRecord) << "a ship is no captain";
    // Compares with the server's convoy, which was never given the 7 of the streams. Neither the
    // value nor a change bit may have reached the client.
    EXPECT_EQ(mine(a)->townIndex(), a->townIndex()) << "the convoy before it stays as it was";
    EXPECT_EQ(mine(a)->changeBits(), 0u);
    EXPECT_TRUE(takeSignals().empty());
}

// ---- Convoys ----

TEST_F(SyncReactionsFleetTest, AConvoysFieldsArriveAndMarkTheirBitsAsTheirRowsSay)
{
    // Each value is meant to differ from what the client holds, since several of the rows mark
    // their bit only on a difference.
    a->setState(5);
    a->setMode(2);
    a->setValuesOP(11, 12);
    a->setFlags(0x4, true);
    a->setByteN(3);
    a->setTownIndex(away);
    a->setCondition(80);
    // Marks the seven bits of the convoy's fields at once, so that each field travels whatever its
    // own setter has marked.
    a->markChanged(0x7F);
    sync(a);
    Database::Convoy& copy = *mine(a);
    EXPECT_EQ(copy.state(), 5u);
    EXPECT_EQ(copy.mode(), 2u);
    EXPECT_EQ(copy.valueO(), 11u);
    EXPECT_EQ(copy.valueP(), 12u);
    EXPECT_EQ(copy.flagWord(), a->flagWord());
    EXPECT_EQ(copy.byteN(), 3u);
    EXPECT_EQ(copy.townIndex(), a->townIndex());
    EXPECT_EQ(copy.condition(), 80u);
    EXPECT_EQ(copy.changeBits(), 0x7Fu) << "every field differed";

    // Second round with equal values on both sides. State, mode, flags and town index then leave
    // no bit, while the values O and P, the byte N and the condition mark theirs on arrival alone.
    copy.clearChangeBits();
    a->markChanged(0x7F);
    sync(a);
    EXPECT_EQ(copy.changeBits(), Database::Convoy::kChangeValuesOP | Database::Convoy::kChangeByteN |
                                     Database::Convoy::kChangeCondition)
        << "the same values again: only the rows that always mark";
    EXPECT_TRUE(sameSaveForms());
}

TEST_F(SyncReactionsFleetTest, TheSelectionAndTheConvoyListHearOfAConvoy)
{
    // A row names the server's convoy, whether its client counterpart is selected, the bits to
    // mark in addition, and whether the state flag is to change.
    struct Case {
        const char* what;
        Database::Convoy* convoy;
        bool selected;
        std::uint32_t bits;
        bool toggleStateFlag;
        Signals expected;
    };
    const std::int32_t idA = id(a);
    const std::int32_t idC = id(c);
    // Compared with each other, the rows show where each signal comes from: 35 goes with the
    // condition, 33 with the state flag of the selected local convoy, 32 with a change to the
    // selected convoy, and 22 with a change to a local convoy, selected or not. The condition is
    // only marked and keeps its value, which is enough for 35.
    const std::vector<Case> cases = {
        {"local, selected, its condition and state flag", a, true,
         Database::Convoy::kChangeCondition | Database::Convoy::kChangeFlags, true,
         {{35, 0, idA, 0}, {33, 0, -1, 0}, {32, 0, -1, 0}, {22, -1, idA, 0}}},
        {"local, selected, another flag", a, true, Database::Convoy::kChangeFlags, false,
         {{32, 0, -1, 0}, {22, -1, idA, 0}}},
        {"local, not selected, its condition: the list and stop", a, false,
         Database::Convoy::kChangeCondition | Database::Convoy::kChangeFlags, true, {{22, -1, idA, 0}}},
        {"local, not selected, its town index", a, false, Database::Convoy::kChangeTownIndex, false,
         {{22, -1, idA, 0}}},
        {"another's, selected, its condition", c, true, Database::Convoy::kChangeCondition, false,
         {{35, 0, idC, 0}, {32, 0, -1, 0}}},
        {"another's, not selected, its condition", c, false, Database::Convoy::kChangeCondition, true, {}},
        {"local, selected, nothing changed", a, true, 0, false, {}},
    };
    for (const Case& row : cases) {
        // Selecting may send signals of its own, so the outputs are cleared after it and before
        // the change under test.
        observation().observeConvoy(row.selected ? mine(row.convoy) : nullptr);
        clearOutputs();
        // Flips the flag from its present value instead of setting it. Convoy A is used by several
        // rows, and a value the client already has would be no change.
        if (row.toggleStateFlag) {
            row.convoy->setStateFlag((row.convoy->flagWord() & Database::Convoy::kStateFlag) == 0);
        }
        // Adds the row's bits to those the setter has marked. With bits of 0 and no toggle nothing
        // is marked at all, which is the last row.
        row.convoy->markChanged(row.bits);
        sync(row.convoy);
        EXPECT_EQ(takeSignals(), row.expected) << row.what;
    }
}

TEST_F(SyncReactionsFleetTest, ALocalConvoysModeTellsTheViewThatShowsIt)
{
    // Gives the client's convoy B a place on the sea map by linking its mover to a node at the
    // same position. The node lives on this test's stack, so the mover must be unlinked before the
    // test ends.
    Database::SeaMapNode anchor;
    anchor.setPosition(b->mover().x(), b->mover().y(), b->mover().cell());
    mine(b)->mover().linkBefore(anchor, 4);
    observeTown(home);
    struct Case {
        const char* what;
        Database::Convoy* convoy;
        std::vector<Posted> expected;
    };
    // The message's last number repeats the bits that were sent: the mode marked by its setter
    // together with the condition marked by hand.
    const std::uint32_t bits = Database::Convoy::kChangeMode | Database::Convoy::kChangeCondition;
    // Convoy C lies in the observed town as well and still posts nothing, so it is the owner that
    // decides there, not the place.
    const std::vector<Case> cases = {
        {"in the observed town", a, {{kTownConvoyMessage, 2, a->id(), bits}}},
        {"at sea with its place on the sea map", b, {{kSeaConvoyMessage, 2, b->id(), bits}}},
        {"another player's", c, {}},
    };
    for (const Case& row : cases) {
        // Counts the mode up, so that it differs from the client's value each time; the mode marks
        // its bit only on a difference.
        row.convoy->setMode(row.convoy->mode() + 1);
        row.convoy->markChanged(Database::Convoy::kChangeCondition);
        sync(row.convoy);
        EXPECT_EQ(takeMessages(), row.expected) << row.what;
    }
    // Ends the link to the node above, and at the same time makes the second case: the same convoy
    // at sea, now without a place on the map.
    mine(b)->mover().unlink();
    b->setMode(b->mode() + 1);
    sync(b);
    EXPECT_TRUE(takeMessages().empty()) << "at sea without a place on the sea map";
    observeTown(nullptr);
    a->setMode(a->mode() + 1);
    sync(a);
    EXPECT_TRUE(takeMessages().empty()) << "in a town nobody looks at";
}

TEST_F(SyncReactionsFleetTest, ALocalConvoysFlagByteTurningOnIsAUserMessage)
{
    // The client gets a bare pointer to this local object. It has to be taken back at the end of
    // the test, and so the checks in between are EXPECTs: an ASSERT would return early and leave
    // the pointer behind.
    Client::UserOptions options; // the advisor settings at their defaults: hints on
    client.userOptions = &options;
    client.proxies.messages().connect(&client);
    client.proxies.messages().update(1.0f); // advice comes only once the clock is past its time
    struct Case {
        const char* what;
        Database::Convoy* convoy;
        std::uint8_t byte;
        bool announced;
    };
    // The rows build on one another, as the byte stays as the row before left it: 0 to 2
    // announces, 2 to 3 does not because it was already on, 3 to 0 turns it off. Only the step
    // from zero to another value counts, and only for a local convoy.
    const std::vector<Case> cases = {
        {"from 0 to 2", a, 2, true},
        {"from 2 to 3", a, 3, false},
        {"back to 0", a, 0, false},
        {"another player's from 0 to 1", c, 1, false},
    };
    for (const Case& row : cases) {
        row.convoy->setByteN(row.byte);
        sync(row.convoy);
        // Asks for the signals numbered 66 alone; the change of a local convoy brings others,
        // which clearOutputs() drops before the next row.
        const Signals userMessages = takeSignals(66);
        EXPECT_EQ(userMessages.size(), row.announced ? 1u : 0u) << row.what;
        if (row.announced) {
            EXPECT_EQ(userMessages, (Signals{{66, 0, -1, 0}}));
        }
        clearOutputs();
    }
    // Checked once after all rows, so the single entry also shows that neither the later steps of
    // convoy A nor the other player's convoy gave further advice.
    EXPECT_EQ(ClientTest::hintTypes(client.proxies.messages()), (std::vector<std::int32_t>{Client::AdvisorHint::kConvoy}))
        << "the convoy advice of the one that turned on";
    client.userOptions = nullptr;
}

// ---- A convoy the batch creates ----

// The server applies a creation as it queues it and may change the new convoy directly in the
// same frame; the client reads the frame's changes before the creation executes. The creation
// must not put its own values back, and the reactions see the convoy it made.
TEST_F(SyncReactionsFleetTest, AConvoyCreatedInTheBatchKeepsWhatTheServerChangedAfterwards)
{
    constexpr std::uint8_t kNobodySelects = 255;
    // The new convoys in port appear in this town, so a message for the view can be expected when
    // their mode changes.
    observeTown(home);
    struct Case {
        const char* what;
        Database::Town* town; // none: at sea
        std::function<void(Database::Convoy&)> change;
        bool viewHears;
    };
    // The last column concerns the town view's message only. State and flags do not bring it even
    // in the observed town, the mode does, and a convoy made at sea has no town to be shown in.
    const std::vector<Case> cases = {
        {"a task and the hostile flag in port", home,
         [](Database::Convoy& convoy) {
             convoy.setState(Shared::kOrderRaider);
             convoy.setFlags(Database::Convoy::kStateFlag, true);
         },
         false},
        {"its mode in the observed town", home,
         [](Database::Convoy& convoy) { convoy.setMode(Shared::kInPortReadyToLeave); }, true},
        {"its mode at sea", nullptr,
         [](Database::Convoy& convoy) { convoy.setMode(Shared::ConvoyChanges::kStateBlockading); }, false},
    };
    for (const Case& row : cases) {
        auto* create = new TestSupport::ServerDbUpdate<Shared::DbActionCreateConvoy>();
        create->set(nullptr, local, row.town, {7, 8}, 0, kNobodySelects, 0, nullptr);
        // The creation is applied as it is queued, so create->convoy() has its convoy only after
        // this call.
        pushMade(create);
        // A reference of the test's own. From here on the test works with the convoy and no longer
        // with the action, which the run below executes.
        const Core::RefPtr<Database::Convoy> made = create->convoy();
        row.change(*made);
        // Read before sync(), as the sending uses the marks up; the posted message is compared
        // with this value further down.
        const std::uint32_t sent = made->changeBits();
        // Runs both in one batch: the creation queued above and the changes made to its convoy
        // since.
        sync(made.get());
        const Database::Convoy* copy = mine(made.get());
        // Stops the test if the client did not make the convoy, since the lines below read through
        // the pointer.
        ASSERT_NE(copy, nullptr) << row.what;
        EXPECT_EQ(copy->state(), made->state()) << row.what;
        EXPECT_EQ(copy->mode(), made->mode()) << row.what;
        EXPECT_EQ(copy->flagWord(), made->flagWord()) << row.what;
        EXPECT_TRUE(sameSaveForms()) << row.what;
        // Looks for the signal among the others instead of comparing the whole list, because the
        // creation may cause signals as well.
        const Signal changed{22, -1, id(made.get()), 0};
        const Signals signals = takeSignals(22);
        EXPECT_TRUE(std::find(signals.begin(), signals.end(), changed) != signals.end()) << row.what << ": a local convoy";
        const std::vector<Posted> posted = takeMessages();
        const Posted update{kTownConvoyMessage, 2, made->id(), sent};
        EXPECT_EQ(std::find(posted.begin(), posted.end(), update) != posted.end(), row.viewHears) << row.what;
        clearOutputs();
    }
}

// ---- Ships ----

TEST_F(SyncReactionsFleetTest, AShipsHitPointsMarkTheirBitOnlyWhenTheirThousandsChange)
{
    Database::Ship& ship = this->ship(a);
    struct Case {
        std::uint32_t from;
        std::uint32_t to;
        bool marked;
    };
    // What counts is the whole-number quotient by 1000. From 1999 to 2000 it goes from 1 to 2 and
    // marks, from 2000 to 2999 it stays 2 and does not, and 2000 to 1999 marks on the way down
    // too, though only one point is lost.
    const std::vector<Case> cases = {
        {1999, 2000, true}, {2000, 2999, false}, {2999, 2000, false}, {2000, 1999, true}, {500, 500, false},
    };
    for (const Case& row : cases) {
        // The first sync only brings the client to the starting value. Its bits are then cleared,
        // so that those read at the end belong to the second step.
        ship.setHitPoints(row.from);
        ship.markChanged(Database::Ship::kChangeHitPoints);
        sync(&ship);
        mine(&ship)->clearChangeBits();
        ship.setHitPoints(row.to);
        // Marked by hand so that the field travels in the row from 500 to 500 too.
        ship.markChanged(Database::Ship::kChangeHitPoints);
        sync(&ship);
        EXPECT_EQ(mine(&ship)->hitPoints(), row.to) << row.from << " to " << row.to << ": always stored";
        EXPECT_EQ(mine(&ship)->changeBits() != 0, row.marked) << row.from << " to " << row.to;
    }
}

TEST_F(SyncReactionsFleetTest, AShipsOtherFieldsMarkAsTheirRowsSay)
{
    Database::Ship& ship = this->ship(a);
    ship.setFlag(true);
    ship.setValueR(2500);
    ship.setSpeed(3.5f);
    ship.setValueQ(77);
    // Marks the ship's five bits, the hit points among them although no value was set for them.
    // They arrive as 0 on 0, which is why their bit is missing from the client's word below.
    ship.markChanged(0x1F);
    sync(&ship);
    Database::Ship& copy = *mine(&ship);
    EXPECT_TRUE(copy.flag());
    EXPECT_EQ(copy.valueR(), 2500u);
    EXPECT_EQ(copy.speed(), 3.5f);
    EXPECT_EQ(copy.valueQ(), 77u);
    EXPECT_EQ(copy.changeBits(), 0x1Fu & ~Database::Ship::kChangeHitPoints) << "the hit points stayed at 0";

    // Equal values once more: flag, hit points and the values R and Q mark only on a difference,
    // the speed whenever it arrives.
    copy.clearChangeBits();
    ship.markChanged(0x1F);
    sync(&ship);
    EXPECT_EQ(copy.changeBits(), Database::Ship::kChangeSpeed) << "the same values: only the row that always marks";
    EXPECT_TRUE(sameSaveForms());
}

TEST_F(SyncReactionsFleetTest, AShipOfTheSelectedConvoyTellsTheConvoysScreen)
{
    Database::Ship& ship = this->ship(a);
    observation().observeConvoy(mine(a));
    clearOutputs();
    // Two changes in one sync. The next round sends the flag alone and gets only 36, so 33 belongs
    // to the value R. The video hint comes with the flag going up on a ship of the local player.
    ship.setFlag(true);
    ship.setValueR(1234);
    sync(&ship);
    EXPECT_EQ(takeSignals(), (Signals{{36, 0, id(a), 0}, {33, 0, id(a), 0}}));
    EXPECT_EQ(takeVideoRequests(), (Calls{"UiProxyVideo::playAdvisorHint(15, 0)"}));

    clearOutputs();
    ship.setFlag(false);
    sync(&ship);
    EXPECT_EQ(takeSignals(), (Signals{{36, 0, id(a), 0}}));
    EXPECT_TRUE(takeVideoRequests().empty()) << "no hint for a flag taken down";

    // Another player's convoy can be selected too: its screen hears of the ship under that
    // convoy's id, but the hint is kept for the local player.
    observation().observeConvoy(mine(c));
    clearOutputs();
    this->ship(c).setFlag(true);
    sync(&this->ship(c));
    EXPECT_EQ(takeSignals(), (Signals{{36, 0, id(c), 0}}));
    EXPECT_TRUE(takeVideoRequests().empty()) << "no hint for another player's convoy";

    observation().observeConvoy(nullptr);
    clearOutputs();
    ship.setValueR(99);
    sync(&ship);
    EXPECT_TRUE(takeSignals().empty()) << "a convoy nobody selected";
}

TEST_F(SyncReactionsFleetTest, ALaidUpShipTellsTheObservedTownAndTheShipyard)
{
    observeTown(home);
    observation().observeSecondShip(mine(laidUp.get()));
    // From 0 to 3000 the thousands change, so the hit points' bit is marked and shows up in the
    // message beside that of the value Q.
    laidUp->setHitPoints(3000);
    laidUp->setValueQ(12);
    sync(laidUp.get());
    EXPECT_EQ(takeSignals(), (Signals{{41, 0, id(laidUp.get()), 0}, {39, 0, -1, 0}}));
    EXPECT_EQ(takeMessages(),
              (std::vector<Posted>{{kShipMessage, 2, laidUp->id(),
                                    Database::Ship::kChangeHitPoints | Database::Ship::kChangeValueQ}}));

    observeTown(away);
    observation().observeSecondShip(nullptr);
    // Crosses a thousand again and changes Q again. The silence that follows is therefore due to
    // the observation and not to a change too small to mark.
    laidUp->setHitPoints(4000);
    laidUp->setValueQ(13);
    sync(laidUp.get());
    EXPECT_TRUE(takeSignals().empty()) << "a town nobody looks at, another ship in the shipyard";
    EXPECT_TRUE(takeMessages().empty());
}

TEST_F(SyncReactionsFleetTest, AShipOfTheShipyardsConvoyRefreshesItsOrders)
{
    client.proxies.shipyard().setClient(&client);
    struct Case {
        std::uint32_t mode;
        bool refreshed;
    };
    for (const Case& row : {Case{1, true}, Case{2, false}}) {
        // Selected anew for each row, because a refresh drops the shipyard's convoy, as the last
        // check of the loop shows.
        observation().observeSecondConvoy(mine(a));
        a->setMode(row.mode);
        // The mode goes ahead in a sync of its own and its outputs are thrown away, so that what
        // is collected afterwards comes from the ship alone.
        sync(a);
        clearOutputs();
        ship(a).setValueQ(ship(a).valueQ() + 1);
        sync(&ship(a));
        // The shipyard steps its repair selection: nothing in the town needs a repair.
        EXPECT_EQ(takeSignals(), (row.refreshed ? Signals{{37, 0, id(a), 0}, {12, 0, -1, 0}} : Signals{}))
            << "mode " << row.mode;
        EXPECT_EQ(observation().secondConvoy(), row.refreshed ? nullptr : mine(a)) << "mode " << row.mode;
    }
}

// ---- Cart trains and captains ----

TEST_F(SyncReactionsFleetTest, ACartTrainsFieldsArriveTheFirstFlagByteWithoutItsBit)
{
    Database::Trek& copy = *mine(trek.get());
    // The list has to be open for its row to be filled again; the count checked below is read from
    // that row.
    openTrekList();
    trek->setNoticeFlags(5);
    trek->setFlags(6);
    trek->setCounts(7, 8, 9);
    sync(trek.get());
    EXPECT_EQ(copy.noticeFlags(), 5u);
    EXPECT_EQ(copy.flags(), 6u);
    EXPECT_EQ(copy.cartCount(), 7u);
    EXPECT_EQ(copy.guardCount(), 8u);
    EXPECT_EQ(copy.battleCount(), 9u);
    // Five fields arrived but only bits 1 to 4 are set: the notice flags are stored as 5 without
    // marking bit 0.
    EXPECT_EQ(copy.changeBits(), 0x1Eu);
    EXPECT_EQ(takeSignals(), (Signals{{16, 1, id(trek.get()), 0}, {22, -1, id(trek.get()), 0}}))
        << "the cart-train list's row filled again";
    EXPECT_EQ(client.proxies.trekList().rows().front().count, 7);

    copy.clearChangeBits();
    // Now the cart train is selected too, which adds signal 32 to the two of the first round.
    observation().observeTrek(&copy);
    clearOutputs();
    trek->markChanged(0x1F);
    sync(trek.get());
    EXPECT_EQ(copy.changeBits(), Database::Trek::kChangeFlags) << "the same values: only the second flag byte";
    EXPECT_EQ(takeSignals(), (Signals{{16, 1, id(trek.get()), 0}, {32, 0, -1, 0}, {22, -1, id(trek.get()), 0}}));
    EXPECT_TRUE(sameSaveForms());
}

TEST_F(SyncReactionsFleetTest, ACaptainsSkillsArriveAndTellTheSelectedConvoy)
{
    Database::Captain& captain = *a->captain();
    Database::Captain& copy = *mine(&captain);
    captain.setSkill(0, 1.5f);
    captain.setSkill(3, 7.0f);
    captain.markChanged(Database::Captain::kChangeSkills);
    sync(&captain);
    EXPECT_EQ(copy.getSkill(0), 1.5f);
    // Set to 7 on the server's side and 5 on the client's: a skill does not arrive above 5.
    EXPECT_EQ(copy.getSkill(3), 5.0f);
    EXPECT_EQ(copy.changeBits(), Database::Captain::kChangeSkills);
    EXPECT_TRUE(takeSignals().empty()) << "his convoy is not selected";

    copy.clearChangeBits();
    observation().observeConvoy(mine(a));
    clearOutputs();
    // Sends equal skills. No bit is marked this time, yet signal 33 comes, so the selected
    // convoy's screen is told of the arrival and not of a difference.
    captain.markChanged(Database::Captain::kChangeSkills);
    sync(&captain);
    EXPECT_EQ(copy.changeBits(), 0u) << "the same skills";
    EXPECT_EQ(takeSignals(), (Signals{{33, 0, id(a), 0}}));
}

// ---- Goods containers ----

TEST_F(SyncReactionsFleetTest, AGoodsPriceOfMinusOneKeepsTheStoredOneAndZeroIsStored)
{
    // This is the client's container, filled directly with prices the server does not know, so
    // that a kept price can be told from a sent one.
    Database::GoodsContainer& cargo = *mine(a->cargo());
    cargo.setGoods(0, 10, 7.5f);
    cargo.setGoods(1, 20, 8.5f);
    cargo.clearChangeBits();
    // The goods word 0x3 announces goods 0 and 1, each with an amount and a price: 15 at -1, then
    // 25 at 0.
    const std::vector<std::uint8_t> stream = Bytes()
                                                 .u8(kSync)
                                                 .u32(SyncBit::kGoods)
                                                 .u32(1).u32(a->cargo()->id())
                                                 .u32(0x3).u32(15).u32(bitsOf(-1.0f)).u32(25).u32(bitsOf(0.0f))
                                                 .u32(kEnd);
    ASSERT_TRUE(receive(stream).ok());
    EXPECT_EQ(cargo.amount(0), 15u);
    EXPECT_EQ(cargo.price(0), 7.5f) << "-1 keeps the price";
    EXPECT_EQ(cargo.amount(1), 25u);
    EXPECT_EQ(cargo.price(1), 0.0f) << "0 is a price";
    // 15 + 25. The totals have to follow the new amounts and not the 10 and 20 stored before.
    EXPECT_EQ(cargo.total(), 40u);
    EXPECT_EQ(cargo.synchronisedTotal(), 40u);
    EXPECT_EQ(cargo.changeBits(), 0x3u);
}

TEST_F(SyncReactionsFleetTest, AGoodsContainersValuesAndBitsFollowTheServer)
{
    // Hides the fixture's member of the same name; inside this test it is the server's cargo
    // container.
    Database::GoodsContainer& server = *a->cargo();
    Database::GoodsContainer& copy = *mine(&server);
    server.setGoods(4, 30, 12.0f);
    server.setCapacity(400);
    sync(&server);
    EXPECT_EQ(copy.amount(4), 30u);
    EXPECT_EQ(copy.price(4), 12.0f);
    EXPECT_EQ(copy.capacity(), 400u);
    EXPECT_EQ(copy.changeBits(), Database::GoodsContainer::goodBit(4) | Database::GoodsContainer::kCapacityChanged);

    // Good 4 and the capacity are sent again with equal values, to part the row that marks on
    // arrival from the one that marks on a difference.
    copy.clearChangeBits();
    server.markChanged(Database::GoodsContainer::goodBit(4) | Database::GoodsContainer::kCapacityChanged);
    sync(&server);
    EXPECT_EQ(copy.changeBits(), Database::GoodsContainer::goodBit(4)) << "a good always, the capacity on a change";
    EXPECT_TRUE(sameSaveForms());
}

TEST_F(SyncReactionsFleetTest, TheCargoOfASelectedConvoyOrCartTrainTellsItsScreenEvenUnchanged)
{
    struct Case {
        const char* what;
        Database::GoodsContainer* cargo;
        std::int32_t holder;
    };
    // Three holders are selected at once, in three separate places of the observation, so each row
    // finds its own holder among the others.
    observation().observeConvoy(mine(a));
    observation().observeSecondConvoy(mine(b));
    observation().observeTrek(mine(trek.get()));
    clearOutputs();
    // The expected id is that of the convoy or cart train and not of the container. A holder of 0
    // means that no signal is expected.
    const std::vector<Case> cases = {
        {"the selected convoy's", a->cargo(), id(a)},
        {"the second selected convoy's", b->cargo(), id(b)},
        {"the selected cart train's", trek->cargo(), id(trek.get())},
        {"nobody's selected", c->cargo(), 0},
    };
    for (const Case& row : cases) {
        // The entry has a change word of 0, so no good and no capacity follow it. The screen is
        // told all the same.
        ASSERT_TRUE(receive(Bytes().u8(kSync).u32(SyncBit::kGoods).u32(1).u32(row.cargo->id()).u32(0).u32(kEnd)).ok());
        EXPECT_EQ(takeSignals(), (row.holder != 0 ? Signals{{1, 0, row.holder, 0}} : Signals{})) << row.what;
    }
}

// ---- Markets ----

TEST_F(SyncReactionsFleetTest, AMarketAlwaysCarriesItsGoodsPart)
{
    Database::TradeContainer& market = *home->market();
    // The first word, 0, says that none of the market's own fields follow. The goods part comes
    // regardless, with a word of its own: 0x4 is good 2, here 33 pieces at 2.5.
    const std::vector<std::uint8_t> stream = Bytes()
                                                 .u8(kSync)
                                                 .u32(SyncBit::kMarket)
                                                 .u32(1).u32(market.id())
                                                 .u32(0)
                                                 .u32(0x4).u32(33).u32(bitsOf(2.5f))
                                                 .u32(kEnd);
    ASSERT_TRUE(receive(stream).ok());
    EXPECT_EQ(mine(&market)->amount(2), 33u);
    EXPECT_EQ(mine(&market)->price(2), 2.5f);

    // Marks only the goods word on the server. The market must still be sent, and its second
    // change word stays 0 on the client.
    market.setGoods(3, 44, 1.0f);
    sync(&market);
    EXPECT_EQ(mine(&market)->amount(3), 44u) << "the server's market with only its goods changed";
    EXPECT_EQ(mine(&market)->secondChangeBits(), 0u);
}

TEST_F(SyncReactionsFleetTest, AMarketsFieldsArriveFromTheServer)
{
    Database::TradeContainer& market = *home->market();
    market.setCountA(2, 10);
    market.setCountB(2, 6);
    market.setStockThresholds(2, {1, 2, 3, 4});
    market.setCountValue(40);
    market.setValueA(5);
    market.setValueB(6);
    market.setSailors(7);
    market.setThreeValue(1, 8);
    market.setSmallValue(9);
    // One production entry with five values; reading back the last of them below shows that the
    // whole row travelled.
    Database::ProductionEntry order;
    order.good = 4;
    order.value = 50;
    order.values = {1.0f, 2.0f, 3.0f, 4.0f, 5.0f};
    order.valuesChanged = 1;
    market.setProductionEntry(1, order);
    sync(&market);
    const Database::TradeContainer& copy = *mine(&market);
    EXPECT_EQ(copy.countA(2), 10u);
    EXPECT_EQ(copy.countB(2), 6u);
    EXPECT_EQ(copy.stockThresholds(2), (Database::TradeContainer::Thresholds{1, 2, 3, 4}));
    EXPECT_EQ(copy.countValue(), 40u);
    EXPECT_EQ(copy.valueA(), 5u);
    EXPECT_EQ(copy.valueB(), 6u);
    EXPECT_EQ(copy.sailors(), 7u);
    EXPECT_EQ(copy.threeValue(1), 8u);
    EXPECT_EQ(copy.smallValue(), 9u);
    EXPECT_EQ(copy.productionEntry(1).good, 4u);
    EXPECT_EQ(copy.productionEntry(1).value, 50u);
    EXPECT_EQ(copy.productionEntry(1).values[4], 5.0f);
    EXPECT_TRUE(sameSaveForms());
}

TEST_F(SyncReactionsFleetTest, AWorkerCountMovesTheCitizensWhenTheirFigureDidNotCome)
{
    Database::TradeContainer& copy = *mine(home->market());
    struct Case {
        const char* what;
        std::uint32_t citizensBefore;
        std::uint16_t workersBefore;
        std::uint16_t workers;
        bool citizensSent;
        std::uint32_t citizens;
        std::uint32_t expected;
    };
    // Each worker more or less moves the citizens by 4. From 2 to 5 workers gives 100 + 3 * 4 =
    // 112, from 5 to 3 gives 100 - 2 * 4 = 92. From 5 to 0 would take 20 from 4 citizens, and the
    // unsigned figure has to stop at 0 instead of wrapping around. If the figure is sent as well,
    // the 70 stands and nothing is added to it.
    const std::vector<Case> cases = {
        {"three taken on", 100, 2, 5, false, 0, 112},
        {"two gone", 100, 5, 3, false, 0, 92},
        {"more gone than there are citizens: none left", 4, 5, 0, false, 0, 0},
        {"the same count", 100, 5, 5, false, 0, 100},
        {"the figure came too and stands", 100, 2, 5, true, 70, 70},
    };
    for (const Case& row : cases) {
        // Sets the client's own market to the starting point of the row. The setters may mark
        // bits, hence the clearing before the stream is read.
        copy.setCountValue(row.citizensBefore);
        copy.setCountA(0, row.workersBefore);
        copy.clearSecondChangeBits();
        Bytes stream;
        stream.u8(kSync).u32(SyncBit::kMarket).u32(1).u32(copy.id());
        // Bit 0 announces the entry of index 0; the citizens' bit is added only if their figure
        // follows, otherwise the reader would take the next word for it.
        stream.u32(0x1 | (row.citizensSent ? Database::TradeContainer::kCountValueChanged : 0));
        // The entry of one index is fixed in length: two 16-bit counts, the workers first, then
        // four 32-bit thresholds.
        stream.u16(row.workers).u16(0).u32(0).u32(0).u32(0).u32(0);
        if (row.citizensSent) {
            stream.u32(row.citizens);
        }
        // The goods part of the market, with nothing in it, and the end mark.
        stream.u32(0).u32(kEnd);
        ASSERT_TRUE(receive(stream).ok()) << row.what;
        EXPECT_EQ(copy.countA(0), row.workers) << row.what;
        EXPECT_EQ(copy.countValue(), row.expected) << row.what;
        // Neither the new worker count nor the citizens derived from it leave a mark in the
        // client's second word.
        EXPECT_EQ(copy.secondChangeBits(), 0u) << row.what;
    }
}

TEST_F(SyncReactionsFleetTest, AMarketsFlagIsStoredAsWhetherItIsOne)
{
    Database::TradeContainer& copy = *mine(home->market());
    // The test is for equality with 1, not for being other than 0: 2 and 255 are both stored as 0.
    for (const auto& [sent, stored] : {std::pair{1, 1}, std::pair{2, 0}, std::pair{0, 0}, std::pair{255, 0}}) {
        const std::vector<std::uint8_t> stream = Bytes()
                                                     .u8(kSync)
                                                     .u32(SyncBit::kMarket)
                                                     .u32(1).u32(copy.id())
                                                     .u32(Database::TradeContainer::kFlagByteChanged)
                                                     .u8(static_cast<std::uint8_t>(sent))
                                                     .u32(0)
                                                     .u32(kEnd);
        ASSERT_TRUE(receive(stream).ok());
        EXPECT_EQ(copy.flagByte(), stored) << sent;
    }
}

TEST_F(SyncReactionsFleetTest, TheObservedAndTheTradeTownsMarketsTellTheTradeScreens)
{
    observeTown(home);
    observation().observeTradeTown(mine(away));
    Database::TradeContainer& market = *home->market();
    // The citizens' figure brings 8 and 30 beside signal 0. The production entry of the next round
    // brings 7 instead, so each field has its own signals and 0 accompanies both.
    market.setCountValue(300);
    sync(&market);
    EXPECT_EQ(takeSignals(), (Signals{{0, 0, -1, 0}, {8, 1, -1, 0}, {30, 0, -1, 0}}));

    Database::ProductionEntry order;
    order.good = 2;
    order.value = 5;
    order.valuesChanged = 1;
    market.setProductionEntry(0, order);
    sync(&market);
    EXPECT_EQ(takeSignals(), (Signals{{0, 0, -1, 0}, {7, 0, -1, 0}}));

    // Changes both fields that gave extra signals in the observed town, to show that neither does
    // so in the trade town.
    away->market()->setCountValue(300);
    away->market()->setProductionEntry(2, order);
    sync(away->market());
    EXPECT_EQ(takeSignals(), (Signals{{0, 0, -1, 0}})) << "the trade town's market: only the first";

    observeTown(nullptr);
    observation().observeTradeTown(nullptr);
    // One more than the 300 the client already holds, so a change does arrive and only the missing
    // observation keeps the screens quiet.
    market.setCountValue(301);
    sync(&market);
    EXPECT_TRUE(takeSignals().empty());
}

// ---- Storages ----

TEST_F(SyncReactionsFleetTest, AStoragesLimitsMarkTheirBitsOnlyWhenTheyChange)
{
    Database::LimitedContainer& storage = *homeOffice->storage;
    Database::LimitedContainer& copy = *mine(&storage);
    // Limits and goods are marked in separate words: limits 1 and 2 give 0x2 + 0x4 = 0x6 in the
    // one, good 1 gives 0x2 in the other.
    storage.setLimit(1, 100);
    storage.setLimit(2, 200);
    storage.setGoods(1, 5, 3.0f);
    sync(&storage);
    EXPECT_EQ(copy.limit(1), 100u);
    EXPECT_EQ(copy.limit(2), 200u);
    EXPECT_EQ(copy.amount(1), 5u);
    EXPECT_EQ(copy.limitChangeBits(), 0x6u);
    EXPECT_EQ(copy.changeBits(), 0x2u);

    copy.clearLimitChangeBits();
    copy.clearChangeBits();
    // The server's storage gets the same 250 the stream carries, so that both sides agree again
    // when their save forms are compared.
    storage.setLimit(2, 250);
    // Written by hand to send limit 1 with its old value of 100 beside the changed limit 2. The
    // client's word must then hold 0x4 alone.
    const std::vector<std::uint8_t> stream = Bytes()
                                                 .u8(kSync)
                                                 .u32(SyncBit::kStorage)
                                                 .u32(1).u32(storage.id())
                                                 .u32(0x6).u32(100).u32(250)
                                                 .u32(0)
                                                 .u32(kEnd);
    ASSERT_TRUE(receive(stream).ok());
    EXPECT_EQ(copy.limit(2), 250u);
    EXPECT_EQ(copy.limitChangeBits(), 0x4u) << "the first limit came unchanged";
    EXPECT_TRUE(sameSaveForms());
}

TEST_F(SyncReactionsFleetTest, TheLocalPlayersStorageTellsHisOfficeScreens)
{
    struct Case {
        const char* what;
        Database::Town* observed;
        Database::Town* tradeTown;
        Database::Office* office;
        Signals expected;
    };
    // An observed town goes before the trade town: in the second row the office in the trade town
    // stays silent because another town is observed, in the third it is heard as none is. Signal 8
    // belongs to the observed town only.
    const std::vector<Case> cases = {
        {"his office in the observed town", home, nullptr, homeOffice, {{2, 0, id(homeOffice), 0}, {8, 1, -1, 0}}},
        {"his office in another town than the observed one", home, away, awayOffice, {}},
        {"his office in the trade town, no town observed", nullptr, away, awayOffice, {{2, 0, id(awayOffice), 0}}},
        {"no town at all", nullptr, nullptr, homeOffice, {}},
    };
    for (const Case& row : cases) {
        observeTown(row.observed);
        // Rows without a trade town pass null through mine(), which has to hand it on as null.
        observation().observeTradeTown(mine(row.tradeTown));
        // Both change words are 0, for the limits and for the goods. The signals come from the
        // storage being named in the stream, not from a change in it.
        ASSERT_TRUE(receive(Bytes().u8(kSync).u32(SyncBit::kStorage).u32(1).u32(row.office->storage->id()).u32(0).u32(0).u32(kEnd)).ok());
        EXPECT_EQ(takeSignals(), row.expected) << row.what;
    }
    // Restores the conditions of the first row, which did give signals; the only difference left
    // is the missing local player.
    observeTown(home);
    setLocalPlayer(nullptr);
    ASSERT_TRUE(receive(Bytes().u8(kSync).u32(SyncBit::kStorage).u32(1).u32(homeOffice->storage->id()).u32(0).u32(0).u32(kEnd)).ok());
    EXPECT_TRUE(takeSignals().empty()) << "without a local player";
}

} // namespace
