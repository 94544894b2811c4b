/*
 * Supplies the effects behind a developer command, from money, cargo and convoys to battles,
 * missions, family, research and politics. Some functions write straight to the database objects,
 * while others queue update actions so that the regular game rules make the change. Where a
 * function needs the object an action creates, it holds a reference to the action, queues it and
 * reads the result at once. The stock helpers addStock and freeSpace are shared by the cargo
 * fillers, and sinkShip and isSunk together drive sinkFirst. Missing objects and unknown selectors
 * mostly end a function quietly, since few of them report a result.
 */
#include "server/Players/CheatCommands.h"

#include "core/MT19937.h"
#include "database/Battles/SeaBattle.h"
#include "database/Battles/SeaBattleShip.h"
#include "database/Battles/TownBattle.h"
#include "database/ByteTriple.h"
#include "database/Events/Event.h"
#include "database/Fleet/Captain.h"
#include "database/Fleet/Convoy.h"
#include "database/Fleet/Ship.h"
#include "database/GameNumbers.h"
#include "database/SeaMap/HideoutData.h"
#include "database/Towns/Sovereign.h"
#include "database/Towns/Town.h"
#include "database/Trade/GoodsContainer.h"
#include "database/Trade/LimitedContainer.h"
#include "database/Trade/TradeContainer.h"
#include "database/Traders/FamilyBlock.h"
#include "database/Traders/Office.h"
#include "database/Traders/PlayerData.h"
#include "database/Traders/Trader.h"
#include "database/World/World.h"
#include "server/Battles/DbTownBattle.h"
#include "server/Battles/SeaBattleCreate.h"
#include "server/Battles/TownBattleFields.h"
#include "server/Engine/ServerActionDbUpdate.h"
#include "server/Engine/ServerData.h"
#include "server/Engine/ServerMessages.h"
#include "server/Fleet/CaptainRules.h"
#include "server/Fleet/ConvoySendActions.h"
#include "server/Missions/MissionManager.h"
#include "server/Players/MessageActions.h"
#include "server/Politics/ReputationRules.h"
#include "server/Towns/BuildingSites.h"
#include "server/Towns/TownRules.h"
#include "server/Trade/TraderRules.h"
#include "server/World/Research.h"
#include "shared/Data/Files/DataMgr.h"
#include "shared/DbAccess/PlayerRank.h"
#include "shared/DbAccess/ShipCosts.h"
#include "shared/DbAction/Game/DbActionGameEldermann.h"
#include "shared/DbAction/Player/DbActionPlayerNewChild.h"
#include "shared/DbAction/Player/DbActionPlayerWedding.h"
#include "shared/DbAction/SeaBattle/BattleConvoyFields.h"
#include "shared/DbAction/Ship/DbActionCreateShip.h"
#include "shared/DbAction/Ship/DbActionShipTransfer.h"
#include "shared/DbAction/Ship/DbActionShipUpgrade.h"
#include "shared/DbAction/TownBattle/DbActionTownBattleCreate.h"
#include "shared/DbAction/World/DbActionWorldChronicle.h"
#include "shared/Map/NavMap.h"
#include "shared/Roads/RoadPlan.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>
#include <vector>

