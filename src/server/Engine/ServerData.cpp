#include "server/Engine/ServerData.h"

#include "core/Report.h"

#include "core/Vfs/FsRoot.h"
#include "database/World/GameDate.h"
#include "server/Engine/SyncSet.h"
#include "server/Engine/SystemActions.h"
#include "shared/Data/Files/DataMgr.h"
#include "shared/DbAction/ActionWriter.h"
#include "shared/Map/SeaMap.h"
#include "shared/Sync/SyncFields.h"
#include "shared/Sync/SyncSections.h"
#include "shared/Sync/Translation.h"
#include "shared/WebPages.h"

#include <array>
#include <typeinfo>
#include <vector>

namespace Server {

using Database::GameDate;

namespace {

constexpr int kBatchSteps = 64;

// The whole world is about to go to the clients: what its records marked as changed while no
// client was there is in it already. Told again as a change, it would be applied a second time,
// and not every change can be (a status remembers the type before it, a blockade restarts its
// counter). The records' marks are written away as the change sync writes them, into nothing;
// the world's own parts (its site sets) are plain words and go in the frame's synchronisation.
void clearPendingChanges(Shared::Translation& translation)
{
    std::vector<std::uint8_t> discarded;
    Shared::ActionWriter out(discarded);
    Shared::SyncWriter writer(translation, out);
    translation.forEachRecord([&](std::uint32_t, Database::Data& record) {
        Shared::forEachSyncSection([&]<class Section, std::size_t>() {
            if constexpr (Section::kListed) {
                if (typeid(record) == typeid(typename Section::Record)) {
                    Section::body(static_cast<typename Section::Record&>(record), writer);
                }
            }
        });
    });
}

} // namespace

ServerData::ServerData(const Shared::DataMgr& rules)
    : m_rules(rules), m_game(makeGameLayer(*this)),
      m_context(*this, &m_game->actionSeaMap(), &m_translation, rules, m_random), m_simulation(rules)
{
    m_simulation.setServer(this);
}

ServerData& ServerData::of(Shared::ActionContext& context)
{
    auto* own = dynamic_cast<Context*>(&context);
    if (own == nullptr) {
        CORE_ERROR(Shared::ActionContext::kContextErrorCode, "Server::ServerData::of",
                   "a request executed outside the server");
    }
    return own->server();
}

void ServerData::setNavMap(const Shared::NavMap* navMap)
{
    m_context.setNavMap(navMap);
    m_game->actionSeaMap().setNavMap(navMap);
}

ServerData::~ServerData()
{
    // The events and queued actions hold records of the world: they go before it is taken apart.
    m_events.clear();
    m_send.clear();
    m_receive.clear();
    m_clients.clear();
    m_placedDecorations.clear();
    m_simulation.dropWorld();
    m_translation.clear();
}

void ServerData::initialize(const Shared::TimeInfo& time)
{
    if (m_initialised) {
        return;
    }
    m_frameTime = time;
    m_simulation.setServer(this);
    m_simulation.reset(time.ticks);
    m_game->indexWorld(nullptr);
    m_events.setServer(this);
    m_send.setOwner(this);
    m_clients.createSyncSet();
    m_game->attachMissions();
    m_translation.clear();
    m_replies.clear();
    if (Core::FsRoot* files = Core::FsRoot::instance(); files != nullptr && files->root() != nullptr) {
        m_webDirectory = Core::FsNode::Link::adopt(new Core::FsNode(nullptr, 0, true, "server"));
        Core::FsNode::insertInto(m_webDirectory.get(), Core::FsNode::kInsertInFront, files->root());
    }
    m_initialised = true;
}

void ServerData::shutdown()
{
    if (!m_initialised) {
        return;
    }
    m_send.clear();
    m_send.setOwner(nullptr);
    m_replies.clear();
    m_clients.clear();
    clearGame();
    m_game->clearMissions();
    if (m_webDirectory) {
        if (Core::FsNode* parent = m_webDirectory->parent()) {
            Core::FsNode::removeChild(parent, m_webDirectory.get());
        }
        m_webDirectory.reset();
    }
    m_initialised = false;
}

void ServerData::clearGame()
{
    m_messages->dispatchAll();
    m_game->stopMissions();
    m_events.clear();
    m_events.setServer(nullptr);
    m_realtime.clear();
    m_game->clearSeaMap();
    m_placedDecorations.clear();
    m_simulation.dropWorld();
    m_translation.clear();
    m_pauseReasons = kSystemPause;
    Shared::unregisterWebPages(m_webDirectory.get());
}

std::uint32_t ServerData::startStepOf(const Shared::DataMgr& rules)
{
    const Shared::GameRulesData& game = rules.gameRules;
    std::uint32_t days = game.startYear * GameDate::kDaysPerYear + game.startDay - 1;
    for (std::uint32_t month = 1; month < game.startMonth && month <= std::size(GameDate::kMonthLengths); ++month) {
        days += GameDate::kMonthLengths[month - 1];
    }
    std::uint32_t step = days * GameDate::kStepsPerDay;
    const std::uint32_t ahead = game.preSteps;
    if (ahead + GameDate::kStepsPerDay > step) {
        step = ahead + GameDate::kStepsPerDay;
    }
    return step & ~(GameDate::kStepsPerDay - 1);
}

void ServerData::startNewGame(const Shared::NewGameSettings& settings)
{
    startNewGame(settings, static_cast<std::uint32_t>(m_simulation.timer().last()));
}

void ServerData::startNewGame(const Shared::NewGameSettings& settings, std::uint32_t seed)
{
    m_random.seed(seed);
    m_tally = {};
    m_pauseReasons = kSystemPause;
    m_preSimulating = true;
    m_translation.clear();
    m_simulation.reset(m_frameTime.ticks);
    m_startStep = startStepOf(m_rules);
    m_simulation.createWorld(m_startStep - m_rules.gameRules.preSteps, settings);
    m_game->indexWorld(m_simulation.world());
    m_events.setServer(this);
    Shared::registerWebPages(m_webDirectory.get(), m_simulation.world());
}

void ServerData::finishPreSimulation()
{
    m_preSimulating = false;
    Database::World* world = m_simulation.world();
    // A world the server made numbers its records afresh; one it cannot is a fault of the server.
    if (world != nullptr && m_translation.registerWorld(world, true) != Shared::Translation::AddResult::Ok) {
        CORE_ERROR(Shared::Translation::kErrorCode, "Server::ServerData::finishPreSimulation",
                   "the new world's records cannot be numbered");
    }
    if (world != nullptr) {
        clearPendingChanges(m_translation);
    }
    // The whole world goes over: what the run ahead put into the sync set is in it already.
    if (SyncSet* sync = m_clients.syncSet()) {
        sync->clear();
    }
    m_send.push(new ServerActionSyncWorld(world));
    m_send.push(new ServerActionSystemSpeed(*this, m_simulation.timer().speedIndex()));
    m_send.push(new ServerActionSystemPause(kSystemPause, *this, false));
    m_game->worldShown();
}

void ServerData::loadGame(const std::uint8_t* bytes, std::int32_t count)
{
    if (bytes == nullptr || count <= 0) {
        return;
    }
    m_pauseReasons |= kSystemPause;
    m_translation.clear();
    m_tally = {};
    m_simulation.reset(m_frameTime.ticks);
    if (!m_simulation.loadWorld({bytes, static_cast<std::size_t>(count)})) {
        m_send.push(new ServerActionSystemFailure());
        return;
    }
    // The saved step had run every event due at it: the world's daily tasks of its day, rebuilt at
    // the day's start, and its statistics, rebuilt at the day's last step, are done already.
    m_game->worldLoaded(m_simulation.currentStep());
    m_game->indexWorld(m_simulation.world());
    m_events.setServer(this);
    m_random.seed(static_cast<std::uint32_t>(m_simulation.timer().last()));
    Shared::registerWebPages(m_webDirectory.get(), m_simulation.world());
    m_send.push(new ServerActionSyncWorld(m_simulation.world()));
    m_send.push(new ServerActionSystemSpeed(*this, m_simulation.timer().speedIndex()));
    m_send.push(new ServerActionSystemPause(kSystemPause, *this, false));
    m_game->worldShown();
}

void ServerData::update(const Shared::TimeInfo& time, std::vector<std::uint8_t>& stream)
{
    m_frameTime = time;
    if (m_pauseReasons == 0) {
        m_simulation.addPlayedSeconds(time.seconds - m_simulation.lastFrameSeconds());
    }
    m_simulation.setLastFrameSeconds(time.seconds);
    m_receive.executeFrame(m_context);
    m_messages->dispatchAll();
    Shared::StepTimer& timer = m_simulation.timer();
    if (checkPreSimulation()) {
        timer.update(time, m_pauseReasons != 0);
        while (timer.backlog() > timer.stepLength()) {
            timer.takeStep();
            m_simulation.step();
            m_messages->dispatchAll();
            m_game->updateMissions();
            while (!m_send.empty()) {
                m_send.flush(stream);
            }
        }
    } else {
        timer.holdAt(time.ticks, m_rules.gameRules.stepLimit);
    }
    m_send.flush(stream);
    m_realtime.runDue(time.seconds);
    if (m_clients.syncChanges()) {
        m_send.flush(stream);
    }
}

bool ServerData::checkPreSimulation()
{
    if (m_pauseReasons == 0 || !m_preSimulating) {
        return true;
    }
    if (!m_send.empty()) {
        return false;
    }
    Database::World* world = m_simulation.world();
    if (world == nullptr) {
        m_preSimulating = false;
        return true;
    }
    if (world->worldTime() < m_startStep) {
        runPreSimulationBatch();
        return false;
    }
    finishPreSimulation();
    return false;
}

void ServerData::runPreSimulationBatch()
{
    for (int i = 0; i < kBatchSteps; ++i) {
        m_simulation.step();
        while (!m_send.empty()) {
            m_send.applyAndDiscard();
        }
    }
}

} // namespace Server
