/*
 * Peoples a town's streets with citizens, children, customers, beggars, dogs, pigs, rats and a rat
 * catcher. init derives a target number per kind from the population and the options and fills the
 * streets at once; after that, update turns the elapsed time into whole ticks, lets tick move
 * every walker, and adds a few newcomers a frame towards the targets. Spawning draws its start and
 * end from building groups that are rebuilt at the first need in a frame. Customers also share the
 * stall-place bits, which must be given back when a leg ends or a customer is trimmed. clear
 * undoes init.
 */
#include "client/View/Helper/CitizenMgr.h"

#include "client/ClientConfig.h"
#include "client/ClientData.h"
#include "client/Ui/UiProxySet.h"
#include "client/UserOptions.h"
#include "client/View/Object/ObjectLookups.h"
#include "components/Asset/Asset.h"
#include "client/View/Object/Objects.h"
#include "client/View/View.h"
#include "core/Messaging/Message.h"
#include "core/Messaging/MessageQueue.h"
#include "core/MT19937.h"
#include "database/Battles/TownBattle.h"
#include "database/GameNumbers.h"
#include "database/TownMap/Building.h"
#include "database/Trade/TradeContainer.h"
#include "database/Towns/Town.h"
#include "shared/Data/Files/DataMgr.h"
#include "shared/Roads/TownPaths.h"
#include "shared/Sync/TimeInfo.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace Client {

namespace {

using Database::Vector2;
namespace Roads = Shared::DbAccessRoads;
namespace Types = Database::BuildingType;

// The speed table's entry that sets the town-life ticks a second.
constexpr std::size_t kTownLifeSpeed = 2;
constexpr std::uint32_t kHouseLevels = 9;

std::uint16_t clampTarget(double value)
{
    // Written as a negated comparison so that a NaN also gives 0. Larger values are held at 65535
    // before the cast: 70000 becomes 65535 instead of wrapping.
    if (!(value > 0.0)) {
        return 0;
    }
    return static_cast<std::uint16_t>(std::min(value, 65535.0));
}

// Types 7 to 16 and the first four listed count in any state; the second group counts just in
// state 0.
bool isWorkplace(const Database::Building& building)
{
    switch (building.type) {
    case 0:
    case 1:
    case 5:
    case 48: return true;
    case 2:
    case 3:
    case 4:
    case 6:
    case 17:
    case 18: return building.state() == 0;
    default: return building.type >= 7 && building.type <= 16;
    }
}

bool isPublic(std::uint8_t type)
{
    return (type >= 23 && type <= 28) || type == 33 || type == 34 || (type >= 38 && type <= 40);
}

// The house's class by its level: 0 rich (7 to 9), 1 wealthy (4 to 6), 2 poor (1 to 3).
int houseClass(std::uint8_t level)
{
    // Any other level gives -1, and buildGroups then leaves the house out.
    if (level == 0 || level > kHouseLevels) {
        return -1;
    }
    return level >= 7 ? 0 : (level >= 4 ? 1 : 2);
}

const Database::TradeContainer* populationOf(const Database::Town* town)
{
    // The population counts are read from the same container as the market's goods.
    return town != nullptr ? town->market() : nullptr;
}

std::int16_t growthOf(const Database::TradeContainer& population)
{
    // Read as a signed number: its sign later decides whether beggars arrive or leave, and its
    // size how many.
    return static_cast<std::int16_t>(population.smallValue());
}

bool usable(const Database::Building& building, const Database::Town& town)
{
    // Rejects sites and buildings without a road. A road of -1 becomes 65535 in the cast and fails
    // against the segment count, so no separate test for negative values is needed.
    return !building.construction && static_cast<std::uint16_t>(building.road) < town.map.roads().segmentCount();
}

Database::Building* firstOfType(const Database::Town& town, std::uint8_t type)
{
    for (const auto& building : town.buildings) {
        if (building && building->type == type) {
            return building.get();
        }
    }
    return nullptr;
}

// A walk from `from` to `to`: walkers take their routes from the last point to the first.
bool walkBetween(Protagonist::Route& route, const Database::Building& from, const Database::Building& to)
{
    route.clear();
    return Roads::pathBetweenBuildings(route, to, from, Roads::kBattleSet) && !route.empty();
}

bool walkBetweenPoints(Protagonist::Route& route, const Database::Town& town, Vector2 from, Vector2 to)
{
    // The ends are swapped as in walkBetween, here for free points such as the places at the
    // stalls.
    route.clear();
    return Roads::pathBetweenPoints(route, town.map.roads(), to, from) && !route.empty();
}

} // namespace

CitizenMgr::CitizenMgr() = default;
CitizenMgr::~CitizenMgr() = default;

// --- Helpers ---

std::uint32_t CitizenMgr::random()
{
    // Without a generator every draw is 0, so the callers still get valid results, such as the
    // first entry of a group.
    Core::MT19937* generator = m_client != nullptr ? m_client->getRandom() : nullptr;
    return generator != nullptr ? generator->nextUInt32() : 0;
}

// Scales the 32-bit draw to 0 … 1. The division is done in double; in the cast to float the very
// largest draws round up to 1, so 1 itself can occur.
float CitizenMgr::fraction() { return static_cast<float>(random() * (1.0 / 4294967296.0)); }

// A bound of 0 gives 0 without a draw and avoids a modulo by zero.
std::uint32_t CitizenMgr::below(std::uint32_t n) { return n == 0 ? 0 : random() % n; }

const ClientConfigData* CitizenMgr::config() const
{
    const ClientConfig* config = m_client != nullptr ? m_client->getClientConfig() : nullptr;
    return config != nullptr ? &config->data : nullptr;
}

float CitizenMgr::citizenFactor() const
{
    const UserOptions* options = m_client != nullptr ? m_client->getUserOptions() : nullptr;
    // 0 without options, which leaves every target at 0 and stops the flow of beggars.
    return options != nullptr ? options->current.values.townView.citizenFactor : 0.0f;
}

Database::Building* CitizenMgr::pick(const Group& group)
{
    if (group.empty()) {
        return nullptr;
    }
    return group[random() % group.size()].get();
}

void CitizenMgr::ensureGroups()
{
    // update clears the flag once a frame, so the groups are built at most once per frame there,
    // and not at all when nothing needs them.
    if (m_groupsBuilt == 0) {
        buildGroups();
    }
}

