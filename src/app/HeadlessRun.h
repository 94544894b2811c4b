#pragma once
#include "core/WideString.h"

#include <cstdint>
#include <cstdio>
#include <string>

namespace Integration {
class Saves;
}

namespace Server {
class ServerData;
}

namespace Shared {
class DataMgr;
class NavMap;
} // namespace Shared

namespace App {

class CoreSession;
struct CommandLine;

// The program's run without a mode, once the rule tables and the navigation map are in: a new free
// game of the bundled rules on a server of its own (with the session's name manager), from the
// command line's seed (or one from the clock, printed so that "-seed" repeats the run), run ahead
// to its start and then on for the command line's game days as fast as the machine allows, with
// its progress shown; the world is then saved among the user's saved games (saveHeadlessGame)
// and summed up. 0 when all went well; otherwise 1, with the reason on stderr.
int runHeadless(CoreSession& session, const CommandLine& commandLine, const Shared::DataMgr& rules,
                const Shared::NavMap& navMap);

// The saved game of a run of the seed: the file "headless<seed>.vls" in the saved games' folder
// ("/user/savegames"), which the game's load list shows as "headless <seed>".
std::string headlessSaveFileName(std::uint32_t seed);
Core::WideString headlessSaveDisplayName(std::uint32_t seed);

// Saves the server's world as the run's saved game through the save service, in the form the
// client gives a game the server saved for it (the same container and description; a run has no
// player, so the emblem is the first), and waits until the file is written whole. Empty on
// success, otherwise what failed; a failed save leaves an older file of the name as it was.
std::string saveHeadlessGame(Integration::Saves& saves, Server::ServerData& server, std::uint32_t seed);

// The progress of a long job on its own line: on a terminal one line, rewritten in place as the
// share grows; otherwise a new line at each further tenth.
class ProgressLine {
public:
    ProgressLine(std::FILE* out, bool terminal) : m_out(out), m_terminal(terminal) {}
    ~ProgressLine() { finish(); }
    ProgressLine(const ProgressLine&) = delete;
    ProgressLine& operator=(const ProgressLine&) = delete;

    // `days` of `total` done.
    void update(std::uint32_t days, std::uint32_t total);
    // Ends the terminal's line.
    void finish();

private:
    std::FILE* m_out;
    bool m_terminal;
    bool m_open = false;         // a terminal line is waiting for its end
    std::int32_t m_shown = -1;   // the last percentage (terminal) or tenth shown
};

} // namespace App
