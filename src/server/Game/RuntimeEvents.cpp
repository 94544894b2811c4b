/*
 * Rebuilds the event queue from a world's records. createRuntimeEvents makes one Builder and leads
 * it through the world, its towns, traders, hideouts and flotsam, while createHideoutEvents does
 * the same for a single hideout. Builder methods take due steps from the records or work them out
 * from the world time, and insert typed events into the server's queue, which they all share. A
 * stored event that does not fit its owner goes to refuse, which either ends the process or marks
 * the build as refused. A refused build still runs to its end, and only then is the queue emptied.
 */
#include "server/Game/RuntimeEvents.h"

#include "core/Report.h"
#include "database/Events/EventHideoutRaid.h"
#include "database/Events/EventTownElection.h"
#include "database/Events/EventTownFire.h"
#include "database/Events/EventTownMenace.h"
#include "database/Events/EventTownPetition.h"
#include "database/Events/EventTownPoorRelief.h"
#include "database/Events/EventTownStatus.h"
#include "database/Events/EventTownStoreKeeper.h"
#include "database/Events/EventTownUpgrade.h"
#include "database/Events/EventWorldBunteKuh.h"
#include "database/Events/EventWorldDiscovery.h"
#include "database/Events/EventWorldEldermanEvent.h"
#include "database/Events/EventWorldElection.h"
#include "database/Events/EventWorldExpedition.h"
#include "database/Events/EventWorldImport.h"
#include "database/Events/EventWorldPirateClanRespawn.h"
#include "database/Events/EventWorldResearch.h"
#include "database/Events/EventWorldShipCreation.h"
#include "database/Events/EventWorldTrekAttack.h"
#include "database/Events/EventWorldWeather.h"
#include "database/Fleet/Convoy.h"
#include "database/Fleet/Ship.h"
#include "database/Fleet/Trek.h"
#include "database/SeaMap/Flotsam.h"
#include "database/SeaMap/Hideout.h"
#include "database/SeaMap/HideoutData.h"
#include "database/Towns/Town.h"
#include "database/Traders/Trader.h"
#include "database/World/GameDate.h"
#include "database/World/World.h"
#include "server/Engine/ServerData.h"
#include "server/World/AiEvents.h"
#include "server/World/EventRules.h"

#include <memory>

namespace Server {

using Database::GameDate;

namespace {

constexpr const char* kFunction = "Server::Simulation::createRuntimeEvents";

// Convoy activity states and order modes that decide a convoy's event.
constexpr std::uint32_t kArrivedInPort = 0;
constexpr std::uint32_t kRepairingInPort = 1;
constexpr std::uint32_t kTradingAtStop = 2;
constexpr std::uint32_t kWaitingToLeave = 4;
constexpr std::uint32_t kUnderOrderAtSea = 7;
constexpr std::uint32_t kRepairingAtSea = 9;
constexpr std::uint32_t kEscortMode = 8;

// Expeditions in these stages and later have no event left to run.
constexpr std::uint8_t kFirstExpeditionStageWithoutEvent = Database::EventWorldExpedition::kReported;
// Flotsam whose expiry step is one of the two largest values never expires.
constexpr std::uint32_t kFlotsamNeverExpires = Database::Flotsam::kNoTimer;

// The mask rounds down only because a day is a power of two steps. With 256 steps to a day, step
// 1000 gives 768.
std::uint32_t dayStart(std::uint32_t step)
{
    return step & ~(GameDate::kStepsPerDay - 1);
}

// Since this does not return, callers need no path after it.
[[noreturn]] void unsupported(const Database::Event& stored)
{
    CORE_ERROR(kUnsupportedEventError, kFunction, "Unsupported DbEvent of type %d", static_cast<int>(stored.kind()));
}

// The index of the record in the list, or -1 (as an unsigned step offset) when it is absent.
template <class T, class U>
std::uint32_t listIndex(const Database::RecordArray<T>& list, const U* record)
{
    // indexOf reports an absent record as the size of the list, which no present record can have.
    const std::size_t index = Database::indexOf(list, record);
    return index == list.size() ? static_cast<std::uint32_t>(-1) : static_cast<std::uint32_t>(index);
}

// The state of one build: the time it counts from and whether a record was refused. The records go
// into the events by address.
class Builder {
public:
    Builder(ServerData& server, Database::World& world, StoredEventCheck check)
        : m_queue(server.eventQueue()), m_world(world), m_now(world.worldTime()), m_check(check)
    {
    }

