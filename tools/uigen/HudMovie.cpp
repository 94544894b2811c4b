/*
 * Builds the text of the "GuiHud" movie: a tree of named clips, boxes, text fields and icon
 * images, written through one Writer into one string. hudMovie opens the root clip, lets one
 * function per screen area add its part, and closes the movie. The functions share no state but
 * the writer and its currently open clip, so a helper adds to whatever clip its caller has left
 * open, and every open needs its close before the next sibling starts. Positions are relative to
 * the enclosing clip, which is why a clip placed on an edge or centre line has children at
 * negative coordinates.
 */
#include "HudMovie.h"

#include "HudArt.h"
#include "SeaBattleMovieWriter.h"

#include <cstdio>

namespace {

using seabattle::Writer;
using HudArt::iconButton;
using HudArt::iconClip;

// Shared by the town markers, the town, hideout and village buttons of the minimap, and the
// hideout, village, flotsam and battle markers of the 3-D view. Raising it stretches several grids
// at once: the minimap groups hold 14 buttons in a row, so 42 fill exactly three rows.
constexpr int kMarkers = 42;
// The minimap's battle buttons stand in one row at a step of 20, so the row of 10 ends at 9 * 20 +
// 12 = 192 of the map's 246 units; 12 would still fit, 13 would not.
constexpr int kBattleIcons = 10;
constexpr int kReloads = 10;
constexpr int kBuildingLabels = 15;
constexpr int kHintRows = 5;
// The face of the buttons the screen labels in dark text.
constexpr const char* kLightFace = "#D8BE8A";

// These strings become frame labels unchanged, so their spelling is part of the contract with
// whatever goes to a frame by name. topScroll passes the length, 40, by hand; adding or removing a
// town means changing that number too.
constexpr const char* kTownKeys[] = {
    "edinborough", "scarborough", "boston",   "london",      "bruegge", "haarlem",  "groningen", "koeln",
    "bremen",      "hamburg",     "luebeck",  "rostock",     "ripen",   "flensburg", "aalborg",  "naevsted",
    "bergen",      "stavanger",   "oslo",     "stockholm",   "goeteborg", "malmoe", "alhus",     "visby",
    "stettin",     "danzig",      "thorn",    "koenigsberg", "riga",    "reval",    "helsinki",  "novgorod",
    "nimwegen",    "minden",      "berlin",   "erfurt",      "posen",   "warschau", "breslau",   "kaunas"};
// Frame labels of the event icon in a town marker. townMarker passes their number, 11, by hand,
// and the "events" group's icons are chosen from these names, so list and count must change
// together.
constexpr const char* kEventLabels[] = {"sea", "siege", "pest", "frozen", "hunger", "rats",
                                        "frost", "draught", "storm", "fire", "harbourfee"};

// Pads to at least two digits, so 7 gives "07" and 41 gives "41"; a number of three digits is
// written in full. Marker and tooltip names use this form, while list items, minimap buttons and
// reload gauges use the plain number, so the two are not interchangeable.
std::string two(int n)
{
    char text[8];
    std::snprintf(text, sizeof text, "%02d", n);
    return text;
}

// Makes one stop frame per name, with a label but no picture: going to such a frame leaves the
// clip's image as it is. The pointer carries no length, so count must not exceed the array or the
// loop reads past its end.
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
    // Frames are numbered from 1, so the frame with label "f1" is also the first in the clip. As
    // with labels(), they carry no icon, and the picture the caller adds stays the same on each of
    // them.
    std::string text;
    for (int i = 1; i <= count; ++i) {
        text += "<frame label=\"f" + std::to_string(i) + "\" stop=\"1\"/>";
    }
    w.line(text);
}

// The board fills the bottom left corner: 1100 + 100 reaches the movie's height of 1200. The
// slower and faster buttons flank the time field, which runs from 162 to 312 between them.
void leftBoard(Writer& w)
{
    w.open("board_l", 0, 1100, 420, 100, "color=\"#2B2118\"");
    iconButton(w, "button", 10, 20, 60, 60, "#7A4E24", "misc/scroll", 6);
    w.field("datum", 80, 14, 220, 26, 18, "#DFBF82");
    iconClip(w, "icon_clock", "misc/hourglass", 80, 50, 30, 30);
    iconButton(w, "button_minus", 120, 50, 36, 36, "#7A4E24", "speed/slower");
    w.field("zeit", 162, 56, 150, 24, 16, "#DFBF82");
    iconButton(w, "button_plus", 318, 50, 36, 36, "#7A4E24", "speed/fast");
    w.close();
}

