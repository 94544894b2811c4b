// A new player's merchant house: the request that makes it and the steps of its set-up.
#include "server/Players/PlayerRequests.h"

#include "core/MT19937.h"
#include "database/Fleet/Convoy.h"
#include "database/Fleet/ShipYard.h"
#include "database/GameNumbers.h"
#include "database/TownMap/Building.h"
#include "database/Towns/Town.h"
#include "database/Trade/LimitedContainer.h"
#include "database/Trade/TradeContainer.h"
#include "database/Traders/Guild.h"
#include "database/Traders/GuildMember.h"
#include "database/Traders/Office.h"
#include "database/Traders/PlayerData.h"
#include "database/Traders/Trader.h"
#include "database/World/GameDate.h"
#include "database/World/World.h"
#include "server/Engine/ClientList.h"
#include "server/Engine/LogicEvent.h"
#include "server/Engine/ServerActionDbUpdate.h"
#include "server/Engine/ServerData.h"
#include "server/Engine/SystemActions.h"
#include "server/Fleet/ConvoyOrders.h"
#include "server/Missions/MissionManager.h"
#include "server/Pirates/PirateRules.h"
#include "server/Politics/ReputationRules.h"
#include "server/Towns/BuildingEffects.h"
#include "server/Towns/BuildingSendActions.h"
#include "server/Towns/BuildingSites.h"
#include "server/Towns/BuildingTrades.h"
#include "server/Towns/Highways.h"
#include "server/Towns/OfficeRules.h"
#include "server/Towns/TownCreateActions.h"
#include "server/Towns/TownDay.h"
#include "server/Towns/TownRules.h"
#include "server/Trade/TraderRules.h"
#include "server/World/EventRules.h"
#include "server/World/Research.h"
#include "shared/Data/Files/DataMgr.h"
#include "shared/DbAccess/BuildingState.h"
#include "shared/DbAction/Player/DbActionPlayerCreate.h"
#include "shared/DbAction/Player/DbActionPlayerRelocation.h"
#include "shared/DbAction/Ship/DbActionCreateShip.h"
#include "shared/DbAction/Ship/DbActionShipTrade.h"
#include "shared/DbAction/Ship/DbActionShipUpgrade.h"
#include "shared/DbAction/World/DbActionWorldChroniclePlayer.h"
#include "shared/Roads/RoadPlan.h"

#include <algorithm>
#include <array>
#include <string>
#include <vector>