namespace Server {

using Database::kGoodCount;

namespace Cheat {

namespace {

// Caps each of the two candidate lists in prepareForBattle, so one call arms at most three ships
// with guns and upgrades at most three without.
constexpr std::size_t kNotedShips = 3;

// The mayor's player-index byte when the mayor is no estate's notable.
constexpr std::uint8_t kNoPlayerIndex = 255;
// The player data's flag of a player who has been a mayor, and the video's mark of a first time.
constexpr std::uint8_t kHasBeenMayor = 0x1;
constexpr std::uint32_t kFirstTimeMayor = 256;
// The rank entry a new mayor is raised to, and the standing he gains in his town.
constexpr std::size_t kMayorRank = 8;
constexpr std::int32_t kMayorReputation = 100;
constexpr std::int32_t kRankBonusMinimum = 2;
// The wall ring a siege starts at.
constexpr std::uint32_t kSiegeRing = 2;
constexpr float kSiegeSoldierShare = 1.5f;
// The value of the sovereign message the developer command posts.
constexpr std::int32_t kSovereignMessageValue = 129;
constexpr float kPercent = 0.01f;
// The election event of the world.
constexpr std::uint32_t kElectionEventKind = 8;
// The research table's branches.
enum ResearchBranch : std::uint8_t { kBranch0, kBranch1, kBranch2, kBranch3, kBranch4 };

// The halving is in whole numbers, so a requirement of 5 pays 2. Anything below 2 would pay
// nothing, or take money if negative, and is left out.
void addHalfRequirement(Database::Trader& trader, const Shared::RankRequirement& entry)
{
    if (entry.requirement >= kRankBonusMinimum) {
        addMoney(trader, entry.requirement / 2);
    }
}

// What a named mission kind needs before it may start.
enum class MissionNeed : std::uint8_t { Nothing, TownByIndex, Town };
struct NamedMission {
    const char* name;
    MissionNeed need;
};
// The names are matched by hash in startNamedMission. A kind that is not listed here cannot be
// started that way, and the need beside each name is checked before the mission is created.
constexpr std::array<NamedMission, 9> kNamedMissions = {{
    {"GM00", MissionNeed::Nothing},
    {"GM04", MissionNeed::TownByIndex},
    {"GM08", MissionNeed::TownByIndex},
    {"GM13", MissionNeed::Town},
    {"GM15", MissionNeed::Nothing},
    {"RM00", MissionNeed::Town},
    {"RM01", MissionNeed::Town},
    {"RM10", MissionNeed::Town},
    {"KM06", MissionNeed::Town},
}};

Database::Ship* createShip(ServerData& server, Database::Trader& owner, Database::Town& town, std::uint8_t type)
{
    auto* action = new ServerActionDbUpdate<Shared::DbActionCreateShip>(server, server.rules(), &owner, &town, type,
                                                                        false);
    // The reference keeps the action alive after the queue is done with it, so the ship can still
    // be read. Reading it straight away relies on queueAction having carried the action out before
    // it returns.
    const Core::RefPtr<ServerActionDbUpdate<Shared::DbActionCreateShip>> hold(action);
    queueAction(server, action);
    return hold->ship();
}

} // namespace

void addMoney(Database::Trader& trader, std::int64_t amount)
{
    // Kept within the 32 bits money is held in, both ways.
    const std::int64_t sum = std::int64_t{trader.money()} + amount;
    const std::int32_t clamped = DbAccess::clampMoney(sum);
    // Only the difference that the clamp leaves is booked. With 2,000,000,000 in hand and
    // 500,000,000 to add, a limit of 2,147,483,647 lets 147,483,647 through.
    trader.addMoney(static_cast<std::int32_t>(std::int64_t{clamped} - trader.money()), 0);
}

void addStock(Database::GoodsContainer& goods, std::uint32_t good, std::int64_t amount)
{
    // The sum is formed in signed 64 bits so that a negative amount cannot wrap the unsigned
    // stock: 10 with an amount of -25 gives -15, which is stored as 0. Capacity plays no part
    // here, so callers that care must ask freeSpace first.
    const std::int64_t stock = std::clamp<std::int64_t>(std::int64_t{goods.amount(good)} + amount, 0,
                                                        std::numeric_limits<std::uint32_t>::max());
    goods.setGoods(good, static_cast<std::uint32_t>(stock), 0.0f);
}

std::uint32_t freeSpace(const Database::GoodsContainer& goods)
{
    // Comparing first keeps the unsigned subtraction from wrapping. A load of 120 in a capacity of
    // 100 gives 0, not a number above four billion.
    return goods.total() < goods.capacity() ? goods.capacity() - goods.total() : 0;
}

Database::Convoy* createConvoy(ServerData& server, Database::Trader& owner, Database::Town& town,
                               std::span<const std::uint8_t> types, Database::Town* location,
                               Database::SeaMapCell cell)
{
    // The references hold the new ships while the captain and convoy actions run, since the later
    // ships join only at the end.
    std::vector<Core::RefPtr<Database::Ship>> ships;
    for (const std::uint8_t type : types) {
        if (Database::Ship* ship = createShip(server, owner, town, type)) {
            ships.emplace_back(ship);
        }
    }
    // Leaving before the captain is made means that an empty type list, or one from which no ship
    // came, creates no captain without a convoy.
    if (ships.empty()) {
        return nullptr;
    }
    // The captain is optional: when none can be made, the convoy is still created with a null
    // captain.
    Database::Captain* captain = nullptr;
    if (auto* captainAction = DbAccess::createCaptainWithRandomSkills(server, town)) {
        const Core::RefPtr<ServerActionDbUpdate<Shared::DbActionCreateCaptain>> hold(captainAction);
        queueAction(server, captainAction);
        captain = hold->captain();
    }
    // The convoy is founded with the first ship alone. The others are moved in afterwards, which
    // is why the transfer loop starts at index 1.
    auto* create = new ServerActionConvoyCreate(server, &owner, ships.front().get(), captain, location, cell, 0,
                                                ServerActionConvoyCreate::kNoSelectingPlayer, 0);
    const Core::RefPtr<ServerActionConvoyCreate> hold(create);
    queueAction(server, create);
    Database::Convoy* convoy = hold->convoy();
    if (convoy == nullptr) {
        return nullptr;
    }
    for (std::size_t i = 1; i < ships.size(); ++i) {
        queueAction(server, new ServerActionDbUpdate<Shared::DbActionShipTransfer>(server, ships[i].get(), convoy));
    }
    return convoy;
}

void fillEveryGood(Database::Convoy& convoy)
{
    if (Database::GoodsContainer* cargo = convoy.cargo()) {
        for (std::uint32_t good = 0; good < kGoodCount; ++good) {
            // The unit is added whether or not there is room, so a nearly full cargo can end above
            // its capacity, and freeSpace then reports 0.
            addStock(*cargo, good, 1);
        }
    }
}

// Works in one sorting pass and two filling passes that share the remaining count n. With a count
// of 4, two armed ships, one unarmed ship with guns and two upgradable ones, the sorting pass mans
// the armed pair, the next pass arms the gun ship if the rules allow, and the last upgrades a
// single ship. If the armed ships alone use up the count, neither filling pass runs.
void prepareForBattle(ServerData& server, Database::Convoy& convoy, std::int32_t count)
{
    const Shared::DataMgr& rules = server.rules();
    std::int64_t n = count;
    std::vector<Database::Ship*> gunShips;
    std::vector<Database::Ship*> upgradable;
    for (const auto& entry : convoy.ships()) {
        if (!entry) {
            continue;
        }
        Database::Ship& ship = *entry;
        if (ship.flag()) {
            if (n > 0) {
                ship.setValueR(std::uint32_t{ship.valueS()} * Database::Ship::kCrewUnit);
                // Ships are served in convoy order, so with a count of 1 the first armed ship is
                // manned and a second one goes to the disarming branch. A ship whose disarming the
                // check refuses stays armed with its crew unchanged.
                --n;
            } else if (Shared::DbAccess::shipArmingCheck(false, ship) == Shared::DbAccess::ArmingCheck::Allowed) {
                ship.setFlag(false);
            }
        } else if (ship.valueByte() != 0) {
            if (gunShips.size() < kNotedShips) {
                gunShips.push_back(&ship);
            }
        } else if (upgradable.size() < kNotedShips) {
            // Only ships that have stats for upgrade level 1 are noted, so ships that cannot be
            // upgraded do not take one of the three places.
            const auto stats = Shared::DbAccess::shipUpgradeStats(rules, ship, 1);
            if (stats) {
                upgradable.push_back(&ship);
            }
        }
    }
    while (n > 0 && !gunShips.empty()) {
        Database::Ship& ship = *gunShips.back();
        gunShips.pop_back();
        // The count drops before the arming check, so a ship that is refused still uses up one
        // place. Ships are taken from the back of the list, the last one noted first.
        --n;
        if (Shared::DbAccess::shipArmingCheck(true, ship) == Shared::DbAccess::ArmingCheck::Allowed) {
            ship.setFlag(true);
            ship.setValueR(std::uint32_t{ship.valueS()} * Database::Ship::kCrewUnit);
        }
    }
    while (n > 0 && !upgradable.empty()) {
        Database::Ship& ship = *upgradable.back();
        upgradable.pop_back();
        --n;
        // The stats are read before the upgrade is queued, so the crew is worked out from the ship
        // as it was before the action changed it.
        const auto stats = Shared::DbAccess::shipUpgradeStats(rules, ship, 1);
        queueAction(server, new ServerActionDbUpdate<Shared::DbActionShipUpgrade>(server, &ship, 1));
        ship.setFlag(true);
        if (stats) {
            ship.setValueR(stats->gunCrew * Database::Ship::kCrewUnit);
        }
    }
    // Flags and crews were changed directly on the ships, so the convoy's own figures are brought
    // up to date once at the end.
    convoy.recalculate();
}

void fillRandomCargo(RuleContext& context, Database::Convoy& convoy, std::int32_t units)
{
    Database::GoodsContainer* cargo = convoy.cargo();
    const Database::World* world = context.currentWorld();
    if (cargo == nullptr) {
        return;
    }
    // The same world time, cargo and units give the same goods again, and the game's other random
    // numbers are not disturbed. Without a world the seed is 0.
    Core::MT19937 random(world != nullptr ? world->worldTime() : 0);
    // The added 1 keeps the step above zero even for a capacity below 50, so each pass loads
    // something and the loop must end.
    const std::uint32_t step = cargo->capacity() / 50 + 1;
    std::uint32_t r = std::min(static_cast<std::uint32_t>(units), freeSpace(*cargo));
    while (r > 0) {
        const std::uint32_t good = random.nextUInt32() % kGoodCount;
        // A draw is a random part of up to a quarter of the rest, plus the step, but not more than
        // the rest. With capacity 1000 the step is 21; while 400 units remain, a draw is between
        // 21 and 121. When fewer than 21 remain, the last draw takes them all.
        const std::uint32_t amount = std::min(r, random.nextUInt32() % (r / 4 + 1) + step);
        addStock(*cargo, good, amount);
        r -= amount;
    }
}

void sinkShip(Database::SeaBattleShip& battleShip)
{
    if (Database::Ship* ship = battleShip.ship()) {
        ship->setHitPoints(0);
    }
    // The state is set even when no ship hangs on the entry. It is what isSunk tests, so hit
    // points alone do not make a ship count as sunk.
    battleShip.setState(Database::SeaBattleShip::kStateSinking);
    battleShip.setRatedValue(0.0f);
}

bool isSunk(const Database::SeaBattleShip& battleShip)
{
    return battleShip.state() == Database::SeaBattleShip::kStateSinking;
}

// Ships already sinking, and entries without a ship, are passed over without using up the count.
// Calling it twice with a count of 2 therefore sinks up to four different ships. With players
// false it picks ships whose owner is not a human player, and a count of 0 or less sinks nothing.
void sinkFirst(Database::SeaBattle& battle, std::int32_t count, bool players)
{
    std::int32_t left = count;
    for (const auto& entry : battle.ships()) {
        if (left <= 0) {
            break;
        }
        if (!entry || isSunk(*entry) || entry->ship() == nullptr) {
            continue;
        }
        if (Database::isHumanPlayer(entry->ship()->owner()) == players) {
            sinkShip(*entry);
            --left;
        }
    }
}

ChronicleLine chronicleTestLine(std::uint8_t kind, const Database::Trader& trader)
{
    const std::uint32_t id = trader.id();
    const auto rank = static_cast<std::uint16_t>(trader.rank());
    const Database::Town* home = trader.homeTown.get();
    // A trader without a home town is written with town 0 and region 0, so the kinds that use them
    // still get a line.
    const std::uint8_t homeIndex = home != nullptr ? home->index : 0;
    const std::uint8_t homeRegion = home != nullptr ? home->region : 0;
    switch (kind) {
    case 4: case 5: case 6: case 16: case 17: case 18:
        // Adding 256 sets the second byte of the value and leaves the rank in the low one: rank 3
        // becomes 259.
        return {id, static_cast<std::uint16_t>(rank + 256), 10};
    case 9:
        return {id, rank, 0};
    case 11: case 13: case 14: case 15:
        return {0, homeRegion, homeIndex};
    case 27:
        return {0, 257, 10};
    case 28: case 35: case 36: case 39: case 40: case 66:
        return {id, 0, homeIndex};
    case 29: case 32:
        return {id, 1, 0};
    case 30: case 33:
        return {id, 0, 1};
    case 31: case 34:
        return {id, 10, 2};
    case 41: case 42:
        return {id, 0, 11};
    case 7: case 8: case 12: case 19: case 20: case 21: case 22: case 23: case 24: case 25: case 26: case 37:
    case 38: case 59: case 60: case 61:
        return {0, 0, 10};
    default:
        // Kinds not listed above, such as 0 to 3 and 10, get the zeros that ChronicleLine starts
        // with, so the test still writes a line for them.
        return {};
    }
}

void writeChronicleTest(RuleContext& context, Database::World& world, const Database::Trader& trader)
{
    // The counter is a single byte, so kKinds must not exceed 255, or the loop would wrap round
    // and not end.
    for (std::uint8_t kind = 0; kind < Shared::DbActionWorldChronicle::kKinds; ++kind) {
        const ChronicleLine line = chronicleTestLine(kind, trader);
        writeChronicle(context, &world, kind, line.record, line.value, line.byte);
    }
}

void toggleMayor(ServerData& server, Database::Trader& trader, Database::Town& town)
{
    Database::PlayerData* player = trader.playerData.get();
    if (player == nullptr) {
        return;
    }
    // The town record keeps no flag that holds its mayor, so a mayor always steps down here.
    if (town.getResidentTrader() == &trader) {
        // A null trader is how the mayor is taken out of office. Stepping down returns here, so
        // the rank, money and standing gained earlier are not taken back.
        DbAccess::setTownMayor(kNoPlayerIndex, server, town, nullptr);
        return;
    }
    // Read before the new mayor is installed, which notes that the player has been one.
    const bool firstTime = (player->byteD() & kHasBeenMayor) == 0;
    // The video value packs the town index with the first-time mark: town 12 sends 268 the first
    // time and 12 later on.
    sendVideo(server.context(), &trader, Video::Election, town.index + (firstTime ? kFirstTimeMayor : 0));
    DbAccess::setTownMayor(kNoPlayerIndex, server, town, &trader);
    const auto& rows = server.rules().rankRequirements.rows;
    // A rank table with fewer than nine rows gives a null entry. The money is then skipped, while
    // updateTraderRank is still called with null.
    const Shared::RankRequirement* entry = rows.size() > kMayorRank ? &rows[kMayorRank] : nullptr;
    if (entry != nullptr) {
        addHalfRequirement(trader, *entry);
    }
    DbAccess::updateTraderRank(entry, server, trader);
    // The town's standing must change before the overall reputation is updated, or the update
    // would miss the gain.
    trader.changeReputation(&town, kMayorReputation);
    DbAccess::updateOverallReputation(trader, server);
}

void besiegeTown(ServerData& server, Database::Town& town)
{
    auto* siege = new ServerActionDbUpdate<Shared::DbActionTownBattleCreate>(server);
    // The action has to be given its town and ring before it is queued.
    siege->set(&town, kSiegeRing, false, server.rules());
    queueAction(server, siege);
    const Database::World* world = town.getWorld();
    if (world == nullptr) {
        return;
    }
    // The loop goes on after a match, so if several sovereigns share the region, each of them that
    // has an entry for the town is adjusted.
    for (const auto& sovereign : world->sovereigns()) {
        if (!sovereign || sovereign->region() != town.region) {
            continue;
        }
        const std::uint8_t entry = sovereign->findEntry(town.index);
        if (entry != Database::Sovereign::kNoEntry) {
            // The target is derived from the present value, not from the former target: a value of
            // 200 asks for 300, and a repeated call with the value unchanged asks for 300 again.
            sovereign->setEntryTarget(entry, kSiegeSoldierShare * sovereign->getEntryValue(entry));
        }
    }
}

void advanceTownBattle(Database::TownBattle& battle, std::int32_t how)
{
    namespace Fields = TownBattleFields;
    // The choice counts only while the army is waiting and the battle is no further than the siege
    // phase. A siege that has already been told to storm or give up is left as it is.
    if ((how == 0 || how == 1) && Fields::siegeState(battle) == DbTownBattle::kWait &&
        Fields::phase(battle) <= DbTownBattle::kSiege) {
        Fields::setSiegeState(battle, how == 0 ? DbTownBattle::kGiveUp : DbTownBattle::kStorm);
    }
}

void buildForTownMerchant(ServerData& server, Database::Town& town, std::uint8_t type)
{
    Database::Office* office = nullptr;
    for (const auto& each : town.offices) {
        if (each && each->owner && each->owner->kind == Database::Trader::kComputerMerchant) {
            // There is no break, so a later matching office replaces an earlier one.
            office = each.get();
        }
    }
    Shared::RoadPlan plan;
    // The site search fills in the plan that the building is then created from. Without an office
    // or a site, nothing is built.
    if (office != nullptr && DbAccess::findBuildingSite(server.rules(), type, office, &town, plan)) {
        DbAccess::createOfficeBuilding(server, *office, plan, type, false);
    }
}

void startNamedMission(ServerData& server, Database::Trader& trader, Database::Town* town, std::uint32_t key,
                       std::uint8_t townIndex)
{
    for (const NamedMission& kind : kNamedMissions) {
        // The caller passes only the hash, so each listed name is hashed and compared. A match
        // ends the function in every case, and a key that matches none falls out of the loop with
        // no effect.
        if (Shared::DataMgr::missionNameHash(kind.name) != key) {
            continue;
        }
        if (kind.need == MissionNeed::Town && town == nullptr) {
            return;
        }
        // The world is tested first because the town lookup dereferences it.
        if (kind.need == MissionNeed::TownByIndex &&
            (!trader.world || Shared::DbAccess::findTownByIndex(*trader.world, townIndex).town == nullptr)) {
            return;
        }
        // A listed name is not enough: the loaded rules must also hold a mission under this hash,
        // or nothing is created.
        if (server.rules().missionByHash(key) != nullptr) {
            server.missions().createMission(trader, town, key);
        }
        return;
    }
}

void familyEvent(ServerData& server, Database::Trader& trader, std::int32_t what)
{
    Database::PlayerData* player = trader.playerData.get();
    if (player == nullptr) {
        return;
    }
    const Database::FamilyBlock& family = player->family();
    switch (what) {
    case 0:
        // Only a family value of 0 allows a wedding, so a repeated request for a player already
        // past that state sends no second video.
        if (family.value == 0) {
            queueAction(server,
                        new ServerActionDbUpdate<Shared::DbActionPlayerWedding>(server, &trader, Database::ByteTriple{}, 0));
            sendVideo(server.context(), &trader, Video::Wedding, 0);
        }
        break;
    case 1:
        if (const std::uint32_t slot = family.firstFreeChildSlot(); slot < Database::FamilyBlock::kChildSlots) {
            // The new child takes the first free slot as its first byte and copies the other two
            // from the family's own triple. The even slots 0 and 2 pass true to the action and the
            // odd ones false. With every slot taken, neither action nor video is sent.
            const Database::ByteTriple child{
                {static_cast<std::uint8_t>(slot), family.triple.bytes[1], family.triple.bytes[2]}};
            queueAction(server, new ServerActionDbUpdate<Shared::DbActionPlayerNewChild>(server, &trader, child,
                                                                                         slot % 2 == 0));
            sendVideo(server.context(), &trader, Video::ChildBorn, slot);
        }
        break;
    case 2:
    case 3:
        // Both deaths share one rule, and the flag tells them apart: true for 2, the spouse, and
        // false for 3, a child.
        DbAccess::familyMemberDies(server, trader, what == 2);
        break;
    default:
        break;
    }
}

void applyResearchItem(ServerData& server, Database::World& world, std::int32_t item)
{
    const auto& science = server.rules().gameRules.science;
    // The sign is tested before the cast, because a negative item would turn into a huge unsigned
    // index.
    if (item < 0 || static_cast<std::size_t>(item) >= science.size()) {
        return;
    }
    const Shared::ScienceEntry& entry = science[static_cast<std::size_t>(item)];
    // The item number runs over the whole science table. The entry found there names the branch
    // and the index within that branch, and it is this index, not the item, that the branch
    // functions receive.
    switch (entry.group) {
    case kBranch0:
        DbAccess::applyResearchBranch0(server.context(), world, entry.index);
        break;
    case kBranch1:
        DbAccess::applyResearchBranch1(server, world, entry.index);
        break;
    case kBranch2:
        DbAccess::applyResearchBranch2(server.context(), world, entry.index);
        break;
    case kBranch3:
        DbAccess::applyResearchBranch3(world.research(), entry.index);
        break;
    case kBranch4:
        DbAccess::applyResearchBranch4(server.context(), world.research(), entry.index);
        break;
    default:
        break;
    }
}

void appointElderMan(ServerData& server, Database::World& world, Database::Trader& trader)
{
    const Database::Event* election = nullptr;
    for (const auto& event : world.worldEvents()) {
        if (event && event->kind() == kElectionEventKind) {
            election = event.get();
            break;
        }
    }
    // The action needs the election's due time, so without an election event in the world nobody
    // is appointed.
    if (election == nullptr) {
        return;
    }
    Database::Trader* elder = &trader;
    // The cast gives null when the special record is empty or is not a trader, and the comparison
    // then fails, so the trader himself is appointed.
    if (dynamic_cast<const Database::Trader*>(world.specialRecord()) == &trader) {
        elder = Shared::DbAccess::townPrimaryTrader(trader.homeTown.get());
    }
    // The home town may yield no primary trader, in which case the present holder stays.
    if (elder != nullptr) {
        queueAction(server, new ServerActionDbUpdate<Shared::DbActionGameEldermann>(
                                server, &world, elder, static_cast<std::int32_t>(election->dueTime())));
    }
}

void setSovereignMood(ServerData& server, Database::World& world, Database::Town& town, std::int32_t percent)
{
    for (const auto& sovereign : world.sovereigns()) {
        if (!sovereign || sovereign->region() != town.region) {
            continue;
        }
        // The percentage becomes a fraction, so 75 is stored as about 0.75. It is not limited to 0
        // to 100 here.
        sovereign->setRatio(static_cast<float>(percent) * kPercent);
        post(server, new ObjectMessage<Database::Sovereign>(MessageCode::SovereignRatioChanged, sovereign.get(),
                                                            kSovereignMessageValue));
        const std::uint8_t entry = sovereign->findEntry(town.index);
        if (entry != Database::Sovereign::kNoEntry) {
            // Setting the target to the present value cancels any difference between them,
            // including the raised target that besiegeTown leaves.
            sovereign->setEntryTarget(entry, sovereign->getEntryValue(entry));
        }
        // Only the first sovereign found for the region is changed, even if it has no entry for
        // the town.
        return;
    }
}

} // namespace Cheat

} // namespace Server