void CitizenMgr::registerWalker(Objects* registry, CitizenBase& walker)
{
    if (registry != nullptr) {
        registry->create(walker);
    }
}

void CitizenMgr::removeWalker(Objects* registry, CitizenBase& walker)
{
    if (registry != nullptr) {
        // Finds the walker's serial and destroys that entry. The walker's own list is left alone:
        // the caller drops its reference afterwards, so that the walker is still alive during the
        // lookup.
        registry->destroyById(registry->serialOf(&walker));
    }
}

template <class T>
void CitizenMgr::trim(Objects* registry, std::vector<Core::RefPtr<T>>& list, std::size_t target)
{
    // The entries past the target are unregistered first and dropped after: with 12 walkers and a
    // target of 9, those at 9, 10 and 11 go.
    for (std::size_t i = target; i < list.size(); ++i) {
        removeWalker(registry, *list[i]);
    }
    if (list.size() > target) {
        list.resize(target);
    }
}

template <class T>
void CitizenMgr::removeAll(Objects* registry, std::vector<Core::RefPtr<T>>& list)
{
    trim(registry, list, 0);
}

StreetContext CitizenMgr::streetContext()
{
    const Shared::TimeInfo* time = m_client != nullptr ? m_client->getTimeInfo() : nullptr;
    // Holds bare pointers to the town, the weights and the generator, so it is made anew for each
    // tick and not kept.
    return {m_town.get(), &m_junctionWeights, m_client != nullptr ? m_client->getRandom() : nullptr,
            time != nullptr ? static_cast<std::uint32_t>(time->ticks) : 0u};
}

// --- Targets and groups ---

void CitizenMgr::computeTargets()
{
    // Cleared before any return, so a missing town, missing configuration or zero factor means no
    // walkers at all.
    m_targets = {};
    const ClientConfigData* data = config();
    const float factor = citizenFactor();
    if (!m_town || data == nullptr || !(factor > 0.0f)) {
        return;
    }
    const Database::TradeContainer* population = populationOf(m_town.get());
    const std::uint32_t p = population != nullptr ? population->countValue() : 0;
    // The base number for all shares: the population times both factors, held to the configured
    // maximum.
    const float c = std::min(static_cast<float>(p) * data->citizenFaktor * factor, data->citizenMax);
    const std::uint32_t status = m_town->status.flagWord;
    m_targets.rats = (status & StreetState::kRatsBit) != 0 ? clampTarget(std::trunc(c * 0.5f)) : 0;
    const std::uint32_t mood = std::min<std::uint32_t>(m_town->wealth(), 6);
    // Wealth 0 to 6 gives one to seven sevenths of the quota: with c 350 and a quota of 0.1,
    // wealth 6 gives 35 pigs and wealth 0 gives 5.
    m_targets.pigs = clampTarget(std::trunc(static_cast<float>(mood + 1) * data->pigQuota * c / 7.0f));
    m_targets.children = clampTarget(std::trunc(data->childrenShare * c));
    m_targets.special = clampTarget(std::trunc(data->specialShare * c));
    m_targets.customers =
        (status & StreetState::kPlagueBit) != 0 ? 0 : clampTarget(std::trunc(data->marketShare * c));
    // What children, specials and customers leave over goes to the three classes. Shares that add
    // up to more than 1 would make it negative, so it is held at 0 before the unsigned cast.
    const float restShare = 1.0f - data->childrenShare - data->specialShare - data->marketShare;
    const auto rest = static_cast<std::uint64_t>(std::max(0.0f, restShare * c));
    // Keeps the divisions below from dividing by an empty population.
    if (p == 0 || population == nullptr) {
        return;
    }
    // Integer shares, wide enough that no product of a class count and the rest overflows.
    const std::uint64_t rich = std::uint64_t{population->threeValue(0)} * rest / p;
    const std::uint64_t wealthy = std::uint64_t{population->threeValue(1)} * rest / p;
    // With 200 left over and a population of 5000, of which 1000 rich and 1500 wealthy, the
    // targets are 40 and 60. The poor get the remaining 100 rather than a share of their own, so
    // what the integer divisions lose goes to them.
    const std::uint64_t taken = rich + wealthy;
    m_targets.rich = clampTarget(static_cast<double>(rich));
    m_targets.wealthy = clampTarget(static_cast<double>(wealthy));
    m_targets.poor = clampTarget(static_cast<double>(rest > taken ? rest - taken : 0));
    // A tenth of the remainder on top of the classes, up to the configured maximum: 200 gives 20.
    m_targets.beggars = clampTarget(static_cast<double>(std::min<std::uint64_t>(rest / 10, data->beggarsMax)));
}

void CitizenMgr::buildGroups()
{
    for (Group& group : m_houses) {
        group.clear();
    }
    m_workplaces.clear();
    m_streetWorkplaces.clear();
    m_public.clear();
    // Set before the test for a town, so that without one the empty groups count as built and are
    // not tried again.
    m_groupsBuilt = 1;
    if (!m_town) {
        return;
    }
    for (const auto& building : m_town->buildings) {
        if (!building || !usable(*building, *m_town)) {
            continue;
        }
        if (building->type == Types::kTraderHousing) {
            const int walkerClass = houseClass(building->state());
            if (walkerClass >= 0) {
                m_houses[walkerClass].push_back(building);
            }
        } else if (isWorkplace(*building)) {
            m_workplaces.push_back(building);
            // The workplaces on a street are listed a second time, as the choice that remains
            // during a battle.
            if (building->onStreet()) {
                m_streetWorkplaces.push_back(building);
            }
        } else if (isPublic(building->type)) {
            m_public.push_back(building);
        }
    }
}

// --- Spawns ---

void CitizenMgr::trimRoute(Route& route)
{
    // Lets a walker appear midway. The walk starts at the route's last point, so points are cut
    // from the end: of 10 points 0 to 7 are cut and at least 3 stay. Routes of one or two points
    // are left whole.
    const std::size_t n = route.size();
    if (n <= 2) {
        return;
    }
    const std::uint32_t r = below(static_cast<std::uint32_t>(n - 2));
    if (r > 0) {
        route.resize(n - r);
    }
    const std::size_t last = route.size() - 1;
    const float u = fraction();
    // Moves the new starting point a random part of the way towards the next one, so that walkers
    // do not all appear exactly on route points.
    route[last] = route[last] + (route[last - 1] - route[last]) * u;
}

