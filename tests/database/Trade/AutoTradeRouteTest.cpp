// The route as the player edits it, its stops' stream form and its route-file form, which comes
// from the user's folder and from peers: what the file holds is checked, a refused file leaves
// the route empty and says why.
#include "database/SeaMap/RouteTownList.h"
#include "database/Trade/AutoTradeRoute.h"
#include "database/Traders/Office.h"
#include "database/Traders/Trader.h"
#include "platform/kit/ArrayStreamWriter.h"
#include "platform/kit/MemoryStreamReader.h"
#include "support/Bytes.h"
#include "support/RouteTownsDouble.h"
#include "support/RuleValuesDouble.h"

#include <gtest/gtest.h>

#include <bit>
#include <string>
#include <vector>

namespace {

using Database::AutoTradeRoute;
using Database::AutoTradeStop;
using Database::RouteReadResult;
using TestSupport::Bytes;
using TestSupport::RouteTownsDouble;

// Checks route editing and the two byte forms: the stop form, and the route file made of a header,
// a name and stop forms. StopForm, appendStop and routeFile build the expected bytes by hand,
// independently of the writer, so that older versions and damaged input can be made too; readFile,
// readStop and writeFile then run the real code on memory streams. Towns travel as an index that
// the reader looks up in a town list, which also tells whether the reader has an office there. A
// negative price marks an order with the office, and reading without an office changes such
// orders.
std::uint32_t bits(float value) { return std::bit_cast<std::uint32_t>(value); }

// One good of a stop's stream form; the prices are written as integers before version 2.
struct GoodForm {
    // Counted by position, unlike the other fields: in goods[i] this names the good at place i of
    // the trading order, while activity, prices and amounts belong to good i itself.
    std::uint8_t order;
    // Only 2 counts as traded; a good with 1 keeps its values but is left out of countActive.
    std::uint8_t activity = 0;
    float price0 = 0;
    float price1 = 0;
    std::int32_t amount0 = 0;
    std::int32_t amount1 = 0;
};

// The defaults describe a stop at town index 0 with nothing traded and the goods in natural order,
// which is a valid form.
struct StopForm {
    std::uint8_t townIndex = 0;
    std::uint8_t flagA = 1;
    std::uint8_t flagB = 0;
    std::array<GoodForm, 20> goods = naturalGoods();

