#pragma once
// Trade at a town's market and the moves of goods between a trader's own carriers: buying into a
// convoy's or cart train's cargo or an office's storage, selling out of them, the money-free
// moves between offices, convoys and cart trains, the reputation a market trade earns or costs,
// the market's demand orders that a sale meets, and an office's booked income.
//
// Amounts are whole units, prices whole coins. A number that is no good (20 or more) moves
// nothing and pays nothing: such numbers come straight from the players' trade requests.
#include "server/Trade/TraderRules.h"

#include <cstdint>

namespace Database {
class Convoy;
class GoodsContainer;
class Office;
class OfficeBalance;
class Town;
class Trader;
class Trek;
} // namespace Database

namespace Server {

class RuleContext;
class ServerData;

namespace DbAccess {

// The series of an office balance that the goods moved between the office and the trader's
// carriers are booked in.
inline constexpr std::uint32_t kOfficeGoodsSeries = 3;

// Buys up to amount of the good from the town's market into the carrier: no more than the
// carrier has room for, the market holds and the trader's money pays for. The price is paid
// under the category and carried into the carrier's average price. amount becomes what was
// bought.
void buyFromMarket(RuleContext& context, Database::GoodsContainer& carrier, Database::Town& town, std::uint32_t good,
                   MoneyCategory category, std::uint32_t& amount, Database::Trader& trader);
// The same for an office's storage, which takes any amount; its owner pays.
void buyFromMarketForOffice(RuleContext& context, Database::Town& town, std::uint32_t good, MoneyCategory category,
                            std::uint32_t& amount, Database::Office& office);
// Sells up to amount of the good out of the seller's container into the town's market, paid
// under the category; a demand order of the market for the good is met by what was sold (also
// when nothing was). amount becomes what was sold.
void sellToMarket(ServerData& server, Database::GoodsContainer& seller, Database::Trader& trader,
                  Database::Town& town, std::uint32_t good, std::uint32_t& amount, MoneyCategory category);

// The money-free moves between a trader's own carriers. Each moves at most the giver's stock
// (into a convoy or cart train at most its free room), valued at the giver's average price, and
// answers the amount moved. The office's balance books what leaves the office as income and what
// comes in as its negative; a convoy or cart train running its trade route counts what it takes
// in and gives out.
std::uint32_t moveOfficeToConvoy(std::uint32_t amount, Database::Office& office, Database::Convoy& convoy,
                                 std::uint32_t good);
std::uint32_t moveConvoyToOffice(std::uint32_t amount, Database::Office& office, Database::Convoy& convoy,
                                 std::uint32_t good);
std::uint32_t moveOfficeToTrek(std::uint32_t amount, Database::Office& office, Database::Trek& trek,
                               std::uint32_t good);
std::uint32_t moveTrekToOffice(std::uint32_t amount, Database::Office& office, Database::Trek& trek,
                               std::uint32_t good);
// The target takes any amount; a convoy moves nothing to itself.
std::uint32_t moveConvoyToConvoy(std::uint32_t amount, Database::Convoy& source, Database::Convoy& target,
                                 std::uint32_t good);

// The reputation a sale earns in the town: for the part of it that filled the market's stock up
// towards the good's shortage threshold, by the difficulty's reputation factor. Then the trader's
// popularity in the town is recomputed. Nothing without trader or town.
void reputationAfterSale(Database::Trader* trader, std::uint32_t good, ServerData& server, Database::Town* town,
                         std::uint32_t amountSold);
// The reputation a purchase costs in the town: for the part of it that took the market's stock
// below the good's shortage threshold, at most 100 points. Then the popularity is recomputed.
void reputationAfterPurchase(std::uint32_t good, Database::Trader* trader, Database::Town* town, ServerData& server,
                             std::uint32_t amountBought);

// The town market's demand order for the good takes the amount sold off what it still wants; an
// order that gets all it wants is removed and the later orders move up. A met order completes the
// elderman's task of a town short of a good, when the task is this town's.
void fulfilDemandOrder(std::uint32_t amount, std::uint32_t good, ServerData& server, Database::Town& town);

// Books the amount into the goods series of the balance: its current period and both running
// sums. Nothing for 0.
void addOfficeIncome(Database::OfficeBalance& balance, std::int32_t amount);

// The room left in the container: its capacity less its total, 0 when it holds more.
std::uint32_t freeSpace(const Database::GoodsContainer& container);

} // namespace DbAccess

} // namespace Server
