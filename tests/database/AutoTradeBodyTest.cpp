// The save bodies of the routes: the route with its stops and their per-good order entries,
// the logic after the route; older layouts of the stop and of the entry, and what checked input
// may not claim.
#include "TestRecords.h"
#include "database/DatabaseTypes.h"
#include "database/Trade/AutoTradeLogic.h"
#include "database/Trade/AutoTradeRoute.h"
#include "database/Trade/OrderEntry.h"
#include "services/serialization/ObjectBytes.h"
#include "support/Bytes.h"
#include "support/RuleValuesDouble.h"

#include <gtest/gtest.h>

#include <bit>
#include <limits>
#include <vector>

namespace {

using Database::AutoTradeLogic;
using Database::AutoTradeRoute;
using Database::AutoTradeStop;
using Database::OrderEntry;
using Serialization::LoadError;
using Serialization::LoadResult;
using TestSupport::Bytes;

// Gives the float's bit pattern, so that expected bytes hold the stored form and not a converted
// number.
std::uint32_t bits(float value) { return std::bit_cast<std::uint32_t>(value); }

// One order entry in a record of its own.
class OrderHolder : public Database::Record<OrderHolder> {
public:
    // The name is what keyOf hashes or looks up for the expected bytes in holder(), so the two
    // must stay the same.
    static constexpr const char* kTypeName = "OrderHolder";
    static constexpr std::uint32_t kTypeVersion = 0;

    template <class Self, class V>
    static void fields(Self& self, V& v, std::uint32_t)
    {
        v.base(self);
        v.field(self.entry);
    }

    OrderEntry entry;
};

// One entry of a stop in a stored layout.
struct EntryForm {
    // Selects the stored form in appendEntry: 0 has integer prices, 1 and 2 have float prices, and
    // all three have 16-bit amounts; from 3 on the amounts take 32 bits.
    std::uint8_t layout = 3;
    float price0 = 0;
    float price1 = 0;
    std::int32_t amount0 = 0;
    std::int32_t amount1 = 0;
};

// Writes the layout byte, both prices, then both amounts. An entry of layout 3 takes 1 + 16 bytes,
// an older one 1 + 12, so a wrong layout byte would shift everything read after it.
Bytes& appendEntry(Bytes& b, const EntryForm& e)
{
    b.u8(e.layout);
    if (e.layout == 0) {
        // The step through a signed integer matters: converting a negative float straight to
        // unsigned is undefined. -80.0f becomes -80 and is stored as 0xFFFFFFB0.
        b.u32(static_cast<std::uint32_t>(static_cast<std::int32_t>(e.price0)));
        b.u32(static_cast<std::uint32_t>(static_cast<std::int32_t>(e.price1)));
    } else {
        b.u32(bits(e.price0)).u32(bits(e.price1));
    }
    if (e.layout < 3) {
        // Only the low 16 bits are kept: -3 is stored as 0xFFFD, and the loader has to extend the
        // sign to get -3 back.
        b.u16(static_cast<std::uint16_t>(e.amount0)).u16(static_cast<std::uint16_t>(e.amount1));
    } else {
        b.u32(static_cast<std::uint32_t>(e.amount0)).u32(static_cast<std::uint32_t>(e.amount1));
    }
    return b;
}

// A stop's fields in the route body, with a null town unless the town's reference is given.
struct StopFields {
    // Holds the complete bytes of the town's reference, record included; empty stands for null.
    std::vector<std::uint8_t> town;
    std::uint8_t layout = AutoTradeStop::kLayoutVersion;
    std::uint8_t flagA = 1;
    std::uint8_t flagB = 0;
    // Maps a position to a good and has to hold each of 0 to 19 once. The two arrays below are
    // indexed by the good itself, not by its position.
    std::array<std::uint32_t, 20> order = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19};
    std::array<std::uint32_t, 20> activity = {};
    std::array<EntryForm, 20> entries = {};
};

