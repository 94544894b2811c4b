#include "HudMovie.h"

#include "SeaBattleMovieWriter.h"

#include <cstdio>

namespace {

using seabattle::Writer;

constexpr int kMarkers = 42;
constexpr int kBattleIcons = 10;
constexpr int kReloads = 10;
constexpr int kBuildingLabels = 15;
constexpr int kHintRows = 5;

constexpr const char* kTownKeys[] = {
    "edinborough", "scarborough", "boston",   "london",      "bruegge", "haarlem",  "groningen", "koeln",
    "bremen",      "hamburg",     "luebeck",  "rostock",     "ripen",   "flensburg", "aalborg",  "naevsted",
    "bergen",      "stavanger",   "oslo",     "stockholm",   "goeteborg", "malmoe", "alhus",     "visby",
    "stettin",     "danzig",      "thorn",    "koenigsberg", "riga",    "reval",    "helsinki",  "novgorod",
    "nimwegen",    "minden",      "berlin",   "erfurt",      "posen",   "warschau", "breslau",   "kaunas"};
constexpr const char* kEventLabels[] = {"sea", "siege", "pest", "frozen", "hunger", "rats",
                                        "frost", "draught", "storm", "fire", "harbourfee"};

std::string two(int n)
{
    char text[8];
    std::snprintf(text, sizeof text, "%02d", n);
    return text;
}

std::string labels(const char* const* names, int count)
{
    std::string text;
    for (int i = 0; i < count; ++i) {
        text += std::string("<frame label=\"") + names[i] + "\" stop=\"1\"/>";
    }
    return text;
}

// A clip stopped at numbered frames 1..count.
void numberedFrames(Writer& w, int count)
{
    std::string text;
    for (int i = 1; i <= count; ++i) {
        text += "<frame label=\"f" + std::to_string(i) + "\" stop=\"1\"/>";
    }
    w.line(text);
}

// A button whose state clip holds the named icon children.
void iconButton(Writer& w, const std::string& name, int x, int y, int width, int height, const std::string& colour,
                std::initializer_list<const char*> icons)
{
    w.open(name, x, y, width, height, "color=\"" + colour + "\"");
    w.stateFrames();
    w.open("button_set", 0, 0, width, height);
    w.stateFrames();
    for (const char* icon : icons) {
        w.box(icon, 0, 0, width, height);
    }
    w.close();
    w.close();
}

void leftBoard(Writer& w)
{
    w.open("board_l", 0, 1100, 420, 100, "color=\"#2B2118\"");
    w.button("button", 10, 20, 60, 60, "#7A4E24");
    w.field("datum", 80, 14, 220, 26, 18, "#DFBF82");
    w.box("icon_clock", 80, 50, 30, 30, "color=\"#8A6A3A\"");
    w.button("button_minus", 120, 50, 36, 36, "#7A4E24");
    w.field("zeit", 162, 56, 150, 24, 16, "#DFBF82");
    w.button("button_plus", 318, 50, 36, 36, "#7A4E24");
    w.close();
}

void topScroll(Writer& w)
{
    w.open("scroll_t", 960, 0, 700, 110, "color=\"#E8D8B0\"");
    w.open("elemente", -350, 0, 700, 110);
    w.open("button_li", 10, 10, 90, 90, "color=\"#8A6A3A\"");
    w.stateFrames();
    w.open("button_set", 0, 0, 90, 90);
    w.stateFrames();
    for (const char* icon : {"icon_normal", "icon_over", "icon_disabled"}) {
        w.open(icon, 0, 0, 90, 90);
        w.line(labels(kTownKeys, 40));
        w.close();
    }
    w.close();
    w.close();
    w.field("title", 110, 10, 480, 36, 26, "#DFBF82");
    w.box("icon_people", 130, 60, 30, 30, "color=\"#6A4A2A\"");
    w.field("bewohner", 165, 64, 180, 24, 16);
    w.open("icon_reputation", 360, 60, 30, 30);
    w.box("icon_positiv", 0, 0, 30, 30, "color=\"#40A040\"");
    w.box("icon_negativ", 0, 0, 30, 30, "color=\"#A04040\"");
    w.close();
    w.field("ansehen", 395, 64, 180, 24, 16);
    w.button("button_re", 600, 10, 90, 90, "#4A6A7A");
    w.close();
    w.close();
}

// A minimap button: the state clip with the icons the boards switch.
void minimapButton(Writer& w, const std::string& name, int x, int y, const std::string& colour)
{
    iconButton(w, name, x, y, 12, 12, colour, {"icon", "bg", "kontor", "hideout", "village"});
}

// The right board stands on the right edge; its controls lie between the right scroll and the
// options button of the shortest board (1024 rows), so that they stay on screen on every display.
void rightBoard(Writer& w)
{
    w.open("board_r", 1920, 0, 300, 1200);
    w.open("board", -300, 560, 300, 640, "color=\"#2B2118\"");
    w.close();
    w.field("text_gold", -290, 570, 170, 26, 18, "#DFBF82");
    w.field("text_rang", -290, 600, 170, 26, 18, "#DFBF82");
    w.open("xp_bar", -290, 632, 242, 12, "color=\"#3A2A1A\"");
    w.box("mask", 0, 0, 242, 12, "color=\"#D0B070\"");
    w.close();
    w.button("button", -110, 570, 50, 50, "#7A4E24");
    w.open("icon_con", -54, 570, 40, 40);
    w.open("icon", 0, 0, 40, 40, "color=\"#5A7A5A\"");
    w.frames({"local", "offline", "online", "reconnect"});
    w.close();
    w.close();
    w.button("button_auf_see", -290, 656, 50, 50, "#7A4E24");
    w.field("text_auf_see", -236, 668, 50, 26, 18);
    w.button("button_vor_anker", -180, 656, 50, 50, "#7A4E24");
    w.field("text_vor_anker", -126, 668, 50, 26, 18);
    w.button("button_liste", -66, 656, 50, 50, "#7A4E24");
    w.button("button_minimap_town", -290, 716, 40, 40, "#4A6A7A");
    w.button("button_minimap_world", -244, 716, 40, 40, "#4A6A7A");
    w.open("minimap", -268, 762, 246, 184, "color=\"#1A2A3A\"");
    w.stateFrames();
    w.box("seamap", 0, 0, 246, 184, "color=\"#2A4A6A\"");
    w.box("townmap", 0, 0, 246, 184, "color=\"#4A5A3A\"");
    w.close();
    w.box("minimap_ships", -268, 762, 246, 184);
    w.box("minimap_frame", -268, 762, 246, 184);
    w.open("towns", -268, 762, 246, 184);
    for (int i = 0; i < kMarkers; ++i) {
        minimapButton(w, "button_stadt_" + std::to_string(i), (i % 14) * 17, (i / 14) * 17, "#D0B070");
    }
    w.close();
    w.open("hideouts", -268, 762, 246, 184);
    for (int i = 0; i < kMarkers; ++i) {
        minimapButton(w, "button_" + std::to_string(i), (i % 14) * 17, 60 + (i / 14) * 17, "#A04040");
    }
    w.close();
    w.open("villages", -268, 762, 246, 184);
    for (int i = 0; i < kMarkers; ++i) {
        minimapButton(w, "button_" + std::to_string(i), (i % 14) * 17, 120 + (i / 14) * 17, "#40A040");
    }
    w.close();
    w.open("battles", -268, 762, 246, 184);
    for (int i = 0; i < kBattleIcons; ++i) {
        w.open("button_" + std::to_string(i), i * 20, 0, 12, 12, "color=\"#F04040\"");
        w.stateFrames();
        w.box("icon", 0, 0, 12, 12);
        w.close();
    }
    w.close();
    w.close();
}

// The scroll arrows, the knob and the wheel area of a list.
void listControls(Writer& w, int width, int height)
{
    w.box("control_wheel", 0, 0, width, height);
    w.button("control_scrollup", width - 16, 0, 16, 16, "#7A4E24");
    w.button("control_scrolldown", width - 16, height - 16, 16, 16, "#7A4E24");
    w.open("control_scrollbar", width - 16, 16, 16, 40, "color=\"#8A6A3A\"");
    w.stateFrames();
    w.open("button_set", 0, 0, 16, 40);
    w.box("hitmask", 0, 0, 16, 24);
    w.open("bar", 0, 0, 16, 40);
    w.stateFrames();
    w.close();
    w.close();
    w.close();
}

void shipIcons(Writer& w, std::initializer_list<const char*> icons, int y)
{
    int x = 0;
    for (const char* icon : icons) {
        w.box(icon, x, y, 24, 24, "color=\"#8A6A3A\"");
        x += 28;
    }
}

// The right scroll's panel: the figures of each page, the goods list's arrow, the scroll's lower
// edge and mask, and the labels' backgrounds.
void writeRightScrollPanel(Writer& w, const std::string& page)
{
    const auto figures = [&w](std::initializer_list<const char*> names, int y) {
        int x = 0;
        for (const char* name : names) {
            w.field(name, x, y, 44, 20, 12);
            x += 46;
        }
    };
    if (page == "konvoi") {
        figures({"schiffe", "health", "geschwindigkeit", "laderaum", "bewaffnung", "besatzung"}, 106);
    } else if (page == "trek") {
        figures({"carts", "fights", "geschwindigkeit", "laderaum", "costs", "soldier"}, 106);
    } else if (page == "schiff") {
        w.field("schiffstyp", 0, 0, 280, 26, 18);
        figures({"schiffe", "health", "geschwindigkeit", "laderaum", "bewaffnung", "besatzung"}, 106);
    } else if (page == "karren") {
        w.field("karren_name", 0, 0, 280, 26, 18);
        w.box("icon_knot", 0, 80, 24, 24, "color=\"#8A6A3A\"");
        w.box("icon_barrels", 100, 80, 24, 24, "color=\"#8A6A3A\"");
        w.field("speed", 30, 80, 60, 24, 14);
        w.field("laderaum", 130, 80, 60, 24, 14);
    } else if (page == "captains") {
        w.field("name", 0, 60, 280, 26, 16);
        int x = 0;
        for (const char* name : {"costs", "fights", "cannon", "wheel", "sack", "hammer"}) {
            w.field(name, x, 90, 44, 20, 12);
            x += 46;
        }
    } else if (page == "warenliste") {
        w.box("arrow", 98, -12, 20, 12, "color=\"#7A4E24\"");
    } else if (page == "route.details") {
        w.field("text_time", 0, 56, 24, 20, 12);
        w.field("text_cities", 30, 56, 24, 20, 12);
    } else if (page == "scroll_r") {
        w.box("maske", -300, 0, 300, 14, "color=\"#E8D8B0\"");
        w.box("scroll_b", -300, 22, 300, 24, "color=\"#C8A878\"");
    } else if (page == "goods_row") {
        w.open("button_set", 0, 0, 60, 66);
        w.open("icon", 14, 4, 32, 32, "color=\"#6A3A1A\"");
        w.line(labels(seabattle::kGoodLabels, 21));
        w.close();
        w.box("prod", 48, 2, 10, 10, "color=\"#40A040\"");
        w.close();
        w.field("mctext", 0, 40, 60, 22, 12);
    } else if (page == "label") {
        w.box("background", 0, 0, 100, 30, "color=\"#F0E6D2\"");
    }
}

// The right scroll: its tabs and the pages the tabs show (their full panels come with the panel work).
void rightScroll(Writer& w)
{
    w.open("scroll_r", 1920, 70, 300, 480, "color=\"#E8D8B0\"");
    writeRightScrollPanel(w, "scroll_r");
    w.open("elemente", -300, 0, 300, 480);
    w.button("button_schiffe", 10, 10, 50, 40, "#7A4E24");
    w.button("button_treckorga", 66, 10, 50, 40, "#7A4E24");
    w.button("button_waren", 122, 10, 50, 40, "#7A4E24");
    w.button("button_kapitaen", 178, 10, 50, 40, "#7A4E24");
    w.button("button_route", 234, 10, 50, 40, "#7A4E24");
    w.open("konvoi", 10, 60, 280, 200);
    writeRightScrollPanel(w, "konvoi");
    w.field("konvoiname", 0, 0, 280, 26, 18);
    w.open("aufgabe", 0, 30, 280, 40);
    w.field("mctext", 0, 0, 280, 40, 14);
    w.close();
    shipIcons(w, {"icon_ship", "icon_heart", "icon_knot", "icon_barrels", "icon_cannon", "icon_crew"}, 80);
    w.close();
    w.open("schiff", 10, 60, 280, 200);
    writeRightScrollPanel(w, "schiff");
    shipIcons(w, {"icon_upgrade", "icon_heart", "icon_knot", "icon_barrels", "icon_cannon", "icon_crew"}, 80);
    w.button("button_konvoi", 0, 150, 130, 36, "#7A4E24", true);
    w.open("switch_kampf", 150, 150, 120, 36);
    w.button("kampf", 0, 0, 80, 36, "#7A4E24");
    w.box("icon_cannon", 90, 4, 28, 28, "color=\"#8A6A3A\"");
    w.close();
    w.close();
    w.open("trek", 10, 60, 280, 200);
    writeRightScrollPanel(w, "trek");
    w.field("trekname", 0, 0, 280, 26, 18);
    w.open("aufgabe", 0, 30, 280, 40);
    w.field("mctext", 0, 0, 280, 40, 14);
    w.close();
    shipIcons(w, {"icon_cart", "icon_fights", "icon_knot", "icon_barrels", "icon_cost", "icon_soldier"}, 80);
    w.close();
    w.open("karren", 10, 60, 280, 200);
    writeRightScrollPanel(w, "karren");
    w.button("button_treck", 0, 150, 130, 36, "#7A4E24", true);
    w.close();
    w.open("captains", 10, 60, 280, 200);
    writeRightScrollPanel(w, "captains");
    shipIcons(w, {"icon_cost", "icon_fight_1", "icon_captain", "icon_fight_2", "icon_wheel"}, 0);
    shipIcons(w, {"icon_scales", "icon_hammer", "icon_pirate", "icon_shield"}, 30);
    w.button("button_pirat", 0, 150, 130, 36, "#7A4E24");
    w.button("button_town", 140, 150, 130, 36, "#7A4E24");
    w.close();
    w.open("schiffsliste", 10, 60, 280, 300);
    for (int i = 0; i < 6; ++i) {
        w.open("list_item_" + std::to_string(i), (i % 2) * 130, (i / 2) * 80, 126, 76, "color=\"#C8B088\"");
        w.stateFrames();
        w.close();
    }
    w.button("button_organize", 0, 250, 200, 36, "#7A4E24", true);
    listControls(w, 280, 240);
    w.close();
    w.open("warenliste", 10, 60, 280, 300);
    writeRightScrollPanel(w, "warenliste");
    for (int i = 0; i < 16; ++i) {
        w.open("list_item_" + std::to_string(i), (i % 4) * 64, (i / 4) * 70, 60, 66, "color=\"#C8B088\"");
        w.stateFrames();
        writeRightScrollPanel(w, "goods_row");
        w.close();
    }
    listControls(w, 280, 280);
    w.close();
    w.open("route", 10, 60, 280, 400);
    w.open("details", 0, 0, 280, 200);
    writeRightScrollPanel(w, "route.details");
    w.field("name", 0, 0, 280, 26, 18);
    w.box("icon_time", 0, 30, 24, 24, "color=\"#8A6A3A\"");
    w.box("icon_cities", 30, 30, 24, 24, "color=\"#8A6A3A\"");
    w.field("text_activate", 40, 60, 240, 40, 14);
    w.button("button_activate", 0, 60, 36, 36, "#7A4E24");
    w.button("button_save", 0, 110, 130, 36, "#7A4E24", true);
    w.close();
    w.open("route_new", 0, 220, 280, 60);
    w.button("button_load", 0, 0, 130, 36, "#7A4E24", true);
    w.button("button_new", 140, 0, 130, 36, "#7A4E24");
    w.close();
    w.close();
    w.close();
    w.close();
}

// The key legend: two rows of six keys beside the left board, kept above the board's bottom by
// the HUD.
void keyLegend(Writer& w)
{
    w.open("keyset", 440, 1112, 474, 84);
    const char* keys[] = {"button_esc", "button_control", "button_tab", "button_k", "button_m", "button_b",
                          "button_t",   "button_f1",      "button_f2",  "button_f3", "button_f4", "button_f5"};
    for (int i = 0; i < 12; ++i) {
        w.button(keys[i], (i % 6) * 80, (i / 6) * 44, 74, 40, "#5A4A3A");
    }
    w.close();
}

// A reload gauge: two halves of each colour behind two masks that turn with the progress, the
// flash when the tower has reloaded.
void reloadGauge(Writer& w)
{
    w.box("oben_red", 0, 0, 60, 30, "color=\"#B02020\"");
    w.box("unten_red", 0, 30, 60, 30, "color=\"#B02020\"");
    w.box("oben_green", 0, 0, 60, 30, "color=\"#20A040\"");
    w.box("unten_green", 0, 30, 60, 30, "color=\"#20A040\"");
    w.box("maske1", 30, 30, 30, 60, "color=\"#000000\"");
    w.box("maske2", 30, 30, 30, 60, "color=\"#000000\"");
}

// The video group's caption icon, shown while the video has a caption.
void videoCaptionIcon(Writer& w) { w.box("icon_video", 380, 0, 30, 30, "color=\"#8A6A3A\""); }

void reloads(Writer& w)
{
    w.open("reloads", 0, 0, 1920, 1200);
    for (int n = 1; n <= kReloads; ++n) {
        w.open("reload" + std::to_string(n), 2120, 300, 60, 60);
        reloadGauge(w);
        w.button("button_haste", 0, 0, 60, 60, "#7A4E24");
        w.box("flash", 0, 0, 60, 60, "color=\"#FFFFFF\"");
        w.close();
    }
    w.close();
}

// A town marker over the 3-D view: the town button with its icons, the counts, the ware and event
// icons, the coat of arms, the name and the info and trade buttons shown while it has the focus.
void townMarker(Writer& w, int i)
{
    w.open("stadt_" + two(i), 100 + (i % 7) * 240, 120 + (i / 7) * 150, 100, 100);
    w.open("button_stadt", -20, -20, 40, 40, "color=\"#D0B070\"");
    w.stateFrames();
    w.open("button_set", 0, 0, 40, 40);
    w.stateFrames();
    for (const char* icon : {"icon_stadt_normal", "icon_stadt_over"}) {
        w.open(icon, 0, 0, 40, 40);
        numberedFrames(w, 12);
        w.close();
    }
    w.open("icon_kontor", 26, 0, 14, 14, "color=\"#4060C0\"");
    numberedFrames(w, 8);
    w.close();
    w.close();
    w.close();
    w.field("text_name", -50, 22, 100, 20, 14, "#FFFFFF");
    iconButton(w, "icon_ship", -42, -20, 20, 20, "#6A4A2A", {});
    w.field("text_konvois", -42, -40, 20, 18, 12, "#FFFFFF");
    iconButton(w, "icon_trek", 22, -20, 20, 20, "#6A4A2A", {});
    w.field("text_trecks", 22, -40, 20, 18, 12, "#FFFFFF");
    w.open("icon_ware", -20, -44, 20, 20, "color=\"#8A6A3A\"");
    w.stateFrames();
    w.open("button_set", 0, 0, 20, 20);
    w.stateFrames();
    w.open("icon", 0, 0, 20, 20);
    w.line(labels(seabattle::kGoodLabels, 20));
    w.close();
    w.close();
    w.close();
    w.open("icon_ereignis", 2, -44, 20, 20, "color=\"#A04040\"");
    w.stateFrames();
    w.open("button_set", 0, 0, 20, 20);
    w.stateFrames();
    w.open("icon", 0, 0, 20, 20);
    w.line(labels(kEventLabels, 11));
    w.close();
    w.close();
    w.close();
    w.box("icon_wappen", -50, -20, 20, 20, "color=\"#C0A040\"");
    w.open("elemente", -50, 44, 100, 30);
    w.button("button_info", 0, 0, 46, 28, "#7A4E24");
    w.button("button_handeln", 54, 0, 46, 28, "#7A4E24");
    w.close();
    w.close();
}

// A marker over the 3-D view with its two icons at numbered frames or frame labels.
void eventMarker(Writer& w, const std::string& name, int x, int y, std::initializer_list<const char*> icons,
                 std::initializer_list<const char*> frameLabels, int numbered)
{
    w.open(name, x, y, 30, 30, "color=\"#6A4A2A\"");
    w.stateFrames();
    w.open("button_set", 0, 0, 30, 30);
    w.stateFrames();
    for (const char* icon : icons) {
        w.open(icon, 0, 0, 30, 30);
        if (numbered > 0) {
            numberedFrames(w, numbered);
        } else {
            w.frames(frameLabels);
        }
        w.close();
    }
    w.close();
    w.close();
}

void markers(Writer& w)
{
    w.open("towns", 0, 0, 1920, 1200);
    for (int i = 0; i < kMarkers; ++i) {
        townMarker(w, i);
    }
    for (int i = 0; i < kMarkers; ++i) {
        eventMarker(w, "button_versteck_" + two(i), 40 + i * 40, 1000, {"icon_versteck_normal", "icon_versteck_over"},
                    {}, 2);
        eventMarker(w, "button_dorf_" + two(i), 40 + i * 40, 1040, {"icon_dorf_normal", "icon_dorf_over"}, {}, 1);
        eventMarker(w, "button_flotsam_" + two(i), 40 + i * 40, 960, {"icon_normal", "icon_over"}, {}, 3);
        eventMarker(w, "button_seabattle_" + two(i), 40 + i * 40, 920, {"icon_normal", "icon_over"},
                    {"convoy", "treck"}, 0);
    }
    w.close();
}

void labelsAndTooltips(Writer& w)
{
    w.open("tooltipp_buildings", 0, 0, 1920, 1200);
    for (int i = 0; i < kBuildingLabels; ++i) {
        w.open("tt_" + two(i), 100 + i * 110, 60, 100, 30, "color=\"#F0E6D2\"");
        writeRightScrollPanel(w, "label");
        w.field("mctext", 0, 0, 100, 30, 14);
        w.close();
    }
    w.close();
    w.open("tooltipp_treks", 0, 0, 1920, 1200);
    for (const char* name : {"tt_trek", "tt_cart"}) {
        w.open(name, 600, 600, 120, 30, "color=\"#F0E6D2\"");
        w.field("mctext", 0, 0, 120, 30, 14);
        w.close();
    }
    w.close();
    w.open("tt_citizen", 600, 640, 160, 30, "color=\"#F0E6D2\"");
    writeRightScrollPanel(w, "label");
    w.field("mctext", 0, 0, 160, 30, 14);
    w.close();
}

void hintsAndVideo(Writer& w)
{
    w.open("dovar", 0, 300, 420, 700);
    w.open("group_elemente", 0, 0, 420, 400);
    for (int i = 0; i < kHintRows; ++i) {
        w.open("list_item_" + std::to_string(i), 0, i * 70, 400, 64);
        w.stateFrames();
        w.open("button_set", 0, 0, 400, 64);
        w.box("icon_logbook", 0, 10, 40, 40, "color=\"#8A6A3A\"");
        w.box("icon_chronic", 0, 10, 40, 40, "color=\"#6A4A2A\"");
        w.open("mctext", 50, 8, 340, 48);
        w.line("<text name=\"textfeld\" width=\"340\" height=\"48\" size=\"14\" color=\"#000000\"/>");
        w.box("button_mask", 0, 0, 340, 48);
        w.close();
        w.close();
        w.close();
    }
    w.close();
    w.open("group_video", 0, 420, 420, 280);
    w.box("video", 10, 0, 320, 240, "color=\"#000000\"");
    w.field("text_untertitel", 10, 244, 400, 30, 14, "#FFFFFF");
    videoCaptionIcon(w);
    w.close();
    w.close();
}

} // namespace

std::string hudMovie()
{
    std::string out = seabattle::movieStart("GuiHud");
    Writer w(out);
    w.open("hud", 0, 0, 1920, 1200, "class=\"GuiHud\"");
    w.frames({"Init", "open"});
    markers(w);
    labelsAndTooltips(w);
    leftBoard(w);
    topScroll(w);
    rightBoard(w);
    rightScroll(w);
    keyLegend(w);
    reloads(w);
    hintsAndVideo(w);
    w.button("options_button", 1885, 1167, 30, 30, "#7A4E24");
    w.button("trade_button", 960, 970, 80, 40, "#7A4E24");
    w.open("btn_mediterranean", 1000, 900, 60, 40, "color=\"#4A6A7A\"");
    w.stateFrames();
    w.close();
    w.close();
    out += seabattle::movieEnd();
    return out;
}