// The dark band the town's name stands on, in light letters on the light scroll.
void titleBand(Writer& w) { w.box("title_band", 110, 10, 480, 36, "color=\"#3A2A1A\""); }

// The scroll's origin is the middle of the 1920 wide movie, and its contents sit in "elemente"
// shifted left by half their width of 700. They therefore span 610 to 1310, and the children
// inside can count from 0 again.
void topScroll(Writer& w)
{
    w.open("scroll_t", 960, 0, 700, 110, "color=\"#E8D8B0\"");
    w.open("elemente", -350, 0, 700, 110);
    w.open("button_li", 10, 10, 90, 90, "color=\"#8A6A3A\"");
    w.stateFrames();
    w.open("button_set", 0, 0, 90, 90);
    w.stateFrames();
    // One icon clip per button state, stacked in the same place. Each needs the full set of town
    // labels, because a town chosen in one state must also be found in the others. The picture is
    // the same for all towns, 70 by 70 after the margin of 10 on both sides.
    for (const char* icon : {"icon_normal", "icon_over", "icon_disabled"}) {
        w.open(icon, 0, 0, 90, 90);
        w.line(labels(kTownKeys, 40));
        HudArt::centredPicture(w, "towns/town", 90, 90, 10);
        w.close();
    }
    w.close();
    w.close();
    // The band has the same rectangle as the title field and is written ahead of it, since the
    // light letters have to stand on it.
    titleBand(w);
    w.field("title", 110, 10, 480, 36, 26, "#DFBF82");
    iconClip(w, "icon_people", "buildings/housing", 130, 60, 30, 30);
    w.field("bewohner", 165, 64, 180, 24, 16);
    // Both reputation icons fill the same square, so they have to be shown one at a time; the
    // movie itself does not choose between them.
    w.open("icon_reputation", 360, 60, 30, 30);
    iconClip(w, "icon_positiv", "misc/reputation_up", 0, 0, 30, 30);
    iconClip(w, "icon_negativ", "misc/reputation_down", 0, 0, 30, 30);
    w.close();
    w.field("ansehen", 395, 64, 180, 24, 16);
    iconButton(w, "button_re", 600, 10, 90, 90, "#4A6A7A", "hud/minimap", 12);
    w.close();
    w.close();
}

// The icons of a minimap marker the boards switch: own ships, the background, an office, a
// hideout, a village.
void minimapMarkerIcons(Writer& w)
{
    // The five parts cover the same 12 by 12 square and are told apart by name alone. Every
    // minimap button gets the whole set, whichever group it belongs to, so one routine can switch
    // the icons of towns, hideouts and villages alike.
    iconClip(w, "icon", "ships/ship0", 0, 0, 12, 12);
    w.box("bg", 0, 0, 12, 12);
    iconClip(w, "kontor", "towns/office", 0, 0, 12, 12);
    iconClip(w, "hideout", "towns/hideout", 0, 0, 12, 12);
    iconClip(w, "village", "towns/village", 0, 0, 12, 12);
}

// A minimap button: the state clip with the icons the boards switch.
void minimapButton(Writer& w, const std::string& name, int x, int y, const std::string& colour)
{
    w.open(name, x, y, 12, 12, "color=\"" + colour + "\"");
    w.stateFrames();
    w.open("button_set", 0, 0, 12, 12);
    w.stateFrames();
    minimapMarkerIcons(w);
    w.close();
    w.close();
}

// A count the screen writes in dark letters: on a light band of its own on the dark board.
void countField(Writer& w, const std::string& name, int x, int y, int width, int height)
{
    // Opens the clip by hand instead of using field(), so that the band lies inside the same named
    // clip as the text and is moved or hidden together with it. The text keeps the name
    // "textfeld", as in the labelled buttons.
    w.open(name, x, y, width, height);
    w.box("band", 0, 0, width, height, "color=\"#D8BE8A\"");
    w.line("<text name=\"textfeld\" width=\"" + std::to_string(width) + "\" height=\"" + std::to_string(height) +
           "\" size=\"18\" color=\"#000000\"/>");
    w.close();
}

