// The synchronised bodies of towns, their buildings, sites, shipyards and balances, the
// sovereigns and the world's two parts: what the server writes, that a client's check takes
// exactly those bytes and its copy takes the values, and what a client refuses.
#include "shared/Sync/SyncBodiesTowns.h"

#include "database/Events/EventTownElection.h"
#include "database/Events/EventTownStatus.h"
#include "database/Events/EventTownUpgrade.h"
#include "support/Bytes.h"
#include "support/TestWorld.h"
#include "shared/Sync/SyncBodyWalks.h"

#include <gtest/gtest.h>

#include <bit>
#include <functional>
#include <string>
#include <vector>

namespace {

using Database::Town;
using Database::TownStatus;
using Database::TownUpgradeList;
using SyncTest::applyBody;
using SyncTest::checkBody;
using SyncTest::kBody;
using SyncTest::writeBody;
using TestSupport::Bytes;

// The eighteen bits 0 to 17 of a town's change word. The highest, 0x20000, is that of the cart
// orders; a new bit has to be added here for the full round trip to cover it.
constexpr std::uint32_t kEveryTownBit = 0x3FFFF;

// The float's exact bits, as the expected streams hold a float as a 32-bit word.
std::uint32_t floatBits(float value) { return std::bit_cast<std::uint32_t>(value); }

// Builds one world with two towns and a trader. Town 0 plays the server's record and town 1 the
// client's copy, so a body written from one is applied to the other. As both sides share the
// world, a trader's id leads back to the same object on either side.
class SyncTownBodiesTest : public ::testing::Test {
protected:
    void SetUp() override { m_built.town().town().trader({.home = 0}); }

    Town& server() const { return m_built.townAt(0); }
    Town& client() const { return m_built.townAt(1); }
    Database::Trader& trader() const { return m_built.traderAt(0); }

    // Puts an event of the given kind in the town's list and hands it back, so a test can look at
    // its due time after a body is applied. The local handle ends with the return, so the
    // reference is good as long as the list holds the event.
    template <class E>
    static E& addEvent(Town& town, std::uint32_t due)
    {
        auto event = Core::makeRef<E>();
        event->setDueTime(due);
        town.dataPart->events.push_back(event.get());
        return *event;
    }