    // The order has to be a permutation of 0 to 19. Leaving every entry at 0 would repeat good 0,
    // and the reader would refuse the form.
    static std::array<GoodForm, 20> naturalGoods()
    {
        std::array<GoodForm, 20> goods{};
        for (std::uint8_t good = 0; good < 20; ++good) {
            goods[good].order = good;
        }
        return goods;
    }
};

// Writes 3 bytes and then 20 records. A record takes 18 bytes from version 3 on, giving 3 + 20 *
// 18 = 363, and 14 bytes before that, giving 3 + 20 * 14 = 283.
Bytes& appendStop(Bytes& b, const StopForm& stop, std::uint32_t version = AutoTradeRoute::kFileVersion)
{
    b.u8(stop.townIndex).u8(stop.flagA).u8(stop.flagB);
    for (const GoodForm& good : stop.goods) {
        b.u8(good.order).u8(good.activity);
        if (version < 2) {
            // The step through a signed integer keeps negative prices: converting a negative float
            // of this size straight to an unsigned type is undefined in C++.
            b.u32(static_cast<std::uint32_t>(static_cast<std::int32_t>(good.price0)));
            b.u32(static_cast<std::uint32_t>(static_cast<std::int32_t>(good.price1)));
        } else {
            b.u32(bits(good.price0)).u32(bits(good.price1));
        }
        if (version < 3) {
            // Narrow amounts keep their low 16 bits, so -5 is written as 0xFFFB.
            b.u16(static_cast<std::uint16_t>(good.amount0)).u16(static_cast<std::uint16_t>(good.amount1));
        } else {
            b.u32(static_cast<std::uint32_t>(good.amount0)).u32(static_cast<std::uint32_t>(good.amount1));
        }
    }
    return b;
}

// The header is four 32-bit values, 16 bytes in all: version, stop count, name length and options.
// The name length includes the closing 0, so an empty name has length 1.
Bytes routeFile(std::uint32_t version, const std::u16string& name, const std::vector<StopForm>& stops,
                std::uint32_t options = 0)
{
    Bytes b;
    b.u32(version).u32(static_cast<std::uint32_t>(stops.size())).u32(static_cast<std::uint32_t>(name.size() + 1)).u32(options);
    for (const char16_t unit : name) {
        b.u16(unit);
    }
    b.u16(0);
    for (const StopForm& stop : stops) {
        appendStop(b, stop, version);
    }
    return b;
}

RouteReadResult readFile(AutoTradeRoute& route, const std::vector<std::uint8_t>& bytes, const Database::RouteTowns* towns)
{
    kit::MemoryStreamReader stream(bytes.data(), bytes.size());
    return route.readFile(stream, towns);
}

// A good result must also have used up the input; a reader that stops early would put every later
// stop of a route file out of step.
RouteReadResult readStop(AutoTradeStop& stop, const std::vector<std::uint8_t>& bytes, std::uint32_t version,
                         const Database::RouteTowns* towns)
{
    kit::MemoryStreamReader stream(bytes.data(), bytes.size());
    const RouteReadResult result = AutoTradeRoute::readStop(stream, stop, version, towns);
    if (result == RouteReadResult::Ok) {
        EXPECT_EQ(stream.remaining(), 0u) << "the stop form was not read whole";
    }
    return result;
}

std::vector<std::uint8_t> writeFile(const AutoTradeRoute& route, const Database::RouteTowns& towns)
{
    std::vector<std::uint8_t> bytes;
    kit::ArrayStreamWriter stream(bytes);
    route.writeFile(stream, towns);
    return bytes;
}

// A stop with goods 4 and 11 traded in that order: 4 with both halves at the office, 11 with its
// second half there; 17 is not traded but keeps a price at the office.
StopForm sampleStop(std::uint8_t townIndex)
{
    StopForm stop;
    stop.townIndex = townIndex;
    stop.flagB = 1;
    // The goods 4, 11 and 17 lead in the order in which fillSampleStop sets them, and the rest
    // follow in natural order.
    const std::array<std::uint8_t, 20> order = {4, 11, 17, 0, 1, 2, 3, 5, 6, 7, 8, 9, 10, 12, 13, 14, 15, 16, 18, 19};
    for (std::size_t position = 0; position < 20; ++position) {
        stop.goods[position].order = order[position];
    }
    stop.goods[4].activity = 2;
    stop.goods[4].price0 = -0.5f;
    stop.goods[4].price1 = -1.25f;
    stop.goods[4].amount0 = 100;
    stop.goods[4].amount1 = -1;
    stop.goods[11].activity = 2;
    stop.goods[11].price0 = 0.75f;
    stop.goods[11].price1 = -2.0f;
    // The largest signed 32-bit amount shows that the current form does not narrow amounts.
    stop.goods[11].amount0 = 0x7FFFFFFF;
    stop.goods[11].amount1 = 40;
    stop.goods[17].activity = 1;
    stop.goods[17].price0 = -3.0f;
    return stop;
}

// The route a sample stop describes, built through the operations.
void fillSampleStop(AutoTradeStop& stop)
{
    stop.setFlagB(true);
    stop.setFirst(100, 4, -0.5f);
    stop.setSecond(-1, 4, -1.25f);
    stop.setFirst(0x7FFFFFFF, 11, 0.75f);
    stop.setSecond(40, 11, -2.0f);
    stop.setFirst(0, 17, -3.0f);
    // Setting a price makes the good a traded one, so the activity is lowered afterwards; good 17
    // keeps its price and its third place.
    stop.setActivity(17, 1);
}

TEST(AutoTradeRouteTest, NewRouteHasNoStopsAnEmptyNameAndNoOptions)
{
    const auto route = Core::makeRef<AutoTradeRoute>();
    EXPECT_EQ(route->stopCount(), 0u);
    EXPECT_TRUE(route->name().empty());
    EXPECT_EQ(route->options(), 0u);
    EXPECT_EQ(route->stop(0), nullptr);
}

TEST(AutoTradeRouteTest, StopsAreAddedUpToTheLimitRemovedAndMoved)
{
    RouteTownsDouble towns;
    auto route = Core::makeRef<AutoTradeRoute>();
    // A stop needs a town: without one nothing is added.
    EXPECT_EQ(route->addStop(nullptr), nullptr);
    Database::Town* town = towns.add(1, false);
    for (std::size_t i = 0; i < AutoTradeRoute::kMaxStops; ++i) {
        AutoTradeStop* stop = route->addStop(town);
        ASSERT_NE(stop, nullptr);
        EXPECT_EQ(stop->town(), town);
        EXPECT_EQ(stop->countActive(), 0u);
    }
    EXPECT_EQ(route->addStop(town), nullptr);
    EXPECT_EQ(route->stopCount(), 254u);

    route->clearStops();
    // The pointers serve as identities. A move has to reorder the stops themselves, since copying
    // their contents between slots would leave the addresses in place and fail the comparison.
    std::vector<AutoTradeStop*> stops;
    for (int i = 0; i < 5; ++i) {
        stops.push_back(route->addStop(town));
    }
    const auto expectStops = [&route](const std::vector<AutoTradeStop*>& expected) {
        ASSERT_EQ(route->stopCount(), expected.size());
        for (std::size_t i = 0; i < expected.size(); ++i) {
            EXPECT_EQ(route->stop(i), expected[i]) << "stop " << i;
        }
    };
    // The second index is where the stop ends up once it has been taken out: stop 0 lands at index
    // 3 and the stops between move up by one.
    route->moveStop(0, 3);
    expectStops({stops[1], stops[2], stops[3], stops[0], stops[4]});
    route->moveStop(4, 1);
    expectStops({stops[1], stops[4], stops[2], stops[3], stops[0]});
    // Moving a stop onto itself changes nothing, and with five stops index 5 is out of range both
    // as target and as source.
    route->moveStop(2, 2);
    route->moveStop(1, 5);
    route->moveStop(5, 0);
    expectStops({stops[1], stops[4], stops[2], stops[3], stops[0]});
    route->removeStop(1);
    expectStops({stops[1], stops[2], stops[3], stops[0]});
    // Four stops are left, so index 4 is past the end and ignored.
    route->removeStop(4);
    expectStops({stops[1], stops[2], stops[3], stops[0]});

    EXPECT_EQ(town->referenceCount(), 5); // the double's and four stops'
    route->setName(u"Baltic");
    route->clearStops();
    EXPECT_EQ(route->stopCount(), 0u);
    EXPECT_TRUE(route->name().empty());
    // Clearing the stops gives back their references to the town; only the double's remains.
    EXPECT_EQ(town->referenceCount(), 1);
}

TEST(AutoTradeRouteTest, NameEndsAtItsFirstZeroAndKeepsAtMost1024Units)
{
    auto route = Core::makeRef<AutoTradeRoute>();
    const std::u16string longName(2000, u'x');
    route->setName(longName);
    EXPECT_EQ(route->name(), longName.substr(0, 1024));
    RouteTownsDouble towns;
    const std::vector<std::uint8_t> file = writeFile(*route, towns);
    // The name length starts at byte 8, after version and stop count, with the low byte first;
    // 1025 fits in the two bytes read here.
    EXPECT_EQ(file[8] | file[9] << 8, 1025); // the units and the 0
    EXPECT_EQ(file.size(), 16u + 1025u * 2u);

    // The explicit length of 9 carries the inner 0 and "Bay" into the string. Built from the
    // literal alone, it would end at "Hanse" before setName saw it.
    route->setName(std::u16string(u"Hanse\0Bay", 9));
    EXPECT_EQ(route->name(), u"Hanse");
    route->setName(u"");
    EXPECT_TRUE(route->name().empty());
}

TEST(AutoTradeRouteTest, StopStreamFormIs363BytesAndReadsBackWithAnOffice)
{
    RouteTownsDouble towns;
    towns.add(3, false);
    // The office is needed for the values to come back unchanged, because the sample has negative
    // prices.
    Database::Town* town = towns.add(9, true);
    AutoTradeStop stop(town);
    fillSampleStop(stop);

    std::vector<std::uint8_t> bytes;
    kit::ArrayStreamWriter stream(bytes);
    AutoTradeRoute::saveStop(stream, stop, towns);
    Bytes expected;
    // The bytes are compared with a form built by hand, so a mistake made alike in writing and
    // reading would still show.
    appendStop(expected, sampleStop(9));
    ASSERT_EQ(bytes.size(), AutoTradeRoute::kStopFormSize);
    EXPECT_EQ(TestSupport::hex(bytes), TestSupport::hex(expected));

    AutoTradeStop read;
    EXPECT_EQ(readStop(read, bytes, AutoTradeRoute::kFileVersion, &towns), RouteReadResult::Ok);
    EXPECT_EQ(read.town(), town);
    EXPECT_TRUE(read.flagA());
    EXPECT_TRUE(read.flagB());
    EXPECT_EQ(read.order(), stop.order());
    for (std::uint32_t good = 0; good < 20; ++good) {
        SCOPED_TRACE(good);
        EXPECT_EQ(read.activity(good), stop.activity(good));
        EXPECT_EQ(read.entry(good).price0, stop.entry(good).price0);
        EXPECT_EQ(read.entry(good).price1, stop.entry(good).price1);
        EXPECT_EQ(read.entry(good).amount0, stop.entry(good).amount0);
        EXPECT_EQ(read.entry(good).amount1, stop.entry(good).amount1);
    }

    // A stop without a town names no town.
    bytes.clear();
    AutoTradeRoute::saveStop(stream, AutoTradeStop(), towns);
    EXPECT_EQ(bytes[0], Database::RouteTowns::kNoTownIndex);
}

TEST(AutoTradeRouteTest, WithoutAnOfficeOrdersWithTheOfficeBecomeMarketOrders)
{
    RouteTownsDouble towns;
    Database::Town* town = towns.add(9, false);
    Bytes bytes;
    appendStop(bytes, sampleStop(9));
    AutoTradeStop stop;
    EXPECT_EQ(readStop(stop, bytes, AutoTradeRoute::kFileVersion, &towns), RouteReadResult::Ok);
    EXPECT_EQ(stop.town(), town);
    // Activity drops to 0 when both prices are negative, but the prices themselves are kept.
    EXPECT_EQ(stop.activity(4), 0u); // both halves at the office: no longer traded
    EXPECT_EQ(stop.entry(4).price0, -0.5f);
    EXPECT_EQ(stop.activity(11), 2u);
    EXPECT_EQ(stop.entry(11).price0, 0.75f);
    // Only the second half of good 11 was with the office: its -2.0 turns into 2.0 and the good
    // stays traded.
    EXPECT_EQ(stop.entry(11).price1, 2.0f);
    EXPECT_EQ(stop.entry(17).price0, -3.0f); // not traded: left as it is
    // Good 11 alone is left; good 4 was switched off and good 17 has activity 1.
    EXPECT_EQ(stop.countActive(), 1u);
}

TEST(AutoTradeRouteTest, TheReadersOfficesDecideWhereOfficeOrdersStay)
{
    Database::RecordArray<Database::Town> towns;
    // Index 9 occurs twice on purpose, so that finding a town by its index and finding the
    // trader's office there can disagree.
    for (const std::uint8_t index : {3, 9, 9, 5}) {
        towns.push_back(Core::makeRef<Database::Town>());
        towns.back()->index = index;
    }
    auto trader = Core::makeRef<Database::Trader>();
    // The offices stand in the first town and in the second town of index 9; the last office has
    // no town, which the list has to cope with.
    for (Database::Town* place : std::array<Database::Town*, 3>{towns[0].get(), towns[2].get(), nullptr}) {
        trader->offices.push_back(Core::makeRef<Database::Office>());
        trader->offices.back()->town = place;
    }
    const Database::RouteTownList list(towns, trader->offices);

    struct Case {
        std::uint8_t townIndex;
        const Database::Town* town;
        bool ordersStay;
    };
    // Index 9 names the first town of that index, whose office is none of the trader's.
    const Case cases[] = {{3, towns[0].get(), true}, {9, towns[1].get(), false}, {5, towns[3].get(), false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.townIndex));
        Bytes bytes;
        appendStop(bytes, sampleStop(c.townIndex));
        AutoTradeStop stop;
        ASSERT_EQ(readStop(stop, bytes, AutoTradeRoute::kFileVersion, &list), RouteReadResult::Ok);
        EXPECT_EQ(stop.town(), c.town);
        EXPECT_EQ(stop.activity(4), c.ordersStay ? 2u : 0u);
        EXPECT_EQ(stop.entry(11).price0, 0.75f);
        EXPECT_EQ(stop.entry(11).price1, c.ordersStay ? -2.0f : 2.0f);
    }
    Bytes unknown;
    appendStop(unknown, sampleStop(7));
    AutoTradeStop stop;
    // No town has index 7, so the look-up fails and the reader reports it.
    EXPECT_EQ(readStop(stop, unknown, AutoTradeRoute::kFileVersion, &list), RouteReadResult::UnknownTown);
}