// Makes one walker between two random buildings and adds it to its class list. It is not
// registered here; the caller does that with the returned pointer. Null means that no list entry
// was made, be it for lack of looks, buildings or a path.
Protagonist* CitizenMgr::spawnClassWalker(std::int32_t walkerClass, bool trimmed)
{
    const ClientConfigData* data = config();
    if (!m_town || data == nullptr || walkerClass < 0 || walkerClass > 2) {
        return nullptr;
    }
    const std::vector<CitizenKind>* looks[3] = {&data->richCitizens, &data->wealthyCitizens, &data->poorCitizens};
    const auto& list = *looks[walkerClass];
    if (list.empty()) {
        return nullptr;
    }
    // Has to come before the picks, which would find the groups empty or out of date.
    ensureGroups();
    Database::Building* house = pick(m_houses[walkerClass]);
    // During a battle just the workplaces on a street are drawn from.
    Database::Building* work = pick(m_town->townBattle ? m_streetWorkplaces : m_workplaces);
    Database::Building* hall = pick(m_public);
    Database::Building* from = nullptr;
    Database::Building* to = nullptr;
    // Three random bits give eight equal cases: a quarter of the walks go between home and work, a
    // quarter from house to house, a quarter from work to work and a quarter between home and a
    // public building.
    switch (random() & 7u) {
    case 0:
        from = work;
        to = house;
        break;
    case 1:
        from = house;
        to = work;
        break;
    case 2:
    case 3: {
        from = pick(m_houses[walkerClass]);
        // If the second draw hits the same house, the walk goes to the workplace instead, so that
        // it does not end where it starts. The work-to-work case does the same with the house.
        to = from == house ? work : house;
        break;
    }
    case 4:
    case 5: {
        from = pick(m_town->townBattle ? m_streetWorkplaces : m_workplaces);
        to = from == work ? house : work;
        break;
    }
    case 6:
        from = hall;
        to = house;
        break;
    default:
        from = house;
        to = hall;
        break;
    }
    Route route;
    // An empty group makes pick return null, so this test also covers towns without such
    // buildings.
    if (from == nullptr || to == nullptr || !walkBetween(route, *from, *to)) {
        return nullptr;
    }
    auto walker = Core::makeRef<Protagonist>();
    walker->kind = walkerClass;
    walker->variant = static_cast<std::uint8_t>(random() % list.size());
    if (trimmed) {
        trimRoute(route);
    }
    walker->setRoute(fraction(), route);
    m_classes[walkerClass].push_back(walker);
    return walker.get();
}

void CitizenMgr::childrenSchedule(Objects* registry, bool force)
{
    const ClientConfigData* data = config();
    if (!m_town || data == nullptr || data->childCitizens.empty()) {
        return;
    }
    // Signed, so that more children than the target give a negative number and not a huge one.
    const std::int64_t missing = std::int64_t{m_targets.children} - static_cast<std::int64_t>(m_children.size());
    if (missing <= 0) {
        return;
    }
    ensureGroups();
    // The first child's house class follows the day counter; each further child takes the next
    // class.
    std::uint32_t g = static_cast<std::uint32_t>(m_dayTick) % 3;
    // In the first 64 of the 256 counter values children come from the school, or from the church
    // while the university state is not above 0: one child at each odd value. Otherwise, and when
    // forced, up to four missing children are tolerated and the rest spawned: 10 missing give 6.
    const bool fromSchool = !force && m_dayTick < 64;
    std::int64_t count = 0;
    Database::Building* school = nullptr;
    if (fromSchool) {
        school = firstOfType(*m_town, m_town->status.universityState > 0 ? Types::kTownSchool : Types::kTownChurch);
        count = m_dayTick & 1;
    } else if (missing > 4) {
        count = missing - 4;
    }
    for (std::int64_t i = 0; i < count; ++i) {
        Database::Building* from = fromSchool ? school : pick(m_houses[g]);
        Database::Building* to = pick(m_houses[g]);
        Route route;
        if (from == nullptr || to == nullptr || !walkBetween(route, *from, *to)) {
            // One failed path ends the call. No retry is made here, as the schedule runs again
            // when the counter next changes.
            return;
        }
        // Takes the looks in turn, so that neighbouring children differ.
        m_childVariant = static_cast<std::uint8_t>((m_childVariant + 1u) % data->childCitizens.size());
        auto child = Core::makeRef<Protagonist>();
        child->kind = CitizenBase::kChild;
        child->variant = m_childVariant;
        if (force) {
            trimRoute(route);
        }
        child->setRoute(fraction(), route);
        m_children.push_back(child);
        registerWalker(registry, *child);
        g = (g + 1) % 3;
    }
}

// Walks the configured route at m_specialIndex, which the caller sets beforehand. The new walker
// is listed but not registered.
Protagonist* CitizenMgr::spawnSpecial(bool trimmed)
{
    const ClientConfigData* data = config();
    if (!m_town || data == nullptr || data->protagonistRoutes.empty()) {
        return nullptr;
    }
    const auto& routes = data->protagonistRoutes;
    // An index past the table, such as the 0xFFFF set by init, falls back to the first route.
    const ProtagonistRoute& entry = m_specialIndex < routes.size() ? routes[m_specialIndex] : routes.front();
    Database::Building* from = Roads::randomBuildingOfType(*m_town, entry.fromBuildingType, random());
    Database::Building* to = Roads::randomBuildingOfType(*m_town, entry.toBuildingType, random());
    if (from == nullptr || to == nullptr) {
        return nullptr;
    }
    // Swaps the ends for 991 of 1983 remainders, so nearly half of the walks go the other way.
    if (random() % 1983 > 991) {
        std::swap(from, to);
    }
    Route route;
    if (!walkBetween(route, *from, *to)) {
        return nullptr;
    }
    auto walker = Core::makeRef<Protagonist>();
    walker->kind = CitizenBase::kSpecial;
    walker->variant = entry.specialCitizen;
    if (trimmed) {
        trimRoute(route);
    }
    walker->setRoute(fraction(), route);
    m_specials.push_back(walker);
    return walker.get();
}

