/*
 * Works out when a stored event falls due and what it carries, then puts it into the server's
 * event queue. The constructors compute the figures and pass them to their action; the matching
 * ServerAdditions::after later takes the record from the action and wraps it in a DbEvent through
 * schedule. The hideout code looks for a free site, once for a transfer and once for a new
 * hideout. Due steps, journeys, menaces and sites draw from the server's random generator, so an
 * added, dropped or reordered draw changes the results of the later ones.
 */
#include "server/World/EventSendActions.h"

#include "database/Events/EventTownElection.h"
#include "database/Events/EventTownMenace.h"
#include "database/Events/EventTownPetition.h"
#include "database/Events/EventTownPoorRelief.h"
#include "database/Events/EventTownUpgrade.h"
#include "database/Events/EventWorldDiscovery.h"
#include "database/Events/EventWorldEldermanEvent.h"
#include "database/Events/EventWorldExpedition.h"
#include "database/Events/EventWorldResearch.h"
#include "database/Events/EventWorldTrekAttack.h"
#include "database/Fleet/Convoy.h"
#include "database/SeaMap/Hideout.h"
#include "database/Towns/Town.h"
#include "database/Trade/GoodsContainer.h"
#include "database/World/World.h"
#include "server/Engine/DbEvent.h"
#include "server/Fleet/ConvoyRequests.h"
#include "shared/Data/Files/DataMgr.h"
#include "shared/Map/NavMap.h"
#include "shared/Names/NameMgr.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace Server {

namespace {

// Both kinds are used as case labels in dueStepOf and again when the record is queued, so a kind
// given a due step here also needs its branch there.
constexpr std::uint8_t kDiscoveryKind = Database::EventWorldDiscovery::kKind;
constexpr std::uint8_t kResearchKind = Database::EventWorldResearch::kKind;
constexpr std::uint32_t kDiscoveryDelay = 10240; // 40 days
constexpr std::uint32_t kDiscoverySpread = 7680; // up to 30 days more
// At 256 steps a day this is a day and a quarter.
constexpr std::uint32_t kResearchDelay = 320;
// The goods an expedition carries out, and the share of its hold they fill.
constexpr std::array<std::uint32_t, 3> kExpeditionGoods = {8, 15, 16};
constexpr std::uint32_t kFullLoad = 100;
// A day of journey takes 0.9 to 1.1 days: tenths of the steps of a day.
constexpr std::uint32_t kJourneyTenths = 2304;
constexpr std::uint32_t kJourneySpreadTenths = 512;

// Stored has to be the record's real class: on a mismatch, as on a null record, the cast gives
// null and nothing is queued. The queue owns the DbEvent, which gets owner and record as plain
// pointers.
template <class Owner, class Stored>
void schedule(ServerData& server, Owner* owner, Database::Event* event)
{
    auto* stored = dynamic_cast<Stored*>(event);
    if (owner != nullptr && stored != nullptr) {
        server.eventQueue().insert(std::make_unique<DbEvent<Owner, Stored>>(owner, stored));
    }
}

} // namespace

std::uint32_t ServerActionEventWorldCreate::dueStepOf(RuleContext& context, std::uint8_t kind)
{
    switch (kind) {
    case kDiscoveryKind:
        // A draw of 10000 leaves 2320, so the event is due in 12560 steps, 49 days and 16 steps
        // from now.
        return stepsFromNow(context, kDiscoveryDelay + context.random().nextUInt32() % kDiscoverySpread);
    case kResearchKind:
        return stepsFromNow(context, kResearchDelay);
    default:
        return 0;
    }
}

// The due step is needed while the base class is being built, before this object exists, which is
// why dueStepOf is static.
ServerActionEventWorldCreate::ServerActionEventWorldCreate(ServerData& server, Database::World* world, std::uint8_t kind)
    : ServerActionDbUpdate(server, world, kind, dueStepOf(server.context(), kind))
{
}