TEST(AutoTradeRouteTest, OlderStopFormsHoldIntegerPricesAndNarrowAmounts)
{
    // The double is passed to none of the calls below, yet the factors expected for versions 0 and
    // 1 rest on its prices.
    TestSupport::RuleValuesDouble rules;
    rules.prices[0] = 25;
    rules.prices[1] = 40;
    rules.prices[2] = 0; // a good without a standard price
    RouteTownsDouble towns;
    // The forms name town 0, and its office keeps the negative prices from being changed on
    // reading.
    towns.add(0, true);

    StopForm form;
    // Each value fits a signed 16-bit amount and a whole-number price, so the same form can be
    // written in all four versions.
    form.goods[0] = {0, 2, 50.0f, -100.0f, -5, 0x7FFF};
    form.goods[1] = {1, 2, 20.0f, 60.0f, 300, 1};
    form.goods[2] = {2, 2, 50.0f, -80.0f, 1, 2};
    form.goods[3] = {3, 0, 0.0f, 0.0f, 0, 0};
    struct Case {
        std::uint32_t version;
        std::size_t size;
    };
    // Version 2 is the mixed case, with float prices but still 16-bit amounts, hence 283 bytes;
    // version 3 widens the amounts as well.
    for (const Case c : {Case{0, 283}, Case{1, 283}, Case{2, 283}, Case{3, 363}}) {
        SCOPED_TRACE(c.version);
        Bytes bytes;
        appendStop(bytes, form, c.version);
        ASSERT_EQ(bytes.size(), c.size);
        AutoTradeStop stop;
        ASSERT_EQ(readStop(stop, bytes, c.version, &towns), RouteReadResult::Ok);
        // The 16-bit amount is read as signed: 0xFFFB must give -5 and not 65531.
        EXPECT_EQ(stop.entry(0).amount0, -5);
        EXPECT_EQ(stop.entry(0).amount1, 0x7FFF);
        EXPECT_EQ(stop.entry(1).amount0, 300);
        if (c.version < 2) {
            // Old prices are divided by the good's standard price: 50 / 25 = 2.0 and -100 / 25 =
            // -4.0 for good 0, 20 / 40 = 0.5 and 60 / 40 = 1.5 for good 1.
            EXPECT_EQ(stop.entry(0).price0, 2.0f);
            EXPECT_EQ(stop.entry(0).price1, -4.0f);
            EXPECT_EQ(stop.entry(1).price0, 0.5f);
            EXPECT_EQ(stop.entry(1).price1, 1.5f);
            // No standard price: the neutral factors with the price's sign, 0 stays 0.
            EXPECT_EQ(stop.entry(2).price0, 0.9f);
            EXPECT_EQ(stop.entry(2).price1, -1.1f);
            EXPECT_EQ(stop.entry(3).price0, 0.0f);
        } else {
            // From version 2 on the price is already a factor and is taken as it stands, whatever
            // the standard price.
            EXPECT_EQ(stop.entry(0).price0, 50.0f);
            EXPECT_EQ(stop.entry(0).price1, -100.0f);
            EXPECT_EQ(stop.entry(2).price1, -80.0f);
        }
    }
}

