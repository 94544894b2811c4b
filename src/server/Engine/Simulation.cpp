#include "server/Engine/Simulation.h"

#include "database/Battles/Projectile.h"
#include "database/Battles/SeaBattle.h"
#include "database/Battles/TrekBattle.h"
#include "database/Fleet/Trek.h"
#include "database/Towns/Sovereign.h"
#include "database/Towns/Town.h"
#include "database/Trade/TradeContainer.h"
#include "database/Traders/Office.h"
#include "server/Battles/TrekBattles.h"
#include "server/Engine/RuntimeEvents.h"
#include "server/Engine/ServerActionDbUpdate.h"
#include "server/Engine/ServerData.h"
#include "server/Engine/SystemActions.h"
#include "server/Towns/OfficeRules.h"
#include "server/Towns/TownRules.h"
#include "server/World/WorldRules.h"
#include "services/serialization/ObjectBytes.h"
#include "shared/Data/Files/DataMgr.h"
#include "shared/SeaBattle/SeaBattleStep.h"

#include <algorithm>
#include <array>
#include <utility>
#include <vector>

namespace Server {

namespace {

constexpr std::int32_t kFastSpeed = 4;
constexpr std::int32_t kNormalSpeed = 2;

} // namespace

Simulation::Simulation(const Shared::DataMgr& rules) : m_rules(rules), m_timer(rules)
{
    m_timer.setSpeed(kNormalSpeed);
    m_creator = [](ServerData& server, std::uint32_t step, const Shared::NewGameSettings& settings) {
        return Database::WorldOwner(DbAccess::createWorld(server, step, settings));
    };
}

void Simulation::dropWorld()
{
    m_world.reset();
}

bool Simulation::reset(std::uint64_t ticks)
{
    m_playedSeconds = 0.0f;
    dropWorld();
    m_timer.holdAt(ticks, m_rules.gameRules.stepLimit);
    if (m_timer.speedIndex() >= kFastSpeed) {
        m_timer.setSpeed(kNormalSpeed);
    }
    resetChronicle();
    return true;
}

void Simulation::resetChronicle()
{
    m_chronicleNext = 0;
    m_chronicleIndex = -1;
    m_chronicleRunning = -1;
}

void Simulation::createWorld(std::uint32_t step, const Shared::NewGameSettings& settings)
{
    dropWorld();
    m_world = m_creator(*m_server, step, settings);
    if (m_world) {
        createRuntimeEvents(*m_server, *m_world);
    }
    resetChronicle();
}

bool Simulation::loadWorld(std::span<const std::uint8_t> bytes)
{
    dropWorld();
    Core::RefPtr<Database::World> loaded;
    const auto result = Serialization::loadCheckedObjectFromBytes(bytes.data(), static_cast<int>(bytes.size()), loaded);
    resetChronicle();
    // Every location's data part and its owner know each other from the load.
    Database::WorldOwner world(std::move(loaded));
    if (!result.ok() || !world || world->isRefused()) {
        return false;
    }
    m_world = std::move(world);
    if (!createRuntimeEvents(*m_server, *m_world, StoredEventCheck::Refuse)) {
        dropWorld();
        return false;
    }
    upgradeWorldTables();
    if (m_server->translation().registerWorld(m_world.get(), true) != Shared::Translation::AddResult::Ok) {
        m_server->eventQueue().clear();
        dropWorld();
        return false;
    }
    return true;
}

void Simulation::upgradeWorldTables()
{
    DbAccess::addMissingTownSites(*m_server, *m_world);
}

bool Simulation::saveWorld(std::vector<std::uint8_t>& bytes)
{
    if (!m_world) {
        return false;
    }
    m_world->addPlayTime(m_playedSeconds);
    m_playedSeconds = 0.0f;
    Serialization::saveObjectToBytes(bytes, m_world.get());
    return true;
}

void Simulation::step()
{
    if (!m_world) {
        return;
    }
    ServerData& server = *m_server;
    // A real-time sea battle is the only thing that moves while it lasts: the world clock stands.
    for (const auto& battle : m_world->seaBattles()) {
        if (battle && battle->realTime()) {
            const Core::RefPtr<Database::SeaBattle> held = battle;
            DbAccess::stepRealtimeSeaBattle(server, *held);
            Shared::ShotList launched;
            Shared::ShotList finished;
            Shared::ShotList cleared;
            Shared::seaBattleStep(m_rules, *held, true, launched, finished, cleared, server.random());
            Shared::seaBattleApplyFinishedShots(m_rules, finished);
            DbAccess::updateSeaBattle(server, *held);
            return;
        }
    }
    const std::vector<Core::RefPtr<Database::SeaBattle>> battles(m_world->seaBattles().begin(), m_world->seaBattles().end());
    for (const auto& battle : battles) {
        DbAccess::updateSeaBattle(server, *battle);
    }
    const std::vector<Core::RefPtr<Database::TrekBattle>> trekBattles(m_world->trekBattles().begin(),
                                                                      m_world->trekBattles().end());
    for (const auto& battle : trekBattles) {
        Database::Trek* trek = battle->trek();
        if (trek == nullptr) {
            DbAccess::removeTrekBattle(*battle, server);
        } else if (battle->world() == nullptr || m_world->worldTime() > battle->dueStep()) {
            DbAccess::shakeTrekGuards(server, *trek);
            DbAccess::plunderTrek(*trek, server, battle->factor());
            trek->setBattleCount(static_cast<std::uint16_t>(trek->battleCount() + 1));
            DbAccess::removeTrekBattle(*battle, server);
        }
    }
    // The clients hear of the step before the sea map moves: a client's copies take their step
    // where the clock stands in the stream, so what the moves bring about applies after them
    // there as it does here.
    const std::uint32_t now = m_world->worldTime() + 1;
    server.sendQueue().push(new ServerActionSystemTime(now));
    DbAccess::moveConvoys(server);
    m_world->setWorldTime(now);
    server.eventQueue().runDue(now);
    if (m_world && now >= m_chronicleNext) {
        runChronicle(now);
    }
}

void Simulation::runChronicle(std::uint32_t step)
{
    if (!m_world || m_world->campaignStage() >= kNoHistoryStage) {
        return;
    }
    const auto& rows = m_rules.chronicle.entries;
    const auto count = static_cast<std::int32_t>(rows.size());
    for (std::int32_t& i = m_chronicleIndex; i >= 0 && i < count; ++i) {
        const std::uint32_t date = rows[static_cast<std::size_t>(i)].date;
        if (date > step) {
            m_chronicleNext = date;
            return;
        }
        if (date == step) {
            m_chronicleRunning = i;
            DbAccess::runChronicleEntry(*m_server, i);
            m_chronicleRunning = -1;
        }
    }
    // Past the table's end (or not in it yet): the first row still to come, if any.
    const auto later = std::find_if(rows.begin(), rows.end(), [step](const auto& row) { return row.date > step; });
    if (later == rows.end()) {
        m_chronicleIndex = -1;
        m_chronicleNext = kNever;
    } else {
        m_chronicleIndex = static_cast<std::int32_t>(later - rows.begin());
        m_chronicleNext = later->date;
    }
}

namespace DbAccess {

namespace {

constexpr std::uint8_t kChronicleKind = 62;
constexpr std::uint8_t kEndsHere = 6;
constexpr std::uint8_t kWarElderman = 10;
constexpr std::uint8_t kFirstRegionTarget = 100;
constexpr std::uint8_t kFirstNoTown = 108;

constexpr std::uint8_t kChronicleSnowstorm = 19;
// A famine the history prolongs runs its counter from the top.
constexpr std::uint8_t kFamineCounterFull = Database::TownStatus::kCounterAMax;
// The share of each place's workers, in percent, that the history's hard times leave at work.
constexpr std::uint32_t kHardTimesShare = 70;

// The history's snow: a snowstorm stays one, the easiest level gets snow, the others a snowstorm
// with its chronicle line.
void letItSnow(ServerData& server, Database::Town& town, std::uint32_t until)
{
    if (town.status.statusType == kWeatherSnowstorm) {
        town.setStatusType(kWeatherSnowstorm, until);
        return;
    }
    Database::World* world = town.getWorld();
    if (world == nullptr || world->difficulty() == 0) {
        town.setStatusType(kWeatherSnow, until);
        return;
    }
    writeChronicle(server, world, kChronicleSnowstorm, 0, 0, town.index);
    town.setStatusType(kWeatherSnowstorm, until);
}

// A famine in the town runs on as if it had just begun; a town without one is spared.
void prolongFamine(Database::Town& town)
{
    Database::TownStatus& status = town.status;
    if ((status.flagWord & Database::TownStatus::kPressureFlag) == 0) {
        return;
    }
    status.counterA = kFamineCounterFull;
    status.changeWord |= Database::TownStatus::kFlagsChanged;
}

// The hold of the sovereign of the town's region becomes the value.
void setRegionValue(Database::Town& town, float value)
{
    Database::World* world = town.getWorld();
    if (world == nullptr) {
        return;
    }
    for (const auto& sovereign : world->sovereigns()) {
        if (sovereign && sovereign->region() == town.region) {
            if (sovereign->ratio() != value) {
                sovereign->setRatio(value);
            }
            return;
        }
    }
}

// Hard times: every place of the town's offices keeps 70 in a hundred of its workers, the others
// leave the town for good; then the places may employ as many as before, and the town's idle
// people are as many as they were.
void redistributeCitizensAt70(ServerData& server, Database::Town& town)
{
    using Database::OfficeSettings;
    std::vector<std::pair<Core::RefPtr<Database::Office>, std::array<std::uint8_t, OfficeSettings::kSlotCount>>>
        saved;
    for (const auto& office : town.offices) {
        if (!office) {
            continue;
        }
        OfficeSettings& settings = office->settings;
        saved.emplace_back(office, settings.efficiency);
        for (std::uint32_t slot = 0; slot < OfficeSettings::kSlotCount; ++slot) {
            const std::uint32_t capacity = settings.workerMax[slot];
            if (capacity == 0) {
                continue;
            }
            // A place staffed beyond its capacity still counts as fully efficient at most.
            const std::uint32_t percent = std::min<std::uint32_t>(settings.worker[slot] * kHardTimesShare / capacity,
                                                                  OfficeSettings::kFullEfficiency);
            settings.setEfficiency(slot, static_cast<std::uint8_t>(percent));
        }
    }
    Database::TradeContainer* market = town.market();
    const std::uint32_t idle = market != nullptr ? market->sailors() : 0;
    // At the lowered rates no place has room: the workers above them are laid off, nobody is hired.
    assignTownWorkers(server, town, false);
    for (const auto& [office, efficiency] : saved) {
        for (std::uint32_t slot = 0; slot < OfficeSettings::kSlotCount; ++slot) {
            office->settings.setEfficiency(slot, efficiency[slot]);
        }
    }
    if (market != nullptr) {
        market->setSailors(idle);
    }
}

} // namespace

void runChronicleEntry(ServerData& server, std::int32_t row)
{
    Database::World* world = server.simulation().world();
    const auto& rows = server.rules().chronicle.entries;
    if (world == nullptr || row < 0 || row >= static_cast<std::int32_t>(rows.size()) ||
        world->campaignStage() >= Simulation::kNoHistoryStage) {
        return;
    }
    const Shared::ChronicleEntry& entry = rows[static_cast<std::size_t>(row)];
    if ((entry.campaignMask >> world->campaignStage() & 1) == 0) {
        return;
    }
    // In the chronicle before the row's own actions.
    writeChronicle(server, world, kChronicleKind, static_cast<std::uint32_t>(row), 0, entry.video);
    if (entry.action == kEndsHere) {
        return;
    }
    if (entry.action == kWarElderman) {
        triggerWarEldermanEvent(server);
        return;
    }
    const std::vector<Core::RefPtr<Database::Town>> towns(world->towns().begin(), world->towns().end());
    for (const auto& town : towns) {
        const bool chosen = entry.info >= kFirstNoTown         ? false
                            : entry.info >= kFirstRegionTarget ? town->region == entry.info - kFirstRegionTarget
                                                               : town->index == entry.info;
        if (chosen) {
            applyChronicleAction(row, server, *town);
            if (entry.info < kFirstRegionTarget) {
                return;
            }
        }
    }
}

void applyChronicleAction(std::int32_t row, ServerData& server, Database::Town& town)
{
    const Shared::ChronicleEntry& entry = server.rules().chronicle.entries[static_cast<std::size_t>(row)];
    // How long the weather the history brings lasts: to the end of the season at most.
    const auto until = [&] {
        const std::uint32_t r = server.random().nextUInt32();
        const std::uint32_t now = server.simulation().currentStep();
        const std::uint32_t seasonEnd = town.status.valueB;
        return std::min(seasonEnd, now + 2560 + 256 * (r % 11));
    };
    switch (entry.action) {
    case 0: startTownPlague(server, town); break;
    case 1: letItSnow(server, town, until()); break;
    case 2: prolongFamine(town); break;
    case 3: startTownRats(server, town); break;
    case 4: setTownWeather(server, town, kWeatherDrought, until()); break;
    case 5: startTownFire(server, town, nullptr); break;
    case 7: setRegionValue(town, 0.0f); break;
    case 8: setRegionValue(town, 1.0f); break;
    case 9: redistributeCitizensAt70(server, town); break;
    default: break;
    }
}

} // namespace DbAccess

} // namespace Server
