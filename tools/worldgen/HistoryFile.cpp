// "/ini/history.ini": the dated events of the world's history, with their texts for the string
// tables.
#include "Files.h"
#include "IniText.h"

#include <array>

namespace Worldgen {

namespace {

// One row of the history table. The texts are plain pointers to string literals, so copying a row
// copies no text.
struct Event {
    int day;
    int month;
    int year;
    std::vector<std::int64_t> campaigns; // none: every game
    int action;                          // -1 none
    int info;
    const char* german;
    const char* english;
};

// A row's position is its identity: it numbers both the section and the text id, so inserting or
// moving a row renumbers the ones after it. The rows are not sorted by date, as the last one, from
// 1352, shows. Keep the array size equal to the number of rows, since a missing row would leave
// null text pointers.
const std::array<Event, 9> kEvents = {{
    {1, 4, 1350, {}, -1, 1, "Die Kaufleute der Küste schließen sich zu einem Bund zusammen.",
     "The merchants of the coast join in a league."},
    {15, 6, 1351, {0}, -1, 0, "Ein harter Winter lässt die Kornpreise steigen.",
     "A hard winter drives up the price of grain."},
    {3, 9, 1353, {0, 1}, 2, 1, "Seeräuber sperren die Einfahrt in den Sund.",
     "Pirates close the entrance to the sound."},
    {20, 2, 1356, {}, -1, 0, "Die Städte des Bundes tagen zum ersten Mal gemeinsam.",
     "The towns of the league meet in a common diet for the first time."},
    {11, 11, 1358, {1}, 5, 1, "Der König im Norden verbietet den Handel mit dem Bund.",
     "The northern king forbids all trade with the league."},
    {1, 5, 1360, {1, 2}, -1, 0, "Der Handel mit dem Norden wird wieder erlaubt.",
     "Trade with the north is allowed again."},
    {24, 8, 1363, {}, 7, 1, "Eine Seuche breitet sich in den Hafenstädten aus.",
     "A plague spreads through the port towns."},
    {6, 12, 1370, {2}, -1, 1, "Der Friede des Bundes wird in allen Städten verkündet.",
     "The league's peace is proclaimed in every town."},
    {2, 7, 1352, {0}, 10, 1, "Der Fürst des Westens führt Krieg gegen seine Nachbarn.",
     "The lord of the west goes to war against his neighbours."},
}};

} // namespace

// Writes one section per row. Row 1, for instance, becomes [entry1] with Datum 15,6,1351, Text
// ID_HISTORY_01, Info 0 and Kampagne 0; it has no Aktion because its action is -1.
std::string historyIni()
{
    IniText ini;
    ini.comment("History entries, written by scripts/worldgen. Datum is day, month, year.");
    for (std::size_t n = 0; n < kEvents.size(); ++n) {
        const Event& event = kEvents[n];
        ini.section(format("entry%zu", n));
        ini.keyInts("Datum", {event.day, event.month, event.year});
        ini.key("Text", format("ID_HISTORY_%02zu", n));
        if (event.action >= 0) {
            ini.key("Aktion", event.action);
        }
        ini.key("Info", event.info);
        // An event for every game is marked by leaving the key out, not by an empty value.
        if (!event.campaigns.empty()) {
            ini.keyInts("Kampagne", event.campaigns);
        }
    }
    return ini.text();
}

// Builds the string table lines for one language. The id pattern must stay the same as in
// historyIni, or the Text keys there would point to no entry.
std::vector<std::string> historyTexts(bool german)
{
    std::vector<std::string> entries;
    for (std::size_t n = 0; n < kEvents.size(); ++n) {
        entries.push_back(format("ID_HISTORY_%02zu = %s", n, german ? kEvents[n].german : kEvents[n].english));
    }
    return entries;
}

} // namespace Worldgen