TEST(AutoTradeRouteTest, StopWithoutTownsOrWithAnUnknownTownIsReadButNotPlaced)
{
    RouteTownsDouble towns;
    Database::Town* kept = towns.add(9, true);
    towns.add(4, true);
    Bytes bytes;
    appendStop(bytes, sampleStop(7));

    AutoTradeStop stop(kept);
    // Without a town list the goods are still taken over, as the check on good 11 shows, but the
    // stop keeps the town it had.
    EXPECT_EQ(readStop(stop, bytes, AutoTradeRoute::kFileVersion, nullptr), RouteReadResult::NoTownList);
    EXPECT_EQ(stop.town(), kept);
    EXPECT_EQ(stop.activeGoodAt(1), 11u);

    EXPECT_EQ(readStop(stop, bytes, AutoTradeRoute::kFileVersion, &towns), RouteReadResult::UnknownTown);
    // With a list that lacks the index, the old town is removed and not kept by mistake.
    EXPECT_EQ(stop.town(), nullptr);
    // Tells a fault that costs one stop, after which reading can go on, from one that ends the
    // reading of the whole route.
    EXPECT_TRUE(Database::dropsStopOnly(RouteReadResult::UnknownTown));
    EXPECT_FALSE(Database::dropsStopOnly(RouteReadResult::ShortStream));
}