namespace Server {

namespace {

using Database::GameDate;
using Database::Office;
using Database::Town;
using Database::Trader;
using Database::kNoGood;
namespace BuildingType = Database::BuildingType;

// The player's first update comes this many steps after it is made.
constexpr std::uint32_t kStartUpDelay = 2;
// Building types of the set-up.
// A production slot names a good made by a building below this.
constexpr std::uint8_t kUnmadeGood = BuildingType::kProductionCount;
// Market stocks are re-scaled on this many levels of their third threshold.
constexpr std::uint32_t kStockLevels = 250;
// A mayor made by the set-up holds no player index.
constexpr std::uint8_t kNoPlayerIndex = 255;
// The rank loop's bounds.
constexpr int kRankPasses = 20;
// Ends raiseRank's second loop even if the rank never reaches its target.
constexpr int kRankSteps = 19;
// Units a chapter's office holds of a good it starts with, and the town it stands in.
constexpr std::uint32_t kOfficeStockUnits = 200;
constexpr std::uint8_t kStockedOfficeTown = 10;
constexpr int kRevealedSites = 3;
constexpr std::uint8_t kNoSite = 255;
// The towns whose stocks a chapter shuffles, their satisfaction, highest mood and flag bit.
constexpr std::array<std::uint8_t, 3> kShuffledTowns = {0, 1, 2};
constexpr std::uint32_t kShuffledSatisfaction = 2;
// An upper limit, not a value to set: a figure of 80 falls to 59, while 40 stays 40.
constexpr std::uint8_t kShuffledMood = 59;
constexpr std::uint32_t kShuffledFlag = 0x100;
// The pirates a chapter prepares are sent out whatever the players' ranks.
constexpr bool kIgnoreRank = true;
// The chapter against the pirates: each clan's convoys, their ships' level, and the towns whose
// shipyards are upgraded.
constexpr std::uint32_t kHideoutConvoys = 6;
// Together with the count of types below this gives the ship types 1 to 3; a clan's six convoys
// take them in the order 1, 2, 3, 1, 2, 3.
constexpr std::uint8_t kFirstHideoutShipType = 1;
constexpr std::uint32_t kHideoutShipTypes = 3;
constexpr std::uint8_t kHideoutShipLevel = 2;
constexpr std::uint8_t kLargeTownRank = 3;

// Start money and home town of a campaign stage; the free game's come from the rules and the
// player's choice.
struct StageStart {
    std::int32_t money;
    std::uint8_t homeTown;
};
// Indexed by stage - 2, so stage 5 reads entry 3: 1000000 and town 9. The table must reach up to
// kLastStage, because execute checks the stage against that constant and not against the table's
// size.
constexpr std::array<StageStart, 6> kChapterStarts = {{
    {200000, 10},  // stage 2
    {1000000, 11}, // 3
    {1000000, 10}, // 4
    {1000000, 9},  // 5
    {1000000, 10}, // 6
    {1000000, 19}, // 7
}};

// Searches by the town's own index, not by its place in the list, and passes over empty places.
// The result is null when no town has the index, which callers use to skip a step.
Town* townOfIndex(const Database::World& world, std::uint8_t index)
{
    for (const auto& town : world.towns()) {
        if (town && town->index == index) {
            return town.get();
        }
    }
    return nullptr;
}

// The first office of the town whose owner is of the kind; the search ends at an office
// without owner.
Office* firstOfficeOfKind(const Town& town, std::uint32_t kind)
{
    for (const auto& office : town.offices) {
        if (!office || !office->owner) {
            return nullptr;
        }
        if (office->owner->kind == kind) {
            return office.get();
        }
    }
    return nullptr;
}

// The money becomes the amount, in at most two saturating steps.
void setMoney(RuleContext& context, Trader& trader, std::int32_t amount)
{
    // The difference is taken in 64 bits because two 32-bit amounts can lie further apart than 32
    // bits hold: from -1500000000 to 1500000000 is 3000000000. The first pass then moves by the
    // clamped part and the second by the rest. When the amount is already right, no change is
    // booked.
    for (int pass = 0; pass < 2 && trader.money() != amount; ++pass) {
        DbAccess::changeMoney(trader, DbAccess::MoneyCategory::Unbooked, context,
                              DbAccess::clampMoney(static_cast<std::int64_t>(amount) - trader.money()), false);
    }
}

// Gives the guild member the privilege it lacks; nothing for a trader not in the guild.
void grantPrivilege(Database::Guild* guild, const Trader* trader, std::uint32_t bit)
{
    if (guild == nullptr) {
        return;
    }
    const Database::GuildMember* member = guild->findMember(trader);
    // The privilege is given as a bit number, not as a mask, and the remainder keeps the shift
    // within 32 bits. A privilege already held is not set a second time.
    if (member != nullptr && (member->privileges & (1u << (bit % 32))) == 0) {
        guild->setMemberPrivilege(trader, bit);
    }
}

// Names count from zero while stages count from one: stage 1 gives "CM00" and stage 7 gives
// "CM06". Stage 0 has no such name, so the caller must not ask for it.
std::uint32_t missionKey(std::uint8_t stage)
{
    const std::string name = "CM0" + std::to_string(stage - 1);
    return Shared::DataMgr::missionNameHash(name.c_str());
}

} // namespace

// All checks come before the first change, so a refused request leaves the world as it was. After
// that the order matters: the trader is created and linked, its records are started, the stage
// adds offices and convoys, and only then are reputation and money settled and the link queued for
// sending. The steps read records straight after queueAction, so they rely on the change being
// applied by the time it returns.
void ServerActionPlayerCreate::execute(Shared::ActionContext& received)
{
    ServerData& server = ServerData::of(received);
    RuleContext& context = server.context();
    Database::World* world = server.simulation().world();
    if (world == nullptr) {
        return;
    }
    const std::uint8_t seat = actingSlot(server.clients(), m_payload.seat);
    const ClientRecord* client = server.clients().at(seat);
    const std::uint8_t stage = world->campaignStage();
    // A seat that already has a trader gets no second house. The upper bound on the stage also
    // keeps the index into kChapterStarts within the table.
    if (client == nullptr || client->trader || stage > kLastStage) {
        return;
    }
    std::int32_t money = 0;
    std::uint8_t homeIndex = m_payload.profile.choices[Shared::PlayerCreateRequest::kHomeTownChoice];
    // Stages 0 and 1 start with the requirement of the first rank row, or with nothing if the
    // rules have no rows, and keep the home town the player chose. From stage 2 on the table
    // replaces both.
    if (stage <= 1) {
        const auto& ranks = server.rules().rankRequirements.rows;
        money = ranks.empty() ? 0 : DbAccess::clampMoney(ranks.front().requirement);
    } else {
        money = kChapterStarts[stage - 2].money;
        homeIndex = kChapterStarts[stage - 2].homeTown;
    }
    // The index may be the client's own choice, so it can name a town that does not exist. The
    // request then ends before the shipyard or the trader is touched.
    Town* home = townOfIndex(*world, homeIndex);
    if (home == nullptr) {
        return;
    }
    stockShipyard(server, *home);

    auto* create = new ServerActionDbUpdate<Shared::DbActionPlayerCreate>(server);
    create->set(home, seat, money, m_payload.profile);
    // The change lets go of its records once applied; the set-up holds the trader it made.
    const Core::RefPtr<Trader> made(create->trader());
    queueAction(server, create);
    Trader* trader = made.get();
    // setUpStage dereferences the trader's world without a test of its own, so this check has to
    // stand before it.
    if (trader != nullptr && trader->world) {
        // The server's own seat is linked before the set-up runs, while the link action for the
        // send queue follows only once the house is complete.
        server.clients().linkTrader(seat, trader);
        initPlayerTrader(server, *trader);
        if (ClientRecord* seated = server.clients().at(seat); seated != nullptr && trader->playerData) {
            seated->info.avatar = trader->playerData->byteB();
            server.clients().announce(seat);
        }
        // Clearing the low bits rounds down to the start of the day, which works only while
        // kStepsPerDay is a power of two. With a day of 256 steps, time 1000 would round to 768
        // and the event would fall on 1024. At the exact start of a day the event still waits for
        // the next one.
        const std::uint32_t now = world->worldTime();
        server.eventQueue().insert(std::make_unique<LogicEvent<Trader, kTraderDaily>>(
            trader, now - (now & (GameDate::kStepsPerDay - 1)) + GameDate::kStepsPerDay));

        setUpStage(server, stage, *trader, *home);

        // The merchant who has an office in the player's home town is moved there if its own home
        // is elsewhere; without such an office nothing moves.
        if (Office* merchantOffice = firstOfficeOfKind(*home, Trader::kComputerMerchant)) {
            Trader* merchant = merchantOffice->owner.get();
            if (merchant->homeTown.get() != home) {
                queueAction(server, new ServerActionDbUpdate<Shared::DbActionPlayerRelocation>(server, merchant, home));
            }
        }
        DbAccess::updateOverallReputation(*trader, server);
        // Runs after every stage step, so whatever those steps added to or took from the purse is
        // evened out and the player starts with exactly the intended sum.
        setMoney(context, *trader, money);
        server.sendQueue().push(new ServerActionSystemLink(server, trader, seat));
    }
    // Stands outside the trader's block, so the pause state is sent even if no trader came out of
    // the creation.
    if (server.pauseReasons() != 0) {
        server.sendQueue().push(new ServerActionSystemPause(ServerData::kSystemPause, server, false));
    }
}

// Within a stage the offices come first, because the guild privileges and the takeover of
// buildings look up the trader's office in the town and do nothing without one. Second towns are
// looked up by index and their steps are skipped if the world lacks them.
void ServerActionPlayerCreate::setUpStage(ServerData& server, std::uint8_t stage, Trader& trader, Town& home)
{
    const std::uint8_t initialShip = server.rules().gameRules.initialShip;
    Database::World& world = *trader.world;
    switch (stage) {
    case 0:
    case 1:
        openStartOffice(server, trader, home, 0, 0);
        formStartConvoy(server, trader, home, 0, initialShip, 1);
        break;
    case 2:
        openStartOffice(server, trader, home, 0, 0);
        formStartConvoy(server, trader, home, 0, 2, 3);
        raiseRank(server, trader, 8);
        DbAccess::setTownMayor(kNoPlayerIndex, server, home, &trader);
        grantTownGuildPrivilege(trader, home, Database::Guild::kPrivilegeExpedition);
        // The budget counts buildings, not money: at most 20 change hands here.
        takeOverTownBuildings(server, trader, home, 20);
        halveStartGoods(server.context());
        break;
    case 3:
        openStartOffice(server, trader, home, 20, 0);
        if (Town* second = townOfIndex(world, 21)) {
            // The 300 is the reputation set as the trader joins this town's guild; the 0 before it
            // means the office starts without businesses.
            openStartOffice(server, trader, *second, 0, 300);
        }
        formStartConvoy(server, trader, home, 0, 2, 3);
        formStartConvoy(server, trader, home, 1, 2, 3);
        raiseRank(server, trader, 8);
        fillOfficeStock(server.context(), trader, 0);
        fillOfficeStock(server.context(), trader, 1);
        revealTownSites(server.context());
        break;
    case 4:
        openStartOffice(server, trader, home, 5, 0);
        for (std::uint32_t slot = 0; slot < 3; ++slot) {
            formStartConvoy(server, trader, home, slot, 0, 1);
        }
        raiseRank(server, trader, 3);
        break;
    case 5:
        openStartOffice(server, trader, home, 1, 0);
        if (Town* second = townOfIndex(world, 3)) {
            openStartOffice(server, trader, *second, 10, 0);
        }
        formStartConvoy(server, trader, home, 0, 1, 3);
        formStartConvoy(server, trader, home, 1, 2, 3);
        formStartConvoy(server, trader, home, 2, 2, 3);
        takeOverTownBuildings(server, trader, home, 9);
        raiseRank(server, trader, 6);
        shuffleTownStocks(server.context());
        break;
    case 6: {
        openStartOffice(server, trader, home, 10, 0);
        constexpr std::array<std::uint8_t, 3> kTypes = {1, 2, 3};
        constexpr std::array<std::uint32_t, 3> kCounts = {3, 3, 3};
        // This is one convoy of nine ships, three of each type. formStartConvoy takes a single
        // type, so the convoy is made directly.
        DbAccess::createConvoyWithShips(server, &trader, &home, 0, kTypes, kCounts, false);
        raiseRank(server, trader, 6);
        break;
    }
    case 7:
        openStartOffice(server, trader, home, 0, 0);
        if (Town* second = townOfIndex(world, 23)) {
            openStartOffice(server, trader, *second, 0, 0);
        }
        formStartConvoy(server, trader, home, 0, 2, 6);
        formStartConvoy(server, trader, home, 1, 2, 6);
        raiseRank(server, trader, 6);
        if (Town* second = townOfIndex(world, 23)) {
            // Relies on the office opened above in the same town; the privilege reaches the guild
            // only through it.
            grantTownGuildPrivilege(trader, *second, Database::Guild::kPrivilegeBaseProduction);
        }
        takeOverTownBuildings(server, trader, home, 5);
        break;
    default:
        return;
    }
    // Stage 0 shares its set-up with stage 1 but gets no mission.
    if (stage >= 1) {
        server.missions().createMission(trader, &home, missionKey(stage));
    }
    if (stage == 6) {
        preparePirates(server, trader);
    }
}

void ServerActionPlayerCreate::stockShipyard(ServerData& server, Town& town)
{
    Database::ShipYard* yard = town.shipYard.get();
    // Without a shipyard the search is not made and the office stays null, so the one test below
    // covers both cases.
    Office* office = yard != nullptr ? firstOfficeOfKind(town, Trader::kTownTrader) : nullptr;
    if (office == nullptr) {
        return;
    }
    Trader* owner = office->owner.get();
    for (std::uint32_t j = 0; j < kShipyardOffers; ++j) {
        // The ship type alternates with the counter: 0, 1, 0, 1.
        auto* create = new ServerActionDbUpdate<Shared::DbActionCreateShip>(server, server.rules(), owner, &town, j % 2,
                                                                            false);
        // The ship is asked of the action only after queueAction, so this reference has to keep
        // the action alive until then.
        const Core::RefPtr<ServerActionDbUpdate<Shared::DbActionCreateShip>> made(create);
        queueAction(server, create);
        // A ship that was not made costs only its own offer; the loop goes on to the next.
        if (made->ship() == nullptr) {
            continue;
        }
        auto* offer = new ServerActionDbUpdate<Shared::DbActionShipTrade>(server);
        offer->setSale(yard, made->ship());
        queueAction(server, offer);
    }
}

void ServerActionPlayerCreate::initPlayerTrader(ServerData& server, Trader& trader)
{
    if (!trader.homeTown || trader.kind != Trader::kHumanPlayer) {
        return;
    }
    // The chronicle names the trader by its id, which a trader made in this frame would only get
    // when its creation is written: it takes it now, so the server's entry matches the clients'.
    server.translation().getId(trader);
    queueAction(server, new ServerActionDbUpdate<Shared::DbActionWorldChroniclePlayer>(server, &trader));
    insertEventIn<LogicEvent<Trader, kTraderStartUp>>(server, kStartUpDelay, &trader);
    // A trader without player data still gets its chronicle line and its first update. With it,
    // each factor of both loops starts at 1.
    if (Database::PlayerData* player = trader.playerData.get()) {
        for (std::uint32_t side = 0; side < Database::PlayerData::kPriceSets; ++side) {
            for (std::uint32_t good = 0; good < Database::kGoodCount; ++good) {
                player->setPriceFactor(side, good, 1.0f);
            }
        }
    }
}

// Works in layers that may end early: guild, office record, office building, businesses, stocks. A
// second call for the same town can still join the guild, but it stops at the existing office and
// adds no businesses.
void ServerActionPlayerCreate::openStartOffice(ServerData& server, Trader& trader, Town& town, std::uint32_t n,
                                               std::int32_t reputation)
{
    Database::TradeContainer* market = town.market();
    if (market == nullptr) {
        return;
    }
    // The reputation is set only together with joining. A trader who is already a member, or a
    // town without a guild, leaves it untouched.
    if (Database::Guild* guild = town.guild.get(); guild != nullptr && guild->findMember(&trader) == nullptr) {
        trader.setReputation(&town, reputation);
        queueAction(server, new ServerAvtionTownCreateJoinGuild(server, &trader, guild));
    }
    if (trader.findOffice(&town) != nullptr) {
        return;
    }
    auto* create = new ServerActionTownCreateOffice(server, false);
    DbAccess::fillCreateOffice(*create, &town, &trader);
    // The reference is taken before the action is queued, for the same reason as with the new
    // trader in execute: the change gives up its records once applied.
    const Core::RefPtr<Office> office(create->office());
    queueAction(server, create);
    if (!office) {
        return;
    }
    Shared::RoadPlan plan;
    // If no site is found, the office remains as a record without a building and the set-up goes
    // on.
    if (DbAccess::findBuildingSite(server.rules(), BuildingType::kTraderOffice, office.get(), &town, plan)) {
        DbAccess::createOfficeBuilding(server, *office, plan, BuildingType::kTraderOffice, false);
    }
    // An office without businesses leaves the town's workers, thresholds and stocks as they are.
    if (n == 0) {
        return;
    }

    Office* merchant = firstOfficeOfKind(town, Trader::kComputerMerchant);
    if (merchant != nullptr) {
        const auto& goods = merchant->settings.slotGood;
        // The loop below counts n down only for goods that are made, and passes over the others.
        // Were there none, it would run without end, so this test must guard it.
        const bool anyMade = std::any_of(goods.begin(), goods.end(), [](std::uint8_t g) { return g < kUnmadeGood; });
        // Slots are gone through in turn and start over at the end. With made goods only in slots
        // 0 and 2, three businesses take slots 0, 2 and 0 again.
        for (std::uint32_t slot = 0; anyMade && n > 0; ++slot) {
            const std::uint8_t good = goods[slot % goods.size()];
            if (good >= kUnmadeGood) {
                continue;
            }
            // One business means three new buildings: production and housing for the player, and
            // housing for the merchant. The first that fails ends the loop, and those of the group
            // already built stay. The merchant's own businesses only serve as the pattern and are
            // not removed here.
            if (!buildStartBuilding(server, *office, good) ||
                !buildStartBuilding(server, *office, BuildingType::kTraderHousing) ||
                !buildStartBuilding(server, *merchant, BuildingType::kTraderHousing)) {
                break;
            }
            market->setSailors(market->sailors() + kStartSailors);
            --n;
        }
    }

    // The stocks keep how full they were while the town's figures change under them.
    std::array<std::uint32_t, Database::kGoodCount> levels{};
    // Each stock is measured as a share of the third threshold in 250 levels, before the figures
    // change. With 100 units and a threshold of 400 the level is 62; if the threshold then becomes
    // 800, the stock is set to 62 * 800 / 250 = 198. A stock above its threshold counts as 250 and
    // is cut to the new threshold. A threshold of zero also counts as full, which avoids the
    // division.
    for (std::uint32_t good = 0; good < levels.size(); ++good) {
        const std::uint64_t threshold = market->stockThresholds(good)[2];
        levels[good] = threshold == 0 ? kStockLevels
                                      : static_cast<std::uint32_t>(std::min<std::uint64_t>(
                                            kStockLevels, std::uint64_t{market->amount(good)} * kStockLevels / threshold));
    }
    // These two calls must stay between the loops: earlier, the levels would be measured against
    // the new thresholds, and later, the stocks would be written back against the old ones.
    DbAccess::assignTownWorkers(server.context(), town, true);
    DbAccess::refreshStockThresholds(server.context(), town);
    for (std::uint32_t good = 0; good < levels.size(); ++good) {
        const std::uint64_t threshold = market->stockThresholds(good)[2];
        market->setGoods(good, static_cast<std::uint32_t>(levels[good] * threshold / kStockLevels), 0.0f);
        market->markGoodChanged(good);
    }
}

bool ServerActionPlayerCreate::buildStartBuilding(ServerData& server, Office& office, std::uint8_t type)
{
    Town* town = office.town.get();
    if (town == nullptr) {
        return false;
    }
    // The privilege goes to the owner of the office given, which may be the merchant as well as
    // the player, and only if that owner is in the guild. It is granted before a site is looked
    // for, so it remains even when nothing is built.
    if (type <= BuildingType::kLastProduction) {
        // Types 10 to 12 and 14 to 18 need the regional privilege; other production types, 13
        // among them, need the base one.
        const bool regional = (type >= 10 && type <= 12) || (type >= 14 && type <= 18);
        grantPrivilege(town->guild.get(), office.owner.get(),
                       regional ? Database::Guild::kPrivilegeRegionalProduction
                                : Database::Guild::kPrivilegeBaseProduction);
    }
    Shared::RoadPlan plan;
    // The search fills the plan that the creation below builds from, so the plan has no use if the
    // search fails.
    if (!DbAccess::findBuildingSite(server.rules(), type, &office, town, plan)) {
        return false;
    }
    return DbAccess::createOfficeBuilding(server, office, plan, type, false) != nullptr;
}

void ServerActionPlayerCreate::formStartConvoy(ServerData& server, Trader& trader, Town& town, std::uint32_t nameSlot,
                                               std::uint8_t shipType, std::uint32_t count)
{
    const std::array<std::uint8_t, 1> types = {shipType};
    const std::array<std::uint32_t, 1> counts = {count};
    DbAccess::createConvoyWithShips(server, &trader, &town, nameSlot, types, counts, false);
}

// Works in two phases. First the rank is updated without a given row until it no longer changes,
// then the rows above it are applied one after another until k is reached. A trader already at k
// or higher skips the second phase and is not lowered by it.
void ServerActionPlayerCreate::raiseRank(ServerData& server, Trader& trader, std::uint8_t k)
{
    const std::int32_t before = trader.money();
    for (int pass = 0; pass < kRankPasses; ++pass) {
        const std::uint8_t rank = trader.rank();
        DbAccess::updateTraderRank(nullptr, server, trader);
        if (trader.rank() == rank) {
            break;
        }
    }
    const auto& rows = server.rules().rankRequirements.rows;
    // The rank is read anew in each round, so the row always follows from the rank reached so far.
    // From rank 5 with k = 6, row 6 is applied and, once the rank is 6, the loop ends. It also
    // ends when the rules have no further row.
    for (int step = 0; step < kRankSteps && trader.rank() < k; ++step) {
        const std::size_t next = std::size_t{trader.rank()} + 1;
        if (next >= rows.size()) {
            break;
        }
        DbAccess::updateTraderRank(&rows[next], server, trader);
        // Each step adds half of the row's requirement to the purse. This money serves only while
        // the rank is being raised; the call after the loop puts the old sum back.
        DbAccess::changeMoney(trader, DbAccess::MoneyCategory::Unbooked, server.context(),
                              DbAccess::clampMoney(rows[next].requirement / 2), false);
    }
    setMoney(server.context(), trader, before);
    // Comes after the loop because the pirates depend on the rank finally reached.
    DbAccess::spawnPirates(server, trader, false, 0);
}

void ServerActionPlayerCreate::grantTownGuildPrivilege(Trader& trader, Town& town, std::uint32_t bit)
{
    if (Office* office = trader.findOffice(&town)) {
        grantOfficeGuildPrivilege(*office, bit);
    }
}

void ServerActionPlayerCreate::grantOfficeGuildPrivilege(Office& office, std::uint32_t bit)
{
    if (office.town) {
        grantPrivilege(office.town->guild.get(), office.owner.get(), bit);
    }
}

void ServerActionPlayerCreate::takeOverTownBuildings(ServerData& server, Trader& trader, Town& town,
                                                     std::uint32_t budget)
{
    Office* merchantOffice = firstOfficeOfKind(town, Trader::kComputerMerchant);
    Office* own = trader.findOffice(&town);
    if (merchantOffice == nullptr || own == nullptr) {
        return;
    }
    Trader* merchant = merchantOffice->owner.get();
    // Both privileges are given up front, because the buildings picked later can be of either kind
    // of production. They stay with the player even if no building is taken over.
    grantOfficeGuildPrivilege(*own, Database::Guild::kPrivilegeBaseProduction);
    grantOfficeGuildPrivilege(*own, Database::Guild::kPrivilegeRegionalProduction);

    std::vector<Database::Building*> candidates;
    for (const auto& building : merchantOffice->buildings) {
        if (building && building->type < kUnmadeGood) {
            candidates.push_back(building.get());
        }
    }
    // Each round either drops a candidate or lowers the budget by at least one, so the loop ends.
    // Only production buildings are candidates, though a group may bring others along.
    while (budget > 0 && !candidates.empty()) {
        const std::size_t pick = server.random().nextUInt32() % candidates.size();
        Database::Building* building = candidates[pick];
        const bool chain = BuildingTable::inProductionChain(server.rules(), building->type);
        // The trade is first filled only to learn which buildings it would move. If it proves too
        // large it is discarded without having been queued, and nothing has changed.
        auto trade = Core::makeRef<ServerActionSv2ClPlayerTradeBuilding>(server, merchant, &trader, &town, true);
        // A building in a production chain moves with its group, so one pick can cost several
        // units of the budget.
        if (chain) {
            trade->addBuildingGroup(building);
        } else {
            trade->addBuilding(building);
        }
        // The cost is the number of listed buildings. With a budget of 5, a group of three leaves
        // 2; another group of three is then dropped, while a single building still fits. A cost of
        // zero must be dropped as well, since it would never use up the budget.
        const auto cost = static_cast<std::uint32_t>(trade->listed().size());
        if (cost == 0 || cost > budget) {
            // Too dear now, and never cheaper later: the candidate is dropped.
            candidates.erase(candidates.begin() + static_cast<std::ptrdiff_t>(pick));
            continue;
        }
        // All buildings of the trade leave the candidates, not just the one picked, or a building
        // that moved with its group could be traded again. This reads the trade's list, so it
        // comes before the trade is handed over.
        for (const auto& moved : trade->listed()) {
            std::erase(candidates, moved.get());
        }
        budget -= cost;
        queueAction(server, trade.release());
    }

    // The merchant's production slots left without a business get a new one.
    const Database::OfficeSettings& settings = merchantOffice->settings;
    for (std::uint32_t slot = 0; slot < Database::OfficeSettings::kSlotCount; ++slot) {
        const std::uint8_t good = settings.slotGood[slot];
        // A slot that names a good but has no room for workers is one without a business. The
        // result of the building is not looked at, so a slot for which no site is found stays
        // empty and the next is tried.
        if (good < kNoGood && settings.workerMax[slot] == 0) {
            buildStartBuilding(server, *merchantOffice, good == kUnmadeGood ? BuildingType::kNone : good);
        }
    }
}

void ServerActionPlayerCreate::halveStartGoods(RuleContext& context)
{
    Database::World* world = context.currentWorld();
    if (world == nullptr) {
        return;
    }
    for (const auto& town : world->towns()) {
        Database::TradeContainer* market = town ? town->market() : nullptr;
        if (market == nullptr) {
            continue;
        }
        for (std::uint32_t good : {0u, 1u}) {
            const auto thresholds = market->stockThresholds(good);
            // What counts as the usual stock depends on valueC: the second threshold when it is
            // not zero, the first otherwise.
            const std::uint32_t usual = market->valueC(good) != 0 ? thresholds[1] : thresholds[0];
            // The halving starts from the smaller of stock and usual stock, so it never raises a
            // stock. With a usual stock of 200, 300 units become 100 and 80 units become 40.
            market->setGoods(good, std::min(market->amount(good), usual) / 2, -1.0f);
            market->markGoodChanged(good);
        }
    }
}

void ServerActionPlayerCreate::fillOfficeStock(RuleContext& context, Trader& trader, std::uint32_t good)
{
    Database::World* world = trader.world.get();
    Town* town = world != nullptr ? townOfIndex(*world, kStockedOfficeTown) : nullptr;
    Office* office = town != nullptr ? trader.findOffice(town) : nullptr;
    if (office == nullptr || !office->storage || !Database::GoodsContainer::isGood(good)) {
        return;
    }
    office->storage->setGoods(good, office->storage->amount(good) + kOfficeStockUnits,
                              static_cast<float>(context.rules().standardPrice(good)));
}

void ServerActionPlayerCreate::revealTownSites(RuleContext& context)
{
    Database::World* world = context.currentWorld();
    if (world == nullptr) {
        return;
    }
    for (int k = 0; k < kRevealedSites; ++k) {
        // The choice is made afresh in each round, after the previous site was completed. A result
        // of 255 is skipped, so fewer than three sites may be revealed.
        const std::uint8_t site = DbAccess::pickUnusedTownIndex(context, *world);
        if (site != kNoSite) {
            world->completeSiteResearch(site);
        }
    }
}

void ServerActionPlayerCreate::shuffleTownStocks(RuleContext& context)
{
    Database::World* world = context.currentWorld();
    if (world == nullptr) {
        return;
    }
    for (const std::uint8_t index : kShuffledTowns) {
        Town* town = townOfIndex(*world, index);
        Database::TradeContainer* market = town != nullptr ? town->market() : nullptr;
        if (market == nullptr) {
            continue;
        }
        for (std::uint32_t good = 0; good < Database::kGoodCount; ++good) {
            const std::uint32_t threshold = market->stockThresholds(good)[0];
            // One draw decides each good, whatever was in stock before: empty, half the first
            // threshold or all of it. A threshold of 90 gives 0, 45 or 90. A town without a market
            // takes no draws from the random sequence.
            const std::uint32_t pick = context.random().nextUInt32() % 3;
            market->setGoods(good, pick == 0 ? 0 : pick == 1 ? threshold / 2 : threshold, -1.0f);
            market->markGoodChanged(good);
        }
        town->setWealth(kShuffledSatisfaction);
        town->setPercentValue(std::min(town->actAlq(), kShuffledMood));
        town->addFlags(kShuffledFlag);
    }
}

void ServerActionPlayerCreate::preparePirates(ServerData& server, Trader& trader)
{
    // Must come first, because the loops below work on the clans and hideouts found in the world.
    DbAccess::spawnPirates(server, trader, false, 0);
    Database::World* world = trader.world.get();
    if (world == nullptr) {
        return;
    }
    // Every clan at home in a hideout puts out six upgraded single-ship convoys.
    for (const auto& clans : world->pirates().traders) {
        for (const auto& clan : clans) {
            if (!clan || !clan->hideout) {
                continue;
            }
            for (std::uint32_t i = 0; i < kHideoutConvoys; ++i) {
                const auto type = static_cast<std::uint8_t>(kFirstHideoutShipType + i % kHideoutShipTypes);
                Database::Convoy* convoy = DbAccess::createHideoutConvoy(server, *clan, type);
                // A convoy that could not be made is left out, and the clan's remaining ones are
                // still tried.
                if (convoy == nullptr) {
                    continue;
                }
                for (const auto& ship : convoy->ships()) {
                    queueAction(server, new ServerActionDbUpdate<Shared::DbActionShipUpgrade>(server, ship.get(),
                                                                                             kHideoutShipLevel));
                }
            }
        }
    }
    // A loop of its own, run after all clans are done, so that the convoys just made and upgraded
    // are there to be sent out.
    for (const auto& hideout : world->pirates().hideouts) {
        if (hideout) {
            DbAccess::sendPirateConvoysOut(server, *hideout, kIgnoreRank);
        }
    }
    DbAccess::applyResearchBranch2(server.context(), *world, 0);
    // The large towns' shipyards take their upgrade at once.
    for (const auto& town : world->towns()) {
        if (!town || town->rankValue() != kLargeTownRank) {
            continue;
        }
        for (const auto& building : town->buildings) {
            // Only a shipyard in state 0 that also passes the building test is upgraded. One that
            // fails does not end the search, but the first that passes does, so a town gets at
            // most one upgrade.
            if (building && building->type == Database::BuildingType::kTownShipyard && building->state() == 0 &&
                Shared::DbAccess::buildingStateType25(building.get())) {
                building->setState(1);
                // Called with the new state already set on the building.
                DbAccess::applyBuildingEffect(server, *building);
                break;
            }
        }
    }
}

} // namespace Server