    bool refused() const { return m_refused; }

    void worldEvents();
    void townEvents(Database::Town& town);
    void traderEvents(Database::Trader& trader);
    void hideoutEvents(Database::Hideout& hideout, std::uint32_t index);
    void flotsamEvents(Database::Flotsam& flotsam);

private:
    // The event's type follows from the kind N and the record's type, so a wrong pairing shows at
    // compile time or picks another rule. The due step is taken as given, even when it is not
    // later than now.
    template <std::uint32_t N, class Record>
    void logic(Record& record, std::uint32_t due)
    {
        m_queue.insert(std::make_unique<LogicEvent<Record, N>>(&record, due));
    }

    // A stored event of a kind its owner cannot have: fatal in a world the server made, a refusal
    // of a saved one.
    void refuse(const Database::Event& event)
    {
        // The fatal branch does not return, so the mark below is set only for a world that may be
        // refused.
        if (m_check == StoredEventCheck::Fatal) {
            unsupported(event);
        }
        m_refused = true;
    }

    // The stored event as the class its kind names; a record of another class is refused as an
    // unknown kind is (none then).
    template <class Stored>
    Stored* stored(Database::Event& event)
    {
        auto* typed = dynamic_cast<Stored*>(&event);
        if (typed == nullptr) {
            refuse(event);
        }
        return typed;
    }

    // The record's class is checked before the event is made, so a mismatch queues nothing. Unlike
    // logic, no due step is passed here, only the owner and the stored record.
    template <class Stored, class Owner>
    void dbEvent(Owner& owner, Database::Event& event)
    {
        if (Stored* typed = stored<Stored>(event)) {
            m_queue.insert(std::make_unique<DbEvent<Owner, Stored>>(&owner, typed));
        }
    }

    void worldStoredEvent(Database::Event& event);
    void townStoredEvent(Database::Town& town, Database::Event& event);
    void convoyEvent(Database::Convoy& convoy, std::uint32_t tradeBase);

