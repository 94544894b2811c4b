// "/ini/subtitles.ini": when the lines of the tutorial videos, the intro, the advisor's tips,
// the rivals' clips and the credits are shown: start and end in seconds and the line's text id.
#include "Files.h"
#include "IniText.h"

#include <string>
#include <vector>

namespace Worldgen {

namespace {

constexpr int kTutorials = 8;
constexpr int kAdvisorTips = 16;
constexpr int kRivals = 8;

// Lines of equal length one after the other from the start, with a short pause between them.
void lines(IniText& ini, const std::string& section, const std::string& textPrefix, int count, double length)
{
    ini.section(section);
    double start = 0.5;
    for (int line = 0; line < count; ++line) {
        const double end = start + length;
        ini.key(format("Subtitle%02d", line),
                real(start) + ", " + real(end) + ", " + textPrefix + format("_%02d", line));
        start = end + 0.5;
    }
}

} // namespace

std::string subtitlesIni()
{
    IniText ini;
    ini.comment("Subtitles of the videos, written by scripts/worldgen: start, end (seconds), text id.");
    for (int tutorial = 0; tutorial < kTutorials; ++tutorial) {
        lines(ini, format("Tutorial%02d", tutorial), format("ID_SUB_TUTORIAL%02d", tutorial), 3 + tutorial % 3, 4.5);
    }
    lines(ini, "Intro", "ID_SUB_INTRO", 6, 5);
    ini.section("AdvisorTip");
    for (int tip = 0; tip < kAdvisorTips; ++tip) {
        ini.key(format("Subtitle%02d", tip), format("0.25, 6, ID_SUB_ADVISOR_TIP%02d", tip));
    }
    for (int rival = 0; rival < kRivals; ++rival) {
        lines(ini, format("Rival%02d", rival), format("ID_SUB_RIVAL%02d", rival), 2, 3.5);
    }
    // The credits' written lines: where the GUI's icons come from and under which licence.
    lines(ini, "Credits", "ID_SUB_CREDITS", 3, 5);
    return ini.text();
}

} // namespace Worldgen