    TestSupport::TestWorld m_built; // before the Translation, which lets go of its records first
    Shared::Translation m_translation;
};

// Every synchronised value of a town differs from a fresh town's.
void fillTown(Town& town)
{
    town.setStickyFlags(0x89);
    town.setWealth(5);
    town.setRankValue(3);
    // The upgrades, the status and the cart orders are plain members without setters, so nothing
    // here marks them as changed. A test has to set their change words itself.
    town.upgrades.value = 1234;
    town.upgrades.byteA = 1;
    town.upgrades.byteB = 0;
    // Two entries that differ in each member. The fractions are exact in binary, so the entries
    // can be compared whole after the trip.
    town.upgrades.entries = {{.type = 4, .value = 0.25f, .donate = 0.5f, .price = 900},
                             {.type = 11, .value = 0.75f, .donate = 0.125f, .price = 40}};
    town.setWallWork(310);
    town.setWallMaterial(12);
    town.setRealPair(0, 1.5f);
    town.setRealPair(1, -2.25f);
    town.status.statusType = 6;
    town.status.value = 4000;
    town.status.byteA = 2;
    town.status.flagWord = 0x4008;
    town.status.universityState = 1;
    town.status.buildingStage = 2;
    town.status.blockadeValue = 77;
    town.status.tripleValue = 9;
    town.status.tripleTime = 5000;
    town.status.tripleByte = 33;
    town.setFireProtection(2, 0, 2); // fountains and hospitals
    town.setRealA(3.5f);
    town.setRealB(4.5f);
    town.setByteB(6);
    // The two countdowns do not travel as numbers but as one state code. A second countdown above
    // 0 gives code 1, which differs from the code 2 of a town with both at 0.
    town.setCountdowns({0, 4});
    town.setMarkerCount(3);
    town.setStateValue(515);
    town.setActElq(72.5f);
    town.setPercentValue(88);
    town.setReals({0.1f, 0.2f, 0.3f, 0.4f, 1.5f});
    town.setFlagsB(0x000F0001);
    town.cartOrders.carts = 6;
    town.cartOrders.countdown = 9;
    // Three of the eight slots are in use. usedSlots is written by hand here and has to agree with
    // the number of slots that are not 0.
    town.cartOrders.slots = {5, 0, 7, 0, 0, 0, 0, 2};
    town.cartOrders.usedSlots = 3;
}

TEST_F(SyncTownBodiesTest, EveryChangedFieldOfATownReachesTheClientsCopyAndTheServersBitsAreCleared)
{
    Town& town = server();
    fillTown(town);
    town.setResidentTrader(&trader(), 0);
    addEvent<Database::EventTownElection>(town, 4096);
    addEvent<Database::EventTownStatus>(town, 100);
    addEvent<Database::EventTownUpgrade>(town, 8192);
    // The client already has an election and an upgrade event with other due times. The body is
    // expected to move these two to 4096 and 8192, which the references kept here make visible.
    auto& clientElection = addEvent<Database::EventTownElection>(client(), 1);
    auto& clientUpgrade = addEvent<Database::EventTownUpgrade>(client(), 2);
    // The town's word says which blocks are sent, and the words of the upgrades, the status and
    // the cart orders say what each block holds. A block whose bit is missing in the town's word
    // would not be sent at all, however full its own word.
    town.markChanged(kEveryTownBit);
    town.upgrades.changeWord = 0xFFFF;
    town.status.changeWord = 0x1FF;
    town.cartOrders.changeWord = 0x3FF;

    const std::vector<std::uint8_t> bytes = writeBody(m_translation, town, kBody);
    // Writing uses up the marks, in the town and in the three inner words alike. A bit left
    // standing would send the same value again with the next change.
    EXPECT_EQ(town.changeBits(), 0u);
    EXPECT_EQ(town.upgrades.changeWord, 0u);
    EXPECT_EQ(town.status.changeWord, 0u);
    EXPECT_EQ(town.cartOrders.changeWord, 0u);

    Town& copy = client();
    applyBody(m_translation, copy, bytes, kBody);
    // The copy ends with the bits it received, so code on the client can tell what has changed.
    // This is the reverse of the server, whose word is now 0.
    EXPECT_EQ(copy.changeBits(), kEveryTownBit);
    EXPECT_EQ(copy.stickyFlags(), town.stickyFlags());
    // The body holds the trader's id, and the reader turns it back into the object. Equality of
    // pointers works here because both towns belong to one world.
    EXPECT_EQ(copy.getResidentTrader(), &trader());
    EXPECT_EQ(copy.wealth(), town.wealth());
    EXPECT_EQ(copy.rankValue(), town.rankValue());
    EXPECT_EQ(copy.upgrades.value, town.upgrades.value);
    EXPECT_EQ(copy.upgrades.byteA, town.upgrades.byteA);
    EXPECT_EQ(copy.upgrades.byteB, town.upgrades.byteB);
    EXPECT_EQ(copy.upgrades.entries, town.upgrades.entries);
    EXPECT_EQ(copy.wallWork(), town.wallWork());
    EXPECT_EQ(copy.wallMaterial(), town.wallMaterial());
    EXPECT_EQ(copy.realPair(), town.realPair());
    EXPECT_EQ(copy.status.statusType, town.status.statusType);
    EXPECT_EQ(copy.status.value, town.status.value);
    EXPECT_EQ(copy.status.byteA, town.status.byteA);
    EXPECT_EQ(copy.status.flagWord, town.status.flagWord);
    EXPECT_EQ(copy.status.universityState, town.status.universityState);
    EXPECT_EQ(copy.status.buildingStage, town.status.buildingStage);
    EXPECT_EQ(copy.status.blockadeValue, town.status.blockadeValue);
    EXPECT_EQ(copy.status.tripleValue, town.status.tripleValue);
    EXPECT_EQ(copy.status.tripleTime, town.status.tripleTime);
    EXPECT_EQ(copy.status.tripleByte, town.status.tripleByte);
    EXPECT_EQ(copy.byteA(), town.byteA());
    EXPECT_EQ(copy.status.byteC, town.status.byteC);
    EXPECT_EQ(clientElection.dueTime(), 4096u);
    EXPECT_EQ(clientUpgrade.dueTime(), 8192u);
    EXPECT_EQ(copy.realA(), town.realA());
    EXPECT_EQ(copy.realB(), town.realB());
    EXPECT_EQ(copy.byteB(), town.byteB());
    // The codes are compared and not the countdowns, since the client makes countdowns of its own
    // that fit the code.
    EXPECT_EQ(copy.getStateCode(), town.getStateCode());
    EXPECT_EQ(copy.markerCount(), town.markerCount());
    EXPECT_EQ(copy.stateValue(), town.stateValue());
    EXPECT_EQ(copy.actElq(), town.actElq());
    EXPECT_EQ(copy.actAlq(), town.actAlq());
    EXPECT_EQ(copy.reals(), town.reals());
    EXPECT_EQ(copy.flagsB(), town.flagsB());
    EXPECT_EQ(copy.cartOrders.carts, town.cartOrders.carts);
    EXPECT_EQ(copy.cartOrders.countdown, town.cartOrders.countdown);
    EXPECT_EQ(copy.cartOrders.slots, town.cartOrders.slots);
    // The slots 5, 7 and 2 are in use, which makes three. The count has to match them on the
    // client, too.
    EXPECT_EQ(copy.cartOrders.usedSlots, 3u);

    // The body with every bit set serves for the damage checks as well, since it passes through
    // all the blocks. They come last because they may leave other values in the copy.
    SyncTest::expectEveryPrefixRefused(m_translation, copy, bytes, kBody);
    SyncTest::expectDamageHarmless(m_translation, copy, bytes, kBody);
}

// One case of a body compared byte for byte. setUp gets both towns, as what a client can read may
// depend on its own state; expected is a function because the trader's id is known only once the
// world is built.
struct TownBytesCase {
    std::string name;
    std::function<void(Town& server, Town& client, Database::Trader&)> setUp;
    std::function<Bytes(std::uint32_t trader)> expected;
};

// The single bits whose form is more than one member in its width.
TEST_F(SyncTownBodiesTest, SingleBitsWriteTheirExactForm)
{
    // Each expected body starts with the town's change word, so the cases also pin the value of
    // each bit. Names state the form that follows the word.
    const std::vector<TownBytesCase> cases = {
        {"resident trader: its id, then 255",
         [](Town& town, Town&, Database::Trader& trader) { town.setResidentTrader(&trader, 0); },
         [](std::uint32_t trader) { return Bytes().u32(0x2).u32(trader).u8(0xFF); }},
        {"no resident: 0, then the election's mayor id",
         [](Town& town, Town&, Database::Trader&) {
             // The mayor id sent after a 0 comes from an election event, so the town needs one in
             // its list before the resident is removed. With a resident, as in the case above,
             // that byte is 255.
             auto election = Core::makeRef<Database::EventTownElection>();
             town.dataPart->events.push_back(election.get());
             town.setResidentTrader(nullptr, 2);
         },
         [](std::uint32_t) { return Bytes().u32(0x2).u32(0).u8(2); }},
        {"wealth and rank in a byte each",
         [](Town& town, Town&, Database::Trader&) {
             town.setWealth(6);
             town.setRankValue(2);
             town.markChanged(Town::kWealthChanged | Town::kRankValueChanged);
         },
         [](std::uint32_t) { return Bytes().u32(0xC).u8(6).u8(2); }},
        {"scheduled events with their due steps, others left out, then 0",
         [](Town& town, Town&, Database::Trader&) {
             // The due step is 300 plus the kind, which ties each pair together: kind 3 must come
             // with 303 and kind 2 with 302. A step sent with the wrong event would stand out.
             const auto add = [&](Database::Event* event) {
                 event->setDueTime(300 + event->kind());
                 town.dataPart->events.push_back(event);
             };
             // The status event comes first in the list and must leave no trace in the body. The
             // handle is a temporary, but it lives until add has returned, when the event is
             // already in the list.
             add(Core::makeRef<Database::EventTownStatus>().get());
             add(Core::makeRef<Database::EventTownUpgrade>().get());
             add(Core::makeRef<Database::EventTownElection>().get());
             town.markChanged(Town::kTownEventsChanged);
         },
         [](std::uint32_t) { return Bytes().u32(0x100).u8(3).u32(303).u8(2).u32(302).u8(0); }},
        {"upgrade block: the value and the changed entries below the list's length",
         [](Town& town, Town& client, Database::Trader&) {
             // The word of this case has no list bit, so the body does not say how long the list
             // is and the reader goes by its own length. With an empty list the client would leave
             // the 13 bytes of the entry unread, and the check for leftover bytes would fail.
             client.upgrades.entries.resize(1);
             town.upgrades.value = 500;
             town.upgrades.entries = {{.type = 7, .value = 0.5f, .donate = 2.0f, .price = 60}};
             // Entry 1 is marked although the list has a single entry. The word goes out unchanged
             // as 0x31, but no bytes follow for the entry that does not exist; writer and reader
             // must agree on this.
             town.upgrades.changeWord = TownUpgradeList::kValueChanged | TownUpgradeList::entryBit(0) |
                                        TownUpgradeList::entryBit(1);
             town.markChanged(Town::kUpgradesChanged);
         },
         [](std::uint32_t) {
             return Bytes().u32(0x10).u16(0x31).u32(500).u8(7).u32(floatBits(0.5f)).u32(floatBits(2.0f)).u32(60);
         }},
        {"status block: the word, then type and value",
         [](Town& town, Town&, Database::Trader&) {
             town.status.statusType = 10;
             // Four different bytes, so that a wrong byte order in the stream cannot pass.
             town.status.value = 0x01020304;
             town.status.changeWord = TownStatus::kTypeChanged;
             town.markChanged(Town::kStatusChanged);
         },
         [](std::uint32_t) { return Bytes().u32(0x80).u32(0x1).u8(10).u32(0x01020304); }},
        {"cart orders: the word, then the changed slots",
         [](Town& town, Town&, Database::Trader&) {
             // The setter marks both the slot in the inner word and the cart orders in the town's
             // word, as no markChanged follows. Slot n has bit n + 2: slot 1 gives 0x8 and slot 6
             // gives 0x100, together 0x108.
             town.setCartSlot(1, 4);
             town.setCartSlot(6, 9);
         },
         [](std::uint32_t) { return Bytes().u32(0x20000).u16(0x108).u8(4).u8(9); }},
    };
    for (const TownBytesCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A world of its own for every case, so that events, lists and marks of one case cannot
        // reach the next. The world is declared before the Translation, as in the fixture, so it
        // is destroyed after it.
        TestSupport::TestWorld built;
        built.town().town().trader({.home = 0});
        Shared::Translation translation;
        Town& town = built.townAt(0);
        // Marks from building the world would add fields to the body. They are cleared before
        // setUp, so that the word holds what the case itself marks.
        town.clearChangeBits();
        c.setUp(town, built.townAt(1), built.traderAt(0));
        const std::vector<std::uint8_t> bytes = writeBody(translation, town, kBody);
        EXPECT_EQ(TestSupport::hex(bytes), TestSupport::hex(c.expected(built.traderAt(0).id())));
        // The same bytes go through the client's check, which must accept them and end exactly at
        // the last one. A byte left over would mean that writer and reader differ about the form.
        const SyncTest::Checked checked = checkBody(translation, built.townAt(1), bytes, kBody);
        EXPECT_FALSE(checked.failed);
        EXPECT_EQ(checked.left, 0u);
    }
}

// The code is 2 when both countdowns are 0, 1 when the second is running, and 0 when the first
// runs alone. The pair {4, 9} gives 1, so the second countdown takes precedence.
TEST_F(SyncTownBodiesTest, ThePoorReliefStateTravelsAsTheStateCodeAndTheClientMakesItsOwn)
{
    struct Case {
        std::array<std::uint8_t, 2> server;
        std::array<std::uint8_t, 2> client;
        std::uint8_t state;
    };
    // The client's pair starts in a different state from the server's in every case: {5, 5} is
    // state 1 where 2 is sent, and {0, 8} is state 1 where 0 is sent. The right code afterwards
    // must therefore come from the body.
    const Case cases[] = {
        {{0, 0}, {5, 5}, 2},
        {{3, 0}, {0, 8}, 0},
        {{0, 7}, {0, 0}, 1},
        {{4, 9}, {6, 0}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int{c.server[0]} << ", " << int{c.server[1]});
        server().setCountdowns(c.server);
        server().markChanged(Town::kCountdownsChanged);
        client().setCountdowns(c.client);
        const std::vector<std::uint8_t> bytes = writeBody(m_translation, server(), kBody);
        // One byte follows the word, so the lengths of the countdowns never reach the client.
        EXPECT_EQ(bytes, Bytes().u32(Town::kCountdownsChanged).u8(c.state).get());
        applyBody(m_translation, client(), bytes, kBody);
        // The code is all that has to agree. After {4, 9} the client is in state 1 with a
        // countdown it has chosen, not necessarily 9.
        EXPECT_EQ(client().getStateCode(), c.state);
    }
}

TEST_F(SyncTownBodiesTest, TheUpgradeCountResizesTheClientsListAndEntriesPastItAreNotRead)
{
    // The client's list is longer than the server's, so the count has to shorten it from 5 to 2.
    client().upgrades.entries.resize(5);
    server().upgrades.entries = {{.type = 1, .value = 1.0f, .donate = 1.0f, .price = 1},
                                 {.type = 2, .value = 2.0f, .donate = 2.0f, .price = 2}};
    // Entry 3 is marked but lies past the count of 2, so no bytes belong to it. The reader must
    // use the new length, not its old 5, or it would look for an entry that was not sent.
    server().upgrades.changeWord = TownUpgradeList::kListChanged | TownUpgradeList::entryBit(1) |
                                   TownUpgradeList::entryBit(3);
    server().markChanged(Town::kUpgradesChanged);
    const std::vector<std::uint8_t> bytes = writeBody(m_translation, server(), kBody);
    applyBody(m_translation, client(), bytes, kBody);
    ASSERT_EQ(client().upgrades.entries.size(), 2u);
    EXPECT_EQ(client().upgrades.entries[1], server().upgrades.entries[1]);
    // Entry 0 exists on the client but its bit was not set. It keeps the client's default although
    // the server has values for it.
    EXPECT_EQ(client().upgrades.entries[0], TownUpgradeList::Entry{});

    // Without the count the client's own length decides which entries follow.
    const auto entryOnly = Bytes()
                               .u32(Town::kUpgradesChanged)
                               .u16(TownUpgradeList::entryBit(1) | TownUpgradeList::entryBit(2))
                               .u8(9)
                               .u32(floatBits(3.0f))
                               .u32(floatBits(4.0f))
                               .u32(5);
    // The list has length 2 from the first body. Entry 1 is read, and the bit of entry 2 is passed
    // over without taking any bytes, so this body is complete.
    applyBody(m_translation, client(), entryOnly.get(), kBody);
    EXPECT_EQ(client().upgrades.entries[1], (TownUpgradeList::Entry{9, 3.0f, 4.0f, 5}));
}

// Each body breaks one rule: a count outside what is allowed, an event kind that is not sent, a
// list that stops without its closing 0, or a block shorter than its word announces. The count
// 0xFFFFFFFF is -1 when taken as signed.
TEST_F(SyncTownBodiesTest, AClientRefusesDamagedTownBodies)
{
    const std::vector<std::pair<std::string, Bytes>> cases = {
        {"negative upgrade count",
         Bytes().u32(Town::kUpgradesChanged).u16(TownUpgradeList::kListChanged).u32(0xFFFFFFFF)},
        {"upgrade count no town reaches",
         Bytes().u32(Town::kUpgradesChanged).u16(TownUpgradeList::kListChanged).u32(256)},
        {"event of a kind no writer sends", Bytes().u32(Town::kTownEventsChanged).u8(7).u32(10).u8(0)},
        {"event list without its end", Bytes().u32(Town::kTownEventsChanged).u8(2).u32(10)},
        {"status block cut short", Bytes().u32(Town::kStatusChanged).u32(TownStatus::kTripleChanged).u32(1)},
    };
    for (const auto& [name, bytes] : cases) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(checkBody(m_translation, client(), bytes.get(), kBody).failed);
    }
    // Checking reads the body without storing it. The bad counts must not have resized the list,
    // which is why the client still has none.
    EXPECT_TRUE(client().upgrades.entries.empty());
}

