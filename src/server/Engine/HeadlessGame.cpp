/*
 * Drives a server through a whole game by handing it made-up frame times instead of real ones. The
 * constructor initialises the server, start makes the world and runs it ahead, runSteps carries it
 * on, and the destructor shuts the server down. Both runs go through frame, which moves the tick
 * count on, updates the server and passes the written stream to the sink. They size each frame
 * from the timer's step length and give up after a bounded number of frames, so a world that
 * stands still cannot hang the caller. The tally saved at the end of start is the base that health
 * subtracts from.
 */
#include "server/Engine/HeadlessGame.h"

#include "database/Fleet/Convoy.h"
#include "database/GameNumbers.h"
#include "database/TownMap/Building.h"
#include "database/Towns/Town.h"
#include "database/Trade/GoodsContainer.h"
#include "database/Trade/TradeContainer.h"
#include "database/Traders/Trader.h"
#include "database/World/World.h"
#include "server/Engine/ServerData.h"
#include "shared/Data/Files/DataMgr.h"

#include <algorithm>

namespace Server {

namespace {

// Steps a frame of the run ahead takes.
constexpr std::uint32_t kPreSimulationBatch = 64;

// "1 sea battle", "2 sea battles".
std::string counted(std::uint64_t count, const char* one, const char* many)
{
    // Only 1 takes the singular, so zero reads "0 sea battles".
    return std::to_string(count) + ' ' + (count == 1 ? one : many);
}

} // namespace

std::string WorldHealth::text() const
{
    return counted(citizens, "citizen", "citizens") + ", " + counted(businesses, "business", "businesses") + " (" +
           std::to_string(businessesFounded) + " founded, " + std::to_string(businessesClosed) + " closed), " +
           counted(convoys, "convoy", "convoys") + ", " + counted(ships, "ship", "ships") + ", " +
           std::to_string(cargo) + " cargo, " + counted(pirateClans, "pirate clan", "pirate clans") + ", " +
           counted(seaBattles, "sea battle", "sea battles") + ", " +
           counted(townsFounded, "town founded", "towns founded");
}

HeadlessGame::HeadlessGame(ServerData& server) : m_server(server) { m_server.initialize(timeAt(0)); }

HeadlessGame::~HeadlessGame() { m_server.shutdown(); }

Shared::TimeInfo HeadlessGame::timeAt(std::uint64_t ticks) const
{
    // Divided as double and narrowed last, since a float alone could not hold large tick counts
    // exactly. 1500000 ticks give 1.5 seconds.
    return {static_cast<float>(static_cast<double>(ticks) / kTicksPerSecond), ticks, kTicksPerSecond};
}

std::uint32_t HeadlessGame::currentStep() const { return m_server.simulation().currentStep(); }

void HeadlessGame::frame(std::uint64_t ticks)
{
    m_ticks += ticks;
    ++m_frames;
    // The buffer is reused, so the span a sink receives holds good only during the call; a sink
    // that needs the bytes later must copy them.
    m_stream.clear();
    m_server.update(timeAt(m_ticks), m_stream);
    // Nobody is connected to ask for anything.
    m_server.replies().clear();
    if (m_sink && !m_stream.empty()) {
        m_sink(m_stream);
    }
}

bool HeadlessGame::start(std::uint32_t seed, const Shared::NewGameSettings& settings)
{
    // The server needs the current frame time before the new game starts, as no frame has run for
    // it yet.
    m_server.setFrameTime(timeAt(m_ticks));
    m_server.startNewGame(settings, seed);
    if (m_server.simulation().world() == nullptr) {
        return false;
    }
    const std::uint32_t limit = m_server.rules().gameRules.stepLimit;
    // The run ahead takes a batch a frame; then one frame sends the world, and the game runs.
    const std::uint64_t batches = m_server.rules().gameRules.preSteps / kPreSimulationBatch + kMaxIdleFrames;
    // Goes on past the run ahead until no pause reason is left. With 640 steps ahead the bound is
    // 640 / 64 + 64 = 74 frames.
    for (std::uint64_t i = 0; i < batches && (m_server.preSimulating() || m_server.pauseReasons() != 0); ++i) {
        frame(std::uint64_t{limit} * std::max<std::uint64_t>(m_server.simulation().timer().stepLength(), 1));
    }
    // Taken after the run ahead, so what happened during it does not count as the game's own
    // doing.
    m_startStep = currentStep();
    m_startTally = m_server.tally();
    return !m_server.preSimulating() && m_server.pauseReasons() == 0 && m_server.simulation().world() != nullptr;
}

bool HeadlessGame::runSteps(std::uint32_t steps, const Progress& progress)
{
    if (m_server.simulation().world() == nullptr) {
        return false;
    }
    const std::uint32_t first = currentStep();
    // At least 1, or every frame would be owed nothing and the run would end as idle.
    const std::uint32_t limit = std::max<std::uint32_t>(m_server.rules().gameRules.stepLimit, 1);
    int idle = 0;
    std::uint32_t done = 0;
    while (done < steps) {
        // The most a frame may run, but no step beyond the last asked for: the step left in the
        // timer's backlog after each frame makes the next frame run exactly what it is owed.
        const std::uint32_t owed = std::min(limit, steps - done);
        frame(std::uint64_t{owed} * std::max<std::uint64_t>(m_server.simulation().timer().stepLength(), 1));
        // Checked again after each frame, because the update may have ended the game, and
        // currentStep would then have no world to speak of.
        if (m_server.simulation().world() == nullptr) {
            return false;
        }
        const std::uint32_t now = currentStep() - first;
        // Only frames in a row count: a single step sets the count back to 0.
        idle = now == done ? idle + 1 : 0;
        if (idle >= kMaxIdleFrames) {
            return false;
        }
        done = now;
        if (progress) {
            progress(std::min(done, steps), steps);
        }
    }
    return true;
}

WorldHealth HeadlessGame::health() const
{
    WorldHealth health;
    const Database::World* world = m_server.simulation().world();
    if (world == nullptr) {
        return health;
    }
    for (const auto& town : world->towns()) {
        if (!town) {
            continue;
        }
        if (const Database::TradeContainer* market = town->market()) {
            health.citizens += market->countValue();
        }
        health.businesses += static_cast<std::uint64_t>(
            std::count_if(town->buildings.begin(), town->buildings.end(), [](const auto& building) {
                return building && building->type < Database::BuildingType::kProductionCount;
            }));
    }
    for (const auto& trader : world->traders()) {
        if (!trader) {
            continue;
        }
        for (const auto& convoy : trader->convoys) {
            if (!convoy) {
                continue;
            }
            ++health.convoys;
            health.ships += convoy->ships().size();
            // A convoy without a cargo container still counts with its ships and adds no cargo.
            health.cargo += convoy->cargo() != nullptr ? convoy->cargo()->total() : 0;
        }
    }
    for (const auto& list : world->pirates().traders) {
        health.pirateClans += static_cast<std::uint64_t>(std::count_if(list.begin(), list.end(), [](const auto& trader) {
            // Of the traders in the pirate lists only those of the first pirate kind count as
            // clans.
            return trader && trader->kind == Database::Trader::kFirstPirateKind;
        }));
    }
    const WorldTally& now = m_server.tally();
    // The server's tally runs on from before the start, so 12 founded now and 9 at the start give
    // 3.
    health.businessesFounded = now.businessesFounded - m_startTally.businessesFounded;
    health.businessesClosed = now.businessesClosed - m_startTally.businessesClosed;
    health.seaBattles = now.seaBattles - m_startTally.seaBattles;
    health.townsFounded = now.townsFounded - m_startTally.townsFounded;
    return health;
}

} // namespace Server