TEST(AutoTradeRouteTest, MalformedOrShortStopFormsAreRefusedAndChangeNothing)
{
    RouteTownsDouble towns;
    Database::Town* town = towns.add(9, true);
    StopForm twice = sampleStop(9);
    // Position 7 held good 5, so now good 4 appears twice and good 5 is missing.
    twice.goods[7].order = 4;
    StopForm past = sampleStop(9);
    // Goods run from 0 to 19, so 20 is the first value out of range.
    past.goods[19].order = 20;
    for (const StopForm& form : {twice, past}) {
        Bytes bytes;
        appendStop(bytes, form);
        AutoTradeStop stop(town);
        // Gives the stop contents of its own, so that a refused form that was partly taken over
        // would be noticed.
        stop.setFirst(1, 2, 0.5f);
        EXPECT_EQ(readStop(stop, bytes, AutoTradeRoute::kFileVersion, &towns), RouteReadResult::OrderNotPermutation);
        EXPECT_EQ(stop.activeGoodAt(0), 2u);
        EXPECT_EQ(stop.town(), town);
    }

    Bytes whole;
    appendStop(whole, sampleStop(9));
    // Tries every length from 0 to 362. The sample sets flagB in its third byte, so a reader that
    // stored values before it had the whole form would be caught by the checks below.
    for (std::size_t length = 0; length < whole.size(); ++length) {
        const std::vector<std::uint8_t> cut(whole.get().begin(), whole.get().begin() + static_cast<std::ptrdiff_t>(length));
        AutoTradeStop stop;
        ASSERT_EQ(readStop(stop, cut, AutoTradeRoute::kFileVersion, &towns), RouteReadResult::ShortStream) << length;
        ASSERT_FALSE(stop.flagB()) << length;
        ASSERT_EQ(stop.town(), nullptr) << length;
    }
}