void CitizenMgr::fillSpecials(Objects* registry)
{
    const ClientConfigData* data = config();
    if (data == nullptr) {
        return;
    }
    // Holds the route numbers that have not failed yet. Each pass either adds a walker or removes
    // a candidate, so the loop ends even when no route can be walked.
    std::vector<std::uint16_t> candidates;
    for (std::size_t i = 0; i < data->protagonistRoutes.size(); ++i) {
        candidates.push_back(static_cast<std::uint16_t>(i));
    }
    std::size_t cursor = 0;
    while (m_specials.size() < m_targets.special && !candidates.empty()) {
        if (cursor >= candidates.size()) {
            cursor = 0;
        }
        m_specialIndex = candidates[cursor];
        if (Protagonist* walker = spawnSpecial(true)) {
            registerWalker(registry, *walker);
            // After a success the next route has its turn, which spreads the specials over the
            // table.
            ++cursor;
        } else {
            // The last candidate fills the gap, so the cursor stays where it is to try that one
            // next; if it now lies past the end, the loop starts again at 0.
            candidates[cursor] = candidates.back();
            candidates.pop_back();
        }
    }
}

// Draws class, visits and look. The configuration is used without a test, so the callers must have
// made sure that it is there.
void CitizenMgr::newCustomerLooks(Customer& customer)
{
    const ClientConfigData* data = config();
    const Database::TradeContainer* population = populationOf(m_town.get());
    const std::uint32_t p = population != nullptr ? population->countValue() : 0;
    // A draw over the whole population picks the class by its share: with counts 100, 300 and 600,
    // a draw of 250 is past the first 100 but below 400 and gives class 1. If the counts do not
    // reach the draw, the class stays 2.
    const std::uint32_t r = below(p);
    std::int32_t walkerClass = 2;
    std::uint64_t sum = 0;
    for (std::int32_t k = 0; k < 3; ++k) {
        sum += population != nullptr ? population->threeValue(static_cast<std::size_t>(k)) : 0;
        if (r < sum) {
            walkerClass = k;
            break;
        }
    }
    customer.kind = walkerClass;
    // A configured maximum of 0 counts as 1: every customer makes at least the minimum visits.
    const std::uint32_t spread = std::max<std::uint32_t>(1, data->marketVisitsMax);
    customer.visits = static_cast<std::uint8_t>(data->marketVisitsMin + random() % spread);
    const std::vector<CitizenKind>* looks[3] = {&data->richCitizens, &data->wealthyCitizens, &data->poorCitizens};
    const std::size_t entries = looks[walkerClass]->size();
    // A class without looks gets variant 0 instead of a modulo by zero.
    customer.variant = static_cast<std::uint8_t>(entries == 0 ? 0 : random() % entries);
}

// Sends a customer from a random house to the market ring. No stall place is taken yet: that
// happens in nextLeg, once tick finds this first route finished.
Customer* CitizenMgr::spawnCustomer()
{
    const ClientConfigData* data = config();
    const Database::TradeContainer* population = populationOf(m_town.get());
    if (!m_town || data == nullptr || m_stalls.empty() || m_customers.size() >= m_targets.customers ||
        population == nullptr || population->countValue() == 0) {
        return nullptr;
    }
    Database::Building* house = Roads::randomBuildingOfType(*m_town, Types::kTraderHousing, random());
    Route route;
    if (house == nullptr || !Roads::pathToMarketRing(route, *house) || route.empty()) {
        return nullptr;
    }
    auto customer = Core::makeRef<Customer>();
    newCustomerLooks(*customer);
    customer->setRoute(fraction(), route);
    m_customers.push_back(customer);
    return customer.get();
}

Vector2 CitizenMgr::placePoint(std::size_t stall, std::uint8_t place) const
{
    // A place lies one unit in front of the stall, measured from the plot's corner 0, and in the
    // middle of its unit along the side. With heading 0, place 2 is the corner plus (1, 2.5). The
    // stall index must be valid, as it is not tested.
    const Database::CollisionBox& plot = m_stalls[stall]->plot;
    const float heading = plot.heading();
    const Vector2 facing{std::cos(heading), -std::sin(heading)};
    const Vector2 side{std::sin(heading), std::cos(heading)};
    return plot.corner(0).point + facing + side * (static_cast<float>(place) + 0.5f);
}

namespace {

// The lowest place not in the bits; kStallPlaces when all are taken.
std::uint8_t lowestFree(std::uint8_t bits)
{
    // Places are taken from the lowest bit up: with places 0 and 2 taken, place 1 is the answer.
    for (std::uint8_t p = 0; p < CitizenMgr::kStallPlaces; ++p) {
        if ((bits & (1u << p)) == 0) {
            return p;
        }
    }
    return CitizenMgr::kStallPlaces;
}

// From `start` on (wrapping), the first stall the test accepts; the count when none does.
template <class Accept>
std::size_t scanStalls(std::size_t start, std::size_t count, Accept accept)
{
    // With 5 stalls and a start of 3 the order is 3, 4, 0, 1, 2. Callers draw the start modulo the
    // count, so they have to rule out an empty market first.
    for (std::size_t k = 0; k < count; ++k) {
        const std::size_t i = (start + k) % count;
        if (accept(i)) {
            return i;
        }
    }
    return count;
}

} // namespace

// Fills the market with customers already on their way from one stall to another, instead of
// letting them arrive one by one from their houses.
void CitizenMgr::fillMarket(Objects* registry)
{
    const Database::TradeContainer* population = populationOf(m_town.get());
    const std::size_t count = m_stalls.size();
    if (!m_town || config() == nullptr || population == nullptr || population->countValue() == 0 || count == 0) {
        return;
    }
    // The starting places used in this call, so that no two customers begin on the same spot. They
    // are forgotten afterwards, while the places walked to stay taken in m_stallSlots.
    std::vector<std::uint8_t> scratch(count, 0);
    std::size_t failures = 0;
    // Failures count towards the target, so the loop ends even when no path is found: a target of
    // 50 with 5 failures gives at most 45 customers.
    while (m_customers.size() + failures < m_targets.customers) {
        const std::size_t i = scanStalls(random() % count, count, [&](std::size_t s) { return scratch[s] != kAllPlaces; });
        if (i == count) {
            return;
        }
        // The goal must be another stall than the start; a market of one stall therefore ends the
        // fill here.
        const std::size_t h = scanStalls(random() % count, count,
                                         [&](std::size_t s) { return s != i && m_stallSlots[s] != kAllPlaces; });
        if (h == count) {
            return;
        }
        const std::uint8_t a = lowestFree(scratch[i]);
        const std::uint8_t b = lowestFree(m_stallSlots[h]);
        Route route;
        if (!walkBetweenPoints(route, *m_town, placePoint(i, a), placePoint(h, b))) {
            ++failures;
            continue;
        }
        // Places are marked just after the path is found, so a failed attempt leaves none taken.
        scratch[i] = static_cast<std::uint8_t>(scratch[i] | (1u << a));
        m_stallSlots[h] = static_cast<std::uint8_t>(m_stallSlots[h] | (1u << b));
        auto customer = Core::makeRef<Customer>();
        newCustomerLooks(*customer);
        // The customer keeps the stall and place numbers, from which tick and refill later free
        // the bit.
        customer->setLeg(static_cast<std::uint16_t>(h), b, route);
        m_customers.push_back(customer);
        registerWalker(registry, *customer);
    }
}

