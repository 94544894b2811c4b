#pragma once
#include "client/View/Helper/StreetState.h"
#include "client/View/Object/Protagonist.h"
#include "client/View/Object/Supernumerary.h"
#include "core/RefPtr.h"

#include <cstdint>
#include <vector>

namespace Database {
class Building;
class Town;
} // namespace Database

namespace Client {

struct ClientConfigData;
class ClientData;
class Objects;
class View;

// The town's life: people, children, market visitors, beggars and animals walking the town's
// roads in fixed ticks, each shown by an object of the view's main registry. Main thread only.
class CitizenMgr {
public:
    // Posted on the client's queue after every tick (type 9, kind 35).
    static constexpr std::uint32_t kTickMessageId = 8969;
    // The stall places a stall has; a byte per stall holds them as bits.
    static constexpr std::uint8_t kStallPlaces = 4;
    static constexpr std::uint8_t kAllPlaces = 0xF;
    // A walker this close (squared, map units) to the cursor's ground point is picked.
    static constexpr float kPickLimit = 100.0f;
    // The rat catcher comes out above this many rats.
    static constexpr std::uint16_t kRatCatcherRats = 40;

    struct Targets {
        std::uint16_t rich = 0;
        std::uint16_t wealthy = 0;
        std::uint16_t poor = 0;
        std::uint16_t children = 0;
        std::uint16_t special = 0;
        std::uint16_t customers = 0;
        std::uint16_t beggars = 0;
        std::uint16_t rats = 0;
        std::uint16_t pigs = 0;
        bool operator==(const Targets&) const = default;
    };

    CitizenMgr();
    ~CitizenMgr();
    CitizenMgr(const CitizenMgr&) = delete;
    CitizenMgr& operator=(const CitizenMgr&) = delete;

    // At town entry.
    void init(Database::Town* town, ClientData* client, Objects* registry);
    // Once per frame; nobody walks while the world is paused.
    void update(Objects* registry, bool paused);
    // After the options changed: new targets, every group trimmed or filled.
    void refill(Objects* registry);
    // At town leave: every walker's object leaves the registry and every list empties.
    void clear(Objects* registry);
    // The walkers whose way leads into or out of the streets turn back.
    void siegeStarted();
    // Hover information for the town-information proxy: the walker (or siege soldier) nearest to
    // the cursor's ground point.
    void nearestWalker(View& view);
    // The town view asks for the street state to be read anew at the next update.
    void setForceRefresh() { m_forceRefresh = 1; }

    void computeTargets();
    void buildGroups();
    void fillMarket(Objects* registry);
    void childrenSchedule(Objects* registry, bool force);
    Protagonist* spawnClassWalker(std::int32_t walkerClass, bool trimmed);
    Customer* spawnCustomer();
    Protagonist* spawnBeggar(bool arriving, bool trimmed);
    Follower* spawnDog(Protagonist* leader);
    Protagonist* spawnSpecial(bool trimmed);
    void fillRats(Objects* registry);
    void fillPigs(Objects* registry);
    Rat* spawnRat();
    bool createRatCatcher();

    const Targets& targets() const { return m_targets; }
    Database::Town* town() const { return m_town.get(); }
    const std::vector<Core::RefPtr<Protagonist>>& classWalkers(std::int32_t walkerClass) const
    {
        return m_classes[static_cast<std::size_t>(walkerClass)];
    }
    const std::vector<Core::RefPtr<Protagonist>>& children() const { return m_children; }
    const std::vector<Core::RefPtr<Protagonist>>& specials() const { return m_specials; }
    const std::vector<Core::RefPtr<Customer>>& customers() const { return m_customers; }
    const std::vector<Core::RefPtr<Protagonist>>& beggars() const { return m_beggars; }
    const std::vector<Core::RefPtr<Follower>>& dogs() const { return m_dogs; }
    const std::vector<Core::RefPtr<Pig>>& pigs() const { return m_pigs; }
    const std::vector<Core::RefPtr<Rat>>& rats() const { return m_rats; }
    RatCatcher* ratCatcher() const { return m_ratCatcher.get(); }
    const std::vector<Core::RefPtr<Database::Building>>& stalls() const { return m_stalls; }
    std::vector<std::uint8_t>& stallSlots() { return m_stallSlots; }
    const StreetState& streetState() const { return m_streetState; }
    JunctionWeights& junctionWeights() { return m_junctionWeights; }
    float beggarBudget() const { return m_beggarBudget; }
    void setBeggarBudget(float budget) { m_beggarBudget = budget; }
    std::int32_t dayTick() const { return m_dayTick; }
    float lastTime() const { return m_lastTime; }

private:
    using Group = std::vector<Core::RefPtr<Database::Building>>;
    using Route = Protagonist::Route;

    std::uint32_t random();
    float fraction();
    std::uint32_t below(std::uint32_t n);
    const ClientConfigData* config() const;
    float citizenFactor() const;
    Database::Building* pick(const Group& group);
    void ensureGroups();
    void trimRoute(Route& route);
    bool nextLeg(Customer& customer);
    Database::Vector2 placePoint(std::size_t stall, std::uint8_t place) const;
    void newCustomerLooks(Customer& customer);
    void fillClass(Objects* registry, std::int32_t walkerClass, bool trimmed);
    void fillSpecials(Objects* registry);
    void spawnInitialBeggars(Objects* registry);
    bool tick(Objects* registry);
    StreetContext streetContext();
    static void registerWalker(Objects* registry, CitizenBase& walker);
    static void removeWalker(Objects* registry, CitizenBase& walker);
    template <class T>
    static void trim(Objects* registry, std::vector<Core::RefPtr<T>>& list, std::size_t target);
    template <class T>
    static void removeAll(Objects* registry, std::vector<Core::RefPtr<T>>& list);

    ClientData* m_client = nullptr;
    Core::RefPtr<Database::Town> m_town;
    float m_beggarBudget = 0.0f;
    float m_lastTime = 0.0f; // client seconds at the last update, less the unspent part of a tick
    Targets m_targets;
    std::uint16_t m_specialIndex = 0xFFFF;
    std::uint16_t m_beggarCounter = 0;
    std::uint8_t m_childVariant = 0xFF;
    std::int32_t m_dayTick = 0;
    std::uint8_t m_forceRefresh = 1;
    std::uint8_t m_groupsBuilt = 0;
    std::uint8_t m_siegeSeen = 0;

    std::vector<Core::RefPtr<Protagonist>> m_classes[3];
    std::vector<Core::RefPtr<Protagonist>> m_children;
    std::vector<Core::RefPtr<Protagonist>> m_specials;
    std::vector<Core::RefPtr<Customer>> m_customers;
    std::vector<Core::RefPtr<Protagonist>> m_beggars;
    std::vector<Core::RefPtr<Follower>> m_dogs;
    std::vector<Core::RefPtr<Pig>> m_pigs;
    std::vector<Core::RefPtr<Rat>> m_rats;
    Core::RefPtr<RatCatcher> m_ratCatcher;

    Group m_houses[3];
    Group m_workplaces;
    Group m_streetWorkplaces;
    Group m_public;
    Group m_stalls;
    std::vector<std::uint8_t> m_stallSlots;

    StreetState m_streetState;
    JunctionWeights m_junctionWeights;
};

} // namespace Client