TEST(AutoTradeRouteTest, RouteFileWritesReadsAndWritesTheSameBytes)
{
    RouteTownsDouble towns;
    Database::Town* hamburg = towns.add(2, true);
    Database::Town* riga = towns.add(14, false);
    auto route = Core::makeRef<AutoTradeRoute>();
    route->setName(u"Ostsee");
    route->setOptions(0x00010203);
    fillSampleStop(*route->addStop(hamburg));
    // A positive price is a market order, so it survives the second reading although this town has
    // no office.
    route->addStop(riga)->setFirst(12, 19, 1.5f);

    const std::vector<std::uint8_t> first = writeFile(*route, towns);
    Bytes head;
    // Version 4, two stops, name length 7 for six letters and the closing 0, then the options: 16
    // + 7 * 2 = 30 bytes before the first stop.
    head.u32(4).u32(2).u32(7).u32(0x00010203).u16(u'O').u16(u's').u16(u't').u16(u's').u16(u'e').u16(u'e').u16(0);
    ASSERT_EQ(first.size(), head.size() + 2 * AutoTradeRoute::kStopFormSize);
    EXPECT_TRUE(std::equal(head.get().begin(), head.get().end(), first.begin()));

    auto again = Core::makeRef<AutoTradeRoute>();
    ASSERT_EQ(readFile(*again, first, &towns), RouteReadResult::Ok);
    EXPECT_EQ(again->name(), u"Ostsee");
    EXPECT_EQ(again->options(), 0x00010203u);
    ASSERT_EQ(again->stopCount(), 2u);
    EXPECT_EQ(again->stop(0)->town(), hamburg);
    EXPECT_EQ(again->stop(1)->town(), riga);
    // Equal bytes cover every good, price and amount of both stops without comparing them one by
    // one.
    EXPECT_EQ(writeFile(*again, towns), first);
}