Follower* CitizenMgr::spawnDog(Protagonist* leader)
{
    if (leader == nullptr) {
        return nullptr;
    }
    auto dog = Core::makeRef<Follower>(leader);
    m_dogs.push_back(dog);
    return dog.get();
}

Protagonist* CitizenMgr::spawnBeggar(bool arriving, bool trimmed)
{
    const ClientConfigData* data = config();
    if (!m_town || data == nullptr || data->poorCitizens.empty()) {
        return nullptr;
    }
    Database::Building* house = Roads::randomPoorHouse(*m_town, random());
    // One counter gives both gate and look, so beggars go through the gates in turn. It moves on
    // even when no path is found, so the next call tries another gate.
    const auto gate = static_cast<std::uint8_t>(m_beggarCounter % Roads::kTownExits);
    const auto variant = static_cast<std::uint8_t>(m_beggarCounter % data->poorCitizens.size());
    ++m_beggarCounter;
    Route route;
    // Gate numbers from kTownExits on stand for the same gates in the opposite direction, used
    // here for beggars who leave.
    if (house == nullptr ||
        !Roads::pathHouseGate(route, *house, arriving ? gate : static_cast<std::uint8_t>(gate + Roads::kTownExits)) ||
        route.empty()) {
        return nullptr;
    }
    // Cuts less than half of the route from its starting end: of 9 points at most 3 go.
    if (trimmed) {
        // A route of one point has no half to take points from.
        const std::uint32_t half = static_cast<std::uint32_t>(route.size() / 2);
        const std::uint32_t r = below(half);
        if (r > 0) {
            route.resize(route.size() - r);
        }
    }
    auto beggar = Core::makeRef<Protagonist>();
    beggar->kind = CitizenBase::kPoor;
    beggar->variant = variant;
    beggar->setRoute(fraction(), route);
    m_beggars.push_back(beggar);
    return beggar.get();
}

void CitizenMgr::spawnInitialBeggars(Objects* registry)
{
    // Set before the returns, so that no budget from an earlier town is carried over.
    m_beggarBudget = 0.0f;
    const ClientConfigData* data = config();
    const Database::TradeContainer* population = populationOf(m_town.get());
    // During a battle no beggars come or go.
    if (!m_town || data == nullptr || population == nullptr || m_town->townBattle) {
        return;
    }
    const std::int32_t growth = growthOf(*population);
    if (growth == 0) {
        return;
    }
    // A growth of -20 with a share of 0.25 asks for 15 beggars; the target may lower that. The
    // sign is dropped here and gives the direction below.
    const auto wanted = static_cast<std::uint32_t>(std::trunc(std::abs(growth) * 3.0f * data->beggarsShare));
    const std::uint32_t count = std::min<std::uint32_t>(m_targets.beggars, wanted);
    for (std::uint32_t i = 0; i < count; ++i) {
        Protagonist* beggar = spawnBeggar(growth > 0, true);
        if (beggar == nullptr) {
            return;
        }
        registerWalker(registry, *beggar);
    }
}

void CitizenMgr::fillClass(Objects* registry, std::int32_t walkerClass, bool trimmed)
{
    std::uint16_t* targets[3] = {&m_targets.rich, &m_targets.wealthy, &m_targets.poor};
    // A reference into m_targets: a lowered target stays lowered until computeTargets runs again,
    // which also keeps update from trying for the same walkers every frame.
    std::uint16_t& target = *targets[walkerClass];
    auto& list = m_classes[walkerClass];
    bool failedBefore = false;
    // With a target of 10, 8 walkers and no path to be found, the first failure changes nothing,
    // the second lowers the target to 9 and the third to 8, which ends the loop.
    while (list.size() < target) {
        if (Protagonist* walker = spawnClassWalker(walkerClass, trimmed)) {
            registerWalker(registry, *walker);
            failedBefore = false;
        } else {
            // Two failures in a row lower the target, so that the fill ends.
            if (failedBefore) {
                --target;
            }
            failedBefore = true;
        }
    }
}

// --- Lifecycle ---

void CitizenMgr::init(Database::Town* town, ClientData* client, Objects* registry)
{
    // The client and the town must be set first, since the configuration, the random numbers and
    // the targets are all read through them.
    m_groupsBuilt = 0;
    m_client = client;
    m_town = town;
    m_streetState.bind(town);
    m_streetState.update(true);
    if (town != nullptr && (town->status.flagWord & StreetState::kPlagueBit) != 0) {
        m_junctionWeights.bindJunctionWeights(town);
    }
    m_beggarCounter = 0;
    const ClientConfigData* data = config();
    // Four times the configured scale, but no wider than 4; without configuration the width is 0.
    setStreetWidth(std::min(4.0f * (data != nullptr ? data->townRoadWidthScale : 0.0f), 4.0f));
    const Shared::TimeInfo* time = client != nullptr ? client->getTimeInfo() : nullptr;
    // The first update measures its time from here, so the time before the town was entered yields
    // no ticks.
    m_lastTime = time != nullptr ? time->seconds : 0.0f;
    CitizenBase::setSpeedFactor(data != nullptr ? data->citizenSpeed : 1.0f);
    m_childVariant = 0xFF;
    m_specialIndex = 0xFFFF;
    // A battle already running at entry counts as seen, so the walkers spawned below are not
    // turned back by the first update.
    m_siegeSeen = town != nullptr && town->townBattle ? 1 : 0;

    computeTargets();
    m_children.reserve(m_targets.children);
    m_specials.reserve(m_targets.special);
    m_customers.reserve(m_targets.customers);
    m_classes[0].reserve(m_targets.rich);
    m_classes[1].reserve(m_targets.wealthy);
    m_classes[2].reserve(m_targets.poor);
    m_rats.reserve(m_targets.rats);
    m_pigs.reserve(m_targets.pigs);

    m_stalls.clear();
    if (town != nullptr) {
        // The market stands are found by following the chain of special buildings, which also
        // holds other types.
        for (Database::Building* b = town->map.specialBuilding(); b != nullptr; b = b->chainNext.get()) {
            if (b->type == Types::kTownMarketStand) {
                m_stalls.push_back(b);
            }
        }
    }
    // One byte of place bits for each stall, at the same index as in m_stalls; the two must be
    // changed together.
    m_stallSlots.assign(m_stalls.size(), 0);

    if (town != nullptr) {
        spawnInitialBeggars(registry);
        for (std::int32_t k = 0; k < 3; ++k) {
            // Trimmed routes spread the first walkers along the streets, as if they had been
            // walking for a while.
            fillClass(registry, k, true);
        }
        childrenSchedule(registry, true);
        fillSpecials(registry);
        fillMarket(registry);
        fillRats(registry);
        fillPigs(registry);
    }
    m_forceRefresh = 0;
}