// The base gets only convoy and world; the figures need loops and draws, so setStart supplies them
// at the end. Without a convoy the target is cell 0,0, the cargo is empty and the load stays at
// 100.
ServerActionEventExpeditionCreate::ServerActionEventExpeditionCreate(ServerData& server, Database::Convoy* convoy,
                                                                     Database::World* world)
    : ServerActionDbUpdate(server, convoy, world)
{
    CargoValues cargo = {};
    std::uint32_t load = kFullLoad;
    Database::SeaMapCell target{};
    if (convoy != nullptr) {
        // The position the expedition was sent to explore; the cell it sails for when it keeps none.
        target = convoy->targetCell();
        if (std::uint16_t x = 0, y = 0; DbAccess::expeditionTargetOf(*convoy, x, y)) {
            target = Database::SeaMapCell{x, y};
        }
        if (const Database::GoodsContainer* hold = convoy->cargo()) {
            std::uint64_t carried = 0;
            for (std::size_t i = 0; i < kExpeditionGoods.size(); ++i) {
                cargo[i] = hold->amount(kExpeditionGoods[i]);
                carried += cargo[i];
            }
            // Guards the division too: a hold of capacity 0 fails the test and keeps the full load
            // of 100. With 45 carried in a hold of 60 the load is 75.
            if (carried < hold->capacity()) {
                load = static_cast<std::uint32_t>(carried * kFullLoad / hold->capacity());
            }
        }
    }
    // The first destination within reach of the target names the region and the journey's length.
    const Shared::ExpeditionData& regions = server.rules().regions;
    std::uint32_t length = kDefaultLength;
    std::uint8_t region = kNoRegion;
    const auto radius = static_cast<float>(regions.explorationDist);
    // The order of the ports matters: the first one in reach wins, even if a later one is nearer.
    for (const Shared::ExpeditionPort& port : regions.ports) {
        const float dx = static_cast<float>(port.posX) - static_cast<float>(target.x);
        const float dy = static_cast<float>(port.posY) - static_cast<float>(target.y);
        if (std::sqrt(dx * dx + dy * dy) <= radius) {
            // A negative distance becomes 0; cast unchecked, it would turn into a journey of
            // billions of days.
            length = static_cast<std::uint32_t>(std::max<std::int16_t>(port.distance, 0));
            region = port.region;
            break;
        }
    }
    // A port whose own region is 255 ends up here as well, and its length is replaced by the drawn
    // one.
    if (region == kNoRegion) {
        const std::uint32_t d = regions.defaultDuration;
        // Gives d to 2d days, so 20 to 40 for a d of 20. The + 1 keeps the divisor above zero when
        // d is 0.
        length = d + server.random().nextUInt32() % (d + 1);
    }
    // A journey of no length returns at once, with nothing to draw a spread from.
    std::uint32_t steps = 0;
    if (length != 0) {
        // For 10 days this is 23040 plus 0 to 5119 tenths, so 2304 to 2815 steps.
        steps = (length * kJourneyTenths + server.random().nextUInt32() % (length * kJourneySpreadTenths)) / 10;
    }
    // The length is cut to fit a byte, but the return step is computed from the uncut one: a
    // journey of 300 days is recorded as 255 and still takes about 300.
    setStart(target, cargo, stepsFromNow(server.context(), steps), static_cast<std::uint16_t>(load),
             static_cast<std::uint8_t>(std::min<std::uint32_t>(length, 255)), region);
}

ServerActionEventEldermanEventCreate::ServerActionEventEldermanEventCreate(ServerData& server, Database::World* world,
                                                                           std::uint32_t dueStep, std::uint8_t kind,
                                                                           std::uint32_t parameter,
                                                                           std::uint32_t deadline)
    : ServerActionDbUpdate(server, world, kind, 0, parameter, std::max(deadline, dueStep), dueStep)
{
}

ServerActionHideoutTransfer* ServerActionHideoutTransfer::create(ServerData& server, Database::Hideout& hideout)
{
    Database::World* world = hideout.getWorld();
    if (world == nullptr) {
        return nullptr;
    }
    std::vector<std::uint8_t> free;
    // Stops below kNoIndex, so no site on offer has the number that stands for no index.
    const std::size_t sites = std::min<std::size_t>(server.rules().hideoutSites.size(), Database::Hideout::kNoIndex);
    for (std::size_t site = 0; site < sites; ++site) {
        const auto& hideouts = world->pirates().hideouts;
        // A hideout in the world's list blocks its own site too, so the transfer moves it to a
        // different one.
        const bool taken = std::any_of(hideouts.begin(), hideouts.end(),
                                       [site](const auto& other) { return other && other->index == site; });
        if (!taken) {
            free.push_back(static_cast<std::uint8_t>(site));
        }
    }
    // No free site: no transfer, rather than a remainder by nothing.
    if (free.empty()) {
        return nullptr;
    }
    // The pirate names run on through the world, back to the first after the last.
    std::uint32_t& counter = world->pirates().value;
    const Database::NameBytes name{kPirateRegion, kNoFirstName, static_cast<std::uint8_t>(counter)};
    const std::uint32_t count = server.context().names().pirateNameCount;
    // With 20 names, 19 is followed by 0. The test also brings back a counter that lies beyond the
    // count, and a count of 0 leaves it at 0. The counter moves only after the checks above, so a
    // refused transfer uses up no name.
    counter = counter + 1 >= count ? 0 : counter + 1;
    const std::uint8_t site = free[server.random().nextUInt32() % free.size()];
    return new ServerActionHideoutTransfer(server, hideout.getResidentTrader(), &hideout, name, site);
}

