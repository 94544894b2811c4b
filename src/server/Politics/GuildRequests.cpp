/*
 * Carries out what players ask about guilds, the elder's office, their trading offices and region
 * shares. An execute first ties the trader or office named in the payload to the sender, then
 * makes the checks that can refuse the request, and only afterwards changes anything. Charges go
 * through pay, with the price worked out before the change it pays for. Joining a guild and moving
 * home are handed on as queued database actions, while the other requests write to the records
 * directly.
 */
#include "server/Politics/GuildRequests.h"

#include "database/Events/EventWorldEldermanEvent.h"
#include "database/Towns/Town.h"
#include "database/Trade/TradeContainer.h"
#include "database/Traders/Guild.h"
#include "database/Traders/Office.h"
#include "database/Traders/PlayerData.h"
#include "database/Traders/Trader.h"
#include "database/World/World.h"
#include "server/Engine/ClientList.h"
#include "server/Engine/ServerActionDbUpdate.h"
#include "server/Engine/ServerData.h"
#include "server/Engine/ServerMessages.h"
#include "server/Engine/SyncSet.h"
#include "server/Politics/EldermanEvents.h"
#include "server/Towns/OfficeRules.h"
#include "server/Trade/TraderRules.h"
#include "shared/Data/Files/DataMgr.h"
#include "shared/Data/Files/MissionData.h"
#include "shared/DbAccess/GuildTerms.h"
#include "shared/DbAccess/PlayerRank.h"
#include "shared/DbAccess/TownValues.h"
#include "shared/DbAction/Player/DbActionPlayerRelocation.h"
#include "shared/DbAction/TownMap/DbActionJoinGuild.h"

#include <algorithm>
#include <cstdint>