TEST_F(SyncTownBodiesTest, BuildingsAndConstructionSitesCarryTheirChangedBytes)
{
    auto building = Core::makeRef<Database::Building>();
    // The arguments are state 3 and renter 4, but the body holds the renter first, hence 4 and
    // then 3 in the expected bytes.
    building->setStateBytes(3, 4);
    building->setByteC(2);
    building->setOnStreet(true);
    building->markChanged(Database::Building::kByteCChanged);
    auto copy = Core::makeRef<Database::Building>();
    const std::vector<std::uint8_t> bytes = writeBody(m_translation, *building, kBody);
    EXPECT_EQ(bytes, Bytes().u32(0xF).u8(4).u8(3).u8(2).u8(1).get());
    EXPECT_EQ(building->changeBits(), 0u);
    applyBody(m_translation, *copy, bytes, kBody);
    EXPECT_EQ(copy->renter(), 4);
    EXPECT_EQ(copy->state(), 3);
    EXPECT_EQ(copy->byteC(), 2);
    EXPECT_EQ(copy->onStreet(), 1);

    // Only the marked slots travel; the others keep what the client had.
    auto site = Database::BuildingConstruction::create();
    // The amount comes first and the good second: slot 0 asks for 40 of good 3 and slot 1 for 15
    // of good 8.
    site->addDemand(40, 3);
    site->addDemand(15, 8);
    // The whole demand is delivered, which brings slot 0 down to 0. The slot must still be sent,
    // or the client would go on showing 40 as missing.
    site->deliver(0, 40);
    site->setCounter(12);
    site->markChanged(Database::BuildingConstruction::kCounterChanged);
    // Takes back the mark that adding the second demand left on slot 1. The word is then 0x7: the
    // active byte, the counter and slot 0.
    site->clearChangeBits(Database::BuildingConstruction::kSlotChanged << 1);
    auto siteCopy = Database::BuildingConstruction::create();
    // The client's slot 1 holds values that the server does not have, so an overwrite of an
    // unmarked slot would show.
    siteCopy->applySlot(1, 19, 99);
    const std::vector<std::uint8_t> siteBytes = writeBody(m_translation, *site, kBody);
    EXPECT_EQ(siteBytes, Bytes().u32(0x7).u8(1).u16(12).u8(3).u16(0).get());
    applyBody(m_translation, *siteCopy, siteBytes, kBody);
    EXPECT_EQ(siteCopy->active(), 1);
    EXPECT_EQ(siteCopy->counter(), 12);
    EXPECT_EQ(siteCopy->slotGood()[0], 3);
    EXPECT_EQ(siteCopy->slotAmount()[0], 0);
    EXPECT_EQ(siteCopy->slotGood()[1], 19);
    EXPECT_EQ(siteCopy->slotAmount()[1], 99);
}

