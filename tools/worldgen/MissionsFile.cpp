// "/ini/missions.ini": every kind of mission, where it is offered, how long it shows and runs,
// how long the offer rests afterwards, how many may run at once and the rank it asks for.
#include "Files.h"
#include "IniText.h"

#include <array>

namespace Worldgen {

namespace {

struct Kind {
    const char* name;
    const char* category;
    const char* logic; // null: the mission's own name
    int displayDays;
    int runDays;
    int idleDays;
    int maxCount;
    int minRank;
};

const std::array<Kind, 28> kKinds = {{
    {"TM01", "MCAT_TAVERN", nullptr, 10, 40, 5, 3, 0},
    {"TM02", "MCAT_TAVERN", nullptr, 10, 30, 5, 2, 1},
    {"TM03", "MCAT_TAVERN", "TM01", 8, 60, 10, 1, 2},
    {"RM00", "MCAT_TOWNHALL", nullptr, 14, 60, 20, 1, 0},
    {"RM01", "MCAT_TOWNHALL", nullptr, 14, 90, 30, 1, 2},
    {"RM10", "MCAT_TOWNHALL", nullptr, 20, 120, 60, 1, 4},
    {"GM00", "MCAT_GUILD", nullptr, 20, 90, 30, 1, 3},
    {"GM01", "MCAT_GUILD", nullptr, 20, 90, 30, 1, 3},
    {"GM04", "MCAT_GUILD", nullptr, 20, 120, 45, 1, 4},
    {"GM07", "MCAT_GUILD", nullptr, 15, 60, 30, 1, 4},
    {"GM08", "MCAT_GUILD", nullptr, 15, 60, 30, 1, 5},
    {"GM10", "MCAT_GUILD", nullptr, 20, 180, 90, 1, 5},
    {"GM11", "MCAT_GUILD", "GM10", 20, 180, 90, 1, 5},
    {"GM12", "MCAT_GUILD", nullptr, 20, 120, 60, 1, 6},
    {"GM13", "MCAT_GUILD", nullptr, 20, 120, 60, 1, 6},
    {"GM15", "MCAT_GUILD", nullptr, 30, 240, 120, 1, 6},
    {"GM16", "MCAT_GUILD", nullptr, 30, 240, 120, 1, 7},
    {"GM17", "MCAT_GUILD", "GM16", 30, 240, 120, 1, 7},
    {"GM18", "MCAT_GUILD", nullptr, 30, 180, 90, 1, 7},
    {"GM21", "MCAT_GUILD", nullptr, 40, 360, 180, 1, 8},
    {"GM22", "MCAT_GUILD", nullptr, 40, 360, 180, 1, 8},
    {"KM06", "MCAT_SOVEREIGN", nullptr, 30, 120, 60, 1, 5},
    {"KM07", "MCAT_SOVEREIGN", nullptr, 30, 180, 90, 1, 7},
    {"CM00", "MCAT_CAMPAIGN", nullptr, 0, 0, 0, 1, 0},
    {"SM00", "MCAT_TREASURE", nullptr, 5, 90, 0, 2, 0},
    {"SM01", "MCAT_TREASURE", "SM00", 5, 120, 0, 1, 3},
    // The hunt a found treasure map starts: offered to the finder alone, at any rank.
    {"TM00", "MCAT_TREASURE", nullptr, 0, 60, 0, 4, 0},
    // The scenario of reputation: a year to win the home town over. Its run also sets the first
    // election of the scenario's town.
    {"CM03", "MCAT_CAMPAIGN", nullptr, 0, 365, 0, 1, 0},
}};

} // namespace

std::string missionsIni()
{
    IniText ini;
    ini.comment("Mission kinds, written by scripts/worldgen. Days are game days.");
    for (std::size_t n = 0; n < kKinds.size(); ++n) {
        const Kind& kind = kKinds[n];
        ini.section(format("Mission%zu", n));
        ini.key("Name", kind.name);
        if (kind.logic != nullptr) {
            ini.key("Logic", kind.logic);
        }
        ini.key("Category", kind.category);
        ini.key("DisplayDuration", kind.displayDays);
        ini.key("MissionDuration", kind.runDays);
        ini.key("IdleTime", kind.idleDays);
        ini.key("MaxCount", kind.maxCount);
        ini.key("MinRank", kind.minRank);
    }
    return ini.text();
}

} // namespace Worldgen
