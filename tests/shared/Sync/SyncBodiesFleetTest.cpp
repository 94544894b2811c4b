// The change-synchronisation bodies of the fleet: convoys, ships, captains, cart trains, route
// logic and the goods containers (cargo, markets, office storage). Each bit carries its own
// members and nothing else; the readers keep the records' own rules (totals, skill ranges) and
// refuse every shortened body.
#include "SyncBodyHarness.h"
#include "database/Fleet/Captain.h"
#include "database/Fleet/Convoy.h"
#include "database/Fleet/Ship.h"
#include "database/Fleet/Trek.h"
#include "database/Towns/Town.h"
#include "database/Trade/AutoTradeLogic.h"
#include "database/Trade/GoodsContainer.h"
#include "database/Trade/LimitedContainer.h"
#include "database/Trade/TradeContainer.h"
#include "support/Bytes.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <string>
#include <type_traits>
#include <vector>

namespace {

using Database::AutoTradeLogic;
using Database::Captain;
using Database::Convoy;
using Database::GoodsContainer;
using Database::LimitedContainer;
using Database::ProductionEntry;
using Database::Ship;
using Database::TradeContainer;
using Database::Trek;
using SyncTest::expectEachBitCarriesItsMembers;
using SyncTest::Member;
using SyncTest::roundTrip;
using TestSupport::Bytes;

// Gives the exact bit pattern, so an expected stream compares floats bit for bit. Byte comparisons
// below would otherwise depend on how a float is printed or rounded.
std::uint32_t bits(float value) { return std::bit_cast<std::uint32_t>(value); }

// The index is the one thing set on this town, which is enough for a convoy whose body holds a
// town as a single byte.
Core::RefPtr<Database::Town> townWithIndex(std::uint8_t index)
{
    auto town = Core::makeRef<Database::Town>();
    town->index = index;
    return town;
}

// Each value differs from its neighbours, so two fields swapped in the body show up in the
// expected bytes. The setters leave change bits behind; a test that wants a certain word clears
// them first.
Core::RefPtr<Convoy> filledConvoy()
{
    auto convoy = Core::makeRef<Convoy>();
    convoy->setState(7);
    convoy->setMode(9);
    convoy->setValuesOP(300, 400);
    convoy->setFlags(0x9, true);
    convoy->setByteN(5);
    // The handle from townWithIndex is a temporary that ends with this statement. What the tests
    // look for afterwards is the number 12, written as one byte under bit 0x20.
    convoy->setTownIndex(townWithIndex(12).get());
    convoy->setCondition(80);
    return convoy;
}

// Values that a new ship would also have could not show that they travelled, so a member added
// here needs a value of its own. The speed has a fraction, so a reader that cut it to a whole
// number would be noticed.
Core::RefPtr<Ship> filledShip()
{
    auto ship = Core::makeRef<Ship>();
    ship->setFlag(true);
    ship->setValueR(12500);
    ship->setHitPoints(40250);
    ship->setSpeed(3.5f);
    ship->setValueQ(9000);
    return ship;
}

Core::RefPtr<Trek> filledTrek()
{
    auto trek = Core::makeRef<Trek>();
    trek->setNoticeFlags(3);
    trek->setFlags(4);
    trek->setCounts(6, 2, 1);
    return trek;
}

// A last round with every sum, a load and a best stop, and a start time.
Core::RefPtr<AutoTradeLogic> filledLogic()
{
    // The round is built in order: stops and sums first, then finishRound. The tests read the
    // results through Round::Last, so sums added after finishRound would not be among them.
    auto logic = Core::makeRef<AutoTradeLogic>();
    logic->setPreviousStop(0);
    logic->setCurrentStop(1);
    logic->recordStop(60, 100, 500, 3);
    std::uint32_t amount = 10;
    // The amounts run 10, 110, 210 and so on, a different one for each sum, so that no two can be
    // swapped unnoticed. The loop ends at Count, so a sum added to the enum is filled too, but the
    // profit worked out by hand below would then need a new look.
    for (std::uint8_t value = 0; value < static_cast<std::uint8_t>(AutoTradeLogic::Value::Count); ++value) {
        logic->addToValue(static_cast<AutoTradeLogic::Value>(value), amount);
        amount += 100;
    }
    logic->finishRound(1000);
    logic->setStartTime(77);
    return logic;
}

// The five values count up from first, so 1.5 gives 1.5, 2.5, 3.5, 4.5 and 5.5, and a shifted
// value is visible. The changed flag picks the form in which the order travels: whole when set,
// amount only when not.
ProductionEntry order(std::uint32_t good, std::uint32_t value, float first, bool changed)
{
    ProductionEntry entry;
    entry.good = good;
    entry.value = value;
    entry.values = {first, first + 1, first + 2, first + 3, first + 4};
    entry.valuesChanged = changed ? 1 : 0;
    return entry;
}

// Fills the market's own fields and its goods. The three production entries are chosen so that
// each of the three forms of a demand order occurs once in the body.
Core::RefPtr<TradeContainer> filledMarket()
{
    auto market = Core::makeRef<TradeContainer>();
    // A new market starts with every bit of its second word set. Both words are cleared before the
    // setters run, so that the bits left at the end are those of the values set below.
    market->clearChangeBits();
    market->clearSecondChangeBits();
    market->setCountA(2, 11);
    market->setCountB(2, 12);
    market->setStockThresholds(2, {1, 2, 3, 4});
    market->setFlagByte(1);
    market->setCountValue(900);
    market->setValueA(80);
    market->setValueB(70);
    market->setSailors(33);
    for (std::uint32_t i = 0; i < 3; ++i) {
        market->setThreeValue(i, 5 + i);
    }
    market->setSmallValue(0xFFFE);
    // Entry 0 goes out whole, entry 1 with its amount alone because its values are not marked as
    // changed, and entry 2 as empty because good 25 lies at or above kEmpty.
    market->setProductionEntry(0, order(4, 100, 1.5f, true));
    market->setProductionEntry(1, order(6, 50, 7.0f, false));
    market->setProductionEntry(2, order(25, 0, 0.0f, false));
    market->setGoods(1, 10, 2.0f);
    return market;
}

// The limits are for goods 2 and 7, which gives the limit word 1 << 2 | 1 << 7 = 0x84. Good 7 has
// a limit but no goods, so the limit word and the goods word differ and cannot be mistaken for
// each other.
Core::RefPtr<LimitedContainer> filledStorage()
{
    auto storage = Core::makeRef<LimitedContainer>();
    storage->setLimit(2, 100);
    storage->setLimit(7, 5);
    storage->setGoods(2, 30, 1.5f);
    return storage;
}

// Compares whole bodies byte for byte: the change word first, then the selected fields in
// ascending order of their bits. For 0x41 that is the state 7 from bit 0x1 and the condition 80
// from bit 0x40, six bytes in all.
TEST(SyncBodiesFleet, AConvoyWritesTheFieldsItsBitsSelectAndNothingElse)
{
    struct Case {
        std::uint32_t bits;
        Bytes expected;
    };
    const Case cases[] = {
        {0x0, Bytes().u32(0)},
        {0x8, Bytes().u32(0x8).u16(0x9)},
        {0x41, Bytes().u32(0x41).u8(7).u8(80)},
        // Bits no field belongs to travel in the word alone.
        {0x80, Bytes().u32(0x80)},
        {0x7F, Bytes().u32(0x7F).u8(7).u8(9).u16(300).u16(400).u16(0x9).u8(5).u8(12).u8(80)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bits);
        Shared::Translation translation;
        const auto convoy = filledConvoy();
        // Bits left by the setters must go first, since markChanged adds to the word. Without this
        // the case 0x0 would not give a body of the bare word.
        convoy->clearChangeBits();
        convoy->markChanged(c.bits);
        const auto copy = Core::makeRef<Convoy>();
        EXPECT_EQ(TestSupport::hex(roundTrip(translation, *convoy, *copy)), TestSupport::hex(c.expected));
    }
}

// Each list pairs a bit with a getter for every member that travels under it. Members sharing a
// bit are listed once each with the same bit, as values O and P are under 0x4. The harness gets
// the fill function instead of a finished record, so it can make filled records itself.
TEST(SyncBodiesFleet, EachBitOfAMovingRecordCarriesItsOwnMembers)
{
    Shared::Translation translation;
    {
        SCOPED_TRACE("convoy");
        expectEachBitCarriesItsMembers<Convoy>(translation, filledConvoy, {
            {0x1, "state", [](const Convoy& c) { return c.state(); }},
            {0x2, "mode", [](const Convoy& c) { return c.mode(); }},
            {0x4, "value O", [](const Convoy& c) { return c.valueO(); }},
            {0x4, "value P", [](const Convoy& c) { return c.valueP(); }},
            {0x8, "flag word", [](const Convoy& c) { return c.flagWord(); }},
            {0x10, "byte N", [](const Convoy& c) { return c.byteN(); }},
            {0x20, "town index", [](const Convoy& c) { return c.townIndex(); }},
            {0x40, "condition", [](const Convoy& c) { return c.condition(); }},
        });
    }
    {
        SCOPED_TRACE("ship");
        expectEachBitCarriesItsMembers<Ship>(translation, filledShip, {
            {0x1, "flag", [](const Ship& s) { return s.flag(); }},
            {0x2, "crew", [](const Ship& s) { return s.valueR(); }},
            {0x4, "hit points", [](const Ship& s) { return s.hitPoints(); }},
            {0x8, "speed", [](const Ship& s) { return s.speed(); }},
            {0x10, "value Q", [](const Ship& s) { return s.valueQ(); }},
        });
    }
    {
        SCOPED_TRACE("cart train");
        expectEachBitCarriesItsMembers<Trek>(translation, filledTrek, {
            {0x1, "byte Y", [](const Trek& t) { return t.noticeFlags(); }},
            {0x2, "byte Z", [](const Trek& t) { return t.flags(); }},
            {0x4, "carts", [](const Trek& t) { return t.cartCount(); }},
            {0x8, "guards", [](const Trek& t) { return t.guardCount(); }},
            {0x10, "battles", [](const Trek& t) { return t.battleCount(); }},
        });
    }
    {
        SCOPED_TRACE("captain");
        expectEachBitCarriesItsMembers<Captain>(
            translation,
            [] {
                // The skills are fractions that a float holds exactly, so they can be compared for
                // equality after the trip.
                auto captain = Core::makeRef<Captain>();
                // The loop runs to kSkillCount and not to the end of this array, so a further
                // skill needs a further number here.
                const float skills[] = {1.5f, 2.25f, 4.0f, 0.5f};
                for (std::uint32_t skill = 0; skill < Captain::kSkillCount; ++skill) {
                    captain->setSkill(skill, skills[skill]);
                }
                return captain;
            },
            {
                {0x1, "skill 0", [](const Captain& c) { return c.getSkill(0); }},
                {0x1, "skill 1", [](const Captain& c) { return c.getSkill(1); }},
                {0x1, "skill 2", [](const Captain& c) { return c.getSkill(2); }},
                {0x1, "skill 3", [](const Captain& c) { return c.getSkill(3); }},
            });
    }
    {
        SCOPED_TRACE("route logic");
        using Value = AutoTradeLogic::Value;
        using Round = AutoTradeLogic::Round;
        // The list is a vector and not a braced argument because the sums are appended in a loop.
        // All results of a round share bit 0x1; the start time has a bit of its own and must stay
        // behind when only the round is sent.
        std::vector<Member<AutoTradeLogic>> members = {
            {0x1, "duration", [](const AutoTradeLogic& l) { return l.lastRoundDuration(); }},
            {0x1, "load", [](const AutoTradeLogic& l) { return l.lastAverageLoad(); }},
            {0x1, "best load", [](const AutoTradeLogic& l) { return l.bestLoad(Round::Last); }},
            {0x1, "best stop", [](const AutoTradeLogic& l) { return l.bestStop(Round::Last); }},
            {0x1, "profit", [](const AutoTradeLogic& l) { return l.profit(); }},
            {0x2, "start", [](const AutoTradeLogic& l) { return l.startTime(); }},
        };
        for (std::uint8_t value = 0; value < static_cast<std::uint8_t>(Value::Count); ++value) {
            // The index is captured by value because the getter runs after the loop has moved on.
            // A reference would leave all the getters with a dead variable.
            members.push_back({0x1, "sum", [value](const AutoTradeLogic& l) {
                                   return l.value(static_cast<Value>(value), Round::Last);
                               }});
        }
        expectEachBitCarriesItsMembers<AutoTradeLogic>(translation, filledLogic, members);
    }
}

TEST(SyncBodiesFleet, TheRouteLogicsRoundIsTwelveWordsAndAByte)
{
    Shared::Translation translation;
    const auto logic = filledLogic();
    // The expected size holds only if both bits are set, and here they come from the setters
    // alone, with no call to markChanged. If this fails, the size below says nothing.
    ASSERT_EQ(logic->changeBits(), AutoTradeLogic::kChangeRoundResults | AutoTradeLogic::kChangeStartTime);
    const auto copy = Core::makeRef<AutoTradeLogic>();
    const auto bytes = roundTrip(translation, *logic, *copy);
    // Four bytes of change word, 48 for the twelve words, one more byte, and four for the start
    // time make 57.
    EXPECT_EQ(bytes.size(), 4u + 12 * 4 + 1 + 4);
    // B + D - A - C - E - F of the sums 10, 110, ..., 510.
    EXPECT_EQ(copy->profit(), 110 + 310 - 10 - 210 - 410 - 510);
    // The stop is the last argument of recordStop in filledLogic, and as the round's single stop
    // it is also the best one.
    EXPECT_EQ(copy->bestStop(AutoTradeLogic::Round::Last), 3);
}

// The stream is built by hand, because a captain's own setters might not hold such skills. The
// reader is expected to move a skill to the nearer end of its range and still accept the body.
TEST(SyncBodiesFleet, ACaptainsSkillsStayWithinTheirRangeWhenApplied)
{
    Shared::Translation translation;
    const Bytes stream =
        Bytes().u32(Captain::kChangeSkills).u32(bits(7.5f)).u32(bits(-1.0f)).u32(bits(2.0f)).u32(bits(3.25f));
    const auto captain = Core::makeRef<Captain>();
    const SyncTest::Read read = SyncTest::apply(translation, *captain, stream.get());
    // A skill out of range is not a damaged body. Here 7.5 becomes kMaxSkill and -1 becomes 0,
    // while 2 and 3.25 pass unchanged.
    EXPECT_FALSE(read.failed);
    EXPECT_EQ(captain->getSkill(0), Captain::kMaxSkill);
    EXPECT_EQ(captain->getSkill(1), 0.0f);
    EXPECT_EQ(captain->getSkill(2), 2.0f);
    EXPECT_EQ(captain->getSkill(3), 3.25f);
}

// The reader has to replace amounts and keep the total in step. A copy that already holds goods is
// used, since on an empty one adding and replacing would look the same.
TEST(SyncBodiesFleet, AGoodsContainerTakesAmountsThroughItsTotal)
{
    Shared::Translation translation;
    const auto cargo = Core::makeRef<GoodsContainer>();
    cargo->setGoods(3, 40, 2.5f);
    cargo->setGoods(19, 7, 1.25f);
    cargo->setCapacity(500);
    const auto copy = Core::makeRef<GoodsContainer>();
    // Good 3 is in both containers and good 5 in the copy alone. The copy starts at a total of 16;
    // replacing 10 by 40 and adding 7 of good 19 gives 40 + 6 + 7 = 53.
    copy->setGoods(3, 10, 9.0f);
    copy->setGoods(5, 6, 1.0f);
    const auto bytes = roundTrip(translation, *cargo, *copy);
    // The low twenty bits of the word stand for goods 0 to 19 and bit 20 for the capacity. Each
    // marked good sends its amount and then its price, in ascending order of goods, and the
    // capacity comes last.
    EXPECT_EQ(TestSupport::hex(bytes), TestSupport::hex(Bytes()
                                                           .u32(0x100000 | 1u << 19 | 1u << 3)
                                                           .u32(40)
                                                           .u32(bits(2.5f))
                                                           .u32(7)
                                                           .u32(bits(1.25f))
                                                           .u32(500)));
    EXPECT_EQ(copy->amount(3), 40u);
    EXPECT_EQ(copy->price(3), 2.5f);
    EXPECT_EQ(copy->amount(19), 7u);
    EXPECT_EQ(copy->amount(5), 6u) << "a good without its bit is left alone";
    EXPECT_EQ(copy->total(), 53u);
    EXPECT_EQ(copy->capacity(), 500u);
}

// The price is read in any case, so the stream stays in step, but a price of -0.1 or less is not
// stored. The mark belongs to the range that keeps the old price; -0.05 lies above it and is taken
// although it is negative.
TEST(SyncBodiesFleet, AReceivedPriceAtOrBelowTheKeepMarkLeavesTheStoredPrice)
{
    struct Case {
        float received;
        float stored;
    };
    const Case cases[] = {{-1.0f, 3.0f}, {-0.1f, 3.0f}, {-0.05f, -0.05f}, {0.0f, 0.0f}, {4.5f, 4.5f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.received);
        Shared::Translation translation;
        const auto copy = Core::makeRef<GoodsContainer>();
        // The old amount 9 and price 3 differ from the received ones. The amount must become 5 in
        // each case, also where the price is kept, and the total must drop from 9 to 5 with it.
        copy->setGoods(0, 9, 3.0f);
        const Bytes stream = Bytes().u32(1).u32(5).u32(bits(c.received));
        EXPECT_FALSE(SyncTest::apply(translation, *copy, stream.get()).failed);
        EXPECT_EQ(copy->price(0), c.stored);
        EXPECT_EQ(copy->amount(0), 5u);
        EXPECT_EQ(copy->total(), 5u);
    }
}

// A market has two change words, one for its own fields and one for its goods. The goods word is
// written even when it is 0, since the reader expects it after the market's own members.
TEST(SyncBodiesFleet, AMarketWithOnlyAChangedDemandOrderStillCarriesItsGoodsWord)
{
    Shared::Translation translation;
    const auto market = Core::makeRef<TradeContainer>();
    // The same good and amount are set twice, so the second call changes nothing but the values.
    // Both words are cleared in between, and what is sent stems from the second call.
    market->setProductionEntry(1, order(4, 100, 1.0f, true));
    market->clearChangeBits();
    ASSERT_EQ(market->secondChangeBits(), 0xFFFFFFFFu) << "a new market has every bit of its own word";
    market->clearSecondChangeBits();
    // The values start at 2, so the five floats in the body are 2, 3, 4, 5 and 6. The values of
    // the first call, from 1, must not appear.
    market->setProductionEntry(1, order(4, 100, 2.0f, true));
    const auto copy = Core::makeRef<TradeContainer>();
    const auto bytes = roundTrip(translation, *market, *copy);
    const Bytes expected = Bytes()
                               .u32(TradeContainer::kFirstProductionChanged << 1)
                               .u8(4)
                               .u32(100)
                               .u32(bits(2.0f))
                               .u32(bits(3.0f))
                               .u32(bits(4.0f))
                               .u32(bits(5.0f))
                               .u32(bits(6.0f))
                               .u32(0);
    EXPECT_EQ(TestSupport::hex(bytes), TestSupport::hex(expected));
    EXPECT_EQ(market->secondChangeBits(), 0u);
    // Writing clears the entry's own flag as well as the word. Were it left set, the next change
    // of the amount would send all five values again.
    EXPECT_EQ(market->productionEntry(1).valuesChanged, 0) << "the order's values are sent";
    EXPECT_EQ(copy->productionEntry(1).good, 4u);
    EXPECT_EQ(copy->productionEntry(1).values, market->productionEntry(1).values);
}

// An order has three forms, told apart by the first byte. Below kEmpty it is a good, followed by
// amount and values, 25 bytes in all; 20 stands alone for an empty order; 255 announces the amount
// by itself, five bytes.
TEST(SyncBodiesFleet, ADemandOrderTravelsInTheFormItsStateGives)
{
    struct Case {
        std::string name;
        ProductionEntry sent;
        Bytes form;
        ProductionEntry applied; // onto an order of good 9, amount 1, values from 9
    };
    // What the receiver holds beforehand differs from the sent orders in good, amount and values.
    // Each part a form leaves out can therefore be seen to stay.
    const ProductionEntry before = order(9, 1, 9.0f, false);
    const Case cases[] = {
        {"empty", order(25, 3, 0.0f, true), Bytes().u8(20), [&] {
             // Good 25 is sent as 20, and that is the value the receiver stores. The sent amount 3
             // is not in the body, so the old amount 1 and the old values remain.
             ProductionEntry e = before;
             e.good = 20;
             return e;
         }()},
        {"changed", order(4, 100, 1.0f, true),
         Bytes().u8(4).u32(100).u32(bits(1.0f)).u32(bits(2.0f)).u32(bits(3.0f)).u32(bits(4.0f)).u32(bits(5.0f)),
         order(4, 100, 1.0f, false)},
        // The receiver keeps its good and values and takes the amount still wanted.
        {"amount only", order(4, 100, 1.0f, false), Bytes().u8(255).u32(100), [&] {
             // The byte 255 is a marker and must not be stored as a good. The receiver stays at
             // good 9 although the sender's order is for good 4.
             ProductionEntry e = before;
             e.value = 100;
             return e;
         }()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Shared::Translation translation;
        const auto market = Core::makeRef<TradeContainer>();
        market->clearChangeBits();
        market->clearSecondChangeBits();
        market->setProductionEntry(0, c.sent);
        const auto copy = Core::makeRef<TradeContainer>();
        copy->setProductionEntry(0, before);
        const auto bytes = roundTrip(translation, *market, *copy);
        // The word names the first production entry, the form follows, and the closing 0 is the
        // goods word of a market without changed goods.
        EXPECT_EQ(TestSupport::hex(bytes),
                  TestSupport::hex(Bytes().u32(TradeContainer::kFirstProductionChanged).append(c.form).u32(0)));
        EXPECT_EQ(copy->productionEntry(0), c.applied);
    }
}

TEST(SyncBodiesFleet, AMarketsOwnWordAndItsGoodsTravelTogether)
{
    Shared::Translation translation;
    const auto market = filledMarket();
    const auto copy = Core::makeRef<TradeContainer>();
    // The copy must start with bits set; otherwise finding them cleared after the trip would prove
    // nothing.
    ASSERT_NE(copy->secondChangeBits(), 0u);
    roundTrip(translation, *market, *copy);
    EXPECT_EQ(market->secondChangeBits(), 0u);
    EXPECT_EQ(copy->secondChangeBits(), 0u) << "the market's own word is saved: the copy ends cleared as the market";
    EXPECT_EQ(copy->countA(2), 11);
    EXPECT_EQ(copy->countB(2), 12);
    EXPECT_EQ(copy->stockThresholds(2), (TradeContainer::Thresholds{1, 2, 3, 4}));
    EXPECT_EQ(copy->flagByte(), 1);
    EXPECT_EQ(copy->countValue(), 900u);
    EXPECT_EQ(copy->valueA(), 80u);
    EXPECT_EQ(copy->valueB(), 70u);
    EXPECT_EQ(copy->sailors(), 33u);
    for (std::uint32_t i = 0; i < 3; ++i) {
        EXPECT_EQ(copy->threeValue(i), 5 + i);
    }
    EXPECT_EQ(copy->smallValue(), 0xFFFE);
    // The order arrives whole, but with the changed flag down, so it equals the sent order in all
    // but that flag.
    EXPECT_EQ(copy->productionEntry(0), order(4, 100, 1.5f, false));
    // Just the amount is compared, because this entry travels as amount only and the copy keeps
    // its own good and values.
    EXPECT_EQ(copy->productionEntry(1).value, 50u);
    // The sender holds good 25 and the body says 20. Both count as empty, so the test asks for the
    // range and not for the number.
    EXPECT_GE(copy->productionEntry(2).good, ProductionEntry::kEmpty);
    EXPECT_EQ(copy->amount(1), 10u);
    EXPECT_EQ(copy->capacity(), GoodsContainer::kUnlimited);
}

TEST(SyncBodiesFleet, AnOfficeStoragesLimitsComeBeforeItsGoods)
{
    Shared::Translation translation;
    const auto storage = filledStorage();
    const auto copy = Core::makeRef<LimitedContainer>();
    const auto bytes = roundTrip(translation, *storage, *copy);
    // Two words, each followed by what it selects: 0x84 with the limits 100 and 5, then 0x4 with
    // amount 30 and its price. A reader that took the goods first would read the limits as
    // amounts.
    EXPECT_EQ(TestSupport::hex(bytes),
              TestSupport::hex(Bytes().u32(0x84).u32(100).u32(5).u32(0x4).u32(30).u32(bits(1.5f))));
    EXPECT_EQ(storage->limitChangeBits(), 0u);
    // The limit word behaves differently from a market's own word: the writer's is cleared, but
    // the copy keeps the bits of the limits it has just received.
    EXPECT_EQ(copy->limitChangeBits(), 0x84u);
    EXPECT_EQ(copy->limit(2), 100u);
    EXPECT_EQ(copy->limit(7), 5u);
    EXPECT_EQ(copy->amount(2), 30u);
    EXPECT_EQ(copy->total(), 30u);
}

// Every kind's whole body, each byte short of it refused.
TEST(SyncBodiesFleet, EveryShortenedBodyIsRefused)
{
    Shared::Translation translation;
    // Takes any of the records by its handle and derives the record type from it, so that the
    // reader is a fresh one of the same kind. A container read as another kind would expect other
    // words.
    const auto expectRefused = [&](auto source) {
        using R = std::remove_reference_t<decltype(*source)>;
        // Every bit is set so that the body is as full as this word can make it. A field left out
        // of the body could not be cut short.
        source->markChanged(0xFFFFFFFF);
        const auto bytes = SyncTest::write(translation, *source);
        const auto reader = Core::makeRef<R>();
        SyncTest::expectEveryShortenedBodyRefused(translation, *reader, bytes);
    };
    expectRefused(filledConvoy());
    expectRefused(filledShip());
    expectRefused(filledTrek());
    expectRefused(filledLogic());
    expectRefused(Core::makeRef<Captain>());
    expectRefused(filledStorage());
    expectRefused(filledMarket());
    const auto cargo = Core::makeRef<GoodsContainer>();
    cargo->clear();
    expectRefused(cargo);
}

// Random input may happen to form a valid body, so neither acceptance nor refusal is expected of
// it. Each record is a temporary that lives until its call returns.
TEST(SyncBodiesFleet, ArbitraryBytesAreTakenOrRefusedWithoutHarm)
{
    Shared::Translation translation;
    SyncTest::feedArbitraryBytes(translation, *Core::makeRef<Convoy>(), 16, 1);
    SyncTest::feedArbitraryBytes(translation, *Core::makeRef<Ship>(), 24, 2);
    SyncTest::feedArbitraryBytes(translation, *Core::makeRef<Captain>(), 24, 3);
    SyncTest::feedArbitraryBytes(translation, *Core::makeRef<Trek>(), 16, 4);
    SyncTest::feedArbitraryBytes(translation, *Core::makeRef<AutoTradeLogic>(), 64, 5);
    SyncTest::feedArbitraryBytes(translation, *Core::makeRef<GoodsContainer>(), 64, 6);
    SyncTest::feedArbitraryBytes(translation, *Core::makeRef<TradeContainer>(), 96, 7);
    SyncTest::feedArbitraryBytes(translation, *Core::makeRef<LimitedContainer>(), 64, 8);
}

} // namespace