TEST(AutoTradeRouteTest, RouteFileOfANewerVersionLeavesTheRouteEmpty)
{
    RouteTownsDouble towns;
    auto route = Core::makeRef<AutoTradeRoute>();
    route->setName(u"old");
    route->addStop(towns.add(1, false));
    // The stop in the file is well formed, so the version alone causes the refusal, and the name
    // and stop set before are gone as well.
    EXPECT_EQ(readFile(*route, routeFile(5, u"new", {StopForm{}}), &towns), RouteReadResult::NewerVersion);
    EXPECT_EQ(route->stopCount(), 0u);
    EXPECT_TRUE(route->name().empty());
}

TEST(AutoTradeRouteTest, DamagedRouteFilesAreRefusedWithTheirReason)
{
    RouteTownsDouble towns;
    towns.add(0, true);
    StopForm badOrder;
    // Good 6 now stands twice and good 5 is missing.
    badOrder.goods[5].order = 6;
    // Builds a header with any counts, even negative ones, followed by as many zero units as the
    // name length asks for. The name is then never cut short, and the bad count itself has to be
    // what is refused.
    const auto withCounts = [](std::int32_t stops, std::int32_t nameLength) {
        Bytes b;
        b.u32(4).u32(static_cast<std::uint32_t>(stops)).u32(static_cast<std::uint32_t>(nameLength)).u32(0);
        for (std::int32_t i = 0; i < nameLength && i < 2000; ++i) {
            b.u16(0);
        }
        return b;
    };
    std::vector<std::uint8_t> fewerStops = routeFile(4, u"r", {StopForm{}});
    // Byte 4 is the low byte of the stop count: the file now promises two stops and holds one.
    fewerStops[4] = 2;
    struct Case {
        const char* what;
        std::vector<std::uint8_t> bytes;
        RouteReadResult result;
    };
    // A name length of 1026 is one over the limit, 1024 units and the 0. The damaged second stop
    // comes after a good first one, which must not stay in the route either.
    const std::vector<Case> cases = {
        {"negative stop count", withCounts(-1, 1), RouteReadResult::StopCountOutOfRange},
        {"255 stops", withCounts(255, 1), RouteReadResult::StopCountOutOfRange},
        {"name length 0", withCounts(0, 0), RouteReadResult::NameLengthOutOfRange},
        {"negative name length", withCounts(0, -2), RouteReadResult::NameLengthOutOfRange},
        {"name length 1026", withCounts(0, 1026), RouteReadResult::NameLengthOutOfRange},
        {"name without its 0", Bytes().u32(4).u32(0).u32(2).u32(0).u16(u'a').u16(u'b'), RouteReadResult::NameUnterminated},
        {"second stop's order", routeFile(4, u"r", {StopForm{}, badOrder}), RouteReadResult::OrderNotPermutation},
        {"fewer stops than counted", fewerStops, RouteReadResult::ShortStream},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto route = Core::makeRef<AutoTradeRoute>();
        // The route starts with a name and a stop, so finding it empty afterwards proves that the
        // refusal cleared it.
        route->setName(u"kept?");
        route->addStop(towns.places[0].town.get());
        const RouteReadResult result = readFile(*route, c.bytes, &towns);
        EXPECT_EQ(result, c.result) << Database::describe(result);
        EXPECT_EQ(route->stopCount(), 0u);
        EXPECT_TRUE(route->name().empty());
    }

    // The limits themselves are taken.
    auto route = Core::makeRef<AutoTradeRoute>();
    // 254 stops and a stored name length of 1025 are the largest counts accepted.
    EXPECT_EQ(readFile(*route, routeFile(4, std::u16string(1024, u'n'), std::vector<StopForm>(254)), &towns),
              RouteReadResult::Ok);
    EXPECT_EQ(route->stopCount(), 254u);
    EXPECT_EQ(route->name().size(), 1024u);
}