// The right board stands on the right edge; its controls lie between the right scroll and the
// options button of the shortest board (1024 rows), so that they stay on screen on every display.
void rightBoard(Writer& w)
{
    // The origin is the right edge, so x runs from -300 to 0: a field at -290 lands at 1630 on the
    // screen. "board" is opened and closed at once because it is just the background; the controls
    // are its siblings and use board_r's coordinates. They start at 570, below the right scroll's
    // end at 550, and the minimap ends at 946.
    w.open("board_r", 1920, 0, 300, 1200);
    w.open("board", -300, 560, 300, 640, "color=\"#2B2118\"");
    w.close();
    w.field("text_gold", -290, 570, 170, 26, 18, "#DFBF82");
    w.field("text_rang", -290, 600, 170, 26, 18, "#DFBF82");
    w.open("xp_bar", -290, 632, 242, 12, "color=\"#3A2A1A\"");
    w.box("mask", 0, 0, 242, 12, "color=\"#D0B070\"");
    w.close();
    iconButton(w, "button", -110, 570, 50, 50, "#7A4E24", "hud/logbook");
    w.open("icon_con", -54, 570, 40, 40);
    w.open("icon", 0, 0, 40, 40, "color=\"#5A7A5A\"");
    // These frames name the icon to show but draw nothing themselves. The image written after them
    // is the "pic" they change, so it cannot be left out; it starts with the icon of the first
    // frame.
    w.line(HudArt::pictureFrames({{"local", "misc/connection_local"},
                                  {"offline", "misc/connection_offline"},
                                  {"online", "misc/connection_online"},
                                  {"reconnect", "misc/connection_reconnect"}}));
    HudArt::centredPicture(w, "misc/connection_local", 40, 40, 4);
    w.close();
    w.close();
    iconButton(w, "button_auf_see", -290, 656, 50, 50, "#7A4E24", "misc/wheel");
    countField(w, "text_auf_see", -236, 668, 50, 26);
    iconButton(w, "button_vor_anker", -180, 656, 50, 50, "#7A4E24", "misc/anchor");
    countField(w, "text_vor_anker", -126, 668, 50, 26);
    iconButton(w, "button_liste", -66, 656, 50, 50, "#7A4E24", "hud/convoy");
    iconButton(w, "button_minimap_town", -290, 716, 40, 40, "#4A6A7A", "hud/town");
    iconButton(w, "button_minimap_world", -244, 716, 40, 40, "#4A6A7A", "hud/minimap");
    w.open("minimap", -268, 762, 246, 184, "color=\"#1A2A3A\"");
    w.stateFrames();
    w.box("seamap", 0, 0, 246, 184, "color=\"#2A4A6A\"");
    w.box("townmap", 0, 0, 246, 184, "color=\"#4A5A3A\"");
    w.close();
    // The ship layer, the frame and the four button groups are siblings of the minimap with its
    // exact rectangle, not its children. A position on the map can thus be used unchanged for a
    // button, but moving the map means moving all of these too.
    w.box("minimap_ships", -268, 762, 246, 184);
    w.box("minimap_frame", -268, 762, 246, 184);
    w.open("towns", -268, 762, 246, 184);
    for (int i = 0; i < kMarkers; ++i) {
        // A starting grid of 14 columns at a step of 17. The last button, 41, is in column 13 and
        // row 2, at 221, 34, and ends at 233, 46 inside the 246 by 184 map. Hideouts begin at 60
        // and villages at 120, so the three groups do not overlap before they are placed.
        minimapButton(w, "button_stadt_" + std::to_string(i), (i % 14) * 17, (i / 14) * 17, "#D0B070");
    }
    w.close();
    w.open("hideouts", -268, 762, 246, 184);
    for (int i = 0; i < kMarkers; ++i) {
        // Hideouts, villages and battles all name their buttons "button_<n>", so a button is
        // unique only together with its group; the towns use "button_stadt_<n>".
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
        // Unlike the other minimap buttons, this one holds its icon directly, without a
        // "button_set" between them, so code that walks the path to the icon cannot treat both
        // kinds the same.
        w.open("button_" + std::to_string(i), i * 20, 0, 12, 12, "color=\"#F04040\"");
        w.stateFrames();
        iconClip(w, "icon", "hud/battle", 0, 0, 12, 12);
        w.close();
    }
    w.close();
    w.close();
}