// Recomputes the targets and brings each list to its new size, by trimming or by filling. Unlike
// init it lets new class walkers start at the beginning of their routes.
void CitizenMgr::refill(Objects* registry)
{
    computeTargets();
    std::uint16_t* targets[3] = {&m_targets.rich, &m_targets.wealthy, &m_targets.poor};
    for (std::int32_t k = 0; k < 3; ++k) {
        trim(registry, m_classes[k], *targets[k]);
    }
    for (std::int32_t k = 0; k < 3; ++k) {
        fillClass(registry, k, false);
    }
    if (m_children.size() > m_targets.children) {
        trim(registry, m_children, m_targets.children);
    } else {
        // Not forced, so the children follow the day's schedule here too.
        childrenSchedule(registry, false);
    }
    if (m_specials.size() > m_targets.special) {
        trim(registry, m_specials, m_targets.special);
    } else {
        fillSpecials(registry);
    }
    if (m_customers.size() > m_targets.customers) {
        // The places of the customers about to go have to be freed before trim, which knows
        // nothing of stalls; otherwise the bits would stay taken without a customer.
        for (std::size_t i = m_targets.customers; i < m_customers.size(); ++i) {
            const Customer& customer = *m_customers[i];
            if (customer.stall < m_stallSlots.size() && customer.slot < kStallPlaces) {
                m_stallSlots[customer.stall] =
                    static_cast<std::uint8_t>(m_stallSlots[customer.stall] & ~(1u << customer.slot));
            }
        }
        trim(registry, m_customers, m_targets.customers);
    } else {
        fillMarket(registry);
    }
    // Beggars are just cut down here; new ones come from the budget in update.
    trim(registry, m_beggars, m_targets.beggars);
    if (m_rats.size() > m_targets.rats) {
        trim(registry, m_rats, m_targets.rats);
    } else {
        fillRats(registry);
    }
    if (m_pigs.size() > m_targets.pigs) {
        trim(registry, m_pigs, m_targets.pigs);
    } else {
        fillPigs(registry);
    }
}

// Removes each walker from the registry along with its list entry, then empties the groups and the
// stalls. With town and client null, a later update returns at once.
void CitizenMgr::clear(Objects* registry)
{
    for (auto& list : m_classes) {
        removeAll(registry, list);
    }
    removeAll(registry, m_children);
    removeAll(registry, m_specials);
    removeAll(registry, m_customers);
    removeAll(registry, m_beggars);
    removeAll(registry, m_dogs);
    removeAll(registry, m_pigs);
    removeAll(registry, m_rats);
    if (m_ratCatcher) {
        removeWalker(registry, *m_ratCatcher);
        m_ratCatcher = nullptr;
    }
    for (Group& group : m_houses) {
        group.clear();
    }
    m_workplaces.clear();
    m_streetWorkplaces.clear();
    m_public.clear();
    m_stalls.clear();
    m_stallSlots.clear();
    m_groupsBuilt = 0;
    m_streetState.reset();
    m_junctionWeights.clearJunctionWeights();
    m_town = nullptr;
    m_client = nullptr;
}

// --- The frame and the tick ---

bool CitizenMgr::nextLeg(Customer& customer)
{
    const std::size_t count = m_stalls.size();
    const Vector2 here{customer.position.x, customer.position.z};
    // A new customer, or one with visits left, goes to a stall with a free place; the others go
    // home. Returning false tells tick to remove the customer.
    if (customer.state == Customer::kNew || (customer.state == Customer::kVisiting && customer.visits > 0)) {
        if (count == 0) {
            return false;
        }
        const std::size_t i =
            scanStalls(random() % count, count, [&](std::size_t s) { return m_stallSlots[s] != kAllPlaces; });
        if (i == count) {
            return false;
        }
        const std::uint8_t p = lowestFree(m_stallSlots[i]);
        Route route;
        // The place is taken just when a path exists. Without one the code goes on to the way
        // home, so the customer does not get stuck.
        if (walkBetweenPoints(route, *m_town, here, placePoint(i, p))) {
            m_stallSlots[i] = static_cast<std::uint8_t>(m_stallSlots[i] | (1u << p));
            customer.setLeg(static_cast<std::uint16_t>(i), p, route);
            return true;
        }
    }
    // Its way home is finished, so nothing more is to come.
    if (customer.state == Customer::kGoingHome) {
        return false;
    }
    Database::Building* house = Roads::randomBuildingOfType(*m_town, Types::kTraderHousing, random());
    Route home;
    if (house == nullptr || !Roads::pathToMarket(home, *house) || home.empty()) {
        return false;
    }
    // Stored from the house to the market's end; then from there to where the customer stands.
    Route toMarket;
    if (!Roads::pathBetweenPoints(toMarket, m_town->map.roads(), home.back(), here) || toMarket.empty()) {
        return false;
    }
    // Joins both parts and leaves out the second part's first point, which repeats the market's
    // end. Walked from last to first, the route leads from the customer to the market and on to
    // the house.
    home.insert(home.end(), toMarket.begin() + 1, toMarket.end());
    customer.setHomeRoute(home);
    return true;
}