TEST_F(SyncTownBodiesTest, AShipyardSendsTheNeededAmountsOfTheMissingGoodsOnly)
{
    auto yard = Core::makeRef<Database::ShipYard>();
    yard->setShortA(5);
    yard->setByteA(60);
    // More than 16 bits can hold, so a clock written too narrow would come back wrong.
    yard->setBuildClock(70000);
    yard->setShortB(8);
    yard->setNeededGoods(2, 30);
    yard->setNeededGoods(9, 12);
    yard->setNeededGoods(17, 4); // no bit of its own
    // Bits 2 and 9, for the goods whose amounts 30 and 12 follow the mask. The mask has sixteen
    // bits, so good 17 can never be named in it and its amount 4 stays on the server.
    yard->setMissingGoods(0x0204);
    auto copy = Core::makeRef<Database::ShipYard>();
    // The copy starts with amounts for goods that the body does not name. They have to be set to
    // 0, as a good outside the mask is no longer missing; this holds for good 17, too, which the
    // mask cannot name.
    copy->setNeededGoods(5, 50);
    copy->setNeededGoods(17, 6);

    const std::vector<std::uint8_t> bytes = writeBody(m_translation, *yard, kBody);
    EXPECT_EQ(bytes, Bytes().u32(0x2F).u16(5).u8(60).u32(70000).u16(8).u16(0x0204).u16(30).u16(12).get());
    EXPECT_EQ(yard->changeBits(), 0u);
    applyBody(m_translation, *copy, bytes, kBody);
    EXPECT_EQ(copy->shortA(), 5);
    EXPECT_EQ(copy->byteA(), 60);
    EXPECT_EQ(copy->buildClock(), 70000u);
    EXPECT_EQ(copy->shortB(), 8);
    EXPECT_EQ(copy->missingGoods(), 0x0204);
    EXPECT_EQ(copy->neededGoods(2), 30);
    EXPECT_EQ(copy->neededGoods(9), 12);
    EXPECT_EQ(copy->neededGoods(5), 0);
    EXPECT_EQ(copy->neededGoods(17), 0);
}