// Writes one stop as it stands inside a route: reference, layout, town, two flags, then order,
// activity and entries, each led by its count of 20. The stop's layout and the layout of each
// entry are independent, which lets tests mix old and new ones.
Bytes& appendStop(Bytes& b, std::uint32_t reference, const StopFields& stop)
{
    b.u32(reference).u8(stop.layout);
    b.u8(0);
    if (stop.town.empty()) {
        // A null reference is this single value, with no record after it.
        b.u32(0xFFFFFFFF);
    } else {
        b.append(stop.town);
    }
    b.u8(stop.flagA).u8(stop.flagB);
    b.u32(20);
    for (const std::uint32_t good : stop.order) {
        b.u32(good);
    }
    b.u32(20);
    for (const std::uint32_t value : stop.activity) {
        b.u32(value);
    }
    b.u32(20);
    for (const EntryForm& entry : stop.entries) {
        appendEntry(b, entry);
    }
    return b;
}

// The route part of a body: body head, stops, name "Ab", options 9.
Bytes& appendRoutePart(Bytes& b, std::uint32_t id, const std::vector<StopFields>& stops)
{
    b.u8(0).u32(id);
    b.u8(0).u32(static_cast<std::uint32_t>(stops.size()));
    // The route itself has 0x31000001, so its stops are numbered from the next value on, in the
    // order they are written.
    std::uint32_t reference = 0x31000002;
    for (const StopFields& stop : stops) {
        appendStop(b, reference++, stop);
    }
    // The name's length 3 counts the terminator: A, b and zero.
    return b.u8(0).u32(3).u16(u'A').u16(u'b').u16(0).u32(9);
}

class AutoTradeBodyTest : public RecordTest::RecordFixture {
protected:
    void SetUp() override
    {
        RecordFixture::SetUp();
        Database::registerDatabaseTypes(*Serialization::TypeLibrary::instance());
        // OrderHolder exists only in this file, so the registration of the database types cannot
        // cover it.
        Serialization::TypeLibrary::instance()->registerType<OrderHolder>();
    }

    static std::vector<std::uint8_t> save(const Core::ReferencedObject* object)
    {
        std::vector<std::uint8_t> bytes;
        Serialization::saveObjectToBytes(bytes, object);
        return bytes;
    }

    // Builds the complete bytes of a route with id 5. Tests that save a route must give it the
    // same id, name and options to match.
    static Bytes routeBody(const std::vector<StopFields>& stops)
    {
        Bytes b;
        b.u32(keyOf("AutoTradeRoute")).u8(0).u32(0x31000001);
        // appendRoutePart returns a reference to the local b, so a plain return would copy it; the
        // move hands its content over.
        return std::move(appendRoutePart(b, 5, stops));
    }

    // Wraps one entry in the record head of an OrderHolder with id 1, so that a single entry can
    // be saved and loaded without a whole stop.
    static Bytes holder(const EntryForm& entry)
    {
        Bytes b;
        b.u32(keyOf("OrderHolder")).u8(0).u32(0x31000001).u8(0).u32(1);
        return std::move(appendEntry(b, entry));
    }
};

TEST_F(AutoTradeBodyTest, OrderEntryIsWrittenAsLayout3AndSixteenBytes)
{
    auto holding = Core::makeRef<OrderHolder>();
    holding->setId(1);
    holding->entry = {0.9f, -1.1f, -7, 0x7FFF};
    // Comparing hex texts makes a failure show the differing bytes. In this layout 0x7FFF is
    // written as the plain number 32767.
    EXPECT_EQ(TestSupport::hex(save(holding.get())), TestSupport::hex(holder({3, 0.9f, -1.1f, -7, 0x7FFF})));
}

