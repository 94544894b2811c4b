/*
 * Builds the whole sound set in memory: the ini text, the project and bank texts and the
 * synthesised WAV files, as one map from relative path to content. Fixed tables of samples and
 * events come first; the event table is then widened from the path lists of the client headers.
 * One speech list feeds both the ini keys and each language's events, so the two sides agree.
 * Plain strings tie the outputs together: an event path must read the same in ini and project, a
 * sample file the same in project, bank and map. soundSet drives it all, and the caller does the
 * writing.
 */
#include "SoundSet.h"

#include "Synth.h"
#include "client/Sound/SoundDataMgr.h"
#include "client/Sound/SoundEventPaths.h"

#include <cstdio>
#include <set>
#include <string_view>
#include <vector>

namespace Soundgen {

namespace {

using Client::SoundDataMgr;

// Written into the ini as "Project" and used as the output file name, so both change together.
constexpr const char* kProject = "vl.fev";
constexpr const char* kBank = "vl.fsb";
// Goes into the ini only. soundSet spells the folder "sound/" itself, so a change here needs the
// same change there.
constexpr const char* kMediaPath = "/sound/";
// Numbers of the speech lists (the client's video lists have as many entries).
constexpr int kCampaignSpeech = 8;
constexpr int kScenarioSpeech = 8;
constexpr int kTipSpeech = 16;
constexpr int kTutorialSpeech = 8;
// Also written to the ini as "NumEvents"; the special events are not part of that number. Raising
// a speech count adds keys and events but no WAV files, because the lines of one kind share a
// sample.
constexpr int kEventSpeech = 68;
constexpr int kSpecialEventSpeech = 12;

// A sample file under "/sound" and how it is made.
struct Sample {
    // Relative to the media path, with no leading slash. soundSet puts "sound/" in front to get
    // the output name.
    std::string file;
    Recipe recipe;
};

// One event element of the project. The path is its identity: the ini refers to the event by it,
// and commonEvents keeps it unique.
struct Event {
    std::string path;
    std::string category;
    std::string sample;      // file relative to the media path
    // Independent of the WAV's real duration: the sea theme states 45000 over a sample of 150 ms.
    std::uint32_t lengthMs;  // 0: the sample's length
    bool loop;
    bool spatial;
    std::vector<std::string> parameters; // "name min max"
};

// The partials share the level equally, since synthesise divides each by their number. A looped
// chord needs frequencies that are multiples of 1000 / lengthMs, or its end would not meet its
// start: at 100 ms, 330 Hz makes exactly 33 periods.
Recipe chord(std::uint32_t lengthMs, std::vector<std::uint32_t> frequencies, bool loop, std::uint32_t level = 9000)
{
    Recipe recipe;
    recipe.kind = Recipe::Kind::Chord;
    recipe.lengthMs = lengthMs;
    recipe.loop = loop;
    recipe.frequencies = std::move(frequencies);
    recipe.level = level;
    return recipe;
}

// Each step of smoothing halves the share of new noise that enters the low-pass, giving a duller
// sound. synthesise brings the result back to full scale before applying the level, so smoothing
// does not make a sample quieter at its peak. A different seed gives a different noise pattern,
// and the same seed the same bytes on every run.
Recipe noise(std::uint32_t lengthMs, std::uint32_t smoothing, std::uint32_t seed, bool loop, std::uint32_t level = 9000)
{
    Recipe recipe;
    recipe.kind = Recipe::Kind::Noise;
    recipe.lengthMs = lengthMs;
    recipe.smoothing = smoothing;
    recipe.seed = seed;
    recipe.loop = loop;
    recipe.level = level;
    return recipe;
}

Recipe voice(std::uint32_t lengthMs, std::uint32_t frequency)
{
    // The loop flag keeps its default of false, so a voice is shaped by the one-shot envelope and
    // its frequency need not fit a whole number of periods into the length.
    Recipe recipe;
    recipe.kind = Recipe::Kind::Voice;
    recipe.lengthMs = lengthMs;
    recipe.frequencies = {frequency};
    recipe.level = 10000;
    return recipe;
}

// The common samples: loops last 100 ms (frequencies in steps of 10 Hz), one-shots 60 to 150 ms.
const std::vector<Sample>& commonSamples()
{
    // Built on the first call and then shared by reference; soundSet makes its own copy before
    // adding a language's speech samples.
    static const std::vector<Sample> samples = {
        {"music/menu_theme.wav", chord(100, {220, 270, 330}, true)},
        {"music/sea_theme.wav", chord(150, {196, 247, 294}, false)},
        {"music/sea_jingles.wav", chord(100, {330, 440}, true, 6000)},
        {"music/town_theme.wav", chord(150, {262, 330, 392}, false)},
        {"music/town_jingles.wav", chord(100, {300, 370}, true, 6000)},
        {"music/town_region.wav", chord(150, {247, 311, 370}, false)},
        {"music/town_battle.wav", chord(150, {110, 165, 220}, false)},
        {"music/sea_battle.wav", chord(100, {110, 130, 160}, true)},
        {"atmo/sea_waves.wav", noise(100, 6, 11, true, 5000)},
        {"atmo/sea_wind.wav", noise(100, 4, 12, true, 3000)},
        {"atmo/town_day.wav", noise(100, 5, 13, true, 4000)},
        {"atmo/battle.wav", noise(100, 6, 14, true, 5000)},
        {"atmo/pray.wav", chord(150, {196, 294}, false, 6000)},
        {"buildings/workshop.wav", noise(100, 3, 21, true, 4000)},
        {"buildings/bustle.wav", noise(100, 4, 22, true, 4000)},
        {"buildings/water.wav", noise(100, 2, 23, true, 3000)},
        {"buildings/fortress.wav", noise(100, 6, 24, true, 3000)},
        {"buildings/trade.wav", chord(100, {150, 220}, true, 3000)},
        {"buildings/inside.wav", noise(100, 5, 25, true, 3000)},
        {"buildings/build.wav", noise(120, 2, 26, false)},
        {"buildings/bell.wav", chord(150, {523, 659, 784}, false, 7000)},
        {"battle/cannon.wav", noise(150, 5, 31, false, 14000)},
        {"battle/hit.wav", noise(100, 3, 32, false, 12000)},
        {"battle/blade.wav", noise(60, 1, 33, false, 9000)},
        {"battle/arrow.wav", noise(80, 0, 34, false, 7000)},
        {"battle/splash.wav", noise(120, 4, 35, false, 9000)},
        {"battle/cheer.wav", noise(150, 2, 36, false, 8000)},
        {"battle/fire.wav", noise(100, 3, 37, true, 6000)},
        {"battle/rumble.wav", noise(100, 7, 38, true, 8000)},
        {"gui/click.wav", chord(60, {880}, false, 8000)},
        {"gui/hover.wav", chord(60, {1320}, false, 4000)},
        {"gui/bell.wav", chord(150, {660, 990}, false, 7000)},
        {"gui/parchment.wav", noise(100, 1, 41, false, 5000)},
        {"gui/popup.wav", chord(100, {523, 784}, false, 7000)},
        {"gui/up.wav", chord(100, {660, 880}, false, 7000)},
        {"gui/down.wav", chord(100, {440, 330}, false, 7000)},
    };
    return samples;
}

// The speech samples of a language: the advisor, the rivals, the game events and the narrator;
// each language speaks at a pitch of its own.
std::vector<Sample> speechSamples(std::string_view language, std::size_t index)
{
    // Index 0 gives 110 Hz and index 1 gives 130 Hz. The other speakers are integer fractions of
    // it, rounded down: for 110 the rival gets 82, the event voice 137 and the narrator 73.
    const std::uint32_t pitch = 110 + 20 * static_cast<std::uint32_t>(index);
    const std::string folder = std::string(language) + "/speech/";
    // The four base names must match the sample names in speech(), because soundSet rebuilds these
    // file names from them when it makes the events.
    return {{folder + "advisor.wav", voice(150, pitch)},
            {folder + "rival.wav", voice(150, pitch * 3 / 4)},
            {folder + "event.wav", voice(120, pitch * 5 / 4)},
            {folder + "narrator.wav", voice(150, pitch * 2 / 3)}};
}

std::string lowerFirst(std::string text)
{
    // Changes ASCII capitals only and leaves an empty text or any other first character as it is.
    if (!text.empty() && text[0] >= 'A' && text[0] <= 'Z') {
        text[0] = static_cast<char>(text[0] - 'A' + 'a');
    }
    return text;
}

// Both numbers are always passed; a pattern with one placeholder ignores the second. "%02d" is a
// minimum width, so 3 gives "03" and 100 gives "100".
std::string format(const char* pattern, int a, int b = 0)
{
    // Longer results would be cut to 95 characters, which for a path or key means a wrong name, so
    // patterns must stay well below that.
    char text[96];
    std::snprintf(text, sizeof text, pattern, a, b);
    return text;
}

// The loop of a building type code, named after its [Buildings] key.
std::string buildingLoop(std::size_t code) { return "vl/town/buildings/" + lowerFirst(SoundDataMgr::kBuildingKeys[code]) + "Loop"; }

// Picks one of five shared samples by type code. The tests run from top to bottom, and what none
// of them catches (19, 20, 22 to 34 and 37 to 40) gets the bustle sample.
std::string buildingSample(std::size_t code)
{
    if (code < 19) {
        return "buildings/workshop.wav";
    }
    if (code == 35 || code == 36 || code == 21) {
        return "buildings/water.wav";
    }
    if (code >= 41 && code <= 46) {
        return "buildings/fortress.wav";
    }
    if (code >= 47) {
        return "buildings/trade.wav";
    }
    return "buildings/bustle.wav";
}

// Every event but the speech, in a fixed order.
std::vector<Event> commonEvents()
{
    // The texts are taken apart again by projectText, so each must keep the form of a name and two
    // integers separated by blanks.
    const std::vector<std::string> none;
    const std::vector<std::string> region = {"region 0 8"};
    const std::vector<std::string> season = {"season 0 1"};
    std::vector<Event> events = {
        {"vl/menu/music/theme", "music", "music/menu_theme.wav", 0, true, false, none},
        {"vl/sea/music/theme", "music", "music/sea_theme.wav", 45000, false, false, none},
        {"vl/sea/music/passive_jingles", "music", "music/sea_jingles.wav", 0, true, false, none},
        {"vl/town/music/theme", "music", "music/town_theme.wav", 45000, false, false, region},
        {"vl/town/music/passive_jingles", "music", "music/town_jingles.wav", 0, true, false, region},
        {"vl/town/music/region", "music", "music/town_region.wav", 30000, false, false, region},
        {"vl/town/music/battle", "music", "music/town_battle.wav", 60000, false, false, none},
        {"vl/battle/music/theme", "music", "music/sea_battle.wav", 0, true, false, none},
        {"vl/sea/atmo/waves", "atmo", "atmo/sea_waves.wav", 0, true, false, season},
        {"vl/sea/atmo/wind", "atmo", "atmo/sea_wind.wav", 0, true, false, season},
        {"vl/town/atmo/day", "atmo", "atmo/town_day.wav", 0, true, false, season},
        {"vl/battle/atmo/ambienceLoop", "atmo", "atmo/battle.wav", 0, true, false, season},
        {"vl/town/atmo/pray", "atmo", "atmo/pray.wav", 0, false, true, none},
        {"vl/town/buildings/build", "fx", "buildings/build.wav", 0, false, true, none},
        {"vl/town/buildings/takeDown", "fx", "battle/hit.wav", 0, false, true, none},
        {"vl/town/buildings/kircheRand", "fx", "buildings/bell.wav", 0, false, true, none},
    };
    // Paths already taken. The table above goes in first, so its hand-set category, sample and
    // parameters win over whatever the loops below would give the same path.
    std::set<std::string> named;
    for (const Event& event : events) {
        named.insert(event.path);
    }
    // The building loops, one per key.
    for (std::size_t code = 0; code < SoundDataMgr::kBuildingTypeCount; ++code) {
        // The null test must come first, because buildingLoop makes a string of the key. Codes
        // that share a key yield one event, with the sample of the lowest such code.
        if (SoundDataMgr::kBuildingKeys[code] != nullptr && named.insert(buildingLoop(code)).second) {
            events.push_back({buildingLoop(code), "atmo", buildingSample(code), 0, true, true, none});
        }
    }
    // Adds a path from the header lists unless it is taken. Whether it loops is read from the path
    // itself: an ending of "Loop" sets the flag, whichever sample was chosen.
    const auto add = [&](std::string_view path, const char* category, const char* sample, bool spatial) {
        const std::string text(path);
        if (named.insert(text).second) {
            events.push_back({text, category, sample, 0, text.ends_with("Loop"), spatial, none});
        }
    };
    for (const char* path : Client::SoundEventPaths::kTown) {
        add(path, "atmo", "buildings/inside.wav", false);
    }
    for (const char* path : Client::SoundEventPaths::kBattle) {
        const std::string_view name(path);
        // The first match wins, so the order is a ranking: a path with both "cannon" and "Water"
        // sounds as a cannon, and one with "fire" that ends in "Loop" gets the fire sample, not
        // the rumble. The searches are case-sensitive and cover the whole path, folders included.
        const char* sample = name.find("cannon") != std::string_view::npos || name.find("shotOne") != std::string_view::npos
                                 ? "battle/cannon.wav"
                             : name.find("Water") != std::string_view::npos || name.find("sinking") != std::string_view::npos
                                 ? "battle/splash.wav"
                             : name.find("sword") != std::string_view::npos || name.find("die") != std::string_view::npos
                                 ? "battle/blade.wav"
                             : name.find("Arrow") != std::string_view::npos || name.find("Bolt") != std::string_view::npos
                                 ? "battle/arrow.wav"
                             : name.find("cheer") != std::string_view::npos ? "battle/cheer.wav"
                             : name.find("fire") != std::string_view::npos  ? "battle/fire.wav"
                             : name.ends_with("Loop")                       ? "battle/rumble.wav"
                                                                            : "battle/hit.wav";
        add(path, "fx", sample, true);
    }
    for (const char* path : Client::SoundEventPaths::kGui) {
        const std::string_view name(path);
        // Ranked in the same way: a path with both "hover" and "bell" gets the hover sound, and a
        // path without a known word falls back to the click.
        const char* sample = name.find("hover") != std::string_view::npos     ? "gui/hover.wav"
                             : name.find("bell") != std::string_view::npos    ? "gui/bell.wav"
                             : name.find("parchment") != std::string_view::npos ? "gui/parchment.wav"
                             : name.find("popup") != std::string_view::npos || name.find("window") != std::string_view::npos
                                 ? "gui/popup.wav"
                             : name.find("negative") != std::string_view::npos || name.find("Sub") != std::string_view::npos ||
                                       name.find("attacked") != std::string_view::npos
                                 ? "gui/down.wav"
                             : name.find("signal") != std::string_view::npos ? "gui/up.wav"
                                                                             : "gui/click.wav";
        add(path, "fx", sample, false);
    }
    return events;
}

// The speech events of a language, with the keys of "/ini/sound.ini" that name them.
struct Speech {
    // iniText opens a new header each time this changes from one entry to the next.
    std::string section;
    std::string key;
    std::string path;
    std::string sample; // advisor, rival, event or narrator
};

// Lists each spoken line once, without a language. Entries of one section must stay together, or
// the ini would get the same header twice. With no towns the per-town hints are simply left out.
std::vector<Speech> speech(std::size_t townCount)
{
    std::vector<Speech> all = {
        {"Advisor", "Notification", "vl/video/voices/advisor/notification", "advisor"},
        {"Advisor", "HintConvoy", "vl/video/voices/advisor/hintConvoy", "advisor"},
        {"Advisor", "HintTown", "vl/video/voices/advisor/hintTown", "advisor"},
    };
    for (std::size_t town = 0; town < townCount; ++town) {
        for (int hint = 0; hint < static_cast<int>(SoundDataMgr::kHintsPerTown); ++hint) {
            const int t = static_cast<int>(town);
            // Town 3 with hint 0 gives the key "HintTown03_0" and the path
            // "vl/video/voices/hints/town03_0". Both numbers count from 0.
            all.push_back({"Advisor", format("HintTown%02d_%d", t, hint),
                           format("vl/video/voices/hints/town%02d_%d", t, hint), "advisor"});
        }
    }
    for (int i = 0; i < kCampaignSpeech; ++i) {
        all.push_back({"Advisor", format("Campaign%02d", i), format("vl/video/voices/campaign/%02d", i), "advisor"});
    }
    for (int i = 0; i < kScenarioSpeech; ++i) {
        all.push_back({"Advisor", format("Scenario%02d", i), format("vl/video/voices/scenario/%02d", i), "advisor"});
    }
    for (int i = 0; i < kTipSpeech; ++i) {
        all.push_back({"Advisor", format("Tip%02d", i), format("vl/video/voices/tips/%02d", i), "advisor"});
    }
    for (int rival = 0; rival < static_cast<int>(SoundDataMgr::kRivalCount); ++rival) {
        for (int key = 0; key < static_cast<int>(SoundDataMgr::kRivalKeyCount); ++key) {
            all.push_back({"Rival", format("Rival%d_K%02d", rival, key),
                           format("vl/video/voices/rivals/rival%d_%02d", rival, key), "rival"});
        }
    }
    all.push_back({"Videos", "Credits", "vl/video/voices/credits", "narrator"});
    all.push_back({"Videos", "Intro", "vl/video/voices/intro", "narrator"});
    all.push_back({"Videos", "Boot", "vl/video/voices/boot", "narrator"});
    for (int i = 0; i < kEventSpeech; ++i) {
        all.push_back({"Events", format("Event%02d", i), format("vl/video/voices/events/%02d", i), "event"});
    }
    for (int i = 0; i < kSpecialEventSpeech; ++i) {
        all.push_back({"Events", format("SpecialEvent%02d", i), format("vl/video/voices/specialevents/%02d", i), "event"});
    }
    for (int i = 0; i < kTutorialSpeech; ++i) {
        all.push_back({"Tutorial", format("Tutorial%02d", i), format("vl/video/voices/tutorial/%02d", i), "advisor"});
    }
    return all;
}

// Cuts the last part off: "vl/sea/music/theme" gives "vl/sea/music". A path without a slash would
// be its own group.
std::string groupOf(const std::string& path) { return path.substr(0, path.rfind('/')); }

// Declares the groups in a first pass, so that each stands before the events that name it. Only
// direct parents are listed: "vl/sea/music" gets an entry, but "vl/sea" gets none on its account.
// Texts go into the attributes unescaped, so paths and names must not contain quotes, ampersands
// or angle brackets.
std::string projectText(const std::vector<Event>& events)
{
    std::string text = "<!-- Written by tools/soundgen: the game's sound events. -->\n<project name=\"vl\">\n";
    std::set<std::string> groups;
    for (const Event& event : events) {
        if (groups.insert(groupOf(event.path)).second) {
            text += "  <group path=\"" + groupOf(event.path) + "\"/>\n";
        }
    }
    for (const Event& event : events) {
        text += "  <event path=\"" + event.path + "\" category=\"" + event.category + "\" group=\"" + groupOf(event.path) +
                "\" sample=\"" + event.sample + "\"";
        if (event.lengthMs != 0) {
            text += " length=\"" + std::to_string(event.lengthMs) + "\"";
        }
        text += std::string(" loop=\"") + (event.loop ? "1" : "0") + "\" spatial=\"" + (event.spatial ? "1" : "0") + "\"";
        if (event.parameters.empty()) {
            text += "/>\n";
            continue;
        }
        text += ">\n";
        for (const std::string& parameter : event.parameters) {
            char name[32];
            int minimum = 0;
            int maximum = 0;
            // "region 0 8" gives the name "region", minimum 0 and maximum 8. The width of 31
            // leaves room for the terminator in the buffer of 32.
            std::sscanf(parameter.c_str(), "%31s %d %d", name, &minimum, &maximum);
            text += "    <parameter name=\"" + std::string(name) + "\" min=\"" + std::to_string(minimum) + "\" max=\"" +
                    std::to_string(maximum) + "\"/>\n";
        }
        text += "  </event>\n";
    }
    return text + "</project>\n";
}

std::string bankText(const std::vector<Sample>& samples)
{
    std::string text = "<!-- Written by tools/soundgen: the sample files of the project. -->\n<bank>\n";
    for (const Sample& sample : samples) {
        text += "  <sample file=\"" + sample.file + "\"/>\n";
    }
    return text + "</bank>\n";
}

// townCount only sets how many advisor hint keys are written. The "TownCount = 1" below is a fixed
// text and does not follow it.
std::string iniText(std::size_t townCount)
{
    std::string text = "; The client's sound data, written by tools/soundgen.\n\n";
    text += "[Init]\nActivateSound = true\nProject = " + std::string(kProject) + "\nMediaPath = " + kMediaPath +
            "\nTownCount = 1\nMaxVirtualChannels = 64\nMin2DSoftwareChannels = 0\nMax2DSoftwareChannels = 32\n"
            "Min3DHardwareChannels = 0\nMax3DHardwareChannels = 32\n\n";
    // Takes the count from the list itself, so "EventCount" and the numbered keys, which start at
    // 0, cannot drift apart.
    const auto atmo = [&](const char* section, const char* group, std::vector<const char*> events) {
        text += "[" + std::string(section) + "]\nEventGroup = " + group + "\nFadeIn = 3\nFadeOut = 3\nEventCount = " +
                std::to_string(events.size()) + "\n";
        for (std::size_t i = 0; i < events.size(); ++i) {
            text += "Event" + std::to_string(i) + " = " + events[i] + "\n";
        }
        text += "\n";
    };
    atmo("AtmoTown0", "vl/town/atmo", {"vl/town/atmo/day"});
    atmo("AtmoSea", "vl/sea/atmo", {"vl/sea/atmo/waves", "vl/sea/atmo/wind"});
    atmo("AtmoBattle", "vl/battle/atmo", {"vl/battle/atmo/ambienceLoop"});

    text += "[Buildings]\nDefault = vl/town/buildings/build\nEventGroup = vl/town/buildings\nGroupIndex = 0\n";
    // The same null and duplicate tests as in commonEvents, so each building path written here has
    // an event in the project. The key keeps its spelling; only the path starts in lower case.
    std::set<std::string> keys;
    for (std::size_t code = 0; code < SoundDataMgr::kBuildingTypeCount; ++code) {
        const char* key = SoundDataMgr::kBuildingKeys[code];
        if (key != nullptr && keys.insert(key).second) {
            text += std::string(key) + " = " + buildingLoop(code) + "\n";
        }
    }
    text += "\n";

    struct Music {
        const char* delay;
        const char* fadeIn;
        const char* fadeOut;
        std::vector<const char*> events;
    };
    // Matched to kMusicSections by index, so the order here must follow that array. If the record
    // count grows, a record has to be added: one left out would hold null pointers, which the
    // joining below cannot take.
    const Music music[SoundDataMgr::kMusicRecordCount] = {
        {"0", "2", "2", {"vl/menu/music/theme"}},
        {"20", "4", "3", {"vl/sea/music/theme", "vl/sea/music/passive_jingles"}},
        {"15", "4", "3", {"vl/town/music/theme", "vl/town/music/passive_jingles", "vl/town/music/region"}},
        {"2", "2", "3", {"vl/town/music/battle", "vl/town/music/theme"}},
        {"1", "2", "3", {"vl/battle/music/theme"}},
    };
    for (std::size_t i = 0; i < SoundDataMgr::kMusicRecordCount; ++i) {
        text += "[" + std::string(SoundDataMgr::kMusicSections[i]) + "]\nDelay = " + music[i].delay +
                "\nFadeIn = " + music[i].fadeIn + "\nFadeOut = " + music[i].fadeOut +
                "\nEventCount = " + std::to_string(music[i].events.size()) + "\n";
        for (std::size_t e = 0; e < music[i].events.size(); ++e) {
            text += "Event" + std::to_string(e) + " = " + music[i].events[e] + "\n";
        }
        text += "\n";
    }

    std::string section;
    for (const Speech& each : speech(townCount)) {
        // The blank line goes in front of each header but the first, since the music records
        // already end with one.
        if (each.section != section) {
            if (!section.empty()) {
                text += "\n";
            }
            section = each.section;
            text += "[" + section + "]\n";
            if (section == "Events") {
                text += "NumEvents = " + std::to_string(kEventSpeech) + "\n";
            }
        }
        text += each.key + " = " + each.path + "\n";
    }
    return text;
}

} // namespace

// Writes the common set first and then one set per language. The map is keyed by output name, so
// two samples with the same file name would leave only the later one.
Files soundSet(std::size_t townCount)
{
    Files files;
    files["ini/sound.ini"] = iniText(townCount);

    const std::vector<Event> common = commonEvents();
    files["sound/" + std::string(kProject)] = projectText(common);
    files["sound/" + std::string(kBank)] = bankText(commonSamples());
    for (const Sample& sample : commonSamples()) {
        files["sound/" + sample.file] = synthesise(sample.recipe);
    }

    // A language's project and bank are complete in themselves: they repeat the common entries and
    // add the speech. The common WAV files are not made again, as sample names count from "sound/"
    // in both cases.
    for (std::size_t index = 0; index < std::size(kLanguages); ++index) {
        const std::string language = kLanguages[index];
        const std::vector<Sample> own = speechSamples(language, index);
        std::vector<Event> events = common;
        for (const Speech& each : speech(townCount)) {
            // All lines of a kind point to one file: each advisor line in "dede" plays
            // "dede/speech/advisor.wav".
            events.push_back({each.path, "speech", language + "/speech/" + each.sample + ".wav", 0, false, false, {}});
        }
        std::vector<Sample> samples = commonSamples();
        samples.insert(samples.end(), own.begin(), own.end());
        files["sound/" + language + "/" + kProject] = projectText(events);
        files["sound/" + language + "/" + kBank] = bankText(samples);
        for (const Sample& sample : own) {
            files["sound/" + sample.file] = synthesise(sample.recipe);
        }
    }
    return files;
}

} // namespace Soundgen
