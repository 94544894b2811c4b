/*
 * Carries out a player's trade request by trying its possible forms in a fixed order and stopping
 * at the first that fits. Trades with the named town's market come first, then the transfer of
 * goods after a won sea battle, then moves between the sender's own carriers. Ownership is settled
 * before the market forms and the own moves, which work on a filtered set of carriers, while the
 * battle form reads the request itself because one of its convoys belongs to somebody else. The
 * amount in the request is shared by all forms: it goes in as the wish and is overwritten with the
 * result.
 */
#include "server/Trade/TradeRequest.h"

#include "database/Battles/SeaBattle.h"
#include "database/Fleet/Captain.h"
#include "database/Fleet/Convoy.h"
#include "database/Fleet/Trek.h"
#include "database/Towns/Town.h"
#include "database/Trade/GoodsContainer.h"
#include "database/Trade/LimitedContainer.h"
#include "database/Traders/Office.h"
#include "database/Traders/Trader.h"
#include "database/World/World.h"
#include "server/Engine/ServerActionDbUpdate.h"
#include "server/Engine/ServerData.h"
#include "server/Engine/ServerMessages.h"
#include "server/Fleet/CaptainRules.h"
#include "server/Players/MessageActions.h"
#include "server/Players/UserMessages.h"
#include "server/Trade/MarketTrade.h"
#include "server/Trade/TraderRules.h"
#include "shared/Truncate.h"

#include <algorithm>
#include <limits>