// A category holds a value for each period and their sum, and a client is sent the sum alone.
// Category 1 is sent as -250, which checks that the sign survives the unsigned word.
TEST_F(SyncTownBodiesTest, AMayorBalanceSendsTheSumsOfItsChangedCategoriesTheTotalAndTheRate)
{
    auto balance = Core::makeRef<Database::MayorBalance>();
    balance->initialize(nullptr, 15);
    Database::MayorBalance::Category values = {};
    values[Database::MayorBalance::kSum] = -250;
    values[0] = 7; // a period's value stays on the server
    balance->setCategory(1, values);
    // Emptied before reuse, or category 3 would carry the 7 of category 1 along.
    values = {};
    values[Database::MayorBalance::kSum] = 4000;
    balance->setCategory(3, values);
    balance->setTotal(3750);
    // Categories 1 and 3 are bits 0x2 and 0x8; the total and the rate add 0x60, which gives 0x6A.
    // Sums come in ascending order of categories, before the total and the one-byte rate.
    balance->markChanged(Database::MayorBalance::categoryBit(1) | Database::MayorBalance::categoryBit(3) |
                         Database::MayorBalance::kTotalChanged | Database::MayorBalance::kRateChanged);
    auto copy = Core::makeRef<Database::MayorBalance>();
    const std::vector<std::uint8_t> bytes = writeBody(m_translation, *balance, kBody);
    EXPECT_EQ(bytes, Bytes().u32(0x6A).u32(static_cast<std::uint32_t>(-250)).u32(4000).u32(3750).u8(15).get());
    applyBody(m_translation, *copy, bytes, kBody);
    EXPECT_EQ(copy->category(1)[Database::MayorBalance::kSum], -250);
    // The 7 set on the server is not in the body, so the copy still has 0 for the period.
    EXPECT_EQ(copy->category(1)[0], 0);
    EXPECT_EQ(copy->category(3)[Database::MayorBalance::kSum], 4000);
    EXPECT_EQ(copy->total(), 3750);
    EXPECT_EQ(copy->rate(), 15);
}

