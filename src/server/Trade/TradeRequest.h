#pragma once
// A player's trade request: a purchase or sale at a town's market by a convoy, a cart train or an
// office, or a money-free move of goods between the player's own office, convoy, cart train and
// a second convoy.
//
// Who may ask: every carrier the request names must belong to the sender's trader; one that does
// not reads as not named, so a request can never move another trader's goods or money. A good
// number of 20 or more does nothing.
#include "server/Engine/ServerRequest.h"
#include "shared/Request/TradeRequest.h"

#include "core/RefPtr.h"

#include <cstdint>

namespace Database {
class Captain;
class Convoy;
class GoodsContainer;
class Office;
class Town;
class Trader;
class Trek;
} // namespace Database

namespace Server {

// Buys from or sells to a town's market, or moves goods between the trader's own carriers. The
// first form that fits is carried out:
//   a convoy of a player lying in the named town trades with its market;
//   a cart train of a player standing in the named town trades with its market;
//   an office of a player in the named town trades with its market;
//   otherwise goods move without money between an office and a convoy, an office and a cart
//   train, or two convoys, each pair of one owner lying in one town.
// A market trade tells the player when the popularity in the town moved by a whole hundredth and
// when a convoy's or an office's trade changed the money, and is posted for the server's
// listeners (also with the amount 0).
class ServerActionTrade final : public PayloadRequest<Shared::TradeRequest> {
public:
    using PayloadRequest::PayloadRequest;

    void execute(Shared::ActionContext& context) override;

    // The amount asked for; after a trade, the amount really traded.
    std::uint32_t amount() const { return m_payload.amount; }

private:
    // The carriers a form works on: each only when the sender's trader owns it.
    struct Carriers {
        Database::Convoy* convoy = nullptr;
        Database::Trek* trek = nullptr;
        Database::Office* office = nullptr;
        Database::Convoy* secondConvoy = nullptr;
    };

    Carriers ownCarriers(const Database::Trader* sender) const;
    bool tradeByConvoy(ServerData& server, Database::Town& town, Database::Convoy* convoy);
    bool tradeByTrek(ServerData& server, Database::Town& town, Database::Trek* trek);
    bool tradeByOffice(ServerData& server, Database::Town& town, Database::Office* office);
    bool moveOwnGoods(const Carriers& carriers);
    // The goods the winner of a boarding takes over from the beaten convoy (or gives back to it)
    // before the battle ends: only between the two parties of a sea battle that the sender's
    // convoy won with ship capture allowed, and only an amount both holds allow.
    bool moveBattleGoods(RuleContext& context, const Database::Trader* sender);
    // A trade of the owner's goods with the town's market: an office buys without a limit of
    // room, a captain learns from it, and with tellMoney the player hears a changed money.
    void tradeWithMarket(ServerData& server, Database::Trader& owner, Database::Town& town,
                         Database::GoodsContainer& goods, Database::Office* office, Database::Captain* captain,
                         bool tellMoney);
};

// The trader's popularity in the town: the factor of its reputation entry there, 0 without one.
float popularityIn(const Database::Trader& trader, const Database::Town& town);

// Tells the trader's player that the popularity in the town rose (kind 0) or fell (kind 2) when
// its whole hundredths differ from those of the value before; nothing otherwise.
void notifyPopularityChange(RuleContext& context, Database::Trader& trader, Database::Town& town, float before);

} // namespace Server
