// The pirate clans and the roaming pirates: how many clans the players' rank brings, the hideouts
// they live in, their return after a lost hideout, the day they become known, the bounty on a
// beaten clan convoy, and the crews, captains and convoys of new pirate ships.
#include "server/Pirates/PirateRules.h"

#include "core/MT19937.h"
#include "core/RefPtr.h"
#include "database/ByteTriple.h"
#include "database/Events/EventHideoutRaid.h"
#include "database/Fleet/Captain.h"
#include "database/Fleet/Convoy.h"
#include "database/Fleet/Ship.h"
#include "database/SeaMap/Hideout.h"
#include "database/SeaMap/HideoutData.h"
#include "database/Towns/Town.h"
#include "database/Trade/GoodsContainer.h"
#include "database/Trade/TradeContainer.h"
#include "database/Traders/NameBytes.h"
#include "database/Traders/Trader.h"
#include "database/World/GameDate.h"
#include "database/World/World.h"
#include "server/Engine/ServerActionDbUpdate.h"
#include "server/Engine/ServerData.h"
#include "server/Engine/SyncSet.h"
#include "server/Fleet/ConvoySendActions.h"
#include "server/Players/MessageActions.h"
#include "server/Players/UserMessages.h"
#include "server/Trade/TraderRules.h"
#include "server/World/EventSendActions.h"
#include "server/World/ServerSeaMap.h"
#include "server/World/WorldCreation.h"
#include "shared/Data/Files/DataMgr.h"
#include "shared/DbAccess/PlayerRank.h"
#include "shared/DbAccess/TownValues.h"
#include "shared/DbAction/Captain/DbActionCreateCaptain.h"
#include "shared/DbAction/Hideout/DbActionHideoutDestroy.h"
#include "shared/DbAction/Hideout/DbActionPirateClanRespawn.h"
#include "shared/DbAction/Hideout/DbActionPirateCreate.h"
#include "shared/DbAction/Hideout/DbActionPirateDestroy.h"
#include "shared/DbAction/Ship/DbActionCreateShip.h"
#include "shared/DbAction/Ship/DbActionShipTransfer.h"
#include "shared/DbAction/Ship/DbActionShipUpgrade.h"
#include "shared/DbAction/Town/DbActionTownCreateTown.h"
#include "shared/Map/NavMap.h"
#include "shared/Names/NameMgr.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

