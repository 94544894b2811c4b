// Trade at a town's market and the moves of goods between a trader's own carriers: what a trade
// moves and costs, the reputation it earns or costs, the demand orders a sale meets, what the
// money-free moves book in the office's balance and the trade routes, and the good each town
// wants most.
#include "database/DatabaseTypes.h"
#include "database/Fleet/Trek.h"
#include "database/Trade/AutoTradeLogic.h"
#include "database/Trade/LimitedContainer.h"
#include "database/Traders/OfficeBalance.h"
#include "database/Traders/ReputationEntry.h"
#include "server/Engine/Simulation.h"
#include "server/Trade/MarketTrade.h"
#include "server/World/WorldInfoUpdate.h"
#include "shared/DbAction/Convoy/ConvoyChanges.h"
#include "support/RuleWorld.h"
#include "support/Singletons.h"
#include "support/TestWorld.h"

#include "server/ServerFixture.h"

#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <utility>
#include <vector>

namespace {

using Database::AutoTradeLogic;
using Database::OfficeBalance;
using Database::ProductionEntry;
using Database::TradeContainer;
using Server::DbAccess::MoneyCategory;

// The good that nearly all trades here use. The demand order tables write it as a plain 5, so a
// change of this number has to be carried into those rows.
constexpr std::uint32_t kGood = 5;
// What a convoy is doing, whether or not it runs its route: lying free in port, or under way.
constexpr std::uint32_t kFree = Shared::ConvoyChanges::kStateNew;
constexpr std::uint32_t kUnderWay = Shared::ConvoyChanges::kStateAtSea;
// Does two jobs: a request for this number must do nothing, and an empty demand order slot holds
// it as its good. The order tables therefore write an empty slot as {20, 0}.
constexpr std::uint32_t kNoGood = 20;
// A round price keeps the tables readable: 250 of money pays for 2 units and leaves 50 over.
constexpr std::int16_t kBasePrice = 100;
// The first stock threshold is the shortage threshold the reputation goes by.
constexpr TradeContainer::Thresholds kThresholds = {100, 200, 300, 400};

// Reads the round in progress. The tests reset a route before each move, so the value read comes
// from that one move alone.
std::uint32_t routeValue(const AutoTradeLogic& route, AutoTradeLogic::Value value)
{
    return route.value(value, AutoTradeLogic::Round::Current);
}

// A world of two towns with markets, a player at home in the first with an office there (storage
// and balance), two convoys and a cart train in the first town, each with a trade route. Every
// good is priced 100 on a flat curve, so that a price is 100 a unit; the reputation factors of
// the three difficulty levels are 1, 1.5 and 2.
class MarketTradeTest : public ServerTest::ServerFixture {
protected:
    MarketTradeTest()
    {
        // The types go into the library of the fresh singletons, before the plan below creates any
        // database object.
        Database::registerDatabaseTypes(m_singletons.library());
        // Town bytes are marked for the town sites; the towns here are far below any count.
        Database::TownSiteSet::setSiteCount(32);
        // Prices and factors are set before the world is created. The reputation factors are in
        // thousandths, so 1500 stands for one and a half times.
        m_rules->goodsPrices.standardPrices.fill(kBasePrice);
        m_rules->gameRules.repFactor = {1000, 1500, 2000};

        TestSupport::TestWorld plan;
        plan.time(5000)
            .town({.market = true})
            .town({.market = true})
            .trader({.home = 0, .player = true})
            .office(0, 0)
            .convoy({.owner = 0, .town = 0, .cargo = true})
            .convoy({.owner = 0, .town = 0, .cargo = true});
        Database::RowTable sites;
        sites.rows.resize(8);
        plan.world().initializeSettings(sites, {}, 0, 0, 0, false);
        Database::Office& office = plan.officeAt(0);
        office.storage = Core::makeRef<Database::LimitedContainer>();
        office.balance = OfficeBalance::create();
        office.balance->initialize(&office, 0);
        for (std::size_t c = 0; c < 2; ++c) {
            // The temporary reference ends with this statement, so the convoy has to hold a
            // reference of its own. The tests later reach the route through the convoy.
            plan.convoyAt(c).setAutoTradeLogic(Core::makeRef<AutoTradeLogic>().get());
        }
        auto trek = Core::makeRef<Database::Trek>();
        // Ties the cart train to its trader and town. The trek() accessor below finds it as the
        // trader's first cart train.
        trek->initialize(&plan.traderAt(0), 0, &plan.townAt(0), Core::makeRef<Database::GoodsContainer>().get(), 0);
        trek->setAutoTradeLogic(Core::makeRef<AutoTradeLogic>().get());

        // The creator holds the plan by reference, and the plan is a local of this constructor.
        // createWorld therefore has to run before the constructor returns, and the creator must
        // not be used after that.
        m_server.simulation().setWorldCreator(
            [&plan](Server::ServerData&, std::uint32_t, const Shared::NewGameSettings&) { return plan.build(); });
        m_server.simulation().createWorld(5000, {});
        // Drops whatever the creation queued, so that a test starts with an empty event queue.
        m_server.eventQueue().clear();
        // Both towns get the same thresholds for every good, so stocks can be read against 100,
        // 200, 300 and 400 in any market. A test that needs others sets them itself.
        for (const auto& t : world().towns()) {
            for (std::uint32_t good = 0; good < Database::kGoodCount; ++good) {
                t->market()->setStockThresholds(good, kThresholds);
            }
        }
    }
    ~MarketTradeTest() override
    {
        // Messages are delivered and both queues emptied while the world still stands, so nothing
        // a test left behind outlives the world it was queued for.
        m_server.messages().dispatchAll();
        m_server.eventQueue().clear();
        m_server.sendQueue().clear();
        m_server.simulation().dropWorld();
    }