bool CitizenMgr::tick(Objects* registry)
{
    auto stepList = [registry](auto& list) {
        // Counts down so that the last entry can fill a gap: it has already been stepped in this
        // tick, so no walker is missed and none moves twice.
        for (std::size_t i = list.size(); i-- > 0;) {
            if (list[i]->step()) {
                removeWalker(registry, *list[i]);
                list[i] = list.back();
                list.pop_back();
            }
        }
    };
    for (auto& list : m_classes) {
        stepList(list);
    }
    stepList(m_children);
    stepList(m_specials);

    bool legFinished = false;
    // Customers need a loop of their own, because the end of a route may be followed by another
    // leg.
    for (std::size_t i = m_customers.size(); i-- > 0;) {
        Customer& customer = *m_customers[i];
        if (!customer.step()) {
            continue;
        }
        // Frees the place just left before nextLeg looks for a new one. The range tests pass over
        // customers who hold no place.
        if (customer.stall < m_stallSlots.size() && customer.slot < kStallPlaces) {
            m_stallSlots[customer.stall] = static_cast<std::uint8_t>(m_stallSlots[customer.stall] & ~(1u << customer.slot));
        }
        legFinished = true;
        if (!nextLeg(customer)) {
            removeWalker(registry, customer);
            m_customers[i] = m_customers.back();
            m_customers.pop_back();
        }
    }
    stepList(m_beggars);
    // The dogs come after the customers they follow, so they step towards positions already
    // updated in this tick.
    stepList(m_dogs);

    StreetContext context = streetContext();
    // The result of waypoint is not used for pigs: they stay until they are trimmed or cleared.
    for (auto& pig : m_pigs) {
        if (pig->advance()) {
            pig->waypoint(context);
        }
    }
    for (std::size_t i = m_rats.size(); i-- > 0;) {
        Rat& rat = *m_rats[i];
        // The size is read anew for each rat, so surplus rats go one by one until the target is
        // met; with a target of 0 all go in this tick. Each rat advances first, even one that is
        // then removed.
        const bool done = (rat.advance() && rat.waypoint(context)) || m_rats.size() > m_targets.rats;
        if (done) {
            removeWalker(registry, rat);
            m_rats[i] = m_rats.back();
            m_rats.pop_back();
        }
    }
    if (m_ratCatcher && m_ratCatcher->advance() && m_ratCatcher->waypoint(context)) {
        removeWalker(registry, *m_ratCatcher);
        m_ratCatcher = nullptr;
    }
    if (Core::MessageQueue* queue = m_client != nullptr ? m_client->getMessageQueue() : nullptr) {
        // Posted once for each tick, so a frame of three ticks posts three messages.
        queue->post(*Core::makeRef<Core::Message>(kTickMessageId));
    }
    return legFinished;
}

void CitizenMgr::update(Objects* registry, bool paused)
{
    // Has the groups rebuilt when next needed, so that finished or removed buildings are taken
    // into account from one frame to the next.
    m_groupsBuilt = 0;
    if (!m_town || m_client == nullptr) {
        return;
    }
    const ClientConfigData* data = config();
    const Shared::TimeInfo* time = m_client->getTimeInfo();
    const Shared::DataMgr* rules = ObjectLookup::rulesOf(m_client);
    const std::uint32_t rate = rules != nullptr ? rules->gameRules.gameSpeeds[kTownLifeSpeed] : 0;
    const float now = time != nullptr ? time->seconds : m_lastTime;
    float dt = now - m_lastTime;
    // A clock that ran backwards or a pause counts as no time passed.
    if (dt < 0.0f || paused) {
        dt = 0.0f;
    }
    // Without a tick rate no tick is owed and no time is carried.
    const auto ticks = rate != 0 ? static_cast<std::uint32_t>(std::trunc(dt * static_cast<float>(rate))) : 0u;
    // With 10 ticks a second and 0.37 seconds, 3 ticks run and 0.07 seconds remain for the next
    // frame. Dropping that rest would slow the town's life at high frame rates, where a frame is
    // shorter than a tick.
    const float leftover = rate != 0 ? dt - static_cast<float>(ticks) / static_cast<float>(rate) : 0.0f;

    bool newCounter = false;
    if (time != nullptr && time->frequency != 0) {
        // A counter from 0 to 255 in town-life ticks, taken from the clock itself and not from the
        // ticks run here. The product is made in 128 bits so that a long-running clock cannot
        // overflow it.
        const auto c = static_cast<std::int32_t>(
            static_cast<unsigned __int128>(time->ticks) * rate / time->frequency % 256u);
        if (c != m_dayTick) {
            m_dayTick = c;
            newCounter = true;
        }
    }

    const bool siege = m_town->townBattle != nullptr;
    // Runs once at the start of a battle, not in each frame of it.
    if (siege && m_siegeSeen == 0) {
        siegeStarted();
    }
    m_siegeSeen = siege ? 1 : 0;

    if (m_streetState.update(m_forceRefresh != 0)) {
        computeTargets();
        // In a plague the customers keep their current leg but make no further visits, and nextLeg
        // then sends them home.
        if ((m_town->status.flagWord & StreetState::kPlagueBit) != 0) {
            for (auto& customer : m_customers) {
                customer->visits = 0;
            }
        }
    }
    if (m_forceRefresh != 0) {
        m_junctionWeights.extendJunctionWeights();
    }
    // Cleared after both uses above, so that a requested refresh works for exactly one frame.
    m_forceRefresh = 0;

    const Database::TradeContainer* population = populationOf(m_town.get());
    if (ticks > 0 && data != nullptr && citizenFactor() > 0.0f && population != nullptr && !siege &&
        growthOf(*population) != 0) {
        const std::int32_t growth = growthOf(*population);
        // Each frame adds a fraction of a beggar: 4 ticks, a growth of 64 and a share of 0.5 give
        // 0.5, so one comes every second frame.
        const float increment = static_cast<float>(ticks) * static_cast<float>(std::abs(growth)) * data->beggarsShare /
                                256.0f;
        m_beggarBudget += increment;
        if (m_beggarBudget >= 1.0f) {
            if (m_beggars.size() < data->beggarsMax) {
                if (Protagonist* beggar = spawnBeggar(growth > 0, false)) {
                    registerWalker(registry, *beggar);
                }
                // With more than half of the maximum on the streets the rest of the budget is
                // dropped, which slows the flow; below that it is carried over.
                m_beggarBudget = m_beggars.size() > data->beggarsMax / 2u ? 0.0f : m_beggarBudget - 1.0f;
            } else {
                // At the maximum the budget goes below zero, so the next attempt has to wait
                // longer.
                m_beggarBudget = -2.0f * increment;
            }
        }
    }

    bool legFinished = false;
    for (std::uint32_t i = 0; i < ticks; ++i) {
        // tick stands on the left so that it runs every time; the other way round, the first
        // finished leg would skip all further ticks of the frame.
        legFinished = tick(registry) || legFinished;
    }

    // Adds at most one walker per class and frame, so that gaps close gradually and a failed path
    // costs one attempt.
    const std::uint16_t classTargets[3] = {m_targets.rich, m_targets.wealthy, m_targets.poor};
    for (std::int32_t k = 0; k < 3; ++k) {
        if (m_classes[k].size() < classTargets[k]) {
            if (Protagonist* walker = spawnClassWalker(k, false)) {
                registerWalker(registry, *walker);
            }
        }
    }
    if (newCounter) {
        childrenSchedule(registry, false);
    }
    if (data != nullptr && m_specials.size() < m_targets.special && !data->protagonistRoutes.empty()) {
        // Moves on even if the spawn then fails, so the next frame tries the next route.
        m_specialIndex = static_cast<std::uint16_t>((m_specialIndex + 1u) % data->protagonistRoutes.size());
        if (Protagonist* walker = spawnSpecial(false)) {
            registerWalker(registry, *walker);
        }
    }
    // In a frame where a customer finished a leg, none of these spawns is tried. Otherwise they
    // wait for each other: rats come when the customers are complete, and a rat catcher when the
    // rats are. While he is about, no rat is added here.
    if (!legFinished) {
        if (m_customers.size() < m_targets.customers) {
            if (Customer* customer = spawnCustomer()) {
                registerWalker(registry, *customer);
                // The quota is a chance: 0.1 gives about every tenth new customer a dog.
                if (data != nullptr && fraction() < data->dogQuota) {
                    if (Follower* dog = spawnDog(customer)) {
                        registerWalker(registry, *dog);
                    }
                }
            }
        } else if (!m_ratCatcher) {
            if (m_rats.size() < m_targets.rats) {
                if (Rat* rat = spawnRat()) {
                    registerWalker(registry, *rat);
                }
            } else if (m_targets.rats > kRatCatcherRats && createRatCatcher()) {
                registerWalker(registry, *m_ratCatcher);
            }
        }
    }
    // Sets the clock back by the rest, which the next frame then counts again. In a pause the rest
    // is 0, so paused time is not made up for later.
    m_lastTime = now - leftover;
}