TEST_F(SyncTownBodiesTest, ASovereignsTargetsFillTheClientsEntriesAndItsRatiosStayWithinOne)
{
    // A world of its own with three towns in one region, so that the sovereign has three entries.
    // It is declared before both sovereigns and so outlives them, as they refer to its towns.
    TestSupport::TestWorld region;
    region.town({.region = 4}).town({.region = 4}).town({.region = 4});
    auto sovereign = Core::makeRef<Database::Sovereign>();
    sovereign->initialize(0, &region.world(), 4);
    // The previous ratio stays at 1, which is why 0.25 is followed by 1.0 in the body.
    sovereign->setRatioKeepPrevious(0.25f);
    for (std::uint32_t i = 0; i < 3; ++i) {
        sovereign->setEntryTarget(i, 2.0f + static_cast<float>(i));
    }
    // The copy has two towns against the server's three. The targets 2 and 3 fill its entries, and
    // the third is read but has no entry to go to.
    auto copy = Core::makeRef<Database::Sovereign>();
    copy->addTown(&region.townAt(0));
    copy->addTown(&region.townAt(1));

    const std::vector<std::uint8_t> bytes = writeBody(m_translation, *sovereign, kBody);
    EXPECT_EQ(bytes, Bytes()
                         .u32(0x3)
                         .u32(floatBits(0.25f))
                         .u32(floatBits(1.0f))
                         .u8(3)
                         .u32(floatBits(2.0f))
                         .u32(floatBits(3.0f))
                         .u32(floatBits(4.0f))
                         .get());
    applyBody(m_translation, *copy, bytes, kBody);
    EXPECT_EQ(copy->ratio(), 0.25f);
    EXPECT_EQ(copy->previousRatio(), 1.0f);
    ASSERT_EQ(copy->towns().size(), 2u);
    EXPECT_EQ(copy->getEntryTarget(0), 2.0f);
    EXPECT_EQ(copy->getEntryTarget(1), 3.0f);

    // Ratios out of range are accepted and limited to 0 and 1: -3 becomes 0 and 1.5 becomes 1.
    const auto outOfRange = Bytes().u32(0x1).u32(floatBits(-3.0f)).u32(floatBits(1.5f));
    applyBody(m_translation, *copy, outOfRange.get(), kBody);
    EXPECT_EQ(copy->ratio(), 0.0f);
    EXPECT_EQ(copy->previousRatio(), 1.0f);
    // The count announces three targets, but a single float follows. Unlike a ratio out of range,
    // this is a body cut short and is refused.
    EXPECT_TRUE(checkBody(m_translation, *copy, Bytes().u32(0x2).u8(3).u32(0).get(), kBody).failed);
    SyncTest::expectDamageHarmless(m_translation, *copy, bytes, kBody);
}

// The world's two parts, each walked without count or id.
constexpr auto kSites = [](Database::World& world, auto& walker) {
    // The walker's type is left open, so the same lambda serves for writing, checking and
    // applying. This keeps the order of the members the same on both sides.
    Database::SyncBody<Database::World>::sites(world, walker);
};
constexpr auto kResearch = [](Database::World& world, auto& walker) {
    Database::SyncBody<Database::World>::research(world, walker);
};