    // The accessors below look the objects up anew at each call and dereference without a check.
    // They may be used only while the simulation has a world, and a reference taken from them ends
    // with that world.
    Database::World& world() { return *m_server.simulation().world(); }
    Database::Town& town() { return *world().towns().at(0); }
    TradeContainer& market() { return *town().market(); }
    Database::Trader& player() { return *world().traders().at(0); }
    Database::Office& office() { return *player().offices.at(0); }
    Database::LimitedContainer& storage() { return *office().storage; }
    OfficeBalance& balance() { return *office().balance; }
    Database::Convoy& convoy(std::size_t i) { return *player().convoys.at(i); }
    Database::GoodsContainer& cargo(std::size_t i) { return *convoy(i).cargo(); }
    Database::Trek& trek() { return *player().treks.at(0); }
    // A trader has no entry for a town until something is recorded there. A missing entry reads as
    // 0 here, so a test that must tell the two apart asks findReputationEntry itself.
    std::int32_t reputation()
    {
        const Database::ReputationEntry* entry = player().findReputationEntry(&town());
        return entry != nullptr ? entry->value : 0;
    }
    void setDifficulty(std::uint32_t level)
    {
        // The level is shifted into its own bits and no other settings flag is passed along.
        // Levels 0, 1 and 2 pick the three factors set in the constructor.
        world().setSettingsFlags(level << Database::World::kDifficultyShift);
    }

