#pragma once
// A game on the server alone, with nobody connected: a new world from a seed, run ahead to its
// start day and then on, frame by frame, on a clock of its own. Each frame is given exactly the
// time of the most steps a frame may run (the rules' step limit): no frame waits for the wall
// clock, so the run goes as fast as the machine allows, yet the server steps exactly as in a game
// at its normal speed. The world depends on the seed and the steps run alone.
//
//     Server::ServerData server(rules);
//     server.setNavMap(&navMap);
//     server.setNames(&names);
//     Server::HeadlessGame game(server);
//     game.start(seed);
//     game.runDays(30);
#include "database/World/GameDate.h"
#include "server/Engine/ServerData.h"
#include "shared/NewGameSettings.h"
#include "shared/Sync/TimeInfo.h"

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

namespace Server {

// How the world stands: its citizens, businesses, convoys, ships, the cargo on all convoys and
// its pirate clans now, and what it did since the game started (after the run ahead): the
// businesses founded and closed, the sea battles begun and the towns founded.
struct WorldHealth {
    std::uint64_t citizens = 0;
    std::uint64_t businesses = 0;
    std::uint64_t businessesFounded = 0;
    std::uint64_t businessesClosed = 0;
    std::uint64_t convoys = 0;
    std::uint64_t ships = 0;
    std::uint64_t cargo = 0;
    std::uint64_t pirateClans = 0;
    std::uint64_t seaBattles = 0;
    std::uint64_t townsFounded = 0;

    // "14100 citizens, 552 businesses (3 founded, 40 closed), 80 convoys, 80 ships, 337 cargo,
    // 2 pirate clans, 1 sea battle, 0 towns founded"
    std::string text() const;
};

class HeadlessGame {
public:
    static constexpr std::uint64_t kTicksPerSecond = 1000000;
    // Frames in a row without a step after which a run gives up: the world stands still.
    static constexpr int kMaxIdleFrames = 64;

    // What a frame wrote for the clients.
    using StreamSink = std::function<void(std::span<const std::uint8_t>)>;
    // Steps run so far of those asked for.
    using Progress = std::function<void(std::uint32_t done, std::uint32_t total)>;

    // Initialises the server on the game's clock; the game ends with the object.
    explicit HeadlessGame(ServerData& server);
    ~HeadlessGame();
    HeadlessGame(const HeadlessGame&) = delete;
    HeadlessGame& operator=(const HeadlessGame&) = delete;

    // Each frame's stream goes there from now on (by default it is dropped).
    void setStreamSink(StreamSink sink) { m_sink = std::move(sink); }

    // A new game of the settings from the seed, run ahead until it starts. False when no world
    // was made or the run ahead does not end.
    bool start(std::uint32_t seed, const Shared::NewGameSettings& settings = {});
    // Runs the started game on for the steps, frame by frame, ending exactly after the last
    // one. False when the world stands still.
    bool runSteps(std::uint32_t steps, const Progress& progress = {});
    bool runDays(std::uint32_t days, const Progress& progress = {})
    {
        return runSteps(days * Database::GameDate::kStepsPerDay, progress);
    }

    ServerData& server() const { return m_server; }
    // The world's step when the game started (after the run ahead), and now.
    std::uint32_t startStep() const { return m_startStep; }
    std::uint32_t currentStep() const;
    std::uint64_t frames() const { return m_frames; }
    // The world's health now; what it did counts from the game's start. All zero without a world.
    WorldHealth health() const;

private:
    // One frame whose clock moved on by the ticks.
    void frame(std::uint64_t ticks);
    Shared::TimeInfo timeAt(std::uint64_t ticks) const;

    ServerData& m_server;
    StreamSink m_sink;
    std::vector<std::uint8_t> m_stream;
    std::uint64_t m_ticks = 0;
    std::uint64_t m_frames = 0;
    std::uint32_t m_startStep = 0;
    WorldTally m_startTally; // the server's tally when the game started
};

} // namespace Server