namespace Server {

namespace {

// What a market trade is booked as in the player's day values.
constexpr DbAccess::MoneyCategory kMarketTrade = DbAccess::MoneyCategory::TradeC;

// Two carriers of one owner lying in one town.
bool together(const Database::Trader* firstOwner, const Database::Hideout* firstPlace,
              const Database::Trader* secondOwner, const Database::Hideout* secondPlace)
{
    // Both null checks matter: two carriers without an owner, or two convoys at sea without a
    // place, would otherwise compare equal and count as lying together.
    return firstOwner != nullptr && firstOwner == secondOwner && firstPlace != nullptr && firstPlace == secondPlace;
}

std::int32_t moneyDifference(std::int32_t after, std::int32_t before)
{
    // The subtraction runs in 64 bits because it can leave the 32-bit range: 2,000,000,000 after
    // and -2,000,000,000 before differ by 4,000,000,000, which is then clamped.
    return DbAccess::clampMoney(static_cast<std::int64_t>(after) - before);
}

} // namespace

// The order of the attempts decides what an ambiguous request does. A named town whose market
// forms all fail does not end the request: the battle form refuses it because of the town, and the
// goods may still move between the sender's own carriers.
void ServerActionTrade::execute(Shared::ActionContext& received)
{
    ServerData& s = ServerData::of(received);
    RuleContext& context = s.context();
    if (!Database::GoodsContainer::isGood(m_payload.good)) {
        return;
    }
    const Carriers own = ownCarriers(senderTrader(s.clients()));
    if (Database::Town* town = m_payload.town.get()) {
        if (tradeByConvoy(s, *town, own.convoy) || tradeByTrek(s, *town, own.trek) ||
            tradeByOffice(s, *town, own.office)) {
            return;
        }
    }
    // This form must look at the raw request, since the filtered carriers have already lost the
    // convoy of the other party.
    if (moveBattleGoods(context, senderTrader(s.clients()))) {
        return;
    }
    moveOwnGoods(own);
}

// Returns false while the request is not recognisably about a battle, so that the next form may
// try it. Once a battle between the two convoys is found it returns true even when nothing moves,
// which keeps a refused request from being tried again as an ordinary move.
bool ServerActionTrade::moveBattleGoods(RuleContext& context, const Database::Trader* sender)
{
    Database::Convoy* from = m_payload.convoy.get();
    Database::Convoy* to = m_payload.secondConvoy.get();
    Database::World* world = context.currentWorld();
    if (m_payload.town || m_payload.office || m_payload.trek || from == nullptr || to == nullptr ||
        world == nullptr || sender == nullptr || !Database::isHumanPlayer(sender) || from->cargo() == nullptr ||
        to->cargo() == nullptr) {
        return false;
    }
    // One of the two is the sender's and the other another owner's: a move between two of his
    // own convoys is the form below.
    if ((from->owner() == sender) == (to->owner() == sender)) {
        return false;
    }
    // The request may name the two parties in either order, so both pairings are compared.
    const auto fought = [&](const Database::SeaBattle& battle) {
        const Database::Convoy* first = battle.firstParty();
        const Database::Convoy* second = battle.secondParty();
        return (first == from && second == to) || (first == to && second == from);
    };
    const Database::SeaBattle* won = nullptr;
    for (const Core::RefPtr<Database::SeaBattle>& battle : world->seaBattles()) {
        if (battle && fought(*battle)) {
            won = battle.get();
            break;
        }
    }
    if (won == nullptr) {
        return false;
    }
    // The battle names the winning side; the sender's convoy must be it.
    const Database::Convoy* winner =
        won->resultSide() == Database::SeaBattle::kSideA
            ? won->firstParty()
            : (won->resultSide() == Database::SeaBattle::kSideB ? won->secondParty() : nullptr);
    // A battle with neither side named as winner leaves the winner null, and the request is then
    // refused like one sent by the loser.
    const bool mayTake = won->outcome() == Database::SeaBattle::kPlayerWon && won->bootyTaken() &&
                         winner != nullptr && winner->owner() == sender;
    // The request is taken as the battle's in any case: a refused one moves nothing.
    m_payload.amount = mayTake ? m_payload.amount : 0;
    const std::uint32_t good = m_payload.good;
    // The sell flag sends goods from the first convoy to the second, otherwise they go the other
    // way; which of the two is the sender's plays no part here.
    Database::Convoy& giver = m_payload.sell ? *from : *to;
    Database::Convoy& taker = m_payload.sell ? *to : *from;
    const Database::GoodsContainer& takerHold = *taker.cargo();
    // A hold can contain more than its capacity, and the unsigned subtraction would then wrap to a
    // huge room. With capacity 100 and 120 aboard the room is 0.
    const std::uint32_t room = takerHold.capacity() > takerHold.total() ? takerHold.capacity() - takerHold.total() : 0;
    // The amount is taken whole or not at all: a request for 30 with room for 20 moves 0, not 20.
    if (m_payload.amount == 0 || m_payload.amount > giver.cargo()->amount(good) || m_payload.amount > room) {
        m_payload.amount = 0;
        return true;
    }
    m_payload.amount = DbAccess::moveConvoyToConvoy(m_payload.amount, giver, taker, good);
    return true;
}

// A carrier of another owner stays null here, and so do all carriers when there is no sender. The
// forms treat null as not named and need no ownership check of their own against the sender.
ServerActionTrade::Carriers ServerActionTrade::ownCarriers(const Database::Trader* sender) const
{
    Carriers own;
    if (sender == nullptr) {
        return own;
    }
    if (m_payload.convoy && m_payload.convoy->owner() == sender) {
        own.convoy = m_payload.convoy.get();
    }
    if (m_payload.trek && m_payload.trek->owner() == sender) {
        own.trek = m_payload.trek.get();
    }
    if (m_payload.office && m_payload.office->owner.get() == sender) {
        own.office = m_payload.office.get();
    }
    if (m_payload.secondConvoy && m_payload.secondConvoy->owner() == sender) {
        own.secondConvoy = m_payload.secondConvoy.get();
    }
    return own;
}

bool ServerActionTrade::tradeByConvoy(ServerData& server, Database::Town& town, Database::Convoy* convoy)
{
    // The convoy trades with the market of the town it lies in, nowhere else.
    if (convoy == nullptr || !Database::isHumanPlayer(convoy->owner()) || convoy->location() != &town ||
        convoy->cargo() == nullptr) {
        return false;
    }
    tradeWithMarket(server, *convoy->owner(), town, *convoy->cargo(), nullptr, convoy->captain(), true);
    return true;
}

bool ServerActionTrade::tradeByTrek(ServerData& server, Database::Town& town, Database::Trek* trek)
{
    if (trek == nullptr || !Database::isHumanPlayer(trek->owner()) || trek->location() != &town ||
        trek->cargo() == nullptr) {
        return false;
    }
    tradeWithMarket(server, *trek->owner(), town, *trek->cargo(), nullptr, nullptr, false);
    return true;
}

// The office is handed on besides its storage because purchases for an office go through a
// separate function; a sale needs the storage alone.
bool ServerActionTrade::tradeByOffice(ServerData& server, Database::Town& town, Database::Office* office)
{
    if (office == nullptr || !Database::isHumanPlayer(office->owner.get()) || office->town.get() != &town ||
        !office->storage) {
        return false;
    }
    tradeWithMarket(server, *office->owner, town, *office->storage, office, nullptr, true);
    return true;
}

void ServerActionTrade::tradeWithMarket(ServerData& server, Database::Trader& owner, Database::Town& town,
                                        Database::GoodsContainer& goods, Database::Office* office,
                                        Database::Captain* captain, bool tellMoney)
{
    // Money and popularity are read before the trade because both messages below are built from
    // the difference to the values afterwards.
    const std::int32_t moneyBefore = owner.money();
    const float popularityBefore = popularityIn(owner, town);
    // The trade has to run before the reputation update: it leaves the amount really traded in the
    // request, and the reputation is to follow that amount and not the wish. The trader's rank is
    // looked at again after a sale but not after a purchase.
    if (m_payload.sell) {
        DbAccess::sellToMarket(server, goods, owner, town, m_payload.good, m_payload.amount, kMarketTrade);
        DbAccess::reputationAfterSale(&owner, m_payload.good, server, &town, m_payload.amount);
        DbAccess::updateTraderRank(nullptr, server, owner);
    } else {
        if (office != nullptr) {
            DbAccess::buyFromMarketForOffice(server.context(), town, m_payload.good, kMarketTrade, m_payload.amount,
                                             *office);
        } else {
            DbAccess::buyFromMarket(server.context(), goods, town, m_payload.good, kMarketTrade, m_payload.amount,
                                    owner);
        }
        DbAccess::reputationAfterPurchase(m_payload.good, &owner, &town, server, m_payload.amount);
    }
    notifyPopularityChange(server.context(), owner, town, popularityBefore);
    if (captain != nullptr) {
        DbAccess::trainCaptainTrading(*captain);
    }
    // The message carries a signed amount, so anything above the largest signed 32-bit value is
    // cut to it instead of turning negative.
    post(server, new MsgPlayerTrade(&owner, &town, static_cast<std::int32_t>(m_payload.good),
                                    static_cast<std::int32_t>(std::min<std::uint32_t>(
                                        m_payload.amount, std::numeric_limits<std::int32_t>::max())),
                                    m_payload.sell ? MsgPlayerTrade::kSell : MsgPlayerTrade::kBuy, true));
    // A cart train's trade passes false here, so its player gets no message about the money.
    if (tellMoney && owner.money() != moneyBefore) {
        sendUserMessage(server.context(), &owner, 0, UserMessage::MoneyChanged, 0,
                        moneyDifference(owner.money(), moneyBefore));
    }
}

bool ServerActionTrade::moveOwnGoods(const Carriers& carriers)
{
    Database::Office* office = carriers.office;
    Database::Convoy* convoy = carriers.convoy;
    Database::Trek* trek = carriers.trek;
    Database::Convoy* second = carriers.secondConvoy;
    // A reference into the request, so that the result of the move is what amount() reports
    // afterwards.
    std::uint32_t& amount = m_payload.amount;
    const std::uint32_t good = m_payload.good;
    const bool away = m_payload.sell; // away from the first-named carrier
    // The pairs are tried in order and one is served per request: with office, convoy and cart
    // train all in one town, the goods move between office and convoy. In both office pairs the
    // sell flag means out of the convoy or cart train and into the office.
    if (office != nullptr && convoy != nullptr &&
        together(office->owner.get(), office->town.get(), convoy->owner(), convoy->location())) {
        amount = away ? DbAccess::moveConvoyToOffice(amount, *office, *convoy, good)
                      : DbAccess::moveOfficeToConvoy(amount, *office, *convoy, good);
        return true;
    }
    if (office != nullptr && trek != nullptr &&
        together(office->owner.get(), office->town.get(), trek->owner(), trek->location())) {
        amount = away ? DbAccess::moveTrekToOffice(amount, *office, *trek, good)
                      : DbAccess::moveOfficeToTrek(amount, *office, *trek, good);
        return true;
    }
    if (convoy != nullptr && second != nullptr &&
        together(convoy->owner(), convoy->location(), second->owner(), second->location())) {
        amount = away ? DbAccess::moveConvoyToConvoy(amount, *convoy, *second, good)
                      : DbAccess::moveConvoyToConvoy(amount, *second, *convoy, good);
        return true;
    }
    return false;
}

float popularityIn(const Database::Trader& trader, const Database::Town& town)
{
    const Database::ReputationEntry* entry = trader.findReputationEntry(&town);
    return entry != nullptr ? entry->factor : 0.0f;
}

void notifyPopularityChange(RuleContext& context, Database::Trader& trader, Database::Town& town, float before)
{
    // Comparing whole hundredths keeps tiny changes quiet. From 0.124 to 0.129 both sides give 12
    // and nothing is sent; from 0.124 to 0.131 the values are 12 and 13 and a rise is reported.
    const std::int32_t hundredthsBefore = Shared::truncateToInt(before * 100.0f);
    const std::int32_t hundredthsAfter = Shared::truncateToInt(popularityIn(trader, town) * 100.0f);
    if (hundredthsAfter == hundredthsBefore) {
        return;
    }
    const UserMessage kind =
        hundredthsAfter > hundredthsBefore ? UserMessage::ReputationUp : UserMessage::ReputationDown;
    sendUserMessage(context, &trader, 0, kind, town.index, 0);
}

} // namespace Server