// Unlike the town tests, server and client are two separate worlds here, because the bodies belong
// to the world itself. The Translation is declared last and so is destroyed before both of them.
class SyncWorldPartsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Both marker lists need room for the sites the tests use, the highest being 40. The sets
        // keep 32 sites to a word, so 64 markers take up words 0 and 1.
        for (Database::World* world : {m_server.get(), m_client.get()}) {
            world->markerIndex().grow({}, 64);
        }
    }

    Database::WorldOwner m_server{Core::makeRef<Database::World>()};
    Database::WorldOwner m_client{Core::makeRef<Database::World>()};
    Shared::Translation m_translation;
};

TEST_F(SyncWorldPartsTest, TheSitePartCarriesValuesMarkersTownBytesAndSetsAndEmptiesTheChangedSets)
{
    Database::TownMarkerIndex& index = m_server->markerIndex();
    // Values 3 and 19, the latter the last of the twenty, so the end of the list is covered.
    index.worldValues()[3] = 77;
    index.worldValues()[19] = 5;
    // Sites 2 and 40 lie in different words of the set of changed towns. Both words must be sent,
    // followed by the markers in ascending order of sites.
    index.setMarker(2, 0x0800);
    index.setMarker(40, 0x1234);
    // The second set names the towns whose bytes are sent. Without its bit 7, the byte 4 set in
    // the next line would not be in the body.
    index.secondSet().set(7);
    index.townBytes()[7] = 4;
    m_server->researchSites().set(10);
    m_server->researchedSites().set(200);
    m_server->thirdSites().set(99);
    index.markChanged(0x3F);

    const std::vector<std::uint8_t> bytes = writeBody(m_translation, *m_server, kSites);
    // Writing deals with the sets in two ways. The set of changed towns is a list of work and is
    // emptied; the research sets are lasting facts, so just their marks are cleared and their
    // sites remain.
    EXPECT_EQ(index.changeWord(), 0u);
    EXPECT_TRUE(index.changedTowns().isEmpty());
    EXPECT_EQ(index.changedTowns().words(), (std::array<std::uint32_t, 8>{}));
    EXPECT_EQ(index.changedTowns().changedWords(), 0x03) << "the emptied words go out as 0 next time";
    EXPECT_EQ(index.secondSet().changedWords(), 0x01);
    EXPECT_EQ(m_server->researchSites().changedWords(), 0);
    EXPECT_TRUE(m_server->researchSites().contains(10));

    Database::World& client = *m_client;
    applyBody(m_translation, client, bytes, kSites);
    EXPECT_EQ(client.markerIndex().worldValues(), index.worldValues());
    EXPECT_EQ(client.markerIndex().marker(2), 0x0800);
    EXPECT_EQ(client.markerIndex().marker(40), 0x1234);
    EXPECT_EQ(client.markerIndex().townBytes()[7], 4);
    EXPECT_EQ(client.researchSites().words(), m_server->researchSites().words());
    EXPECT_EQ(client.researchedSites().words(), m_server->researchedSites().words());
    EXPECT_EQ(client.thirdSites().words(), m_server->thirdSites().words());
    EXPECT_FALSE(client.researchSites().isEmpty());
    // The copy keeps the bits of the six parts it has received. They are masked, so that other
    // bits of the word do not matter here.
    EXPECT_EQ(client.markerIndex().changeWord() & 0x3F, 0x3Fu);

    // The next markers part carries the emptied words as 0, and no marker follows them.
    index.markChanged(Database::TownMarkerIndex::kMarkersChanged);
    const std::vector<std::uint8_t> next = writeBody(m_translation, *m_server, kSites);
    // The mask 0x03 names two words, both 0. Without them a client that still held sites 2 and 40
    // in its set would expect two markers that are not sent.
    EXPECT_EQ(next, Bytes().u32(0x2).u8(0x03).u32(0).u32(0).get());
    applyBody(m_translation, client, next, kSites);
    EXPECT_TRUE(client.markerIndex().changedTowns().isEmpty());
    SyncTest::expectDamageHarmless(m_translation, client, bytes, kSites);
}

TEST_F(SyncWorldPartsTest, TheMarkersFollowTheClientsOwnSetOverlaidByTheChangedWordsAndEmptyIt)
{
    Database::World& client = *m_client;
    // Stands for a site the client has in its set and the body does not mention, since the mask
    // below names word 0 alone.
    client.markerIndex().setMarker(33, 1); // the client's set holds site 33 in word 1
    // Word 0 arrives with site 2 and word 1 keeps site 33, so two markers are due. They are
    // assigned in ascending order: 0xAAAA to site 2 and 0xBBBB to site 33.
    const auto bytes = Bytes().u32(0x2).u8(0x01).u32(1u << 2).u16(0xAAAA).u16(0xBBBB);
    applyBody(m_translation, client, bytes.get(), kSites);
    EXPECT_EQ(client.markerIndex().marker(2), 0xAAAA);
    EXPECT_EQ(client.markerIndex().marker(33), 0xBBBB);

    // Once its markers are read the set is emptied, as the server empties its own after writing.
    EXPECT_TRUE(client.markerIndex().changedTowns().isEmpty());
    // One marker, for site 5. If site 2 or 33 were still in the client's set, the reader would
    // want more markers than the body has.
    const auto next = Bytes().u32(0x2).u8(0x01).u32(1u << 5).u16(0xCCCC);
    applyBody(m_translation, client, next.get(), kSites);
    EXPECT_EQ(client.markerIndex().marker(5), 0xCCCC);
    EXPECT_EQ(client.markerIndex().marker(2), 0xAAAA);
    EXPECT_EQ(client.markerIndex().marker(33), 0xBBBB);
}