    // As a member of the derived fixture this is destroyed only after the destructor's body has
    // run, so the singletons are still there while the world is dropped.
    TestSupport::FreshSingletons m_singletons;
};

// Buying and selling as a trade request does it: the trade, then the reputation it earns or costs.
TEST_F(MarketTradeTest, MarketTradesMoveWhatTheyCanAndPayAndWeighOnTheReputation)
{
    enum class Trade { Buy, OfficeBuy, Sell };
    // The fields with defaults come last, so a row can stop at the last one it cares about. A
    // selling row has to write the unused room, as 0, to reach the stock held.
    struct Case {
        const char* what;
        Trade trade;
        std::uint32_t stock;    // the market's
        std::int32_t money;
        std::uint32_t amount;   // asked for
        std::uint32_t moved;
        // Measured as money before less money after. Buying 2 units at 100 gives 200, selling 50
        // gives -5000.
        std::int32_t paid;      // what the money lost; negative for proceeds
        std::int32_t reputation;
        std::uint32_t room = 1000; // the buying convoy's free room
        std::uint32_t held = 0;    // the selling convoy's stock
        std::uint32_t good = kGood;
        std::uint32_t level = 0;   // of difficulty
    };
    // Only the part of a trade that lies below the threshold of 100 counts, as a percentage of
    // that threshold. Buying 70 from 120 leaves 50, so 50 units lie below and cost 50. Selling 50
    // into 80 fills the 20 units missing and earns 20, or 40 at the factor 2. Money is capped at
    // 2147483647, so a seller who has 2147483000 gains only 647, yet all 10 units move.
    const Case cases[] = {
        {"no money buys nothing", Trade::Buy, 150, 0, 10, 0, 0, 0},
        {"debts buy nothing", Trade::Buy, 150, -500, 10, 0, 0, 0},
        {"too little money buys what it pays for", Trade::Buy, 150, 250, 10, 2, 200, 0},
        {"a full convoy buys nothing", Trade::Buy, 150, 5000, 10, 0, 0, 0, 0},
        {"the convoy's room limits the purchase", Trade::Buy, 150, 5000, 10, 3, 300, 0, 3},
        {"the market's stock limits the purchase", Trade::Buy, 150, 50000, 400, 150, 15000, -100},
        {"an office buys without a room limit", Trade::OfficeBuy, 150, 5000, 10, 10, 1000, 0},
        {"a purchase ending at the threshold costs nothing", Trade::Buy, 150, 10000, 50, 50, 5000, 0},
        {"a purchase costs for its part below the threshold", Trade::Buy, 120, 10000, 70, 70, 7000, -50},
        {"draining from far above to 0 costs 100", Trade::Buy, 1000, 200000, 1000, 1000, 100000, -100},
        {"a sale across the threshold earns for its part below", Trade::Sell, 80, 0, 50, 50, -5000, 20, 0, 60},
        {"at the hardest level a sale earns twice", Trade::Sell, 80, 0, 50, 50, -5000, 40, 0, 60, kGood, 2},
        {"a sale into a market at the threshold earns nothing", Trade::Sell, 100, 0, 30, 30, -3000, 0, 0, 60},
        {"a sale wholly below the threshold earns for all of it", Trade::Sell, 0, 0, 50, 50, -5000, 50, 0, 60},
        {"a sale is limited to the seller's stock", Trade::Sell, 300, 0, 50, 5, -500, 0, 0, 5},
        {"a sale adds to the money", Trade::Sell, 300, 1000, 10, 10, -1000, 0, 0, 60},
        {"proceeds stop at the largest money", Trade::Sell, 300, 2147483000, 10, 10, -647, 0, 0, 60},
        {"no good is bought", Trade::Buy, 150, 5000, 10, 0, 0, 0, 1000, 0, kNoGood},
        {"no good is sold", Trade::Sell, 150, 0, 10, 0, 0, 0, 0, 60, kNoGood},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Every row sets the stock, money, reputation, difficulty and holds again, since all rows
        // share one world and a trade changes most of these.
        market().setGoods(kGood, c.stock, 7.0f);
        player().setPointsWord(c.money);
        player().setReputation(&town(), 0);
        setDifficulty(c.level);
        cargo(0).setGoods(kGood, c.held, 9.0f);
        // The capacity is built on what the hold contains at this point, so the free room is
        // exactly the row's number, whatever the stock held. This has to follow setGoods.
        cargo(0).setCapacity(cargo(0).total() + c.room);
        storage().setGoods(kGood, 0, 0.0f);
        // With a capacity of 0 the storage has no room at all, so the office row, which still gets
        // its 10 units, shows that capacity plays no part in an office's purchase.
        storage().setCapacity(0);

        // Passed by reference: it goes in as the amount asked for and comes back as the amount
        // moved. The reputation call needs the second number, or a trade cut short would be
        // weighed as if it had gone through in full.
        std::uint32_t amount = c.amount;
        Database::GoodsContainer& carrier = c.trade == Trade::OfficeBuy ? storage() : cargo(0);
        if (c.trade == Trade::Sell) {
            Server::DbAccess::sellToMarket(m_server, carrier, player(), town(), c.good, amount, MoneyCategory::TradeD);
            // Has to come after the sale, because it works back from the stock the market now
            // holds. With 130 in stock and 50 sold, the market started from 80, which is 20 short
            // of the threshold.
            Server::DbAccess::reputationAfterSale(&player(), c.good, m_server, &town(), amount);
        } else {
            if (c.trade == Trade::Buy) {
                Server::DbAccess::buyFromMarket(m_server.context(), carrier, town(), c.good, MoneyCategory::TradeC,
                                                amount, player());
            } else {
                Server::DbAccess::buyFromMarketForOffice(m_server.context(), town(), c.good, MoneyCategory::TradeC,
                                                         amount, office());
            }
            // Also reads the stock left by the trade: 50 left after 70 bought means the market had
            // 120, and the 20 units above the threshold cost nothing.
            Server::DbAccess::reputationAfterPurchase(c.good, &player(), &town(), m_server, amount);
        }

        EXPECT_EQ(amount, c.moved);
        // Cannot overflow in the capped row: 2147483000 less 2147483647 is -647.
        EXPECT_EQ(c.money - player().money(), c.paid);
        EXPECT_EQ(reputation(), c.reputation);
        if (c.good == kGood) {
            const bool sale = c.trade == Trade::Sell;
            EXPECT_EQ(market().amount(kGood), sale ? c.stock + c.moved : c.stock - c.moved);
            EXPECT_EQ(carrier.amount(kGood), sale ? c.held - c.moved : c.moved);
            if (!sale && c.moved != 0) {
                // The carrier held none of the good before a purchase, so its average price is
                // just the price paid. 7000 for 70 units gives 100.
                EXPECT_FLOAT_EQ(carrier.price(kGood), static_cast<float>(c.paid) / static_cast<float>(c.moved))
                    << "the goods bought carry their price";
            }
        }
    }
}

// Stocks and thresholds near the 32-bit range: the products are not cut to 32 bits.
TEST_F(MarketTradeTest, LargeStocksWeighOnTheReputationInFull)
{
    // The product 100 x 3,000,000,000 is 300,000,000,000, far beyond 32 bits. The stock and
    // thresholds themselves still fit into an unsigned 32-bit number.
    market().setStockThresholds(kGood, {3'500'000'000u, 3'600'000'000u, 3'700'000'000u, 3'800'000'000u});
    market().setGoods(kGood, 3'000'000'000u, 1.0f);
    player().setReputation(&town(), 0);
    // The stock set above is the stock after the sale, so the market started from 0 and the whole
    // sale lies below the threshold. 85.7 is cut to 85.
    Server::DbAccess::reputationAfterSale(&player(), kGood, m_server, &town(), 3'000'000'000u);
    EXPECT_EQ(reputation(), 85) << "100 x 3e9 / 3.5e9";

    market().setGoods(kGood, 0, 0.0f);
    player().setReputation(&town(), 0);
    // No trade is made here. A stock of 0 after buying 3,000,000,000 means the market held that
    // much, all of it below the threshold, and the loss is cut towards zero, to -85.
    Server::DbAccess::reputationAfterPurchase(kGood, &player(), &town(), m_server, 3'000'000'000u);
    EXPECT_EQ(reputation(), -85);
}

TEST_F(MarketTradeTest, AReputationNeedsATraderAndATown)
{
    // With a stock of 0, a purchase of 50 would cost 50 points, so only the missing trader or town
    // can be the reason that nothing is recorded.
    market().setGoods(kGood, 0, 0.0f);
    Server::DbAccess::reputationAfterPurchase(kGood, nullptr, &town(), m_server, 50);
    Server::DbAccess::reputationAfterPurchase(kGood, &player(), nullptr, m_server, 50);
    Server::DbAccess::reputationAfterSale(nullptr, kGood, m_server, &town(), 50);
    Server::DbAccess::reputationAfterSale(&player(), kGood, m_server, nullptr, 50);
    // Looks for the entry itself, since reputation() would also give 0 for an entry that exists
    // with the value 0.
    EXPECT_EQ(player().findReputationEntry(&town()), nullptr);
}

// A sale looks through the slots from the first on, stops at an empty one, and takes what was sold
// off the order for its good. An order that is met in full is removed and the later ones close the
// gap, so the orders stay packed at the front.
TEST_F(MarketTradeTest, ASaleMeetsTheMarketsDemandOrderForItsGood)
{
    using Order = std::pair<std::uint32_t, std::uint32_t>; // good, amount still wanted
    struct Case {
        const char* what;
        std::vector<Order> before;
        std::uint32_t good;
        std::uint32_t sold;
        std::array<Order, 3> after;
        // Left out where a row checks only the orders and not which slots were marked as changed.
        // An empty optional is thus different from 0b000, which demands that no slot is marked.
        std::optional<std::uint32_t> changedSlots{}; // the slots whose change bits are set
    };
    // Bit 0 stands for slot 0. Selling 20 of good 5 against an order for 30 leaves 10 and marks
    // slot 0 alone. Removing the order in slot 1 of three marks slots 1 and 2, as slot 1 takes
    // over good 7 and slot 2 becomes empty, which gives 0b110.
    const Case cases[] = {
        {"a sale below the wanted amount lowers the order", {{5, 30}, {7, 10}}, 5, 20,
         {{{5, 10}, {7, 10}, {20, 0}}}, 0b001},
        {"selling the exact amount removes the order and moves the later ones up",
         {{3, 10}, {5, 20}, {7, 40}}, 5, 20, {{{3, 10}, {7, 40}, {20, 0}}}, 0b110},
        {"selling more removes it as well", {{5, 20}, {7, 40}}, 5, 30, {{{7, 40}, {20, 0}, {20, 0}}}},
        {"an order of another good stays", {{7, 40}}, 5, 30, {{{7, 40}, {20, 0}, {20, 0}}}, 0b000},
        {"the orders end at the first empty slot", {{20, 0}, {5, 10}}, 5, 30, {{{20, 0}, {5, 10}, {20, 0}}}, 0b000},
        {"a sale of nothing still meets an order that wants nothing", {{5, 0}, {7, 40}}, 5, 0,
         {{{7, 40}, {20, 0}, {20, 0}}}},
        {"no good meets nothing", {{5, 10}}, kNoGood, 30, {{{5, 10}, {20, 0}, {20, 0}}}, 0b000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // All slots are written, those beyond the row's orders with an empty entry, so no order of
        // an earlier row stays behind.
        for (std::size_t slot = 0; slot < TradeContainer::kProductionCount; ++slot) {
            ProductionEntry order;
            if (slot < c.before.size()) {
                order.good = c.before[slot].first;
                order.value = c.before[slot].second;
                // The order's price curve, which must go with it when it moves up.
                order.values.fill(1.0f + static_cast<float>(order.good) / 10.0f);
            }
            market().setProductionEntry(slot, order);
        }
        market().setGoods(kGood, 0, 0.0f);
        // Has to come after the orders are set up and before the sale, so that the bits read below
        // are those of the sale alone.
        market().clearSecondChangeBits();
        // The seller holds exactly what it is asked to sell, so its stock never cuts the sale
        // short.
        cargo(0).setGoods(c.good, c.sold, 4.0f);
        player().setPointsWord(0);

        std::uint32_t amount = c.sold;
        Server::DbAccess::sellToMarket(m_server, cargo(0), player(), town(), c.good, amount, MoneyCategory::TradeD);

        std::uint32_t changed = 0;
        for (std::size_t slot = 0; slot < TradeContainer::kProductionCount; ++slot) {
            const ProductionEntry& order = market().productionEntry(slot);
            EXPECT_EQ(order.good, c.after[slot].first) << "slot " << slot;
            EXPECT_EQ(order.value, c.after[slot].second) << "slot " << slot;
            if (order.good < ProductionEntry::kEmpty) {
                // The curve was derived from the good's number, 1.5 for good 5 and 1.7 for good 7.
                // An order that moved up without its curve would show the value of the slot's
                // former good.
                EXPECT_EQ(order.values[0], 1.0f + static_cast<float>(order.good) / 10.0f) << "slot " << slot;
            }
            if ((market().secondChangeBits() & (TradeContainer::kFirstProductionChanged << slot)) != 0) {
                changed |= 1u << slot;
            }
        }
        if (c.changedSlots) {
            EXPECT_EQ(changed, *c.changedSlots);
        }
        // A moved order is sent whole: its values travel with it.
        if (c.after[0].first < ProductionEntry::kEmpty && c.before.size() > 1 && c.after[0] == c.before[1]) {
            // Reached only by rows in which the second order moved into the first slot, such as
            // {5, 20}, {7, 40} after 30 of good 5 are sold.
            EXPECT_NE(market().productionEntry(0).valuesChanged, 0);
        }
    }
}

// The balance books a move at the price of the side that gives: income when goods leave the
// office, a cost when they come in. The route instead multiplies the amount by the office's price
// as it stands after the move, which is why the two can differ for one and the same move.
TEST_F(MarketTradeTest, OfficeMovesBookTheOfficesBalanceAndTheRunningRoute)
{
    enum class Move { OfficeToConvoy, ConvoyToOffice, OfficeToTrek, TrekToOffice };
    struct Case {
        const char* what;
        Move move;
        std::uint32_t amount;
        bool routeRuns;
        std::uint32_t moved;
        // The value is cut to whole money: 5 units at 12.5 are 62.5 and book 62.
        std::int32_t booked; // in the balance's goods series
        std::uint32_t takenIn; // the route's value and amount taken in
        std::uint32_t amountIn;
        std::uint32_t givenOut; // and given out
        std::uint32_t amountOut;
        // Counted on top of the 10 units the carrier already holds. The default of 90 is more than
        // any row that leaves it alone can fill.
        std::uint32_t room = 90; // the carrier's free room
        std::uint32_t good = kGood;
        std::uint32_t activity = kFree; // the convoy's
    };
    // The office holds 40 at 12.5, the convoy and the cart train 10 at 8.
    const Case cases[] = {
        {"to a convoy: income at the office's price, taken in by the route", Move::OfficeToConvoy, 30, true, 30,
         375, 375, 30, 0, 0},
        {"a convoy under way runs its route all the same", Move::OfficeToConvoy, 30, true, 30, 375, 375, 30, 0, 0,
         90, kGood, kUnderWay},
        {"a convoy under way without its route counts nothing", Move::OfficeToConvoy, 30, false, 30, 375, 0, 0, 0,
         0, 90, kGood, kUnderWay},
        {"the convoy's room limits the move", Move::OfficeToConvoy, 30, true, 5, 62, 62, 5, 0, 0, 5},
        {"the last units leave the office's price at 0", Move::OfficeToConvoy, 100, true, 40, 500, 0, 40, 0, 0},
        {"a convoy not running its route counts nothing", Move::OfficeToConvoy, 30, false, 30, 375, 0, 0, 0, 0},
        {"to the office: a cost, given out at the office's new price", Move::ConvoyToOffice, 50, true, 10, -80, 0,
         0, 116, 10},
        {"a convoy not running its route gives out uncounted", Move::ConvoyToOffice, 10, false, 10, -80, 0, 0, 0, 0},
        {"to a cart train running its route", Move::OfficeToTrek, 30, true, 30, 375, 375, 30, 0, 0},
        {"from a cart train running its route", Move::TrekToOffice, 10, true, 10, -80, 0, 0, 116, 10},
        {"a cart train whose route is off counts nothing", Move::TrekToOffice, 10, false, 10, -80, 0, 0, 0, 0},
        {"no good moves nothing", Move::OfficeToConvoy, 30, true, 0, 0, 0, 0, 0, 0, 90, kNoGood},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        storage().setGoods(kGood, 40, 12.5f);
        // Starts the series from 0 for every row, so both sums and the period can be compared with
        // the booking of a single move.
        balance().initialize(&office(), 0);
        balance().setPeriod(4);
        // Comes after the balance is set up, so that the only bits found later are those the move
        // sets.
        balance().clearChangeBits();
        const bool trekMove = c.move == Move::OfficeToTrek || c.move == Move::TrekToOffice;
        Database::GoodsContainer& carrier = trekMove ? *trek().cargo() : cargo(0);
        carrier.setGoods(kGood, 10, 8.0f);
        carrier.setCapacity(10 + c.room);
        AutoTradeLogic& route = trekMove ? *trek().autoTradeLogic() : *convoy(0).autoTradeLogic();
        route.reset(true);
        // The state holds the order and the mode the activity. Whether a move counts for the route
        // depends on the order alone, so the rows combine both activities with the order on and
        // off.
        convoy(0).setState(c.routeRuns ? Shared::kOrderTradeRoute : Shared::kOrderNone);
        convoy(0).setMode(c.activity);
        // A cart train has a flag for this in place of an order. Both carriers are set from the
        // same row, though only one of them takes part in the move.
        trek().setFlags(c.routeRuns ? Database::Trek::kFlagRouteActive : 0);

        using namespace Server::DbAccess;
        std::uint32_t moved = 0;
        switch (c.move) {
        case Move::OfficeToConvoy: moved = moveOfficeToConvoy(c.amount, office(), convoy(0), c.good); break;
        case Move::ConvoyToOffice: moved = moveConvoyToOffice(c.amount, office(), convoy(0), c.good); break;
        case Move::OfficeToTrek: moved = moveOfficeToTrek(c.amount, office(), trek(), c.good); break;
        case Move::TrekToOffice: moved = moveTrekToOffice(c.amount, office(), trek(), c.good); break;
        }

        EXPECT_EQ(moved, c.moved);
        const bool intoOffice = c.move == Move::ConvoyToOffice || c.move == Move::TrekToOffice;
        EXPECT_EQ(storage().amount(kGood), intoOffice ? 40 + c.moved : 40 - c.moved);
        EXPECT_EQ(carrier.amount(kGood), intoOffice ? 10 - c.moved : 10 + c.moved);
        // This is a reference into the balance. A booking has to show in the total, the recent sum
        // and the slot of the current period alike.
        const OfficeBalance::Category& series = balance().category(Server::DbAccess::kOfficeGoodsSeries);
        EXPECT_EQ(series[OfficeBalance::kTotalSum], c.booked);
        EXPECT_EQ(series[OfficeBalance::kRecentSum], c.booked);
        EXPECT_EQ(series[4], c.booked) << "the current period";
        // Nothing may be marked as changed when nothing was booked, as in the row that asks for no
        // good.
        EXPECT_EQ(balance().changeBits(),
                  c.booked != 0 ? OfficeBalance::categoryBit(Server::DbAccess::kOfficeGoodsSeries) : 0u);
        // Goods entering the carrier count as taken in, goods leaving it as given out, so each row
        // leaves at least one of the two pairs at 0.
        EXPECT_EQ(routeValue(route, AutoTradeLogic::Value::A), c.takenIn);
        EXPECT_EQ(routeValue(route, AutoTradeLogic::Value::G), c.amountIn);
        EXPECT_EQ(routeValue(route, AutoTradeLogic::Value::D), c.givenOut);
        EXPECT_EQ(routeValue(route, AutoTradeLogic::Value::H), c.amountOut);
    }
}

// Both prices are read after the move: the source gives out at the target's new average, and the
// target takes in at what the source's price is by then. No office takes part, so no balance is
// booked.
TEST_F(MarketTradeTest, ConvoyToConvoyMovesCountForBothRunningRoutes)
{
    struct Case {
        const char* what;
        std::uint32_t amount;
        bool routesRun;
        std::uint32_t activity; // both convoys'
        std::uint32_t moved;
        std::uint32_t sourceGivenOut; // at the target's new price
        std::uint32_t targetTakenIn;  // at the source's price after the move
    };
    // The source holds 10 at 8, the target 5 at 20.
    const Case cases[] = {
        {"a part moves at the source's price", 4, true, kFree, 4, 58, 32}, // the target's price: 132 / 9
        {"the last units book 0 as the target's value taken in", 15, true, kFree, 10, 120, 0},
        {"routes run under way too", 4, true, kUnderWay, 4, 58, 32},
        {"routes that do not run count nothing", 4, false, kFree, 4, 0, 0},
        {"nor do they under way", 4, false, kUnderWay, 4, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        cargo(0).setGoods(kGood, 10, 8.0f);
        cargo(1).setGoods(kGood, 5, 20.0f);
        cargo(1).setCapacity(0); // the target takes any amount
        for (std::size_t i = 0; i < 2; ++i) {
            // Clears the values of the row before, which would otherwise be added to this one's.
            convoy(i).autoTradeLogic()->reset(true);
            convoy(i).setState(c.routesRun ? Shared::kOrderTradeRoute : Shared::kOrderNone);
            convoy(i).setMode(c.activity);
        }

        EXPECT_EQ(Server::DbAccess::moveConvoyToConvoy(c.amount, convoy(0), convoy(1), kGood), c.moved);
        EXPECT_EQ(cargo(0).amount(kGood), 10 - c.moved);
        EXPECT_EQ(cargo(1).amount(kGood), 5 + c.moved);
        const AutoTradeLogic& source = *convoy(0).autoTradeLogic();
        const AutoTradeLogic& target = *convoy(1).autoTradeLogic();
        EXPECT_EQ(routeValue(source, AutoTradeLogic::Value::D), c.sourceGivenOut);
        // The amounts are counted even where the value comes out as 0, as with the last units.
        EXPECT_EQ(routeValue(source, AutoTradeLogic::Value::H), c.routesRun ? c.moved : 0);
        EXPECT_EQ(routeValue(target, AutoTradeLogic::Value::A), c.targetTakenIn);
        EXPECT_EQ(routeValue(target, AutoTradeLogic::Value::G), c.routesRun ? c.moved : 0);
    }

    cargo(0).setGoods(kGood, 10, 8.0f);
    // Source and target are the same convoy. The amount returned has to be 0 as well, or a caller
    // would take the move for done.
    EXPECT_EQ(Server::DbAccess::moveConvoyToConvoy(5, convoy(0), convoy(0), kGood), 0u);
    EXPECT_EQ(cargo(0).amount(kGood), 10u) << "a convoy gives nothing to itself";
}

TEST_F(MarketTradeTest, OfficeIncomeGoesIntoThePeriodAndBothSums)
{
    // The period is also the index of the slot that is booked, here slot 7.
    balance().setPeriod(7);
    Server::DbAccess::addOfficeIncome(balance(), 250);
    Server::DbAccess::addOfficeIncome(balance(), -100);
    const OfficeBalance::Category& series = balance().category(Server::DbAccess::kOfficeGoodsSeries);
    EXPECT_EQ(series[7], 150);
    EXPECT_EQ(series[OfficeBalance::kTotalSum], 150);
    EXPECT_EQ(series[OfficeBalance::kRecentSum], 150);

    balance().clearChangeBits();
    // The bits were cleared just before, so a booking of 0 that marked the series would show here.
    Server::DbAccess::addOfficeIncome(balance(), 0);
    EXPECT_EQ(balance().changeBits(), 0u) << "nothing is booked for 0";

    // A period beyond the ring (from a damaged save) books the sums alone.
    balance().setPeriod(200);
    // The sums grow from 150 to 200. The index 200 must not be used to reach into the series, and
    // slot 7 keeps its 150.
    Server::DbAccess::addOfficeIncome(balance(), 50);
    EXPECT_EQ(series[OfficeBalance::kTotalSum], 200);
    EXPECT_EQ(series[7], 150);
}

TEST_F(MarketTradeTest, FreeSpaceIsTheRoomLeftAndNeverLess)
{
    struct Case {
        std::uint32_t capacity;
        std::uint32_t held;
        std::uint32_t room;
    };
    // A hold of 20 with 30 in it has room 0, where a plain unsigned subtraction would wrap round
    // to a huge number. The unlimited capacity is treated like any other: the largest 32-bit
    // number less 30 is 0xFFFFFFE1.
    const Case cases[] = {
        {100, 30, 70}, {100, 100, 0}, {20, 30, 0}, {Database::GoodsContainer::kUnlimited, 30, 0xFFFFFFE1}};
    for (const Case& c : cases) {
        Database::GoodsContainer container;
        container.setGoods(kGood, c.held, 1.0f);
        container.setCapacity(c.capacity);
        EXPECT_EQ(Server::DbAccess::freeSpace(container), c.room) << c.capacity << " holding " << c.held;
    }
}

// The most wanted good goes by the price factor at the market's stock: on the curve used here a
// stock of 0 gives 2, 100 gives 1.5, 200 gives 1 and 400 or more gives 0.
TEST_F(MarketTradeTest, EachTownWantsTheGoodOfTheHighestPriceFactor)
{
    struct Case {
        const char* what;
        std::vector<std::pair<std::uint32_t, std::uint32_t>> stocks; // good, stock; the others hold 400
        std::uint32_t wanted;
        bool bricksCurveAtTheHandicap = false;
    };
    // Goods without a stock of their own hold 400 and so have the factor 0. Bricks, good 1, have a
    // small handicap taken off their factor: at a stock of 100 they fall just under the 1.5 of
    // good 9 and lose despite their lower number, while at a stock of 0 their 2 still wins.
    const Case cases[] = {
        {"no good above 0 gives none", {}, kNoGood},
        {"the highest factor wins", {{4, 200}, {9, 100}}, 9},
        {"the lowest number wins among equals", {{9, 100}, {4, 100}}, 4},
        {"bricks lose a tie", {{1, 100}, {9, 100}}, 9},
        {"bricks clearly higher win", {{1, 0}, {9, 100}}, 1},
        {"bricks at the handicap lie not above 0", {}, kNoGood, true},
    };
    world().setDefaultPriceCurve({2.0f, 1.5f, 1.0f, 0.5f, 0.0f});
    Database::TownMarkerIndex& index = world().markerIndex();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (std::uint32_t good = 0; good < Database::kGoodCount; ++good) {
            market().setGoods(good, 400, 1.0f);
        }
        for (const auto& [good, stock] : c.stocks) {
            market().setGoods(good, stock, 1.0f);
        }
        // Stays an empty entry in most rows, which also removes the bricks curve a former row may
        // have set.
        ProductionEntry bricks;
        if (c.bricksCurveAtTheHandicap) {
            bricks.good = 1;
            // An order's own curve takes the place of the default one for its good. As it is flat,
            // the factor is 0.05 at any stock, and nothing above 0 is left once the handicap is
            // taken off.
            bricks.values.fill(0.05f);
        }
        market().setProductionEntry(0, bricks);
        // The byte has to differ from the answer in every row, since only a byte that changes is
        // marked for sending.
        index.townBytes()[town().index] = 77; // unlike any answer
        index.secondSet().clearAll();
        index.clearChangeWord();

        Server::DbAccess::refreshTownInfo(m_server.context());

        EXPECT_EQ(index.townBytes()[town().index], c.wanted);
        EXPECT_TRUE(index.secondSet().contains(town().index));
        EXPECT_NE(index.changeWord() & Database::TownMarkerIndex::kTownBytesChanged, 0u);
    }

    // Asked again with nothing changed, no town's byte is sent again.
    index.secondSet().clearAll();
    index.clearChangeWord();
    // The rows above have already set the bytes of both towns and no stock has changed since, so
    // the same answers come out again. An empty set therefore speaks for both towns.
    Server::DbAccess::refreshTownInfo(m_server.context());
    EXPECT_TRUE(index.secondSet().isEmpty());
    EXPECT_EQ(index.changeWord(), 0u);
}

TEST_F(MarketTradeTest, TheTownInformationIsDueAgainTenSecondsOnAndEndsWithoutAWorld)
{
    Database::TownMarkerIndex& index = world().markerIndex();
    index.townBytes()[town().index] = 77;
    // Created with a due time of 1 but run at 3.5 below. The next due time of 13.5 shows that the
    // ten seconds count from the time of the run, not from the old due time, which would give 11.
    const auto update = Core::makeRef<Server::RtEventWorldInfoUpdate>(1.0f);

    EXPECT_EQ(update->run(m_server, 3.5f), 13.5f);
    EXPECT_EQ(update->dueTime(), 13.5f);
    EXPECT_NE(index.townBytes()[town().index], 77) << "the towns were looked at";

    // From here on the index reference above is dead and must not be touched. The fixture's
    // destructor drops the world a second time, so dropWorld has to cope with none being there.
    m_server.simulation().dropWorld();
    // A returned time of 0 means that the update is not due again.
    EXPECT_EQ(update->run(m_server, 13.5f), 0.0f);
    EXPECT_EQ(update->dueTime(), 0.0f);
}

// Each trade changes the server's world; the client, replaying what the server sends, ends with
// the same world.
TEST(MarketTradeWorldTest, EveryTradeAndMoveReachesTheClient)
{
    using TestSupport::RuleWorld;
    // Changes the plan before the world is built from it. Both convoys and the cart train run
    // their routes, so the moves below also change route values, which the client has to end up
    // with as well.
    RuleWorld world([](TestSupport::TestWorld& plan) {
        Database::Trader& player = plan.traderAt(3);
        for (std::size_t c : {0u, 1u}) {
            plan.convoyAt(c).cargo()->setCapacity(2000);
            plan.convoyAt(c).setAutoTradeLogic(Core::makeRef<AutoTradeLogic>().get());
            plan.convoyAt(c).setState(Shared::kOrderTradeRoute);
        }
        TradeContainer& market = *plan.townAt(0).market();
        market.setStockThresholds(kGood, {200, 400, 600, 800});
        // The first order wants 10 of kGood, less than the 25 sold later, so that sale removes it
        // and the order for good 7 moves into slot 0.
        market.setProductionEntry(0, {.good = kGood, .value = 10, .values = {1.2f, 1.1f, 1.0f, 0.9f, 0.8f}});
        market.setProductionEntry(1, {.good = 7, .value = 20, .values = {1.3f, 1.2f, 1.1f, 1.0f, 0.9f}});
        auto trek = Core::makeRef<Database::Trek>();
        auto goods = Core::makeRef<Database::GoodsContainer>();
        goods->setCapacity(500);
        trek->initialize(&player, 0, &plan.townAt(0), goods.get(), 0);
        trek->setAutoTradeLogic(Core::makeRef<AutoTradeLogic>().get());
        trek->setFlags(Database::Trek::kFlagRouteActive);
    });
    const auto player = [](Database::World& w) -> Database::Trader& {
        return RuleWorld::trader(w, RuleWorld::Role::Player);
    };
    struct Step {
        const char* what;
        RuleWorld::Rule rule;
    };
    // The steps run one after the other on the same world and build on each other. The sale of 25
    // needs the 30 bought in the first step, and the cart train gives back 5 of the 15 it was
    // given. Moving, leaving out or resizing a step can break a later one.
    const Step steps[] = {
        {"a purchase and what it costs the reputation",
         [&](Server::ServerData& server, Database::World& w) {
             std::uint32_t amount = 30;
             Database::Town& town = RuleWorld::town(w, 0);
             Server::DbAccess::buyFromMarket(server.context(), *player(w).convoys.at(0)->cargo(), town, kGood,
                                             MoneyCategory::TradeC, amount, player(w));
             EXPECT_EQ(amount, 30u);
             Server::DbAccess::reputationAfterPurchase(kGood, &player(w), &town, server, amount);
         }},
        {"an office's purchase",
         [&](Server::ServerData& server, Database::World& w) {
             std::uint32_t amount = 20;
             Server::DbAccess::buyFromMarketForOffice(server.context(), RuleWorld::town(w, 0), 3, MoneyCategory::TradeC,
                                                      amount, *player(w).offices.at(0));
             EXPECT_EQ(amount, 20u);
         }},
        {"a sale that meets a demand order, and what it earns",
         [&](Server::ServerData& server, Database::World& w) {
             std::uint32_t amount = 25;
             Database::Town& town = RuleWorld::town(w, 0);
             Server::DbAccess::sellToMarket(server, *player(w).convoys.at(0)->cargo(), player(w), town, kGood, amount,
                                            MoneyCategory::TradeD);
             EXPECT_EQ(amount, 25u);
             EXPECT_EQ(town.market()->productionEntry(0).good, 7u) << "the next order moved up";
             Server::DbAccess::reputationAfterSale(&player(w), kGood, server, &town, amount);
         }},
        {"a sale that lowers a demand order",
         [&](Server::ServerData& server, Database::World& w) {
             std::uint32_t amount = 5;
             Database::Town& town = RuleWorld::town(w, 0);
             // The convoy is given exactly the 5 units it sells. By now the order for good 7
             // stands in slot 0, and 5 sold of the 20 it wants leave 15.
             player(w).convoys.at(0)->cargo()->setGoods(7, 5, 3.0f);
             Server::DbAccess::sellToMarket(server, *player(w).convoys.at(0)->cargo(), player(w), town, 7, amount,
                                            MoneyCategory::TradeD);
             EXPECT_EQ(town.market()->productionEntry(0).value, 15u);
         }},
        {"from the office into a convoy",
         [&](Server::ServerData&, Database::World& w) {
             EXPECT_EQ(Server::DbAccess::moveOfficeToConvoy(10, *player(w).offices.at(0), *player(w).convoys.at(0), 2),
                       10u);
         }},
        {"from a convoy into the office",
         [&](Server::ServerData&, Database::World& w) {
             EXPECT_EQ(Server::DbAccess::moveConvoyToOffice(10, *player(w).offices.at(0), *player(w).convoys.at(0), 12),
                       10u);
         }},
        {"from convoy to convoy",
         [&](Server::ServerData&, Database::World& w) {
             Database::Trader& owner = player(w);
             // More is asked for than the first convoy holds, so its whole stock of 44 moves.
             EXPECT_EQ(Server::DbAccess::moveConvoyToConvoy(100, *owner.convoys.at(0), *owner.convoys.at(1), 14), 44u);
         }},
        {"from the office into a cart train",
         [&](Server::ServerData&, Database::World& w) {
             Database::Trader& owner = player(w);
             EXPECT_EQ(Server::DbAccess::moveOfficeToTrek(15, *owner.offices.at(0), *owner.treks.at(0), 8), 15u);
         }},
        {"from a cart train into the office",
         [&](Server::ServerData&, Database::World& w) {
             EXPECT_EQ(Server::DbAccess::moveTrekToOffice(5, *player(w).offices.at(0), *player(w).treks.at(0), 8), 5u);
         }},
        {"the good each town wants most",
         [&](Server::ServerData& server, Database::World& w) {
             const auto update = Core::makeRef<Server::RtEventWorldInfoUpdate>(0.0f);
             update->run(server, 20.0f);
             EXPECT_NE(w.markerIndex().townBytes()[RuleWorld::town(w, 0).index], kNoGood);
         }},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        world.run(step.rule);
        // Compared after every step and not just at the end, so that a change the client missed is
        // reported under the step that made it.
        EXPECT_TRUE(world.clientAgrees());
    }
}

} // namespace
