#include "server/Engine/Simulation.h"

#include "server/Engine/GameLayer.h"
#include "server/Engine/ServerData.h"
#include "server/Engine/SystemActions.h"
#include "services/serialization/ObjectBytes.h"
#include "shared/Data/Files/DataMgr.h"

#include <algorithm>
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
    m_world = m_creator ? m_creator(*m_server, step, settings) : m_server->game().createWorld(step, settings);
    if (m_world) {
        m_server->game().createRuntimeEvents(*m_world, StoredEventCheck::Fatal);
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
    if (!m_server->game().createRuntimeEvents(*m_world, StoredEventCheck::Refuse)) {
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
    m_server->game().upgradeWorld(*m_world);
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
    GameLayer& game = server.game();
    // A real-time sea battle is the only thing that moves while it lasts: the world clock stands.
    if (game.stepRealtimeBattle(*m_world)) {
        return;
    }
    game.stepBattles(*m_world);
    // The clients hear of the step before the sea map moves: a client's copies take their step
    // where the clock stands in the stream, so what the moves bring about applies after them
    // there as it does here.
    const std::uint32_t now = m_world->worldTime() + 1;
    server.sendQueue().push(new ServerActionSystemTime(now));
    game.moveConvoys();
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
            m_server->game().runChronicleEntry(i);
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

} // namespace Server