TEST_F(SyncWorldPartsTest, AClientReadsAndDropsValuesBeyondItsListsAndRefusesCutSets)
{
    Database::World& client = *m_client;
    // Two pairs of index and value. Index 30 lies beyond the twenty values, so its 9 is read and
    // dropped; the pair after it must still arrive, which shows that the reader stayed in step.
    const auto beyond = Bytes().u32(0x1).u8(2).u8(30).u32(9).u8(4).u32(6);
    applyBody(m_translation, client, beyond.get(), kSites);
    EXPECT_EQ(client.markerIndex().worldValues().size(), 20u);
    EXPECT_EQ(client.markerIndex().worldValues()[4], 6u);

    // Each body announces more than it holds: three values with one given, a mask for words 0 and
    // 7 with one word given, and two sites without a marker.
    const std::vector<std::pair<std::string, Bytes>> cases = {
        {"more values than bytes", Bytes().u32(0x1).u8(3).u8(0).u32(1)},
        {"set mask naming a word not sent", Bytes().u32(0x8).u8(0x81).u32(1)},
        {"marker of a named site missing", Bytes().u32(0x2).u8(0x01).u32(0x3)},
    };
    for (const auto& [name, bytes] : cases) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(checkBody(m_translation, client, bytes.get(), kSites).failed);
    }
}

TEST_F(SyncWorldPartsTest, TheResearchPartCarriesTheBlockUnderTheResearchAndWorldWords)
{
    Database::Research& research = m_server->research();
    // One amount is sent, that of the current item, which is index 1 and so 250. The float goes
    // out as a whole number.
    research.remainingValues = {10.0f, 250.0f, 30.0f};
    research.currentIndex = 1;
    research.secondIndex = 7;
    research.setLevel(9);
    research.valueA = 300;
    research.byteA = 11;
    research.byteB = 12;
    research.valueB = 400;
    research.changeWord = 0x3F;
    // Raises the world's state flag, which travels in this part as well. Its mark joins the six
    // research bits 0x3F as 0x40, so one word of 0x7F covers both.
    m_server->raiseStateFlag(Database::World::kConvoySpeedsFlag);
    // The client needs a list with the current item in it to store the amount. Zeros make it
    // visible that 10 and 30 stay on the server.
    m_client->research().remainingValues = {0.0f, 0.0f, 0.0f};

    const std::vector<std::uint8_t> bytes = writeBody(m_translation, *m_server, kResearch);
    EXPECT_EQ(bytes, Bytes()
                         .u32(0x7F)
                         .u8(1)
                         .u8(7)
                         .u32(250)
                         .u8(9)
                         .u16(300)
                         .u8(11)
                         .u8(12)
                         .u16(400)
                         .u16(Database::World::kConvoySpeedsFlag)
                         .get());
    // The two sources of the combined word are cleared one by one: the world's own word and the
    // word of the research.
    EXPECT_EQ(m_server->changeBits(), 0u);
    EXPECT_EQ(research.changeWord, 0u);

    applyBody(m_translation, *m_client, bytes, kResearch);
    const Database::Research& copy = m_client->research();
    EXPECT_EQ(copy.currentIndex, 1);
    EXPECT_EQ(copy.secondIndex, 7);
    EXPECT_EQ(copy.remainingValues, (std::vector<float>{0.0f, 250.0f, 0.0f}));
    EXPECT_EQ(copy.level, 9);
    // The root is not in the body; the client works it out from the level it receives, here 3 from
    // 9.
    EXPECT_EQ(copy.levelRoot, 3.0f);
    EXPECT_EQ(copy.valueA, 300);
    EXPECT_EQ(copy.byteA, 11);
    EXPECT_EQ(copy.byteB, 12);
    EXPECT_EQ(copy.valueB, 400);
    EXPECT_EQ(m_client->stateFlags(), Database::World::kConvoySpeedsFlag);
    SyncTest::expectEveryPrefixRefused(m_translation, *m_client, bytes, kResearch);

    // No current item: the amount is 0 and an applier stores none.
    research.currentIndex = Database::Research::kNone;
    research.changeWord = Database::Research::kItemChanged;
    const std::vector<std::uint8_t> idle = writeBody(m_translation, *m_server, kResearch);
    // The form stays the same without a current item: 0xFF for the index, the second index, and an
    // amount of 0 that keeps the reader in step.
    EXPECT_EQ(idle, Bytes().u32(0x1).u8(0xFF).u8(7).u32(0).get());
    applyBody(m_translation, *m_client, idle, kResearch);
    // The index 0xFF must not be used to reach into the list. The 250 of the earlier item also
    // stays, as the 0 belongs to no item.
    EXPECT_EQ(m_client->research().remainingValues, (std::vector<float>{0.0f, 250.0f, 0.0f}));
    SyncTest::expectDamageHarmless(m_translation, *m_client, bytes, kResearch);
}

} // namespace