// --- Siege and hover ---

void CitizenMgr::siegeStarted()
{
    if (!m_town) {
        return;
    }
    // True where the town map has a street at the point.
    auto onStreet = [this](Vector2 p) { return m_town->map.findStreetAt(p) != nullptr; };
    auto turn = [&](std::vector<Core::RefPtr<Protagonist>>& list) {
        for (auto& walker : list) {
            const auto& route = walker->route();
            const std::int32_t target = walker->target();
            if (route.empty() || target < 0 || static_cast<std::size_t>(target) >= route.size()) {
                continue;
            }
            // Compares the point a walker is heading for with the end of its route, which is the
            // first point. If one is on a street and the other is not, the walker turns back; if
            // both are of the same sort, it goes on.
            if (onStreet(route[static_cast<std::size_t>(target)]) != onStreet(route.front())) {
                walker->turnBack();
            }
        }
    };
    for (auto& list : m_classes) {
        turn(list);
    }
    turn(m_children);
    turn(m_specials);
}

void CitizenMgr::nearestWalker(View& view)
{
    UiProxySet* proxies = m_client != nullptr ? m_client->getUiProxies() : nullptr;
    // Without the cursor over the view the earlier result is left untouched.
    if (proxies == nullptr || !proxies->townInfo().cursorInfo().hover) {
        return;
    }
    UiProxyTownInfo& info = proxies->townInfo();
    Render::Vector4 world;
    Render::Vector4 map;
    // A cursor that meets no ground or lies outside the map clears both results, so that nothing
    // old stays marked.
    if (!view.screenToGround(info.cursorX(), info.cursorY(), world) || !view.worldToMap(world, map)) {
        info.setNearestWalker(nullptr);
        info.setNearestGroup(UiProxyTownInfo::kNoGroup);
        return;
    }
    const CitizenBase* best = nullptr;
    // Compared with squared distances, so the limit is a squared radius as well. At equal distance
    // the walker looked at first is kept.
    float bestDistance = kPickLimit;
    auto consider = [&](const CitizenBase& walker) {
        const float dx = walker.position.x - map.x;
        const float dz = walker.position.z - map.z;
        const float d = dx * dx + dz * dz;
        if (d < bestDistance) {
            bestDistance = d;
            best = &walker;
        }
    };
    for (const auto& list : m_classes) {
        for (const auto& walker : list) {
            consider(*walker);
        }
    }
    for (const auto& walker : m_children) {
        consider(*walker);
    }
    // Beggars, dogs, pigs and rats are not searched.
    for (const auto& walker : m_specials) {
        consider(*walker);
    }
    for (const auto& walker : m_customers) {
        consider(*walker);
    }
    info.setNearestWalker(best);
    std::int32_t group = UiProxyTownInfo::kNoGroup;
    // Soldiers are looked for just when no walker is near enough, so a walker under the cursor
    // goes before a group.
    if (best == nullptr && m_town && m_town->townBattle) {
        const auto& soldiers = m_town->townBattle->soldiers();
        float groupDistance = kPickLimit;
        for (std::size_t i = soldiers.size(); i-- > 0;) {
            // Groups without hit points left cannot be picked.
            if (!(soldiers[i].hitPoints > 0.0f)) {
                continue;
            }
            const Vector2 at = soldiers[i].position();
            const float dx = at.x - map.x;
            // The soldier's position is two-dimensional, and its y is the map's z.
            const float dz = at.y - map.z;
            const float d = dx * dx + dz * dz;
            if (d < groupDistance) {
                groupDistance = d;
                group = static_cast<std::int32_t>(i);
            }
        }
    }
    // Set in every case, so that a group from an earlier frame is replaced by none when a walker
    // or nothing is found.
    info.setNearestGroup(group);
}

} // namespace Client