namespace Server {

namespace {

using Database::Office;
using Database::OfficeSettings;
using Database::PlayerData;
using Database::Trader;

// The named office when it is the sender's own; none otherwise.
Office* sendersOffice(const ClientList& clients, const ServerRequest& request, const Core::RefPtr<Office>& named)
{
    // The null test has to come first, because the owner is read through the reference.
    return named && request.sendersOwn(clients, named->owner.get()) ? named.get() : nullptr;
}

// The sender's office when a player owns it.
Office* sendersPlayerOffice(const ClientList& clients, const ServerRequest& request, const Core::RefPtr<Office>& named)
{
    // Ownership is settled by sendersOffice, so only the owner's kind is left to test, and the
    // owner is read only once that call has accepted the office.
    Office* office = sendersOffice(clients, request, named);
    return office != nullptr && office->owner->kind == Trader::kHumanPlayer ? office : nullptr;
}

// Takes the price as a positive number and books it as a negative change. The balance is not
// looked at here, so a caller must settle whether the trader can afford it before calling.
void pay(RuleContext& context, Trader& trader, std::int32_t amount)
{
    DbAccess::changeMoney(trader, DbAccess::MoneyCategory::Payments, context, -amount, true);
}

} // namespace

// ---- Joining a guild ----

void ServerActionPlayerJoinGuild::execute(Shared::ActionContext& received)
{
    ServerData& s = ServerData::of(received);
    RuleContext& context = s.context();
    Trader* trader = sendersTrader(s.clients(), m_payload.trader);
    if (trader == nullptr ||
        Shared::DbAccess::canJoinGuild(s.rules(), trader, m_payload.guild.get()) != Shared::DbAccess::kGuildAllowed) {
        return;
    }
    // The fee the check held the money against: the joining is applied the moment it is queued,
    // and the new membership must not raise the price of itself.
    const std::int32_t fee = Shared::DbAccess::guildMembershipFee(s.rules(), *trader, m_payload.guild->town());
    queueAction(s, new ServerActionDbUpdate<Shared::DbActionJoinGuild>(s, trader, m_payload.guild.get()));
    pay(context, *trader, fee);
}

// ---- Standing for elder ----

void ServerActionPlayerGuildCandidate::execute(Shared::ActionContext& received)
{
    ServerData& server = ServerData::of(received);
    Trader* trader = sendersTrader(server.clients(), m_payload.trader);
    PlayerData* player = trader != nullptr ? trader->playerData.get() : nullptr;
    // Both limits are exclusive: rank 8 is refused and rank 9 passes, two guild missions are
    // refused and three pass. A trader who already stands is turned away too, so a repeated
    // request changes nothing.
    if (player == nullptr || player->isElderManCandidate() ||
        trader->kind != Trader::kHumanPlayer || trader->rank() <= kRankAbove ||
        player->missionsCompleted(Shared::MissionData::kGuild) <= kGuildMissionsAbove) {
        return;
    }
    player->setElderManCandidate(1);
}

// ---- Guild privileges ----

void ServerActionPlayerGuildPrivilege::execute(Shared::ActionContext& received)
{
    ServerData& s = ServerData::of(received);
    RuleContext& context = s.context();
    Trader* trader = sendersTrader(s.clients(), m_payload.trader);
    // A number past the privilege word would wrap onto a lower bit, one already held or the home
    // town's own, and sell it again.
    if (trader == nullptr || m_payload.privilege >= kPrivilegeBits ||
        Shared::DbAccess::canUseGuildPrivilege(s.rules(), trader, m_payload.guild.get(), m_payload.privilege) !=
            Shared::DbAccess::kGuildAllowed) {
        return;
    }
    // Despite its name, playerRank yields an amount of money here, the standard payment. Privilege
    // 0 gives a fee of 0, which still passes through pay; privilege 3, for example, costs one full
    // standard payment.
    const std::int32_t fee = m_payload.privilege > 0 ? Shared::DbAccess::playerRank(s.rules(), trader) : 0;
    pay(context, *trader, fee);
    m_payload.guild->setMemberPrivilege(trader, m_payload.privilege);
    // Posted last, when the fee is booked and the privilege bit is already set.
    post(s, new ObjectMessage<Trader>(MessageCode::GuildPrivilegeBought, trader,
                                      static_cast<std::int32_t>(m_payload.privilege)));
}

// ---- The elder's answer to a league task ----

void ServerActionPlayerGuildEldermanEvent::execute(Shared::ActionContext& received)
{
    ServerData& s = ServerData::of(received);
    Trader* trader = sendersTrader(s.clients(), m_payload.trader);
    Database::EventWorldEldermanEvent* task = m_payload.event.get();
    // An option the task's kind does not offer is refused whole.
    if (trader == nullptr || task == nullptr || !trader->world ||
        trader->world->specialRecord() != trader || !DbAccess::isEldermanOption(task->taskKind, m_payload.option)) {
        return;
    }
    // The order matters: confirmEldermanOption is not told the option, only the task, so the
    // choice must have been applied to the task before it is settled.
    DbAccess::takeEldermanOption(m_payload.option, s, *task);
    DbAccess::confirmEldermanOption(*task, s);
}

// ---- Office efficiency ----

void ServerActionPlayerOfficeEfficiency::execute(Shared::ActionContext& received)
{
    ServerData& s = ServerData::of(received);
    RuleContext& context = s.context();
    Office* office = sendersPlayerOffice(s.clients(), *this, m_payload.office);
    // The slot is checked before it indexes the efficiency array below. Full efficiency itself is
    // allowed, only values above it are refused.
    if (office == nullptr || m_payload.slot >= OfficeSettings::kSlotCount ||
        m_payload.percent > OfficeSettings::kFullEfficiency) {
        return;
    }
    // The old value must be read before setEfficiency overwrites it, since the comparison below
    // depends on it. Going from 80 to 50 places the town's workers again; 50 to 80, or 50 to 50,
    // changes only the setting.
    const std::uint8_t before = office->settings.efficiency[m_payload.slot];
    office->settings.setEfficiency(m_payload.slot, m_payload.percent);
    // Fewer places: the workers beyond them leave, and only they may move to other places.
    if (m_payload.percent < before && office->town) {
        DbAccess::assignTownWorkers(context, *office->town, false);
    }
}

// ---- Office guards ----


std::uint32_t ServerActionPlayerOfficeGuards::townGuardLimit(const Office& office)
{
    // An office without a town is treated like a town without a market. The resulting limit of 0
    // stops only increases, because execute does not ask for the limit when the number stays or
    // falls.
    const Database::TradeContainer* market = office.town ? office.town->market() : nullptr;
    if (market == nullptr) {
        return 0;
    }
    const std::uint32_t citizens = Shared::DbAccess::TownValues::citizens(*market);
    // The two branches meet without a jump: 999 citizens give 99 guards, 1000 give 100, and any
    // larger town also gives 100. Fewer than ten citizens give none.
    return citizens <= kSmallTownCitizens ? citizens / kCitizensPerGuard : kMostGuards;
}

// Accepts the sender's office whatever kind of trader owns it, unlike the efficiency and moving
// requests, which insist on a human player.
void ServerActionPlayerOfficeGuards::execute(Shared::ActionContext& received)
{
    ServerData& s = ServerData::of(received);
    Office* office = sendersOffice(s.clients(), *this, m_payload.office);
    if (office == nullptr) {
        return;
    }
    OfficeSettings& settings = office->settings;
    std::uint32_t guards = m_payload.guards;
    // The limit applies only to a request above the present number. With 40 guards in a town of
    // 300 citizens the limit is 30: asking for 35 is granted as a reduction, while asking for 50
    // is cut to 30.
    if (guards > Shared::DbAccess::TownValues::guards(*office)) {
        guards = std::min(guards, townGuardLimit(*office));
    }
    // The number is kept in byteA, and its change bit is set only when the value really differs.
    if (guards != settings.byteA) {
        settings.byteA = static_cast<std::uint8_t>(guards);
        settings.changeMask = static_cast<std::uint16_t>(settings.changeMask | OfficeSettings::kByteAChanged);
    }
    // The office joins the sync set even when the number stayed the same, provided there is a set.
    if (SyncSet* sync = s.clients().syncSet()) {
        sync->addOffice(office);
    }
}

// ---- Moving home ----


std::int32_t ServerActionPlayerOfficeMoveHome::moveCost(std::int32_t standardPayment)
{
    // Multiplying before halving keeps the odd unit: 1001 gives 5005 / 2 = 2502, where halving
    // first would give 2500. The product is taken in 64 bits because five times a payment above
    // 429,496,729 no longer fits in 32.
    return static_cast<std::int32_t>(std::int64_t{standardPayment} * 5 / 2);
}

void ServerActionPlayerOfficeMoveHome::execute(Shared::ActionContext& received)
{
    ServerData& s = ServerData::of(received);
    RuleContext& context = s.context();
    Office* office = sendersPlayerOffice(s.clients(), *this, m_payload.office);
    if (office == nullptr || !office->town) {
        return;
    }
    Trader& owner = *office->owner;
    Database::Town* town = office->town.get();
    // The town must differ from the present home, have exactly the needed level, and contain an
    // office that the owner's own lookup finds.
    if (town == owner.homeTown.get() || Shared::DbAccess::TownValues::level(*town) != kTownRankNeeded ||
        owner.findOffice(town) == nullptr) {
        return;
    }
    const std::int32_t cost = moveCost(Shared::DbAccess::playerRank(s.rules(), &owner));
    // Money equal to the cost is enough.
    if (owner.money() < cost) {
        return;
    }
    pay(context, owner, cost);
    queueAction(s, new ServerActionDbUpdate<Shared::DbActionPlayerRelocation>(s, &owner, town));
}

// ---- Region shares ----

void ServerActionPlayerBuyRegionShare::execute(Shared::ActionContext& received)
{
    ServerData& s = ServerData::of(received);
    RuleContext& context = s.context();
    Trader* trader = sendersTrader(s.clients(), m_payload.trader);
    PlayerData* player = trader != nullptr ? trader->playerData.get() : nullptr;
    // A region past the last has no share to sell: nothing is charged for it.
    if (player == nullptr || m_payload.region >= Database::kRegionCount) {
        return;
    }
    const std::uint8_t share = player->regionShare(m_payload.region);
    const std::int32_t price = Shared::DbAccess::regionSharePrice(*trader, m_payload.region);
    // A full share is refused before any money moves, and a balance equal to the price suffices.
    if (share >= PlayerData::kMaxRegionShare || trader->money() < price) {
        return;
    }
    pay(context, *trader, price);
    // The sum is formed in a wider type and capped before it is narrowed to a byte, so it cannot
    // wrap. A share of 10 becomes 15, and one less than five below the maximum lands exactly on
    // it.
    player->setRegionShare(m_payload.region, static_cast<std::uint8_t>(std::min<std::uint32_t>(
                                         share + kShareStep, PlayerData::kMaxRegionShare)));
}

} // namespace Server
