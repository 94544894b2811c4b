// "/ini/client.ini": what the client shows besides the rule tables: the assets of quay walls,
// soldiers, treks and effects, the townsfolk and their walks, road widths, video files and the
// colours of selections, routes and the minimap.
#include "Files.h"
#include "IniText.h"

#include <array>
#include <string>
#include <vector>

namespace Worldgen {

namespace {

// The effect footprints in the order of their keys.
const std::array<const char*, 6> kFootprints = {"2x2", "3x3", "4x4", "6x2", "6x6", "6x10"};

// Used for the townsfolk lists and, nested in Animal, for the animals. Each value ends up under
// its own key, made from the walker's key and a suffix.
struct Walker {
    const char* asset;
    double speed; // relative to the citizens' speed
    double delta; // random spread of the speed
    int offset;   // animation frames skipped at the start, so that neighbours do not walk in step
};

// The position in the list becomes the number in the key, from Poor0 to Poor3. No key gives the
// length, so new walkers belong at the end if the existing numbers are to keep their meaning.
const std::vector<Walker> kPoor = {
    {"char_poor_man_0", 0.95, 0.1, 0},
    {"char_poor_man_1", 0.9, 0.15, 3},
    {"char_poor_woman_0", 0.9, 0.1, 5},
    {"char_poor_woman_1", 0.85, 0.1, 2},
};
const std::vector<Walker> kWealthy = {
    {"char_burgher_0", 1, 0.1, 0},
    {"char_burgher_1", 1, 0.1, 4},
    {"char_burgher_wife_0", 0.95, 0.1, 2},
    {"char_craftsman_0", 1.05, 0.15, 6},
};
const std::vector<Walker> kRich = {
    {"char_patrician_0", 0.9, 0.05, 0},
    {"char_patrician_1", 0.9, 0.05, 3},
    {"char_patrician_wife_0", 0.85, 0.05, 1},
};
// The protagonists' walkers: the routes below name them by their place in this list.
const std::vector<Walker> kSpecial = {
    {"char_priest", 0.8, 0, 0},    {"char_nightwatchman", 0.9, 0, 0}, {"char_alderman", 0.85, 0, 0},
    {"char_herald", 1.1, 0, 0},    {"char_physician", 1, 0, 0},
};
// Written with the prefix "Child", which keeps Child0 and Child1 apart from the "Children" share
// in the same section.
const std::vector<Walker> kChildren = {
    {"char_child_boy", 1.3, 0.2, 0},
    {"char_child_girl", 1.25, 0.2, 4},
};

struct Animal {
    const char* key;
    Walker walker;
    // 0 means that no Quota key is written at all, as for the rat and the rat catcher.
    double quota; // share of the townsfolk (dog and pig only)
};

const std::array<Animal, 4> kAnimals = {{
    {"Rat", {"animal_rat", 1.6, 0.3, 0}, 0},
    {"RatCatcher", {"char_ratcatcher", 0.9, 0, 0}, 0},
    {"Dog", {"animal_dog", 1.4, 0.3, 2}, 0.04},
    {"Pig", {"animal_pig", 0.7, 0.2, 1}, 0.03},
}};

struct Route {
    // Must lie between 0 and 4, as kSpecial has five entries; nothing checks it. Reordering that
    // list silently gives the routes to other figures.
    int special; // index into the protagonists' walkers
    const char* from;
    const char* to;
};

// A walker may have several routes: index 0, the priest, has two, which become Prot0 and Prot1.
// The route number is therefore not the walker's number.
const std::array<Route, 6> kRoutes = {{
    {0, "BLD_TOWN_CHURCH", "BLD_TOWN_MARKETHALL"},
    {0, "BLD_TOWN_CHAPEL", "BLD_TOWN_HOSPITAL"},
    {1, "BLD_DEFENSE_GATE", "BLD_TOWN_TOWNHALL"},
    {2, "BLD_TOWN_TOWNHALL", "BLD_TOWN_GUILD"},
    {3, "BLD_TOWN_TOWNHALL", "BLD_TOWN_SQUARE"},
    {4, "BLD_TOWN_HOSPITAL", "BLD_TOWN_MARKETHALL"},
}};

struct Colour {
    const char* key;
    // Four parts in the order red, green, blue, alpha, each from 0 to 1.
    std::vector<double> rgba;
};

const std::array<Colour, 13> kColours = {{
    {"SelectionConvoyMap", {1, 0.85, 0.2, 1}},
    {"SelectionConvoyTown", {1, 0.85, 0.2, 0.8}},
    {"SelectionShipTown", {0.3, 0.9, 0.3, 0.8}},
    {"SelectionShipBattle", {0.3, 0.9, 0.3, 1}},
    {"SelectionShipBattleTarget", {0.95, 0.2, 0.15, 1}},
    {"ConvoyRoute", {0.95, 0.9, 0.6, 0.7}},
    {"BattleTargetLine", {0.95, 0.3, 0.2, 0.6}},
    {"FogEpidemic", {0.45, 0.55, 0.25, 0.5}},
    {"MinimapPlayer", {0.15, 0.35, 1, 1}},
    {"MinimapRival", {0.9, 0.15, 0.1, 1}},
    {"MinimapTown", {1, 1, 1, 1}},
    {"MinimapHighlight", {0.2, 1, 1, 1}},
    {"ObjectHighlight", {1, 1, 0.4, 0.3}},
}};

// Event videos: one per kind of town event; the special events have their own cut.
constexpr int kEvents = 68;
// This count and those below only drive the loops in clientIni, which derive keys and file names
// from the running number. Raising one adds entries that name further video files.
constexpr int kSpecialEvents = 12;
constexpr int kCampaigns = 6;
constexpr int kTutorials = 8;
constexpr int kRivals = 8;

// Adds four keys per walker to the section opened last, so the caller has to open "Citizen" first.
// The second entry of kPoor gives Poor1 with char_poor_man_1, Poor1Speed 0.9, Poor1Delta 0.15 and
// Poor1Offset 3.
void walkers(IniText& ini, const char* key, const std::vector<Walker>& list)
{
    for (std::size_t i = 0; i < list.size(); ++i) {
        const std::string name = format("%s%zu", key, i);
        ini.key(name, list[i].asset);
        ini.keyReal(name + "Speed", list[i].speed);
        ini.keyReal(name + "Delta", list[i].delta);
        ini.key(name + "Offset", list[i].offset);
    }
}

} // namespace

std::string clientIni()
{
    IniText ini;
    ini.comment("Client presentation, written by scripts/worldgen.");
    ini.section("Assets");
    ini.key("quaywall", "town_quaywall");
    ini.key("Soldier", "char_soldier");
    ini.key("Ram", "siege_ram");
    ini.key("Trek", "cart_trek");
    ini.key("TrekOxen", "cart_trek_oxen");
    ini.key("TrekWm", "cart_trek_siege");
    // Three kinds times six footprints make 18 keys. The key keeps the capital letter and the
    // asset name is in lower case: ConstructionEffect2x2 names fx_construction_2x2.
    for (const char* kind : {"Construction", "Destruction", "Placement"}) {
        std::string lower = kind;
        // Shifts only the first letter, which works because each kind starts with an ASCII capital
        // and is lower case after it: 'C' is 67, and 67 - 65 + 97 is 99, 'c'.
        lower[0] = static_cast<char>(lower[0] - 'A' + 'a');
        for (const char* footprint : kFootprints) {
            ini.key(format("%sEffect%s", kind, footprint), format("fx_%s_%s", lower.c_str(), footprint));
        }
    }
    const std::array<const char*, 4> projectiles = {"proj_cannonball", "proj_chainshot", "proj_firepot", "proj_arrow"};
    // The number in the key is the place in the array, so the order of the projectiles matters:
    // Projectile0 is the cannonball and Projectile3 the arrow.
    for (std::size_t i = 0; i < projectiles.size(); ++i) {
        ini.key(format("Projectile%zu", i), projectiles[i]);
    }

    ini.section("Citizen");
    ini.comment("Speed and Max: walkers at full size of a town; the shares divide them.");
    ini.keyReal("Speed", 1);
    ini.keyReal("Max", 400);
    ini.keyReal("Faktor", 0.08);
    ini.keyReal("Children", 0.15);
    ini.keyReal("Special", 0.05);
    ini.keyReal("Beggars", 0.03);
    ini.keyReal("Market", 0.35);
    ini.key("MarketVisitsMin", 2);
    ini.key("MarketVisitsMax", 4);
    // Agrees with the values above: the beggars' share of 0.03 applied to a Max of 400 gives 12.
    // Keep this in mind when changing one of the three.
    ini.key("BeggarsMax", 12);
    walkers(ini, "Poor", kPoor);
    walkers(ini, "Wealthy", kWealthy);
    walkers(ini, "Rich", kRich);
    walkers(ini, "Special", kSpecial);
    walkers(ini, "Child", kChildren);
    for (const Animal& animal : kAnimals) {
        // Made a std::string so that the suffixes can be appended with +, which two char pointers
        // do not allow.
        const std::string key = animal.key;
        ini.key(key, animal.walker.asset);
        ini.keyReal(key + "Speed", animal.walker.speed);
        ini.keyReal(key + "Delta", animal.walker.delta);
        ini.key(key + "Offset", animal.walker.offset);
        if (animal.quota > 0) {
            ini.keyReal(key + "Quota", animal.quota);
        }
    }
    for (std::size_t i = 0; i < kRoutes.size(); ++i) {
        // Writes the number of the walker, not an asset name, so a reader has to look it up among
        // the Special keys: Prot2Asset is 1, which stands for Special1, the night watchman.
        ini.key(format("Prot%zuAsset", i), kRoutes[i].special);
        ini.key(format("Prot%zuFrom", i), kRoutes[i].from);
        ini.key(format("Prot%zuTo", i), kRoutes[i].to);
    }

    ini.section("Roads");
    ini.keyReal("TownRoadWidthScale", 8);
    ini.keyReal("TownRoadBorderFrac", 0.5);
    ini.keyReal("LandRouteWidthScale", 24);
    ini.keyReal("LandRouteBorderFrac", 0.4);

    ini.section("Videos");
    ini.key("Advisor", "video/advisor.vid");
    ini.key("Credits", "video/credits.vid");
    ini.key("Boot", "video/boot.vid");
    ini.key("Intro", "video/intro.vid");
    for (int rival = 0; rival < kRivals; ++rival) {
        for (int clip = 0; clip < 2; ++clip) {
            // Each rival has two clips, 0 for the greeting and 1 for the leave-taking: Rival3_1
            // names video/rival3_leave.vid.
            ini.key(format("Rival%d_%d", rival, clip),
                    format("video/rival%d_%s.vid", rival, clip == 0 ? "greet" : "leave"));
        }
    }
    // Comes from the same constant as the loop below, so the count and the Event keys cannot drift
    // apart. The other video groups are written without a count.
    ini.key("NumEvents", kEvents);
    for (int event = 0; event < kEvents; ++event) {
        // Padded to two digits, from Event00 to Event67; from 100 on the names would grow to
        // three.
        ini.key(format("Event%02d", event), format("video/event%02d.vid", event));
    }
    for (int event = 0; event < kSpecialEvents; ++event) {
        // Key and file name differ here: SpecialEvent00 names video/majorevent00.vid.
        ini.key(format("SpecialEvent%02d", event), format("video/majorevent%02d.vid", event));
    }
    for (int campaign = 0; campaign < kCampaigns; ++campaign) {
        ini.key(format("Campaign%02d", campaign), format("video/campaign%02d.vid", campaign));
    }
    for (int tutorial = 0; tutorial < kTutorials; ++tutorial) {
        ini.key(format("Tutorial%02d", tutorial), format("video/tutorial%02d.vid", tutorial));
    }

    ini.section("Colors");
    ini.comment("Red, green, blue, alpha.");
    for (const Colour& colour : kColours) {
        ini.keyReals(colour.key, colour.rgba);
    }
    return ini.text();
}

} // namespace Worldgen