void DbAccess::randomHideoutSite(RuleContext& context, const Database::World& world, Shared::MapPoint& site)
{
    const auto& sites = context.rules().hideoutSites;
    const auto& hideouts = world.pirates().hideouts;
    std::vector<std::size_t> free;
    for (std::size_t i = 0; i < sites.size(); ++i) {
        const Database::SeaMapCell cell{static_cast<std::uint16_t>(sites[i].mapX),
                                        static_cast<std::uint16_t>(sites[i].mapY)};
        // A site is taken by the hideout that holds it and by any other standing on its cell.
        const bool taken = std::any_of(hideouts.begin(), hideouts.end(), [i, cell](const auto& hideout) {
            return hideout && (hideout->index == i || hideout->mapNode.cell() == cell);
        });
        if (!taken) {
            free.push_back(i);
        }
    }
    const Shared::NavMap& nav = context.navMap();
    if (free.empty()) {
        nav.randomWaterPosition(context.random(), site);
        return;
    }
    const Shared::HideoutSite& chosen = sites[free[context.random().nextUInt32() % free.size()]];
    site = {static_cast<std::uint16_t>(chosen.mapX), static_cast<std::uint16_t>(chosen.mapY)};
    // findNearestWater changes the site in place, so the result can differ from the cell given in
    // the rules.
    if (!nav.isWater(site)) {
        nav.findNearestWater(site);
    }
}

void ServerAdditions::after(ServerActionDbUpdate<Shared::DbActionEventTownCreate>& action)
{
    ServerData& server = action.server();
    Database::Town* town = action.town();
    Database::Event* event = action.event();
    if (town == nullptr || event == nullptr) {
        return;
    }
    // The kind selects the class for schedule's cast; a kind paired with the wrong class would
    // queue nothing, without an error.
    switch (event->kind()) {
    case Database::EventTownElection::kKind:
        schedule<Database::Town, Database::EventTownElection>(server, town, event);
        break;
    case Database::EventTownUpgrade::kKind:
        schedule<Database::Town, Database::EventTownUpgrade>(server, town, event);
        break;
    case Database::EventTownPetition::kKind:
        schedule<Database::Town, Database::EventTownPetition>(server, town, event);
        break;
    case Database::EventTownPoorRelief::kKind:
        schedule<Database::Town, Database::EventTownPoorRelief>(server, town, event);
        break;
    case Database::EventTownMenace::kKind:
        // The value is set before the event is queued, so the queue does not hold a menace without
        // its number.
        if (auto* menace = dynamic_cast<Database::EventTownMenace*>(event)) {
            menace->value = server.random().nextUInt32();
        }
        schedule<Database::Town, Database::EventTownMenace>(server, town, event);
        break;
    default:
        break;
    }
}

void ServerAdditions::after(ServerActionDbUpdate<Shared::DbActionEventWorldCreate>& action)
{
    ServerData& server = action.server();
    Database::World* world = action.world();
    Database::Event* event = action.event();
    if (world == nullptr || event == nullptr) {
        return;
    }
    if (event->kind() == kDiscoveryKind) {
        schedule<Database::World, Database::EventWorldDiscovery>(server, world, event);
    } else if (event->kind() == kResearchKind) {
        // Notes which item is being researched now, because the world's current index can be
        // another by the time the event is due.
        if (auto* research = dynamic_cast<Database::EventWorldResearch*>(event)) {
            research->value = world->research().currentIndex;
        }
        schedule<Database::World, Database::EventWorldResearch>(server, world, event);
    }
}

void ServerAdditions::after(ServerActionDbUpdate<Shared::DbActionEventExpeditionCreate>& action)
{
    // No null checks are needed here, as schedule ignores a missing owner or record.
    schedule<Database::World, Database::EventWorldExpedition>(action.server(), action.world(), action.expedition());
}

void ServerAdditions::after(ServerActionDbUpdate<Shared::DbActionEventEldermanEventCreate>& action)
{
    schedule<Database::World, Database::EventWorldEldermanEvent>(action.server(), action.world(), action.event());
}

void ServerAdditions::after(ServerActionDbUpdate<Shared::DbActionEventWorldTrekAttackCreate>& action)
{
    schedule<Database::World, Database::EventWorldTrekAttack>(action.server(), action.world(), action.attack());
}

void ServerAdditions::after(ServerActionDbUpdate<Shared::DbActionHideoutCreate>& action)
{
    Database::World* world = action.world();
    Database::Hideout* hideout = action.hideout();
    if (world != nullptr && hideout != nullptr) {
        // Hideout events do not pass through schedule; the game object creates them from world and
        // hideout.
        action.server().game().createHideoutEvents(*world, *hideout);
    }
}

} // namespace Server
