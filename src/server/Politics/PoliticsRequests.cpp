/*
 * Carries out what players ask in town politics: candidacies, the treasury, taxes, price
 * guarantees, town petitions, church gifts, guard convoys and menaces. An execute ties the named
 * trader or convoy to the sender, checks rights and costs, then books the money and writes the
 * result. The mayor's requests share one treasury, read through treasuryOf and changed through
 * addToTreasury, and isMayor guards spending from it. Petitions, poor relief and menaces take
 * effect later, as town events queued with a due step.
 */
#include "server/Politics/PoliticsRequests.h"

#include "core/Report.h"
#include "database/Events/EventTownMenace.h"
#include "database/Events/EventTownPetition.h"
#include "database/Events/EventTownPoorRelief.h"
#include "database/Fleet/Convoy.h"
#include "database/SeaMap/HideoutData.h"
#include "database/Towns/MayorBalance.h"
#include "database/Towns/Town.h"
#include "database/Trade/LimitedContainer.h"
#include "database/Trade/TradeContainer.h"
#include "database/Traders/Office.h"
#include "database/Traders/PlayerData.h"
#include "database/Traders/Trader.h"
#include "database/World/World.h"
#include "server/Engine/ServerActionDbUpdate.h"
#include "server/Engine/ServerData.h"
#include "server/Engine/ServerMessages.h"
#include "server/Engine/Simulation.h"
#include "server/Politics/ReputationRules.h"
#include "server/Trade/TraderRules.h"
#include "server/World/EventSendActions.h"
#include "shared/Data/Files/DataMgr.h"
#include "shared/DbAccess/GoodsTrade.h"
#include "shared/DbAccess/PlayerRank.h"
#include "shared/DbAccess/ShipCosts.h"
#include "shared/DbAccess/TownRules.h"
#include "shared/DbAccess/WorldQueries.h"
#include "shared/DbAction/Convoy/DbActionConvoyDefence.h"
#include "shared/Truncate.h"

#include <algorithm>
#include <limits>
#include <vector>