// The scroll arrows, the knob and the wheel area of a list.
void listControls(Writer& w, int width, int height)
{
    // Must be called with the list's clip open and given the size of its scrolling area, which the
    // wheel area covers in full. The arrows and the knob share a strip 16 wide on the right: for
    // 280 by 240 it starts at 264, with the up arrow at 0, the knob from 16 to 56 and the down
    // arrow at 224. List items have to end left of that strip.
    w.box("control_wheel", 0, 0, width, height);
    iconButton(w, "control_scrollup", width - 16, 0, 16, 16, "#7A4E24", "arrows/up", 1);
    iconButton(w, "control_scrolldown", width - 16, height - 16, 16, 16, "#7A4E24", "arrows/down", 1);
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

// The icons of a panel's figures, side by side: each clip and the icon it shows.
void shipIcons(Writer& w, std::initializer_list<std::pair<const char*, const char*>> icons, int y)
{
    // A step of 28 leaves a gap of 4 between icons 24 wide. Rows placed at 80 end at 104, just
    // above the figures at 106.
    int x = 0;
    for (const auto& [name, icon] : icons) {
        iconClip(w, name, icon, x, y, 24, 24);
        x += 28;
    }
}

// The right scroll's panel: the figures of each page, the goods list's arrow, the scroll's lower
// edge and mask, and the labels' backgrounds.
void writeRightScrollPanel(Writer& w, const std::string& page)
{
    // Adds the named page's parts to the clip that is open now; it never opens the page's own
    // clip, so the caller must do that first. The lambda sets fields 44 wide at a step of 46, so
    // six of them end at 274 and fit the page width of 280.
    const auto figures = [&w](std::initializer_list<const char*> names, int y) {
        int x = 0;
        for (const char* name : names) {
            w.field(name, x, y, 44, 20, 12);
            x += 46;
        }
    };
    // The page is chosen by its text, and a name that matches no branch writes nothing and reports
    // nothing. A misspelt page therefore shows up as absent fields in the movie, not as an error
    // here.
    if (page == "konvoi") {
        figures({"schiffe", "health", "geschwindigkeit", "laderaum", "bewaffnung", "besatzung"}, 106);
    } else if (page == "trek") {
        figures({"carts", "fights", "geschwindigkeit", "laderaum", "costs", "soldier"}, 106);
    } else if (page == "schiff") {
        w.field("schiffstyp", 0, 0, 280, 26, 18);
        figures({"schiffe", "health", "geschwindigkeit", "laderaum", "bewaffnung", "besatzung"}, 106);
    } else if (page == "karren") {
        w.field("karren_name", 0, 0, 280, 26, 18);
        iconClip(w, "icon_knot", "misc/knot", 0, 80, 24, 24);
        iconClip(w, "icon_barrels", "hud/cargo", 100, 80, 24, 24);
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
        // The negative y puts the arrow above the top of the page, between 48 and 60 in the
        // scroll's "elemente", where the page itself begins at 60.
        iconClip(w, "arrow", "arrows/down", 98, -12, 20, 12);
    } else if (page == "route.details") {
        w.field("text_time", 0, 56, 24, 20, 12);
        w.field("text_cities", 30, 56, 24, 20, 12);
    } else if (page == "scroll_r") {
        // These two boxes go straight into "scroll_r", whose origin is the right edge, hence x =
        // -300. The other pages are written inside "elemente", which is already shifted, and count
        // from 0.
        w.box("maske", -300, 0, 300, 14, "color=\"#E8D8B0\"");
        w.box("scroll_b", -300, 22, 300, 24, "color=\"#C8A878\"");
    } else if (page == "goods_row") {
        w.open("button_set", 0, 0, 60, 66);
        w.open("icon", 14, 4, 32, 32);
        // The number of goods is given by hand: the list row takes 21 labels, while the ware icon
        // of a town marker takes 20. The wood picture is the image these frames change.
        w.line(HudArt::groupFrames("goods", seabattle::kGoodLabels, 21));
        HudArt::picture(w, "goods/holz", 0, 0, 32, 32);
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
    iconButton(w, "button_schiffe", 10, 10, 50, 40, "#7A4E24", "ships/ship2");
    iconButton(w, "button_treckorga", 66, 10, 50, 40, "#7A4E24", "buildings/cart_square");
    iconButton(w, "button_waren", 122, 10, 50, 40, "#7A4E24", "hud/cargo");
    iconButton(w, "button_kapitaen", 178, 10, 50, 40, "#7A4E24", "misc/sailors");
    iconButton(w, "button_route", 234, 10, 50, 40, "#7A4E24", "hud/trade_route");
    // This page and the ones that follow, down to the route, start at the same corner, 10, 60, and
    // lie on top of each other. Whoever switches tabs has to hide the other pages as well as show
    // the new one.
    w.open("konvoi", 10, 60, 280, 200);
    writeRightScrollPanel(w, "konvoi");
    w.field("konvoiname", 0, 0, 280, 26, 18);
    w.open("aufgabe", 0, 30, 280, 40);
    w.field("mctext", 0, 0, 280, 40, 14);
    w.close();
    shipIcons(w,
              {{"icon_ship", "ships/ship2"}, {"icon_heart", "misc/hull"}, {"icon_knot", "misc/knot"},
               {"icon_barrels", "hud/cargo"}, {"icon_cannon", "misc/cannon"}, {"icon_crew", "misc/sailors"}},
              80);
    w.close();
    w.open("schiff", 10, 60, 280, 200);
    writeRightScrollPanel(w, "schiff");
    shipIcons(w,
              {{"icon_upgrade", "misc/upgrade"}, {"icon_heart", "misc/hull"}, {"icon_knot", "misc/knot"},
               {"icon_barrels", "hud/cargo"}, {"icon_cannon", "misc/cannon"}, {"icon_crew", "misc/sailors"}},
              80);
    HudArt::labelledButton(w, "button_konvoi", 0, 150, 130, 36, kLightFace);
    w.open("switch_kampf", 150, 150, 120, 36);
    iconButton(w, "kampf", 0, 0, 80, 36, "#7A4E24", "hud/battle");
    iconClip(w, "icon_cannon", "misc/cannon", 90, 4, 28, 28);
    w.close();
    w.close();
    w.open("trek", 10, 60, 280, 200);
    writeRightScrollPanel(w, "trek");
    w.field("trekname", 0, 0, 280, 26, 18);
    w.open("aufgabe", 0, 30, 280, 40);
    w.field("mctext", 0, 0, 280, 40, 14);
    w.close();
    shipIcons(w,
              {{"icon_cart", "buildings/cart_square"}, {"icon_fights", "hud/battle"}, {"icon_knot", "misc/knot"},
               {"icon_barrels", "hud/cargo"}, {"icon_cost", "misc/coin"}, {"icon_soldier", "misc/soldier"}},
              80);
    w.close();
    w.open("karren", 10, 60, 280, 200);
    writeRightScrollPanel(w, "karren");
    HudArt::labelledButton(w, "button_treck", 0, 150, 130, 36, kLightFace);
    w.close();
    w.open("captains", 10, 60, 280, 200);
    writeRightScrollPanel(w, "captains");
    // Two rows of icons at 0 and 30 end at 54, which leaves room for the captain's name at 60 and
    // the figures at 90 that the panel wrote.
    shipIcons(w,
              {{"icon_cost", "misc/coin"}, {"icon_fight_1", "hud/battle"}, {"icon_captain", "misc/sailors"},
               {"icon_fight_2", "misc/sword"}, {"icon_wheel", "misc/wheel"}},
              0);
    shipIcons(w,
              {{"icon_scales", "hud/trade"}, {"icon_hammer", "misc/hammer"}, {"icon_pirate", "misc/pirate"},
               {"icon_shield", "misc/shield"}},
              30);
    iconButton(w, "button_pirat", 0, 150, 130, 36, "#7A4E24", "misc/pirate");
    iconButton(w, "button_town", 140, 150, 130, 36, "#7A4E24", "buildings/sentry_tower");
    w.close();
    w.open("schiffsliste", 10, 60, 280, 300);
    // Two columns and three rows: item 5 stands at 130, 160 and ends at 256, 236. That keeps it
    // left of the scroll strip at 264 and above the organize button at 250.
    for (int i = 0; i < 6; ++i) {
        w.open("list_item_" + std::to_string(i), (i % 2) * 130, (i / 2) * 80, 126, 76, "color=\"#C8B088\"");
        w.stateFrames();
        w.close();
    }
    HudArt::labelledButton(w, "button_organize", 0, 250, 200, 36, kLightFace);
    listControls(w, 280, 240);
    w.close();
    w.open("warenliste", 10, 60, 280, 300);
    writeRightScrollPanel(w, "warenliste");
    // Four columns and four rows: item 15 stands at 192, 210 and ends at 252, 276, within the
    // list's scrolling area of 280 by 280 and clear of its scroll strip.
    for (int i = 0; i < 16; ++i) {
        w.open("list_item_" + std::to_string(i), (i % 4) * 64, (i / 4) * 70, 60, 66, "color=\"#C8B088\"");
        w.stateFrames();
        writeRightScrollPanel(w, "goods_row");
        w.close();
    }
    listControls(w, 280, 280);
    w.close();
    // The details take the upper 200 units and the load and new buttons start at 220, so both
    // parts can be visible together, unlike the pages themselves.
    w.open("route", 10, 60, 280, 400);
    w.open("details", 0, 0, 280, 200);
    writeRightScrollPanel(w, "route.details");
    w.field("name", 0, 0, 280, 26, 18);
    iconClip(w, "icon_time", "misc/hourglass", 0, 30, 24, 24);
    iconClip(w, "icon_cities", "towns/town", 30, 30, 24, 24);
    w.field("text_activate", 40, 60, 240, 40, 14);
    iconButton(w, "button_activate", 0, 60, 36, 36, "#7A4E24", "speed/play");
    HudArt::labelledButton(w, "button_save", 0, 110, 130, 36, kLightFace);
    w.close();
    w.open("route_new", 0, 220, 280, 60);
    HudArt::labelledButton(w, "button_load", 0, 0, 130, 36, kLightFace);
    iconButton(w, "button_new", 140, 0, 130, 36, "#7A4E24", "misc/plus");
    w.close();
    w.close();
    w.close();
    w.close();
}

// The key legend: two rows of six keys beside the left board, kept above the board's bottom by
// the HUD.
void keyLegend(Writer& w)
{
    // The legend starts 20 to the right of the left board, which is 420 wide. Its size follows
    // from the grid: 5 * 80 + 74 = 474 across and 44 + 40 = 84 down, so a changed step or key size
    // needs new numbers here.
    w.open("keyset", 440, 1112, 474, 84);
    const char* keys[] = {"button_esc", "button_control", "button_tab", "button_k", "button_m", "button_b",
                          "button_t",   "button_f1",      "button_f2",  "button_f3", "button_f4", "button_f5"};
    // Runs parallel to the list of clip names above: entry i captions key i. Both must keep the
    // same order and length, and the loop's 12 has to follow them.
    const char* names[] = {"ID_GUI_KEY_ESC", "ID_GUI_KEY_CONTROL", "ID_GUI_KEY_TAB", "ID_GUI_KEY_K",
                           "ID_GUI_KEY_M",   "ID_GUI_KEY_B",       "ID_GUI_KEY_T",   "ID_GUI_KEY_F1",
                           "ID_GUI_KEY_F2",  "ID_GUI_KEY_F3",      "ID_GUI_KEY_F4",  "ID_GUI_KEY_F5"};
    for (int i = 0; i < 12; ++i) {
        HudArt::captionButton(w, keys[i], (i % 6) * 80, (i / 6) * 44, 74, 40, "#5A4A3A", names[i], 16,
                              HudArt::kLightText);
    }
    w.close();
}

// A reload gauge: two halves of each colour behind two masks that turn with the progress, the
// flash when the tower has reloaded.
void reloadGauge(Writer& w)
{
    // The red and green halves cover the same 60 by 60 square, so the colour seen depends on which
    // pair is shown. Both masks have their corner at 30, 30, the centre of the gauge.
    w.box("oben_red", 0, 0, 60, 30, "color=\"#B02020\"");
    w.box("unten_red", 0, 30, 60, 30, "color=\"#B02020\"");
    w.box("oben_green", 0, 0, 60, 30, "color=\"#20A040\"");
    w.box("unten_green", 0, 30, 60, 30, "color=\"#20A040\"");
    w.box("maske1", 30, 30, 30, 60, "color=\"#000000\"");
    w.box("maske2", 30, 30, 30, 60, "color=\"#000000\"");
}

// The video group's caption icon, shown while the video has a caption.
void videoCaptionIcon(Writer& w) { iconClip(w, "icon_video", "misc/subtitles", 380, 0, 30, 30); }

// Counts from 1, not from 0 as the other numbered clips do, giving "reload1" to "reload10". They
// all start at x = 2120, beyond the movie's width of 1920, and so stay out of view until they are
// moved to their place.
void reloads(Writer& w)
{
    w.open("reloads", 0, 0, 1920, 1200);
    for (int n = 1; n <= kReloads; ++n) {
        w.open("reload" + std::to_string(n), 2120, 300, 60, 60);
        reloadGauge(w);
        iconButton(w, "button_haste", 0, 0, 60, 60, "#7A4E24", "misc/hourglass", 8);
        w.box("flash", 0, 0, 60, 60, "color=\"#FFFFFF\"");
        w.close();
    }
    w.close();
}

// A town marker over the 3-D view: the town button with its icons, the counts, the ware and event
// icons, the coat of arms, the name and the info and trade buttons shown while it has the focus.
void townMarker(Writer& w, int i)
{
    // The starting grid has 7 columns, so marker 41 stands at 1540, 870. The origin is the centre
    // of the town button, which runs from -20 to 20; the other parts are arranged around that
    // point, so moving the clip to a town's screen position centres the button there.
    w.open("stadt_" + two(i), 100 + (i % 7) * 240, 120 + (i / 7) * 150, 100, 100);
    w.open("button_stadt", -20, -20, 40, 40, "color=\"#D0B070\"");
    w.stateFrames();
    w.open("button_set", 0, 0, 40, 40);
    w.stateFrames();
    for (const char* icon : {"icon_stadt_normal", "icon_stadt_over"}) {
        w.open(icon, 0, 0, 40, 40);
        numberedFrames(w, 12);
        HudArt::centredPicture(w, "towns/town", 40, 40, 4);
        w.close();
    }
    w.open("icon_kontor", 26, 0, 14, 14);
    numberedFrames(w, 8);
    HudArt::picture(w, "towns/office", 0, 0, 14, 14);
    w.close();
    w.close();
    w.close();
    w.field("text_name", -50, 22, 100, 20, 14, "#FFFFFF");
    iconButton(w, "icon_ship", -42, -20, 20, 20, "#6A4A2A", "ships/ship0", 1);
    w.field("text_konvois", -42, -40, 20, 18, 12, "#FFFFFF");
    iconButton(w, "icon_trek", 22, -20, 20, 20, "#6A4A2A", "buildings/cart_square", 1);
    w.field("text_trecks", 22, -40, 20, 18, 12, "#FFFFFF");
    // The ware and event icons stand side by side above the town button, ending at -24 while the
    // button starts at -20. The frames sit on the inner "icon" clip and not on "button_set", whose
    // own frames are taken by the button states.
    w.open("icon_ware", -20, -44, 20, 20, "color=\"#8A6A3A\"");
    w.stateFrames();
    w.open("button_set", 0, 0, 20, 20);
    w.stateFrames();
    w.open("icon", 0, 0, 20, 20);
    w.line(HudArt::groupFrames("goods", seabattle::kGoodLabels, 20));
    HudArt::picture(w, "goods/holz", 1, 1, 18, 18);
    w.close();
    w.close();
    w.close();
    w.open("icon_ereignis", 2, -44, 20, 20, "color=\"#A04040\"");
    w.stateFrames();
    w.open("button_set", 0, 0, 20, 20);
    w.stateFrames();
    w.open("icon", 0, 0, 20, 20);
    w.line(HudArt::groupFrames("events", kEventLabels, 11));
    HudArt::picture(w, "events/sea", 1, 1, 18, 18);
    w.close();
    w.close();
    w.close();
    iconClip(w, "icon_wappen", "towns/capital", -50, -20, 20, 20);
    w.open("elemente", -50, 44, 100, 30);
    iconButton(w, "button_info", 0, 0, 46, 28, "#7A4E24", "misc/info", 3);
    iconButton(w, "button_handeln", 54, 0, 46, 28, "#7A4E24", "hud/trade", 3);
    w.close();
    w.close();
}

// A marker over the 3-D view with its two icons, each showing the picture at numbered frames.
void eventMarker(Writer& w, const std::string& name, int x, int y, std::initializer_list<const char*> icons,
                 const std::string& picture, int numbered)
{
    // The numbered frames give the icon positions to stop at, but the picture is the same in each.
    // Both icon clips get the same count, so a frame chosen for the normal icon also exists in the
    // one shown under the pointer.
    w.open(name, x, y, 30, 30, "color=\"#6A4A2A\"");
    w.stateFrames();
    w.open("button_set", 0, 0, 30, 30);
    w.stateFrames();
    for (const char* icon : icons) {
        w.open(icon, 0, 0, 30, 30);
        numberedFrames(w, numbered);
        HudArt::centredPicture(w, picture, 30, 30, 2);
        w.close();
    }
    w.close();
    w.close();
}

// A battle marker: its two icons show the sea battle at "convoy" and the trek battle at "treck".
void battleMarker(Writer& w, const std::string& name, int x, int y)
{
    // Kept apart from eventMarker because its frames have names and each brings its own picture,
    // so the label decides what is seen.
    w.open(name, x, y, 30, 30, "color=\"#6A4A2A\"");
    w.stateFrames();
    w.open("button_set", 0, 0, 30, 30);
    w.stateFrames();
    for (const char* icon : {"icon_normal", "icon_over"}) {
        w.open(icon, 0, 0, 30, 30);
        w.line(HudArt::pictureFrames({{"convoy", "hud/battle"}, {"treck", "misc/trek_battle"}}));
        HudArt::centredPicture(w, "hud/battle", 30, 30, 2);
        w.close();
    }
    w.close();
    w.close();
}

// All the markers share the clip "towns", so their prefixes keep the names distinct; the right
// board has another "towns" for the minimap. The event markers start in rows at 920, 960, 1000 and
// 1040, each 30 high and therefore not overlapping.
void markers(Writer& w)
{
    w.open("towns", 0, 0, 1920, 1200);
    for (int i = 0; i < kMarkers; ++i) {
        townMarker(w, i);
    }
    for (int i = 0; i < kMarkers; ++i) {
        eventMarker(w, "button_versteck_" + two(i), 40 + i * 40, 1000, {"icon_versteck_normal", "icon_versteck_over"},
                    "towns/hideout", 2);
        eventMarker(w, "button_dorf_" + two(i), 40 + i * 40, 1040, {"icon_dorf_normal", "icon_dorf_over"},
                    "towns/village", 1);
        eventMarker(w, "button_flotsam_" + two(i), 40 + i * 40, 960, {"icon_normal", "icon_over"}, "misc/chest", 3);
        battleMarker(w, "button_seabattle_" + two(i), 40 + i * 40, 920);
    }
    w.close();
}

// Building labels are numbered "tt_00" to "tt_14", and the last one starts at 1640. They and the
// citizen label get a separate "background" box that code can address by name; the trek and cart
// labels hold just their text.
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

// The hint rows are 64 high at a step of 70, so the fifth ends at 344 within its group of 400, and
// the video group follows at 420. A different row count has to respect that limit.
void hintsAndVideo(Writer& w)
{
    w.open("dovar", 0, 300, 420, 700);
    w.open("group_elemente", 0, 0, 420, 400);
    for (int i = 0; i < kHintRows; ++i) {
        w.open("list_item_" + std::to_string(i), 0, i * 70, 400, 64);
        w.stateFrames();
        w.open("button_set", 0, 0, 400, 64);
        // The two icons lie on the same spot, so a row has to show one of them and hide the other.
        iconClip(w, "icon_logbook", "hud/logbook", 0, 10, 40, 40);
        iconClip(w, "icon_chronic", "misc/scroll", 0, 10, 40, 40);
        // Written by hand rather than with field(), because "button_mask" must be inside the same
        // clip as the text and cover exactly its area.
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

// The writer appends to the same string that receives the movie's start and end, so the order of
// the calls is the order of the text. The root clip must be closed before the end is added. The
// markers come first and the boards after them; moving a call changes the order of the clips
// within "hud".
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
    iconButton(w, "options_button", 1885, 1167, 30, 30, "#7A4E24", "hud/options", 2);
    iconButton(w, "trade_button", 960, 970, 80, 40, "#7A4E24", "hud/trade");
    // Made by hand because iconButton would add a "button_set"; here the icon sits directly in the
    // button, which has one set of state frames.
    w.open("btn_mediterranean", 1000, 900, 60, 40, "color=\"#4A6A7A\"");
    w.stateFrames();
    HudArt::centredPicture(w, "hud/expedition", 60, 40, 4);
    w.close();
    w.close();
    out += seabattle::movieEnd();
    return out;
}