TEST_F(AutoTradeBodyTest, OlderOrderEntryLayoutsAreConvertedOnLoad)
{
    constexpr float kInfinity = std::numeric_limits<float>::infinity();
    constexpr float kLargest = std::numeric_limits<float>::max();
    // In layouts before 3 an amount of 0x7FFF turns into this value on load; in layout 3 it stays
    // 32767.
    constexpr std::int32_t kUnlimited = std::numeric_limits<std::int32_t>::max();
    struct Case {
        const char* what;
        EntryForm stored;
        OrderEntry loaded;
    };
    // Layout 1 replaces an infinite or largest finite price by 0.9 for the first and 1.1 for the
    // second, keeping the sign; 3.0e38 lies just below the largest float and stays as it is. Later
    // layouts keep their prices.
    const Case cases[] = {
        {"layout 3 as stored", {3, 0.5f, 2.0f, 0x7FFF, -3}, {0.5f, 2.0f, 0x7FFF, -3}},
        {"layout 2: narrow amounts", {2, 0.5f, 2.0f, 0x7FFF, -3}, {0.5f, 2.0f, kUnlimited, -3}},
        {"layout 1: infinite prices", {1, kInfinity, -kInfinity, 1, 0x7FFF}, {0.9f, -1.1f, 1, kUnlimited}},
        {"layout 1: the other signs", {1, -kInfinity, kInfinity, 0, 0}, {-0.9f, 1.1f, 0, 0}},
        {"layout 1: the largest finite", {1, kLargest, -kLargest, 0, 0}, {0.9f, -1.1f, 0, 0}},
        {"layout 1: finite prices stay", {1, 3.0e38f, -0.25f, 0, 0}, {3.0e38f, -0.25f, 0, 0}},
        {"layout 0: integer prices", {0, 50.0f, 80.0f, 0x7FFF, -1}, {50.0f, 80.0f, kUnlimited, -1}},
        {"a newer layout read by the game as the current", {7, 0.5f, 2.0f, 4, 5}, {0.5f, 2.0f, 4, 5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Game data is loaded without the version check, which is why the entry with layout 7 gets
        // through here.
        Core::RefPtr<OrderHolder> loaded = loadGameData<OrderHolder>(holder(c.stored));
        ASSERT_TRUE(loaded);
        EXPECT_EQ(loaded->entry.price0, c.loaded.price0);
        EXPECT_EQ(loaded->entry.price1, c.loaded.price1);
        EXPECT_EQ(loaded->entry.amount0, c.loaded.amount0);
        EXPECT_EQ(loaded->entry.amount1, c.loaded.amount1);
    }

    Core::RefPtr<OrderHolder> refused;
    // Layout 4 has the same bytes as layout 3 in this helper, so the refusal rests on the number
    // alone.
    EXPECT_EQ(loadChecked(holder({4, 0, 0, 0, 0}), refused).error(), LoadError::NewerVersion);
    EXPECT_FALSE(refused);
}

TEST_F(AutoTradeBodyTest, RouteBodyHoldsItsStopsNameAndOptions)
{
    auto route = Core::makeRef<AutoTradeRoute>();
    route->setId(5);
    route->setName(u"Ab");
    route->setOptions(9);
    // The stop is added with a town and loses it below, so that the body holds a null reference
    // and no town record.
    auto town = Core::makeRef<Database::Town>();
    AutoTradeStop* stop = route->addStop(town.get());
    // The arguments are amount, good and price: 12 of good 3 at 0.75.
    stop->setFirst(12, 3, 0.75f);
    stop->negateSecond(-4, 3);
    stop->setFlagA(false);
    stop->setTown(nullptr);

    StopFields fields;
    fields.flagA = 0;
    // Giving good 3 an order moved it to the front; the other goods keep their sequence behind it.
    fields.order = {3, 0, 1, 2, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19};
    fields.activity[3] = 2;
    // Both halves of the order share the entry of good 3: 0.75 and 12 from the first, -1 and -4
    // from the second.
    fields.entries[3] = {3, 0.75f, -1.0f, 12, -4};
    const Bytes expected = routeBody({fields});
    const std::vector<std::uint8_t> bytes = save(route.get());
    EXPECT_EQ(TestSupport::hex(bytes), TestSupport::hex(expected));

    Core::RefPtr<AutoTradeRoute> loaded;
    ASSERT_TRUE(loadChecked(bytes, loaded).ok());
    EXPECT_EQ(loaded->id(), 5u);
    EXPECT_EQ(loaded->name(), u"Ab");
    EXPECT_EQ(loaded->options(), 9u);
    ASSERT_EQ(loaded->stopCount(), 1u);
    EXPECT_EQ(loaded->stop(0)->activeGoodAt(0), 3u);
    EXPECT_EQ(loaded->stop(0)->getOrder(3, AutoTradeStop::kSecondHalf).code, AutoTradeStop::OrderCode::SecondNegative);
    // Loading must not count as a change, although the same values were set by calls on the saved
    // route.
    EXPECT_EQ(loaded->changeBits(), 0u);
}

TEST_F(AutoTradeBodyTest, LogicBodyIsTheRouteBodyAndThePairsOfTheRound)
{
    auto logic = Core::makeRef<AutoTradeLogic>();
    logic->setId(5);
    logic->setName(u"Ab");
    logic->setOptions(9);
    logic->setPreviousStop(0);
    // Added before the round ends, so the 500 moves to the last value of B; the 6 added to H
    // afterwards stays in the current one.
    logic->addToValue(AutoTradeLogic::Value::B, 500);
    // The only stop of the first round, so 80 is its average and its best, and 0 its best stop;
    // finishRound moves these into the last values.
    logic->recordStop(80, 100, 10, 0);
    logic->finishRound(100);
    logic->addToValue(AutoTradeLogic::Value::H, 6);
    // Belongs to the second round, so the current sum and best load restart at 40 instead of
    // adding to the 80.
    logic->recordStop(40, 100, 150, 1);
    logic->setStartTime(-1000);
    logic->setCurrentStop(1);
    logic->setByteJ(0xAB);

    Bytes expected;
    // The logic has one byte of its own ahead of the route part, which then follows just as in a
    // plain route.
    expected.u32(keyOf("AutoTradeLogic")).u8(0).u32(0x31000001).u8(0);
    appendRoutePart(expected, 5, {});
    // Each pair is led by its count of 2, then the current and the last value.
    expected.u32(2).u32(100).u32(100);                         // round start, last duration
    // A to H, each current and last.
    const std::array<std::array<std::uint32_t, 2>, 8> values = {{{0, 0}, {0, 500}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {6, 0}}};
    for (const auto& value : values) {
        expected.u32(2).u32(value[0]).u32(value[1]);
    }
    expected.u32(2).u32(40).u32(80);                           // load sum, last average
    expected.u32(2).u32(40).u32(80);                           // best load, last best
    expected.u32(2).u8(1).u8(0);                               // best stop, last best stop
    expected.u32(2).u8(1).u8(1);                               // stops counted, last
    expected.u32(static_cast<std::uint32_t>(-1000)).u32(500);  // start time, profit
    expected.u8(0).u8(1).u8(0xAB);                             // previous, current, byte J
    const std::vector<std::uint8_t> bytes = save(logic.get());
    EXPECT_EQ(TestSupport::hex(bytes), TestSupport::hex(expected));

    Core::RefPtr<AutoTradeLogic> loaded;
    ASSERT_TRUE(loadChecked(bytes, loaded).ok());
    EXPECT_EQ(loaded->profit(), 500);
    EXPECT_EQ(loaded->startTime(), -1000);
    EXPECT_EQ(loaded->byteJ(), 0xAB);
    EXPECT_EQ(loaded->name(), u"Ab");
    // Saving the loaded copy again also covers the fields that are not compared one by one above.
    EXPECT_EQ(save(loaded.get()), bytes);
}

TEST_F(AutoTradeBodyTest, StopOfLayout0HasItsPricesDividedByTheStandardPrices)
{
    // Supplies the standard prices that the conversion divides by, so it has to exist before the
    // route is loaded.
    TestSupport::RuleValuesDouble rules;
    rules.prices[0] = 25;
    rules.prices[1] = 10;
    rules.prices[2] = 0; // a good without a standard price
    StopFields old;
    old.layout = 0;
    // With a standard price of 25, the stored 50 and 80 become the factors 2 and 3.2.
    old.entries[0] = {0, 50.0f, 80.0f, 0x7FFF, 0};
    // The entry's layout is current but its stop's is not, and the stop decides: 0.5 / 10 gives
    // 0.05 and -2 / 10 gives -0.2.
    old.entries[1] = {3, 0.5f, -2.0f, 1, 2};
    // Nothing can be divided by a price of 0, so the neutral factors are used, each with the sign
    // of its stored price.
    old.entries[2] = {0, 50.0f, -80.0f, 0, 0};
    old.entries[3] = {0, 0.0f, 0.0f, 0, 0};
    StopFields current = old;
    // Same entries, only the stop's layout differs, so any difference after loading comes from the
    // stop's conversion.
    current.layout = 1;

    Core::RefPtr<AutoTradeRoute> converted;
    ASSERT_TRUE(loadChecked(routeBody({old, current}), converted).ok());
    const AutoTradeStop& stop = *converted->stop(0);
    EXPECT_EQ(stop.entry(0).price0, 2.0f);
    EXPECT_EQ(stop.entry(0).price1, 80.0f / 25.0f);
    EXPECT_EQ(stop.entry(0).amount0, std::numeric_limits<std::int32_t>::max());
    EXPECT_EQ(stop.entry(1).price0, 0.05f);
    EXPECT_EQ(stop.entry(1).price1, -0.2f);
    EXPECT_EQ(stop.entry(2).price0, OrderEntry::kNeutralPrice0);
    EXPECT_EQ(stop.entry(2).price1, -OrderEntry::kNeutralPrice1);
    EXPECT_EQ(stop.entry(3).price0, 0.0f);
    // Layout 1 keeps its factors.
    EXPECT_EQ(converted->stop(1)->entry(0).price0, 50.0f);
    EXPECT_EQ(converted->stop(1)->entry(1).price1, -2.0f);
}

TEST_F(AutoTradeBodyTest, OutsideInputMayNotBreakAStopOrderOrLeaveAStopOut)
{
    StopFields twice;
    // Good 0 now stands at positions 0 and 19, and good 19 is missing.
    twice.order[19] = 0;
    StopFields past;
    // Goods run from 0 to 19, so 20 is the first number outside.
    past.order[0] = 20;
    StopFields newer;
    newer.layout = 2;
    StopFields newerEntry;
    newerEntry.entries[4].layout = 4;
    StopFields harbour; // a record that is no town, as the stop's town
    // The stop already uses 0x31000002, so the nested record takes the next reference. It is well
    // formed, which leaves its class as the reason for refusal.
    harbour.town = Bytes().u32(keyOf("Harbour")).u8(0).u32(0x31000003).u8(0).u32(9).u8(0).u32(0xFFFFFFFF).get();
    Bytes nullStop;
    // Written by hand because StopFields cannot express a null stop: the count says 2, a valid
    // stop comes first, then a null reference.
    nullStop.u32(keyOf("AutoTradeRoute")).u8(0).u32(0x31000001).u8(0).u32(5).u8(0).u32(2);
    appendStop(nullStop, 0x31000002, StopFields{}).u32(0xFFFFFFFF);
    nullStop.u8(0).u32(1).u16(0).u32(0);
    struct Case {
        const char* what;
        std::vector<std::uint8_t> bytes;
        LoadError error;
    };
    const std::vector<Case> cases = {
        {"a good twice in the order", routeBody({StopFields{}, twice}), LoadError::Malformed},
        {"a number past the goods in the order", routeBody({past}), LoadError::Malformed},
        {"a null stop", nullStop, LoadError::Malformed},
        {"a newer stop layout", routeBody({newer}), LoadError::NewerVersion},
        {"a newer entry layout", routeBody({newerEntry}), LoadError::NewerVersion},
        {"a stop whose town is no town", routeBody({harbour}), LoadError::WrongClass},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Core::RefPtr<AutoTradeRoute> loaded;
        // One bad stop refuses the whole route, even beside a valid one, and the caller's pointer
        // stays empty.
        EXPECT_EQ(loadChecked(c.bytes, loaded).error(), c.error);
        EXPECT_FALSE(loaded);
    }

    // The game's own data is taken as it stands; the operations still stay inside the stop.
    Core::RefPtr<AutoTradeRoute> taken = loadGameData<AutoTradeRoute>(routeBody({past}));
    ASSERT_TRUE(taken);
    AutoTradeStop& stop = *taken->stop(0);
    // Position 0 holds the number 20, which has no entry to look up, so the answer is the no-good
    // value.
    EXPECT_EQ(stop.activeGoodAt(0), Database::kNoGood);
    EXPECT_EQ(stop.getOrderAt(0, AutoTradeStop::kFirstHalf).code, AutoTradeStop::OrderCode::None);
    // The 20 took the place of good 0, so there is no position to move; the call must leave the
    // order unchanged.
    stop.setFirst(1, 0, 1.0f); // good 0 is not in the order
    EXPECT_EQ(stop.order()[0], 20u);
}

} // namespace