namespace Server {

namespace {

using Database::Town;
using Database::Trader;

// Kept in 64 bits so that subtracting a treasury in debt, which makes the room larger than this
// value, does not overflow.
constexpr std::int64_t kMostMoney = std::numeric_limits<std::int32_t>::max();
// The highest value of the one-byte counters for donations and menaces. Sums are capped to it
// before they are narrowed.
constexpr std::uint32_t kMostCounter = 255;

// The town's mayor is the trader living in it.
bool isMayor(const Town& town, const Trader& trader)
{
    return town.getResidentTrader() == &trader;
}

// Reads the stored value as a signed number, so that a debt shows up below zero: 4294967196 reads
// as -100. The cost checks rely on this, since a debt read as unsigned would look like a fortune.
std::int32_t treasuryOf(const Town& town)
{
    return static_cast<std::int32_t>(town.upgrades.value);
}

// The amount (either sign) goes into the treasury; the town's treasury block is sent in any case.
void addToTreasury(Town& town, std::int32_t amount)
{
    // The cast keeps the bits of a negative amount: -200 travels as 4294967096, which takes 200
    // off in wrapping 32-bit addition.
    town.bookTreasury(static_cast<std::uint32_t>(amount));
}

// Lets a request refuse a second event of a kind the town already has. A town without its data
// part counts as having no events, and empty entries in the list are skipped.
bool hasTownEvent(const Town& town, std::uint32_t kind)
{
    if (!town.dataPart) {
        return false;
    }
    const auto& events = town.dataPart->events;
    return std::any_of(events.begin(), events.end(), [kind](const auto& event) { return event && event->kind() == kind; });
}

// 0 without a church, else one above the level of the town's church.
std::uint8_t churchLevel(const Town& town)
{
    return town.status.buildingStage;
}

// The due value is an absolute step, not a delay, so callers add the current step themselves.
void createTownEvent(ServerData& server, Town& town, std::uint32_t kind, std::uint32_t due)
{
    queueAction(server, new ServerActionEventTownCreate(server, &town, static_cast<std::uint8_t>(kind), due));
}

} // namespace

// ---- 34: a candidacy ----

void ServerActionPlayerTownCandidate::execute(Shared::ActionContext& received)
{
    ServerData& s = ServerData::of(received);
    Trader* trader = sendersTrader(s.clients(), m_payload.trader);
    if (trader == nullptr || !trader->playerData || !m_payload.town) {
        return;
    }
    // Rank 6 is still refused and rank 7 is the first that may stand, and then only in the
    // trader's own home town.
    if (trader->rank() <= kHighestRankNotStanding || trader->homeTown.get() != m_payload.town.get()) {
        return;
    }
    trader->playerData->addTown(m_payload.town.get());
    post(s, new ObjectMessage<Trader>(MessageCode::TraderCandidate, trader,
                                      static_cast<std::int32_t>(m_payload.town->id())));
}

// ---- 35: the treasury ----

void ServerActionPlayerTownTreasury::execute(Shared::ActionContext& received)
{
    ServerData& s = ServerData::of(received);
    RuleContext& context = s.context();
    Trader* trader = sendersTrader(s.clients(), m_payload.trader);
    if (trader == nullptr || !m_payload.town) {
        return;
    }
    Town& town = *m_payload.town;
    const std::int64_t treasury = treasuryOf(town);
    // Worked in 64 bits: the largest withdrawal asked for is 2^31.
    std::int64_t amount = m_payload.amount;
    // The sign picks the direction, and zero counts as a withdrawal. With 300 in the treasury a
    // request of -500 becomes -300; with a treasury of -100 it becomes 0, so a debt is never paid
    // out as money.
    if (amount <= 0) {
        if (!isMayor(town, *trader)) {
            return;
        }
        // At most what the treasury holds; a treasury in debt gives nothing.
        amount = -std::min(-amount, std::max<std::int64_t>(treasury, 0));
    } else {
        // Without this test a trader in debt would bring a negative number into the minimum below
        // and turn the deposit into a withdrawal. Past it, a deposit of 1000 by a trader with 400
        // becomes 400.
        if (trader->money() <= 0) {
            return;
        }
        // At most the money, and no more than the treasury can hold.
        amount = std::min({amount, std::int64_t{trader->money()}, kMostMoney - treasury});
    }
    // One signed amount drives both bookings with opposite signs, so what one side loses the other
    // gains. After the limits above it fits in 32 bits in either direction.
    DbAccess::changeMoney(*trader, DbAccess::MoneyCategory::Payments, context, static_cast<std::int32_t>(-amount),
                          true);
    addToTreasury(town, static_cast<std::int32_t>(amount));
}

// ---- 36: the tax rate ----

void ServerActionPlayerTownTaxRate::execute(Shared::ActionContext& received)
{
    ServerData& server = ServerData::of(received);
    Trader* trader = sendersTrader(server.clients(), m_payload.trader);
    Town* town = m_payload.town.get();
    // The null tests stand before isMayor because it takes references. A rate of 0 is allowed, and
    // so is the highest rate itself.
    if (trader == nullptr || town == nullptr || !isMayor(*town, *trader) ||
        !town->mayorBalance || m_payload.rate > kHighestRate) {
        return;
    }
    town->mayorBalance->setRate(m_payload.rate);
}

// ---- 37: a price guarantee ----

void ServerActionPlayerTownGuarantee::execute(Shared::ActionContext& received)
{
    ServerData& s = ServerData::of(received);
    Trader* trader = sendersTrader(s.clients(), m_payload.trader);
    if (trader == nullptr || !m_payload.town) {
        return;
    }
    Town& town = *m_payload.town;
    Database::TradeContainer* market = town.market();
    const Database::World* world = town.getWorld();
    // The market and the world are both needed further down, for the free slot and for the price
    // curve. The level is checked before it becomes a share, which keeps the share between 0.1 and
    // 1.0.
    if (market == nullptr || world == nullptr || !isMayor(town, *trader) ||
        m_payload.good >= Database::kGoodCount || m_payload.amount == 0 ||
        m_payload.level < kLowestLevel || m_payload.level > kHighestLevel) {
        return;
    }
    const float share = static_cast<float>(m_payload.level) * 0.1f;
    const std::int32_t cost = Shared::DbAccess::guaranteeCost(s.rules(), m_payload.good, m_payload.amount, share);
    // A negative cost is refused because booking its opposite would add money to the treasury.
    if (cost < 0 || treasuryOf(town) < cost) {
        return;
    }
    // Searches for the first slot whose good is at or above the empty mark. The count of slots as
    // a result means that all are taken, and this is settled before the treasury pays.
    std::size_t slot = 0;
    while (slot < Database::TradeContainer::kProductionCount &&
           market->productionEntry(slot).good < Database::ProductionEntry::kEmpty) {
        ++slot;
    }
    if (slot == Database::TradeContainer::kProductionCount) {
        return;
    }
    addToTreasury(town, -cost);
    // The first two curve values are raised by the share, while the last three are scaled by one
    // plus the share. At level 5 a curve value of 2.0 becomes 2.5 in the first group and 3.0 in
    // the second.
    const auto& curve = world->defaultPriceCurve();
    Database::ProductionEntry order;
    order.good = m_payload.good;
    order.value = m_payload.amount;
    order.values = {share + curve[0], share + curve[1], (share + 1.0f) * curve[2], (share + 1.0f) * curve[3],
                    (share + 1.0f) * curve[4]};
    order.valuesChanged = 1;
    market->setProductionEntry(slot, order);
}

// ---- 38: the petition for the next rank ----

void ServerActionPlayerTownUpgrade::execute(Shared::ActionContext& received)
{
    ServerData& s = ServerData::of(received);
    Trader* trader = sendersTrader(s.clients(), m_payload.trader);
    if (trader == nullptr || !m_payload.town || !isMayor(*m_payload.town, *trader)) {
        return;
    }
    Town& town = *m_payload.town;
    const Shared::DataMgr& rules = s.rules();
    // The cheap tests come first. The town must be of rank 2 or lower, have no petition running,
    // show at least 50 progress and lack no citizens for the next level.
    if (town.rankValue() > kHighestPetitioningRank || town.getWorld() == nullptr ||
        hasTownEvent(town, Database::EventTownPetition::kKind) ||
        Shared::DbAccess::townExpansionProgress(rules, town) < kFullProgress ||
        Shared::DbAccess::citizensForNextLevel(rules, town) != 0) {
        return;
    }
    // The town pays from the treasury it keeps, which the check here looks at.
    const std::int32_t cost = Shared::DbAccess::canUpgradeTown(rules, town).cost;
    // As with the guarantee, a negative cost would fill the treasury, and a treasury in debt fails
    // the comparison.
    if (cost < 0 || treasuryOf(town) < cost) {
        return;
    }
    addToTreasury(town, -cost);
    // The spread is one less than a power of two, so it works as a bit mask giving 0 to 1023. A
    // random 5000 leaves 904, which puts the decision 768 + 904 = 1672 steps ahead.
    const std::uint32_t due = s.simulation().currentStep() + kPetitionDelay + (s.random().nextUInt32() & kPetitionSpread);
    createTownEvent(s, town, Database::EventTownPetition::kKind, due);
}

// ---- 39: poor relief ----

void ServerActionPlayerTownPoorRelief::execute(Shared::ActionContext& received)
{
    ServerData& s = ServerData::of(received);
    Trader* trader = sendersTrader(s.clients(), m_payload.trader);
    if (trader == nullptr || !m_payload.town) {
        return;
    }
    Town& town = *m_payload.town;
    Database::Office* office = trader->findOffice(&town);
    const Database::TradeContainer* market = town.market();
    // The goods come from the trader's office in this very town, so both the office and its
    // storage must exist. The market is needed to work out the amounts.
    if (office == nullptr || !office->storage || market == nullptr || churchLevel(town) < kLowestChurchLevel ||
        hasTownEvent(town, Database::EventTownPoorRelief::kKind)) {
        return;
    }
    const Shared::DataMgr& rules = s.rules();
    // Stops before any amounts are worked out. Unlike the other refusals here, this one is
    // reported, because the cause lies in the rules data and not in the request.
    if (rules.tradeSystem.barrelSize == 0) {
        CORE_REPORT(ServerData::kReportChannel, "Server::ServerActionPlayerTownPoorRelief::execute",
                    "The rules' barrel size (\"1Fass\") is 0: no poor relief is given");
        return;
    }
    // Only the lowest bit counts, so sizes 1 and 3 both mean the large relief.
    const std::uint32_t kind = m_payload.size & 1u;
    std::vector<Shared::DbAccess::ReliefGoods> needs;
    // The loop has no bound of its own: it asks for one good per step until the answer is no valid
    // good. The list is gathered in full first, so that nothing leaves the storage before every
    // good has been checked.
    for (std::uint32_t step = 0;; ++step) {
        const Shared::DbAccess::ReliefGoods need = Shared::DbAccess::poorReliefGoods(rules, step, *market, kind);
        if (need.good >= Database::kNoGood) {
            break;
        }
        needs.push_back(need);
    }
    Database::LimitedContainer& storage = *office->storage;
    // All or nothing: one good short refuses the whole relief with the storage untouched. An
    // amount exactly equal to the need is enough.
    const bool stocked = std::all_of(needs.begin(), needs.end(), [&storage](const auto& need) {
        return storage.amount(need.good) >= need.amount;
    });
    if (!stocked) {
        return;
    }
    for (const Shared::DbAccess::ReliefGoods& need : needs) {
        // The prices stay as they were, even where the last unit goes.
        storage.setGoods(need.good, storage.amount(need.good) - need.amount, -1.0f);
    }
    createTownEvent(s, town, Database::EventTownPoorRelief::kKind, s.simulation().currentStep() + kReliefDelay);
    town.setCountdown(kind);
    // The cheer is added to the present value: 60 becomes 70 after a large relief and 65 after a
    // small one.
    town.setPercentValue(town.actAlq() + (kind == 1 ? kLargeCheer : kSmallCheer));
}

// ---- 40: donations and debts ----

void ServerActionPlayerTownDonate::execute(Shared::ActionContext& received)
{
    ServerData& s = ServerData::of(received);
    Trader* trader = sendersTrader(s.clients(), m_payload.trader);
    if (trader == nullptr || !m_payload.town) {
        return;
    }
    if (m_payload.payDebts) {
        payDebts(s, *trader, *m_payload.town);
    } else {
        donate(s, *trader, *m_payload.town);
    }
}

void ServerActionPlayerTownDonate::payDebts(ServerData& server, Trader& trader, Town& town)
{
    if (churchLevel(town) < kLowestDebtsChurchLevel) {
        return;
    }
    const float sins = trader.getNegativeReputationTotal();
    // Written as a negation so that a value that is not a number is refused along with zero and
    // above. Past this line -sins is positive.
    if (!(sins < 0.0f)) {
        return;
    }
    const std::int32_t value = Shared::DbAccess::playerRank(server.rules(), &trader);
    // Ten standard payments for each point of bad reputation: a payment of 200 and a total of -1.5
    // cost 3000. Fractions are cut off.
    const std::int32_t cost = Shared::truncateToInt(static_cast<float>(value) * 10.0f * -sins);
    if (cost < 0 || trader.money() < cost) {
        return;
    }
    DbAccess::changeMoney(trader, DbAccess::MoneyCategory::Payments, server.context(), -cost, true);
    // The overall reputation is updated after the bad ones are forgiven, so that it takes the new
    // state into account.
    trader.forgiveNegativeReputations();
    DbAccess::updateOverallReputation(trader, server);
}

void ServerActionPlayerTownDonate::donate(ServerData& server, Trader& trader, Town& town)
{
    const Shared::GameRulesData& rules = server.rules().gameRules;
    // byteB counts the donation steps the town still remembers. At the rules' maximum further
    // gifts are refused, and nothing is charged.
    if (town.byteB() >= rules.donationMaxSteps || churchLevel(town) == 0) {
        return;
    }
    // The rule is a percentage of the standard payment: 300 at 150 percent costs 450. The product
    // is formed in 64 bits before the division, and the comparison with the trader's money below
    // bounds it before it is narrowed.
    const std::int64_t cost =
        std::int64_t{Shared::DbAccess::playerRank(server.rules(), &trader)} * rules.donationPay / 100;
    if (cost < 0 || trader.money() < cost) {
        return;
    }
    DbAccess::changeMoney(trader, DbAccess::MoneyCategory::Payments, server.context(), static_cast<std::int32_t>(-cost),
                          true);
    // The counter stops at its top rather than wrap round to no donations at all.
    town.setByteB(static_cast<std::uint8_t>(std::min<std::uint32_t>(town.byteB() + rules.donationSteps, kMostCounter)));
    // The change applies to this town, and updateReputation follows it for the same trader and
    // town.
    trader.changeReputation(&town, rules.donationReputation);
    DbAccess::updateReputation(server, trader, town);
}

// ---- 43: the defence convoy ----

std::uint32_t ServerActionPlayerTownDefenceConvoy::defencePay(const Trader* owner)
{
    if (owner == nullptr || owner->kind != Trader::kHumanPlayer) {
        return 0;
    }
    // Ranks past the table use its last entry, which keeps the index in range: rank 12 reads 28
    // and gives 1400 a day, while rank 2 reads 11 and gives 550.
    const std::size_t rank = std::min<std::size_t>(owner->rank(), kGuardStrengthByRank.size() - 1);
    return kPayPerStrength * kGuardStrengthByRank[rank];
}

void ServerActionPlayerTownDefenceConvoy::execute(Shared::ActionContext& received)
{
    ServerData& s = ServerData::of(received);
    if (!m_payload.town) {
        return;
    }
    Town& town = *m_payload.town;
    // The presence of a convoy decides the meaning: with one the request starts a guard duty,
    // without one it ends the present duty.
    if (m_payload.convoy) {
        Database::Convoy* convoy = sendersRecord(s.clients(), m_payload.convoy);
        if (convoy == nullptr || !Shared::DbAccess::canConvoyGuardTown(*convoy, town)) {
            return;
        }
        // The pay is worked out from the owner's rank at this moment and handed over with the
        // action.
        queueAction(s, new ServerActionDbUpdate<Shared::DbActionConvoyDefence>(s, convoy, &town,
                                                                               defencePay(convoy->owner())));
        return;
    }
    // Only the guard's own trader releases it.
    if (sendersRecord(s.clients(), town.defenceConvoy) == nullptr) {
        return;
    }
    // The same action ends the duty when it is given no convoy and no pay.
    queueAction(s, new ServerActionDbUpdate<Shared::DbActionConvoyDefence>(s, nullptr, &town, 0u));
}

// ---- 44: the player's marks on a town ----

void ServerActionPlayerTownFlags::execute(Shared::ActionContext& received)
{
    ServerData& server = ServerData::of(received);
    Trader* trader = sendersTrader(server.clients(), m_payload.trader);
    if (trader == nullptr || !trader->playerData || !m_payload.town) {
        return;
    }
    Database::PlayerData& player = *trader->playerData;
    const std::uint32_t index = m_payload.town->index;
    // The town's index addresses the player's flag list, so an index past its end must be refused
    // before the read and the write below.
    if (index >= player.townFlagCount()) {
        return;
    }
    player.setTownFlags(index, player.townFlags(index) | m_payload.bits);
}

// ---- 45: a menace ----

void ServerActionPlayerMenace::execute(Shared::ActionContext& received)
{
    ServerData& s = ServerData::of(received);
    Trader* trader = sendersTrader(s.clients(), m_payload.trader);
    if (trader == nullptr || !trader->playerData || !m_payload.town) {
        return;
    }
    Town& town = *m_payload.town;
    Database::PlayerData& player = *trader->playerData;
    const std::uint8_t region = town.region;
    // The region indexes the player's menace counters and limits, so it is checked before either
    // is used.
    if (region >= Database::kRegionCount) {
        return;
    }
    // The counter rises even when no event follows, and stops at the top: 250 becomes 255, not 4.
    player.setMenaceCounter(
        region, static_cast<std::uint8_t>(std::min<std::uint32_t>(player.menaceCounter(region) + kCounterStep, kMostCounter)));
    // Compares the counter as just raised. With a limit of 30 and a start at 0, the threats that
    // bring it to 10 and 20 end here, and the third one goes on.
    if (player.menaceCounter(region) < player.menaceLimit(region)) {
        return;
    }
    // The mask gives 0 to 255, so the menace falls due 256 to 511 steps from now.
    const std::uint32_t due = s.simulation().currentStep() + kMenaceDelay + (s.random().nextUInt32() & kMenaceSpread);
    createTownEvent(s, town, Database::EventTownMenace::kKind, due);
}

} // namespace Server