namespace Server::DbAccess {

namespace {

using Database::Convoy;
using Database::GameDate;
using Database::Hideout;
using Database::Ship;
using Database::Trader;
using Database::World;

// The kind of a pirate decides what a beaten convoy means in onPirateConvoyBeaten: a clan lives on
// and may bring a bounty, while raiders and roaming pirates are destroyed.
constexpr std::uint32_t kClan = Trader::kFirstPirateKind;
constexpr std::uint32_t kRaider = 3;
constexpr std::uint32_t kRoaming = Trader::kLastPirateKind;
// The world's list of clans among its pirate lists.
constexpr std::size_t kClanList = 0;

// Clans wanted by the player's rank 0..9; none from rank 10 on.
constexpr std::array<std::uint32_t, 10> kClansByRank = {0, 0, 0, 1, 1, 2, 3, 4, 5, 5};
// Per cent chance of a new pirate ship's second upgrade level, by the players' rank 0..9.
constexpr std::array<std::uint32_t, 10> kSecondLevelChance = {30, 40, 50, 60, 70, 80, 100, 100, 100, 100};
// The two skills of a new pirate captain, by the players' rank 0..9.
constexpr std::array<std::uint8_t, 10> kCaptainSkillByRank = {0, 0, 0, 0, 1, 2, 3, 4, 5, 5};
// The skills a pirate captain is good at: sea battle and navigation.
constexpr std::array<std::size_t, 2> kCaptainSkills = {0, 1};

// A pirate's name: no first name, a number among the pirate names, and the pirates' own region.
constexpr std::uint8_t kNoFirstName = 255;
// Names of ordinary persons here use a region masked to 0..7, so 8 cannot collide with them.
constexpr std::uint8_t kPirateRegion = 8;

// The kind byte of a pirate's new convoy: it sails as a raider.
constexpr std::uint8_t kRaiderTask = 6;
constexpr std::uint16_t kNoNameSlot = 0xFFFF;
constexpr std::uint8_t kFirstLevel = 1;
constexpr std::uint8_t kSecondLevel = 2;
constexpr std::uint32_t kPerCent = 100;

// A respawning clan starts with what it had collected and this much more.
constexpr std::uint32_t kRespawnPoints = 2000;
// The bounty: the beaten clan's convoys plus three, per 3000 of the winner's rank value, in
// hundreds.
constexpr std::int64_t kBountyConvoys = 3;
// The division by this comes before the multiplication by the unit, which makes each bounty a
// whole number of hundreds.
constexpr std::int64_t kBountyDivisor = 3000;
constexpr std::int64_t kBountyUnit = 100;

// The days since this one (1 January 1000) date a pirate's becoming known.
constexpr std::int64_t kKnownDayEpoch = 365000;
// Both the threshold that isKnown tests and the value revealPirate sets, so a revealed pirate
// passes the test at once.
constexpr float kKnown = 1.0f;

// Chronicle kinds of the pirates.
constexpr std::uint8_t kChroniclePirateKnown = 0;
constexpr std::uint8_t kChronicleNewClan = 2;

// A sighting needs a draw above this, of 100.
constexpr std::uint32_t kSightingChance = 50;
// Convoys on these tasks (none, following, and an escort's) see a hideout's pirates.
constexpr std::array<std::uint32_t, 3> kSightingTasks = {0, 7, 8};

// The raid state in which a raid sends its convoy home and ends.
constexpr std::uint32_t kRaidEnding = 6;

// Reads a rank table with the rank capped at its last entry, so rank 12 gets the value of rank 9.
// The clan table is not read this way, because ranks past its end want no clans at all.
template <class T>
T byRank(const std::array<T, 10>& table, std::uint32_t rank)
{
    return table[std::min<std::size_t>(rank, table.size() - 1)];
}

bool isKnown(const Trader& pirate) { return pirate.overallReputation() >= kKnown; }

// The indices of the rules' hideout places that no hideout of the world takes.
std::vector<std::uint32_t> freeHideoutPlaces(const ServerData& server, const World& world)
{
    const auto& hideouts = world.pirates().hideouts;
    // Place numbers are later narrowed to a byte and kNoIndex is reserved for "no place", so the
    // places stop below it even when the rules list more.
    const std::size_t places = std::min<std::size_t>(server.rules().hideoutSites.size(), Hideout::kNoIndex);
    std::vector<std::uint32_t> free;
    for (std::uint32_t place = 0; place < places; ++place) {
        const bool taken = std::any_of(hideouts.begin(), hideouts.end(),
                                       [place](const auto& hideout) { return hideout && hideout->index == place; });
        if (!taken) {
            free.push_back(place);
        }
    }
    return free;
}

// Draws a free place and takes it out of the list, the last one moving into its slot.
std::uint32_t drawPlace(RuleContext& context, std::vector<std::uint32_t>& free)
{
    // The list must not be empty, since the remainder by zero is undefined; both callers test for
    // that first. With places 3, 5, 8, 9 and a draw of 1, place 5 is returned and 3, 9, 8 remain.
    const std::size_t at = context.random().nextUInt32() % free.size();
    const std::uint32_t place = free[at];
    free[at] = free.back();
    free.pop_back();
    return place;
}

// The world's next pirate name; the names run on through the world, back to the first after the
// last.
Database::NameBytes nextPirateName(const Shared::NameMgr& names, World& world)
{
    std::uint32_t& counter = world.pirates().value;
    // The name takes the counter's present value before it moves on. With 20 names, a counter of
    // 19 gives name 19 and then returns to 0.
    const Database::NameBytes name{kPirateRegion, kNoFirstName, static_cast<std::uint8_t>(counter)};
    const std::uint32_t count = names.pirateNameCount;
    counter = counter + 1 >= count ? 0 : counter + 1;
    return name;
}

bool isRiverTown(const Hideout& place)
{
    // The town test must come first: the cast to Town is only valid for a place that is one.
    return place.isTown() &&
           (static_cast<const Database::Town&>(place).stickyFlags() & Database::Town::kRiverTown) != 0;
}

// The pirate's own world goes first; the place's world serves a pirate that has none set.
World* worldOf(const Trader& pirate, const Hideout& place)
{
    return pirate.world ? pirate.world.get() : place.getWorld();
}

// A new pirate of the kind living at the place, in force at once: the callers go on with it.
Trader* createPirate(RuleContext& context, std::uint32_t kind, std::uint32_t points, Hideout& place,
                     const Database::NameBytes& name, bool announce)
{
    auto* create = new Shared::DbActionPirateCreate(static_cast<std::uint8_t>(kind), static_cast<std::uint16_t>(points),
                                                    &place, name, announce);
    // The reference keeps the action alive past the push, so that the new pirate can still be read
    // from it whatever the queue does with its own.
    const Core::RefPtr<Shared::DbActionPirateCreate> hold(create);
    context.actions().push(create);
    return hold->trader();
}

Ship* createShip(ServerData& server, Trader& owner, Hideout& place, std::uint8_t type)
{
    auto* action = new ServerActionDbUpdate<Shared::DbActionCreateShip>(server, server.rules(), &owner, &place, type,
                                                                        false);
    // Held for the same reason as in createPirate: the ship is read from the action after it was
    // queued.
    const Core::RefPtr<ServerActionDbUpdate<Shared::DbActionCreateShip>> hold(action);
    queueAction(server, action);
    return hold->ship();
}

} // namespace

// Picks a ship type from the lowest two bits of the draw, so each table entry has one chance in
// four. At sea, type 2 fills two entries and comes up half the time; at a river town, type 1 comes
// up three times in four.
std::uint8_t pirateShipType(const World& world, std::uint32_t draw, bool riverTown)
{
    constexpr std::array<std::uint8_t, 4> kSea = {0, 1, 2, 2};
    constexpr std::array<std::uint8_t, 4> kRiver = {0, 1, 1, 1};
    // Research of the world's ships lets the pirates build the next type too.
    constexpr std::uint16_t kPirateTypeResearch = 0x40;
    constexpr std::uint8_t kResearchedType = 3;
    const std::uint32_t entry = draw & 3u;
    if (riverTown) {
        return kRiver[entry];
    }
    // Only the last entry changes with the research: draw 3 then gives type 3 instead of 2, making
    // the four types equally likely. River towns have returned before this, so the research does
    // not reach them.
    if (entry == 3 && (world.stateFlags() & kPirateTypeResearch) != 0) {
        return kResearchedType;
    }
    return kSea[entry];
}

// The rank of the first human player in the world's list stands for all players when pirates are
// equipped; without a human player it is 0, the weakest equipment.
std::uint32_t firstPlayerRank(const World& world)
{
    for (const auto& trader : world.traders()) {
        if (Database::isHumanPlayer(trader.get())) {
            return trader->rank();
        }
    }
    return 0;
}

Database::Captain* createCaptainAt(ServerData& server, Hideout& place, const Shared::DbActionCreateCaptain::Skills& skills)
{
    Database::NameBytes name;
    // The name keeps only the low three bits of the region, while the name picker gets the region
    // in full. Without a world no name is picked, and the name parts keep their defaults.
    name.region = static_cast<std::uint8_t>(place.region & 7u);
    if (World* world = place.getWorld()) {
        pickPersonName(world->nameUsage(), server.random(), name, place.region);
    }
    // A captain made at a hideout waits nowhere until his convoy is formed there.
    Database::Town* town = place.isTown() ? static_cast<Database::Town*>(&place) : nullptr;
    auto* action = new ServerActionDbUpdate<Shared::DbActionCreateCaptain>(
        server, town, Database::ByteTriple{{name.firstName, name.familyName, name.region}}, skills);
    const Core::RefPtr<ServerActionDbUpdate<Shared::DbActionCreateCaptain>> hold(action);
    queueAction(server, action);
    return hold->captain();
}

// Founds the convoy with its first ship alone, at the place's own map cell. Any further ships have
// to be transferred by the caller once the convoy exists.
Convoy* foundPirateConvoy(ServerData& server, Trader& owner, Hideout& place, Ship& first, Database::Captain* captain,
                          std::uint8_t task)
{
    auto* create = new ServerActionConvoyCreate(server, &owner, &first, captain, &place, place.mapNode.cell(), task,
                                                ServerActionConvoyCreate::kNoSelectingPlayer, kNoNameSlot);
    const Core::RefPtr<ServerActionConvoyCreate> hold(create);
    queueAction(server, create);
    return hold->convoy();
}

bool spawnPirates(ServerData& server, Trader& player, bool announce, std::uint32_t value)
{
    World* world = player.world.get();
    if (world == nullptr || player.rank() >= kClansByRank.size()) {
        return false;
    }
    const std::size_t wanted = kClansByRank[player.rank()];
    const std::size_t clans = world->pirates().traders[kClanList].size();
    // This test also protects the subtraction below, which is unsigned and would wrap to a huge
    // count if there were more clans than wanted.
    if (clans >= wanted) {
        return false;
    }
    std::vector<std::uint32_t> free = freeHideoutPlaces(server, *world);
    bool made = false;
    // At rank 6 three clans are wanted, so with one present the loop runs twice. It ends early
    // when the free places run out.
    for (std::size_t missing = wanted - clans; missing > 0 && !free.empty(); --missing) {
        Hideout* hideout = createHideout(server, *world, drawPlace(server.context(), free));
        if (hideout == nullptr) {
            // A place that gave no hideout has already left the list and still uses up one of the
            // tries, so fewer clans than wanted may come of this call.
            continue;
        }
        const Database::NameBytes name = nextPirateName(server.context().names(), *world);
        Trader* pirate = createPirate(server.context(), kClan, value, *hideout, name, announce);
        if (announce) {
            writeChronicle(server.context(), world, kChronicleNewClan, 0, 0, name.familyName);
        } else if (pirate != nullptr) {
            // A clan made without announcement gets bit 0 set in place of a chronicle entry; the
            // other bits are kept.
            pirate->setByteI(static_cast<std::uint8_t>(pirate->byteI() | 1u));
        }
        made = true;
    }
    return made;
}

// Makes a hideout at the numbered place of the rules and returns it from the queued action. It
// does not check whether the place is taken, so callers must choose a free one.
Hideout* createHideout(ServerData& server, World& world, std::uint32_t index)
{
    const auto& sites = server.rules().hideoutSites;
    // The second test keeps the number within the byte it is cast to below and apart from the "no
    // place" value.
    if (index >= sites.size() || index >= Hideout::kNoIndex) {
        return nullptr;
    }
    // A place on land moves to the nearest water.
    Database::SeaMapCell cell{static_cast<std::uint16_t>(sites[index].mapX),
                              static_cast<std::uint16_t>(sites[index].mapY)};
    if (const Shared::NavMap& nav = server.context().navMap(); !nav.isWater(cell)) {
        nav.findNearestWater(cell);
    }
    auto* action = new ServerActionHideoutCreate(server);
    action->set(&world, static_cast<std::uint8_t>(index), cell);
    const Core::RefPtr<ServerActionHideoutCreate> hold(action);
    queueAction(server, action);
    return hold->hideout();
}

// Finds the nearest place to the town where no pirate lives, either an abandoned hideout or an
// unused place. Null comes back when the town has no world, when each place is occupied, or when
// the new hideout could not be made.
Hideout* hideoutForTown(ServerData& server, Database::Town& town)
{
    World* world = town.getWorld();
    if (world == nullptr) {
        return nullptr;
    }
    const auto& sites = server.rules().hideoutSites;
    const auto& hideouts = world->pirates().hideouts;
    const Database::SeaMapCell at = town.mapNode.cell();
    const std::size_t places = std::min<std::size_t>(sites.size(), Hideout::kNoIndex);
    std::uint32_t best = Hideout::kNoIndex;
    Hideout* bestHideout = nullptr;
    float nearest = std::numeric_limits<float>::infinity();
    for (std::uint32_t place = 0; place < places; ++place) {
        const auto it = std::find_if(hideouts.begin(), hideouts.end(),
                                     [place](const auto& hideout) { return hideout && hideout->index == place; });
        Hideout* hideout = it != hideouts.end() ? it->get() : nullptr;
        // A hideout without a resident stays in the choice, so it can be taken over instead of a
        // second one being made at the same place.
        if (hideout != nullptr && hideout->getResidentTrader() != nullptr) {
            continue;
        }
        const float dx = static_cast<float>(sites[place].mapX) - static_cast<float>(at.x);
        const float dy = static_cast<float>(sites[place].mapY) - static_cast<float>(at.y);
        const float distance = std::sqrt(dx * dx + dy * dy);
        // The strict comparison leaves equal distances with the lower place number, which keeps
        // the choice repeatable.
        if (distance < nearest) {
            nearest = distance;
            best = place;
            bestHideout = hideout;
        }
    }
    if (best == Hideout::kNoIndex) {
        return nullptr;
    }
    // Only an unused place needs a new hideout; it is made after the search, so losing candidates
    // create nothing.
    return bestHideout != nullptr ? bestHideout : createHideout(server, *world, best);
}

// Moves a clan to a randomly drawn free place under the next pirate name. The clan record itself
// is kept and passed on to the respawn action, which is why its earlier points can carry over.
bool respawnPirateClan(ServerData& server, Trader& clan)
{
    if (World* world = clan.world.get()) {
        std::vector<std::uint32_t> free = freeHideoutPlaces(server, *world);
        if (!free.empty()) {
            // The hideout has to exist before the respawn action is made, because the action
            // refers to it. Only one place is tried; if it fails, the clan is destroyed below even
            // though others may be free.
            if (Hideout* hideout = createHideout(server, *world, drawPlace(server.context(), free))) {
                const Database::NameBytes name = nextPirateName(server.context().names(), *world);
                // A clan that had earned 500 points starts again with 2500.
                const auto points = static_cast<std::uint16_t>(clan.earnedPoints() + kRespawnPoints);
                server.sendQueue().push(new Shared::DbActionPirateClanRespawn(&clan, hideout, name, points));
                return true;
            }
        }
    }
    server.sendQueue().push(new Shared::DbActionPirateDestroy(&clan));
    return false;
}

void checkPirateSighted(ServerData& server, Trader& pirate, Hideout* hideout)
{
    Hideout* base = pirate.hideout.get();
    // Sightings concern only unknown clan pirates with a hideout of their own outside a town.
    // These tests stand before the random draw, so other pirates use up no random number.
    if (pirate.kind != kClan || isKnown(pirate) || base == nullptr || base->isTown()) {
        return;
    }
    // The caller may name another hideout to search around; the pirate's own is the default.
    Hideout& place = hideout != nullptr ? *hideout : *base;
    // The draw runs from 0 to 99 and 0 to 50 end the attempt, which leaves 49 chances in 100 even
    // with a convoy close by.
    if (server.random().nextUInt32() % kPerCent <= kSightingChance) {
        return;
    }
    std::vector<Convoy*> near;
    server.seaMap().collectConvoysInSight(near, place.mapNode);
    // One convoy on a suitable task is enough, and returning at once keeps the pirate from being
    // revealed and written into the chronicle twice.
    for (Convoy* convoy : near) {
        if (convoy != nullptr &&
            std::find(kSightingTasks.begin(), kSightingTasks.end(), convoy->state()) != kSightingTasks.end()) {
            revealPirate(server.context(), pirate);
            return;
        }
    }
}

// Makes a pirate known and enters it in the chronicle. It has no test for a pirate already known:
// a second call would date it anew and write another entry, so callers should check isKnown first,
// as checkPirateSighted does.
void revealPirate(RuleContext& context, Trader& pirate)
{
    // The reputation is only ever raised to the threshold here; a higher one stays.
    if (pirate.overallReputation() < kKnown) {
        pirate.setOverallReputation(kKnown);
    }
    World* world = pirate.world.get();
    if (world != nullptr && pirate.kind >= Trader::kFirstPirateKind && pirate.kind <= Trader::kLastPirateKind) {
        // World time is cut down to whole days before the epoch is taken off, so day 365010 is
        // stored as 10. The standing field of a pirate thus holds a date.
        const std::int64_t day = std::int64_t{world->worldTime() / GameDate::kStepsPerDay} - kKnownDayEpoch;
        pirate.setStanding(static_cast<float>(day));
    }
    writeChronicle(context, world, kChroniclePirateKnown, 0, 0, pirate.nameBytes.familyName);
}

void onPirateConvoyBeaten(RuleContext& context, Trader* winner, Convoy& convoy)
{
    Trader* owner = convoy.owner();
    if (owner == nullptr) {
        return;
    }
    switch (owner->kind) {
    case kRoaming:
        context.actions().push(new Shared::DbActionPirateDestroy(owner));
        break;
    case kRaider: {
        context.actions().push(new Shared::DbActionPirateDestroy(owner));
        Hideout* home = owner->hideout.get();
        World* world = owner->world.get();
        if (home == nullptr || world == nullptr) {
            break;
        }
        // Raiders can share a hideout. It is given up only when no other pirate, in whichever of
        // the world's pirate lists, still calls it home.
        bool shared = false;
        for (const auto& list : world->pirates().traders) {
            // The beaten owner is left out of the comparison, as it may still stand in its list
            // and would otherwise keep its own hideout alive.
            shared = shared || std::any_of(list.begin(), list.end(), [owner, home](const auto& other) {
                         return other && other.get() != owner && other->hideout.get() == home;
                     });
        }
        if (!shared) {
            context.actions().push(new Shared::DbActionHideoutDestroy(home));
        }
        break;
    }
    case kClan: {
        // A clan is not destroyed by losing a convoy, and a winner that is no human player gets
        // nothing for it.
        if (!Database::isHumanPlayer(winner)) {
            break;
        }
        const std::int64_t value = Shared::DbAccess::playerRank(context.rules(), winner);
        const auto convoys = static_cast<std::int64_t>(owner->convoys.size());
        // With a rank value of 7000 and two convoys this is 7000 * 5 / 3000 = 11, so 1100 is paid.
        // A value of 500 and one convoy give 2000 / 3000 = 0 and no money.
        const std::int64_t bounty = value * (convoys + kBountyConvoys) / kBountyDivisor * kBountyUnit;
        // The calculation runs in 64 bits and is limited before the cast, since the money change
        // and the message take 32 bits.
        const auto amount = static_cast<std::int32_t>(std::clamp<std::int64_t>(
            bounty, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
        changeMoney(*winner, MoneyCategory::Payments, context, amount, false);
        sendUserMessage(context, winner, 0, UserMessage::PirateBeatenReward, 0, amount);
        break;
    }
    default:
        break;
    }
}

Trader* createRoamingPirate(ServerData& server, Database::Dataset* place, Database::Town* target, std::uint32_t value)
{
    // A dataset that is neither a hideout nor a town fails this cast and ends in the null return
    // below.
    auto* location = dynamic_cast<Hideout*>(place);
    World* world = location != nullptr ? location->getWorld() : nullptr;
    if (world == nullptr) {
        return nullptr;
    }
    Database::NameBytes name;
    name.region = static_cast<std::uint8_t>(location->region & 7u);
    pickPersonName(world->nameUsage(), server.random(), name, location->region);
    Trader* pirate = createPirate(server.context(), kRoaming, value, *location, name, true);
    if (pirate == nullptr) {
        return nullptr;
    }
    constexpr std::uint32_t kRoamingShips = 3;
    // The pirate is returned even when no convoy came about, so a result other than null does not
    // promise ships at sea.
    if (Convoy* convoy = createPirateShips(server, *pirate, *location, kRoamingShips)) {
        // The move to the place's own cell is queued before the pirate orders, which name both the
        // starting place and the target town.
        queueAction(server, new ServerActionConvoyMove(server, convoy, nullptr, location->mapNode.cell()));
        queueAction(server, new ServerActionConvoyPirateAi(server, convoy, location, target));
    }
    return pirate;
}

// Draws the ship types, makes the ships and passes those that succeeded on to be crewed. Null
// means that there was no world, no ship or no convoy.
Convoy* createPirateShips(ServerData& server, Trader& pirate, Hideout& place, std::uint32_t count)
{
    World* world = worldOf(pirate, place);
    if (world == nullptr) {
        return nullptr;
    }
    const bool river = isRiverTown(place);
    // A count of 0 still makes one ship.
    std::vector<std::uint8_t> types(std::max<std::uint32_t>(count, 1));
    // The types are all drawn before the first ship is made, so a ship that fails does not shift
    // the draws of the others.
    for (std::uint8_t& type : types) {
        type = pirateShipType(*world, server.random().nextUInt32(), river);
    }
    std::vector<Ship*> ships;
    std::vector<std::uint8_t> made;
    for (const std::uint8_t type : types) {
        if (Ship* ship = createShip(server, pirate, place, type)) {
            ships.push_back(ship);
            // The type is noted only for a ship that was made. This keeps both lists in step,
            // because crewPirateConvoy looks up each ship's type by the same index.
            made.push_back(type);
        }
    }
    return crewPirateConvoy(server, pirate, place, ships, made);
}

// Upgrades and crews the given ships, then forms one convoy of them under a new captain. The types
// must match the ships index by index, and the first ship must exist because the convoy is founded
// with it; later entries may be null and are passed over.
Convoy* crewPirateConvoy(ServerData& server, Trader& pirate, Hideout& place, std::span<Ship* const> ships,
                         std::span<const std::uint8_t> types)
{
    World* world = worldOf(pirate, place);
    if (world == nullptr || ships.empty() || ships.front() == nullptr || types.size() < ships.size()) {
        return nullptr;
    }
    const Shared::DataMgr& rules = server.rules();
    const std::uint32_t rank = firstPlayerRank(*world);
    SyncSet* sync = server.clients().syncSet();
    for (std::size_t i = 0; i < ships.size(); ++i) {
        Ship* ship = ships[i];
        // The draw from 0 to 99 must fall below the chance: at rank 3 the values 0 to 59 give
        // level 2, and from rank 6 on each draw does. It is taken before the null test, so a
        // missing ship uses up its draw as well.
        const bool second = server.random().nextUInt32() % kPerCent < byRank(kSecondLevelChance, rank);
        if (ship == nullptr) {
            continue;
        }
        const std::uint8_t level = second ? kSecondLevel : kFirstLevel;
        // Ships are only ever raised; one already at the drawn level or above needs no upgrade.
        if (ship->byteT() < level) {
            queueAction(server, new ServerActionDbUpdate<Shared::DbActionShipUpgrade>(server, ship, level));
        }
        ship->setFlag(true);
        const Shared::ShipTypeData* type = rules.shipType(types[i]);
        const std::uint32_t guns = type != nullptr ? type->gunCount(level) : 0;
        // The crew grows by a tenth of the full gun crew with each rank. Ten guns with two men
        // each give 20 * 5 / 10 = 10 men at rank 4 and the full 20 at rank 9. An unknown ship type
        // counts no guns and so gets no crew.
        const auto crew = static_cast<std::uint16_t>(guns * rules.crewmenAtGun() * (rank + 1) / 10);
        ship->setValueR(std::uint32_t{crew} * Ship::kCrewUnit);
        // The flag and the crew were written straight to the ship instead of through a queued
        // action, so the ship is entered in the sync set here when there is one.
        if (sync != nullptr) {
            sync->addShip(ship);
        }
    }
    Database::Captain* captain = createPirateCaptain(place, server, rank);
    // The convoy has to exist before the other ships can join it. If it fails, the ships stay
    // upgraded and crewed but without a convoy.
    Convoy* convoy = foundPirateConvoy(server, pirate, place, *ships.front(), captain, kRaiderTask);
    if (convoy == nullptr) {
        return nullptr;
    }
    // The first ship is left out, since the convoy was founded with it.
    for (Ship* ship : ships.subspan(1)) {
        if (ship != nullptr) {
            queueAction(server, new ServerActionDbUpdate<Shared::DbActionShipTransfer>(server, ship, convoy));
        }
    }
    return convoy;
}

Database::Captain* createPirateCaptain(Hideout& place, ServerData& server, std::uint32_t playerRank)
{
    // All skills start at zero and only the two pirate skills are raised: at rank 7 both become 4,
    // while up to rank 3 they stay 0.
    Shared::DbActionCreateCaptain::Skills skills{};
    for (const std::size_t skill : kCaptainSkills) {
        skills[skill] = byRank(kCaptainSkillByRank, playerRank);
    }
    return createCaptainAt(server, place, skills);
}

// Empties the hold completely, but the world's pool takes only what it has room for. The owner's
// points count the whole cargo, including the part that is lost.
void bankPirateLoot(Convoy& convoy)
{
    Trader* owner = convoy.owner();
    Database::GoodsContainer* cargo = convoy.cargo();
    World* world = owner != nullptr ? owner->world.get() : nullptr;
    // Roaming pirates and other traders keep their cargo; this test leaves it untouched.
    if (owner == nullptr || (owner->kind != kClan && owner->kind != kRaider) || cargo == nullptr || world == nullptr) {
        return;
    }
    std::int64_t citizens = 0;
    for (const auto& town : world->towns()) {
        if (const Database::TradeContainer* market = town ? town->market() : nullptr) {
            citizens += Shared::DbAccess::TownValues::citizens(*market);
        }
    }
    Database::GoodsContainer& pool = world->pirates().stock;
    // The pool may hold up to a third of the world's citizens in goods, counting all goods
    // together. With 9000 citizens and 2900 in stock, 100 still fit. A pool already over the limit
    // gives 0, never a negative room.
    std::int64_t room = std::max<std::int64_t>(0, citizens / 3 - std::int64_t{pool.total()});
    for (std::uint32_t good = 0; good < Database::kGoodCount; ++good) {
        const std::uint32_t amount = cargo->amount(good);
        if (amount == 0) {
            continue;
        }
        cargo->removeGoods(good, amount);
        // With room for 100 and a cargo of 60 and 70, the first good is kept whole, the second
        // only to 40, and 30 are lost. Goods with lower numbers therefore fill the room first.
        const auto kept = static_cast<std::uint32_t>(std::min<std::int64_t>(amount, room));
        if (kept > 0) {
            pool.addGoods(good, kept);
            room -= kept;
        }
        // Points follow the full amount and not the kept one: the same cargo earns 130.
        owner->addPoints(static_cast<std::int32_t>(amount));
    }
}

void endPirateRaid(Trader& pirate)
{
    Hideout* home = pirate.hideout.get();
    if (home == nullptr || !home->dataPart) {
        return;
    }
    for (const auto& event : home->dataPart->events) {
        auto* raid = dynamic_cast<Database::EventHideoutRaid*>(event.get());
        // A hideout's events may include raids by other pirates, so the raid is recognised by the
        // owner of its convoy.
        if (raid != nullptr && raid->convoy && raid->convoy->owner() == &pirate) {
            // Only the state changes here; the event stays in the list and its own next step does
            // the rest. The search stops at the first match, so one call ends one raid.
            raid->raidState = kRaidEnding;
            return;
        }
    }
}

} // namespace Server::DbAccess