    EventQueue& m_queue;
    Database::World& m_world;
    // Read once, so that all events of one build are spread from the same step.
    std::uint32_t m_now;
    StoredEventCheck m_check;
    bool m_refused = false;
};

void Builder::worldEvents()
{
    const std::uint32_t day = dayStart(m_now);
    logic<kWorldShipDemand>(m_world, m_world.valueE());
    logic<kWorldBusinessFounding>(m_world, m_world.valueG());
    // This one falls a full day from now, the others below at fixed places in the day. At step
    // 1000, with the day starting at 768, ranks come at 1256, sovereigns and decay at 1024,
    // statistics at 1023, the daily tasks at 768 and the elderman trigger at 769.
    logic<kWorldTownTraderRanks>(m_world, m_now + GameDate::kStepsPerDay);
    logic<kWorldSovereigns>(m_world, day + GameDate::kStepsPerDay);
    logic<kWorldGoodsDecay>(m_world, day + GameDate::kStepsPerDay);
    logic<kWorldStatistics>(m_world, day + GameDate::kStepsPerDay - 1);
    logic<kWorldDailyTasks>(m_world, day);
    logic<kWorldEldermanTrigger>(m_world, day + 1);
    for (const auto& event : m_world.worldEvents()) {
        worldStoredEvent(*event);
    }
}

void Builder::worldStoredEvent(Database::Event& event)
{
    using namespace Database;
    switch (event.kind()) {
    case EventWorldElection::kKind:
        dbEvent<EventWorldElection>(m_world, event);
        break;
    case EventWorldImport::kKind:
        dbEvent<EventWorldImport>(m_world, event);
        break;
    case EventWorldWeather::kKind:
        dbEvent<EventWorldWeather>(m_world, event);
        break;
    case EventWorldPirateClanRespawn::kKind:
        dbEvent<EventWorldPirateClanRespawn>(m_world, event);
        break;
    case EventWorldBunteKuh::kKind:
        dbEvent<EventWorldBunteKuh>(m_world, event);
        break;
    case EventWorldShipCreation::kKind:
        dbEvent<EventWorldShipCreation>(m_world, event);
        break;
    case EventWorldExpedition::kKind: {
        auto* expedition = stored<EventWorldExpedition>(event);
        // An expedition without an event left is skipped, not refused. A record of the wrong class
        // is refused once, by the stored call above, and gives null here.
        if (expedition != nullptr && expedition->stage() < kFirstExpeditionStageWithoutEvent) {
            // The report at the expedition's end names the convoy as the player called it.
            expedition->copyConvoyName();
            dbEvent<EventWorldExpedition>(m_world, event);
        }
        break;
    }
    case EventWorldDiscovery::kKind:
        dbEvent<EventWorldDiscovery>(m_world, event);
        break;
    case EventWorldResearch::kKind:
        dbEvent<EventWorldResearch>(m_world, event);
        break;
    case EventWorldEldermanEvent::kKind:
        // A task that has ended keeps its record with a due step of 0.
        if (auto* task = stored<EventWorldEldermanEvent>(event); task != nullptr && task->dueTime() != 0) {
            dbEvent<EventWorldEldermanEvent>(m_world, event);
        }
        break;
    case EventWorldTrekAttack::kKind:
        dbEvent<EventWorldTrekAttack>(m_world, event);
        break;
    default:
        refuse(event);
    }
}

void Builder::townStoredEvent(Database::Town& town, Database::Event& event)
{
    using namespace Database;
    switch (event.kind()) {
    case EventTownStatus::kKind:
        dbEvent<EventTownStatus>(town, event);
        break;
    case EventTownElection::kKind:
        dbEvent<EventTownElection>(town, event);
        break;
    case EventTownUpgrade::kKind:
        dbEvent<EventTownUpgrade>(town, event);
        break;
    case EventTownStoreKeeper::kKind:
        dbEvent<EventTownStoreKeeper>(town, event);
        break;
    case EventTownPetition::kKind:
        dbEvent<EventTownPetition>(town, event);
        break;
    case EventTownPoorRelief::kKind:
        dbEvent<EventTownPoorRelief>(town, event);
        break;
    // The cast makes Hideout the deduced owner, so the event has the same type as the one
    // hideoutEvents queues.
    case EventHideoutRaid::kKind:
        // A raid on a town runs as on any other place.
        dbEvent<EventHideoutRaid>(static_cast<Hideout&>(town), event);
        break;
    case EventTownFire::kKind:
        dbEvent<EventTownFire>(town, event);
        break;
    case EventTownMenace::kKind:
        dbEvent<EventTownMenace>(town, event);
        break;
    default:
        refuse(event);
    }
}

void Builder::townEvents(Database::Town& town)
{
    // A town without this part has neither stored events nor laid-up ships, but still gets its
    // daily update.
    Database::HideoutData* data = town.dataPart.get();
    if (data != nullptr) {
        for (const auto& event : data->events) {
            townStoredEvent(town, *event);
        }
    }

    // The daily update: towns are spread over the day 8 steps apart, so 32 towns share a day and
    // towns from index 32 on start a day or more later.
    const std::uint32_t offset = 8u * town.index + 4u;
    std::uint32_t daily = dayStart(m_now) + offset;
    // If the town's place in the day is reached or past, the update moves on a day, so it is
    // always later than now. At step 800, which is 32 into its day, town 3 (offset 28) goes from
    // 796 to 1052, while town 30 (offset 244) stays at 1012.
    if (m_now % GameDate::kStepsPerDay >= offset % GameDate::kStepsPerDay) {
        daily += GameDate::kStepsPerDay;
    }
    logic<kTownDaily>(town, daily);

    if (town.townBattle) {
        logic<kTownBattle>(town, m_now + 1);
    }
    // The roads event is tied to the town's own daily update, so it keeps the same spread between
    // towns.
    if ((town.stickyFlags() & EventTownRoads::kTownFlag) != 0) {
        m_queue.insert(std::make_unique<EventTownRoads>(&town, daily + 65));
    }

    if (data != nullptr) {
        std::uint32_t index = 0;
        for (const auto& ship : data->laidUpShips) {
            // The event is not queued for the completion step itself but within the next 16 steps,
            // spread by the ship's place in the list: at step 1000, ship 18 gets 1003.
            if (ship->valueQ() >= m_now + 1) {
                logic<kShipConstruction>(*ship, m_now + 1 + index % 16);
            } else if (ship->valueQ() != 0) {
                // The completion step has passed without the ship being finished: it is no longer
                // under construction.
                ship->setValueQ(0);
            }
            // Ships without an event count too, so a ship's step depends only on its place in the
            // list.
            ++index;
        }
    }
}

void Builder::convoyEvent(Database::Convoy& convoy, std::uint32_t tradeBase)
{
    // The activity state is the convoy's mode word, the order mode its state word.
    switch (convoy.mode()) {
    case kArrivedInPort:
    case kTradingAtStop:
        m_queue.insert(std::make_unique<EventConvoyTradeAi>(&convoy, tradeBase + 5));
        break;
    case kRepairingInPort:
        m_queue.insert(std::make_unique<EventConvoyTradeAi>(&convoy, tradeBase + 8));
        break;
    case kWaitingToLeave:
        m_queue.insert(std::make_unique<EventConvoyTradeAi>(&convoy, tradeBase + 15));
        break;
    case kUnderOrderAtSea:
        // The escort order is tested first, so an escort that also has a follow target gets the
        // escort event alone. With neither, nothing is queued.
        if (convoy.state() == kEscortMode) {
            logic<kConvoyEscort>(convoy, m_now + 1);
        } else if (convoy.followTarget() != nullptr) {
            logic<kConvoyPursuit>(convoy, m_now + 5);
        }
        break;
    case kRepairingAtSea:
        logic<kConvoyRepairAtSea>(convoy, m_now + 5);
        break;
    default:
        break;
    }
}

void Builder::traderEvents(Database::Trader& trader)
{
    // Traders are spread 10 steps apart by their home town.
    const std::uint32_t home = listIndex(m_world.towns(), trader.homeTown.get());
    // At step 1000 a trader from town 3 gets 1030. Without a listed home town the index is -1, and
    // the unsigned product wraps to 10 steps before now.
    const std::uint32_t tradeBase = m_now + 10u * home;
    // Traders without player data get no daily event, but their convoys and treks are still
    // handled below.
    if (trader.playerData) {
        logic<kTraderDaily>(trader, dayStart(m_now) + GameDate::kStepsPerDay);
    }
    for (const auto& convoy : trader.convoys) {
        convoyEvent(*convoy, tradeBase);
    }
    std::uint32_t index = 0;
    for (const auto& trek : trader.treks) {
        // The counter also runs over treks whose AI is not active. Trek 5 of the list gets the
        // base step plus 2, and treks four places apart share a step.
        if (trek->hasFlag(Database::Trek::kFlagAiActive)) {
            m_queue.insert(std::make_unique<EventTrekAi>(trek.get(), tradeBase + 1 + index % 4));
        }
        ++index;
    }
}

void Builder::hideoutEvents(Database::Hideout& hideout, std::uint32_t index)
{
    // Hideouts are spread 10 steps apart by list position: the first is due now, the third 20
    // steps later.
    logic<kHideoutUpdate>(hideout, m_now + 10u * index);
    if (hideout.dataPart) {
        for (const auto& event : hideout.dataPart->events) {
            // A raid is the one kind a hideout may store. After a refusal the loop goes on, so the
            // other records are still looked at.
            if (event->kind() != Database::EventHideoutRaid::kKind) {
                refuse(*event);
                continue;
            }
            dbEvent<Database::EventHideoutRaid>(hideout, *event);
        }
    }
}

void Builder::flotsamEvents(Database::Flotsam& flotsam)
{
    // The stored expiry step is used unchanged and is not compared with the present step.
    if (flotsam.timerStep() < kFlotsamNeverExpires) {
        logic<kFlotsamExpiry>(flotsam, flotsam.timerStep());
    }
}

} // namespace

bool createRuntimeEvents(ServerData& server, Database::World& world, StoredEventCheck check)
{
    Builder builder(server, world, check);
    builder.worldEvents();
    for (const auto& town : world.towns()) {
        builder.townEvents(*town);
    }
    for (const auto& trader : world.traders()) {
        builder.traderEvents(*trader);
    }
    const auto& hideouts = world.pirates().hideouts;
    for (const auto& hideout : hideouts) {
        builder.hideoutEvents(*hideout, listIndex(hideouts, hideout.get()));
    }
    for (const auto& flotsam : world.flotsam()) {
        builder.flotsamEvents(*flotsam);
    }
    if (builder.refused()) {
        // This empties the whole queue, not only what this build inserted, so no event is left
        // pointing into the refused world.
        server.eventQueue().clear();
        return false;
    }
    return true;
}

void createHideoutEvents(ServerData& server, Database::World& world, Database::Hideout& hideout)
{
    // A stored event that does not fit is fatal here, so there is no refusal to ask about
    // afterwards.
    Builder builder(server, world, StoredEventCheck::Fatal);
    // The hideout must already be in the world's list, as its position sets the first update: at
    // index 5 it comes 50 steps from now.
    builder.hideoutEvents(hideout, listIndex(world.pirates().hideouts, &hideout));
}

} // namespace Server