TEST(AutoTradeRouteTest, EveryCutOfARouteFileIsRefusedAndLeavesTheRouteEmpty)
{
    RouteTownsDouble towns;
    towns.add(9, true);
    const Bytes whole = routeFile(4, u"Nordsee", {sampleStop(9), sampleStop(9)}, 7);
    auto route = Core::makeRef<AutoTradeRoute>();
    // Proves the uncut file good, so that each refusal below is due to the cut alone.
    ASSERT_EQ(readFile(*route, whole, &towns), RouteReadResult::Ok);
    // The file has 16 + 8 * 2 + 2 * 363 = 758 bytes, so the cuts fall in the header, in the name
    // and in both stops, including the exact end of the first stop.
    for (std::size_t length = 0; length < whole.size(); ++length) {
        const std::vector<std::uint8_t> cut(whole.get().begin(), whole.get().begin() + static_cast<std::ptrdiff_t>(length));
        ASSERT_EQ(readFile(*route, cut, &towns), RouteReadResult::ShortStream) << length;
        ASSERT_EQ(route->stopCount(), 0u) << length;
        ASSERT_TRUE(route->name().empty()) << length;
    }
}

TEST(AutoTradeRouteTest, WithoutTownsEveryStopIsReadAndDroppedSoTheCallerCanPassOverTheRoute)
{
    RouteTownsDouble towns;
    Database::Town* known = towns.add(9, true);
    Bytes bytes = routeFile(3, u"Sund", {sampleStop(9), sampleStop(8), sampleStop(9)}, 5);
    // Four more bytes stand for the data that follows a route in a longer stream.
    bytes.u32(0xBADEAFFE);

    auto route = Core::makeRef<AutoTradeRoute>();
    kit::MemoryStreamReader stream(bytes.get().data(), bytes.size());
    // A missing town list is no error for the file as a whole: each stop is read to its end and
    // dropped, while name and options are kept.
    EXPECT_EQ(route->readFile(stream, nullptr), RouteReadResult::Ok);
    EXPECT_EQ(route->stopCount(), 0u);
    EXPECT_EQ(route->name(), u"Sund");
    EXPECT_EQ(route->options(), 5u);
    // The stream must stand exactly behind the route, or the caller would read what follows from
    // the wrong place.
    EXPECT_EQ(stream.remaining(), 4u);

    // With towns, only the stop whose town is unknown is dropped.
    ASSERT_EQ(readFile(*route, bytes, &towns), RouteReadResult::Ok);
    // The middle stop, with index 8, is dropped and the third moves up to index 1. The extra bytes
    // at the end do not make the file bad.
    ASSERT_EQ(route->stopCount(), 2u);
    EXPECT_EQ(route->stop(1)->town(), known);
}

} // namespace
