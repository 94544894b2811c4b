#pragma once
#include <cstdint>
#include <cstdio>
#include <string>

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
// its progress shown; the world is then saved as a saved game to "/user/headless/<seed>.world"
// and summed up. 0 when all went well; otherwise 1, with the reason on stderr.
int runHeadless(CoreSession& session, const CommandLine& commandLine, const Shared::DataMgr& rules,
                const Shared::NavMap& navMap);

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
